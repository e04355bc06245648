// Buffered binary streams of the stage files.
#include "stage/file_io.h"
#include "platform/p_file.h"
#include <cstdlib>
#include <cstring>

const char g_szCurrentVersion[4] = {'4', '5', '0', '\0'};
char g_szFileVersion[4];

int FileVersionNumber(const char version[4]) {
    char text[4];
    memcpy(text, version, 3);
    text[3] = '\0';
    return atoi(text);
}

StageInput::StageInput(FILE* fp) : m_fp(fp) {
    long here = ftell(fp);
    if (here >= 0 && fseek(fp, 0, SEEK_END) == 0) {
        long end = ftell(fp);
        fseek(fp, here, SEEK_SET);
        if (end >= here) m_nRemaining = (uint64_t)(end - here);
    }
}

bool StageInput::Fill() {
    m_nPos = 0;
    m_nLen = fread(m_Buffer, 1, sizeof m_Buffer, m_fp);
    return m_nLen > 0;
}

bool StageInput::ReadSlow(void* dst, size_t n) {
    if (m_bEnded || n > m_nRemaining) {
        memset(dst, 0, n);
        m_bEnded = true;
        m_nRemaining = 0;
        return false;
    }
    uint8_t* out = (uint8_t*)dst;
    size_t done = 0;
    while (done < n) {
        if (m_nPos == m_nLen && !Fill()) {
            memset(dst, 0, n);
            m_bEnded = true;
            m_nRemaining = 0;
            return false;
        }
        size_t take = m_nLen - m_nPos;
        if (take > n - done) take = n - done;
        memcpy(out + done, m_Buffer + m_nPos, take);
        m_nPos += take;
        done += take;
    }
    m_nRemaining -= n;
    return true;
}

const uint8_t* StageInput::TakeSlow(size_t n) {
    if (m_bEnded || n > m_nRemaining || n > sizeof m_Buffer) return nullptr;
    // Move what is left to the front and fill up behind it.
    size_t left = m_nLen - m_nPos;
    memmove(m_Buffer, m_Buffer + m_nPos, left);
    m_nPos = 0;
    m_nLen = left;
    while (m_nLen < n) {
        size_t got = fread(m_Buffer + m_nLen, 1, sizeof m_Buffer - m_nLen, m_fp);
        if (got == 0) {
            // The file is shorter than it was: what it still holds reads as its end.
            m_nRemaining = m_nLen;
            return nullptr;
        }
        m_nLen += got;
    }
    m_nPos = n;
    m_nRemaining -= n;
    return m_Buffer;
}

bool StageInput::Skip(size_t n) {
    uint8_t scratch[256];
    while (n > 0) {
        size_t take = n < sizeof scratch ? n : sizeof scratch;
        if (!Read(scratch, take)) return false;
        n -= take;
    }
    return true;
}

void StageOutput::WriteSlow(const void* src, size_t n) {
    const uint8_t* in = (const uint8_t*)src;
    while (n > 0) {
        if (m_nLen == sizeof m_Buffer && !Flush()) return;
        size_t take = sizeof m_Buffer - m_nLen;
        if (take > n) take = n;
        memcpy(m_Buffer + m_nLen, in, take);
        m_nLen += take;
        in += take;
        n -= take;
    }
}

bool StageOutput::Flush() {
    if (m_nLen && fwrite(m_Buffer, 1, m_nLen, m_fp) != m_nLen) m_bFailed = true;
    m_nLen = 0;
    return !m_bFailed;
}

SafeFileWriter::SafeFileWriter(const char* path) : m_szPath(path), m_szTemp(std::string(path) + "~") {
    // The temporary file is always made new, so no file or link planted under its name is
    // followed; a leftover of a save that was killed is removed (the name, not what it names).
    m_fp = PFile_CreateNew(m_szTemp.c_str());
    if (!m_fp && PFile_Remove(m_szTemp.c_str())) m_fp = PFile_CreateNew(m_szTemp.c_str());
    if (m_fp) m_lpOut = new StageOutput(m_fp);
}

SafeFileWriter::~SafeFileWriter() {
    if (m_fp) {
        fclose(m_fp);
        PFile_Remove(m_szTemp.c_str());
    }
    delete m_lpOut;
}

int SafeFileWriter::Commit() {
    if (!m_fp) return 0;
    // The data reaches the disk before the rename, so a crash at any moment leaves either the
    // old file or the whole new one.
    bool ok = m_lpOut->Flush() && PFile_Sync(m_fp);
    ok = (fclose(m_fp) == 0) && ok;
    m_fp = nullptr;
    if (ok) ok = PFile_Rename(m_szTemp.c_str(), m_szPath.c_str()) != 0;
    if (!ok) PFile_Remove(m_szTemp.c_str());
    else PFile_SyncFolderOf(m_szPath.c_str());
    return ok ? 1 : 0;
}
