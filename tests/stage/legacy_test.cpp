// Older stage files imported into the current model.
#include "stage_fixture.h"
#include "stage/legacy.h"
#include "stage/loader.h"
#include "platform/p_dialog.h"
#include <cstring>

using namespace stagetest;

namespace {

// Builds an older file byte by byte.
struct OlderFile {
    std::string m_Bytes;
    void Raw(const void* p, size_t n) { m_Bytes.append((const char*)p, n); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U16(uint16_t v) { Raw(&v, 2); }
    // Slots are stored sparsely: a count, then for each one its index and 24 bytes.
    void Slots(std::initializer_list<std::pair<int, LegacyActionEntry>> slots) {
        I32((int32_t)slots.size());
        for (auto& s : slots) {
            I32(s.first);
            Raw(&s.second, 24);
        }
    }
    // A character without slots takes 21 + 4 = 25 bytes, a figure the truncation case in
    // EdgeRulesMatchTheCurrentReader relies on.
    void Character(int graphic, int group, std::initializer_list<std::pair<int, LegacyActionEntry>> slots = {}) {
        uint8_t head[21] = {};
        head[1] = (uint8_t)graphic;
        head[4] = (uint8_t)group;
        head[14] = 3;   // speed
        Raw(head, 21);
        Slots(slots);
    }
    // An item without a text takes 26 bytes, a zero length and a zero slot count, 34 in all.
    void Item(int graphic, const char* text) {
        uint8_t head[26] = {};
        head[0] = (uint8_t)graphic;
        head[5] = 4;    // score
        head[25] = 2;   // sound
        Raw(head, 26);
        // The stored length includes the terminating zero; a null text stores length 0 and no
        // bytes.
        int32_t len = text ? (int32_t)strlen(text) + 1 : 0;
        I32(len);
        if (len) Raw(text, (size_t)len);
        Slots({});
    }
};

LegacyActionEntry Slot(int kind, int impact) {
    LegacyActionEntry e{};
    e.m_Bytes[0] = (uint8_t)kind;
    e.m_Bytes[1] = 0xFF;            // key -1
    e.m_Bytes[3] = 12;              // timing
    e.m_Bytes[7 + 3] = (uint8_t)impact;   // impact is slot byte 13, older byte 10
    e.m_Bytes[19] = 5;              // clone speed
    return e;
}

// A 24-column older stage: player at (2, 19), characters, an item with a text, two blocks.
std::string TwentyFourWide(int width = 24, int shift = 0) {
    // The sections follow in a fixed order: version, names, the 65 pens' blocks, characters and
    // items, the header, the grid row by row, then the placed characters and items, each list with
    // its count first. Width and shift are parameters so that other tests can build the same file
    // with a different header.
    OlderFile f;
    // Four bytes, because the terminating zero belongs to the version field.
    f.Raw("210", 4);
    PenNames names[3] = {};
    strcpy(names[0][3], "old block");
    strcpy(names[2][5], "old item");
    f.Raw(names, sizeof names);
    for (int p = 0; p < 65; ++p) {
        BlockRecord b{};
        b.m_nGraphic = (int8_t)(p ? 2 : 0);
        f.Raw(&b, 16);
    }
    for (int p = 0; p < 65; ++p) f.Character(p, 0);
    for (int p = 0; p < 65; ++p) f.Item(p, p == 5 ? "pen" : nullptr);
    LegacyStageHeader h{};
    h.m_nBackground = 3;
    h.m_nWidth = width;
    h.m_nPixelWidth = width * 32;
    h.m_nWidthShift = shift;
    h.m_nTime = 300;
    h.m_nScrollSpeedX = 2;
    strcpy(h.m_szBgm, "midi\\x.mid");
    // The older file gives no frame rate; the import is expected to turn this 0 into 60.
    h.m_nFrameRate = 0;
    f.Raw(&h, sizeof h);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < width; ++c) {
            BlockRecord b{};
            if (r == 20 && c < 3) {
                b.m_nGraphic = 1;
                // One block for each older team value, so that a single row covers the whole
                // conversion.
                b.m_nPassTeam = (int8_t)c;   // 0, 1, 2
            }
            f.Raw(&b, 16);
        }
    f.I32(4);
    f.U16(2); f.U16(19); f.Character(1, 0);
    // The slots are chosen for their conversions: two kinds that are renumbered, one whose impact
    // changes too, and one with no current counterpart, which ends up as kind 0.
    f.U16(10); f.U16(5); f.Character(5, 7, {{0, Slot(6, 0)}, {1, Slot(4, 15)}, {2, Slot(1, 15)}, {3, Slot(13, 0)}});
    f.U16(11); f.U16(5); f.Character(6, 32);
    f.U16(12); f.U16(5); f.Character(7, 25);
    f.I32(1);
    f.U16(3); f.U16(3); f.Item(2, "hi\r\nthere");
    return f.m_Bytes;
}

}  // namespace

TEST(Legacy, TwentyFourColumnStageBecomesACurrentStage) {
    NewDefaultStage();
    harness::WriteFile("user_data/old.stg3_210", TwentyFourWide());
    ASSERT_TRUE(ReadGlobalStage("user_data\\old.stg3_210", nullptr, true));
    const StageHeader& h = g_StageHeader;
    // 24 columns are widened to 32, a power of two, and the shift of 0 in the file is replaced by
    // the matching 5.
    EXPECT_EQ(h.m_nWidth, 32);
    EXPECT_EQ(h.m_nWidthShift, 5);
    EXPECT_EQ(h.m_nHeight, 21);
    EXPECT_EQ(h.m_nPixelHeight, 672);
    EXPECT_EQ(h.m_nBackground, 3);
    EXPECT_EQ(h.m_nTime, 300);
    EXPECT_EQ(h.m_nFrameRate, 60);
    EXPECT_STREQ(h.m_szBgm, "midi\\x.mid");
    EXPECT_EQ(h.m_nScrollMinX, 0);
    EXPECT_EQ(h.m_nScrollMaxX, 12);
    EXPECT_EQ(h.m_nScrollMinY, 3);
    EXPECT_EQ(h.m_nScrollMaxY, 3);
    EXPECT_EQ(h.m_nHitCheckLevel, 10);
    ASSERT_EQ(g_StageCells.size(), 32u * 21);
    EXPECT_EQ(g_UndoCells.size(), g_StageCells.size());
    // The columns gained by the widening are empty cells, every byte 0 (no invisible walls).
    const StageCell zero{};
    for (int r = 0; r < 21; ++r)
        for (int c = 24; c < 32; ++c) ASSERT_EQ(memcmp(&Cell(c, r), &zero, sizeof zero), 0) << c << "," << r;

    // Block pass teams: 0 -> -1, 1 -> 1, 2 -> 0.
    EXPECT_EQ(Cell(0, 20).m_Block.m_nPassTeam, -1);
    // The values are translated, not shifted by a constant: 1 stays 1 while 0 and 2 change to -1
    // and 0.
    EXPECT_EQ(Cell(1, 20).m_Block.m_nPassTeam, 1);
    EXPECT_EQ(Cell(2, 20).m_Block.m_nPassTeam, 0);

    const CharacterRecord& player = Cell(2, 19).m_Character;
    EXPECT_EQ(player.m_nKind, CHARKIND_PLAYER);
    EXPECT_EQ(player.m_nTeam, 0);
    const CharacterRecord& enemy = Cell(10, 5).m_Character;
    EXPECT_EQ(enemy.m_nKind, CHARKIND_OTHER);
    EXPECT_EQ(enemy.m_nTeam, 1);
    EXPECT_EQ(enemy.m_nSpeed, 3);
    EXPECT_EQ(enemy.m_nFriction, 3);   // a byte the older format lacks keeps its default
    // Groups are renumbered on import: 7 becomes 25, 32 becomes 126 and 25 becomes 1.
    EXPECT_EQ(enemy.m_nGroup, 25);
    EXPECT_EQ(Cell(11, 5).m_Character.m_nGroup, 126);
    EXPECT_EQ(Cell(12, 5).m_Character.m_nGroup, 1);

    // The older kinds 6, 4, 1 and 13 arrive as warp, move A, shot and none. The impact of 15 is
    // kept for the move but becomes 10 for the shot, so its conversion depends on the kind.
    struct SlotCase { int slot, kind, impact; } slots[] = {{0, ACTION_WARP, 0}, {1, ACTION_MOVE_A, 15}, {2, ACTION_SHOT, 10}, {3, 0, 0}};
    for (const SlotCase& s : slots) {
        const ActionEntry& a = enemy.m_Actions[s.slot];
        EXPECT_EQ(a.m_nKind, s.kind) << s.slot;
        EXPECT_EQ(a.m_nImpact, s.impact) << s.slot;
        EXPECT_EQ(a.m_nTeam, -1) << s.slot;
        // Timing and clone speed come through unchanged even in slot 3, whose kind was dropped.
        EXPECT_EQ(a.m_nTiming, 12) << s.slot;
        EXPECT_EQ(a.m_nCloneSpeed, 5) << s.slot;
    }
    // Slot 7 is not in the file, yet it too must have team -1 rather than 0.
    EXPECT_EQ(enemy.m_Actions[7].m_nTeam, -1);

    const ItemRecord& item = Cell(3, 3).m_Item;
    EXPECT_EQ(item.m_nGraphic, 2);
    EXPECT_EQ(item.m_nScore, 4);
    EXPECT_EQ(item.m_nSound, 2);
    EXPECT_STREQ(GetItemMessage(&item), "hi\r\nthere");
    // The builder sets neither of these values, and the import must give "keep" instead of 0,
    // which would be a real value.
    EXPECT_EQ(item.m_nDamage, PARAM_KEEP);
    EXPECT_EQ(item.m_nScrollSpeedY, PARAM_KEEP);

    EXPECT_STREQ(g_szBlockNames[3], "old block");
    EXPECT_STREQ(g_szItemNames[5], "old item");
    EXPECT_STREQ(GetItemMessage(&g_PaletteCells[5].m_Item), "pen");
    // The version of the file that was read is remembered, not replaced by the current one.
    EXPECT_STREQ(g_szFileVersion, "210");
}

TEST(Legacy, RefusedOlderFilesChangeNothing) {
    // Width and shift have to agree: 64 with shift 5 is refused since 1 << 5 is 32, while 64 with
    // 6 is accepted below. A width of 24 with shift 0 also imports, as the first test shows.
    struct Case { const char* what; int width, shift; } cases[] = {{"width 0", 0, 0}, {"width 48", 48, 5}, {"width 64 shift 5", 64, 5},
                                                          {"width 48 with no shift", 48, -1}, {"width 600", 600, 9}};
    for (const Case& c : cases) {
        NewDefaultStage();
        harness::WriteFile("user_data/old.stg3_210", TwentyFourWide(c.width, c.shift));
        StageHeader before = g_StageHeader;
        EXPECT_FALSE(ReadGlobalStage("user_data\\old.stg3_210")) << c.what;
        EXPECT_EQ(memcmp(&before, &g_StageHeader, sizeof before), 0) << c.what;
    }
    NewDefaultStage();
    std::string bytes = TwentyFourWide(64, 6);
    // The result is ignored because some of these cuts still import; what counts is that the
    // reader returns from a file ending at many different places.
    for (size_t cut = 0; cut < bytes.size(); cut += 101) {
        harness::WriteFile("user_data/old.stg3_210", bytes.substr(0, cut));
        ReadGlobalStage("user_data\\old.stg3_210");
    }
    // The complete file must still load after the cut ones, so they may leave nothing behind that
    // hinders a later import.
    harness::WriteFile("user_data/old.stg3_210", bytes);
    EXPECT_TRUE(ReadGlobalStage("user_data\\old.stg3_210"));
    EXPECT_EQ(g_StageHeader.m_nWidth, 64);
}

// The older reader follows the current one's rules: texts keep their stored length, longer
// ones are cut on a character boundary, and a file ending inside its blocks still imports.
TEST(Legacy, EdgeRulesMatchTheCurrentReader) {
    const std::string whole = TwentyFourWide();
    // The file ends with the last item's text of 10 bytes and its slot count.
    const std::string front = whole.substr(0, whole.size() - 4 - 10 - 4);
    // Puts another text into the last item: its length, its bytes and a slot count of zero replace
    // the 18 bytes cut from the end.
    auto withText = [&](const std::string& text) {
        int32_t len = (int32_t)text.size();
        return front + std::string((const char*)&len, 4) + text + std::string(4, '\0');
    };
    // The multibyte character starts at byte 2046, where the cut falls. It must go as a whole,
    // which leaves 2046 letters and a terminating zero, 2047 bytes.
    std::string longText = std::string(2046, 'x') + "表" + std::string(900, 'y');
    // A size of -1 marks the case where a successful import is the whole check. That file has 1000
    // bytes of grid, so it ends halfway through the 63rd block of 16 bytes.
    struct Case { const char* what; std::string bytes; int size; std::string text; } cases[] = {
        {"stored length", withText(std::string("hi\0junk\0more!!!", 16)), 16, "hi"},
        {"long text", withText(longText), 2047, std::string(2046, 'x')},
        // Names, pens' blocks, characters and items (pen 5 with a text of 4), the header.
        {"ends inside the blocks", whole.substr(0, 4 + 3 * 65 * 32 + 65 * 16 + 65 * 25 + 65 * 34 + 4 + 304 + 1000), -1, ""},
    };
    for (const Case& c : cases) {
        NewDefaultStage();
        harness::WriteFile("user_data/old.stg3_210", c.bytes);
        ASSERT_TRUE(ReadGlobalStage("user_data\\old.stg3_210")) << c.what;
        // The item list lies beyond the cut, so there is no text to compare.
        if (c.size < 0) continue;
        const ItemRecord& item = Cell(3, 3).m_Item;
        // The size is the stored 16 bytes although the text reads as "hi": bytes after the first
        // zero still count.
        EXPECT_EQ(GetItemMessageSize(&item), c.size) << c.what;
        EXPECT_EQ(item.m_nMessageLength, c.size) << c.what;
        EXPECT_EQ(std::string(GetItemMessage(&item)), c.text) << c.what;
    }
}

TEST(Legacy, BaseNameFallsBackToTheOlderFile) {
    NewDefaultStage();
    harness::WriteFile("user_data/cave-3.stg3_210", TwentyFourWide());
    // This file holds nothing but three characters, so it could not supply a stage if it were
    // picked over the 210 one.
    harness::WriteFile("user_data/cave-3.stg3_099", "450");
    EXPECT_EQ(LoadStageByBaseName("user_data\\cave-3.stg3k"), 1);
    // The new stage has 15 rows, so 21 proves that the older file was loaded.
    EXPECT_EQ(g_StageHeader.m_nHeight, 21);
}
