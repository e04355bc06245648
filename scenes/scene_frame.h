// The frame every menu scene runs: shape the pad for menus, initialise on state -1 (a thrown
// text closes the program through the fatal trace and ends the frame), then the state's handler.
#pragma once
#include "shell/app.h"
#include "shell/input.h"
#include "shell/trace.h"

template <class Scene, int kStates>
void RunMenuSceneFrame(Scene* scene, void (Scene::*const (&handlers)[kStates])(), void (Scene::*init)()) {
    ApplyKeyRepeat(&g_Pad);
    ApplyButtonOnce(&g_Pad, 0);
    if (scene->m_nState == -1) {
        try {
            (scene->*init)();
        } catch (const char* text) {
            TraceLogFatal(g_hWnd, "%s", text);
            return;
        }
        scene->m_nState = 0;
    }
    if (scene->m_nState >= 0 && scene->m_nState < kStates) (scene->*handlers[scene->m_nState])();
}
