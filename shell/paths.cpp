/*
 * Handles Shift-JIS paths, runs the file dialogs and holds a few bit and text helpers. In
 * Shift-JIS the second byte of a character can have the value of "\", so the searches and cuts
 * step through text with CharLen and do not compare single bytes. Split and Append do the work of
 * MakeRelativePath, which GetRelativePath calls with the current directory. LastChar finds the
 * separator or dot for the functions that change names, and CopyText shortens text without
 * splitting a character.
 */
#include "shell/paths.h"
#include "shell/sysinfo.h"
#include "graphics/dd.h"
#include "platform/p_file.h"
#include "platform/p_filedialog.h"
#include "platform/p_surface.h"
#include <cstring>

// Bytes 0xA1 to 0xDF lie between the two ranges because they are single-byte katakana.
bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

namespace {
// Byte length of the character at p: 2 for a lead byte followed by a trail byte, else 1.
size_t CharLen(const char* p) {
    // A lead byte right before the terminator counts as one byte, so a walk cannot step over the
    // end of the text.
    return IsSjisLead((unsigned char)p[0]) && p[1] != 0 ? 2 : 1;
}

// Offset of the last byte c that is a character of its own, or -1.
long LastChar(const char* s, char c) {
    // Scans from the front because a byte seen from the back cannot be told apart as a trail byte.
    // In 0x83 0x5C the second byte equals "\" but belongs to the character and is skipped.
    long found = -1;
    for (size_t i = 0; s[i];) {
        size_t n = CharLen(s + i);
        if (n == 1 && s[i] == c) found = (long)i;
        i += n;
    }
    return found;
}

// Copies at most nOut - 1 bytes without splitting a two-byte character; 0 when cut.
int CopyText(char* out, size_t nOut, const char* in, size_t len) {
    if (nOut == 0) return 0;
    size_t n = 0;
    while (n < len) {
        size_t c = CharLen(in + n);
        // With nOut 4 and two letters followed by a two-byte character, n stops at 2, since 2 + 2
        // is more than the 3 bytes available. The result is the two letters and 0.
        if (n + c > len || n + c > nOut - 1) break;
        n += c;
    }
    // memmove lets out and in be the same buffer.
    memmove(out, in, n);
    out[n] = 0;
    return n == len;
}

// Splits an absolute path into its root (the text before the first "\") and its parts.
struct Parts {
    char root[MAX_PATH];
    // These point into the path given to Split and are not terminated, so that text must stay
    // unchanged while the parts are in use.
    const char* part[MAX_PATH];
    size_t len[MAX_PATH];
    int count;
};

bool Split(const char* path, Parts* p) {
    p->count = 0;
    long first = -1;
    for (size_t i = 0; path[i];) {
        size_t n = CharLen(path + i);
        if (n == 1 && path[i] == '\\') { first = (long)i; break; }
        i += n;
    }
    // "C:\a\b.mid" gives the root "C:" and the parts "a" and "b.mid". A path without a "\" has no
    // root and fails.
    if (first < 0 || (size_t)first >= sizeof p->root) return false;
    memcpy(p->root, path, (size_t)first);
    p->root[first] = 0;
    const char* s = path + first + 1;
    while (*s) {
        const char* start = s;
        while (*s && !(CharLen(s) == 1 && *s == '\\')) s += CharLen(s);
        // Empty parts are dropped, so a doubled or trailing "\" does not alter the comparison.
        if (s > start) {
            if (p->count >= MAX_PATH) return false;
            p->part[p->count] = start;
            p->len[p->count] = (size_t)(s - start);
            ++p->count;
        }
        if (*s) ++s;
    }
    return true;
}

bool Append(char* out, size_t nOut, size_t* pos, const char* text, size_t len) {
    if (*pos + len + 1 > nOut) return false;
    memcpy(out + *pos, text, len);
    *pos += len;
    out[*pos] = 0;
    return true;
}
}

int MakeRelativePath(char* out, size_t nOut, const char* fromDir, const char* toFile) {
    Parts from, to;
    if (!out || nOut == 0 || !fromDir || !toFile) return 0;
    if (!Split(fromDir, &from) || !Split(toFile, &to) || to.count == 0) return 0;
    // Roots and folder names are compared byte by byte, so "C:" and "c:" count as different.
    if (strcmp(from.root, to.root) != 0) return 0;
    int common = 0;
    // The bound to.count - 1 keeps the file name out of the common part, so at least the name is
    // left to write.
    while (common < from.count && common < to.count - 1 && from.len[common] == to.len[common] &&
           memcmp(from.part[common], to.part[common], from.len[common]) == 0)
        ++common;
    // The result is built here and copied at the end, which leaves out untouched on failure.
    char buf[MAX_PATH];
    size_t pos = 0;
    buf[0] = 0;
    if (common == from.count) {
        if (!Append(buf, sizeof buf, &pos, ".\\", 2)) return 0;
    } else {
        // Each folder left in fromDir costs one step up: from "C:\game\data" to
        // "C:\game\music\a.mid" one part is common, giving "..\music\a.mid".
        for (int i = common; i < from.count; ++i)
            if (!Append(buf, sizeof buf, &pos, "..\\", 3)) return 0;
    }
    for (int i = common; i < to.count; ++i) {
        if (i > common && !Append(buf, sizeof buf, &pos, "\\", 1)) return 0;
        if (!Append(buf, sizeof buf, &pos, to.part[i], to.len[i])) return 0;
    }
    if (pos + 1 > nOut) return 0;
    memcpy(out, buf, pos + 1);
    return 1;
}

int GetRelativePath(char* path) {
    if (!path) return 0;
    // The file dialogs give such a path when the folders above the current one have names
    // Shift-JIS cannot hold.
    if (path[0] == '.' && path[1] == '\\') return 1;
    char cur[MAX_PATH];
    if (!PFile_GetCurrentDirectory(cur, sizeof cur)) return 0;
    char rel[MAX_PATH];
    if (!MakeRelativePath(rel, sizeof rel, cur, path)) return 0;
    memcpy(path, rel, strlen(rel) + 1);
    return 1;
}

void StripDirectory(char* path) {
    if (!path) return;
    long slash = LastChar(path, '\\');
    if (slash < 0) return;
    memmove(path, path + slash + 1, strlen(path + slash + 1) + 1);
}

int ChangeExtension(char* out, const char* in, const char* ext, size_t nOut) {
    if (!out || nOut == 0) return 0;
    if (!in) { out[0] = 0; return 0; }
    long dot = LastChar(in, '.');
    if (dot < 0) {
        CopyText(out, nOut, in, strlen(in));
        return 0;
    }
    // ext comes without its dot, because the dot of in is kept: "a.mid" with "txt" keeps 2 bytes
    // and becomes "a.txt". A null ext keeps 1 byte and gives "a".
    size_t keep = ext ? (size_t)dot + 1 : (size_t)dot;
    char buf[MAX_PATH * 2];
    size_t extLen = ext ? strlen(ext) : 0;
    if (keep + extLen >= sizeof buf) { CopyText(out, nOut, in, strlen(in)); return 0; }
    memcpy(buf, in, keep);
    if (ext) memcpy(buf + keep, ext, extLen);
    buf[keep + extLen] = 0;
    // Returns 0 when the new name had to be cut to fit. As it was put together in buf, out may be
    // the same buffer as in.
    return CopyText(out, nOut, buf, keep + extLen);
}

int GetExtension(char* out, const char* in, size_t nOut) {
    if (!out || nOut == 0) return 0;
    // This clears out before in is read, so the two must be different buffers.
    out[0] = 0;
    if (!in) return 0;
    long dot = LastChar(in, '.');
    if (dot < 0) return 0;
    const char* ext = in + dot + 1;
    size_t len = strlen(ext);
    if (len + 1 > nOut) return 0;
    memcpy(out, ext, len + 1);
    return 1;
}

int MakeNumberedFileName(char* out, const char* in, int a, int b, size_t nOut) {
    if (!out || nOut == 0) return 0;
    if (!in) { out[0] = 0; return 0; }
    size_t inLen = strlen(in);
    // The plain copy goes in first, so the early returns below leave it as the result.
    CopyText(out, nOut, in, inLen);
    char ext[32];
    if (!GetExtension(ext, in, sizeof ext)) return 0;
    if (a < 0 || a > 9 || b < 0 || b > 9) return 0;
    long dot = LastChar(in, '.');
    char buf[MAX_PATH * 2];
    // The 4 stands for "_", two digits and the dot, the 1 for the terminator. "song.mid" with 0
    // and 7 has its dot at 4 and becomes "song_07.mid".
    if ((size_t)dot + 4 + strlen(ext) + 1 > sizeof buf) return 0;
    size_t pos = (size_t)dot;
    memcpy(buf, in, pos);
    buf[pos++] = '_';
    buf[pos++] = (char)('0' + a);
    buf[pos++] = (char)('0' + b);
    buf[pos++] = '.';
    memcpy(buf + pos, ext, strlen(ext) + 1);
    pos += strlen(ext);
    if (!CopyText(out, nOut, buf, pos)) {
        // Replaces a numbered name that was cut short, which could have lost its digits or
        // extension.
        CopyText(out, nOut, in, inLen);
        return 0;
    }
    return 1;
}

namespace {
int RunFileDialog(PWND owner, char* file, const char* folder, const char* title, const char* filter,
                  const char* defExt, bool save, bool keepName) {
    if (!file) return 0;
    // Only a save with keepName hands the caller's text to the dialog, so in that case file must
    // already hold a terminated string.
    if (!save || !keepName) memset(file, 0, MAX_PATH);
    // GetRelativePath measures from the current directory, so a dialog that moved it would change
    // the relative paths made afterwards.
    int flags = PFD_MUSTEXIST | PFD_NOCHANGEDIR;
    if (save) flags = PFD_SAVE | PFD_OVERWRITEPROMPT | PFD_NOCHANGEDIR;
    // The older dialog style over a full-screen display: here every dialog is a window of its
    // own above the picture, so the flag only travels along for the record.
    if (g_bDDInit && !g_bDDWindow && IsOSVersion(6, 0)) flags |= PFD_OLDSTYLE;
    PPalette* palette = lpDDCon ? g_lpDDPalette : nullptr;
    if (palette) {
        const uint8_t black[1][4] = {{0, 0, 0, 0}};
        PPal_SetEntries(palette, 0, 1, black);
    }
    int r = PFileDlg_Run(owner, file, MAX_PATH, folder, title, filter, defExt, flags);
    // Runs before the result is looked at, so a cancelled dialog restores the entry as well.
    if (palette) DDSetPaletteEntries(0, 1);
    return r ? 1 : 0;
}
}

int OpenFileDialog(PWND owner, char* file, const char* folder, const char* title, const char* filter,
                   const char* defExt) {
    return RunFileDialog(owner, file, folder, title, filter, defExt, false, false);
}

int SaveFileDialog(PWND owner, char* file, const char* folder, const char* title, const char* filter,
                   const char* defExt, bool keepName) {
    return RunFileDialog(owner, file, folder, title, filter, defExt, true, keepName);
}

int GetBitIndex(unsigned v) {
    for (int n = 0; n < 32; ++n)
        if (v == (1u << n)) return n;
    return 0;
}

// The range test is needed because shifting a 32-bit value by 32 or more, or by a negative count,
// is undefined in C++.
unsigned GetBitValue(int n) { return n >= 0 && n < 32 ? 1u << n : 0; }

unsigned MakeBit(int n) { return n >= 0 && n < 32 ? 1u << n : 0; }

int CountMBChars(const char* text) {
    if (!text) return 0;
    int count = 0;
    for (const char* p = text; *p;) {
        size_t n = CharLen(p);
        if (!(n == 1 && *p == '\n')) ++count;
        p += n;
    }
    return count;
}
