/*
 * Loads PCM wave files into sound buffers and plays them as effects, keeping several copies of a
 * sound so that it can overlap itself. DS_Init opens the device, DSCreateBufferGroup fills a table
 * of SE_MAX groups by reading, parsing and duplicating, and DSPlay takes the copies of a group in
 * turn. A null g_lpDS stands for silent running: creating buffers then reports success without
 * making them, and nothing sounds. DSRelease gives back the groups before the device.
 */
#include "sound/ds.h"
#include "platform/p_test.h"
#include "platform/p_file.h"
#include "shell/input.h"
#include "shell/trace.h"
#include <cstdio>
#include <cstring>
#include <new>

PSoundDevice* g_lpDS = nullptr;
PSoundBuffer* g_lpDSPrimary = nullptr;
bool g_bSoundDevice = false;
BufferGroup g_BufferGroups[SE_MAX] = {};

namespace {

// Wave files larger than this are refused before anything is read.
constexpr long kMaxWaveFile = 80L << 20;

// Built byte by byte, so neither alignment nor the host's byte order matters. The casts come
// before the shifts to keep the top byte out of an int's sign bit.
uint32_t Le32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

// Finds the chunk tag among the chunks in [pos, end); on success pos is its data and size
// its length (always inside [pos, end)).
bool FindChunk(const uint8_t* b, size_t& pos, size_t end, const char* tag, size_t& size) {
    // Eight bytes are the tag and length. Once they fit, data cannot exceed end, so end - data
    // below does not wrap.
    while (pos + 8 <= end) {
        uint32_t len = Le32(b + pos + 4);
        size_t data = pos + 8;
        if (memcmp(b + pos, tag, 4) == 0) {
            if (len > end - data) return false;
            pos = data;
            size = len;
            return true;
        }
        if (len > end - data) return false;
        // Chunks are padded to an even length: 5 bytes of data at 20 put the next chunk at 26.
        pos = data + len + (len & 1);
    }
    return false;
}

int DSEnumCallback(const char* id, const char* description, void*) {
    // An entry lacking its id or description does not count as a device.
    if (id && description) g_bSoundDevice = true;
    return 1;
}

}  // namespace

bool DS_Init(PWND hwnd, int nSampleRate, int nBits, int nChannels) {
    g_bSoundDevice = false;
    PAudio_EnumDevices(DSEnumCallback, nullptr);
    if (!g_bSoundDevice) return false;
    g_lpDS = PAudio_OpenDevice();
    if (!g_lpDS) {
        TraceLogSound("DIRECTSOUNDCREATE_ERR!");
        return false;
    }
    // A device that refuses the next two steps is given back: the game then runs silent
    // instead of failing later on effects it cannot load.
    if (!PAudio_SetPriority(g_lpDS, hwnd)) {
        TraceLogSound("SETCOOPERATIVELEVEL_ERR!");
        PAudio_CloseDevice(g_lpDS);
        g_lpDS = nullptr;
        return false;
    }
    // The primary buffer is created without a format; PSound_SetFormat supplies it below.
    g_lpDSPrimary = PAudio_CreateBuffer(g_lpDS, PSB_PRIMARY | PSB_CTRLVOLUME | PSB_CTRLPAN, nullptr, 0);
    if (!g_lpDSPrimary) {
        TraceLogSound("CREATESOUNDBUFFER_ERR!");
        PAudio_CloseDevice(g_lpDS);
        g_lpDS = nullptr;
        return false;
    }
    PWaveFormat wfx{};
    wfx.wFormatTag = PWAVE_FORMAT_PCM;
    wfx.nChannels = (uint16_t)nChannels;
    wfx.nSamplesPerSec = (uint32_t)nSampleRate;
    wfx.wBitsPerSample = (uint16_t)nBits;
    // Bytes per sample frame: 2 channels of 16 bits give 4, which at 44100 Hz makes 176400 bytes
    // per second.
    wfx.nBlockAlign = (uint16_t)(nChannels * nBits / 8);
    wfx.nAvgBytesPerSec = wfx.nBlockAlign * (uint32_t)nSampleRate;
    PSound_SetFormat(g_lpDSPrimary, &wfx);
    return true;
}

bool DSCreateBufferGroup(BufferGroup* lpGroups, const WaveEntry* lpTable) {
    for (int i = 0; i < SE_MAX; ++i) {
        // Loaded groups are skipped, so a call after a failure carries on with the missing ones. A
        // failure keeps the groups loaded before it.
        if (lpGroups[i].lpBuffers) continue;
        const WaveEntry& e = lpTable[i];
        if (!DSCreateBufferGropeFromFile(&lpGroups[i], e.szFileName, e.nCopies, e.nVolume)) {
            TraceLogSound("DSCreateBufferGropeFromFile失敗！");
            return false;
        }
    }
    return true;
}

bool DSCreateBufferGropeFromFile(BufferGroup* lpGroup, const char* szFileName, int nCopies, int nVolume) {
    if (!g_lpDS) return true;
    // Clears the group without releasing anything, so it must not hold buffers here.
    memset(lpGroup, 0, sizeof *lpGroup);
    char msg[1024];
    // The parentheses null every pointer. A copy count of 0 or less ends in the same failure as a
    // refused allocation.
    PSoundBuffer** lpBuffers = nCopies > 0 ? new (std::nothrow) PSoundBuffer*[nCopies]() : nullptr;
    if (!lpBuffers) {
        snprintf(msg, sizeof msg, "%sのメモリ確保失敗！", szFileName);
        TraceLogSound(msg);
        return false;
    }
    // Only copy 0 is read from the file; the others are duplicated from it.
    if (!DSCreateBufferFromFile(&lpBuffers[0], szFileName)) {
        delete[] lpBuffers;
        return false;
    }
    for (int i = 1; i < nCopies; ++i) {
        if (!DSDuplicateBuffer(&lpBuffers[i], lpBuffers[0])) {
            snprintf(msg, sizeof msg, "%sのメモリ共用バッファの生成失敗！", szFileName);
            TraceLogSound(msg);
            // If copy 3 fails, copies 2, 1 and 0 are released before the array goes.
            for (int k = i - 1; k >= 0; --k) PSound_Release(lpBuffers[k]);
            delete[] lpBuffers;
            return false;
        }
    }
    // The group is filled only when all copies exist. A non-null lpBuffers therefore marks it as
    // loaded for the other functions.
    lpGroup->lpBuffers = lpBuffers;
    lpGroup->nCopies = nCopies;
    snprintf(lpGroup->szFileName, sizeof lpGroup->szFileName, "%s", szFileName);
    lpGroup->nPos = 0;
    // A volume of 0 leaves the buffers at the level they were created with.
    if (nVolume != 0)
        for (int i = 0; i < nCopies; ++i) DSSetVolume(lpGroup, i, nVolume, 0);
    return true;
}

bool DSCreateBufferFromFile(PSoundBuffer** lplpBuffer, const char* szFileName) {
    *lplpBuffer = nullptr;
    // True with a null buffer: callers cannot take success as proof that a buffer exists.
    if (!g_lpDS) return true;
    char msg[1024];
    WaveData wave{};
    if (!DSReadWaveFile(szFileName, &wave)) {
        snprintf(msg, sizeof msg, "%s読み込み失敗！", szFileName);
        TraceLogSound(msg);
        return false;
    }
    PSoundBuffer* b = PAudio_CreateBuffer(g_lpDS, PSB_STATIC | PSB_CTRLVOLUME | PSB_CTRLPAN | PSB_CTRLFREQUENCY |
                                                      PSB_ACCURATEPOSITION,
                                          &wave.wfx, wave.dwSize);
    if (!b) {
        snprintf(msg, sizeof msg, "%s生成失敗！", szFileName);
        TraceLogSound(msg);
        DSFreeWaveData(&wave);
        return false;
    }
    void* p = nullptr;
    uint32_t n = 0;
    if (PSound_Lock(b, 0, wave.dwSize, &p, &n)) {
        // Copies n, the length the lock granted. The buffer then has its own samples, and the wave
        // data can be freed.
        memcpy(p, wave.lpData, n);
        PSound_Unlock(b);
    }
    DSFreeWaveData(&wave);
    *lplpBuffer = b;
    return true;
}

// Accepts a RIFF/WAVE file whose "fmt " chunk precedes "data", since the search only moves
// forward. On success lpData belongs to the caller, to be freed with DSFreeWaveData; on failure
// the record stays zeroed.
bool DSParseWave(const uint8_t* b, size_t nSize, WaveData* lpWave) {
    memset(lpWave, 0, sizeof *lpWave);
    if (nSize < 12 || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "WAVE", 4) != 0) return false;
    // Chunks are bounded by the file itself; the form's own length is not trusted.
    size_t formEnd = nSize;
    size_t pos = 12, size = 0;
    if (!FindChunk(b, pos, formEnd, "fmt ", size)) return false;
    // A PCM format takes 16 bytes, or 18 with the extra size field; bytes the chunk lacks stay
    // zero in wfx.
    if (size >= 19 || size < 16) return false;
    PWaveFormat wfx{};
    memcpy(&wfx, b + pos, size);
    if (wfx.wFormatTag != PWAVE_FORMAT_PCM) return false;
    pos += size + (size & 1);
    if (!FindChunk(b, pos, formEnd, "data", size)) return false;
    // An empty data chunk is accepted, with one byte allocated and dwSize 0.
    uint8_t* data = new (std::nothrow) uint8_t[size ? size : 1];
    if (!data) return false;
    memcpy(data, b + pos, size);
    lpWave->wfx = wfx;
    lpWave->lpData = data;
    lpWave->dwSize = (uint32_t)size;
    return true;
}

bool DSReadWaveFile(const char* szFileName, WaveData* lpWave) {
    memset(lpWave, 0, sizeof *lpWave);
    FILE* f = PFile_Open(szFileName, "rb");
    if (!f) return false;
    bool ok = false;
    if (fseek(f, 0, SEEK_END) == 0) {
        long len = ftell(f);
        // The lower bound rejects an empty file and ftell's -1; the upper one is tested before
        // memory is requested.
        if (len > 0 && len <= kMaxWaveFile && fseek(f, 0, SEEK_SET) == 0) {
            uint8_t* bytes = new (std::nothrow) uint8_t[(size_t)len];
            // DSParseWave copies the samples out, so the file's bytes are freed whether or not it
            // succeeds.
            if (bytes && fread(bytes, 1, (size_t)len, f) == (size_t)len) ok = DSParseWave(bytes, (size_t)len, lpWave);
            delete[] bytes;
        }
    }
    fclose(f);
    return ok;
}

void DSFreeWaveData(WaveData* lpWave) {
    delete[] lpWave->lpData;
    // Clearing the pointer makes a second call harmless.
    lpWave->lpData = nullptr;
    lpWave->dwSize = 0;
}

bool DSDuplicateBuffer(PSoundBuffer** lplpBuffer, PSoundBuffer* lpShared) {
    *lplpBuffer = nullptr;
    if (!g_lpDS) return true;
    return PSound_Duplicate(lpShared, lplpBuffer) != 0;
}

void DSPlay(BufferGroup* lpGroup, uint32_t dwFlags) {
    // The note is made before the device test, so effects are recorded in silent runs too. Only
    // groups inside g_BufferGroups have a number to note.
    if (lpGroup >= g_BufferGroups && lpGroup < g_BufferGroups + SE_MAX) {
        char note[32];
        snprintf(note, sizeof note, "SE %d", (int)(lpGroup - g_BufferGroups));
        PTest_Note(note);
    }
    if (!g_lpDS || !lpGroup || !lpGroup->lpBuffers || lpGroup->nCopies <= 0) return;
    // With 3 copies nPos runs 0, 1, 2, 0: a fourth call stops and restarts the copy that was
    // started longest ago.
    PSoundBuffer* b = lpGroup->lpBuffers[lpGroup->nPos];
    PSound_Stop(b);
    PSound_SetPosition(b, 0);
    PSound_Play(b, dwFlags);
    lpGroup->nPos = (lpGroup->nPos + 1) % lpGroup->nCopies;
}

void DSPlay(int nGroup, uint32_t dwFlags) {
    if (nGroup < 0 || nGroup >= SE_MAX) return;
    DSPlay(&g_BufferGroups[nGroup], dwFlags);
}

// Bit 1 of nAxis listens to direction bits 1 and 2, bit 2 to bits 4 and 8. With nAxis 3 and m_wDir
// 5 both tests hold and the sound is started twice.
void DSPlayCursorSound(const PadState* lpPad, int nAxis, int nGroup) {
    if ((nAxis & 1) && (lpPad->m_wDir & (1 | 2))) DSPlay(nGroup, 0);
    if ((nAxis & 2) && (lpPad->m_wDir & (4 | 8))) DSPlay(nGroup, 0);
}

// Returns the volume after clamping. With bRelative 1, nVolume is added to the copy's current
// level: -300 on -500 asks for -800.
int DSSetVolume(BufferGroup* lpGroup, int nCopy, int nVolume, int bRelative) {
    if (!g_lpDS || !lpGroup->lpBuffers || nCopy < 0 || nCopy >= lpGroup->nCopies) return 0;
    int v = nVolume;
    if (bRelative == 1) v += DSGetVolume(lpGroup, nCopy);
    if (v < PAUDIO_VOLUME_MIN) v = PAUDIO_VOLUME_MIN;
    if (v > PAUDIO_VOLUME_MAX) v = PAUDIO_VOLUME_MAX;
    PSound_SetVolume(lpGroup->lpBuffers[nCopy], v);
    return v;
}

int DSGetVolume(BufferGroup* lpGroup, int nCopy) {
    // The 0 for a missing device, an unloaded group or a bad index can also be a real level, so it
    // does not prove failure.
    if (!g_lpDS || !lpGroup->lpBuffers || nCopy < 0 || nCopy >= lpGroup->nCopies) return 0;
    int32_t v = 0;
    PSound_GetVolume(lpGroup->lpBuffers[nCopy], &v);
    return v;
}

void DSReleaseBufferGroup(BufferGroup* lpGroup) {
    if (!g_lpDS || !lpGroup->lpBuffers) return;
    // Duplicates go first and copy 0, their source, last.
    for (int i = lpGroup->nCopies - 1; i >= 1; --i) PSound_Release(lpGroup->lpBuffers[i]);
    PSound_Release(lpGroup->lpBuffers[0]);
    delete[] lpGroup->lpBuffers;
    lpGroup->lpBuffers = nullptr;
    lpGroup->nCopies = 0;
    lpGroup->nPos = 0;
}

void DSRelease() {
    if (!g_lpDS) return;
    // The groups must go while g_lpDS is still set, because DSReleaseBufferGroup returns at once
    // when it is null.
    for (BufferGroup& g : g_BufferGroups) DSReleaseBufferGroup(&g);
    PSound_Release(g_lpDSPrimary);
    g_lpDSPrimary = nullptr;
    PAudio_CloseDevice(g_lpDS);
    g_lpDS = nullptr;
}
