/*
 * Converts text between Shift-JIS (CP932) and UTF-8 and wraps file system calls so that callers
 * can pass Shift-JIS paths with backslashes. The path functions go through Native, which relies on
 * PFile_NativePath and so on Convert; PFile_ProgramPath goes the other way. A path that cannot be
 * converted makes the call fail before the file system is touched. Conversions of non-ASCII text
 * share two iconv descriptors under one lock.
 */
#include "platform/p_file.h"
#include <iconv.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex s_iconvLock;

// One conversion descriptor per direction, opened on first use and kept: opening one costs far
// more than converting a path.
iconv_t Descriptor(const char* to, const char* from) {
    // A failed iconv_open leaves -1 here, so the next call tries again. The caller must hold
    // s_iconvLock while using the descriptor, because iconv keeps conversion state in it.
    static iconv_t s_toUtf8 = (iconv_t)-1, s_toSjis = (iconv_t)-1;
    iconv_t& cd = strcmp(to, "UTF-8") == 0 ? s_toUtf8 : s_toSjis;
    if (cd == (iconv_t)-1) cd = iconv_open(to, from);
    else iconv(cd, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
    return cd;
}

// shown: a sequence that cannot be converted becomes one "?" and the conversion goes on;
// otherwise it fails the whole text.
int Convert(const char* to, const char* from, const char* in, char* out, size_t size, bool shown) {
    if (!out || size == 0) return -1;
    out[0] = 0;
    if (!in) return 0;
    // Both encodings hold ASCII as it is.
    size_t len = 0;
    while (in[len] && (unsigned char)in[len] < 0x80) ++len;
    if (!in[len]) {
        // The terminator needs room too: "abc" fits a size of 4 but fails at 3, leaving out empty.
        if (len >= size) return -1;
        memcpy(out, in, len + 1);
        return (int)len;
    }
    std::lock_guard<std::mutex> lock(s_iconvLock);
    iconv_t cd = Descriptor(to, from);
    if (cd == (iconv_t)-1) return -1;
    const bool fromUtf8 = strcmp(from, "UTF-8") == 0;
    char* src = const_cast<char*>(in);
    size_t srcLeft = strlen(in);
    char* dst = out;
    size_t dstLeft = size - 1;
    bool failed = false;
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != (size_t)-1) break;
        // A full buffer fails even in shown mode; the text is not cut short.
        if (errno == E2BIG || !shown || dstLeft == 0) { failed = true; break; }
        *dst++ = '?';
        --dstLeft;
        // For an unconvertible three-byte UTF-8 character, this skips the first byte and the loop
        // below the other two, giving one "?".
        ++src;
        --srcLeft;
        // The rest of a UTF-8 character goes with its first byte.
        while (fromUtf8 && srcLeft > 0 && ((unsigned char)*src & 0xC0) == 0x80) {
            ++src;
            --srcLeft;
        }
    }
    if (failed) {
        out[0] = 0;
        return -1;
    }
    *dst = 0;
    return (int)(dst - out);
}
}

int PText_SjisToUtf8(const char* sjis, char* out, size_t size) { return Convert("UTF-8", "CP932", sjis, out, size, false); }
int PText_Utf8ToSjis(const char* utf8, char* out, size_t size) { return Convert("CP932", "UTF-8", utf8, out, size, false); }
int PText_SjisToUtf8Shown(const char* sjis, char* out, size_t size) {
    return Convert("UTF-8", "CP932", sjis, out, size, true);
}
int PText_Utf8ToSjisShown(const char* utf8, char* out, size_t size) {
    return Convert("CP932", "UTF-8", utf8, out, size, true);
}

int PFile_NativePath(const char* sjisPath, char* out, size_t size) {
    int n = PText_SjisToUtf8(sjisPath, out, size);
    if (n < 0) return -1;
    // Must follow the conversion: the second byte of a Shift-JIS character can be 0x5C, the
    // backslash, while in UTF-8 that byte is only ever a real backslash.
    for (int i = 0; i < n; ++i)
        if (out[i] == '\\') out[i] = '/';
    return n;
}

int PFile_ProgramPath(const char* nativePath, char* out, size_t size) {
    // Null is treated as an empty path. Slashes are swapped while the text is still UTF-8, where
    // no multibyte character contains one.
    std::string s(nativePath ? nativePath : "");
    for (char& c : s)
        if (c == '/') c = '\\';
    return PText_Utf8ToSjis(s.c_str(), out, size);
}

namespace {
// Leaves out unchanged on failure. The UTF-8 path may have at most 4095 bytes.
bool Native(const char* sjis, std::string& out) {
    char buf[4096];
    if (!sjis || PFile_NativePath(sjis, buf, sizeof buf) < 0) return false;
    out = buf;
    return true;
}
}

FILE* PFile_Open(const char* sjisPath, const char* mode) {
    std::string p;
    if (!Native(sjisPath, p)) return nullptr;
    // Text modes of the original mean no translation here; strip 't' so fopen accepts the mode.
    std::string m;
    for (const char* c = mode; *c; ++c)
        if (*c != 't') m += *c;
    return fopen(p.c_str(), m.c_str());
}

FILE* PFile_CreateNew(const char* sjisPath) {
    std::string p;
    if (!Native(sjisPath, p)) return nullptr;
    // O_EXCL makes the open fail if the name already exists, so an existing file is never
    // overwritten.
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* fp = fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds.
    if (!fp) close(fd);
    return fp;
}

// fflush must come first: fsync sees only what has left the stdio buffer.
int PFile_Sync(FILE* fp) { return fp && fflush(fp) == 0 && fsync(fileno(fp)) == 0; }

int PFile_SyncFolderOf(const char* sjisPath) {
    std::string p;
    if (!Native(sjisPath, p)) return 0;
    size_t slash = p.rfind('/');
    // "a\b.dat" gives "a", "b.dat" gives "." and "\b.dat" gives "/".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

int PFile_Exists(const char* sjisPath) {
    std::string p;
    struct stat st;
    return Native(sjisPath, p) && stat(p.c_str(), &st) == 0;
}

int PFile_IsRegularFile(const char* sjisPath) {
    std::string p;
    struct stat st;
    return Native(sjisPath, p) && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FILE* PFile_OpenRegular(const char* sjisPath) {
    std::string p;
    if (!Native(sjisPath, p)) return nullptr;
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    // Checking the open descriptor, not the path, ensures that the file tested is the one read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    // O_NONBLOCK was needed only for the open.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* fp = fdopen(fd, "rb");
    if (!fp) close(fd);
    return fp;
}

int PFile_IsDirectory(const char* sjisPath) {
    std::string p;
    struct stat st;
    return Native(sjisPath, p) && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int PFile_Remove(const char* sjisPath) {
    std::string p;
    return Native(sjisPath, p) && remove(p.c_str()) == 0;
}

int PFile_Rename(const char* sjisFrom, const char* sjisTo) {
    std::string a, b;
    // An existing target file is replaced, as rename does on POSIX.
    return Native(sjisFrom, a) && Native(sjisTo, b) && rename(a.c_str(), b.c_str()) == 0;
}

int PFile_MakeDirectory(const char* sjisPath) {
    std::string p;
    if (!Native(sjisPath, p)) return 0;
    // A folder that already exists counts as success.
    return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST;
}

int PFile_GetCurrentDirectory(char* out, size_t size) {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return 0;
    return PFile_ProgramPath(buf, out, size) >= 0;
}
