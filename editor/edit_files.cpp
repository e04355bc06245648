// The editor's file operations: the stage's music, saving and loading the stage, saving and
// loading palettes and choosing the default palette.
#include "editor/editor_scene.h"

// Not built yet: each operation leaves the stage, the palette and the file names as they are.
void EditorScene::ChooseBgmFile() {}
int EditorScene::SaveStage(bool quick) {
    (void)quick;
    return 0;
}
int EditorScene::LoadStage() { return 1; }
int EditorScene::SavePalette() { return 0; }
int EditorScene::LoadPalette() { return 1; }
int EditorScene::ChooseDefaultPalette() { return 1; }
