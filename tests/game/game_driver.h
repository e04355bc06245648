// Drives the real program headless for the game tests: keys tapped one frame each or held,
// where the program stands (title menu, mode menu, game state), and the stage files the tests
// play from the edit mode.
#pragma once
#include "tests/harness/harness.h"
#include "tests/objects/world_fixture.h"
#include "scenes/game_scene.h"
#include "scenes/mode_menu_scene.h"
#include "scenes/title_scene.h"
#include "shell/scene_manager.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "platform/p_input.h"
#include "platform/p_test.h"
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <set>
#include <string>

namespace gametest {

// Keys for the next frames: a tap is down for one frame and up the next.
struct Keys {
    std::deque<int> m_Taps;
    int m_nUp = 0;
    std::set<int> m_Held;

    void Tap(int vk) { m_Taps.push_back(vk); }
    void Taps(std::initializer_list<int> vks) {
        for (int vk : vks) Tap(vk);
    }
    void Hold(int vk) {
        if (m_Held.insert(vk).second) harness::KeyDown(vk);
    }
    void Release(int vk) {
        if (m_Held.erase(vk)) harness::KeyUp(vk);
    }
    void ReleaseAll() {
        while (!m_Held.empty()) Release(*m_Held.begin());
    }
    // Call once a frame.
    void Pump() {
        if (m_nUp) {
            harness::KeyUp(m_nUp);
            m_nUp = 0;
            return;
        }
        if (m_Taps.empty()) return;
        m_nUp = m_Taps.front();
        m_Taps.pop_front();
        harness::KeyDown(m_nUp);
    }
    bool Idle() const { return m_Taps.empty() && m_nUp == 0; }
};

inline bool TitleMenu() {
    return g_nScene == SCENE_TITLE && g_SceneManager.m_lpTitle && g_SceneManager.m_lpTitle->m_nState == MENUSTATE_MENU;
}
inline bool ModeMenu() {
    return g_nScene == SCENE_MODEMENU && g_SceneManager.m_lpModeMenu &&
           g_SceneManager.m_lpModeMenu->m_nState == MENUSTATE_MENU;
}
// The game scene's state, or -2 outside the game. A state counts once its first frame has run.
inline int GameState() { return g_nScene == SCENE_GAME && g_lpGameScene ? g_lpGameScene->m_nState : -2; }
inline bool InPauseMenu() { return GameState() == GAMESTATE_PAUSE && g_lpGameScene->m_nSubState == 1; }

inline int CountNotes(const std::string& note, int from = 0) {
    int n = 0;
    for (int i = from; i < PTest_NoteCount(); ++i) n += note == PTest_NoteAt(i);
    return n;
}

// A flat 32 x 15 stage: the player (10 HP, speed 4) on the floor at (1, 13) with a jump on
// button 1 of the power, and the time limit.
inline void WriteFlatStage(const char* path, int time, int jumpPower) {
    StageHeader header;
    StageCells grid, undo, palette;
    PenNames blocks, characters, items;
    BuildDefaultPalette(palette, blocks, characters, items);
    NewStage(&header, grid, undo);
    header.m_nTime = time;
    CharacterRecord& player = CheckedCellAt(grid, CellIndex(&header, 1, header.m_nHeight - 2)).m_Character;
    worldtest::WalkingPlayer(player);
    player.m_Actions[0].m_nKind = ACTION_JUMP;
    player.m_Actions[0].m_nKey = 1;
    player.m_Actions[0].m_nDuration = (int8_t)jumpPower;
    for (int c = 0; c < header.m_nWidth; ++c) {
        BlockRecord& b = CheckedCellAt(grid, CellIndex(&header, c, header.m_nHeight - 1)).m_Block;
        b.m_nGraphic = 1;
        b.m_nHitType = BLOCKHIT_SOLID;
        b.m_nPassTeam = -1;
        b.m_nAppearFlag = 0;
        b.m_nAction = BLOCKACT_NONE;
    }
    ASSERT_EQ(1, WriteStageFile(&header, grid, palette, blocks, characters, items, nullptr, path));
    FreeItemMessages(grid, true);
    FreeItemMessages(undo, true);
    FreeItemMessages(palette, true);
}

}  // namespace gametest
