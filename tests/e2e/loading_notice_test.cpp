// The editor's loads show a "loading" window over a cleared screen before the file is read.
#include "tests/harness/harness.h"
#include "shell/bitmap_list.h"
#include "stage/loader.h"
#include "stage/stage.h"
#include "stage/stage_file.h"
#include "platform/p_bitmap.h"
#include "platform/p_input.h"
#include <gtest/gtest.h>

using namespace harness;

namespace {

TEST(LoadingNotice, EditorLoadShowsTheWindowFirst) {
    EnterGameDir();
    WriteWindowedSystemIni();
    {
        StageHeader header;
        StageCells grid, undo, palette;
        PenNames blocks, characters, items;
        BuildDefaultPalette(palette, blocks, characters, items);
        NewStage(&header, grid, undo);
        ASSERT_EQ(1, WriteStageFile(&header, grid, palette, blocks, characters, items, nullptr, "user_data\\stg3\\a.stg3k450"));
    }
    PDib* pal = PDib_Load("bmp\\Palette.bmp");
    ASSERT_NE(nullptr, pal);
    bool busy = false, loaded = false;
    std::vector<uint32_t> notice;
    RunGame([&](int frame) {
        if (busy || loaded || frame < 20) return;
        busy = true;
        const int surfaces[] = {27, 2};
        ASSERT_TRUE(DDCreateSurfaceFromBitmapList(g_SD, surfaces, 2));
        loaded = g_StageLoader.Load(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                                    g_szItemNames, nullptr, "user_data\\stg3\\a.stg3k450", g_UndoCells, true) == 1;
        notice = Screen();
        busy = false;
        KeyDown(VK_ESCAPE);
    });
    ASSERT_TRUE(loaded);
    ASSERT_EQ(640u * 480u, notice.size());
    // Cleared to colour 16 around the window; its outline of colour 31 just outside (208, 224).
    EXPECT_EQ(PDib_TableColor(pal, 16), notice[10 * 640 + 10]);
    EXPECT_EQ(PDib_TableColor(pal, 16), notice[400 * 640 + 600]);
    EXPECT_EQ(PDib_TableColor(pal, 31), notice[223 * 640 + 207]);
    // The window's picture and its lettering fill the 224 x 32 block.
    int cleared = 0;
    for (int y = 224; y < 256; ++y)
        for (int x = 208; x < 432; ++x)
            if (notice[(size_t)y * 640 + x] == PDib_TableColor(pal, 16)) ++cleared;
    EXPECT_EQ(0, cleared);
    // The undo grid is sized like the stage grid for the editor.
    EXPECT_EQ(g_StageCells.size(), g_UndoCells.size());
    PDib_Free(pal);
}

}  // namespace
