// Runs the real program headless straight into the editor and plays a script of mouse, key and
// check steps against it, one step per presented frame.
#pragma once
#include "tests/harness/harness.h"
#include "editor/editor_scene.h"
#include "scenes/play_globals.h"
#include "shell/scene_manager.h"
#include "stage/stage.h"
#include "platform/p_input.h"
#include "platform/p_system.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace editor_test {

// The live editor scene (null outside the editor).
inline EditorScene* Editor() { return g_SceneManager.m_lpEditor; }

// Screen position of the centre of view cell (column, row) and of palette pen p.
inline int ViewX(int column) { return 32 + 16 * column + 8; }
inline int ViewY(int row) { return 112 + 16 * row + 8; }
inline int PenX(int p) { return 448 + 32 * (p / 13) + 16; }
inline int PenY(int p) { return 64 + 32 * (p % 13) + 16; }
// Centre of toolbar entry i.
inline int ButtonX(int i) { return g_EditButtons[i].x + g_EditButtons[i].w / 2; }
inline int ButtonY(int i) { return g_EditButtons[i].y + g_EditButtons[i].h / 2; }

enum { BTN_TESTPLAY = 9, BTN_UNDO = 11, BTN_FILL = 16 };

// A script: each step runs in the frame hook and returns true when it is done; input pushed
// by a step is seen by the next frame.
class Script {
public:
    using Step = std::function<bool()>;

    Script& Then(Step s) { m_Steps.push_back(std::move(s)); return *this; }
    Script& Do(std::function<void()> f) { return Then([f] { f(); return true; }); }
    Script& Wait(int frames) {
        for (int i = 0; i < frames; ++i) Then([] { return true; });
        return *this;
    }
    Script& WaitState(int state) {
        return Then([state] { return Editor() && Editor()->m_nState == state; });
    }
    Script& Move(int x, int y) { return Do([x, y] { PMouseTest_Move(x, y); }); }
    Script& Down(unsigned button) { return Do([button] { PMouseTest_Button(button, 1); }); }
    Script& Up(unsigned button) { return Do([button] { PMouseTest_Button(button, 0); }); }
    // A press held over one more frame.
    Script& Click(int x, int y, unsigned button = PMOUSE_LEFT) { return Move(x, y).Down(button).Wait(1).Up(button).Wait(1); }
    // A short click: the press and the release seen in two consecutive frames.
    Script& Tap(int x, int y, unsigned button = PMOUSE_LEFT) { return Move(x, y).Down(button).Up(button).Wait(1); }
    Script& Key(int vk) { return Do([vk] { harness::KeyDown(vk); }).Do([vk] { harness::KeyUp(vk); }).Wait(1); }
    Script& KeyDown(int vk) { return Do([vk] { harness::KeyDown(vk); }); }
    Script& KeyUp(int vk) { return Do([vk] { harness::KeyUp(vk); }); }
    Script& Close() { return Do([] { harness::PressClose(); }); }

    // Runs the program until it ends; the script must have run to its end.
    void Run(int maxFrames = 3000) {
        size_t at = 0;
        bool inStep = false;
        int rc = harness::RunGame(
            [&](int) {
                // One step a frame, so that each push of input is seen by a frame of its own. A
                // load waits with the hook called in its wait: a step is never entered twice.
                if (inStep || at >= m_Steps.size()) return;
                inStep = true;
                if (m_Steps[at]()) ++at;
                inStep = false;
            },
            maxFrames);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(m_Steps.size(), at) << "the script stopped at step " << at;
    }

private:
    std::deque<Step> m_Steps;
};

// A fresh game folder whose program starts in the editor on a new stage, as the mode menu's
// edit item leaves it.
inline void StartInEditor() {
    harness::EnterGameDir();
    harness::WriteWindowedSystemIni();
    InitStageDataNoBackground();
    g_nPlayMode = PLAYMODE_EDIT;
    g_nScene = SCENE_EDITOR;
    g_nPrevScene = SCENE_MODEMENU;
}

// The script's start: the editor's main menu, then the page of menu row row (0..2) entered.
inline Script& EnterPage(Script& s, int row) {
    s.WaitState(EDITSTATE_MENU);
    for (int i = 0; i < row; ++i) s.Key(VK_DOWN);
    return s.Key('Z').WaitState(EDITSTATE_BLOCKPAGE + row);
}

inline int CountPlayers() {
    int n = 0;
    for (const StageCell& c : g_StageCells) n += c.m_Character.m_nKind == CHARKIND_PLAYER;
    return n;
}

// The sound effects asked for so far ("SE n" notes), in order.
inline std::vector<int> Sounds() {
    std::vector<int> out;
    for (int i = 0; i < PTest_NoteCount(); ++i) {
        const std::string n = PTest_NoteAt(i);
        if (n.rfind("SE ", 0) == 0) out.push_back(std::stoi(n.substr(3)));
    }
    return out;
}

}  // namespace editor_test
