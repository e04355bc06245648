/*
 * Runs the real program headless in a throwaway folder and lets a test watch and steer it.
 * EnterGameDir comes first: it makes the folder, changes into it and sets the test switches, and
 * the relative paths given to the file helpers then resolve there. RunGame calls WinMain directly
 * and returns when the program ends; meanwhile a frame hook hands control to the test's callback,
 * which can push keys or read the screen. The folders pile up in one list for the process and are
 * removed at exit.
 */
#include "tests/harness/harness.h"
#include "shell/app.h"
#include "platform/p_audio.h"
#include "platform/p_dialog.h"
#include "platform/p_file.h"
#include "platform/p_module.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace harness {

namespace {
// The game folders made by this process, removed when it ends (not by a forked child).
pid_t s_nMaker = 0;
std::vector<std::string>& MadeFolders() {
    static std::vector<std::string> s_folders;
    return s_folders;
}

void RemoveMadeFolders() {
    // A forked child inherits both the list and the exit handler, hence the process check. Moving
    // to "/" first keeps the process from standing in a folder that is being deleted.
    if (getpid() != s_nMaker || chdir("/") != 0) return;
    std::error_code ec;
    for (const std::string& dir : MadeFolders()) fs::remove_all(dir, ec);
}
}

std::string EnterGameDir(bool withData) {
    char tmpl[] = "/tmp/gametest-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) {
        ADD_FAILURE() << "mkdtemp failed";
        return {};
    }
    std::string root = dir;
    // Calling MadeFolders before atexit builds the static list first, so it is destroyed only
    // after the handler has used it. The empty test also registers the handler just once.
    if (MadeFolders().empty()) {
        s_nMaker = getpid();
        std::atexit(RemoveMadeFolders);
    }
    MadeFolders().push_back(root);
    fs::create_directories(root + "/run");
    fs::permissions(root + "/run", fs::perms::owner_all, fs::perm_options::replace);   // as a runtime folder is
    fs::create_directories(root + "/user_data");
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (withData) {
        for (const char* sub : {"bmp", "wave", "midi", "data"}) {
            fs::path src = fs::path(GAME_DIR_PATH) / sub;
            // These folders are links, so a write below them reaches the real game folder;
            // user_data is copied instead, which gives each run its own.
            if (fs::exists(src)) fs::create_directory_symlink(src, fs::path(root) / sub);
        }
        fs::path stages = fs::path(GAME_DIR_PATH) / "user_data";
        if (fs::exists(stages))
            fs::copy(stages, fs::path(root) / "user_data", fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    if (chdir(root.c_str()) != 0) ADD_FAILURE() << "chdir failed";
    PTest_AllowHeadless(1);
    PTest_SetReadBack(1);
    PSys_SetVirtualClock(1);
    PDlg_SetScripted(1);
    // The program loads its modules from the game folder; a game folder without its sound
    // effects yet runs silent instead of failing at start-up.
    PModule_TestSetFolder(GAME_DIR_PATH);
    if (withData && !fs::exists(fs::path(GAME_DIR_PATH) / "wave")) PAudio_TestSetNoDevice(1);
    PTest_SetQuickProbes(1);
    return root;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// A missing file gives an empty string, the same as an empty file; use FileExists to tell them
// apart.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path) { return fs::exists(path); }

void WriteWindowedSystemIni() {
    WriteFile("System.ini",
              "Direct3D=0\nWindow=1\nBpp=32\nVSync=0\nReserve=0\nFPS=0\nActionOffsetMode=0\nMidiDevice=1\n");
}

namespace {
struct RunState {
    FrameFn fn;
    int maxFrames;
    int frames = 0;
    bool closing = false;
};

// The callback runs before the limit is checked, so it still sees frame maxFrames. The closing
// flag keeps the failure and the close request to one each, although frames may go on until the
// program has shut down.
void OnFrame(void* user) {
    auto* st = static_cast<RunState*>(user);
    ++st->frames;
    if (st->fn) st->fn(st->frames);
    if (st->frames >= st->maxFrames && !st->closing) {
        st->closing = true;
        ADD_FAILURE() << "the program was still running after " << st->maxFrames << " frames";
        PTest_PushClose();
    }
}
}

int RunGame(FrameFn onFrame, int maxFrames) {
    RunState st{std::move(onFrame), maxFrames};
    PTest_SetFrameHook(OnFrame, &st);
    int rc = WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    // The hook holds a pointer to the local st, so it must be removed before this function
    // returns.
    PTest_SetFrameHook(nullptr, nullptr);
    return rc;
}

void KeyDown(int vk) { PTest_PushKey(vk, 1); }
void KeyUp(int vk) { PTest_PushKey(vk, 0); }
void PressClose() { PTest_PushClose(); }

std::vector<uint32_t> Screen() {
    std::vector<uint32_t> px(640 * 480);
    // A failed read gives an empty vector, which callers should check before indexing.
    if (!PTest_ReadScreen(px.data())) px.clear();
    return px;
}

std::string Utf8(const std::string& sjis) {
    // A single-byte katakana grows to three bytes in UTF-8, the worst case per input byte; the
    // extra 4 leave room for the terminator, also for empty input.
    std::vector<char> buf(sjis.size() * 3 + 4);
    PText_SjisToUtf8(sjis.c_str(), buf.data(), buf.size());
    return buf.data();
}

std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (int i = 0; i < PDlg_RecordCount(); ++i) {
        const PDlgRecord* r = PDlg_Record(i);
        if (r->dialogId == 0) out.push_back(r->caption + "|" + r->text);
    }
    return out;
}

}  // namespace harness
