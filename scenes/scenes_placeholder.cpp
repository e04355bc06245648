// Least scenes that let the frame loop run.
#include "scenes/scenes.h"
#include "scenes/game_data.h"

TitleScene::TitleScene() {}
TitleScene::~TitleScene() {}
void TitleScene::Frame() {}
ModeMenuScene::ModeMenuScene() {}
ModeMenuScene::~ModeMenuScene() {}
void ModeMenuScene::Frame() {}
// Zero until SetGameSceneFps stores a rate.
GameScene::GameScene() : m_nFps(0) {}
GameScene::~GameScene() {}
void GameScene::Frame() {}
EditorScene::EditorScene() {}
EditorScene::~EditorScene() {}
void EditorScene::Frame() {}
void SetGameSceneFps(GameScene* scene, int fps) { scene->m_nFps = fps; }

// AppRelease calls these five at shutdown, in this order and also after a failed start-up; here
// they have nothing to free, so the calls do nothing.
void ReleaseItems() {}
void ReleaseMapCells() {}
void ReleasePlayer() {}
void ReleaseEnemyList() {}
void ReleaseReplayWords() {}
