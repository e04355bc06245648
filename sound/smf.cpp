/*
 * Turns a MIDI file of format 0 or 1 into a single format-0 track in memory. Load reads the file
 * and hands its bytes to Check, which tests the headers and passes them to Convert; that parses
 * the tracks into event lists, merges the lists by tick and writes the image. The parsed events
 * point into the file's bytes and live in the block m_lpEvents, so both must last until
 * WriteFormat0 is done. A file that ends inside a track keeps the events before the cut.
 */
#include "sound/smf.h"
#include "platform/p_file.h"
#include "shell/trace.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <queue>
#include <vector>

namespace {

uint32_t Be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint32_t Be16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }

const uint8_t kEndOfTrack[2] = {0x2F, 0x00};

// Walks the tracks of a file: visit(track, tick, status, data, size) for every event but the
// tracks' own ends. Tracks that would begin at or past the end of the file hold nothing and are
// not walked. Returns the number of tracks walked; *lpMaxEnd gets the largest end tick.
template <class Visit>
int WalkTracks(const uint8_t* b, size_t n, int tracks, uint32_t* lpMaxEnd, Visit visit) {
    const uint8_t* end = b + n;
    size_t pos = 14;
    uint32_t maxEnd = 0;
    int t = 0;
    for (; t < tracks && pos < n; ++t) {
        // The chunk's tag and length; the events run up to their end-of-track.
        pos = pos + 8 <= n ? pos + 8 : n;
        uint32_t tick = 0;
        uint8_t running = 0;
        for (;;) {
            uint32_t delta = 0;
            int vl = SmfData::ReadVarLen(b + pos, n - pos, &delta);
            if (vl == 0) break;   // the file ends inside the track: it ends here
            pos += (size_t)vl;
            // Saturates because a tick that wrapped to a small value would break the ascending
            // order that MergeTracks relies on within a list.
            tick = delta > UINT32_MAX - tick ? UINT32_MAX : tick + delta;
            if (pos >= n) break;
            uint8_t status = running;
            // A byte below 0x80 is already data, so the last status is used again and nothing is
            // consumed. In 90 3C 40 00 3E 40 the second event gets status 90 too.
            if (b[pos] & 0x80) {
                status = b[pos++];
                running = status;
            }
            // Consumed without a visit, since ParseTracks adds one end for the whole sequence. Its
            // delta is already in tick, so a silent tail still counts for the largest end.
            if (status == 0xFF && pos + 2 <= n && b[pos] == 0x2F && b[pos + 1] == 0x00) {
                pos += 2;
                break;
            }
            uint32_t len = SmfEventLength(status, b + pos, end);
            // An event that runs past the file leaves no point to resume from; pos = n also stops
            // the outer loop, so later tracks are not walked.
            if (len == 0) {
                pos = n;
                break;
            }
            visit(t, tick, status, b + pos, len);
            pos += len;
        }
        if (tick > maxEnd) maxEnd = tick;
    }
    *lpMaxEnd = maxEnd;
    return t;
}

}  // namespace

// p is the first byte after the status. For the meta event FF 51 03 with three data bytes it
// stands at 51 and the length is 1 + 1 + 3 = 5. A result of 0 can only mean failure, because a
// complete event takes at least 1 byte.
uint32_t SmfEventLength(uint8_t byStatus, const uint8_t* p, const uint8_t* end) {
    size_t avail = (size_t)(end - p);
    uint64_t len;
    if (byStatus >= 0xC0 && byStatus <= 0xDF) {
        len = 1;
    } else if (byStatus == 0xF0 || byStatus == 0xF7) {
        uint32_t count = 0;
        int n = SmfData::ReadVarLen(p, avail, &count);
        if (n == 0) return 0;
        len = (uint64_t)n + count;
    } else if (byStatus == 0xFF) {
        if (avail < 1) return 0;
        uint32_t count = 0;
        int n = SmfData::ReadVarLen(p + 1, avail - 1, &count);
        if (n == 0) return 0;
        len = 1 + (uint64_t)n + count;
    } else {
        len = 2;
    }
    return len <= avail ? (uint32_t)len : 0;
}

SmfData::SmfData(const char* szFileName) : m_lpImage(nullptr), m_dwImageSize(0), m_szFileName{} {
    Load(szFileName);
}

SmfData::~SmfData() {
    delete[] m_lpImage;
    delete[] m_lpEvents;
}

// A file that cannot be opened, measured or held in memory leaves the previous image in place.
// Once the bytes are read the old image goes, and a rejected file leaves no image and size 0.
bool SmfData::Load(const char* szFileName) {
    snprintf(m_szFileName, sizeof m_szFileName, "%s", szFileName ? szFileName : "");
    FILE* f = PFile_Open(m_szFileName, "rb");
    // Stays -1 when the open or the seek fails, so one test covers these and files above
    // SMF_MAX_FILE.
    long len = -1;
    if (f && fseek(f, 0, SEEK_END) == 0) len = ftell(f);
    if (!f || len < 0 || (size_t)len > SMF_MAX_FILE || fseek(f, 0, SEEK_SET) != 0) {
        if (f) fclose(f);
        WriteReportTrace("Midi %s Create ファイルが開けません", m_szFileName);
        return false;
    }
    uint8_t* bytes = new (std::nothrow) uint8_t[(size_t)len + 1]();
    size_t got = bytes ? fread(bytes, 1, (size_t)len, f) : 0;
    fclose(f);
    if (!bytes) return false;
    delete[] m_lpImage;
    m_lpImage = Check(bytes, got, &m_dwImageSize);
    delete[] bytes;
    return m_lpImage != nullptr;
}

uint8_t* SmfData::Check(const uint8_t* b, size_t n, uint32_t* lpImageSize) {
    *lpImageSize = 0;
    if (n < 4 || memcmp(b, "MThd", 4) != 0) {
        WriteReportTrace("Midi %s Init 標準MIDIでない(4)", m_szFileName);
        return nullptr;
    }
    // The header's data must be exactly 6 bytes, which puts the first track at 8 + 6 = 14, where
    // WalkTracks starts.
    if (n < 14 || Be32(b + 4) != 6) {
        WriteReportTrace("Midi %s Init 標準MIDIでない(6)", m_szFileName);
        return nullptr;
    }
    uint32_t format = Be16(b + 8);
    if (format == 2) {
        WriteReportTrace("Midi %s Init 対応フォーマットが2でない", m_szFileName);
        return nullptr;
    }
    if (format > 2) {
        WriteReportTrace("Midi %s Init 対応フォーマットが0または1でない", m_szFileName);
        return nullptr;
    }
    // Only the first track's tag is compared; WalkTracks steps over the tags and lengths of later
    // tracks unread.
    if (n < 18 || memcmp(b + 14, "MTrk", 4) != 0) {
        WriteReportTrace("Midi %s Init 標準MIDIでない(4)", m_szFileName);
        return nullptr;
    }
    return Convert(b, n, lpImageSize);
}

uint8_t* SmfData::Convert(const uint8_t* b, size_t n, uint32_t* lpImageSize) {
    int tracks = 0;
    uint32_t count = 0;
    SmfEvent** lists = ParseTracks(b, n, &tracks, &count);
    if (!lists) return nullptr;
    SmfEvent** ordered = MergeTracks(lists, tracks, count);
    uint8_t* image = ordered ? WriteFormat0(b, ordered, count, lpImageSize) : nullptr;
    delete[] ordered;
    FreeTracks(lists);
    return image;
}

SmfEvent** SmfData::ParseTracks(const uint8_t* b, size_t n, int* lpTracks, uint32_t* lpCount) {
    *lpTracks = 0;
    *lpCount = 0;
    const int tracks = (int)Be16(b + 10);
    // The events are counted first, so that they fit one block.
    uint32_t count = 0, maxEnd = 0;
    const int walked = WalkTracks(b, n, tracks, &maxEnd, [&](int, uint32_t, uint8_t, const uint8_t*, uint32_t) { ++count; });
    const int lists = walked > 0 ? walked : 1;
    SmfEvent** heads = new (std::nothrow) SmfEvent*[lists]();
    SmfEvent* events = heads ? new (std::nothrow) SmfEvent[(size_t)count + 1] : nullptr;
    if (!events) {
        delete[] heads;
        return nullptr;
    }
    uint32_t k = 0;
    int tailTrack = -1;
    SmfEvent** tail = nullptr;
    WalkTracks(b, n, tracks, &maxEnd, [&](int t, uint32_t tick, uint8_t status, const uint8_t* data, uint32_t len) {
        if (t != tailTrack) {
            tailTrack = t;
            tail = &heads[t];
        }
        SmfEvent* e = &events[k++];
        *e = SmfEvent{nullptr, tick, status, len, data};
        *tail = e;
        tail = &e->lpNext;
    });
    // One end of the whole sequence, at the latest end tick, closes the last list.
    SmfEvent* last = &events[count];
    *last = SmfEvent{nullptr, maxEnd, 0xFF, 2, kEndOfTrack};
    // When the last track had no events, or no track was walked, tail is not on the last list, so
    // the end event becomes its head. With the latest tick and the highest track number it leaves
    // MergeTracks last.
    if (tailTrack != lists - 1) tail = &heads[lists - 1];
    *tail = last;
    delete[] m_lpEvents;
    m_lpEvents = events;
    *lpTracks = lists;
    *lpCount = count + 1;
    return heads;
}

void SmfData::FreeTracks(SmfEvent** lpLists) {
    delete[] lpLists;
    delete[] m_lpEvents;
    m_lpEvents = nullptr;
}

SmfEvent** SmfData::MergeTracks(SmfEvent** lpLists, int nTracks, uint32_t nCount) {
    SmfEvent** out = new (std::nothrow) SmfEvent*[nCount ? nCount : 1];
    if (!out) return nullptr;
    // Smallest tick first; on equal ticks the lower track. Only tracks with events take part.
    struct Head {
        uint32_t tick;
        int track;
        SmfEvent* event;
        bool operator>(const Head& o) const { return tick != o.tick ? tick > o.tick : track > o.track; }
    };
    std::vector<Head> heads;
    try {
        for (int t = 0; t < nTracks; ++t)
            if (lpLists[t]) heads.push_back({lpLists[t]->dwTick, t, lpLists[t]});
    } catch (const std::bad_alloc&) {
        delete[] out;
        return nullptr;
    }
    uint32_t k = 0;
    if (heads.size() == 1) {
        for (SmfEvent* e = heads[0].event; e && k < nCount; e = e->lpNext) out[k++] = e;
        return out;
    }
    // Each push follows a pop, so the heap never outgrows the storage moved in from heads and
    // allocates nothing outside the try. Ticks 0, 96 in track 0 and 0, 48 in track 1 come out as 0
    // (track 0), 0 (track 1), 48, 96.
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heap(std::greater<Head>(), std::move(heads));
    while (k < nCount && !heap.empty()) {
        Head h = heap.top();
        heap.pop();
        out[k++] = h.event;
        if (SmfEvent* next = h.event->lpNext) heap.push({next->dwTick, h.track, next});
    }
    return out;
}

uint8_t* SmfData::WriteFormat0(const uint8_t* b, SmfEvent** lpOrdered, uint32_t nCount, uint32_t* lpImageSize) {
    // The image's size first, so that it is written into its own buffer at once.
    uint8_t vl[4];
    uint64_t size = SMF_IMAGE_EVENTS;
    uint32_t prev = 0;
    // Must compute the same deltas as the writing pass below, or the events would not fit the
    // buffer exactly. A delta of 200 before an event with two data bytes takes 2 + 1 + 2 = 5
    // bytes.
    for (uint32_t i = 0; i < nCount; ++i) {
        const SmfEvent* e = lpOrdered[i];
        size += (uint64_t)WriteVarLen(vl, e->dwTick - prev) + 1 + e->dwSize;
        prev = e->dwTick;
    }
    if (size > UINT32_MAX) return nullptr;
    uint8_t* out = new (std::nothrow) uint8_t[(size_t)size];
    if (!out) return nullptr;
    const uint32_t len = (uint32_t)size - SMF_IMAGE_EVENTS;
    const uint8_t head[SMF_IMAGE_EVENTS] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, b[12], b[13],
                                            'M', 'T', 'r', 'k', (uint8_t)(len >> 24), (uint8_t)(len >> 16),
                                            (uint8_t)(len >> 8), (uint8_t)len};
    memcpy(out, head, sizeof head);
    uint8_t* p = out + SMF_IMAGE_EVENTS;
    prev = 0;
    for (uint32_t i = 0; i < nCount; ++i) {
        const SmfEvent* e = lpOrdered[i];
        p += WriteVarLen(p, e->dwTick - prev);
        prev = e->dwTick;
        *p++ = e->byStatus;
        memcpy(p, e->lpData, e->dwSize);
        p += e->dwSize;
    }
    *lpImageSize = (uint32_t)size;
    return out;
}

// Each byte adds seven bits, highest group first: 81 48 gives (1 << 7) | 0x48 = 200. The fourth
// byte ends the value even with its top bit set, so no result exceeds SMF_VARLEN_MAX.
int SmfData::ReadVarLen(const uint8_t* p, size_t avail, uint32_t* lpValue) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if ((size_t)i >= avail) return 0;
        v = (v << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80) || i == 3) {
            *lpValue = v;
            return i + 1;
        }
    }
    return 0;
}

// The groups are produced lowest first and copied out reversed: 200 gives 48, then 81, and is
// written as 81 48. The first group has no top bit because it ends up last.
int SmfData::WriteVarLen(uint8_t* p, uint32_t dwValue) {
    uint32_t v = dwValue > SMF_VARLEN_MAX ? SMF_VARLEN_MAX : dwValue;
    uint8_t tmp[4];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while ((v >>= 7) != 0) tmp[n++] = (uint8_t)(0x80 | (v & 0x7F));
    for (int i = 0; i < n; ++i) p[i] = tmp[n - 1 - i];
    return n;
}
