// Where every picture the program reads lies in the generated bitmaps: the sheets, their sizes,
// and every source rectangle the drawing code copies from them. The picture generator draws
// into exactly these rectangles and the data tests check them against the files.
#pragma once
#include <vector>

enum SheetId {
    SHEET_PALETTE,
    SHEET_DEBUG,
    SHEET_FONT32,
    SHEET_FONT16,
    SHEET_FONT10,
    SHEET_FONTSP,
    SHEET_BLOCK,
    SHEET_CHARACTER1,
    SHEET_CHARACTER2,
    SHEET_CHARACTER3,
    SHEET_CHARACTER4,
    SHEET_SHOT,
    SHEET_ITEM,
    SHEET_ACCESSORY,
    SHEET_WINDOW,
    SHEET_TITLE,
    SHEET_BACK_FIRST,                       // the ten stage backgrounds, in BACKGROUND_* order
    SHEET_BACK_WAY = SHEET_BACK_FIRST + 10, // the bitmap list's placeholder background
    SHEET_COUNT
};

struct SheetInfo {
    const char* szFile;   // path below the game folder, "/" separated
    int nWidth, nHeight;
    int bOpaque;          // drawn without the transparent colour: must not contain it
    int nCellW, nCellH;   // bitmap-font cell size (16 x 16 cells), 0 for other sheets
};

inline constexpr SheetInfo g_Sheets[SHEET_COUNT] = {
    {"bmp/Palette.bmp", 16, 24, 0, 0, 0},
    {"bmp/Debug.bmp", 128, 256, 0, 8, 16},
    {"bmp/Font32.bmp", 512, 512, 0, 32, 32},
    {"bmp/Font16.bmp", 256, 256, 0, 16, 16},
    {"bmp/Font10.bmp", 160, 160, 0, 10, 10},
    {"bmp/FontSP.bmp", 640, 400, 0, 0, 0},
    {"bmp/Block.bmp", 320, 416, 0, 0, 0},
    {"bmp/Character1.bmp", 544, 416, 0, 0, 0},
    {"bmp/Character2.bmp", 544, 416, 0, 0, 0},
    {"bmp/Character3.bmp", 544, 416, 0, 0, 0},
    {"bmp/Character4.bmp", 544, 416, 0, 0, 0},
    {"bmp/Shot.bmp", 96, 480, 0, 0, 0},
    {"bmp/Item.bmp", 384, 416, 0, 0, 0},
    {"bmp/Accessory.bmp", 416, 256, 0, 0, 0},
    {"bmp/Window.bmp", 640, 480, 1, 0, 0},
    {"bmp/Title.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Grass.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Forest.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Underwater.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Ruin.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Space.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Cave.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Castle.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Dark.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Light.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Puzzle.bmp", 640, 480, 1, 0, 0},
    {"bmp/Back_Way.bmp", 640, 480, 1, 0, 0},
};

struct SheetRect {
    int nSheet;
    int x, y, w, h;
};

// Graphic numbers: 52 per sheet family (four columns or sheets of 13), 0 = none.
constexpr int GRAPHIC_COUNT = 52;
constexpr int BLOCK_GRAPHICS = 51;     // blocks 1..51
constexpr int SHOT_GRAPHICS = 27;      // projectiles 0..26
constexpr int FLIGHT_ICONS = 5;        // flight values 0..4

// Blocks: the game's cell, the palette's cell and the half-size view cell.
inline SheetRect BlockGameRect(int g) { return {SHEET_BLOCK, 32 * (g / 13), 32 * (g % 13), 32, 32}; }
inline SheetRect BlockPaletteRect(int g) { return {SHEET_BLOCK, 128 + 32 * (g / 13), 32 * (g % 13), 32, 32}; }
inline SheetRect BlockViewRect(int g) { return {SHEET_BLOCK, 256 + 16 * (g / 13), 16 * (g % 13), 16, 16}; }

// Characters: sheet 6 + 2 * (g / 13) of the bitmap list, row g mod 13. Columns 0..3 the four
// frames, 4..7 the invulnerable set, 8..11 the block-mode set (the flying set of the player's
// graphic 1), 12..15 block mode and invulnerable; column 16 holds the editor's 16 x 16 minis
// (left half normal, right half invulnerable; top half walking, bottom half block mode).
constexpr int CHAR_FRAMES = 4;
constexpr int CHAR_SET_INVULNERABLE = 4;
constexpr int CHAR_SET_BLOCK = 8;
inline int CharacterSheet(int g) { return SHEET_CHARACTER1 + g / 13; }
inline SheetRect CharacterRect(int g, int column) { return {CharacterSheet(g), 32 * column, 32 * (g % 13), 32, 32}; }
inline SheetRect CharacterMiniRect(int g, int invulnerable, int blockMode) {
    return {CharacterSheet(g), 512 + 16 * invulnerable, 32 * (g % 13) + 16 * blockMode, 16, 16};
}

// Shots: the sword's three frames per facing, then projectile g on row g + 3 with frames
// 0/1 facing left and 2/3 facing right.
inline SheetRect SwordRect(int frame, int facingRight) { return {SHEET_SHOT, 32 * frame, 24 * facingRight, 32, 24}; }
inline SheetRect ShotRect(int g, int frame, int facingRight) {
    return {SHEET_SHOT, 16 * (frame + 2 * facingRight), 16 * (g + 3), 16, 16};
}

// Items: two frames side by side, row g mod 13; 16 x 16 carried icons from column 8.
inline SheetRect ItemRect(int g, int frame) { return {SHEET_ITEM, 64 * (g / 13) + 32 * frame, 32 * (g % 13), 32, 32}; }
inline SheetRect ItemIconRect(int g, int frame) {
    return {SHEET_ITEM, 256 + 32 * (g / 13) + 16 * frame, 16 * (g % 13), 16, 16};
}

// Fixed pictures of the accessory sheet.
enum AccessoryPart {
    ACC_CURSOR, ACC_SELECT_FRAME, ACC_LIFE, ACC_SMALL_CURSOR, ACC_POINTER, ACC_COLLECT,
    ACC_HP_FRAME, ACC_HP_FILL, ACC_HP_LOW, ACC_HP_DAMAGE, ACC_HP_HEAL,
    ACC_VIEW_LEFT20, ACC_VIEW_LEFT1, ACC_VIEW_RIGHT1, ACC_VIEW_RIGHT20,
    ACC_VIEW_UP15, ACC_VIEW_UP1, ACC_VIEW_DOWN1, ACC_VIEW_DOWN15,
    ACC_BTN_MENU, ACC_BTN_TEST, ACC_BTN_SAVE, ACC_BTN_UNDO, ACC_BTN_GRID, ACC_BTN_NEXT,
    ACC_TOOL_PEN, ACC_TOOL_FILL, ACC_TOOL_FLIP, ACC_TOOL_PARAM,
    ACC_BTN_PALSAVE, ACC_BTN_NAME, ACC_BTN_MINUS, ACC_BTN_PLUS,
    ACC_COPY_A, ACC_PASTE_A, ACC_COPY_B, ACC_PASTE_B,
    ACC_PART_COUNT
};

inline constexpr SheetRect g_AccessoryRects[ACC_PART_COUNT] = {
    {SHEET_ACCESSORY, 0, 0, 32, 32},      {SHEET_ACCESSORY, 64, 0, 32, 32},
    {SHEET_ACCESSORY, 96, 0, 16, 16},     {SHEET_ACCESSORY, 112, 0, 16, 16},
    {SHEET_ACCESSORY, 96, 32, 8, 8},      {SHEET_ACCESSORY, 112, 32, 16, 16},
    {SHEET_ACCESSORY, 0, 64, 50, 16},     {SHEET_ACCESSORY, 0, 80, 50, 16},
    {SHEET_ACCESSORY, 0, 96, 50, 16},     {SHEET_ACCESSORY, 0, 112, 50, 16},
    {SHEET_ACCESSORY, 0, 128, 50, 16},
    {SHEET_ACCESSORY, 128, 0, 32, 120},   {SHEET_ACCESSORY, 160, 0, 32, 120},
    {SHEET_ACCESSORY, 192, 0, 32, 120},   {SHEET_ACCESSORY, 224, 0, 32, 120},
    {SHEET_ACCESSORY, 96, 128, 160, 32},  {SHEET_ACCESSORY, 96, 160, 160, 32},
    {SHEET_ACCESSORY, 96, 192, 160, 32},  {SHEET_ACCESSORY, 96, 224, 160, 32},
    {SHEET_ACCESSORY, 256, 0, 64, 32},    {SHEET_ACCESSORY, 256, 32, 64, 32},
    {SHEET_ACCESSORY, 256, 64, 64, 32},   {SHEET_ACCESSORY, 256, 96, 64, 32},
    {SHEET_ACCESSORY, 256, 128, 64, 32},  {SHEET_ACCESSORY, 256, 160, 64, 64},
    {SHEET_ACCESSORY, 320, 0, 32, 32},    {SHEET_ACCESSORY, 352, 0, 32, 32},
    {SHEET_ACCESSORY, 320, 32, 32, 32},   {SHEET_ACCESSORY, 352, 32, 32, 32},
    {SHEET_ACCESSORY, 320, 64, 48, 32},   {SHEET_ACCESSORY, 320, 96, 64, 16},
    {SHEET_ACCESSORY, 384, 0, 16, 16},    {SHEET_ACCESSORY, 384, 16, 16, 16},
    {SHEET_ACCESSORY, 384, 32, 32, 16},   {SHEET_ACCESSORY, 384, 48, 32, 16},
    {SHEET_ACCESSORY, 384, 64, 32, 16},   {SHEET_ACCESSORY, 384, 80, 32, 16},
};
inline SheetRect FlightIconRect(int flight) { return {SHEET_ACCESSORY, 16 * flight, 32, 16, 16}; }

// Fixed pictures of the special lettering sheet.
enum SpecialPart {
    SP_TITLE, SP_MODE_NORMAL, SP_MODE_HELL, SP_MODE_EDIT, SP_REPLAY_EXIT,
    SP_STAGE, SP_STAGE_EDIT, SP_START, SP_CLEAR_A, SP_CLEAR_B, SP_PERCENT, SP_GAMEOVER,
    SP_DIGITS_TIME, SP_DIGITS_PERCENT, SP_SWITCH_STRIP, SP_TICK_USED, SP_TICK_ON,
    SP_PART_COUNT
};

inline constexpr SheetRect g_SpecialRects[SP_PART_COUNT] = {
    {SHEET_FONTSP, 0, 0, 640, 64},     {SHEET_FONTSP, 0, 128, 160, 32},
    {SHEET_FONTSP, 0, 160, 160, 32},   {SHEET_FONTSP, 0, 192, 160, 32},
    {SHEET_FONTSP, 0, 224, 160, 64},   {SHEET_FONTSP, 192, 128, 128, 32},
    {SHEET_FONTSP, 320, 128, 64, 32},  {SHEET_FONTSP, 192, 160, 64, 32},
    {SHEET_FONTSP, 192, 192, 128, 32}, {SHEET_FONTSP, 320, 192, 128, 32},
    {SHEET_FONTSP, 192, 224, 96, 32},  {SHEET_FONTSP, 192, 256, 144, 32},
    {SHEET_FONTSP, 192, 288, 320, 32}, {SHEET_FONTSP, 192, 320, 320, 32},
    {SHEET_FONTSP, 0, 352, 528, 48},   {SHEET_FONTSP, 528, 352, 16, 16},
    {SHEET_FONTSP, 528, 368, 16, 16},
};

// Bitmap-font cells: byte b in column b & 15, row b >> 4. The hiragana mode reads the bytes
// 0xA6..0xBF from 0x06..0x1F and 0xC0..0xDD from 0x80..0x9D.
inline SheetRect FontCellRect(int sheet, int b) {
    const SheetInfo& s = g_Sheets[sheet];
    return {sheet, (b & 15) * s.nCellW, (b >> 4) * s.nCellH, s.nCellW, s.nCellH};
}
inline int HiraganaCell(int b) {
    if (b >= 0xA6 && b <= 0xBF) return b - 0xA0;
    if (b >= 0xC0 && b <= 0xDD) return b - 0x40;
    return b;
}

// Every rectangle the drawing code reads, and whether it must hold a picture.
struct LayoutEntry {
    SheetRect r;
    int bDrawn;
};

inline std::vector<LayoutEntry> AllLayoutRects() {
    std::vector<LayoutEntry> v;
    for (int g = 0; g < GRAPHIC_COUNT; g++) {
        int drawn = g >= 1 && g <= BLOCK_GRAPHICS;
        v.push_back({BlockGameRect(g), drawn});
        v.push_back({BlockPaletteRect(g), drawn});
        v.push_back({BlockViewRect(g), drawn});
        for (int c = 0; c < 16; c++) v.push_back({CharacterRect(g, c), g != 0});
        for (int i = 0; i < 2; i++)
            for (int b = 0; b < 2; b++) v.push_back({CharacterMiniRect(g, i, b), g != 0});
        for (int f = 0; f < 2; f++) {
            v.push_back({ItemRect(g, f), g != 0});
            v.push_back({ItemIconRect(g, f), g != 0});
        }
    }
    for (int f = 0; f < 3; f++)
        for (int d = 0; d < 2; d++) v.push_back({SwordRect(f, d), 1});
    for (int g = 0; g < SHOT_GRAPHICS; g++)
        for (int f = 0; f < 2; f++)
            for (int d = 0; d < 2; d++) v.push_back({ShotRect(g, f, d), 1});
    for (const SheetRect& r : g_AccessoryRects) v.push_back({r, 1});
    for (int f = 0; f < FLIGHT_ICONS; f++) v.push_back({FlightIconRect(f), 1});
    for (const SheetRect& r : g_SpecialRects) v.push_back({r, 1});
    for (int sheet : {SHEET_DEBUG, SHEET_FONT32, SHEET_FONT16, SHEET_FONT10})
        for (int b = 0; b < 256; b++) v.push_back({FontCellRect(sheet, b), 0});
    return v;
}

// Palette entries the program names: the fills and outlines of its windows and the editor.
enum PaletteRole {
    PAL_TRANSPARENT = 0,
    PAL_DARK = 16,           // darkness, screen clears
    PAL_OUTLINE = 31,        // window outlines, editor grid
    PAL_PEN_FRAME = 39,      // editor pen frame and centre guides
    PAL_SWITCH_HOVER = 64,
    PAL_PREVIEW_FRAME = 76,
    PAL_PANEL = 114,         // editor palette and panel background
    PAL_TEXT = 255,          // the text font's colour
    PAL_ANIM_FIRST = 192,    // six groups of 8 rotated on 8-bit displays
    PAL_ANIM_LAST = 239,
};
