// The four scene classes the scene manager creates.
#pragma once

class TitleScene {
public:
    TitleScene();
    ~TitleScene();
    void Frame();
};

class ModeMenuScene {
public:
    ModeMenuScene();
    ~ModeMenuScene();
    void Frame();
};

class GameScene {
public:
    GameScene();
    ~GameScene();
    void Frame();
    int m_nFps;
};

class EditorScene {
public:
    EditorScene();
    ~EditorScene();
    void Frame();
};

void SetGameSceneFps(GameScene* scene, int fps);
