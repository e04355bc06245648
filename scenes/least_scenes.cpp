// The least editor scene: it shows the editor's title and returns to the mode menu on button 2.
// The editor replaces it.
#include "scenes/least_scenes.h"
#include "scenes/play_globals.h"
#include "scenes/title_scene.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/scene_manager.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "sound/music.h"
#include "stage/stage.h"
#include <cstdio>

namespace {
const int kBitmaps[2] = {BMP_WINDOW, BMP_FONT32};
}

LeastScene::LeastScene(int kind) : m_nState(MENUSTATE_INIT), m_nKind(kind) {}

// The two surfaces live in the shared g_SD table and are created in Frame, not in the constructor,
// so they are released here by the same kBitmaps list that loaded them.
LeastScene::~LeastScene() {
    for (int b : kBitmaps) DDReleaseSurface(&g_SD[b]);
}

void LeastScene::Draw() {
    DDDrawWindow(&g_BackBuffer, 1, 1, 638, 478, &g_SD[BMP_WINDOW], 1, 31);
    SD* font = &g_SD[BMP_FONT32];
    DDDrawText(&g_BackBuffer, 128, 32, 32, 32, font, "^ｴﾃﾞｨｯﾄ@");
}

void LeastScene::Frame() {
    ApplyButtonOnce(&g_Pad, 0);
    // The set-up runs on the first frame of each visit, then falls through, so the same frame
    // already draws and starts the fade-in. If loading fails, the state stays MENUSTATE_INIT and
    // nothing is drawn.
    if (m_nState == MENUSTATE_INIT) {
        try {
            g_SceneManager.RequestMusic("midi\\Edit.mid", true, MUSIC_EDIT);
            if (!DDCreateSurfaceFromBitmapList(g_SD, kBitmaps, 2)) throw "DDCreateSurfaceFromBitmapList Error";
        } catch (const char* text) {
            TraceLogFatal(g_hWnd, "%s", text);
            return;
        }
        m_nState = MENUSTATE_FADEIN;
    }
    Draw();
    switch (m_nState) {
    case MENUSTATE_FADEIN:
        if (DDFadeIn(g_Palette, 0, 255, 0, 0, 0, 6.0, g_BasePalette, false)) m_nState = MENUSTATE_MENU;
        break;
    case MENUSTATE_MENU:
        if (g_Pad.m_wButton & PAD_BUTTON2) {
            DSPlay(SE_CANCEL);
            g_nNextScene = SCENE_MODEMENU;
            m_nState = MENUSTATE_FADEOUT;
        }
        break;
    case MENUSTATE_FADEOUT:
        // The fade spans many frames. Only when it reports its end are the scene numbers switched,
        // and the state goes back to MENUSTATE_INIT so that the next visit loads music and bitmaps
        // again.
        if (DDFadeOut(g_Palette, 0, 255, 0, 0, 0, 6.0, g_BasePalette, false)) {
            DDFillSurfacePal(&g_BackBuffer, 16);
            m_nState = MENUSTATE_INIT;
            g_nScene = g_nNextScene;
            g_nPrevScene = m_nKind;
        }
        break;
    }
}

EditorScene::EditorScene() : m_Scene(SCENE_EDITOR) {}
void EditorScene::Frame() { m_Scene.Frame(); }
