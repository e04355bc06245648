// The editor's name and message dialogs.
#pragma once
#include "stage/stage.h"

// The name dialog on one entry of a graphic-name table (at most 31 bytes and the NUL), owned by
// the main window and shown between dialog mode on and off; 1 when the name was accepted and
// stored, 0 when cancelled (the entry unchanged).
int RunNameDialog(char name[NAME_LENGTH]);
