// Least game and editor scenes: they show where the player is going and go back on button 2.
// The game scene and the editor replace them.
#pragma once

class LeastScene {
public:
    int m_nState;
    int m_nKind;

    explicit LeastScene(int kind);
    ~LeastScene();
    void Frame();

private:
    void Draw();
};

class GameScene {
public:
    int m_nFps;
    LeastScene m_Scene;

    GameScene();
    void Frame();
};

class EditorScene {
public:
    LeastScene m_Scene;

    EditorScene();
    void Frame();
};

void SetGameSceneFps(GameScene* scene, int fps);
