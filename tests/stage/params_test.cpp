// Parameter descriptions: the tables checked row by row against their written form, the variant
// look-ups, the field accessors and the value labels.
#include "stage_fixture.h"
#include <cstring>
#include <regex>
#include <sstream>
#include <vector>

using namespace stagetest;

namespace {

// Base rows as written: row | byte | field | name | range | default (| range | default).
const char* kBlockRows = R"rows(| 0 | 0 | `m_nGraphic` | "^ｸﾞﾗﾌｨｯｸ@" | 1..51 | 0 |
| 1 | 1 | `m_nAppearFlag` | "ｼｭﾂｹﾞﾝ^ﾌﾗｸﾞ@" | 0..32 | 0 |
| 2 | 2 | `m_nHitType` | "^ﾀｲﾌﾟ@" | 0..2 | 2 |
| 3 | 3 | `m_nPassTeam` | "ﾑｺｳｾｲﾘｮｸ" | -1..7 | -1 |
| 4 | 4 | `m_bTransparent` | "ﾄｳﾒｲ" | 0..1 | 0 |
| 5 | 5 | `m_nDrawLayer` | "ﾋｮｳｼﾞ^ﾀｲﾌﾟ@" | 0..1 | 0 |
| 6 | 6 | `m_nAction` | "^ｱｸｼｮﾝ@" | 0..6 | 0 |
| 7 | 7 | `m_nActionValue` | "^ｱｸｼｮﾝ@ﾁ" | n/a | 0 |)rows";
// The first range and default belong to column 0 of g_CharacterParams, the second pair to column
// 1, which the tests below use as the base for CHARKIND_OTHER. The row number is the index in the
// table while the byte is the offset in the record, so the two differ: row 0 edits byte 24. The
// mark "(unsigned)" makes the test expect PARAMTYPE_U8. Row 20 has two quoted names, one per
// column; a single name serves both columns.
const char* kCharacterRows = R"rows(| 0 | 24 | `m_nTeam` | "ｾｲﾘｮｸ" | 0..7 | 1 | 0..7 | 2 |
| 1 | 1 | `m_nGraphic` | "^ｸﾞﾗﾌｨｯｸ@" | 1..51 | 1 | 2..51 | 2 |
| 2 | 3 | `m_nAppearFlag` | "ｼｭﾂｹﾞﾝ^ﾌﾗｸﾞ@" | n/a | 0 | 0..32 | 0 |
| 3 | 4 | `m_nGroup` | "^ｸﾞﾙｰﾌﾟ@" | n/a | 0 | 0..126 | 0 |
| 4 | 5 | `m_nBlockMode` | "^ﾌﾞﾛｯｸ@ｶ" | n/a | 0 | 0..1 | 0 |
| 5 | 6 | `m_nSize` | "ｷｮﾀﾞｲｶ" | 1..10 | 1 | 1..10 | 1 |
| 6 | 7 | `m_nTransparent` | "ﾄｳﾒｲ" | 0..1 | 0 | 0..2 | 0 |
| 7 | 8 | `m_nDrawLayer` | "ﾋｮｳｼﾞ^ﾀｲﾌﾟ@" | 0..1 | 0 | 0..1 | 0 |
| 8 | 9 (unsigned) | `m_nHP` | "HP" | 1..255 | 10 | 1..255 | 10 |
| 9 | 10 (unsigned) | `m_nDamage` | "^ﾀﾞﾒｰｼﾞ@" | 0..255 | 0 | 0..255 | 4 |
| 10 | 26 | `m_nImpact` | "ｼｮｳｹﾞｷ" | 0..10 | 0 | 0..10 | 0 |
| 11 | 11 | `m_nCondition` | "ﾅﾜﾊﾞﾘ" | 0..42 | 0 | -2..42 | 0 |
| 12 | 12 | `m_nMovePattern` | "ｲﾄﾞｳ^ﾀｲﾌﾟ@" | n/a | 0 | 0..11 | 0 |
| 13 | 13 | `m_nFlight` | "ﾋｺｳ" | 0..3 | 0 | 0..4 | 0 |
| 14 | 14 | `m_nSpeed` | "^ｽﾋﾟｰﾄﾞ@" | 0..20 | 4 | -20..20 | 1 |
| 15 | 15 | `m_nSubSpeed` | "^ｻﾌﾞｽﾋﾟｰﾄﾞ@" | n/a | 0 | -20..20 | 0 |
| 16 | 16 | `m_nMoveRange` | "ｲﾄﾞｳﾊﾝｲ" | n/a | 0 | 0..10 | 2 |
| 17 | 18 | `m_nCloneCount` | "ﾌﾞﾝｼﾝｽｳ" | n/a | 0 | 0..20 | 0 |
| 18 | 19 | `m_nCloneSpeed` | "ﾌﾞﾝｼﾝｿｸﾄﾞ" | n/a | 0 | -20..20 | 1 |
| 19 | 20 | `m_nCloneRange` | "ﾌﾞﾝｼﾝﾊﾝｲ" | n/a | 0 | 0..10 | 0 |
| 20 | 21 | `m_nInertia` | "ｶﾝｾｲ^ﾀｲﾌﾟ@" / "ｶﾝｾｲ^ﾀｲﾌﾟ" | 0..2 | 0 | n/a | 0 |
| 21 | 22 | `m_nFriction` | "ﾏｻﾂ" | 0..34 | 3 | 0..34 | 3 |
| 22 | 23 | `m_nMaxSpeed` | "^ﾏｯｸｽｽﾋﾟｰﾄﾞ@" | 0..20 | 4 | n/a | 0 |)rows";
// The default -127 is what VariantLookUps expects as PARAM_KEEP for row 11, and it lies outside
// that row's own range of 1..10 on purpose of the check: a default need not be within the limits.
// The limits -126..-126 of row 21 are expected there as PARAM_TEXT. The mark "(text)" makes the
// base test expect PARAMTYPE_TEXT and leave the byte of that row uncompared.
const char* kItemRows = R"rows(| 0 | 0 | `m_nGraphic` | "^ｸﾞﾗﾌｨｯｸ@" | 1..51 | 0 |
| 1 | 1 | `m_nAppearFlag` | "ｼｭﾂｹﾞﾝ^ﾌﾗｸﾞ@" | 0..32 | 0 |
| 2 | 2 | `m_nTakeMode` | "ｼｭﾄｸ" | 0..2 | 0 |
| 3 | 3 | `m_nTransparent` | "ﾄｳﾒｲ" | 0..1 | 0 |
| 4 | 4 | `m_nStageClear` | "^ｽﾃｰｼﾞｸﾘｱ@" | -1..9 | -1 |
| 5 | 5 | `m_nScore` | "^ｽｺｱ@" | 0..10 | 0 |
| 6 | 6 | `m_nFlagOp` | "^ﾌﾗｸﾞ@ﾉｿｳｻﾎｳ" | 0..2 | 0 |
| 7 | 7 | `m_nFlag` | "ｿｳｻｽﾙ^ﾌﾗｸﾞ@" | 0..32 | 0 |
| 8 | 8 | `m_nTimeChange` | "^ﾀｲﾑ@ﾍﾝｶ" | -100..100 | 0 |
| 9 | 9 | `m_nWarpX` | "^ﾜｰﾌﾟ@ｻﾞﾋｮｳX" | -1..127 | -1 |
| 10 | 10 | `m_nWarpY` | "^ﾜｰﾌﾟ@ｻﾞﾋｮｳY" | -1..127 | -1 |
| 11 | 11 | `m_nSize` | "ｷｮﾀﾞｲｶ" | 1..10 | -127 |
| 12 | 12 | `m_nHPChange` | "HPﾍﾝｶ(%)" | -100..100 | 0 |
| 13 | 26 | `m_nDamage` | "^ﾀﾞﾒｰｼﾞ@" | 0..127 | -127 |
| 14 | 27 | `m_nImpact` | "ｼｮｳｹﾞｷ" | 0..10 | -127 |
| 15 | 13 | `m_nFlight` | "ﾋｺｳ" | 0..3 | -127 |
| 16 | 14 | `m_nSpeed` | "^ｽﾋﾟｰﾄﾞ@" | 0..20 | -127 |
| 17 | 28 | `m_nInertia` | "ｶﾝｾｲ^ﾀｲﾌﾟ@" | 0..2 | -127 |
| 18 | 29 | `m_nMaxSpeed` | "^ﾏｯｸｽｽﾋﾟｰﾄﾞ@" | 0..20 | -127 |
| 19 | 15 | `m_nScrollSpeedX` | "ﾖｺ^ｽｸﾛｰﾙ@" | -120..121 | -127 |
| 20 | 30 | `m_nScrollSpeedY` | "ﾀﾃ^ｽｸﾛｰﾙ@" | -120..121 | -127 |
| 21 | 20 (text) | `m_lpszMessage` | "^ﾒｯｾｰｼﾞ@" | -126..-126 | 0 |
| 22 | 25 | `m_nSound` | "ｺｳｶｵﾝ" | 0..16 | 0 |)rows";
// Rows 0 to 22 are the ones the test of the action kinds walks through; rows 23 and 24 hold the
// kind and the key, which are themselves selectors for the other rows. Row 18 is n/a in both
// columns because its limits come from the formation: VariantLookUps expects 0..120, default 30,
// for a shot with formation 2.
const char* kActionRows = R"rows(| 0 | 2 | `m_nCondition` | "ﾅﾜﾊﾞﾘ" | n/a | 0 | -2..42 | 0 |
| 1 | 3 | `m_nTiming` | "^ﾀｲﾐﾝｸﾞ@" | 0..120 | 0 | 0..120 | 0 |
| 2 | 4 | `m_nInterval` | "ｼﾖｳｶﾝｶｸ" | 0..120 | 6 | 0..120 | 20 |
| 3 | 5 | `m_nDuration` | "ｼﾖｳｼﾞｶﾝ" | 1..120 | 1 | 1..120 | 1 |
| 4 | 6 (unsigned) | `m_nCostHP` | "ｼｮｳﾋHP" | 0..255 | 0 | 0..255 | 0 |
| 5 | 26 | `m_nTeam` | "ｾｲﾘｮｸ" | -1..7 | -1 | -1..7 | -1 |
| 6 | 10 | `m_nGraphic` | "^ｸﾞﾗﾌｨｯｸ@" | 0..26 | 0 | 0..26 | 0 |
| 7 | 11 | `m_nSize` | "ｷｮﾀﾞｲｶ" | 1..10 | 1 | 1..10 | 1 |
| 8 | 12 (unsigned) | `m_nDamage` | "^ﾀﾞﾒｰｼﾞ@" | 0..255 | 3 | 0..255 | 3 |
| 9 | 13 | `m_nImpact` | "ｼｮｳｹﾞｷ" | 0..10 | 0 | 0..10 | 0 |
| 10 | 27 | `m_nDropItem` | "ｼｭﾄｸ^ｱｲﾃﾑ@" | 0..64 | 0 | 0..64 | 0 |
| 11 | 14 | `m_nMoveType` | "ｲﾄﾞｳ^ﾀｲﾌﾟ@" | 0..4 | 0 | 0..4 | 0 |
| 12 | 15 | `m_nPenetration` | "ｶﾝﾂｳ" | 0..3 | 0 | 0..3 | 0 |
| 13 | 28 | `m_nPierceCharacters` | "^ｷｬﾗ@ｶﾝﾂｳ" | 0..1 | 0 | 0..1 | 0 |
| 14 | 16 | `m_nSpeed` | "^ｽﾋﾟｰﾄﾞ@" | -20..20 | 8 | -20..20 | 3 |
| 15 | 29 | `m_nRange` | "ﾋｷｮﾘ" | 0..80 | 0 | 0..80 | 0 |
| 16 | 17 | `m_nCount` | "ｶｽﾞ" | 1..127 | 1 | 1..127 | 1 |
| 17 | 18 | `m_nFormation` | "^ﾌｫｰﾒｰｼｮﾝ@" | 0..5 | 0 | 0..5 | 0 |
| 18 | 19 | `m_nFormationParam` | "Fｼﾞｮｳﾎｳ" | n/a | 0 | n/a | 0 |
| 19 | 20 | `m_nDirection` | "ﾑｷ" | 0..5 | 0 | 0..5 | 0 |
| 20 | 21 | `m_nCloneCount` | "ﾌﾞﾝｼﾝｽｳ" | 0..20 | 0 | 0..20 | 0 |
| 21 | 22 | `m_nCloneSpeed` | "ﾌﾞﾝｼﾝｿｸﾄﾞ" | 1..20 | 1 | 1..20 | 1 |
| 22 | 25 | `m_nMaxSpeed` | "^ﾏｯｸｽｽﾋﾟｰﾄﾞ@" | 0..20 | 20 | 0..20 | 20 |
| 23 | 0 | `m_nKind` | "^ｱｸｼｮﾝ@" | 0..13 | 0 | 0..10 | 0 |
| 24 | 1 | `m_nKey` | "ｼﾖｳ^ｷｰ@" | -2..8 | 0 | -1..-1 | -1 |)rows";
// Other characters' rows 13..19 by movement pattern 0..11.
const char* kMovePatternRows = R"rows(| 13 | = | n/a | = | = | = | 1..=, default 1 | 1..=, default 1 | 1..=, default 1 | 1..=, default 1 | = | = | = |
| 14 | n/a | = | = | = | -1..1, default 1 | = | = | -1..1, default 1 | = | = | = | = |
| 15 | n/a | n/a | = | = | = | = | = | = | = | n/a | n/a | default 1 |
| 16 | n/a | n/a | n/a | -1..=, default 3 | = | n/a | -1..=, default 3 | = | = | n/a | n/a | default 4 |
| 17 | n/a | = | = | = | = | = | = | = | = | = | = | = |
| 18 | n/a | = | = | = | n/a | = | = | n/a | = | = | = | = |
| 19 | n/a | n/a | n/a | = | default 1 | n/a | = | default 1 | = | n/a | n/a | = |)rows";
// Action rows by kind: kind | rows not applicable | overrides.
const char* kActionKindRows = R"rows(| 0 `ACTION_NONE` | 0..22 | - |
| 1 `ACTION_SHOT` | 22 | row 5: -1..7 |
| 2 `ACTION_JUMP` | 5..22 | row 2: default 0; row 3: "^ｼﾞｬﾝﾌﾟ@ﾘｮｸ" 1..20, default 7 |
| 3 `ACTION_SUMMON_CHARACTER` | 5, 7..15, 20..22 | row 6: "ｼｮｳｶﾝ^ｷｬﾗ@" 2..64, default 2 |
| 4 `ACTION_SUMMON_ITEM` | 5, 7..15, 20..22 | row 6: "ｼｮｳｶﾝ^ｱｲﾃﾑ@" 1..64, default 1 |
| 5 `ACTION_MOVE_A` | 5..8, 10..18, 20..22 | row 9: "ｲﾄﾞｳﾘｮｳ" 1..20, default 2 |
| 6 `ACTION_MOVE_B` | 5..13, 15..18, 20..22 | row 14: 0..20, default 8 |
| 7 `ACTION_ACCEL_MOVE` | 5..13, 15..18, 20..21 | row 14: 0..20, default 4 |
| 8 `ACTION_WARP` | 5..18, 20..22 | row 3: name "ｲﾄﾞｳﾘｮｳ" (limits and default kept); row 19: highest value 11 |
| 9 `ACTION_TRANSPARENT` | 5..22 | row 1: default 30; row 2: default 60; row 3: default 30 |
| 10 `ACTION_TURN` | 5..22 | - |
| 11 `ACTION_SWORD` | 6, 11..22 | row 2: default 6; row 3: 4..4, default 4; row 5: -1..7; row 8: default 10 |
| 12 `ACTION_LOCK_MOVE_KEYS` | 5..22 | row 2: default 0; row 3: default 1 |
| 13 `ACTION_LOCK_ACTION_KEYS` | 5..22 | row 2: default 0; row 3: default 1 |)rows";

// Splits a written table into rows at the line breaks and into trimmed cells at the bars. Text
// after the last bar of a line is dropped, so a row has to end with a bar, and no cell can contain
// one. A blank line would add a row without cells and upset the row counts that the tests assert,
// which is why the raw strings close right behind their last bar.
std::vector<std::vector<std::string>> Cells(const char* table) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        // Starting behind the opening bar makes cell 0 the row number instead of an empty string:
        // "| 0 | 24 |" gives "0" and "24".
        size_t p = 1;
        while (p < line.size()) {
            size_t q = line.find('|', p);
            if (q == std::string::npos) break;
            std::string c = line.substr(p, q - p);
            // For a cell of spaces both searches return npos. The first erase then empties the
            // string, and npos + 1 wraps to 0, so the second erase is a valid call on an empty
            // string.
            c.erase(0, c.find_first_not_of(' '));
            c.erase(c.find_last_not_of(' ') + 1);
            cells.push_back(c);
            p = q + 1;
        }
        out.push_back(cells);
    }
    return out;
}

// Returns the texts between double quotes, without the quotes and in written order. A cell such as
// "a" / "b" gives two entries, one per column. The caller falls back to entry 0, so a name cell
// needs at least one quoted name.
std::vector<std::string> Quoted(const std::string& s) {
    std::vector<std::string> out;
    std::regex re("\"([^\"]*)\"");
    for (std::sregex_iterator it(s.begin(), s.end(), re), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

// Compares one description with its written limits and default. A range of "n/a" stands for the
// limits 0 and 0, and the default is still compared, so "n/a" does not skip the row.
void ExpectRange(const ParamDesc& d, const std::string& range, const std::string& def, const std::string& where) {
    int lo = 0, hi = 0;
    if (range != "n/a") sscanf(range.c_str(), "%d..%d", &lo, &hi);
    // The written numbers are narrowed to int8_t to match how the limits are held. For 1..255 the
    // highest value is therefore compared as -1; the PARAMTYPE_U8 of the field tells that it means
    // 255.
    EXPECT_EQ(d.m_nMin, (int8_t)lo) << where;
    EXPECT_EQ(d.m_nMax, (int8_t)hi) << where;
    EXPECT_EQ(d.m_nDefault, (int8_t)atoi(def.c_str())) << where;
}

}  // namespace

// Parses the rows of each family, uses the written row number to index the program's table, and
// compares name, limits and default per column. It then asks the accessor of the family for the
// same row in a blank record, so that the description and the field it edits are tied to one
// written line.
TEST(Params, BaseTablesMatchTheirWrittenRows) {
    // The position in this list is the f that picks the table, the accessor and the record in the
    // conditional chains below. A family that is added or moved has to be changed in those chains
    // too.
    struct Family { const char* rows; int columns, count; } families[] = {
        {kBlockRows, 1, BLOCK_PARAM_ROWS}, {kCharacterRows, 2, CHARACTER_PARAM_ROWS},
        {kItemRows, 1, ITEM_PARAM_ROWS}, {kActionRows, 2, ACTION_PARAM_ROWS},
    };
    for (int f = 0; f < 4; ++f) {
        auto table = Cells(families[f].rows);
        // A wrong row count ends the test here, before rows that the program's table may not have
        // are used as an index.
        ASSERT_EQ((int)table.size(), families[f].count);
        for (const auto& c : table) {
            int row = atoi(c[0].c_str());
            int byte = atoi(c[1].c_str());
            std::string where = "family " + std::to_string(f) + " row " + c[0];
            auto names = Quoted(c[3]);
            for (int col = 0; col < families[f].columns; ++col) {
                const ParamDesc& d = f == 0 ? g_BlockParams[row] : f == 1 ? g_CharacterParams[row][col]
                                   : f == 2 ? g_ItemParams[row] : g_ActionParams[row][col];
                // With two quoted names each column has its own; with one, column 1 falls back to
                // entry 0.
                EXPECT_STREQ(d.m_szName, names[col < (int)names.size() ? col : 0].c_str()) << where;
                // The range and default pairs start at cell 4: column 0 reads cells 4 and 5,
                // column 1 reads cells 6 and 7. A row of a family with two columns therefore needs
                // eight cells.
                ExpectRange(d, c[4 + 2 * col], c[5 + 2 * col], where + " column " + std::to_string(col));
            }
            // The field the row edits and its type.
            StageCell cell{};
            void* field = nullptr;
            // The accessor returns the type of the field and writes its address through the first
            // argument. The type is compared even for the text row, whose address is left out
            // further down.
            int type = f == 0 ? GetBlockParameter(&field, &cell.m_Block, row)
                     : f == 1 ? GetCharacterParameter(&field, &cell.m_Character, row)
                     : f == 2 ? GetItemParameter(&field, &cell.m_Item, row)
                              : GetActionParameter(&field, &cell.m_Character.m_Actions[0], row);
            const void* base = f == 0 ? (void*)&cell.m_Block : f == 1 ? (void*)&cell.m_Character
                             : f == 2 ? (void*)&cell.m_Item : (void*)&cell.m_Character.m_Actions[0];
            int expectedType = c[1].find("unsigned") != std::string::npos ? PARAMTYPE_U8
                             : c[1].find("text") != std::string::npos ? PARAMTYPE_TEXT : PARAMTYPE_S8;
            EXPECT_EQ(type, expectedType) << where;
            // For a text row the accessor hands out the message itself, null in this blank record,
            // and not the address of a member. A distance from the start of the record would mean
            // nothing there.
            if (type != PARAMTYPE_TEXT) {
                EXPECT_EQ((const char*)field - (const char*)base, byte) << where;
            }
        }
    }
}

// Builds the expected description from column 1 of the base table and applies what the grid says
// for that pattern, then compares it with what GetParamDesc returns. Since the expectation starts
// from the base row, a change of a base value carries over to the cells that leave it alone.
TEST(Params, MovePatternVariantsMatchTheirWrittenGrid) {
    auto grid = Cells(kMovePatternRows);
    ASSERT_EQ(grid.size(), 7u);
    // An "=" in place of a limit keeps the base limit, while the default has to be written out in
    // this form. Row 16 under pattern 3 reads "-1..=, default 3": the base 0..10, default 2,
    // becomes -1..10, default 3.
    std::regex limits("(-?\\d+|=)\\.\\.(-?\\d+|=), default (-?\\d+)"), onlyDefault("default (-?\\d+)");
    for (const auto& c : grid) {
        int row = atoi(c[0].c_str());
        for (int pattern = 0; pattern < 12; ++pattern) {
            CharacterRecord ch{};
            ch.m_nKind = CHARKIND_OTHER;
            ch.m_nMovePattern = (int8_t)pattern;
            ParamDesc d;
            // Slot 0 asks for the rows of the character itself, so no action entry is needed. The
            // item and block records can be null because this page and slot do not use them.
            GetParamDesc(&d, row, 0, EDITSTATE_CHARPAGE, nullptr, &ch, nullptr, nullptr);
            ParamDesc want = g_CharacterParams[row][1];
            const std::string& v = c[1 + pattern];
            std::smatch m;
            if (v == "n/a") {
                // Not applicable clears the three numbers but keeps the base name, which is
                // compared as well.
                want.m_nMin = want.m_nMax = want.m_nDefault = 0;
            } else if (std::regex_match(v, m, limits)) {
                if (m[1] != "=") want.m_nMin = (int8_t)std::stoi(m[1]);
                if (m[2] != "=") want.m_nMax = (int8_t)std::stoi(m[2]);
                want.m_nDefault = (int8_t)std::stoi(m[3]);
            } else if (std::regex_match(v, m, onlyDefault)) {
                want.m_nDefault = (int8_t)std::stoi(m[1]);
            } else {
                // A cell in none of the known forms stops the test, so a slip in the grid is not
                // taken for an unchanged row.
                ASSERT_EQ(v, "=");
            }
            std::string where = "row " + c[0] + " pattern " + std::to_string(pattern);
            EXPECT_STREQ(d.m_szName, want.m_szName) << where;
            EXPECT_EQ(d.m_nMin, want.m_nMin) << where;
            EXPECT_EQ(d.m_nMax, want.m_nMax) << where;
            EXPECT_EQ(d.m_nDefault, want.m_nDefault) << where;
        }
    }
}

// Reads from each written line which rows the kind switches off and which it overrides, then asks
// for rows 0 to 22 in both columns. Rows switched off must be zero, and rows not mentioned must
// equal the base table. The values of overridden rows are not compared here; VariantLookUps covers
// a selection of them.
TEST(Params, ActionKindsMakeTheirWrittenRowsNotApplicable) {
    auto kinds = Cells(kActionKindRows);
    ASSERT_EQ(kinds.size(), (size_t)ACTION_KIND_COUNT);
    for (const auto& c : kinds) {
        int kind = atoi(c[0].c_str());
        // One flag per row from 0 to 22. The numbers parsed from the text index these vectors
        // directly, so the written lists must stay within that range.
        std::vector<bool> na(23, false), overridden(23, false);
        std::istringstream list(c[1]);
        std::string part;
        while (std::getline(list, part, ',')) {
            int a = 0, b = -1;
            // A part is a span or a single row. "7..15" fills both numbers, while "5" fills one,
            // and b then takes the value of a so that the loop marks just row 5.
            if (sscanf(part.c_str(), " %d..%d", &a, &b) < 2) b = a;
            for (int r = a; r <= b; ++r) na[r] = true;
        }
        // The colon is part of the pattern, so that only the row number heading an override is
        // picked up and not a number from its limits. Kind 2 gives rows 2 and 3.
        std::regex rowRef("row (\\d+):");
        for (std::sregex_iterator it(c[2].begin(), c[2].end(), rowRef), end; it != end; ++it)
            overridden[std::stoi((*it)[1])] = true;
        for (int row = 0; row < 23; ++row) {
            for (int column = 0; column < 2; ++column) {
                CharacterRecord ch{};
                ch.m_nKind = column ? CHARKIND_OTHER : CHARKIND_NONE;
                ActionEntry a{};
                a.m_nKind = (int8_t)kind;
                // Key -1 keeps the timing in row 1 at its base values. A key of 0 would not do for
                // every record: VariantLookUps shows it making the timing of a player's slot not
                // applicable.
                a.m_nKey = -1;
                a.m_nFormation = 4;   // the formation that leaves row 18 not applicable
                ParamDesc d;
                GetParamDesc(&d, row, 1, EDITSTATE_CHARPAGE, nullptr, &ch, nullptr, &a);
                std::string where = "kind " + c[0] + " row " + std::to_string(row);
                if (na[row]) {
                    EXPECT_EQ(d.m_nMin, 0) << where;
                    EXPECT_EQ(d.m_nMax, 0) << where;
                    EXPECT_EQ(d.m_nDefault, 0) << where;
                } else if (!overridden[row] && row != 18) {
                    const ParamDesc& base = g_ActionParams[row][column];
                    // The whole structure is compared, including the bytes behind the end of the
                    // name, so an unchanged row has to come back as a complete copy of the table
                    // entry.
                    EXPECT_EQ(memcmp(&d, &base, sizeof d), 0) << where;
                }
            }
        }
    }
}

TEST(Params, VariantLookUps) {
    // The fields from charKind to key are the selectors that can change a row. Slot 0 asks for the
    // record's own rows and a higher slot for those of an action. The cases also cover selectors
    // outside their tables: block action 99 gives zero limits, whereas action kind 77 falls back
    // to the base row, -20..20 with default 3.
    struct Case {
        const char* what;
        int page, row, slot;
        int charKind, movePattern, inertia, blockAction, actionKind, formation, key;
        const char* name;   // null: name not checked
        int min, max, def;
    } cases[] = {
        {"block jump", EDITSTATE_BLOCKPAGE, 7, 0, 0, 0, 0, 1, 0, 0, 0, "^ｼﾞｬﾝﾌﾟ@ﾘｮｸ", 1, 20, 7},
        {"block slowdown", EDITSTATE_BLOCKPAGE, 7, 0, 0, 0, 0, 4, 0, 0, 0, "^ｽﾋﾟｰﾄﾞ@/", 2, 5, 2},
        {"block without action", EDITSTATE_BLOCKPAGE, 7, 0, 0, 0, 0, 2, 0, 0, 0, "^ｱｸｼｮﾝ@ﾁ", 0, 0, 0},
        {"block action outside its table", EDITSTATE_BLOCKPAGE, 7, 0, 0, 0, 0, 99, 0, 0, 0, "^ｱｸｼｮﾝ@ﾁ", 0, 0, 0},
        {"stationary: no speed", EDITSTATE_CHARPAGE, 14, 0, 2, 0, 0, 0, 0, 0, 0, "^ｽﾋﾟｰﾄﾞ@", 0, 0, 0},
        {"boss sub-speed", EDITSTATE_CHARPAGE, 15, 0, 2, 11, 0, 0, 0, 0, 0, nullptr, -20, 20, 1},
        {"boss range", EDITSTATE_CHARPAGE, 16, 0, 2, 11, 0, 0, 0, 0, 0, nullptr, 0, 10, 4},
        {"player: no variant by pattern", EDITSTATE_CHARPAGE, 14, 0, 1, 0, 0, 0, 0, 0, 0, nullptr, 0, 20, 4},
        {"player max speed, inertia 0", EDITSTATE_CHARPAGE, 22, 0, 1, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0},
        {"player max speed, inertia 2", EDITSTATE_CHARPAGE, 22, 0, 1, 0, 2, 0, 0, 0, 0, nullptr, 0, 20, 4},
        {"player slot keyed timing", EDITSTATE_CHARPAGE, 1, 1, 1, 0, 0, 0, 1, 0, 0, "^ﾀｲﾐﾝｸﾞ@", 0, 0, 0},
        {"player slot auto timing", EDITSTATE_CHARPAGE, 1, 1, 1, 0, 0, 0, 1, 0, -2, nullptr, 0, 120, 0},
        {"other slot timing", EDITSTATE_CHARPAGE, 1, 1, 2, 0, 0, 0, 1, 0, -1, nullptr, 0, 120, 0},
        {"item slot keyed timing", EDITSTATE_ITEMPAGE, 1, 5, 0, 0, 0, 0, 1, 0, 8, "^ﾀｲﾐﾝｸﾞ@", 0, 0, 0},
        {"empty slot", EDITSTATE_CHARPAGE, 14, 1, 2, 0, 0, 0, 0, 0, -1, nullptr, 0, 0, 0},
        {"shot, angle formation", EDITSTATE_CHARPAGE, 18, 1, 2, 0, 0, 0, 1, 2, -1, "ｶｸﾄﾞ", 0, 120, 30},
        {"jump, formation ignored", EDITSTATE_CHARPAGE, 18, 1, 2, 0, 0, 0, 2, 2, -1, nullptr, 0, 0, 0},
        {"summon, rows formation", EDITSTATE_ITEMPAGE, 18, 1, 0, 0, 0, 0, 3, 3, 0, "ﾚﾂﾉｶｽﾞ", 1, 7, 1},
        {"warp renames duration", EDITSTATE_CHARPAGE, 3, 1, 2, 0, 0, 0, 8, 0, -1, "ｲﾄﾞｳﾘｮｳ", 1, 120, 1},
        {"warp direction", EDITSTATE_CHARPAGE, 19, 1, 2, 0, 0, 0, 8, 0, -1, nullptr, 0, 11, 0},
        {"sword duration", EDITSTATE_CHARPAGE, 3, 1, 1, 0, 0, 0, 11, 0, -2, nullptr, 4, 4, 4},
        {"kind outside its table", EDITSTATE_CHARPAGE, 14, 1, 2, 0, 0, 0, 77, 0, -1, nullptr, -20, 20, 3},
        {"other key", EDITSTATE_CHARPAGE, 24, 1, 2, 0, 0, 0, 0, 0, -1, nullptr, -1, -1, -1},
        {"item keep", EDITSTATE_ITEMPAGE, 11, 0, 0, 0, 0, 0, 0, 0, 0, "ｷｮﾀﾞｲｶ", 1, 10, PARAM_KEEP},
        {"item message", EDITSTATE_ITEMPAGE, 21, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, PARAM_TEXT, PARAM_TEXT, 0},
    };
    for (const Case& c : cases) {
        // The records are built anew for each case, so a selector set by one case cannot leak into
        // the next.
        BlockRecord b{};
        b.m_nAction = (int8_t)c.blockAction;
        CharacterRecord ch{};
        ch.m_nKind = (int8_t)c.charKind;
        ch.m_nMovePattern = (int8_t)c.movePattern;
        ch.m_nInertia = (int8_t)c.inertia;
        ItemRecord item{};
        ActionEntry a{};
        a.m_nKind = (int8_t)c.actionKind;
        a.m_nFormation = (int8_t)c.formation;
        a.m_nKey = (int8_t)c.key;
        ParamDesc d{};
        GetParamDesc(&d, c.row, c.slot, c.page, &b, &ch, &item, &a);
        if (c.name) {
            EXPECT_STREQ(d.m_szName, c.name) << c.what;
        }
        EXPECT_EQ(d.m_nMin, c.min) << c.what;
        EXPECT_EQ(d.m_nMax, c.max) << c.what;
        EXPECT_EQ(d.m_nDefault, c.def) << c.what;
    }
    // Another page or a row outside the family leaves the output alone.
    ParamDesc d{};
    // The marker shows whether a refused call wrote anything. The calls use an unknown page, row
    // 25 where the action rows end at 24, and row 8 where the block rows end at 7. They pass null
    // records, so a refusal must not depend on reading one.
    strcpy(d.m_szName, "untouched");
    GetParamDesc(&d, 0, 0, 7, nullptr, nullptr, nullptr, nullptr);
    GetParamDesc(&d, 25, 1, EDITSTATE_ITEMPAGE, nullptr, nullptr, nullptr, nullptr);
    GetParamDesc(&d, 8, 0, EDITSTATE_BLOCKPAGE, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(d.m_szName, "untouched");
}

TEST(Params, DefaultsAloneFollowTheWholeDescriptions) {
    // Every row of every page under every selector value in and around its table.
    auto same = [](int row, int slot, int page, const BlockRecord* b, const CharacterRecord* ch, const ActionEntry* a) {
        // The shortcut GetParamDefault must agree with the default that GetParamDesc puts into the
        // full description, so a variant added to one of them has to be added to the other.
        ParamDesc d{};
        GetParamDesc(&d, row, slot, page, b, ch, nullptr, a);
        return GetParamDefault(row, slot, page, b, ch, a) == d.m_nDefault;
    };
    // The actions run from -1 to 7, one step past both ends of the written range 0..6, to include
    // the fallback for unknown values.
    for (int row = 0; row < BLOCK_PARAM_ROWS; ++row)
        for (int action = -1; action <= 7; ++action) {
            BlockRecord b{};
            b.m_nAction = (int8_t)action;
            EXPECT_TRUE(same(row, 0, EDITSTATE_BLOCKPAGE, &b, nullptr, nullptr)) << row << " " << action;
        }
    for (int kind = 0; kind <= 3; ++kind)
        for (int row = 0; row < CHARACTER_PARAM_ROWS; ++row)
            for (int pattern = -1; pattern <= 12; ++pattern)
                for (int inertia = -1; inertia <= 3; ++inertia) {
                    CharacterRecord ch{};
                    ch.m_nKind = (int8_t)kind;
                    ch.m_nMovePattern = (int8_t)pattern;
                    ch.m_nInertia = (int8_t)inertia;
                    EXPECT_TRUE(same(row, 0, EDITSTATE_CHARPAGE, nullptr, &ch, nullptr)) << row << " " << kind;
                }
    // Item rows are asked for without a record, as their descriptions depend on no selector.
    for (int row = 0; row < ITEM_PARAM_ROWS; ++row) EXPECT_TRUE(same(row, 0, EDITSTATE_ITEMPAGE, nullptr, nullptr, nullptr));
    // The pages, kinds, rows, actions, formations and keys multiply to 2 * 4 * 25 * 16 * 8 * 13 =
    // 332800 combinations. That is why this part uses ASSERT_TRUE: it stops at the first mismatch
    // instead of reporting thousands.
    for (int page : {EDITSTATE_CHARPAGE, EDITSTATE_ITEMPAGE})
        for (int kind = 0; kind <= 3; ++kind)
            for (int row = 0; row < ACTION_PARAM_ROWS; ++row)
                for (int action = -1; action <= ACTION_KIND_COUNT; ++action)
                    for (int formation = -1; formation <= 6; ++formation)
                        for (int key = -3; key <= 9; ++key) {
                            CharacterRecord ch{};
                            ch.m_nKind = (int8_t)kind;
                            ActionEntry a{};
                            a.m_nKind = (int8_t)action;
                            a.m_nFormation = (int8_t)formation;
                            a.m_nKey = (int8_t)key;
                            ASSERT_TRUE(same(row, 1, page, nullptr, &ch, &a)) << page << " " << row << " " << action;
                        }
}

TEST(Params, AccessorsAndStores) {
    ActionEntry a{};
    void* field = &a;
    // Row 25 is one past the last action row. The accessor returns 0 and leaves the pointer as it
    // was, so a caller has to look at the result before using the field.
    EXPECT_EQ(GetActionParameter(&field, &a, 25), 0);
    EXPECT_EQ(field, (void*)&a);
    ItemRecord item{};
    // A record without a message still reports the text type, but with a null field, so the type
    // alone does not mean there is text to read.
    EXPECT_EQ(GetItemParameter(&field, &item, ITEM_MESSAGE_ROW), PARAMTYPE_TEXT);
    EXPECT_EQ(field, nullptr);
    SetItemMessage(&item, "hi");
    GetItemParameter(&field, &item, ITEM_MESSAGE_ROW);
    EXPECT_STREQ((const char*)field, "hi");
    // Text cannot be stored as a number and is refused with 0. The call has to come before
    // FreeItemMessage, because field still points to the message.
    EXPECT_EQ(StoreParameterValue(field, 5, PARAMTYPE_TEXT), 0);
    FreeItemMessage(&item);

    // The value is cut to one byte before it is widened to the field. As PARAMTYPE_U32, 0x1234 is
    // stored as 0x34; as PARAMTYPE_S32, 200 becomes the byte 0xC8, which is -56, and is stored as
    // 0xFFFFFFC8.
    struct Case { int type, value; int64_t bytes; int width; } cases[] = {
        {PARAMTYPE_S8, -1, 0xFF, 1}, {PARAMTYPE_U8, 255, 0xFF, 1}, {PARAMTYPE_S16, -1, 0xFFFF, 2},
        {PARAMTYPE_S32, -1, 0xFFFFFFFF, 4}, {PARAMTYPE_U32, 0x1234, 0x34, 4}, {PARAMTYPE_S32, 200, 0xFFFFFFC8, 4},
    };
    for (const Case& c : cases) {
        uint8_t buf[8];
        // The fill pattern reveals a store that is too wide: the byte right behind the field must
        // still be 0xAA. The widest field has 4 bytes, so that byte lies within the buffer.
        memset(buf, 0xAA, sizeof buf);
        EXPECT_EQ(StoreParameterValue(buf, c.value, c.type), 1);
        uint64_t got = 0;
        // Copying the field into the low bytes of a zeroed 64-bit number gives its value without
        // sign extension, which relies on a little-endian machine.
        memcpy(&got, buf, (size_t)c.width);
        EXPECT_EQ((int64_t)got, c.bytes) << c.type << " " << c.value;
        EXPECT_EQ(buf[c.width], 0xAA);
    }
}

TEST(Params, ValueLabels) {
    // The list index is the row number of the family's base table, and the capacity is the array
    // size for that family. Many cases sit at the ends of a run of labels: for row 3, values 6 and
    // 65 enclose one run and 66 and 125 the next, so a label missing in between would shift the
    // later ones and show up.
    struct Case { const ValueLabel* list; int capacity, value; const char* label; } cases[] = {
        {g_CharacterValueLabels[3], 128, 0, "ﾅｼ-ｶﾞﾒﾝﾅｲA"},
        {g_CharacterValueLabels[3], 128, 6, "1-ｶﾞﾒﾝﾅｲA"},
        {g_CharacterValueLabels[3], 128, 65, "20-YｶﾞﾒﾝﾅｲA"},
        {g_CharacterValueLabels[3], 128, 66, "1-ｶﾞﾒﾝﾅｲB"},
        {g_CharacterValueLabels[3], 128, 125, "20-YｶﾞﾒﾝﾅｲB"},
        {g_CharacterValueLabels[3], 128, 126, "ﾅｼ-^ｵｰﾙ@"},
        {g_CharacterValueLabels[11], 128, 1, "0^ﾌﾞﾛｯｸ@A"},
        {g_CharacterValueLabels[11], 128, 22, "10^ﾌﾞﾛｯｸ@B"},
        {g_CharacterValueLabels[11], 128, 23, "ﾏｴ1^ﾌﾞﾛｯｸ@A"},
        {g_CharacterValueLabels[11], 128, 42, "ﾏｴ10^ﾌﾞﾛｯｸ@B"},
        {g_ActionValueLabels[0], 47, -2, "ﾉｯﾀﾄｷB"},
        {g_CharacterValueLabels[8], 128, 255, "ﾑﾃｷ"},
        {g_CharacterValueLabels[8], 128, 10, nullptr},
        {g_CharacterValueLabels[16], 128, 10, "10^ﾌﾞﾛｯｸ@"},
        {g_ActionValueLabels[24], 47, 8, "^ｱｸｼｮﾝ@D(ﾂｲｶ)"},
        {g_ItemValueLabels[11], 18, PARAM_KEEP, "ｿﾉﾏﾏ"},
        {g_ItemValueLabels[11], 18, 10, "100ﾊﾞｲ"},
        {g_ItemValueLabels[4], 18, 9, "^ｽﾃｰｼﾞ@9ﾍ"},
        {g_ItemValueLabels[22], 18, 16, "^ｴﾗｰ@"},
        {g_BlockValueLabels[6], 9, 6, "ﾐｷﾞｲﾄﾞｳ"},
    };
    for (const Case& c : cases) {
        const char* got = FindValueLabel(c.list, c.capacity, c.value);
        // A null label means that the value has no text of its own, such as 10 in row 8, where 255
        // does have one. Callers must be ready for a null result.
        if (!c.label) {
            EXPECT_EQ(got, nullptr) << c.value;
        } else {
            ASSERT_NE(got, nullptr) << c.label;
            EXPECT_STREQ(got, c.label);
        }
    }
    EXPECT_EQ(g_ItemSoundEffects[0], -1);
    EXPECT_EQ(g_ItemSoundEffects[12], 27);
}
