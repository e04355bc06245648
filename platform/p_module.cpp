/*
 * Loads shared objects that lie beside the running executable and hands each one a table of the
 * program's sound, path and file functions. PModule_Load gets the folder from
 * PModule_ProgramFolder, builds an absolute path, opens it with dlopen and, when the module
 * exports PMODULE_ATTACH, passes it s_host before returning. The PModule it returns owns the
 * dlopen handle, which PModule_Symbol reads and PModule_Free closes.
 */
#include "platform/p_module.h"
#include "platform/p_test.h"
#include "platform/p_audio.h"
#include "platform/p_file.h"
#include "platform/p_midi.h"
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <new>
#include <string>
#include <unistd.h>

struct PModule {
    void* handle;
};

namespace {

// Guards the test folder and its flag, which are set and read as a pair.
std::mutex s_lock;
std::string s_testFolder;
bool s_testFolderSet = false;

void* HostAddSource(void (*fn)(void*, float*, int), void* user) { return PAudio_AddSource(fn, user); }
void HostRemoveSource(void* s) { PAudio_RemoveSource((PAudioSource*)s); }
int HostNativePath(const char* sjis, char* out, size_t size) { return PFile_NativePath(sjis, out, size); }
int HostFindSoundFont(char* out, size_t size) { return PMidi_FindSoundFont(out, size); }
FILE* HostOpenRead(const char* sjis) { return sjis ? PFile_Open(sjis, "rb") : nullptr; }

// Filled by position, so the order must stay that of PModuleHost's fields.
const PModuleHost s_host = {PMODULE_HOST_VERSION, PAUDIO_MIX_RATE, HostAddSource, HostRemoveSource, HostNativePath,
                            HostFindSoundFont, HostOpenRead};

}  // namespace

int PModule_ProgramFolder(char* out, size_t size) {
    std::string dir;
    {
        std::lock_guard<std::mutex> g(s_lock);
        if (s_testFolderSet) dir = s_testFolder;
    }
    if (dir.empty()) {
        char exe[4096];
        // readlink adds no ending zero, so one byte is kept back for it.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return 0;
        exe[n] = 0;
        char* slash = strrchr(exe, '/');
        if (!slash) return 0;
        // Keeps the slash: "/opt/app/game" becomes "/opt/app/".
        slash[1] = 0;
        dir = exe;
    }
    if (dir.back() != '/') dir += '/';
    if (dir.size() + 1 > size) return 0;
    memcpy(out, dir.c_str(), dir.size() + 1);
    return 1;
}

PModule* PModule_Load(const char* name) {
    if (!name || !*name || strchr(name, '/') || strchr(name, '\\')) return nullptr;
    std::string file = name;
    if (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".dll") == 0)
        file = "lib" + file.substr(0, file.size() - 4) + ".so";
    char dir[4096];
    if (!PModule_ProgramFolder(dir, sizeof dir)) return nullptr;
    // An absolute path: dlopen searches nothing else.
    std::string path = std::string(dir) + file;
    if (path[0] != '/') return nullptr;
    // RTLD_NOW makes a module with unresolved functions fail here, not at a later call.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    auto* m = new (std::nothrow) PModule{h};
    if (!m) {
        dlclose(h);
        return nullptr;
    }
    if (auto attach = (PModuleAttachFn)dlsym(h, PMODULE_ATTACH)) attach(&s_host);
    return m;
}

void* PModule_Symbol(PModule* m, const char* name) { return m && name ? dlsym(m->handle, name) : nullptr; }

// Pointers from PModule_Symbol must not be used after this, since dlclose may unmap their code.
void PModule_Free(PModule* m) {
    if (!m) return;
    dlclose(m->handle);
    delete m;
}

void PModule_TestSetFolder(const char* folder) {
    std::lock_guard<std::mutex> g(s_lock);
    s_testFolderSet = folder != nullptr;
    s_testFolder = folder ? folder : "";
}
