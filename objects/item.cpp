// Items: set-up from the record, placement on a stage cell, drawing.
#include "objects/item.h"
#include "scenes/game_scene.h"
#include "shell/bitmap_list.h"
#include "shell/scene_manager.h"
#include "graphics/dd.h"
#include <cstring>

namespace {
// One pattern: frame 0 and frame 1, 15 ticks each, over and over.
AnimFrame s_ItemBlink[] = {{0, 15, 0}, {1, 15, 0}, {ANIM_RESTART, 0, 0}};
AnimFrame* s_ItemAnimTable[] = {s_ItemBlink};
// The item sheet is read in columns of 13 graphics like every sprite sheet; each column of
// graphics takes two sheet columns, one per animation frame (the carried icons start at column 8).
constexpr int kSheetRows = 13;
}

Item::Item() : m_dwSwitchMask(0), m_bTaken(0) { memset(&m_Record, 0, sizeof m_Record); }

Item::Item(const Item& from) : GameObject(from), m_dwSwitchMask(from.m_dwSwitchMask), m_bTaken(from.m_bTaken) {
    memcpy(&m_Record, &from.m_Record, sizeof m_Record);
}

Item& Item::operator=(const Item& from) {
    if (this == &from) return *this;
    GameObject::operator=(from);
    m_dwSwitchMask = from.m_dwSwitchMask;
    m_bTaken = from.m_bTaken;
    memcpy(&m_Record, &from.m_Record, sizeof m_Record);
    return *this;
}

// The message text belongs to the record the item was copied from.
Item::~Item() {}

void Item::Init(int serial, ItemRecord* record, int taken) {
    if (record->m_nSize == 0) record->m_nSize = 1;
    memcpy(&m_Record, record, sizeof m_Record);
    // The picture is never scaled: the size is an event value for the player.
    Setup(OBJKIND_PLAYER, serial, 0, m_Record.m_nGraphic, s_ItemAnimTable, 0, 7, 8, 18, 24, 32, 32, 0, FLIGHT_PASS, 1);
    const int flag = m_Record.m_nAppearFlag;
    m_dwSwitchMask = flag >= 1 && flag <= 32 ? 1u << (flag - 1) : 0u;
    m_bTaken = taken;
}

void Item::PlaceAtCell(int column, int row) {
    m_dX = (double)((column + g_lpGameScene->m_ScrollX.m_nMargin) * 32 + m_nDrawOffsetX);
    FixX(2);
    m_dY = (double)((row + 10) * 32 + m_nDrawOffsetY);
    FixY(2);
    // Stage-relative until the first refresh of the screen rectangle.
    m_ScreenRect.m_nTop = (int)m_dY - m_nDrawOffsetY - 320;
    m_ScreenRect.m_nBottom = m_ScreenRect.m_nTop + m_nDrawHeight;
}

void Item::Draw(SD* target, int paused) {
    if (m_Record.m_nTransparent) return;
    const int f = paused ? GetAnimValue(&m_Anim) : StepAnim(&m_Anim);
    const int g = m_nGraphic;
    if (g <= 0) return;
    DDBltFast(target, m_ScreenRect.m_nLeft, m_ScreenRect.m_nTop, 32, 32, &g_SD[BMP_ITEM], (f + 2 * (g / kSheetRows)) * 32,
              g % kSheetRows * 32, BLT_TRANSMIT);
}

void Item::HashInto(WorldHash& h) const {
    GameObject::HashInto(h);
    h.Add(m_dwSwitchMask);
    h.Add(m_bTaken);
    ItemRecord r;
    memcpy(&r, &m_Record, sizeof r);
    r.m_hMessage = 0;   // a handle, not state
    h.AddBytes(&r, sizeof r);
}
