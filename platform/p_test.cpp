/*
 * Holds the switches and stores through which tests steer and watch the platform layer. Services
 * hand in presented pictures, frame calls and notes, and tests read them back or are called
 * through the hook; input goes the other way, as events pushed into SDL's queue. The picture and
 * the notes are each guarded by a mutex of their own.
 */
#include "platform/p_test.h"
#include "platform/p_input.h"
#include "platform/p_window.h"
#include <SDL.h>
#include <mutex>
#include <string>
#include <vector>

namespace {
PTestFrameHook s_hook = nullptr;
void* s_user = nullptr;
int s_frames = 0;
std::mutex s_screenLock;
// Either empty or exactly 640 x 480 pixels; its size tells whether a picture is kept.
std::vector<uint32_t> s_screen;
}

namespace { int s_headless = 0, s_readBack = 0; }
void PTest_AllowHeadless(int on) { s_headless = on ? 1 : 0; }
int PTest_HeadlessAllowed(void) { return s_headless; }
void PTest_SetReadBack(int on) {
    s_readBack = on ? 1 : 0;
    if (!on) {
        // Dropping the picture makes PTest_ReadScreen return 0 until another one is stored.
        std::lock_guard<std::mutex> g(s_screenLock);
        s_screen.clear();
        s_screen.shrink_to_fit();
    }
}
int PTest_ReadBackOn(void) { return s_readBack; }

void PTest_SetFrameHook(PTestFrameHook fn, void* user) { s_hook = fn; s_user = user; }

// Counts first, so the hook already sees its own frame in PTest_FrameCount; frames count without a
// hook too.
void PTest_CallFrameHook(void) {
    ++s_frames;
    if (s_hook) s_hook(s_user);
}

int PTest_FrameCount(void) { return s_frames; }

void PTest_PushKey(int vk, int down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = (SDL_Scancode)PKey_ToScancode(vk);
    // The event carries the main window's id, as a real key press would; without a window it stays
    // 0.
    if (PWND w = PWin_Main()) {
        if (SDL_Window* sw = (SDL_Window*)PWin_NativeHandle(w)) e.key.windowID = SDL_GetWindowID(sw);
    }
    // SDL copies the event into its queue, so the local one may go out of scope.
    SDL_PushEvent(&e);
}

void PTest_PushClose(void) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    if (PWND w = PWin_Main()) {
        if (SDL_Window* sw = (SDL_Window*)PWin_NativeHandle(w)) e.window.windowID = SDL_GetWindowID(sw);
    }
    SDL_PushEvent(&e);
}

// pixels must have room for 307200 values; it is left untouched when 0 is returned.
int PTest_ReadScreen(uint32_t* pixels) {
    std::lock_guard<std::mutex> g(s_screenLock);
    if (s_screen.size() != 640u * 480u) return 0;
    std::copy(s_screen.begin(), s_screen.end(), pixels);
    return 1;
}

// pitch counts pixels, not bytes. Larger pictures are cropped and smaller ones padded with black:
// after 320 x 200, rows 200 to 479 are 0. The mask clears the unused top byte.
void PTest_StoreScreen(const uint32_t* xrgb, int width, int height, int pitch) {
    if (!s_readBack) return;
    std::lock_guard<std::mutex> g(s_screenLock);
    s_screen.assign(640u * 480u, 0);
    for (int y = 0; y < height && y < 480; ++y)
        for (int x = 0; x < width && x < 640; ++x)
            s_screen[(size_t)y * 640 + x] = xrgb[(size_t)y * pitch + x] & 0xFFFFFF;
}

namespace { int s_quickProbes = 0; }
void PTest_SetQuickProbes(int on) { s_quickProbes = on ? 1 : 0; }
int PTest_QuickProbes(void) { return s_quickProbes; }

namespace {
int s_notesOn = 0;
std::mutex s_notesLock;
std::vector<std::string> s_notes;
}

// Switching off stops new notes but keeps those already logged.
void PTest_SetNotes(int on) { s_notesOn = on; }

void PTest_Note(const char* text) {
    if (!s_notesOn) return;
    std::lock_guard<std::mutex> g(s_notesLock);
    // A null text is logged as an empty note, so the count still shows the call.
    s_notes.emplace_back(text ? text : "");
}

int PTest_NoteCount(void) {
    std::lock_guard<std::mutex> g(s_notesLock);
    return (int)s_notes.size();
}

// The text belongs to the log: a later note can move the stored strings, so use or copy it before
// then. An index out of range gives null.
const char* PTest_NoteAt(int index) {
    std::lock_guard<std::mutex> g(s_notesLock);
    return index >= 0 && index < (int)s_notes.size() ? s_notes[(size_t)index].c_str() : nullptr;
}
