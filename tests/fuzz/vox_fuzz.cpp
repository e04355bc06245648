// The Ogg module through its entry points, as the program uses it, on arbitrary bytes: a host
// stub hands the bytes over as the file and drives the module's sound source like the mixer.
#include "modules/vox.h"
#include "platform/p_module.h"
#include "tests/fuzz/fuzz_input.h"
#include <cmath>

extern "C" void PModuleAttach(const PModuleHost* host);
extern "C" VoxObject* CreateVox(void);

namespace {

const uint8_t* s_data = nullptr;
size_t s_size = 0;
void (*s_render)(void*, float*, int) = nullptr;
void* s_user = nullptr;

void* AddSource(void (*fn)(void*, float*, int), void* user) {
    s_render = fn;
    s_user = user;
    return &s_render;
}
void RemoveSource(void*) { s_render = nullptr; }
int NativePath(const char*, char*, size_t) { return -1; }
int FindSoundFont(char*, size_t) { return 0; }
FILE* OpenRead(const char*) { return OpenBytes(s_data, s_size); }

const PModuleHost s_host = {PMODULE_HOST_VERSION, 44100, AddSource, RemoveSource, NativePath, FindSoundFont, OpenRead};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static VoxObject* s_vox = nullptr;
    if (!s_vox) {
        PModuleAttach(&s_host);
        s_vox = CreateVox();
        if (!s_vox || !s_render) __builtin_trap();
    }
    s_data = data;
    s_size = size;
    const VoxOps* ops = s_vox->lpOps;
    ops->Close(s_vox);
    if (ops->Load(s_vox, "midi\\fuzz.ogg")) {
        // Once through and once more from the start, as far as a few mixer periods reach.
        ops->SetLoop(s_vox, 1);
        ops->SetVolume(s_vox, 0.5f);
        ops->Play(s_vox);
        static float s_mix[1024 * 2];
        for (int period = 0; period < 16 && ops->IsPlaying(s_vox); ++period) {
            for (float& v : s_mix) v = 0.0f;
            s_render(s_user, s_mix, 1024);
            for (float v : s_mix)
                if (std::isnan(v)) __builtin_trap();
        }
        ops->Stop(s_vox);
    }
    ops->Close(s_vox);
    return 0;
}
