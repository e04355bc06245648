// The scene manager: owns the one live scene and runs one frame of the program.
#pragma once

enum { SCENE_TITLE = 0, SCENE_MODEMENU = 1, SCENE_GAME = 2, SCENE_EDITOR = 3 };

// Forward declarations suffice because the manager holds its scenes by pointer; code that touches
// a scene's members needs that scene's own header.
class TitleScene;
class ModeMenuScene;
class GameScene;
class EditorScene;

class SceneManager {
public:
    TitleScene* m_lpTitle;
    ModeMenuScene* m_lpModeMenu;
    GameScene* m_lpGame;
    EditorScene* m_lpEditor;
    int m_nEditMenuCursor;
    int m_nListCursor;
    int m_nListTop;
    // Holds a file name of at most 259 bytes plus its terminator.
    char m_szMusic[260];
    int m_bMusicKeep;
    int m_nMusicSlot;

    SceneManager();
    ~SceneManager();
    int Frame();
    void Create(int kind);
    void Present();
    void RequestMusic(const char* file, bool keep, int slot);
    void Release();
};

extern SceneManager g_SceneManager;
extern int g_nScene;
extern int g_nNextScene;
extern int g_nPrevScene;
extern GameScene* g_lpGameScene;

void WaitFrame();
