// The mode menu: the world list, the single-stage list, or the edit-mode menu.
#pragma once

class ModeMenuScene {
public:
    int m_nState;
    void (ModeMenuScene::*m_apfnState[3])();
    int m_anBitmap[3];
    int m_nTop;

    ModeMenuScene();
    ~ModeMenuScene();
    void Frame();

private:
    void Init();
    void StateFadeIn();
    void StateMenu();
    void StateFadeOut();
    void Draw(bool cursor);
    void DrawList();
    void DrawEditMenu();
    bool ChooseBuiltIn(int row);
    void ChooseEditRow(int row);
    int ListLength() const;
};
