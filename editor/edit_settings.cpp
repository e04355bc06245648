// The stage settings states of the editor's main menu: each edits one setting of the stage or
// runs one stage operation in a window over the editor screen, and returns to the main menu.
#include "editor/editor_scene.h"
#include "graphics/dd.h"
#include "scenes/play_globals.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "sound/ds.h"
#include "stage/loader.h"
#include "stage/records.h"
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Runs the settings and stage operations of the main menu, a frame at a time. A state does its
// set-up while m_nStep is 0, then reads g_Pad, changes g_StageHeader or the cells, and draws its
// window over the editor screen until ReturnToMenu ends it. The value states share
// ValueStateFrame, which keeps a copy of the header for cancel; the list states move g_Cursor over
// rows whose last one leads back. Leaving for another scene goes through g_nNextScene and
// StateFadeOut.
constexpr double kFadeStep = 6.0;

// The window of a settings state in the 32-pixel font.
void DrawStateWindow(SD* lpSD, int x, int y, int w, int h, const char* text) {
    DDDrawWindowText(lpSD, x, y, w, h, &g_SD[BMP_WINDOW], 1, 31, &g_SD[BMP_FONT32], 32, 32, text, 0);
}

void DrawListCursor(SD* lpSD) {
    DDBltFast(lpSD, g_Cursor.m_nPosX, g_Cursor.m_nPosY, 32, 32, &g_SD[BMP_ACCESSORY], 0, 0, BLT_TRANSMIT);
}

// The menu row that leads to a state.
int MenuRow(int state) { return state - 2; }

}  // namespace

// ---- value states ----

namespace {

// This frame's input of a value state: the step (up small, down -small, right big, left -big;
// only the first of up, down, left, right that is set counts), decide or cancel, with sounds.
struct ValueInput {
    // Signed, and 0 when no direction is set.
    int step;
    bool decide, cancel;
};

// A step and a button can come in the same frame, and both are then reported.
ValueInput ReadValueInput(int small, int big) {
    ValueInput in{0, false, false};
    const uint16_t d = g_Pad.m_wDir;
    if (d & PAD_UP) in.step = small;
    else if (d & PAD_DOWN) in.step = -small;
    else if (d & PAD_LEFT) in.step = -big;
    else if (d & PAD_RIGHT) in.step = big;
    if (in.step) DSPlay(SE_CURSOR);
    // Decide is tested first, so with both buttons down the change is kept.
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        in.decide = true;
    } else if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        in.cancel = true;
    }
    return in;
}

// A step within lo..hi: from an end it wraps to the other end, otherwise it stops at the end.
int StepWrapped(int v, int step, int lo, int hi) {
    // Wrapping needs a value already at the end. In 1..19 with a step of 10, 15 stops at 19, and
    // the next step gives 1.
    if (step > 0 && v >= hi) return lo;
    if (step < 0 && v <= lo) return hi;
    v += step;
    return v < lo ? lo : (v > hi ? hi : v);
}

// The time limit: 10..600, then "none" (601) between 600 and 10.
int StepTime(int v, int step) {
    if (step > 0) {
        // Must come before the next test: "none" lies above 600, and that test would hold it there
        // for good.
        if (v == TIME_UNLIMITED) return 10;
        // Going up by 10, 595 stops at 600, then comes "none", then 10.
        if (v >= 600) return TIME_UNLIMITED;
        v += step;
        return v < 10 ? 10 : (v > 600 ? 600 : v);
    }
    if (v == TIME_UNLIMITED) return 600;
    // Going down by 10, 15 stops at 10, then comes "none", then 600.
    if (v <= 10) return TIME_UNLIMITED;
    v += step;
    return v < 10 ? 10 : (v > 600 ? 600 : v);
}

// The least height equals the 15 rows that the edit page's view shows.
constexpr int kMinHeight = 15, kMaxHeight = 512;
constexpr int kMinFrameRate = 30, kMaxFrameRate = 120;
// Levels above 10 are a second range, which FormatValueText shows less ten.
constexpr int kMaxHitCheckLevel = 19;

}  // namespace

// The common frame of the value states: the header is kept at the first frame and put back on
// cancel; decide and cancel return to the state's menu row. Otherwise the value's window is
// drawn over the editor screen and the result is true.
bool EditorScene::ValueStateFrame(SD* lpSD, const ValueInputFn& apply, int small, int big) {
    // Needs m_nStep to be 0 on entry; otherwise cancel would put back a header saved by an earlier
    // state.
    if (m_nStep == 0) {
        m_SavedHeader = g_StageHeader;
        // The height is stepped in a work value, because changing the header alone would leave it
        // at odds with the cells.
        if (m_nState == EDITSTATE_HEIGHT) m_nWorkHeight = g_StageHeader.m_nHeight;
        m_nStep = 1;
    }
    const ValueInput in = ReadValueInput(small, big);
    // The step is applied before the buttons are looked at, so one made together with decide
    // counts, and one made together with cancel is undone below.
    if (in.step) apply(in.step);
    // The whole header goes back, so values derived from the stepped one return with it.
    if (in.cancel) g_StageHeader = m_SavedHeader;
    if (in.decide || in.cancel) {
        ReturnToMenu(MenuRow(m_nState));
        // Nothing is drawn in the closing frame. False tells the caller that the state is over,
        // but not whether by decide or cancel.
        return false;
    }
    char text[160];
    FormatValueText(text, sizeof text);
    DrawMenuScreen(lpSD);
    // The hit level's text has four lines of 32 pixels, the others three.
    if (m_nState == EDITSTATE_HITLEVEL) DrawStateWindow(lpSD, 96, 176, 448, 128, text);
    else DrawStateWindow(lpSD, 96, 192, 448, 96, text);
    return true;
}

// The state picks the text, and a state without a case leaves it empty. The output is cut at size.
// Gravity 0.4, hit level 10 and frame rate 60 are marked as recommended.
void EditorScene::FormatValueText(char* out, int size) const {
    const StageHeader& h = g_StageHeader;
    const size_t n = (size_t)size;
    out[0] = '\0';
    switch (m_nState) {
    case EDITSTATE_TIME:
        if (h.m_nTime == TIME_UNLIMITED) snprintf(out, n, "^ﾀｲﾑ@ﾉﾍﾝｺｳ\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   ﾑｾｲｹﾞﾝ");
        else snprintf(out, n, "^ﾀｲﾑ@ﾉﾍﾝｺｳ\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %d", h.m_nTime);
        break;
    case EDITSTATE_SCROLLX:
    case EDITSTATE_SCROLLY: {
        const int speed = m_nState == EDITSTATE_SCROLLX ? h.m_nScrollSpeedX : h.m_nScrollSpeedY;
        // The top value of the range means a fixed view and is shown as a word, not as a number.
        if (speed == AUTOSCROLL_FIXED) snprintf(out, n, "^ｽｸﾛｰﾙ@^ｽﾋﾟｰﾄﾞ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   ｺﾃｲ");
        else snprintf(out, n, "^ｽｸﾛｰﾙ@^ｽﾋﾟｰﾄﾞ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %d", speed);
        break;
    }
    // Shows the work value, since the header keeps the old height until decide.
    case EDITSTATE_HEIGHT: snprintf(out, n, "ﾀﾃﾉ^ｻｲｽﾞ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %d", m_nWorkHeight); break;
    case EDITSTATE_GRAVITY:
        // StateGravity stores tenths / 10.0, so 0.4 times ten gives 4 here and survives the cut to
        // int.
        if ((int)(h.m_dblGravity * 10.0) == 4) snprintf(out, n, "ｼﾞｭｳﾘｮｸ\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %.1lf(ｽｲｼｮｳ)", h.m_dblGravity);
        else snprintf(out, n, "ｼﾞｭｳﾘｮｸ\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %.1lf", h.m_dblGravity);
        break;
    case EDITSTATE_HITLEVEL: {
        // Level 13 is shown as 3, while 10 itself stays 10.
        const int level = h.m_nHitCheckLevel, shown = level > 10 ? level - 10 : level;
        if (level == 10)
            snprintf(out, n, "ｱﾀﾘﾊﾝﾃｲ^ﾚﾍﾞﾙ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %d(ｽｲｼｮｳ)\n^ｽﾋﾟｰﾄﾞ@ｾｲｹﾞﾝ %.0lf", shown, h.m_dblSpeedLimit);
        else
            snprintf(out, n, "ｱﾀﾘﾊﾝﾃｲ^ﾚﾍﾞﾙ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %d\n^ｽﾋﾟｰﾄﾞ@ｾｲｹﾞﾝ %.0lf", shown, h.m_dblSpeedLimit);
        break;
    }
    case EDITSTATE_FRAMERATE:
        if (h.m_nFrameRate == 60) snprintf(out, n, "^ﾌﾚｰﾑﾚｰﾄ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %d(ｽｲｼｮｳ)", h.m_nFrameRate);
        else snprintf(out, n, "^ﾌﾚｰﾑﾚｰﾄ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   %d", h.m_nFrameRate);
        break;
    }
}

void EditorScene::StateTime(SD* lpSD) {
    StageHeader& h = g_StageHeader;
    // Up and down step by 10, left and right by 100. The result can be ignored, as nothing follows
    // the frame.
    ValueStateFrame(lpSD, [&](int step) { h.m_nTime = StepTime(h.m_nTime, step); }, 10, 100);
}

void EditorScene::StateScrollX(SD* lpSD) { StateAutoScroll(lpSD, &g_StageHeader.m_nScrollSpeedX); }
void EditorScene::StateScrollY(SD* lpSD) { StateAutoScroll(lpSD, &g_StageHeader.m_nScrollSpeedY); }

// Shared by both axes; the pointer leads into the header, so the copy kept by ValueStateFrame
// covers it. A step up from the fixed value wraps to -120.
void EditorScene::StateAutoScroll(SD* lpSD, int32_t* speed) {
    ValueStateFrame(lpSD, [&](int step) { *speed = StepWrapped(*speed, step, -120, AUTOSCROLL_FIXED); }, 1, 10);
}

void EditorScene::StateHeight(SD* lpSD) {
    // Read beforehand, because ValueStateFrame returns false for decide and cancel alike. With
    // both buttons down this agrees with ReadValueInput, where decide wins.
    const bool decide = (g_Pad.m_wButton & PAD_BUTTON1) != 0;
    // The stage itself changes only on decide.
    if (ValueStateFrame(lpSD, [&](int step) { m_nWorkHeight = StepWrapped(m_nWorkHeight, step, kMinHeight, kMaxHeight); },
                        1, 10))
        return;
    // An unchanged height leaves the cells untouched. After a change the view goes back to the
    // top, since its old row may lie beyond the new height.
    if (decide && m_nWorkHeight != g_StageHeader.m_nHeight &&
        SetStageHeight(&g_StageHeader, g_StageCells, m_nWorkHeight, &g_UndoCells))
        m_nViewY = 0;
}

void EditorScene::StateGravity(SD* lpSD) {
    StageHeader& h = g_StageHeader;
    // In tenths, so that the steps stay on 0.1 .. 0.8 exactly; clamped at both ends.
    ValueStateFrame(lpSD,
                    [&](int step) {
                        // Rounds to the nearest tenth before stepping, so errors of the double do
                        // not build up. One step from 0.4 is 4 + 1 = 5, or 0.5; a big step gives
                        // 14, which is cut to 8, so left and right go straight to an end.
                        int tenths = (int)std::floor(h.m_dblGravity * 10.0 + 0.5) + step;
                        tenths = tenths < 1 ? 1 : (tenths > 8 ? 8 : tenths);
                        h.m_dblGravity = tenths / 10.0;
                    },
                    1, 10);
}

// A step of ten changes between the two ranges: right from level 3 gives 13, which is also shown
// as 3.
void EditorScene::StateHitLevel(SD* lpSD) {
    StageHeader& h = g_StageHeader;
    // The derived values follow every step, so the speed limit shown is the level's own.
    ValueStateFrame(lpSD, [&](int step) { SetHitCheckLevel(&h, StepWrapped(h.m_nHitCheckLevel, step, 1, kMaxHitCheckLevel)); },
                    1, 10);
}

void EditorScene::StateFrameRate(SD* lpSD) {
    StageHeader& h = g_StageHeader;
    // A big step up from 115 stops at 120, and the next one wraps to 30.
    ValueStateFrame(lpSD, [&](int step) { h.m_nFrameRate = StepWrapped(h.m_nFrameRate, step, kMinFrameRate, kMaxFrameRate); },
                    1, 10);
}

// ---- list states ----

namespace {
// The values start above 0, which is left to the set-up frame.
enum { SCROLL_LIST = 1, SCROLL_EDIT = 10 };
enum { SAVELOAD_LIST = 1, SAVELOAD_QUESTION = 2, SAVELOAD_NOTICE = 3 };
// The row counts include the last row, which leads back to the menu.
constexpr int kScrollRows = 5, kBackgroundRows = BACKGROUND_COUNT + 1, kWidthRows = 6, kSaveLoadRows = 8;

// Sets the row but not the pixel position that DrawListCursor uses; MoveGridCursor has to run
// before the cursor is drawn.
void StartList(int row) {
    g_Cursor.m_nX = 0;
    g_Cursor.m_nY = row;
}

// One limit of the scroll range: " ^ｵｰﾙ@" for -1.
void AppendLimit(char* text, size_t size, const char* label, int value) {
    // Writes at the end of what is there, so the text must already be terminated. The size left
    // shrinks with it, and a text that is too long is cut.
    const size_t n = strlen(text);
    if (value == -1) snprintf(text + n, size - n, "%s^ｵｰﾙ@", label);
    else snprintf(text + n, size - n, "%s%3d", label, value);
}
}  // namespace

void EditorScene::StateScrollRange(SD* lpSD) {
    StageHeader& h = g_StageHeader;
    // The pointers stand in the order of the rows, so the cursor's row picks the limit and rows 0
    // and 1 are the horizontal ones.
    int32_t* limits[4] = {&h.m_nScrollMinX, &h.m_nScrollMaxX, &h.m_nScrollMinY, &h.m_nScrollMaxY};
    if (m_nStep == 0) {
        StartList(0);
        m_nStep = SCROLL_LIST;
    }
    if (m_nStep == SCROLL_LIST) {
        MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 16, 160, 0, kScrollRows - 1);
        DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
        if (g_Pad.m_wButton & PAD_BUTTON1) {
            DSPlay(SE_DECIDE);
            if (g_Cursor.m_nY == kScrollRows - 1) {
                ReturnToMenu(MenuRow(EDITSTATE_SCROLLRANGE));
                return;
            }
            // Kept anew for each edit, so cancel undoes the limit being stepped and leaves those
            // decided before.
            m_SavedHeader = h;
            m_nStep = SCROLL_EDIT;
        } else if (g_Pad.m_wButton & PAD_BUTTON2) {
            DSPlay(SE_CANCEL);
            ReturnToMenu(MenuRow(EDITSTATE_SCROLLRANGE));
            return;
        }
    } else {
        // The row is held to 0..3 before it indexes the four limits.
        const int row = g_Cursor.m_nY < 0 || g_Cursor.m_nY > 3 ? 0 : g_Cursor.m_nY;
        // The highest limit is the last origin at which a whole view still fits into the stage.
        const int hi = row < 2 ? h.m_nWidth - VIEW_COLUMNS : h.m_nHeight - VIEW_ROWS;
        const ValueInput in = ReadValueInput(1, 10);
        // The value -1 stands below 0 in the cycle, so a step down from it goes to the highest
        // limit.
        if (in.step) *limits[row] = StepWrapped(*limits[row], in.step, -1, hi);
        if (in.cancel) h = m_SavedHeader;
        // Ends the edit and not the state, so the frame goes on to draw the list.
        if (in.decide || in.cancel) m_nStep = SCROLL_LIST;
    }
    char text[256] = "";
    AppendLimit(text, sizeof text, " ﾖｺ^ｽｸﾛｰﾙ@ﾉｻｲｼｮｳﾁ ", h.m_nScrollMinX);
    AppendLimit(text, sizeof text, "\n ﾖｺ^ｽｸﾛｰﾙ@ﾉｻｲﾀﾞｲﾁ ", h.m_nScrollMaxX);
    AppendLimit(text, sizeof text, "\n ﾀﾃ^ｽｸﾛｰﾙ@ﾉｻｲｼｮｳﾁ ", h.m_nScrollMinY);
    AppendLimit(text, sizeof text, "\n ﾀﾃ^ｽｸﾛｰﾙ@ﾉｻｲﾀﾞｲﾁ ", h.m_nScrollMaxY);
    snprintf(text + strlen(text), sizeof text - strlen(text), "\n ﾓﾄﾞﾙ");
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 16, 160, 608, 160, text);
    DrawListCursor(lpSD);
}

void EditorScene::StateBackground(SD* lpSD) {
    if (m_nStep == 0) {
        // Opens on the row that leads back, so deciding at once changes nothing.
        StartList(kBackgroundRows - 1);
        m_nStep = 1;
    }
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 176, 80, 0, kBackgroundRows - 1);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        if (g_Cursor.m_nY == kBackgroundRows - 1) {
            ReturnToMenu(MenuRow(EDITSTATE_BACKGROUND));
            return;
        }
        // The row is the background's number. The header is set first and the background rebuilt
        // after it; the state stays open, and cancel does not bring the former choice back.
        g_StageHeader.m_nBackground = g_Cursor.m_nY;
        RebuildStageBackground();
    } else if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        ReturnToMenu(MenuRow(EDITSTATE_BACKGROUND));
        return;
    }
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 176, 48, 288, 384,
                    "ﾊｲｹｲﾉｾﾝﾀｸ\n ｿｳｹﾞﾝ\n ﾓﾘ\n ｽｲﾁｭｳ\n ﾊｲｷｮ\n ｳﾁｭｳ\n ﾄﾞｳｸﾂ\n ｼﾛ\n ﾔﾐ\n ﾋｶﾘ\n ^ﾊﾟｽﾞﾙ@\n ﾓﾄﾞﾙ");
    DrawListCursor(lpSD);
}

void EditorScene::StateWidth(SD* lpSD) {
    if (m_nStep == 0) {
        StartList(kWidthRows - 1);
        m_nStep = 1;
    }
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 176, 160, 0, kWidthRows - 1);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        if (g_Cursor.m_nY == kWidthRows - 1) {
            ReturnToMenu(MenuRow(EDITSTATE_WIDTH));
            return;
        }
        // Rows 0..4 give 32, 64, 128, 256 and 512. When the width was set the view returns to
        // column 0, since its old origin may lie past the new edge.
        if (SetStageWidth(&g_StageHeader, g_StageCells, 1 << (g_Cursor.m_nY + 5), &g_UndoCells)) m_nViewX = 0;
        StartList(kWidthRows - 1);
        // StartList has changed the row after this frame's move, so the pixel position is brought
        // up to date before drawing.
        MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 176, 160, 0, kWidthRows - 1);
    } else if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        ReturnToMenu(MenuRow(EDITSTATE_WIDTH));
        return;
    }
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 176, 128, 288, 224, "ﾖｺﾉ^ﾁｯﾌﾟ@ｽｳ\n 32\n 64\n 128\n 256\n 512\n ﾓﾄﾞﾙ");
    DrawListCursor(lpSD);
}

// Done within one frame; the menu returns whatever came of the choice.
void EditorScene::StateBgm(SD*) {
    ChooseBgmFile();
    ReturnToMenu(MenuRow(EDITSTATE_BGM));
}

// The step tells which window takes the input: the list, the question before a new stage, or the
// notice after a save. The list is drawn beneath the other two.
void EditorScene::StateSaveLoad(SD* lpSD) {
    if (m_nStep == 0) {
        StartList(kSaveLoadRows - 1);
        m_nStep = SAVELOAD_LIST;
    }
    const uint16_t buttons = g_Pad.m_wButton;
    switch (m_nStep) {
    case SAVELOAD_LIST:
        MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 64, 112, 0, kSaveLoadRows - 1);
        DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
        if (buttons & PAD_BUTTON1) {
            DSPlay(SE_DECIDE);
            switch (g_Cursor.m_nY) {
            case 0:
                m_nStep = SAVELOAD_QUESTION;
                // The question opens on its second row, which goes back without making a new
                // stage.
                StartList(1);
                MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 160, 224, 0, 1);
                break;
            case 1:
                // The notice appears if this save reports success; the save in the next row shows
                // none from here.
                if (SaveStage(true)) m_nStep = SAVELOAD_NOTICE;
                break;
            case 2: SaveStage(false); break;
            case 3:
                // A load that ran out of time or memory is closing the program: nothing more is drawn.
                if (!LoadStage() && g_StageLoader.m_bClosing) return;
                break;
            case 4: SavePalette(); break;
            case 5: LoadPalette(); break;
            case 6: ChooseDefaultPalette(); break;
            default: ReturnToMenu(MenuRow(EDITSTATE_SAVELOAD)); return;
            }
        } else if (buttons & PAD_BUTTON2) {
            DSPlay(SE_CANCEL);
            ReturnToMenu(MenuRow(EDITSTATE_SAVELOAD));
            return;
        }
        break;
    case SAVELOAD_QUESTION:
        MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 160, 224, 0, 1);
        DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
        if (buttons & (PAD_BUTTON1 | PAD_BUTTON2)) {
            if (buttons & PAD_BUTTON1) {
                DSPlay(SE_DECIDE);
                // Any answer other than decide on row 0 leaves the stage as it is, and both
                // buttons lead back to the list.
                if (g_Cursor.m_nY == 0) MakeNewStage();
            } else {
                DSPlay(SE_CANCEL);
            }
            m_nStep = SAVELOAD_LIST;
            // The cursor returns to row 0, from which the question was opened.
            StartList(0);
            MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 64, 112, 0, kSaveLoadRows - 1);
        }
        break;
    // Waits for the decide button; cancel does nothing here. The cursor is not moved, so the list
    // resumes on the same row.
    case SAVELOAD_NOTICE:
        if (buttons & PAD_BUTTON1) {
            DSPlay(SE_DECIDE);
            m_nStep = SAVELOAD_LIST;
        }
        break;
    }
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 64, 112, 512, 256,
                    " ｼﾝｷｻｸｾｲ\n ^ｽﾃｰｼﾞ@ﾉ^ｾｰﾌﾞ@\n ^ｽﾃｰｼﾞ@ﾉ^ﾆｭｰｾｰﾌﾞ@\n ^ｽﾃｰｼﾞ@ﾉ^ﾛｰﾄﾞ@\n ^ﾊﾟﾚｯﾄ@ﾉﾐ^ﾆｭｰｾｰﾌﾞ@\n "
                    "^ﾊﾟﾚｯﾄ@ﾉﾐ^ﾛｰﾄﾞ@\n ^ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ@ﾉｼﾃｲ\n ﾓﾄﾞﾙ");
    if (m_nStep == SAVELOAD_QUESTION) {
        DDDrawWindow(lpSD, 160, 192, 320, 96, &g_SD[BMP_WINDOW], 1, 31);
        DDDrawText(lpSD, 160, 200, 16, 16, &g_SD[BMP_FONT16], "ｲﾏﾉ^ｽﾃｰｼﾞ@ﾄ^ﾊﾟﾚｯﾄ@ｦﾊｷｼﾏｽ");
        DDDrawText(lpSD, 160, 224, 32, 32, &g_SD[BMP_FONT32], " ｼﾝｷｻｸｾｲ\n ﾓﾄﾞﾙ");
    } else if (m_nStep == SAVELOAD_NOTICE) {
        DrawStateWindow(lpSD, 176, 224, 288, 32, "^ｾｰﾌﾞ@ｼﾏｼﾀ!");
        // Leaves before the list cursor is drawn, so it does not show over the notice.
        return;
    }
    DrawListCursor(lpSD);
}

// ---- stage operations ----

void EditorScene::MakeNewStage() {
    // Comes first, because the resets below drop what referred to the former stage and the recount
    // needs the new cells.
    InitStageData();
    m_nViewX = m_nViewY = 0;
    m_nUndoPage = 0;
    // With the three pointers null, IsButtonActive switches the parameter buttons off.
    m_lpEditBlock = nullptr;
    m_lpEditCharacter = nullptr;
    m_lpEditItem = nullptr;
    g_PenBuffer.m_nAnchorX = g_PenBuffer.m_nAnchorY = -1;
    RecountSwitchMarks();
}

void EditorScene::StateClear(SD* lpSD) {
    if (m_nStep == 0) {
        g_Cursor.m_nX = 0;
        g_Cursor.m_nY = 2;
        m_nStep = 1;
    }
    // The rows start at 208, one line of 32 pixels below the window's top at 176, past the
    // question.
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 160, 208, 0, 2);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        // Row 2 matches neither test and goes back with the stage unchanged.
        if (g_Cursor.m_nY == 0) ClearStage(&g_StageHeader, g_StageCells);
        else if (g_Cursor.m_nY == 1) DefaultClearStage(&g_StageHeader, g_StageCells);
        ReturnToMenu(MenuRow(EDITSTATE_CLEAR));
        return;
    }
    if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        ReturnToMenu(MenuRow(EDITSTATE_CLEAR));
        return;
    }
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 160, 176, 320, 128, "^ｸﾘｱ@ｼﾏｽｶ?\n ^ｸﾘｱ@\n ^ﾃﾞﾌｫﾙﾄｸﾘｱ@\n ﾓﾄﾞﾙ");
    DrawListCursor(lpSD);
}

void EditorScene::StateTestPlay(SD*) {
    g_bTestPlay = 1;
    snprintf(g_szPlayFile, sizeof g_szPlayFile, "%s", g_FileState.m_szStageFile);
    // StateFadeOut makes this the current scene once the screen is dark.
    g_nNextScene = SCENE_GAME;
    // The state is changed without ReturnToMenu, so the step is set to 0 by hand.
    m_nStep = 0;
    m_nState = EDITSTATE_FADEOUT;
}

void EditorScene::StateBack(SD* lpSD) {
    if (m_nStep == 0) {
        g_Cursor.m_nX = 0;
        // Opens on "no", so leaving the editor takes a deliberate move to row 0.
        g_Cursor.m_nY = 1;
        m_nStep = 1;
    }
    MoveGridCursor(&g_Pad, &g_Cursor, 0, 32, 176, 240, 0, 1);
    DSPlayCursorSound(&g_Pad, 2, SE_CURSOR);
    if (g_Pad.m_wButton & PAD_BUTTON1) {
        DSPlay(SE_DECIDE);
        if (g_Cursor.m_nY == 0) {
            g_nNextScene = SCENE_MODEMENU;
            // This state has set the step to 1; left so, the next state would skip its set-up.
            m_nStep = 0;
            m_nState = EDITSTATE_FADEOUT;
        } else {
            ReturnToMenu(MenuRow(EDITSTATE_BACK));
        }
        return;
    }
    if (g_Pad.m_wButton & PAD_BUTTON2) {
        DSPlay(SE_CANCEL);
        ReturnToMenu(MenuRow(EDITSTATE_BACK));
        return;
    }
    DrawMenuScreen(lpSD);
    DrawStateWindow(lpSD, 176, 176, 288, 128, "ﾓﾄﾞﾘﾏｽｶ?\n(^ｾｰﾌﾞ@ｼﾀ?)\n ﾊｲ\n ｲｲｴ");
    DrawListCursor(lpSD);
}

// Called frame after frame until DDFadeOut reports the end; until then the scene stays the editor.
void EditorScene::StateFadeOut(SD*) {
    if (!DDFadeOut(g_Palette, 0, 255, 0, 0, 0, kFadeStep, g_BasePalette, false)) return;
    // StateTestPlay does not move the cursor, so its menu row is still there and is kept. Leaving
    // by StateBack has the cursor on row 0, which becomes 1.
    if (g_Cursor.m_nY != MenuRow(EDITSTATE_TESTPLAY)) g_Cursor.m_nY = 1;
    // The editor starts from its first state when the scene is entered again.
    m_nState = EDITSTATE_INIT;
    g_nScene = g_nNextScene;
    g_nPrevScene = SCENE_EDITOR;
}
