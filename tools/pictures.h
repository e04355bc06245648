// The picture generators: one canvas per sheet of the shared layout.
#pragma once
#include "tools/canvas.h"
#include "tools/sheet_layout.h"

Canvas MakePaletteSheet();
Canvas MakeFontSheet(int sheet);          // SHEET_DEBUG, SHEET_FONT32, SHEET_FONT16, SHEET_FONT10
Canvas MakeSpecialSheet();                // FontSP: title, menus, cards, digits, switch strip
Canvas MakeBlockSheet();
Canvas MakeCharacterSheet(int index);     // 0..3 for Character1..4
Canvas MakeShotSheet();
Canvas MakeItemSheet();
Canvas MakeAccessorySheet();
Canvas MakeWindowSheet();
Canvas MakeTitleSheet();
Canvas MakeBackground(int index);         // 0..9 the stage backgrounds, 10 the placeholder

// Draws item graphic g, animation frame f, into a 32 x 32 cell at (x, y) (also used by the
// title picture and the accessory icons).
void DrawItem(Canvas& c, int g, int f, int x, int y);
// Draws character graphic g in a 32 x 32 cell: frame 0..3, flying pose for the player.
void DrawCharacter(Canvas& c, int g, int frame, bool flying, int x, int y);
// Draws block graphic g into a 32 x 32 cell.
void DrawBlock(Canvas& c, int g, int x, int y);

// Bitmap-font byte -> code point drawn in its cell (0 = blank); the hiragana cells too.
char32_t FontCellCodePoint(int cell, bool debugFont);
