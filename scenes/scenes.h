// The four scene classes the scene manager creates.
#pragma once
#include "scenes/game_scene.h"
#include "scenes/least_scenes.h"
#include "scenes/mode_menu_scene.h"
#include "scenes/title_scene.h"
