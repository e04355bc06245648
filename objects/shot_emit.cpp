// Emission of shots and summons: the volleys, the six formations, the start point beside the
// shooter and the spawning of each emitted object.
#include "objects/shot_emit.h"
#include "objects/character.h"
#include "objects/shot.h"

// Not built yet: nothing is emitted until the shots come.

void FireShots(ShotList* list, Character* shooter, const ActionEntry* entry, GameObject* target) {}
void SummonCharacters(Character* shooter, const ActionEntry* entry, GameObject* target) {}
void SummonItems(Character* shooter, const ActionEntry* entry, GameObject* target) {}
void GetEmitStart(int& start, int& sign, Character* shooter, const EmitParams* params) {}
void SpawnAt(ShotList* list, int x, int y, double vx, double vy, Character* shooter, ActionEntry* entry,
             const EmitParams* params) {}

void EmitStraightA(ShotList*, Character*, ActionEntry*, GameObject*, const EmitParams*) {}
void EmitStraightB(ShotList*, Character*, ActionEntry*, GameObject*, const EmitParams*) {}
void EmitSpread(ShotList*, Character*, ActionEntry*, GameObject*, const EmitParams*) {}
void EmitRain(ShotList*, Character*, ActionEntry*, GameObject*, const EmitParams*) {}
void EmitBurst(ShotList*, Character*, ActionEntry*, GameObject*, const EmitParams*) {}
void EmitSurround(ShotList*, Character*, ActionEntry*, GameObject*, const EmitParams*) {}

const ShotTableEntry g_ShotTable[SHOTTABLE_COUNT] = {
    {EmitStraightA, nullptr}, {EmitStraightB, nullptr}, {EmitSpread, nullptr}, {EmitRain, nullptr},
    {EmitBurst, nullptr},     {EmitSurround, nullptr},  {nullptr, ShotMoveSword}, {nullptr, DoNothing},
    {nullptr, ShotMoveAimed}, {nullptr, ShotMoveWaveUp}, {nullptr, ShotMoveWaveDown}, {nullptr, ShotMoveFall},
};
