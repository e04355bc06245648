// The title scene: the title picture and the menu of play modes, replay and exit.
#pragma once

enum { MENUSTATE_INIT = -1, MENUSTATE_FADEIN = 0, MENUSTATE_MENU = 1, MENUSTATE_FADEOUT = 2 };

class TitleScene {
public:
    int m_nState;
    void (TitleScene::*m_apfnState[3])();
    int m_anBitmap[5];
    int m_nItems;
    int m_anKind[5];

    TitleScene();
    ~TitleScene();
    void Frame();

private:
    void Init();
    void StateFadeIn();
    void StateMenu();
    void StateFadeOut();
    void Draw(bool cursor);
    void DrawItems();
};
