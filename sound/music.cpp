#include "sound/music.h"
#include "platform/p_module.h"
#include "shell/paths.h"
#include "shell/trace.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

MusicManager g_Music;
// Both tables are indexed by the MUSIC_ numbers. Init marks the slots unknown, so until Register
// sets a kind, the Ogg file is tried before the MIDI file.
MidiSlot g_MidiSlots[3] = {{"midi\\Title.mid", 100}, {"midi\\Edit.mid", 100}, {"midi\\Stage.mid", 100}};
OggSlot g_OggSlots[3] = {{"midi\\Title.ogg", 0}, {"midi\\Edit.ogg", 0}, {"midi\\Stage.ogg", 0}};

namespace {

constexpr const char* kOutOfArray = "||||||||||||||||||||||| 配列外参照 |||||||||||||||||||||||";

// Stand-ins for entry points the library lacks.
int NoOpenDevice(int, void*) { return GGS4_ERR_NOENTRY; }
int NoPlay(int, int, int, int, int) { return GGS4_ERR_NOENTRY; }
// The error answer makes Ggs4Player::Play return false when this entry is missing.
int NoAddListFromFileA(const char*, int, int) { return GGS4_ERR_NOENTRY; }
int NoVoid(void) { return 0; }
int NoInt(int) { return 0; }
int NoFloat(float) { return 0; }
int NoWide(const wchar_t*) { return 0; }
int NoText(const char*) { return 0; }
int NoStatus(GGS4PlayerStatus*, int) { return 0; }
int NoWideList(const wchar_t*, int, int) { return 0; }
int NoMemory(const void*, int, int, int) { return 0; }
int NoEnum(int*, int) { return 0; }
int NoInfo(GGS4SmfInformation*, int, int) { return 0; }

// Null while the library is not loaded.
PModule* s_hGgs4 = nullptr;

// An index into one of the manager's arrays: outside it, the trace line and element 0.
int Checked(int nIndex, size_t nSize) {
    // With three elements, index 2 passes and 3 becomes 0. Element 0 must exist, so callers rule
    // out an empty array first.
    if (nIndex >= 0 && (size_t)nIndex < nSize) return nIndex;
    TraceLog(kOutOfArray);
    return 0;
}

void CopyName(char* dst, const char* src) {
    // snprintf must not read and write the same buffer, so a name copied onto itself is left
    // alone. 260 is the size of the slots' name fields; longer names are cut.
    if (dst != src) snprintf(dst, 260, "%s", src);
}

// The slot can be called whether or not the symbol is found, so a library that lacks some entries
// still loads.
template <typename Fn>
void Resolve(Fn& slot, const char* name, Fn fallback) {
    void* p = PModule_Symbol(s_hGgs4, name);
    slot = p ? reinterpret_cast<Fn>(p) : fallback;
}

}  // namespace

// The 19 entry points with the stand-in each one has while unresolved.
#define GGS4_ENTRIES(X)                                                                                     \
    X(OpenDevice, NoOpenDevice) X(CloseDevice, NoVoid) X(AddDlsW, NoWide) X(AddDlsA, NoText) X(Play, NoPlay) \
    X(Stop, NoInt) X(Pause, NoVoid) X(Restart, NoVoid) X(SetMasterTempo, NoFloat) X(SetMasterVolume, NoInt)  \
    X(SetMasterPitch, NoInt) X(GetPlayerStatus, NoStatus) X(AddListFromFileW, NoWideList)                    \
    X(AddListFromFileA, NoAddListFromFileA) X(AddListFromMemory, NoMemory) X(DeleteListItem, NoInt)          \
    X(ClearList, NoVoid) X(EnumList, NoEnum) X(GetSmfInformation, NoInfo)

// Applied to the list above, these define, reset and look up each pointer. For Stop they give
// g_lpfnGGS4Stop, first set to NoInt and later looked up as "GGS4Stop".
#define GGS4_DEFINE(name, stand) GGS4##name##Fn g_lpfnGGS4##name = stand;
#define GGS4_RESET(name, stand) g_lpfnGGS4##name = stand;
#define GGS4_RESOLVE(name, stand) Resolve(g_lpfnGGS4##name, "GGS4" #name, static_cast<GGS4##name##Fn>(stand));
GGS4_ENTRIES(GGS4_DEFINE)

int LoadGgs4() {
    if (s_hGgs4) return 0;
    s_hGgs4 = PModule_Load("GuruGuruSMF4.dll");
    if (!s_hGgs4) return 1;
    GGS4_ENTRIES(GGS4_RESOLVE)
    return 0;
}

void UnloadGgs4() {
    if (!s_hGgs4) return;
    g_lpfnGGS4CloseDevice();
    GGS4_ENTRIES(GGS4_RESET)
    PModule_Free(s_hGgs4);
    s_hGgs4 = nullptr;
}

// Loading is not enough: the device must open too, and a missing open entry answers with an error.
// Any nonzero nMidiDevice asks for the full device.
bool Ggs4Player::Init(int nMidiDevice) {
    if (LoadGgs4() != 0) return false;
    return g_lpfnGGS4OpenDevice(nMidiDevice != 0 ? GGS4_DEVICE_FULL : GGS4_DEVICE_LIGHT, nullptr) == 0;
}

void Ggs4Player::Stop(int nPause) {
    GGS4PlayerStatus status{};
    g_lpfnGGS4GetPlayerStatus(&status, (int)sizeof status);
    if (nPause) g_lpfnGGS4Pause();
    else g_lpfnGGS4Stop(0);
}

bool Ggs4Player::Play(int nNumber, const char* szFileName, bool bLoop, int nVolume) {
    Stop(1);
    char ext[MAX_PATH];
    if (!GetExtension(ext, szFileName, sizeof ext) || strcmp(ext, "mid") != 0) return false;
    // The file is added to the library's list under nNumber and then played by that same number.
    if (g_lpfnGGS4AddListFromFileA(szFileName, 0, nNumber) != 0) return false;
    // Percent becomes an offset from full volume: 50 gives 63.5, cut to 63, so -64; 0 gives -127.
    g_lpfnGGS4SetMasterVolume((int)std::trunc(nVolume * 1.27) - 127);
    g_lpfnGGS4Play(bLoop ? GGS4_PLAY_LOOP : 0, nNumber, 0, 0, 0);
    m_nMusicNumber = nNumber;
    return true;
}

// m_lpCreateVox is set only when both the library and its entry are found; while it is null,
// SetChannels and Play refuse.
bool VoxPlayer::Init() {
    m_hModule = PModule_Load("Vox.dll");
    if (!m_hModule) return false;
    m_lpCreateVox = reinterpret_cast<CreateVoxFn>(PModule_Symbol(m_hModule, "CreateVox"));
    if (!m_lpCreateVox) {
        ErrMesBoxF("%s", "oggの初期化に失敗！");
        PModule_Free(m_hModule);
        m_hModule = nullptr;
        return false;
    }
    return true;
}

// Replaces the old objects with one new object per channel. Zero or fewer channels just leaves
// none.
bool VoxPlayer::SetChannels(int nChannels) {
    if (!m_lpCreateVox) return false;
    for (int i = 0; i < m_nCount; ++i)
        if (m_lpVox[i]) m_lpVox[i]->lpOps->Delete(m_lpVox[i]);
    delete[] m_lpVox;
    m_lpVox = nullptr;
    m_nCount = 0;
    m_nPlaying = -1;
    if (nChannels <= 0) return true;
    m_lpVox = new (std::nothrow) VoxObject*[nChannels]();
    if (!m_lpVox) {
        MemErrMesBox();
        return false;
    }
    // The count is set before the objects are made. If one fails, the zeroed rest of the array is
    // skipped on release and those already made are still deleted.
    m_nCount = nChannels;
    for (int i = 0; i < nChannels; ++i) {
        m_lpVox[i] = m_lpCreateVox();
        if (!m_lpVox[i]) {
            MemErrMesBox();
            return false;
        }
    }
    return true;
}

// One channel sounds at a time: the playing one is stopped before the new file is loaded, so a
// failed load leaves silence.
bool VoxPlayer::Play(int nChannel, const OggSlot* lpSlot, bool bLoop, int nVolume) {
    if (!m_lpCreateVox || !lpSlot || lpSlot->szFileName[0] == 0 || m_nCount <= 0) return false;
    Stop();
    int ch = Checked(nChannel, (size_t)m_nCount);
    VoxObject* v = m_lpVox[ch];
    if (!v) return false;
    // The channel's object is reused, so its previous file is closed before the next load.
    v->lpOps->Close(v);
    if (!v->lpOps->Load(v, lpSlot->szFileName)) {
        m_nPlaying = -1;
        return false;
    }
    // Percent becomes a factor, 50 giving 0.5. At 100 or more the object's volume is not touched.
    if (nVolume < 100) v->lpOps->SetVolume(v, (float)nVolume * 0.01f);
    v->lpOps->SetLoop(v, bLoop ? VOX_LOOP_ENDLESS : 0);
    v->lpOps->Play(v);
    m_nPlaying = ch;
    return true;
}

void VoxPlayer::Stop() {
    if (m_nPlaying >= 0 && m_nPlaying < m_nCount && m_lpVox[m_nPlaying]) m_lpVox[m_nPlaying]->lpOps->Stop(m_lpVox[m_nPlaying]);
    m_nPlaying = -1;
}

// The objects' functions live in the library, so they are deleted before it is freed. The fields
// return to their starting values, so a second call finds no objects.
void VoxPlayer::Release() {
    for (int i = 0; i < m_nCount; ++i)
        if (m_lpVox && m_lpVox[i]) m_lpVox[i]->lpOps->Delete(m_lpVox[i]);
    delete[] m_lpVox;
    m_lpVox = nullptr;
    m_nCount = 0;
    m_nPlaying = -1;
    m_lpCreateVox = nullptr;
    PModule_Free(m_hModule);
    m_hModule = nullptr;
}

// The slot arrays are borrowed, not copied: they must have nSlots elements and outlast the
// manager's use of them.
bool MusicManager::Init(int nChannels, OggSlot* lpOggSlots, MidiSlot* lpMidiSlots, int nSlots, int nMidiDevice) {
    m_bInit = 1;
    if (m_Ggs4.Init(nMidiDevice)) {
        m_bGgs4 = 1;
    } else {
        m_bGgs4 = 0;
        m_MidiList.Clear();
    }
    // Without the Ogg library the manager goes on; slots of unknown kind then fall through to
    // MIDI.
    if (!m_Vox.Init()) TraceLog("m_Vox.Init失敗！");
    SetChannels(nChannels);
    m_lpOggSlots = lpOggSlots;
    m_lpMidiSlots = lpMidiSlots;
    m_SlotKinds.assign(nSlots > 0 ? (size_t)nSlots : 0, MUSICKIND_UNKNOWN);
    return true;
}

// Replaces the channels of both back ends, which ends music playing in the Ogg objects or the
// built-in player.
bool MusicManager::SetChannels(int nChannels) {
    if (!m_bInit) return true;
    if (!m_bGgs4) m_MidiList.Resize(nChannels);
    m_Vox.SetChannels(nChannels);
    m_ChannelBackEnds.assign(nChannels > 0 ? (size_t)nChannels : 0, MUSICKIND_UNKNOWN);
    return true;
}

// True when the extension settles the kind, and also when there is nothing to register into.
bool MusicManager::Register(int nSlot, const char* szFileName, int nVolume) {
    if (!m_bInit || m_SlotKinds.empty()) return true;
    int slot = Checked(nSlot, m_SlotKinds.size());
    // The caller may pass a slot's own name: work from a copy.
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%s", szFileName ? szFileName : "");
    MidiSlot& midi = m_lpMidiSlots[slot];
    OggSlot& ogg = m_lpOggSlots[slot];
    char ext[MAX_PATH];
    // A name without an extension empties the slot: Ogg refuses the empty name, and MIDI finds no
    // "mid" in it.
    if (!GetExtension(ext, name, sizeof ext)) {
        midi.szFileName[0] = 0;
        ogg.szFileName[0] = 0;
        midi.nVolume = 0;
        ogg.nVolume = 0;
        m_SlotKinds[slot] = MUSICKIND_UNKNOWN;
        return false;
    }
    if (strcmp(ext, "mid") == 0 || strcmp(ext, "MID") == 0) {
        // Rewrites "MID" as "mid", the one spelling the MIDI players' own checks accept.
        ChangeExtension(midi.szFileName, name, "mid", sizeof midi.szFileName);
        midi.nVolume = nVolume;
        m_SlotKinds[slot] = MUSICKIND_MIDI;
        return true;
    }
    if (strcmp(ext, "ogg") == 0 || strcmp(ext, "OGG") == 0) {
        CopyName(ogg.szFileName, name);
        ogg.nVolume = nVolume;
        m_SlotKinds[slot] = MUSICKIND_OGG;
        return true;
    }
    // Any other extension goes into both tables, and the unknown kind lets Play try each back end.
    CopyName(midi.szFileName, name);
    CopyName(ogg.szFileName, name);
    midi.nVolume = nVolume;
    ogg.nVolume = nVolume;
    m_SlotKinds[slot] = MUSICKIND_UNKNOWN;
    return false;
}

void MusicManager::StopMidi(int nPause) {
    if (m_bGgs4) m_Ggs4.Stop(nPause);
    else m_MidiList.StopAll(nPause);
}

// MIDI is stopped only after the Ogg file has started, so a failed attempt leaves it playing.
// nStopMode chooses pause (nonzero) or stop (0).
bool MusicManager::PlayOgg(int nChannel, int nSlot, bool bLoop, int nStopMode) {
    const OggSlot& ogg = m_lpOggSlots[nSlot];
    if (!m_Vox.Play(nChannel, &ogg, bLoop, ogg.nVolume)) return false;
    if (!m_ChannelBackEnds.empty()) m_ChannelBackEnds[Checked(nChannel, m_ChannelBackEnds.size())] = MUSICKIND_OGG;
    StopMidi(nStopMode);
    return true;
}

// Ogg is likewise stopped only once MIDI has started.
bool MusicManager::PlayMidi(int nChannel, int nSlot, bool bLoop) {
    const MidiSlot& midi = m_lpMidiSlots[nSlot];
    bool ok = m_bGgs4 ? m_Ggs4.Play(nChannel, midi.szFileName, bLoop, midi.nVolume)
                      : m_MidiList.PlayFile(nChannel, midi.szFileName, bLoop);
    if (!ok) return false;
    if (!m_ChannelBackEnds.empty()) m_ChannelBackEnds[Checked(nChannel, m_ChannelBackEnds.size())] = MUSICKIND_MIDI;
    m_Vox.Stop();
    return true;
}

bool MusicManager::Play(int nChannel, int nSlot, bool bLoop, int nStopMode, bool bForce) {
    if (!m_bInit || m_SlotKinds.empty()) return true;
    // Asking for the current slot again leaves its music running instead of restarting it; bForce
    // overrides this.
    if (nSlot == m_nCurrentSlot && !bForce) return true;
    int slot = Checked(nSlot, m_SlotKinds.size());
    m_nCurrentSlot = slot;
    bool ok;
    switch (m_SlotKinds[slot]) {
    case MUSICKIND_OGG: ok = PlayOgg(nChannel, slot, bLoop, 0); break;
    case MUSICKIND_MIDI: ok = PlayMidi(nChannel, slot, bLoop); break;
    // PlayMidi runs only if PlayOgg fails.
    default: ok = PlayOgg(nChannel, slot, bLoop, nStopMode) || PlayMidi(nChannel, slot, bLoop); break;
    }
    if (ok) return true;
    if (!m_ChannelBackEnds.empty()) m_ChannelBackEnds[Checked(nChannel, m_ChannelBackEnds.size())] = MUSICKIND_UNKNOWN;
    // Forgetting the slot lets the next request for it try again instead of returning early above.
    m_nCurrentSlot = -1;
    m_Vox.Stop();
    StopMidi(0);
    return false;
}

// m_nCurrentSlot is kept, so starting the same slot again afterwards needs bForce.
void MusicManager::StopAll() {
    if (!m_bInit) return;
    StopMidi(0);
    m_Vox.Stop();
}

// Clearing m_bInit makes a second call return at once, as when the destructor follows an explicit
// Shutdown.
void MusicManager::Shutdown() {
    if (!m_bInit) return;
    m_Vox.Release();
    if (m_bGgs4) UnloadGgs4();
    else m_MidiList.Clear();
    m_bInit = 0;
}
