// A small headless world for the object and game-scene tests: a stage in memory (32 x 15 by
// default, empty but for what a test puts there), a game scene that sets it up, and logic steps
// driven by input words. No window, no clock.
#pragma once
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "scenes/replay.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "stage/stage.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace worldtest {

constexpr int32_t kLeft = PAD_LEFT, kRight = PAD_RIGHT, kUp = PAD_UP, kDown = PAD_DOWN;
constexpr int32_t Button(int n) { return (int32_t)(1u << (16 + n - 1)); }

// A walking player record, facing right: speed 4 per frame, 10 HP, team 1.
inline void WalkingPlayer(CharacterRecord& r) {
    memset(&r, 0, sizeof r);
    r.m_nKind = CHARKIND_PLAYER;
    r.m_nGraphic = 1;
    r.m_bFlip = 1;
    r.m_nSize = 1;
    r.m_nHP = 10;
    r.m_nSpeed = 4;
    r.m_nTeam = 1;
}

struct World {
    std::unique_ptr<GameScene> scene;

    // level: the hit-check level (steps per frame for 1..10).
    explicit World(int level = 1, int width = 32, int height = 15) {
        BuildDefaultPalette(g_PaletteCells, g_szBlockNames, g_szCharacterNames, g_szItemNames);
        NewStage(&g_StageHeader, g_StageCells, g_UndoCells);
        if (width != 32) SetStageWidth(&g_StageHeader, g_StageCells, width, nullptr);
        if (height != 15) SetStageHeight(&g_StageHeader, g_StageCells, height, nullptr);
        FreeItemMessages(g_StageCells, false);
        for (StageCell& c : g_StageCells) memset((void*)&c, 0, sizeof c);
        g_StageHeader.m_dblGravity = 0.4;
        SetHitCheckLevel(&g_StageHeader, level);
        g_nPlayMode = PLAYMODE_EDIT;
        Player(1, g_StageHeader.m_nHeight - 2);
        scene = std::make_unique<GameScene>();
        g_lpGameScene = scene.get();
        scene->m_nFps = 60;
    }
    ~World() {
        g_lpGameScene = nullptr;
        delete g_lpEnemyList;
        g_lpEnemyList = nullptr;
    }

    static StageCell& Cell(int column, int row) {
        return CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, column, row));
    }
    // A walking player record on the cell.
    static CharacterRecord& Player(int column, int row) {
        CharacterRecord& r = Cell(column, row).m_Character;
        WalkingPlayer(r);
        return r;
    }
    static CharacterRecord& PlayerRecord() {
        int c, r;
        FindPlayerStart(&g_StageHeader, g_StageCells, &c, &r);
        return Cell(c, r).m_Character;
    }
    static BlockRecord& Block(int column, int row, int hit = BLOCKHIT_SOLID, int action = 0, int value = 0) {
        BlockRecord& b = Cell(column, row).m_Block;
        b.m_nGraphic = 1;
        b.m_nHitType = (int8_t)hit;
        b.m_nPassTeam = -1;
        b.m_nAction = (int8_t)action;
        b.m_nActionValue = (int8_t)value;
        return b;
    }
    static void Floor(int row, int hit = BLOCKHIT_SOLID) {
        for (int c = 0; c < g_StageHeader.m_nWidth; ++c) Block(c, row, hit);
    }
    // Key A (button 1) jumps with the power.
    static ActionEntry& JumpAction(int power, int slot = 0) {
        ActionEntry& a = PlayerRecord().m_Actions[slot];
        memset(&a, 0, sizeof a);
        a.m_nKind = ACTION_JUMP;
        a.m_nKey = 1;
        a.m_nDuration = (int8_t)power;
        return a;
    }

    void Start() { scene->SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items); }
    // One frame's logic steps (or n steps), each with the word.
    int Steps(int n, int32_t word = 0) {
        int r = STEP_CONTINUE;
        for (int i = 0; i < n && r == STEP_CONTINUE; ++i) {
            scene->m_nStepInFrame = i % g_StageHeader.m_nSteps + 1;
            r = scene->RunLogicStep(word);
        }
        return r;
    }
    // Steps until the player stands (at most 500); the steps taken.
    int Settle() {
        int n = 0;
        while (g_Player.m_bAirborne && n < 500) {
            Steps(1);
            ++n;
        }
        return n;
    }
    int Frames(int n, int32_t word = 0) { return Steps(n * g_StageHeader.m_nSteps, word); }
    // Whole play frames as the program runs them (input shaping, steps, drawing), with the
    // word as the pad's state of each frame.
    void PlayFrames(int n, int32_t word = 0) {
        scene->m_nState = GAMESTATE_PLAY;
        for (int i = 0; i < n && scene->m_nState == GAMESTATE_PLAY; ++i) {
            memcpy(&g_Pad.m_wDir, &word, sizeof word);
            scene->StatePlay();
        }
    }
    ::Player& P() { return g_Player; }
    // Map pixel of a stage column / row.
    int X(int column) const { return (column + scene->m_ScrollX.m_nMargin) * 32; }
    int Y(int row) const { return (row + 10) * 32; }
};

}  // namespace worldtest
