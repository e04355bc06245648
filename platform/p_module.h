// The program's own shared objects. Stand-in for loading a library and looking up its entry
// points; a module is looked up only in the program's own folder (the folder of the running
// executable), never through a search that includes the current directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct PModule;

// Loads name from the program's folder; a name ending in ".dll" is the module "lib<base>.so"
// ("Vox.dll" is "lib" "Vox" ".so"). Null when missing or not loadable. Names with a folder
// part are refused.
PModule* PModule_Load(const char* name);
// The entry point by name, or null.
void* PModule_Symbol(PModule* m, const char* name);
void PModule_Free(PModule* m);
// The program's folder with a trailing "/"; 0 when unknown.
int PModule_ProgramFolder(char* out, size_t size);

// What a module gets from the program when it exports PMODULE_ATTACH: output through the
// program's one sound output and the program's path form. Called once, right after loading.
struct PModuleHost {
    int nVersion;       // PMODULE_HOST_VERSION
    int nSampleRate;    // rate of the mix the sources add into
    // A source of the mix (see PAudio_AddSource): fn adds frames stereo float frames into mix
    // on the audio thread. Null when there is no sound output.
    void* (*AddSource)(void (*fn)(void* user, float* mix, int frames), void* user);
    void (*RemoveSource)(void* source);   // fn is not called after this returns
    // A Shift-JIS program path ("midi\a.mid") as a path of this system; -1 when it does not fit.
    int (*NativePath)(const char* sjisPath, char* out, size_t size);
    // The system's General MIDI SoundFont; 1 when found.
    int (*FindSoundFont)(char* out, size_t size);
    // A Shift-JIS program path opened for binary reading (fclose closes it); null when it
    // cannot be opened.
    FILE* (*OpenRead)(const char* sjisPath);
};
enum { PMODULE_HOST_VERSION = 2 };
#define PMODULE_ATTACH "PModuleAttach"
typedef void (*PModuleAttachFn)(const PModuleHost* host);
