// The Ogg Vorbis player library on libvorbisfile. Each player decodes inside the program's
// sound output (given through PModuleAttach), resampled to the output's rate.
#include "modules/vox.h"
#include "platform/p_module.h"
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#define VOX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const PModuleHost* s_host = nullptr;

struct VoxPlayerImpl {
    VoxObject base;
    std::mutex lock;           // the audio thread takes it to decode
    void* source = nullptr;
    OggVorbis_File vf{};
    bool bOpen = false;
    bool bPlaying = false;
    // The format of the link being decoded; a chained file may change it from link to link.
    int nLink = -1;
    int nChannels = 0;
    double dStep = 1.0;        // input frames per output frame
    int nLoops = 0;
    float fVolume = 1.0f;
    // Two decoded frames around the read position, for linear interpolation.
    float prev[2] = {0, 0}, next[2] = {0, 0};
    double dFrac = 0.0;
    bool bPrimed = false;
    // Decoded frames not yet used.
    float block[2][1024];
    int nHave = 0, nAt = 0;
};

VoxPlayerImpl* Impl(VoxObject* o) { return reinterpret_cast<VoxPlayerImpl*>(o); }

// The page structure of the whole file against the rules of chained and grouped streams, before
// the decoder sees it: every page (its checksum tested) belongs to a stream begun at the start of
// its link and follows that stream's previous page, none comes after its stream's end, and a new
// link begins only once every stream of the last has ended. Pages that break these rules can
// drive the decoding library's stream state past its buffers.
bool WellFormedPages(FILE* f) {
    struct Stream {
        int nSerial;
        long nNextPage;
        bool bEnded;
    };
    constexpr size_t kMaxStreams = 16;
    std::vector<Stream> link;
    bool bData = false;   // a page other than a stream's first was seen in this link
    bool ok = true;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    while (ok) {
        ogg_page page;
        int r = ogg_sync_pageout(&sync, &page);
        if (r < 0) continue;   // bytes between pages, skipped as the decoder skips them
        if (r == 0) {
            char* buf = ogg_sync_buffer(&sync, 4096);
            size_t n = buf ? fread(buf, 1, 4096, f) : 0;
            if (n == 0) break;
            ogg_sync_wrote(&sync, (long)n);
            continue;
        }
        const int serial = ogg_page_serialno(&page);
        const long number = ogg_page_pageno(&page);
        Stream* s = nullptr;
        for (Stream& x : link)
            if (x.nSerial == serial) s = &x;
        if (ogg_page_version(&page) != 0) {
            ok = false;
        } else if (ogg_page_bos(&page)) {
            bool linkEnded = true;
            for (const Stream& x : link) linkEnded = linkEnded && x.bEnded;
            if (bData && linkEnded) {
                link.clear();   // the next link of a chain
                bData = false;
                s = nullptr;
            }
            ok = !bData && !s && link.size() < kMaxStreams;
            if (ok) link.push_back({serial, number + 1, ogg_page_eos(&page) != 0});
        } else {
            ok = s && !s->bEnded && number == s->nNextPage;
            if (ok) {
                s->nNextPage = number + 1;
                s->bEnded = ogg_page_eos(&page) != 0;
                bData = true;
            }
        }
    }
    ogg_sync_clear(&sync);
    return ok && !link.empty() && fseek(f, 0, SEEK_SET) == 0;
}

bool UsableFormat(const vorbis_info* vi) {
    return vi && vi->channels >= 1 && vi->channels <= 8 && vi->rate >= 1000 && vi->rate <= 384000;
}

// Takes the channel count and rate of link when decoding moves into it. Lock held.
bool EnterLink(VoxPlayerImpl* p, int link) {
    if (link == p->nLink) return true;
    const vorbis_info* vi = ov_info(&p->vf, link);
    if (!UsableFormat(vi)) return false;
    p->nLink = link;
    p->nChannels = vi->channels;
    p->dStep = (double)vi->rate / s_host->nSampleRate;
    return true;
}

// Reads one frame (left, right); at the end of the stream loops or stops. Lock held.
bool ReadFrame(VoxPlayerImpl* p, float out[2]) {
    for (int attempt = 0; p->nAt >= p->nHave && attempt < 4; ++attempt) {
        float** pcm = nullptr;
        int link = 0;
        long n = ov_read_float(&p->vf, &pcm, 1024, &link);
        if (n > 0) {
            // The samples are those of the link just read, in its own channel count.
            if (!EnterLink(p, link)) return false;
            for (long i = 0; i < n; ++i) {
                p->block[0][i] = pcm[0][i];
                p->block[1][i] = p->nChannels > 1 ? pcm[1][i] : pcm[0][i];
            }
            p->nHave = (int)n;
            p->nAt = 0;
        } else if (n == OV_HOLE) {
            continue;
        } else if (n < 0 || p->nLoops <= 0 || ov_pcm_seek(&p->vf, 0) != 0) {
            return false;
        } else if (p->nLoops != VOX_LOOP_ENDLESS) {
            --p->nLoops;
        }
    }
    if (p->nAt >= p->nHave) return false;
    out[0] = p->block[0][p->nAt];
    out[1] = p->block[1][p->nAt];
    ++p->nAt;
    return true;
}

void Render(void* user, float* mix, int frames) {
    auto* p = (VoxPlayerImpl*)user;
    std::lock_guard<std::mutex> g(p->lock);
    if (!p->bOpen || !p->bPlaying || !s_host) return;
    if (!p->bPrimed) {
        if (!ReadFrame(p, p->prev) || !ReadFrame(p, p->next)) {
            p->bPlaying = false;
            return;
        }
        p->bPrimed = true;
    }
    for (int i = 0; i < frames; ++i) {
        float t = (float)p->dFrac;
        mix[i * 2] += (p->prev[0] + (p->next[0] - p->prev[0]) * t) * p->fVolume;
        mix[i * 2 + 1] += (p->prev[1] + (p->next[1] - p->prev[1]) * t) * p->fVolume;
        p->dFrac += p->dStep;
        while (p->dFrac >= 1.0) {
            p->dFrac -= 1.0;
            p->prev[0] = p->next[0];
            p->prev[1] = p->next[1];
            if (!ReadFrame(p, p->next)) {
                p->bPlaying = false;
                p->bPrimed = false;
                return;
            }
        }
    }
}

int CloseLocked(VoxPlayerImpl* p) {
    if (p->bOpen) ov_clear(&p->vf);
    p->bOpen = false;
    p->bPlaying = false;
    p->bPrimed = false;
    p->nLink = -1;
    p->nHave = p->nAt = 0;
    return 1;
}

int OpLoad(VoxObject* o, const char* file) {
    auto* p = Impl(o);
    if (!s_host || !file) return 0;
    FILE* f = s_host->OpenRead(file);
    if (!f) return 0;
    if (!WellFormedPages(f)) {
        fclose(f);
        return 0;
    }
    std::lock_guard<std::mutex> g(p->lock);
    CloseLocked(p);
    if (ov_open_callbacks(f, &p->vf, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        fclose(f);
        return 0;
    }
    // Every link must be playable, not only the first.
    long links = ov_streams(&p->vf);
    bool ok = links >= 1;
    for (long i = 0; ok && i < links; ++i) ok = UsableFormat(ov_info(&p->vf, (int)i));
    if (!ok) {
        ov_clear(&p->vf);
        return 0;
    }
    p->bOpen = true;
    p->nLink = -1;
    if (!EnterLink(p, 0)) {
        CloseLocked(p);
        return 0;
    }
    p->dFrac = 0.0;
    return 1;
}

int OpPlay(VoxObject* o) {
    auto* p = Impl(o);
    std::lock_guard<std::mutex> g(p->lock);
    if (!p->bOpen || !p->source) return 0;
    p->bPlaying = true;
    return 1;
}

int OpStop(VoxObject* o) {
    auto* p = Impl(o);
    std::lock_guard<std::mutex> g(p->lock);
    p->bPlaying = false;
    return 1;
}

int OpClose(VoxObject* o) {
    auto* p = Impl(o);
    std::lock_guard<std::mutex> g(p->lock);
    return CloseLocked(p);
}

int OpSetLoop(VoxObject* o, int count) {
    auto* p = Impl(o);
    std::lock_guard<std::mutex> g(p->lock);
    p->nLoops = count < 0 ? 0 : count;
    return 1;
}

int OpIsPlaying(VoxObject* o) {
    auto* p = Impl(o);
    std::lock_guard<std::mutex> g(p->lock);
    return p->bPlaying ? 1 : 0;
}

int OpSetVolume(VoxObject* o, float volume) {
    auto* p = Impl(o);
    if (!(volume >= 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    std::lock_guard<std::mutex> g(p->lock);
    p->fVolume = volume;
    return 1;
}

int OpPause(VoxObject* o) { return OpStop(o); }

int OpFade(VoxObject* o, float, float to, int) { return OpSetVolume(o, to); }

void OpDelete(VoxObject* o) {
    auto* p = Impl(o);
    // The output's lock comes before ours in the audio thread: remove without holding ours.
    if (p->source) s_host->RemoveSource(p->source);
    {
        std::lock_guard<std::mutex> g(p->lock);
        CloseLocked(p);
    }
    delete p;
}

const VoxOps s_ops = {OpLoad, OpPlay, OpStop, OpClose, OpSetLoop, OpIsPlaying, OpSetVolume, OpPause, OpFade, OpDelete};

}  // namespace

VOX_EXPORT void PModuleAttach(const PModuleHost* host) {
    if (host && host->nVersion >= PMODULE_HOST_VERSION) s_host = host;
}

VOX_EXPORT VoxObject* CreateVox(void) {
    auto* p = new (std::nothrow) VoxPlayerImpl;
    if (!p) return nullptr;
    p->base.lpOps = &s_ops;
    if (s_host) p->source = s_host->AddSource(Render, p);
    return &p->base;
}
