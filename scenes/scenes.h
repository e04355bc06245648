// The four scene classes the scene manager creates.
#pragma once
#include "editor/editor_scene.h"
#include "scenes/game_scene.h"
#include "scenes/mode_menu_scene.h"
#include "scenes/title_scene.h"
