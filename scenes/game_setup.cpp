// Stage set-up: the run-time world of one attempt built from the stage in memory.
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "scenes/replay.h"
#include "shell/app.h"
#include "shell/bitmap_list.h"
#include "shell/input.h"
#include "shell/settings.h"
#include "shell/timing.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "platform/p_window.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// Builds the world of one attempt, with SetStage driving the other methods in an order they depend
// on. The map grid comes first, then the player at its start cell and the camera around it, then
// the characters and loose items cell by cell. Riding links and team lists come after that,
// because both take pointers to characters and need the finished list. Stage cells and map cells
// are different coordinates: the map adds half the stage width to a column and 10 to a row.
std::vector<BlockRecord> g_MapCells;

namespace {
// Switch mask of an appearance flag: 1..32 name a switch, anything else none.
uint32_t SwitchMask(int flag) { return flag >= 1 && flag <= 32 ? 1u << (flag - 1) : 0u; }
}

// The grid must already be sized and blank, as only the middle is written here. With a width of
// 20, stage cell (0, 0) lands at map column 10, row 10.
void GameScene::SetupMapCells(const StageHeader& h, const StageCells& cells) {
    const int w = h.m_nWidth;
    for (int row = 0; row < h.m_nHeight; ++row)
        for (int column = 0; column < w; ++column) {
            BlockRecord& m = *MapCell(CellIndex(column + w / 2, row + 10));
            m = CheckedCellAt(cells, ::CellIndex(&h, column, row)).m_Block;
            // Derived after the copy, which overwrites the whole record. Flag 3 gives mask 4; flag
            // 0 or 33 gives mask 0, which IsSwitchOn treats as on.
            m.m_dwSwitchMask = SwitchMask(m.m_nAppearFlag);
        }
}

// Goes row by row, so serials follow the cells' reading order. An item sharing a cell with a
// character is carried by it and does not enter the item list.
void GameScene::SetupStageObjects(const StageHeader& h, StageCells& cells, EnemyList* characters, ItemVector& items) {
    for (int row = 0; row < h.m_nHeight; ++row)
        for (int column = 0; column < h.m_nWidth; ++column) {
            StageCell& cell = CheckedCellAt(cells, ::CellIndex(&h, column, row));
            const CharacterRecord& ch = cell.m_Character;
            // A player cell is excluded here, since SetStage creates the player itself.
            const bool character = ch.m_nKind == CHARKIND_OTHER && ch.m_nGraphic != 0;
            if (HasItem(cell)) {
                Item item;
                // The serial is used up even when a full list then drops the item.
                item.Init(m_nItemSerial++, &cell.m_Item, character ? 1 : 0);
                if (character) {
                    CreateCellCharacters(characters, column, row, &m_nCharacterSerial, &ch, &item);
                } else if ((int)items.size() <= ENTITY_LIST_LIMIT) {
                    item.PlaceAtCell(column, row);
                    items.push_back(item);
                }
            } else if (character) {
                CreateCellCharacters(characters, column, row, &m_nCharacterSerial, &ch, nullptr);
            }
        }
}

// Links a character to the block in the cell directly below it, so that it starts the attempt
// riding instead of airborne.
void GameScene::SetupRidingLinks(const StageHeader& h, const StageCells& cells, EnemyList* characters) {
    const int w = h.m_nWidth;
    // The first character in list order whose box starts at a map cell: the characters sorted
    // by their top-left cell, list order kept among those of one cell.
    struct Place {
        long long m_nKey;
        Enemy* m_lpCharacter;
    };
    // Row in the high half and column in the low half, so one comparison orders by row, then
    // column. The unsigned cast keeps a negative column from borrowing from the row.
    auto key = [](int mapColumn, int mapRow) { return ((long long)mapRow << 32) + (long long)(uint32_t)mapColumn; };
    std::vector<Place> places;
    places.reserve(characters->size());
    for (Enemy& e : *characters) places.push_back({key(e.m_Cells.m_nLeft, e.m_Cells.m_nTop), &e});
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.m_nKey < b.m_nKey; });
    auto findAt = [&](int mapColumn, int mapRow) -> Enemy* {
        const long long k = key(mapColumn, mapRow);
        // Finds the first entry of an equal run, which after the stable sort is the earliest in
        // the list when several characters, such as clones, share a cell.
        const auto it = std::lower_bound(places.begin(), places.end(), k,
                                         [](const Place& p, long long v) { return p.m_nKey < v; });
        return it != places.end() && it->m_nKey == k ? it->m_lpCharacter : nullptr;
    };
    for (int row = 0; row + 1 < h.m_nHeight; ++row)
        for (int column = 0; column < w; ++column) {
            const CharacterRecord& up = CheckedCellAt(cells, ::CellIndex(&h, column, row)).m_Character;
            const CharacterRecord& low = CheckedCellAt(cells, ::CellIndex(&h, column, row + 1)).m_Character;
            if (up.m_nGraphic == 0 || low.m_nGraphic == 0) continue;
            // The lower one must have block mode 1; the upper one must be neither such a block nor
            // flying.
            if (low.m_nBlockMode != 1 || up.m_nBlockMode == 1 || up.m_nFlight != 0) continue;
            if (!IsSwitchOn(SwitchMask(up.m_nAppearFlag)) || !IsSwitchOn(SwitchMask(low.m_nAppearFlag))) continue;
            // The search goes by where the box really starts, so a character placed off its cell
            // stays unlinked. With width 20, a pair at column 3, rows 4 and 5, is looked up at
            // (13, 14) and (13, 15).
            Enemy* block = findAt(column + w / 2, row + 1 + 10);
            if (!block) continue;
            // The player is not in the character list, so findAt could not return it.
            Character* rider = up.m_nKind == CHARKIND_PLAYER ? static_cast<Character*>(&g_Player)
                                                              : findAt(column + w / 2, row + 10);
            if (!rider) continue;
            rider->m_bRiding = 1;
            rider->m_bAirborne = 0;
            // The link is the block's serial and a copy of its box, not a pointer.
            rider->m_nRideSerial = block->m_nSerial;
            rider->m_RideRect = RectD(block->m_dX, block->m_dY, block->m_dRight, block->m_dBottom);
        }
}

// The lists hold pointers into the character list. The player is added first and so heads its
// team's list.
void GameScene::SetupTeamLists(EnemyList* characters) {
    m_TeamCharacters.assign(TEAM_COUNT, TeamList<Character>());
    CheckedAt(m_TeamCharacters, g_Player.m_nTeam).Add(&g_Player);
    for (Enemy& e : *characters) CheckedAt(m_TeamCharacters, e.m_nTeam).Add(&e);
    m_TeamShots.assign(TEAM_COUNT, TeamList<Shot>());
}

void GameScene::SetStage(StageHeader& header, StageCells& cells, EnemyList** characters, ItemVector& items) {
    TraceLog("In SetStage");
    m_nCharacterSerial = m_nItemSerial = m_nShotSerial = 0;
    // The clamped level is written back to the caller's header: 0 becomes 1, 25 becomes 19.
    if (header.m_nHitCheckLevel < 1 || header.m_nHitCheckLevel > 19)
        header.m_nHitCheckLevel = header.m_nHitCheckLevel < 1 ? 1 : 19;
    SetHitCheckLevel(&header, header.m_nHitCheckLevel);
    SetupScrollAxes(header);
    // Nothing may point at the old world while it is rebuilt.
    for (auto& l : m_TeamCharacters) l.Clear();
    for (auto& l : m_TeamShots) l.Clear();
    m_lpEnemyShots.Clear();

    try {
        // A stage of 20 by 15 gets 40 by 35 cells. Assigning also blanks what the previous stage
        // left.
        g_MapCells.assign((size_t)(header.m_nHeight + 20) * (size_t)(2 * header.m_nWidth), BlockRecord{});
    } catch (const std::bad_alloc&) {
        ErrMesBoxF("%s", "メモリ不足により、ステージの初期設定に失敗しました！");
        PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
        return;
    }
    SetupMapCells(header, cells);

    int column, row;
    FindPlayerStart(&header, cells, &column, &row);
    const CharacterRecord& playerRecord = CheckedCellAt(cells, ::CellIndex(&header, column, row)).m_Character;
    // The player takes serial 0, so characters start at 1.
    g_Player.Init(m_nCharacterSerial++, &playerRecord, nullptr);
    g_Player.PlaceAtCell(column, row);

    // Centres the view on the player's box: x 1000 and box width 32 give 696. Clamp then applies
    // the limits, which SetupScrollAxes must have set.
    m_ScrollX.m_dPos = g_Player.m_dX - 320 + g_Player.m_nBoxWidth / 2;
    m_ScrollX.Clamp();
    m_ScrollY.m_dPos = g_Player.m_dY - 240 + g_Player.m_nBoxHeight / 2;
    m_ScrollY.Clamp();
    g_Player.UpdateScreenRect();

    if (playerRecord.m_nCondition != 0) {
        DDReleaseSurface(&g_SD[BMP_SIGHTMASK]);
        DDReleaseSurface(&g_SD[BMP_SIGHTCIRCLE]);
        BuildSightMask(&g_SD[BMP_SIGHTMASK], &g_SD[BMP_SIGHTCIRCLE]);
    }
    // Needed before the riding links, which skip characters whose switch is off.
    m_dwSwitch = header.m_dwSwitchFlags;

    // The old list emptied stands for a new one: the list itself is never missing.
    if (*characters) (*characters)->Clear();
    else *characters = new (std::nothrow) EnemyList;
    if (!*characters) {
        MemErrMesBox();
        return;
    }
    items.clear();
    SetupStageObjects(header, cells, *characters, items);
    SetupRidingLinks(header, cells, *characters);
    for (Enemy& e : **characters) {
        e.UpdateScreenRect();
        // Such a character starts transparent unless its start condition already holds, which is
        // tested against the player placed above.
        if (e.m_Record.m_nTransparent == 2)
            e.m_bTransparent = e.TestCondition(&g_Player, e.m_nStartLatch, e.m_nStartRange, e.m_nStartCond) ? 0 : 1;
    }
    SetupTeamLists(*characters);

    m_nCollectTotal = CountCollectibles(*characters, items);
    m_nCollected = 0;
    m_lpEnemyShots.Clear();
    m_Messages.clear();
    m_szMessage[0] = 0;
    m_nMessageWidth = m_nMessageHeight = 0;
    m_nMessageTimer = 0;

    // Outside a replay the last input is handed on before being cleared for a new recording. A
    // replay keeps its input and only rewinds the cursor.
    if (g_nPlayMode != PLAYMODE_REPLAY) {
        g_ReplayPrevious.Slide(g_ReplayCurrent);
        g_ReplayCurrent.m_Input.clear();
    }
    g_ReplayCurrent.m_nCursor = 0;

    m_nCounter = 0;
    m_dwGroupMask = 0;
    m_nTime = header.m_nTime;
    m_nNextStage = 0;
    g_nStagePercent = 0;
    // Zeroed before the retry values are taken, so they hold 0 too.
    if (g_nPlayMode == PLAYMODE_REPLAY) g_nScore = 0;
    g_nRetryLives = g_nLives;
    g_nRetryScore = g_nScore;
    ClearCursor(&g_Cursor);
    CountFrame(0, 0);
    if (!g_Construction.m_bFrameRate) g_nFrameRate = header.m_nFrameRate;
    m_bLatchHeldKeys = 1;
    TraceLog("Out SetStage");
}
