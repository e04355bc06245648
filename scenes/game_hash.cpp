// The world hash: everything a logic step reads or writes, in list order. Drawing-only state
// (gauge timers, banners, the message timer) and the run's lives and score, which no step
// touches, stay out, so a replay watched with pauses hashes the same as the recorded run.
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"

void GameScene::HashInto(WorldHash& h) const {
    h.Add(m_nState);
    h.Add(m_nTime);
    h.Add(m_dwSwitch);
    h.Add(m_dwGroupMask);
    h.Add(m_nCollected);
    h.Add(m_nCollectTotal);
    h.Add(m_nNextStage);
    h.Add(m_nStepInFrame);
    h.Add(m_nCharacterSerial);
    h.Add(m_nItemSerial);
    h.Add(m_nShotSerial);
    h.Add(m_bLatchHeldKeys);
    h.Add((int)m_Messages.size());
    m_ScrollX.HashInto(h);
    m_ScrollY.HashInto(h);

    g_Player.HashInto(h);
    h.Add(g_lpEnemyList ? (int)g_lpEnemyList->size() : -1);
    if (g_lpEnemyList)
        for (const Enemy& e : *g_lpEnemyList) e.HashInto(h);
    h.Add((int)g_Items.size());
    for (const Item& item : g_Items) item.HashInto(h);
    for (const ShotList* list : {static_cast<const ShotList*>(g_Player.m_lpShotList.get()), &m_lpEnemyShots}) {
        h.Add(list ? (int)list->size() : -1);
        if (list)
            for (const Shot& s : *list) s.HashInto(h);
    }
    for (const auto& team : m_TeamCharacters) {
        h.Add(team.Count());
        for (size_t i = 0; i < team.Slots(); ++i)
            if (const Character* c = team.At(i)) h.Add(c->m_nSerial);
    }
    for (const auto& team : m_TeamShots) {
        h.Add(team.Count());
        for (size_t i = 0; i < team.Slots(); ++i)
            if (const Shot* s = team.At(i)) h.Add(s->m_nSerial);
    }
}

uint64_t HashWorld(const GameScene* scene) {
    WorldHash h;
    scene->HashInto(h);
    return h.m_qwValue;
}
