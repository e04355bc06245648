// Standard MIDI file reader: reads a file of format 0 or 1 and keeps it as the image of a
// format-0 file whose events all carry an explicit status byte.
#pragma once
#include <cstddef>
#include <cstdint>

// One parsed event of a track. The events of one conversion live in one block, and their bytes
// stay in the file's buffer.
struct SmfEvent {
    SmfEvent* lpNext;
    uint32_t dwTick;       // absolute; saturates instead of wrapping
    uint8_t byStatus;
    uint32_t dwSize;       // bytes after the status (0xF0/0xF7: count and data; 0xFF: type, count, data)
    const uint8_t* lpData;
};

// Largest file the reader takes (MIDI tunes are far smaller).
constexpr size_t SMF_MAX_FILE = 4u << 20;
// Offset of the first event in the image and its fixed header.
constexpr uint32_t SMF_IMAGE_EVENTS = 22;
// The largest value a variable-length quantity of four bytes holds.
constexpr uint32_t SMF_VARLEN_MAX = 0x0FFFFFFF;

class SmfData {
public:
    explicit SmfData(const char* szFileName);
    virtual ~SmfData();
    SmfData(const SmfData&) = delete;
    SmfData& operator=(const SmfData&) = delete;

    bool Load(const char* szFileName);
    // The image of the file's bytes, or none after a message; the caller owns it (delete[]).
    uint8_t* Check(const uint8_t* lpFile, size_t nSize, uint32_t* lpImageSize);
    uint8_t* Convert(const uint8_t* lpFile, size_t nSize, uint32_t* lpImageSize);
    // One event list per track that begins inside the file (at least one list); *lpCount gets
    // the number of events. The lists stay valid while the file's bytes do; FreeTracks frees them.
    SmfEvent** ParseTracks(const uint8_t* lpFile, size_t nSize, int* lpTracks, uint32_t* lpCount);
    void FreeTracks(SmfEvent** lpLists);
    SmfEvent** MergeTracks(SmfEvent** lpLists, int nTracks, uint32_t nCount);
    uint8_t* WriteFormat0(const uint8_t* lpFile, SmfEvent** lpOrdered, uint32_t nCount, uint32_t* lpImageSize);
    // Reads one quantity from at most avail bytes (at most four are read); returns the bytes
    // taken, 0 when the bytes end first.
    static int ReadVarLen(const uint8_t* p, size_t avail, uint32_t* lpValue);
    // Writes the shortest form (values above SMF_VARLEN_MAX are written as that); returns
    // the bytes written (1 to 4).
    static int WriteVarLen(uint8_t* p, uint32_t dwValue);

    const uint8_t* Image() const { return m_lpImage; }
    uint32_t ImageSize() const { return m_dwImageSize; }

protected:
    uint8_t* m_lpImage;
    uint32_t m_dwImageSize;
    char m_szFileName[260];

private:
    SmfEvent* m_lpEvents = nullptr;   // the block of the parsed events, while a conversion runs
};

// Every event after the status byte of an image event at p (inside [p, end)): the number of
// bytes it takes, 0 when it runs past end. The player reads the image with the same rule.
uint32_t SmfEventLength(uint8_t byStatus, const uint8_t* p, const uint8_t* end);
