// The outside Ogg Vorbis player library: CreateVox makes a player object whose first member
// is its table of operations; each operation takes the object first.
#pragma once

struct VoxObject;
struct VoxOps {
    int (*Load)(VoxObject* self, const char* file);   // Shift-JIS path; 1 on success
    int (*Play)(VoxObject* self);
    int (*Stop)(VoxObject* self);
    int (*Close)(VoxObject* self);                    // closes the loaded file
    int (*SetLoop)(VoxObject* self, int count);       // repeats after the first play; 2147483647 = endless
    int (*IsPlaying)(VoxObject* self);
    int (*SetVolume)(VoxObject* self, float volume);  // 0 .. 1
    int (*Pause)(VoxObject* self);
    int (*Fade)(VoxObject* self, float from, float to, int ms);
    void (*Delete)(VoxObject* self);
};
struct VoxObject {
    const VoxOps* lpOps;
};
typedef VoxObject* (*CreateVoxFn)(void);
constexpr int VOX_LOOP_ENDLESS = 2147483647;
