// Buffered binary streams of the stage files: a reader that knows how many bytes are left (so
// counts read from a file are bounded by what the file can hold) and a writer that replaces its
// file only once every byte is written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

class StageInput {
public:
    explicit StageInput(FILE* fp);
    // Reads n bytes; when the stream ends first, dst is zeroed, the rest is consumed and the
    // result is false.
    bool Read(void* dst, size_t n) {
        if (n <= m_nLen - m_nPos && n <= m_nRemaining) {
            memcpy(dst, m_Buffer + m_nPos, n);
            m_nPos += n;
            m_nRemaining -= n;
            return true;
        }
        return ReadSlow(dst, n);
    }
    // An int32; 0 when it cannot be read.
    int32_t ReadInt32() {
        int32_t v;
        Read(&v, 4);
        return v;
    }
    uint16_t ReadUInt16() {
        uint16_t v;
        Read(&v, 2);
        return v;
    }
    // n contiguous bytes of the stream (n at most the buffer's size), consumed; null with
    // nothing consumed when fewer than n bytes are left.
    const uint8_t* Take(size_t n) {
        if (n <= m_nLen - m_nPos && n <= m_nRemaining) {
            const uint8_t* p = m_Buffer + m_nPos;
            m_nPos += n;
            m_nRemaining -= n;
            return p;
        }
        return TakeSlow(n);
    }
    bool Skip(size_t n);
    // Bytes left in the stream.
    uint64_t Remaining() const { return m_nRemaining; }
    bool Ended() const { return m_bEnded; }

private:
    bool ReadSlow(void* dst, size_t n);
    const uint8_t* TakeSlow(size_t n);
    bool Fill();
    FILE* m_fp;
    uint8_t m_Buffer[65536];
    size_t m_nPos = 0, m_nLen = 0;
    uint64_t m_nRemaining = 0;
    bool m_bEnded = false;
};

class StageOutput {
public:
    explicit StageOutput(FILE* fp) : m_fp(fp) {}
    void Write(const void* src, size_t n) {
        if (n <= sizeof m_Buffer - m_nLen) {
            memcpy(m_Buffer + m_nLen, src, n);
            m_nLen += n;
            return;
        }
        WriteSlow(src, n);
    }
    void WriteInt32(int32_t v) { Write(&v, 4); }
    void WriteUInt16(uint16_t v) { Write(&v, 2); }
    // Room for n bytes (n at most the buffer's size) to be filled in place; Advance then
    // counts the bytes filled, at most n.
    uint8_t* Claim(size_t n) {
        if (n > sizeof m_Buffer - m_nLen) Flush();
        return m_Buffer + m_nLen;
    }
    void Advance(size_t n) { m_nLen += n; }
    // Writes out the buffer; false when any write so far failed.
    bool Flush();
    bool Failed() const { return m_bFailed; }

private:
    void WriteSlow(const void* src, size_t n);
    FILE* m_fp;
    uint8_t m_Buffer[65536];
    size_t m_nLen = 0;
    bool m_bFailed = false;
};

// Writes path through a temporary file in the same folder (made new, never one that is there),
// synced to the disk and renamed over path when every write succeeded; a failure or a kill at
// any moment leaves any old file as it was.
class SafeFileWriter {
public:
    // Opens the temporary file; Stream() is null when that failed.
    explicit SafeFileWriter(const char* path);
    ~SafeFileWriter();
    StageOutput* Stream() { return m_lpOut; }
    // Flushes, closes and renames; 1 on success. Without Commit the temporary file is removed.
    int Commit();

private:
    std::string m_szPath, m_szTemp;
    FILE* m_fp = nullptr;
    StageOutput* m_lpOut = nullptr;
};

// The version text every versioned file begins with.
extern const char g_szCurrentVersion[4];
extern char g_szFileVersion[4];
// The version text as a number ("095" -> 95), as the readers compare it.
int FileVersionNumber(const char version[4]);
