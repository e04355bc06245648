// Runs the real program headless inside a test: a fresh game folder as the current directory,
// the virtual clock, scripted dialogs, input per frame and the presented picture.
#pragma once
#include "platform/p_test.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harness {

// Makes an empty temporary folder the current directory (with "user_data" and, unless
// withData is false, links to the built game's data folders) and a private runtime folder
// for the single-instance lock, and switches on the test seams a headless run needs (see
// platform/p_test.h): the dummy drivers, the virtual clock, scripted dialogs, the read-back of
// the presented picture and quick start-up probes. Returns the folder.
std::string EnterGameDir(bool withData = true);

// Writes a file (path with "/" relative to the current directory; folders are made).
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The System.ini most tests use: DirectDraw, window mode, 32 bits, no frame-rate text.
void WriteWindowedSystemIni();

// Per-frame callback: frame counts presented frames from 1.
using FrameFn = std::function<void(int frame)>;

// Runs WinMain until it returns; onFrame is called after every presented frame. A run that
// presents more than maxFrames frames is closed through the close box.
int RunGame(FrameFn onFrame = {}, int maxFrames = 600);

// Input for the next frames, through the real event path.
void KeyDown(int vk);
void KeyUp(int vk);
void PressClose();

// The presented picture (640 x 480, 0x00RRGGBB), empty when nothing was presented.
std::vector<uint32_t> Screen();

// Boxes shown so far as "caption|text", Shift-JIS like the literals of the tests.
std::vector<std::string> Boxes();
// Shift-JIS -> UTF-8 for assertions on program texts.
std::string Utf8(const std::string& sjis);

}  // namespace harness
