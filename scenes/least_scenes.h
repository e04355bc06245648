// The least editor scene: it shows the editor's title and goes back on button 2. The editor
// replaces it.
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

class EditorScene {
public:
    LeastScene m_Scene;

    EditorScene();
    void Frame();
};

