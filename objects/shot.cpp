// Shots: set-up from an action definition, lifetimes, movements, the sword, map tests and
// drawing.
#include "objects/shot.h"
#include "objects/character.h"

// Not built yet: shots are set up and moved when the shots come. The hit list and the copy
// already keep one owner.

ShotDefinition* EntryShotDefinition(ActionEntry* entry) {
    return reinterpret_cast<ShotDefinition*>(&entry->m_nGraphic);
}

Shot::Shot()
    : m_bNormal(1), m_nLifetime(0), m_bPierce(0), m_bCancelShots(0), m_bEnemyShot(0), m_nMoveState(0),
      m_lpHitList(nullptr), m_Def{} {}

Shot::Shot(const Shot& from)
    : GameObject(from), m_bNormal(from.m_bNormal), m_nLifetime(from.m_nLifetime), m_bPierce(from.m_bPierce),
      m_bCancelShots(from.m_bCancelShots), m_bEnemyShot(from.m_bEnemyShot), m_nMoveState(from.m_nMoveState),
      m_lpHitList(nullptr), m_Def(from.m_Def) {}

Shot::~Shot() {
    delete m_lpHitList;
    m_lpHitList = nullptr;
}

void Shot::Init(int serial, Character* shooter, int kind, ShotDefinition* def, double x, double y, double vx,
                double vy) {}

void Shot::CreateHitList() {
    if (!m_lpHitList) m_lpHitList = new ShotHitList;
}

int Shot::HasHit(int serial) const {
    if (!m_lpHitList) return 0;
    for (int s : *m_lpHitList)
        if (s == serial) return 1;
    return 0;
}

void Shot::AddHit(int serial) {
    if (m_lpHitList) m_lpHitList->push_back(serial);
}

int Shot::Move(GameObject* target) { return 0; }
int Shot::ApplyVelocityX() { return 0; }
int Shot::ApplyVelocityY() { return 0; }
int Shot::FixX() { return 0; }
int Shot::IsOutOfRange() const { return 0; }
int Shot::HitsMap() const { return 0; }
void Shot::Draw(SD* target, int paused) {}

void ShotMoveSword(Shot* sword, GameObject* holder) {}
void DoNothing(Shot* shot, GameObject* target) {}
void ShotMoveAimed(Shot* shot, GameObject* target) {}
void ShotMoveWaveUp(Shot* shot, GameObject* target) {}
void ShotMoveWaveDown(Shot* shot, GameObject* target) {}
void ShotMoveFall(Shot* shot, GameObject* target) {}

void Shot::HashInto(WorldHash& h) const {
    GameObject::HashInto(h);
    h.Add(m_bNormal);
    h.Add(m_nLifetime);
    h.Add(m_bPierce);
    h.Add(m_bCancelShots);
    h.Add(m_bEnemyShot);
    h.Add(m_nMoveState);
    h.AddBytes(&m_Def, sizeof m_Def);
    h.Add(m_lpHitList ? (int)m_lpHitList->size() : -1);
    if (m_lpHitList)
        for (int s : *m_lpHitList) h.Add(s);
}
