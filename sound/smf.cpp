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

void FreeLists(SmfEvent** lists, int n) {
    if (!lists) return;
    for (int i = 0; i < n; ++i) {
        SmfEvent* e = lists[i];
        while (e) {
            SmfEvent* next = e->lpNext;
            delete[] e->lpData;
            delete e;
            e = next;
        }
    }
    delete[] lists;
}

}  // namespace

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

SmfData::~SmfData() { delete[] m_lpImage; }

bool SmfData::Load(const char* szFileName) {
    snprintf(m_szFileName, sizeof m_szFileName, "%s", szFileName ? szFileName : "");
    FILE* f = PFile_Open(m_szFileName, "rb");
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
    FreeLists(lists, tracks);
    return image;
}

SmfEvent** SmfData::ParseTracks(const uint8_t* b, size_t n, int* lpTracks, uint32_t* lpCount) {
    int tracks = (int)Be16(b + 10);
    int lists = tracks > 0 ? tracks : 1;
    *lpTracks = lists;
    *lpCount = 0;
    SmfEvent** heads = new (std::nothrow) SmfEvent*[lists]();
    if (!heads) return nullptr;
    std::vector<SmfEvent**> tails((size_t)lists);
    for (int i = 0; i < lists; ++i) tails[i] = &heads[i];
    const uint8_t* end = b + n;
    size_t pos = 14;
    uint32_t maxEnd = 0;
    uint32_t count = 0;
    try {
        for (int t = 0; t < tracks; ++t) {
            // The chunk's tag and length; the events run up to their end-of-track.
            pos = pos + 8 <= n ? pos + 8 : n;
            uint32_t tick = 0;
            uint8_t running = 0;
            for (;;) {
                uint32_t delta = 0;
                int vl = ReadVarLen(b + pos, n - pos, &delta);
                if (vl == 0) break;   // the file ends inside the track: it ends here
                pos += (size_t)vl;
                tick = delta > UINT32_MAX - tick ? UINT32_MAX : tick + delta;
                if (pos >= n) break;
                uint8_t status = running;
                if (b[pos] & 0x80) {
                    status = b[pos++];
                    running = status;
                }
                if (status == 0xFF && pos + 2 <= n && b[pos] == 0x2F && b[pos + 1] == 0x00) {
                    pos += 2;
                    break;
                }
                uint32_t len = SmfEventLength(status, b + pos, end);
                if (len == 0) {
                    pos = n;
                    break;
                }
                auto* e = new SmfEvent{nullptr, tick, status, len, new uint8_t[len]};
                memcpy(e->lpData, b + pos, len);
                *tails[t] = e;
                tails[t] = &e->lpNext;
                ++count;
                pos += len;
            }
            if (tick > maxEnd) maxEnd = tick;
        }
        auto* last = new SmfEvent{nullptr, maxEnd, 0xFF, 2, new uint8_t[2]{0x2F, 0x00}};
        *tails[lists - 1] = last;
        ++count;
    } catch (const std::bad_alloc&) {
        FreeLists(heads, lists);
        return nullptr;
    }
    *lpCount = count;
    return heads;
}

SmfEvent** SmfData::MergeTracks(SmfEvent** lpLists, int nTracks, uint32_t nCount) {
    SmfEvent** out = new (std::nothrow) SmfEvent*[nCount ? nCount : 1];
    if (!out) return nullptr;
    // Smallest tick first; on equal ticks the lower track.
    struct Head {
        uint32_t tick;
        int track;
        bool operator>(const Head& o) const { return tick != o.tick ? tick > o.tick : track > o.track; }
    };
    std::vector<SmfEvent*> cursor(lpLists, lpLists + nTracks);
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heap;
    for (int t = 0; t < nTracks; ++t)
        if (cursor[t]) heap.push({cursor[t]->dwTick, t});
    uint32_t k = 0;
    while (k < nCount && !heap.empty()) {
        Head h = heap.top();
        heap.pop();
        out[k++] = cursor[h.track];
        cursor[h.track] = cursor[h.track]->lpNext;
        if (cursor[h.track]) heap.push({cursor[h.track]->dwTick, h.track});
    }
    return out;
}

uint8_t* SmfData::WriteFormat0(const uint8_t* b, SmfEvent** lpOrdered, uint32_t nCount, uint32_t* lpImageSize) {
    std::vector<uint8_t> img;
    try {
        img.reserve(SMF_IMAGE_EVENTS + (size_t)nCount * 8);
        const uint8_t head[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, b[12], b[13]};
        img.insert(img.end(), head, head + 14);
        const uint8_t trk[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
        img.insert(img.end(), trk, trk + 8);
        uint32_t prev = 0;
        for (uint32_t i = 0; i < nCount; ++i) {
            const SmfEvent* e = lpOrdered[i];
            uint8_t vl[4];
            int n = WriteVarLen(vl, e->dwTick - prev);
            prev = e->dwTick;
            img.insert(img.end(), vl, vl + n);
            img.push_back(e->byStatus);
            img.insert(img.end(), e->lpData, e->lpData + e->dwSize);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uint32_t len = (uint32_t)(img.size() - SMF_IMAGE_EVENTS);
    img[18] = (uint8_t)(len >> 24);
    img[19] = (uint8_t)(len >> 16);
    img[20] = (uint8_t)(len >> 8);
    img[21] = (uint8_t)len;
    uint8_t* out = new (std::nothrow) uint8_t[img.size()];
    if (!out) return nullptr;
    memcpy(out, img.data(), img.size());
    *lpImageSize = (uint32_t)img.size();
    return out;
}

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

int SmfData::WriteVarLen(uint8_t* p, uint32_t dwValue) {
    uint32_t v = dwValue > SMF_VARLEN_MAX ? SMF_VARLEN_MAX : dwValue;
    uint8_t tmp[4];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while ((v >>= 7) != 0) tmp[n++] = (uint8_t)(0x80 | (v & 0x7F));
    for (int i = 0; i < n; ++i) p[i] = tmp[n - 1 - i];
    return n;
}
