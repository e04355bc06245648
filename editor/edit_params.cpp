// The parameter panel's "-" and "+" buttons: stepping the rows of the edited block, character,
// item or action slot within their descriptions.
#include "editor/editor_scene.h"

// Not built yet: the parameter buttons step nothing. The handler is called every frame the
// mouse is over an active parameter button and acts on the press edges of g_PenBuffer.m_Mouse.
void EditorScene::StepParam(SD* lpSD) { (void)lpSD; }
