// The camera: two scroll axes that auto-scroll, stay fixed or follow the player.
#include "scenes/game_scene.h"
#include "objects/player.h"

// Turns the stage header into pixel limits for one scroll axis, then keeps the view's left or top
// edge within them. Setup must run first, because the other methods read the limits it leaves.
// Advance adds the speed and clamps, while Follow and SetAutoScroll place the view directly.
// Positions count from the edge of the run-time map, margin cells included.
void ScrollAxis::Setup(const StageHeader& h, int axis) {
    const bool x = axis == 0;
    m_dPos = 0;
    m_bAtLimit = 0;
    m_nAxis = axis;
    m_nView = x ? 640 : 480;
    m_nMargin = x ? h.m_nWidth / 2 : 10;
    m_nMapPixels = x ? 2 * h.m_nPixelWidth : h.m_nPixelHeight + 640;
    m_nMapCells = x ? 2 * h.m_nWidth : h.m_nHeight + 20;
    m_nRowShift = x ? h.m_nWidthShift + 1 : 0;
    m_nStageStart = x ? m_nMargin * 32 : 320;
    m_nStageEnd = (m_nMapCells - m_nMargin) * 32;
    if (m_nStageEnd < 0) m_nStageEnd = 0;
    const int minLimit = x ? h.m_nScrollMinX : h.m_nScrollMinY;
    const int maxLimit = x ? h.m_nScrollMaxX : h.m_nScrollMaxY;
    if (minLimit == -1) m_nMinPos = m_nStageStart;
    else m_nMinPos = x ? m_nStageStart + minLimit * 32 : (minLimit + 10) * 32;
    if (maxLimit == -1) {
        m_nMaxPos = m_nStageEnd;
    } else {
        // The limit names the last cell the view may start at, so a screen is added: a vertical
        // limit of 0 gives 25 * 32 = 800, the start 320 plus 480.
        m_nMaxPos = x ? m_nStageStart + (maxLimit + 20) * 32 : (maxLimit + 25) * 32;
        if (m_nMaxPos < m_nMinPos) m_nMaxPos = m_nMinPos;
    }
    const int speed = x ? h.m_nScrollSpeedX : h.m_nScrollSpeedY;
    if (speed == AUTOSCROLL_FIXED) {
        m_dSpeed = 0.0;
        m_bFixed = 1;
    } else {
        m_dSpeed = speed * 0.1 / h.m_dblSteps;
        m_bFixed = 0;
    }
}

// Touching the far limit exactly already sets m_bAtLimit; standing exactly on the near one does
// not.
void ScrollAxis::Clamp() {
    if (m_dPos < m_nMinPos) {
        m_dPos = m_nMinPos;
        m_bAtLimit = 1;
    } else if (m_dPos + m_nView >= m_nMaxPos) {
        m_dPos = m_nMaxPos - m_nView;
        // A range shorter than the view is pinned to its start.
        if (m_dPos < m_nMinPos) m_dPos = m_nMinPos;
        m_bAtLimit = 1;
    } else {
        m_bAtLimit = 0;
    }
}

void ScrollAxis::Advance() {
    m_dPos += m_dSpeed;
    Clamp();
}

void ScrollAxis::Follow(double pos) {
    if (pos < m_nMinPos) {
        pos = m_nMinPos;
    } else if (pos + m_nView >= m_nMaxPos) {
        pos = m_nMaxPos - m_nView;
        if (pos < m_nMinPos) pos = m_nMinPos;
    }
    m_dPos = pos;
}

void ScrollAxis::SetAutoScroll(int value) {
    if (value == AUTOSCROLL_FIXED) {
        m_bFixed = 1;
        m_dSpeed = 0;
    } else {
        m_bFixed = 0;
        m_dSpeed = value * 0.1 / g_StageHeader.m_dblSteps;
    }
    if (!Follows()) return;
    const Player& p = g_Player;
    // Centres the player's box: with a view of 640 and a box 32 wide, the edge lies 304 pixels
    // before the player.
    double pos = m_nAxis == 0 ? p.m_dX - (m_nView / 2 - p.m_nBoxWidth / 2) : p.m_dY - (m_nView / 2 - p.m_nBoxHeight / 2);
    if (pos < m_nMinPos) pos = m_nMinPos;
    else if (pos + m_nView >= m_nMaxPos) pos = m_nMaxPos - m_nView;
    m_dPos = pos;
}

void GameScene::SetupScrollAxes(const StageHeader& header) {
    m_ScrollX.Setup(header, 0);
    m_ScrollY.Setup(header, 1);
}

void ScrollAxis::HashInto(WorldHash& h) const {
    h.Add(m_dPos);
    h.Add(m_bAtLimit);
    h.Add(m_nMinPos);
    h.Add(m_nMaxPos);
    h.Add(m_dSpeed);
    h.Add(m_bFixed);
}
