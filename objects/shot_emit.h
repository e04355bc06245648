// Emission of shots, summoned characters and summoned items: the six formations, the start
// point beside the shooter and the spawning of each object.
#pragma once
#include "objects/object_lists.h"
#include "stage/stage.h"

class Character;
class GameObject;
class Shot;

enum {
    FORMATION_STRAIGHT_A = 0, FORMATION_STRAIGHT_B = 1, FORMATION_SPREAD = 2, FORMATION_RAIN = 3,
    FORMATION_BURST = 4, FORMATION_SURROUND = 5, FORMATION_COUNT = 6,
};

// Size of one emitted object and the resolved direction (DIR_LEFT .. DIR_DOWN).
struct EmitParams {
    int m_nWidth;
    int m_nHeight;
    int m_nDirection;
};

typedef void (*FormationFn)(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target,
                            const EmitParams* params);
typedef void (*ShotMoveFn)(Shot* shot, GameObject* target);
// Entries 0..5 are the formations, 6 the sword's movement, 7..11 the shot movements.
struct ShotTableEntry {
    FormationFn m_lpfnFormation;
    ShotMoveFn m_lpfnMove;
};
enum { SHOTTABLE_SWORD = 6, SHOTTABLE_MOVES = 7, SHOTTABLE_COUNT = 12 };
extern const ShotTableEntry g_ShotTable[SHOTTABLE_COUNT];

void FireShots(ShotList* list, Character* shooter, const ActionEntry* entry, GameObject* target);
void SummonCharacters(Character* shooter, const ActionEntry* entry, GameObject* target);
void SummonItems(Character* shooter, const ActionEntry* entry, GameObject* target);
void GetEmitStart(int& start, int& sign, Character* shooter, const EmitParams* params);
void SpawnAt(ShotList* list, int x, int y, double vx, double vy, Character* shooter, ActionEntry* entry,
             const EmitParams* params);

void EmitStraightA(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target, const EmitParams* params);
void EmitStraightB(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target, const EmitParams* params);
void EmitSpread(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target, const EmitParams* params);
void EmitRain(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target, const EmitParams* params);
void EmitBurst(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target, const EmitParams* params);
void EmitSurround(ShotList* list, Character* shooter, ActionEntry* entry, GameObject* target, const EmitParams* params);
