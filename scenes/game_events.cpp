// Items, events, score and stage progress: touching items, defeat events, the event
// interpreter, the caps on the object lists, the collectible total, the stage score, records
// and the next stage.
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "shell/scene_manager.h"

// Not built yet: items and events do nothing, no stage can be cleared, and the next stage
// leads back to the mode menu.

int GameScene::TouchItems(Player* player, ItemVector& items) { return EVENT_NONE; }
int GameScene::RunDefeatEvent(Enemy* character, EnemyList* characters) { return EVENT_NONE; }
int GameScene::DefeatCharacter(Enemy* character, EnemyList* characters) { return EVENT_NONE; }
int GameScene::RunEvent(Item* item) { return EVENT_NONE; }
void GameScene::AddStageScore() {}
void GameScene::SaveRecords() {}
int GameScene::NextStage() { return g_bTestPlay ? SCENE_EDITOR : SCENE_MODEMENU; }
void GameScene::SpawnItem(ItemVector& items, double x, double y, int pen, int* serial) {}

void GameScene::CapLists(ShotList* playerShots, EnemyList* characters, ShotList* characterShots) {
    auto capShots = [this](ShotList* list) {
        if (!list) return;
        while ((int)list->size() > ENTITY_LIST_LIMIT) {
            CheckedAt(m_TeamShots, list->back().m_Def.m_nTeam).Remove(&list->back());
            list->PopBack();
        }
    };
    capShots(playerShots);
    if (characters)
        while ((int)characters->size() > ENTITY_LIST_LIMIT) {
            CheckedAt(m_TeamCharacters, characters->back().m_nTeam).Remove(&characters->back());
            characters->PopBack();
        }
    capShots(characterShots);
}

int GameScene::CountCollectibles(EnemyList* characters, ItemVector& items) {
    int total = 0;
    if (characters)
        for (const Enemy& e : *characters) total += e.m_DefeatItem.m_Record.m_nScore;
    for (const Item& item : items) total += item.m_Record.m_nScore;
    return total;
}
