// Writes every picture of the game folder: make_pictures <game folder> <font file>
#include "tools/glyphs.h"
#include "tools/pictures.h"

#include <cstdio>
#include <string>

// Draws each sheet in memory and saves it as a BMP, carrying on after a failed one so that a
// single run reports all the sheets that could not be written. The font has to be open before the
// first sheet is made and is closed after the last.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_pictures <game folder> <font file>\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!OpenGlyphFont(argv[2])) {
        std::fprintf(stderr, "make_pictures: cannot read the font %s\n", argv[2]);
        return 1;
    }
    int failed = 0;
    auto write = [&](int sheet, const Canvas& c) {
        const SheetInfo& s = g_Sheets[sheet];
        // A canvas whose size differs from the sheet table is refused before anything is written,
        // and gets the same message as a failed write.
        if (c.w != s.nWidth || c.h != s.nHeight || !WriteBmp(dir + "/" + s.szFile, c)) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", s.szFile);
            failed = 1;
        }
    };
    write(SHEET_PALETTE, MakePaletteSheet());
    for (int sheet : {SHEET_DEBUG, SHEET_FONT32, SHEET_FONT16, SHEET_FONT10}) write(sheet, MakeFontSheet(sheet));
    write(SHEET_FONTSP, MakeSpecialSheet());
    write(SHEET_BLOCK, MakeBlockSheet());
    for (int i = 0; i < 4; i++) write(SHEET_CHARACTER1 + i, MakeCharacterSheet(i));
    write(SHEET_SHOT, MakeShotSheet());
    write(SHEET_ITEM, MakeItemSheet());
    write(SHEET_ACCESSORY, MakeAccessorySheet());
    write(SHEET_WINDOW, MakeWindowSheet());
    write(SHEET_TITLE, MakeTitleSheet());
    for (int i = 0; i <= 10; i++) write(SHEET_BACK_FIRST + i, MakeBackground(i));
    CloseGlyphFont();
    return failed;
}
