// The stage characters of a cell with their clones, and characters summoned during play.
#include "scenes/game_scene.h"
#include "scenes/game_broadphase.h"
#include <cstring>

namespace {
// The next clone's record: speed and movement range stepped by the clone's steps.
void StepClone(CharacterRecord& r) { AddSpeedClamped(r.m_nSpeed, r.m_nCloneSpeed, &r.m_nMoveRange, r.m_nCloneRange); }

// An enemy built at the end of the list and given what a character gets there.
Enemy* Append(EnemyList* list, const Enemy& e) {
    Enemy* stored = list->PushBack(e);
    stored->SetupMovement();
    stored->CreateHitHistory();
    stored->BuildActionList();
    return stored;
}

const int kVerticalPatterns[] = {MOVE_VERTICAL, MOVE_VPATROL_A, MOVE_VPATROL_B};
}

void GameScene::CreateCellCharacters(EnemyList* characters, int column, int row, int* serial,
                                     const CharacterRecord* record, const Item* carried) {
    CharacterRecord copy;
    memcpy(&copy, record, sizeof copy);
    const int count = copy.m_nCloneCount + 1;
    for (int i = 0; i < count && (int)characters->size() <= ENTITY_LIST_LIMIT; ++i) {
        Enemy e;
        e.Init(*serial, &copy, carried);
        e.PlaceAtCell(column, row);
        Append(characters, e);
        ++*serial;
        StepClone(copy);
    }
}

void GameScene::SpawnCharacter(EnemyList* characters, double x, double y, int pen, int flip, int direction,
                               int flipToggle, int* serial) {
    if (m_nFps <= 5) return;
    CharacterRecord stepped;
    memcpy(&stepped, &CheckedCellAt(g_PaletteCells, pen).m_Character, sizeof stepped);
    const int count = stepped.m_nCloneCount + 1;
    for (int i = 0; i < count && (int)characters->size() <= ENTITY_LIST_LIMIT; ++i) {
        CharacterRecord copy;
        memcpy(&copy, &stepped, sizeof copy);
        StepClone(stepped);
        // Directions 0 to 5 set the facing (front, back, up and down: the shooter's), and a
        // vertical pattern set to face right runs its speeds the other way.
        if (direction >= DIR_FRONT && direction <= DIR_DOWN) {
            copy.m_bFlip = (int8_t)(direction == DIR_LEFT ? 0 : direction == DIR_RIGHT ? 1 : flip);
            if (copy.m_bFlip == 1)
                for (int p : kVerticalPatterns)
                    if (copy.m_nMovePattern == p) {
                        copy.m_nSpeed = (int8_t)-copy.m_nSpeed;
                        copy.m_nSubSpeed = (int8_t)-copy.m_nSubSpeed;
                    }
        }
        if (flipToggle) copy.m_bFlip = copy.m_bFlip ? 0 : 1;

        Enemy e;
        e.Init(*serial, &copy, nullptr);
        e.m_dX = x + e.m_nDrawOffsetX;
        e.m_dY = y + e.m_nDrawOffsetY;
        e.m_dRight = e.m_dX + e.m_nBoxWidth - 1;
        e.m_dBottom = e.m_dY + e.m_nBoxHeight - 1;
        if (!e.IsInStage(1)) continue;
        e.AfterMoveX();
        e.AfterMoveY();
        Enemy* stored = Append(characters, e);
        stored->UpdateScreenRect();
        if (IsPlaceBlocked(stored)) {
            characters->Erase(stored);
            continue;
        }
        CheckedAt(m_TeamCharacters, stored->m_nTeam).Add(stored);
        g_SolidIndex.Added(stored);
        ++*serial;
    }
}
