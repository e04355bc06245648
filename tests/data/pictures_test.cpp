// The generated pictures against the shared layout and the program's own tables: every source
// rectangle inside its sheet and drawn, one palette everywhere, opaque pictures without the
// transparent colour, block characters that fill the solid box of their cell, and a glyph for
// every byte the program draws with a bitmap font.
#include "platform/p_bitmap.h"
#include "platform/p_file.h"
#include "shell/bitmap_list.h"
#include "stage/params.h"
#include "stage/records.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "tools/sheet_layout.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Lets a Dib free its picture when it leaves scope, also when an ASSERT returns early. unique_ptr
// skips the deleter for null, so a failed load does not reach PDib_Free.
struct DibDeleter {
    void operator()(PDib* d) const { PDib_Free(d); }
};
using Dib = std::unique_ptr<PDib, DibDeleter>;

class Pictures : public ::testing::Test {
protected:
    // The sheet and stage paths are relative, so the tests depend on this working directory. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(0, chdir(GAME_DIR_PATH)); }

    // Loads a sheet through the program's bitmap reader (the path as the program spells it).
    static Dib Load(int sheet) {
        std::string path = g_Sheets[sheet].szFile;
        // The layout table spells paths with '/', the program with '\\'. The change is made in a
        // copy, so g_Sheets keeps its spelling for the comparisons in sheetOf.
        for (char& c : path)
            if (c == '/') c = '\\';
        return Dib(PDib_Load(path.c_str()));
    }
    // The key colour is whatever the top left pixel of the palette picture holds. The picture is
    // loaded anew on each call, so tests fetch the key once and pass it on.
    static uint32_t Transparent() {
        Dib palette = Load(SHEET_PALETTE);
        return palette ? PDib_Pixel(palette.get(), 0, 0) : 0xFFFFFFFFu;
    }
    // Stops at the first pixel that differs from the key. The right and bottom edges are
    // exclusive, and a rectangle of zero width or height has no ink. There is no bounds check
    // here, so the rectangle must already lie inside the picture.
    static bool HasInk(const PDib* d, const SheetRect& r, uint32_t key) {
        for (int y = r.y; y < r.y + r.h; y++)
            for (int x = r.x; x < r.x + r.w; x++)
                if (PDib_Pixel(d, x, y) != key) return true;
        return false;
    }
};

TEST_F(Pictures, EverySheetIsEightBitWithThePaletteOfThePalettePicture) {
    Dib palette = Load(SHEET_PALETTE);
    ASSERT_TRUE(palette);
    uint32_t key = PDib_Pixel(palette.get(), 0, 0);
    // If a second entry had the key's colour, a pixel of that entry would count as transparent in
    // the colour comparisons of the other tests. Entry 0 is left out because it may be the key
    // itself.
    for (int i = 1; i < 256; i++) EXPECT_NE(key, PDib_TableColor(palette.get(), i)) << "entry " << i;
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++) {
        Dib d = Load(sheet);
        ASSERT_TRUE(d) << g_Sheets[sheet].szFile;
        EXPECT_EQ(8, d->nBitCount) << g_Sheets[sheet].szFile;
        EXPECT_EQ(g_Sheets[sheet].nWidth, d->nWidth) << g_Sheets[sheet].szFile;
        EXPECT_EQ(g_Sheets[sheet].nHeight, d->nHeight) << g_Sheets[sheet].szFile;
        // Asserted before the tables are compared, since the memcmp below covers the complete
        // colour array and not just the entries in use.
        ASSERT_EQ(256, d->nColors);
        EXPECT_EQ(0, std::memcmp(palette->aColors, d->aColors, sizeof d->aColors)) << g_Sheets[sheet].szFile;
    }
}

TEST_F(Pictures, OpaquePicturesNeverHoldTheTransparentColour) {
    uint32_t key = Transparent();
    for (int sheet = 0; sheet < SHEET_COUNT; sheet++) {
        if (!g_Sheets[sheet].bOpaque) continue;
        Dib d = Load(sheet);
        ASSERT_TRUE(d);
        // Counts the matches instead of stopping at the first, so a failure reports how many
        // pixels of the sheet are wrong.
        int found = 0;
        for (int y = 0; y < d->nHeight; y++)
            for (int x = 0; x < d->nWidth; x++) found += PDib_Pixel(d.get(), x, y) == key;
        EXPECT_EQ(0, found) << g_Sheets[sheet].szFile;
    }
}

// The program's bitmap list and background table name exactly the generated files, and every
// entry drawn without the transparent colour is one of the opaque sheets.
TEST_F(Pictures, TheProgramsBitmapTablesNameGeneratedFiles) {
    // The reverse of the change in Load: '\\' becomes '/' before the name is looked up. The
    // parameter is taken by value because it is edited, and -1 means that no sheet has this name.
    auto sheetOf = [](std::string file) {
        for (char& c : file)
            if (c == '\\') c = '/';
        for (int s = 0; s < SHEET_COUNT; s++)
            if (file == g_Sheets[s].szFile) return s;
        return -1;
    };
    for (int i = 0; i < BITMAP_COUNT; i++) {
        const BitmapInfo& b = g_BitmapList[i];
        // An entry named exactly "E" is passed over; looking it up would give -1 and end the test
        // unless a sheet had that name.
        if (std::strcmp(b.m_szFileName, "E") == 0) continue;
        int sheet = sheetOf(b.m_szFileName);
        ASSERT_NE(-1, sheet) << "bitmap " << i << " " << b.m_szFileName;
        // The palette picture is exempt because its own pixel (0, 0) defines the transparent
        // colour, so it could not pass the test for opaque sheets.
        if (!b.m_bTransmit && sheet != SHEET_PALETTE) {
            EXPECT_TRUE(g_Sheets[sheet].bOpaque) << b.m_szFileName;
        }
    }
    // Checks the order as well as the names: background 3 must be sheet SHEET_BACK_FIRST + 3, so
    // swapping two background files in either table fails.
    for (int bg = 0; bg < 10; bg++) {
        const char* name = GetBackgroundFileName(bg, true);
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(SHEET_BACK_FIRST + bg, sheetOf(name)) << name;
    }
}

TEST_F(Pictures, EveryLayoutRectangleLiesInsideItsSheetAndTheDrawnOnesHoldAPicture) {
    uint32_t key = Transparent();
    // The sheets are kept loaded together because the layout entries may name them in any order. A
    // failed load stays null and is caught when an entry refers to it.
    Dib sheets[SHEET_COUNT];
    for (int s = 0; s < SHEET_COUNT; s++) sheets[s] = Load(s);
    int checked = 0;
    for (const LayoutEntry& e : AllLayoutRects()) {
        const SheetRect& r = e.r;
        const PDib* d = sheets[r.nSheet].get();
        ASSERT_TRUE(d);
        // Touching the edge is allowed: in a sheet 640 wide, x = 608 with w = 32 ends at 640 and
        // passes, while x = 609 fails. This has to be an ASSERT, because HasInk would otherwise
        // read outside the picture.
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= d->nWidth && r.y + r.h <= d->nHeight)
            << g_Sheets[r.nSheet].szFile << " (" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
        if (e.bDrawn) {
            EXPECT_TRUE(HasInk(d, r, key)) << g_Sheets[r.nSheet].szFile << " (" << r.x << "," << r.y << ") is empty";
            checked++;
        }
    }
    // Without this, a layout with no drawn entries would pass without a single picture having been
    // looked at.
    EXPECT_GT(checked, 0);
    // The empty graphic 0 stays empty, so the editor's pen 0 shows nothing.
    EXPECT_FALSE(HasInk(sheets[SHEET_BLOCK].get(), BlockGameRect(0), key));
    EXPECT_FALSE(HasInk(sheets[SHEET_CHARACTER1].get(), CharacterRect(0, 0), key));
    EXPECT_FALSE(HasInk(sheets[SHEET_ITEM].get(), ItemRect(0, 0), key));
}

// A character in block mode 1 is a solid box of its whole cell, so every graphic the built-in
// stages and the editor's pens use that way fills the cells the game draws for it (the
// block-mode frames, invulnerable at 255 HP): the top row a rider stands on, both sides, and
// nearly all of the rest.
TEST_F(Pictures, BlockCharactersOfTheBuiltInPensFillTheirCells) {
    // A set, so a graphic used by many cells is measured once. One that occurs both with 255 HP
    // and with less is kept as two pairs, because the two are drawn from different frames.
    std::set<std::pair<int, bool>> used;   // graphic, invulnerable
    auto collect = [&](StageCells& cells) {
        for (const StageCell& c : cells)
            if (HasCharacter(c) && c.m_Character.m_nBlockMode == 1)
                used.insert({c.m_Character.m_nGraphic, c.m_Character.m_nHP == 255});
        // Must come after the loop, since passing true also empties the list. A grid given to
        // collect can't be read afterwards.
        FreeItemMessages(cells, true);
    };
    // The name tables are only there to satisfy the readers; this test reuses them for each file
    // and does not look at their contents.
    static PenNames blocks, chars, items;
    StageCells pens;
    ASSERT_EQ(1, ReadPaletteFile(pens, blocks, chars, items, DEFAULT_PALETTE_FILE));
    collect(pens);
    std::vector<std::string> stages;
    char path[260];
    for (int world = 1; world <= 4; world++)
        for (int stage = 1;; stage++) {
            // Stages are numbered from 1 without gaps: the first number with no file ends the
            // world, and later numbers are not tried.
            std::snprintf(path, sizeof path, "data\\通常%d-%d.stg3k450", world, stage);
            if (!PFile_Exists(path)) break;
            stages.push_back(path);
        }
    // These eight are added without asking whether they exist, so a missing one fails in
    // ReadStageFile below instead of shortening the list.
    for (int stage = 1; stage <= 8; stage++) {
        std::snprintf(path, sizeof path, "data\\地獄%d.stg3k450", stage);
        stages.push_back(path);
    }
    for (const std::string& stage : stages) {
        StageHeader header;
        StageCells grid, palette, undo;
        ASSERT_EQ(1, ReadStageFile(&header, grid, palette, blocks, chars, items, nullptr, stage.c_str(), undo, false))
            << stage;
        collect(grid);
        collect(palette);
    }
    // Guards against an empty pass: if no cell used block mode 1, the loop below would check
    // nothing.
    ASSERT_FALSE(used.empty());

    uint32_t key = Transparent();
    Dib sheets[SHEET_COUNT];
    for (auto [g, invulnerable] : used) {
        // Graphic 0 is refused because it is the empty one, and the upper limit is checked before
        // the number is used to pick a sheet.
        ASSERT_TRUE(g > 0 && g < GRAPHIC_COUNT) << g;
        int sheet = CharacterSheet(g);
        // Loaded on first use and kept, as several graphics can share a sheet.
        if (!sheets[sheet]) sheets[sheet] = Load(sheet);
        const PDib* d = sheets[sheet].get();
        ASSERT_TRUE(d);
        for (int f = 0; f < CHAR_FRAMES; f++) {
            // The second argument is a frame offset: the block set, moved on by
            // CHAR_SET_INVULNERABLE for characters at 255 HP, plus the frame within the set.
            SheetRect r = CharacterRect(g, CHAR_SET_BLOCK + (invulnerable ? CHAR_SET_INVULNERABLE : 0) + f);
            auto ink = [&](int x, int y) { return PDib_Pixel(d, r.x + x, r.y + y) != key; };
            int top = 0, left = 0, right = 0, all = 0;
            for (int i = 0; i < 32; i++) {
                // One pass of i serves as x for the top row and as y for the two sides; the inner
                // loop then adds column i to the total. Corner pixels therefore count towards both
                // the top and a side.
                top += ink(i, 0);
                left += ink(0, i);
                right += ink(31, i);
                for (int j = 0; j < 32; j++) all += ink(i, j);
            }
            SCOPED_TRACE("graphic " + std::to_string(g) + " frame " + std::to_string(f));
            // Of 32 pixels, the top may miss two, one for each corner, and a side may miss six.
            EXPECT_GE(top, 30);   // the outline may round the corners off
            EXPECT_GE(left, 26);
            EXPECT_GE(right, 26);
            // Integer arithmetic from left to right: 1024 * 9 = 9216, divided by 10 gives 921, so
            // up to 103 of the 1024 pixels may be transparent. Computing 9 / 10 first would give 0
            // and check nothing.
            EXPECT_GE(all, 32 * 32 * 9 / 10);
        }
    }
}

// Texts the program draws with its bitmap fonts: (sheet, text), in the program's Shift-JIS.
struct FontText {
    // Must be one of the four font sheets that the test below loads; another sheet would still be
    // null there and end the test.
    int nSheet;
    const char* szText;
};

// The marks belong to the text: '^' switches to katakana and '@' back to hiragana. In "^ｽﾃｰｼﾞ@3"
// the kana are looked up as katakana, and the 3 after the switch back. When the program's wording
// changes, its new text has to be entered here to stay covered.
const FontText kFontTexts[] = {
    {SHEET_DEBUG, "FPS 60"},
    {SHEET_FONT32, "^ｴﾃﾞｨｯﾄ@"}, {SHEET_FONT32, "ｱｿﾌﾞ"}, {SHEET_FONT32, "ﾓﾄﾞﾙ"},
    {SHEET_FONT32, "^ﾜｰﾙﾄﾞｾﾚｸﾄ@"}, {SHEET_FONT32, "^ﾜｰﾙﾄﾞ@12"}, {SHEET_FONT32, "^ｽﾃｰｼﾞｾﾚｸﾄ@"},
    {SHEET_FONT32, "^ｽﾃｰｼﾞ@3"}, {SHEET_FONT32, "^ﾊｲｽｺｱ@"}, {SHEET_FONT32, "100 P"}, {SHEET_FONT32, "#"},
    {SHEET_FONT32, "^ﾛｰﾄﾞ@ﾁｭｳ"},
    {SHEET_FONT32, "^ﾀｲﾑ@ﾉﾍﾝｺｳ\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   ﾑｾｲｹﾞﾝ"},
    {SHEET_FONT32, "^ｽｸﾛｰﾙ@^ｽﾋﾟｰﾄﾞ@\n(ｼﾞｮｳｹﾞﾃﾞﾍﾝｺｳ)\n   -120ｺﾃｲ"},
    {SHEET_FONT32, "ﾀﾃﾉ^ｻｲｽﾞ@\n   512"},
    {SHEET_FONT32, "ｼﾞｭｳﾘｮｸ\n   0.4(ｽｲｼｮｳ)"},
    {SHEET_FONT32, "ｱﾀﾘﾊﾝﾃｲ^ﾚﾍﾞﾙ@\n   9(ｽｲｼｮｳ)\n^ｽﾋﾟｰﾄﾞ@ｾｲｹﾞﾝ 60"},
    {SHEET_FONT32, "^ﾌﾚｰﾑﾚｰﾄ@\n   60(ｽｲｼｮｳ)"},
    {SHEET_FONT32, " ﾖｺ^ｽｸﾛｰﾙ@ﾉｻｲｼｮｳﾁ ^ｵｰﾙ@\n ﾖｺ^ｽｸﾛｰﾙ@ﾉｻｲﾀﾞｲﾁ\n ﾀﾃ^ｽｸﾛｰﾙ@ﾉｻｲｼｮｳﾁ\n ﾀﾃ^ｽｸﾛｰﾙ@ﾉｻｲﾀﾞｲﾁ"},
    {SHEET_FONT32, "ﾊｲｹｲﾉｾﾝﾀｸ\n ｿｳｹﾞﾝ\n ﾓﾘ\n ｽｲﾁｭｳ\n ﾊｲｷｮ\n ｳﾁｭｳ\n ﾄﾞｳｸﾂ\n ｼﾛ\n ﾔﾐ\n ﾋｶﾘ\n ^ﾊﾟｽﾞﾙ@"},
    {SHEET_FONT32, "ﾖｺﾉ^ﾁｯﾌﾟ@ｽｳ\n 32\n 64\n 128\n 256\n 512"},
    {SHEET_FONT32, "^ｸﾘｱ@ｼﾏｽｶ?\n ^ｸﾘｱ@\n ^ﾃﾞﾌｫﾙﾄｸﾘｱ@"},
    {SHEET_FONT32, " ｼﾝｷｻｸｾｲ\n ^ｽﾃｰｼﾞ@ﾉ^ｾｰﾌﾞ@\n ^ｽﾃｰｼﾞ@ﾉ^ﾆｭｰｾｰﾌﾞ@\n ^ｽﾃｰｼﾞ@ﾉ^ﾛｰﾄﾞ@\n ^ﾊﾟﾚｯﾄ@ﾉﾐ^ﾆｭｰｾｰﾌﾞ@"},
    {SHEET_FONT32, " ^ﾊﾟﾚｯﾄ@ﾉﾐ^ﾛｰﾄﾞ@\n ^ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ@ﾉｼﾃｲ"},
    {SHEET_FONT32, "^ｾｰﾌﾞ@ｼﾏｼﾀ!"}, {SHEET_FONT32, "ﾓﾄﾞﾘﾏｽｶ?\n(^ｾｰﾌﾞ@ｼﾀ?)\n ﾊｲ\n ｲｲｴ"},
    {SHEET_FONT16, "ｲﾏﾉ^ｽﾃｰｼﾞ@ﾄ^ﾊﾟﾚｯﾄ@ｦﾊｷｼﾏｽ"},
    {SHEET_FONT16, " ^ﾀｲﾄﾙ@ﾍﾓﾄﾞﾙ\n ^ﾘﾄﾗｲ@\n ﾂﾂﾞｹﾙ"}, {SHEET_FONT16, " ^ｴﾃﾞｨｯﾄ@ﾍﾓﾄﾞﾙ"},
    {SHEET_FONT16, "^ｽﾍﾟｰｽｷｰ@ﾃﾞ^ﾀｲﾄﾙ@ｶﾞﾒﾝﾍﾓﾄﾞﾙ"}, {SHEET_FONT16, "^ｽﾍﾟｰｽｷｰ@ﾃﾞ^ｴﾃﾞｨｯﾄ@ｶﾞﾒﾝﾍﾓﾄﾞﾙ"},
    {SHEET_FONT16, "^ｽﾃｰｼﾞ@ 9"}, {SHEET_FONT16, "^ｽｺｱ@ 1234567890P"}, {SHEET_FONT16, "12/34"},
    {SHEET_FONT16, "HP"},
    {SHEET_FONT16, " ^ﾌﾞﾛｯｸ@ﾉﾊｲﾁ\n ^ｷｬﾗ@ﾉﾊｲﾁ\n ^ｱｲﾃﾑ@ﾉﾊｲﾁ\n ^ﾀｲﾑ@ﾉﾍﾝｺｳ\n ^ｽｸﾛｰﾙ@ﾊﾝｲ\n ﾖｺﾉ^ｵｰﾄｽｸﾛｰﾙ@"},
    {SHEET_FONT16, " ﾀﾃﾉ^ｵｰﾄｽｸﾛｰﾙ@\n ﾊｲｹｲﾉﾍﾝｺｳ\n ﾖｺﾉ^ｻｲｽﾞ@ｦﾍﾝｺｳ\n ﾀﾃﾉ^ｻｲｽﾞ@ｦﾍﾝｺｳ\n ^ｸﾘｱ@\n BGMﾉｾｯﾃｲ"},
    {SHEET_FONT16, " ｼﾞｭｳﾘｮｸﾉﾍﾝｺｳ\n ｱﾀﾘﾊﾝﾃｲ^ﾚﾍﾞﾙ@\n ^ﾌﾚｰﾑﾚｰﾄ@ﾉﾍﾝｺｳ\n ^ﾃｽﾄﾌﾟﾚｲ@\n ^ｾｰﾌﾞ@ﾄ^ﾛｰﾄﾞ@\n ﾓﾄﾞﾙ"},
    {SHEET_FONT16, "^ｻｲｽﾞ@ 32,15  ^ﾀｲﾑ@ -  ^ﾌｧｲﾙ@ ----"}, {SHEET_FONT16, "^ﾌﾞﾛｯｸﾍﾟｰｼﾞ@"},
    {SHEET_FONT10, "^ﾜｰﾙﾄﾞ@ 4"}, {SHEET_FONT10, "^ｽﾃｰｼﾞ@ 3"}, {SHEET_FONT10, "^ｽｺｱ@ 120P"},
    {SHEET_FONT10, "^ﾊｲｽｺｱ@ 987P"}, {SHEET_FONT10, "255"}, {SHEET_FONT10, "No.64"}, {SHEET_FONT10, "12,345"},
    {SHEET_FONT10, "^ﾍﾟｰｼﾞ@ｷﾘｶｴ"}, {SHEET_FONT10, "^ｷｬﾗﾍﾟｰｼﾞ@"}, {SHEET_FONT10, "^ｱｲﾃﾑﾍﾟｰｼﾞ@"},
    {SHEET_FONT10, "^ｱｸｼｮﾝﾍﾟｰｼﾞ12@"}, {SHEET_FONT10, "^ｱｸｼｮﾝﾍﾟｰｼﾞ@12"}, {SHEET_FONT10, "^ﾏｳｽ@ﾃﾞｿｳｻ!"},
    {SHEET_FONT10, "----"}, {SHEET_FONT10, "-128"},
};

class FontSheets : public Pictures {
protected:
    // Every byte the text shows (not a control byte, not a blank) has ink in the cell the
    // drawing code reads for it, in the kana mode that applies at that point.
    void ExpectGlyphs(const PDib* sheet, int sheetId, const char* text, uint32_t key) {
        // Each text starts in hiragana mode, whatever mode the previous one ended in.
        bool katakana = false;
        // Read as unsigned because half-width kana lie above 0x7F in Shift-JIS; as signed char
        // they could turn into negative cell numbers.
        for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
            unsigned b = *p;
            if (b == '@') { katakana = false; continue; }
            if (b == '^') { katakana = true; continue; }
            if (b == '$' || b == '\n' || b == ':' || b == ' ') continue;
            // The same byte can need two glyphs: in "^ｱ@ｱ" the byte 0xB1 is checked first in cell
            // 0xB1 and then in the cell HiraganaCell gives for it.
            int cell = katakana ? (int)b : HiraganaCell((int)b);
            EXPECT_TRUE(HasInk(sheet, FontCellRect(sheetId, cell), key))
                << g_Sheets[sheetId].szFile << ": no glyph for byte 0x" << std::hex << b << " of a drawn text";
        }
    }
};

TEST_F(FontSheets, EveryTextTheProgramDrawsHasItsGlyphs) {
    uint32_t key = Transparent();
    Dib sheets[SHEET_COUNT];
    for (int s : {SHEET_DEBUG, SHEET_FONT32, SHEET_FONT16, SHEET_FONT10}) sheets[s] = Load(s);
    for (const FontText& t : kFontTexts) {
        ASSERT_TRUE(sheets[t.nSheet]);
        ExpectGlyphs(sheets[t.nSheet].get(), t.nSheet, t.szText, key);
    }
}

// The parameter panel draws every description name and value label of the stage tables in the
// 10-pixel font.
TEST_F(FontSheets, EveryParameterNameAndValueLabelHasItsGlyphs) {
    uint32_t key = Transparent();
    Dib font10 = Load(SHEET_FONT10);
    ASSERT_TRUE(font10);
    // Names go through the same mode switching as the fixed texts, so '^' and '@' in a table entry
    // are obeyed and not looked up as glyphs.
    auto name = [&](const ParamDesc& d) { ExpectGlyphs(font10.get(), SHEET_FONT10, d.m_szName, key); };
    for (const ParamDesc& d : g_BlockParams) name(d);
    for (const ParamDesc& d : g_BlockActionValueParams) name(d);
    for (const auto& row : g_CharacterParams) for (const ParamDesc& d : row) name(d);
    for (const auto& row : g_MovePatternParams) for (const ParamDesc& d : row) name(d);
    for (const ParamDesc& d : g_PlayerMaxSpeedParams) name(d);
    for (const ParamDesc& d : g_ItemParams) name(d);
    for (const auto& row : g_ActionParams) for (const ParamDesc& d : row) name(d);
    for (const auto& kind : g_ActionKindParams) for (const ParamDesc& d : kind) name(d);
    for (const auto& row : g_FormationParams) for (const ParamDesc& d : row) name(d);
    name(g_KeyedTimingParam);
    auto labels = [&](const ValueLabel* list, size_t n) {
        // A null label is skipped and the scan goes on, so labels after a gap in a row are still
        // checked.
        for (size_t i = 0; i < n; i++)
            if (list[i].m_lpszLabel) ExpectGlyphs(font10.get(), SHEET_FONT10, list[i].m_lpszLabel, key);
    };
    // The two-dimensional table is walked as one flat list: a table of 3 rows with 4 labels would
    // give n = 12. The sizes come from the arrays, so added rows are covered without a change
    // here.
    labels(&g_BlockValueLabels[0][0], sizeof g_BlockValueLabels / sizeof(ValueLabel));
    labels(&g_CharacterValueLabels[0][0], sizeof g_CharacterValueLabels / sizeof(ValueLabel));
    labels(&g_ActionValueLabels[0][0], sizeof g_ActionValueLabels / sizeof(ValueLabel));
    labels(&g_ItemValueLabels[0][0], sizeof g_ItemValueLabels / sizeof(ValueLabel));
}

}  // namespace
