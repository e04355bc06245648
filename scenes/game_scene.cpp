// The game scene's record, its states and their transitions, and the start and end of a run.
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "scenes/replay.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "shell/settings.h"
#include "shell/timing.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "sound/music.h"
#include "stage/stage.h"
#include "platform/p_input.h"
#include <cstdio>
#include <cstring>
#include <new>

// Runs the game scene as a state machine. Frame sets the world up while the state is
// GAMESTATE_INIT, then calls the handler that m_apfnState holds for the current state, and each
// handler picks its successor by writing m_nState. Pausing saves the state and sub-state it came
// from, so play, messages and result screens resume where they stopped. Leaving goes through the
// fade-out, which puts the state back to GAMESTATE_INIT, so a scene that stays on for another
// stage builds that stage on its next frame. The table below lists the surfaces loaded on first
// entry and released by the destructor.
const int g_GameSurfaces[GAME_SURFACE_COUNT] = {
    BMP_WINDOW, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    BMP_ACCESSORY, BMP_FONTSP,
};

namespace {
constexpr double kFadeStep = 6.0;
constexpr const char* kDefaultStageMusic = "midi\\Stage.mid";

// The pause menu of each play mode: the window, its rows and the text.
enum PauseRow { PAUSE_LEAVE, PAUSE_RETRY, PAUSE_CONTINUE };
// The box is centred on (320, 240) and is 16 pixels high per row: three rows give y 216 and height
// 48, two give y 224 and height 32. The lines of text must stay in the same order as row[], since
// the cursor's row indexes row[] directly.
struct PauseMenu {
    int x, y, w, h;
    int rows;
    PauseRow row[3];
    const char* text;
};
const PauseMenu& CurrentPauseMenu() {
    static const PauseMenu kEdit = {240, 216, 160, 48, 3, {PAUSE_LEAVE, PAUSE_RETRY, PAUSE_CONTINUE},
                                    " ^ﾀｲﾄﾙ@ﾍﾓﾄﾞﾙ\n ^ﾘﾄﾗｲ@\n ﾂﾂﾞｹﾙ"};
    static const PauseMenu kEditTest = {224, 216, 192, 48, 3, {PAUSE_LEAVE, PAUSE_RETRY, PAUSE_CONTINUE},
                                        " ^ｴﾃﾞｨｯﾄ@ﾍﾓﾄﾞﾙ\n ^ﾘﾄﾗｲ@\n ﾂﾂﾞｹﾙ"};
    // With rows at 2 the third entry is not reached; it only fills the array.
    static const PauseMenu kOther = {240, 224, 160, 32, 2, {PAUSE_LEAVE, PAUSE_CONTINUE, PAUSE_CONTINUE},
                                     " ^ﾀｲﾄﾙ@ﾍﾓﾄﾞﾙ\n ﾂﾂﾞｹﾙ"};
    static const PauseMenu kOtherTest = {224, 224, 192, 32, 2, {PAUSE_LEAVE, PAUSE_CONTINUE, PAUSE_CONTINUE},
                                         " ^ｴﾃﾞｨｯﾄ@ﾍﾓﾄﾞﾙ\n ﾂﾂﾞｹﾙ"};
    if (g_nPlayMode == PLAYMODE_EDIT) return g_bTestPlay ? kEditTest : kEdit;
    return g_bTestPlay ? kOtherTest : kOther;
}
}

// The entry for GAMESTATE_INIT stays null, because Frame handles that state itself before it uses
// the table. A new state needs its handler entered here, or Frame calls through a null pointer.
GameScene::GameScene()
    : m_nState(GAMESTATE_INIT), m_nSubState(0), m_apfnState{}, m_nTime(0), m_nCounter(0), m_bKeyGuard(0),
      m_szMessage{}, m_nMessageWidth(0), m_nMessageHeight(0), m_nMessageTimer(0), m_dwSwitch(0), m_dwGroupMask(0),
      m_nCollected(0), m_nCollectTotal(0), m_nNextStage(0), m_nPauseState(0), m_nPauseSubState(0), m_ScrollX{},
      m_ScrollY{}, m_nStepInFrame(0), m_nCharacterSerial(0), m_nItemSerial(0), m_nShotSerial(0), m_nFps(0),
      m_TeamCharacters(TEAM_COUNT), m_TeamShots(TEAM_COUNT), m_bLatchHeldKeys(0),
      m_bPassMarks(0) {
    m_apfnState[GAMESTATE_FADEIN] = &GameScene::StateFadeIn;
    m_apfnState[GAMESTATE_INTRO] = &GameScene::StateIntro;
    m_apfnState[GAMESTATE_PLAY] = &GameScene::StatePlay;
    m_apfnState[GAMESTATE_MESSAGE] = &GameScene::StateMessage;
    m_apfnState[GAMESTATE_PAUSE] = &GameScene::StatePause;
    m_apfnState[GAMESTATE_RESULT] = &GameScene::StateResult;
    m_apfnState[GAMESTATE_CLEAR] = &GameScene::StateClear;
    m_apfnState[GAMESTATE_GAMEOVER] = &GameScene::StateGameOver;
    m_apfnState[GAMESTATE_FADEOUT] = &GameScene::StateFadeOut;
    // The passes and the drawing walk the character list before any stage is set up when a
    // set-up fails for memory.
    if (!g_lpEnemyList) g_lpEnemyList = new (std::nothrow) EnemyList;
}

// The background and the two sight surfaces are not in g_GameSurfaces, so they are released by
// name. A test play keeps the item messages of the stage cells, because the editor it returns to
// goes on with the same stage.
GameScene::~GameScene() {
    for (int b : g_GameSurfaces) DDReleaseSurface(&g_SD[b]);
    DDReleaseSurface(&g_SD[BMP_BACKGROUND]);
    DDReleaseSurface(&g_SD[BMP_SIGHTMASK]);
    DDReleaseSurface(&g_SD[BMP_SIGHTCIRCLE]);
    ClearWorld(g_bTestPlay ? 0 : 1);
    for (auto& l : m_TeamCharacters) l.Clear();
    for (auto& l : m_TeamShots) l.Clear();
    m_Messages.clear();
    m_lpEnemyShots.Clear();
}

// The team lists hold pointers to characters and shots that live in other lists, so they are
// emptied before the characters go. Swapping with an empty vector gives the memory back, which
// clear() alone would not do. The character list itself is emptied but stays allocated.
void GameScene::ClearWorld(int freeStage) {
    for (auto& l : m_TeamCharacters) l.Clear();
    for (auto& l : m_TeamShots) l.Clear();
    std::vector<BlockRecord>().swap(g_MapCells);
    if (g_lpEnemyList) g_lpEnemyList->Clear();
    ItemVector().swap(g_Items);
    g_ReplayCurrent.Clear();
    g_ReplayPrevious.Clear();
    if (freeStage) {
        FreeItemMessages(g_StageCells, true);
        FreeItemMessages(g_UndoCells, true);
    }
}

// After a successful Init the fade-in handler runs in the same call. When Init throws, the state
// stays GAMESTATE_INIT and no handler runs.
void GameScene::Frame() {
    if (m_nState == GAMESTATE_INIT) {
        try {
            Init();
        } catch (const char* text) {
            TraceLogFatal(g_hWnd, "%s", text);
            return;
        }
        m_nState = GAMESTATE_FADEIN;
    }
    if (m_nState >= 0 && m_nState < GAMESTATE_COUNT) (this->*m_apfnState[m_nState])();
}

// A stage without a music name of its own gets the default file. The name goes into the slot
// first, since the request reads it from there.
void GameScene::Init() {
    MidiSlot& slot = g_MidiSlots[MUSIC_STAGE];
    snprintf(slot.szFileName, sizeof slot.szFileName, "%s",
             g_StageHeader.m_szBgm[0] ? g_StageHeader.m_szBgm : kDefaultStageMusic);
    g_SceneManager.RequestMusic(slot.szFileName, true, MUSIC_STAGE);
    // Only an entry from another scene loads surfaces and resets the run. Going on to the next
    // stage leaves g_nPrevScene at SCENE_GAME, so lives, score and surfaces carry over.
    if (g_nPrevScene != SCENE_GAME) {
        if (!CreateSurfaces(g_SD, g_GameSurfaces, GAME_SURFACE_COUNT, &g_SystemIni)) {
            MemErrMesBox();
            return;
        }
        // ResetRun fills the lives that TakeLife then draws from, so the order matters: a start
        // with 3 lives begins play with g_nLives at 2.
        ResetRun();
        TakeLife();
    }
    RebuildStageBackground();
    SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items);
    // Building the world is a wait of its own: the frame rate is measured anew from here.
    RestartFrameTiming();
}

void GameScene::ResetRun() {
    g_nLives = g_nStartLives;
    g_nStagePercent = 0;
    g_nScore = 0;
    m_nSubState = 0;
    m_nCounter = 0;
    m_bKeyGuard = 0;
    m_nCollected = m_nCollectTotal = 0;
    m_nTime = 0;
    m_dwSwitch = 0;
    m_dwGroupMask = 0;
    m_Messages.clear();
    m_szMessage[0] = 0;
    m_nMessageWidth = m_nMessageHeight = 0;
    m_nMessageTimer = 0;
    // A replay run keeps both logs; the other modes start with empty ones.
    if (g_nPlayMode != PLAYMODE_REPLAY) {
        g_ReplayCurrent.Clear();
        g_ReplayPrevious.Clear();
    }
    if (g_bTestPlay) g_nStage = 1;
}

// Returns 0 only when no life is left to take. A test play costs no life, and the count does not
// go below zero.
int GameScene::TakeLife() {
    if (g_bTestPlay) return 1;
    if (g_nLives < 1) return 0;
    --g_nLives;
    return 1;
}

// Saves the state and sub-state to resume. Callers must call it before they zero m_nSubState, or
// the resumed state would start over from its first sub-state.
int GameScene::CheckPauseKey() {
    if (!PKey_IsDown(VK_SPACE)) return 0;
    DSPlay(SE_DECIDE);
    m_nPauseState = m_nState;
    m_nPauseSubState = m_nSubState;
    return 1;
}

// Returns 1 only on a tick that brings the time to zero. The time changes only when CountFrame
// lets the tick through, and is held between 0 and 600: 595 with a delta of 10 becomes 600, and 3
// with a delta of -5 becomes 0 and reports the end.
int GameScene::TickTimeLimit(int delta) {
    if (m_nTime == TIME_UNLIMITED) return 0;
    if (CountFrame(1, 60)) {
        m_nTime += delta;
        if (m_nTime > 600) m_nTime = 600;
        if (m_nTime <= 0) {
            m_nTime = 0;
            return 1;
        }
    }
    return 0;
}

void GameScene::StateFadeIn() {
    DrawStill(1, 0);
    if (DDFadeIn(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) m_nState = GAMESTATE_INTRO;
}

void GameScene::DrawStageCard() {
    SD* sp = &g_SD[BMP_FONTSP];
    if (g_nPlayMode == PLAYMODE_EDIT) {
        DDBltFast(&g_BackBuffer, 210, 224, 128, 32, sp, 192, 128, BLT_TRANSMIT);
        // The second piece starts at 322, 16 pixels before the first ends at 338, so the blits
        // have to be transparent.
        DDBltFast(&g_BackBuffer, 322, 224, 64, 32, sp, 320, 128, BLT_TRANSMIT);
        DDDrawNumber(&g_BackBuffer, 402, 224, 32, 32, sp, 192, 288, BLT_TRANSMIT, g_nStage, 1, 0);
    } else {
        DDBltFast(&g_BackBuffer, 256, 224, 128, 32, sp, 192, 128, BLT_TRANSMIT);
        DDDrawNumber(&g_BackBuffer, 384, 224, 32, 32, sp, 192, 288, BLT_TRANSMIT, g_nStage, 1, 0);
    }
}

void GameScene::StateIntro() {
    DrawStill(1, 0);
    ++m_nCounter;
    // The counter must be zero on entry for the full wait, and it is zeroed again here because
    // other states count with it too.
    if (m_nCounter >= INTRO_FRAMES) {
        g_Player.m_bWalkAnim = 0;
        SetAnimPattern(&g_Player.m_Anim, PLAYERANIM_STAND);
        m_nCounter = 0;
        m_nState = GAMESTATE_PLAY;
        return;
    }
    DrawStageCard();
}

void GameScene::StateMessage() {
    UpdatePadHistory(&g_Pad);
    ApplyButtonOnce(&g_Pad, 0);
    if (CheckPauseKey()) {
        m_nSubState = 0;
        m_nState = GAMESTATE_PAUSE;
        return;
    }
    if (SaveReplayOnKey()) return;
    if (m_nSubState == 0) m_nSubState = 1;
    // Only a fresh press counts: the button is down now and was up in the history entry. Holding
    // it therefore does not skip through several messages.
    const bool pressed = (g_Pad.m_wButton & PAD_BUTTON1) && !(GetPadHistory(&g_Pad, 1, 1) & PAD_BUTTON1);
    if (pressed && !m_Messages.empty()) m_Messages.erase(m_Messages.begin());
    if (m_Messages.empty()) {
        DSPlay(SE_DECIDE);
        // A message shown as the stage ends leads to the result, any other back to play.
        m_nState = m_nNextStage != 0 ? GAMESTATE_RESULT : GAMESTATE_PLAY;
        m_bKeyGuard = 1;
        m_nSubState = 0;
        return;
    }
    DrawStill(1, 0);
    const GameMessage& m = CheckedMessageAt(0);
    // An empty message draws no window but still waits for its own press.
    if (m.m_szText[0]) {
        // Centres the window on (320, 240): a text 200 wide and 32 high gives x 220 and y 224.
        const int x = 320 - m.m_nTextWidth / 2, y = 240 - m.m_nTextHeight / 2;
        DDDrawWindow(&g_BackBuffer, x, y, m.m_nTextWidth + 2, m.m_nTextHeight, &g_SD[BMP_WINDOW], 1, 31);
        g_Font.Draw(&g_BackBuffer, x + 1, y + 2, m.m_szText, 0);
    }
}

void GameScene::DrawPauseMenu() {
    const PauseMenu& menu = CurrentPauseMenu();
    DrawStill(1, 0);
    DDDrawWindowText(&g_BackBuffer, menu.x, menu.y, menu.w, menu.h, &g_SD[BMP_WINDOW], 1, 31, &g_SD[BMP_FONT16], 16,
                     16, menu.text, 0);
    DDBltFast(&g_BackBuffer, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 16, 16, &g_SD[BMP_ACCESSORY], 112, 0, BLT_TRANSMIT);
}

void GameScene::StatePause() {
    if (SaveReplayOnKey()) return;
    const PauseMenu& menu = CurrentPauseMenu();
    // On the first frame the cursor goes to the last row, which is PAUSE_CONTINUE in each menu, so
    // an immediate press resumes.
    if (m_nSubState == 0) {
        g_Cursor.m_nX = 0;
        g_Cursor.m_nY = menu.rows - 1;
        m_nSubState = 1;
    }
    ApplyButtonOnce(&g_Pad, 0);
    ApplyKeyRepeat(&g_Pad);
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 16, menu.x, menu.y, 0, menu.rows - 1);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    // A cursor outside the menu counts as the last row, which keeps the index into row[] valid.
    const int row = g_Cursor.m_nY >= 0 && g_Cursor.m_nY < menu.rows ? g_Cursor.m_nY : menu.rows - 1;
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        switch (menu.row[row]) {
        case PAUSE_LEAVE:
            DSPlay(SE_DECIDE);
            m_nState = GAMESTATE_FADEOUT;
            m_nSubState = 0;
            if (g_bTestPlay) {
                g_nNextScene = SCENE_EDITOR;
            } else {
                g_nNextScene = SCENE_TITLE;
                // Leaves the cursor on the row numbered like the play mode for the title scene.
                g_Cursor.m_nY = g_nPlayMode;
            }
            return;
        case PAUSE_RETRY:
            DSPlay(SE_DECIDE);
            // A retry restores the saved lives and score and sets the stage up again without a
            // fade, so neither Init nor ResetRun runs.
            g_nLives = g_nRetryLives;
            g_nScore = g_nRetryScore;
            SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items);
            m_nSubState = 0;
            m_nState = GAMESTATE_INTRO;
            return;
        // Breaks out to the shared resume code below, which button 2 reaches as well.
        case PAUSE_CONTINUE:
            break;
        }
    }
    if ((g_Pad.m_wButton & PAD_BUTTON1) || (g_Pad.m_wButton & PAD_BUTTON2)) {
        DSPlay((g_Pad.m_wButton & PAD_BUTTON1) ? SE_DECIDE : SE_CANCEL);
        m_bKeyGuard = 1;
        m_nState = m_nPauseState;
        m_nSubState = m_nPauseSubState;
        return;
    }
    DrawPauseMenu();
}

// Passes on to the clear screen within one frame. The percentage is cut to a whole number, so 2 of
// 3 gives 66, and a stage with nothing to collect gives 0 instead of dividing by zero.
void GameScene::StateResult() {
    g_nStagePercent = m_nCollectTotal != 0 ? m_nCollected * 100 / m_nCollectTotal : 0;
    AddStageScore();
    m_nSubState = 0;
    m_nState = GAMESTATE_CLEAR;
}

void GameScene::StateClear() {
    if (CheckPauseKey()) {
        m_nSubState = 0;
        m_nState = GAMESTATE_PAUSE;
        return;
    }
    if (SaveReplayOnKey()) return;
    // Only sub-state 0 restarts the counter. A pause brings sub-state 1 back, so the animation
    // goes on from where it was.
    if (m_nSubState == 0) {
        m_nCounter = 0;
        m_nSubState = 1;
    }
    ApplyButtonOnce(&g_Pad, 0);
    ApplyKeyRepeat(&g_Pad);
    // Presses before CLEAR_ACCEPT_FRAMES are ignored. NextStage is called once, on the accepted
    // press, and its result is the scene the fade-out switches to.
    if ((g_Pad.m_wButton & PAD_BUTTON1) && m_nCounter >= CLEAR_ACCEPT_FRAMES) {
        DSPlay(SE_DECIDE);
        g_nNextScene = NextStage();
        m_nCounter = 0;
        m_nSubState = 0;
        m_nState = GAMESTATE_FADEOUT;
        return;
    }
    DrawStill(1, 0);
    ++m_nCounter;
    SD* sp = &g_SD[BMP_FONTSP];
    const int k = m_nCounter;
    // The title turns for the first 99 frames, its angle growing evenly with the count: frame 50
    // gives 768 of 1536. From frame 100 it is drawn flat.
    if (k < 100) {
        DDDrawFlip(&g_BackBuffer, 256, 224, 128, 32, sp, 192, 192, sp, 320, 192, 128, 32, BLT_TRANSMIT,
                   (int)(k * 0.01 * 1536), 0);
    } else {
        DDBltFast(&g_BackBuffer, 256, 224, 128, 32, sp, 192, 192, BLT_TRANSMIT);
        if (k >= CLEAR_ACCEPT_FRAMES) {
            DDBltFast(&g_BackBuffer, 256, 256, 96, 32, sp, 192, 224, BLT_TRANSMIT);
            DDDrawNumber(&g_BackBuffer, 368, 256, 32, 32, sp, 192, 320, BLT_TRANSMIT, g_nStagePercent, 3, 0);
        }
    }
}

void GameScene::StateGameOver() {
    if (CheckPauseKey()) {
        m_nSubState = 0;
        m_nState = GAMESTATE_PAUSE;
        return;
    }
    if (SaveReplayOnKey()) return;
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        SaveRecords();
        g_nNextScene = SCENE_TITLE;
        m_nState = GAMESTATE_FADEOUT;
        return;
    }
    DrawStill(1, 0);
    DDBltFast(&g_BackBuffer, 248, 224, 144, 32, &g_SD[BMP_FONTSP], 192, 256, BLT_TRANSMIT);
}

// The state that starts the fade must have set g_nNextScene. Nothing switches until the fade
// reports its end.
void GameScene::StateFadeOut() {
    if (!DDFadeOut(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) return;
    // Lets the next Frame call run Init again, which is how a following stage in this same scene
    // gets built.
    m_nState = GAMESTATE_INIT;
    g_nPrevScene = SCENE_GAME;
    g_nScene = g_nNextScene;
    if (!g_Construction.m_bFrameRate) g_nFrameRate = 60;
    DDFillSurfacePal(&g_BackBuffer, 16);
}

// Reads through g_lpGameScene, so that must point to the running scene. StateMessage calls it only
// after checking that the queue is not empty.
GameMessage& CheckedMessageAt(long long index) { return CheckedAt(g_lpGameScene->m_Messages, index); }

// The value stays out of HashInto, so a measured frame rate cannot make a replay's hash differ.
void SetGameSceneFps(GameScene* scene, int fps) { scene->m_nFps = fps; }
