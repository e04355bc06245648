// Parameter descriptions, their variants by record values, the row accessors and the value labels.
#include "stage/params.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
// U in a numeric field of a variant entry tells Apply to leave the base value there, and an empty
// name likewise keeps the base name. A variant therefore spells out only what differs: {"", U, U,
// 30} changes the default alone. In a base table U has no such meaning, because Set copies the
// entry whole.
constexpr int8_t U = PARAM_UNCHANGED;
constexpr int8_t B255 = -1;   // 255 in an unsigned row
}  // namespace

// A variant entry that keeps the whole base entry, and one that makes the row not apply.
#define KEEP {"", U, U, U}
// The name is empty, so Apply keeps the base name and only forces range and default to 0. An NA
// row still has a description, with 0 as its one value.
#define NA {"", 0, 0, 0}

// Entries are name, minimum, maximum, default, and the index is the row number used by the
// accessors and label tables too, so a row can't be moved here alone. The default is not held to
// the range: row 0 allows 1..51 but defaults to 0.
const ParamDesc g_BlockParams[BLOCK_PARAM_ROWS] = {
    {"^ｸﾞﾗﾌｨｯｸ@", 1, 51, 0},
    {"ｼｭﾂｹﾞﾝ^ﾌﾗｸﾞ@", 0, 32, 0},
    {"^ﾀｲﾌﾟ@", 0, 2, 2},
    {"ﾑｺｳｾｲﾘｮｸ", -1, 7, -1},
    {"ﾄｳﾒｲ", 0, 1, 0},
    {"ﾋｮｳｼﾞ^ﾀｲﾌﾟ@", 0, 1, 0},
    {"^ｱｸｼｮﾝ@", 0, 6, 0},
    {"^ｱｸｼｮﾝ@ﾁ", 0, 0, 0},
};

// Block row 7 by block action.
const ParamDesc g_BlockActionValueParams[7] = {
    NA,
    {"^ｼﾞｬﾝﾌﾟ@ﾘｮｸ", 1, 20, 7},
    NA,
    {"^ｽﾋﾟｰﾄﾞ@X", 2, 5, 2},
    {"^ｽﾋﾟｰﾄﾞ@/", 2, 5, 2},
    {"^ｽﾋﾟｰﾄﾞ@", 1, 20, 3},
    {"^ｽﾋﾟｰﾄﾞ@", 1, 20, 3},
};

// Column 1 is for characters of kind CHARKIND_OTHER; every other kind, and a null record, reads
// column 0. A row with 0, 0, 0 in column 0 holds only the value 0 for the player.
const ParamDesc g_CharacterParams[CHARACTER_PARAM_ROWS][2] = {
    {{"ｾｲﾘｮｸ", 0, 7, 1}, {"ｾｲﾘｮｸ", 0, 7, 2}},
    {{"^ｸﾞﾗﾌｨｯｸ@", 1, 51, 1}, {"^ｸﾞﾗﾌｨｯｸ@", 2, 51, 2}},
    {{"ｼｭﾂｹﾞﾝ^ﾌﾗｸﾞ@", 0, 0, 0}, {"ｼｭﾂｹﾞﾝ^ﾌﾗｸﾞ@", 0, 32, 0}},
    {{"^ｸﾞﾙｰﾌﾟ@", 0, 0, 0}, {"^ｸﾞﾙｰﾌﾟ@", 0, 126, 0}},
    {{"^ﾌﾞﾛｯｸ@ｶ", 0, 0, 0}, {"^ﾌﾞﾛｯｸ@ｶ", 0, 1, 0}},
    {{"ｷｮﾀﾞｲｶ", 1, 10, 1}, {"ｷｮﾀﾞｲｶ", 1, 10, 1}},
    {{"ﾄｳﾒｲ", 0, 1, 0}, {"ﾄｳﾒｲ", 0, 2, 0}},
    {{"ﾋｮｳｼﾞ^ﾀｲﾌﾟ@", 0, 1, 0}, {"ﾋｮｳｼﾞ^ﾀｲﾌﾟ@", 0, 1, 0}},
    {{"HP", 1, B255, 10}, {"HP", 1, B255, 10}},
    {{"^ﾀﾞﾒｰｼﾞ@", 0, B255, 0}, {"^ﾀﾞﾒｰｼﾞ@", 0, B255, 4}},
    {{"ｼｮｳｹﾞｷ", 0, 10, 0}, {"ｼｮｳｹﾞｷ", 0, 10, 0}},
    {{"ﾅﾜﾊﾞﾘ", 0, 42, 0}, {"ﾅﾜﾊﾞﾘ", -2, 42, 0}},
    {{"ｲﾄﾞｳ^ﾀｲﾌﾟ@", 0, 0, 0}, {"ｲﾄﾞｳ^ﾀｲﾌﾟ@", 0, 11, 0}},
    {{"ﾋｺｳ", 0, 3, 0}, {"ﾋｺｳ", 0, 4, 0}},
    {{"^ｽﾋﾟｰﾄﾞ@", 0, 20, 4}, {"^ｽﾋﾟｰﾄﾞ@", -20, 20, 1}},
    {{"^ｻﾌﾞｽﾋﾟｰﾄﾞ@", 0, 0, 0}, {"^ｻﾌﾞｽﾋﾟｰﾄﾞ@", -20, 20, 0}},
    {{"ｲﾄﾞｳﾊﾝｲ", 0, 0, 0}, {"ｲﾄﾞｳﾊﾝｲ", 0, 10, 2}},
    {{"ﾌﾞﾝｼﾝｽｳ", 0, 0, 0}, {"ﾌﾞﾝｼﾝｽｳ", 0, 20, 0}},
    {{"ﾌﾞﾝｼﾝｿｸﾄﾞ", 0, 0, 0}, {"ﾌﾞﾝｼﾝｿｸﾄﾞ", -20, 20, 1}},
    {{"ﾌﾞﾝｼﾝﾊﾝｲ", 0, 0, 0}, {"ﾌﾞﾝｼﾝﾊﾝｲ", 0, 10, 0}},
    {{"ｶﾝｾｲ^ﾀｲﾌﾟ@", 0, 2, 0}, {"ｶﾝｾｲ^ﾀｲﾌﾟ", 0, 0, 0}},
    {{"ﾏｻﾂ", 0, 34, 3}, {"ﾏｻﾂ", 0, 34, 3}},
    {{"^ﾏｯｸｽｽﾋﾟｰﾄﾞ@", 0, 20, 4}, {"^ﾏｯｸｽｽﾋﾟｰﾄﾞ@", 0, 0, 0}},
};

// Other characters' rows 13..19 by movement pattern 0..11.
#define D1 {"", 1, U, 1}
#define PM1 {"", -1, 1, 1}
#define R3 {"", -1, U, 3}
// The first index is the row minus 13, the second the pattern. For example row 16 with pattern 3
// meets R3: the base 0..10 with default 2 becomes -1..10 with default 3.
const ParamDesc g_MovePatternParams[7][12] = {
    {KEEP, NA, KEEP, KEEP, KEEP, D1, D1, D1, D1, KEEP, KEEP, KEEP},
    {NA, KEEP, KEEP, KEEP, PM1, KEEP, KEEP, PM1, KEEP, KEEP, KEEP, KEEP},
    {NA, NA, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, NA, NA, {"", U, U, 1}},
    {NA, NA, NA, R3, KEEP, NA, R3, KEEP, KEEP, NA, NA, {"", U, U, 4}},
    {NA, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP},
    {NA, KEEP, KEEP, KEEP, NA, KEEP, KEEP, NA, KEEP, KEEP, KEEP, KEEP},
    {NA, NA, NA, KEEP, {"", U, U, 1}, NA, KEEP, {"", U, U, 1}, KEEP, NA, NA, KEEP},
};
#undef D1
#undef PM1
#undef R3

// The player's row 22 by inertia type.
const ParamDesc g_PlayerMaxSpeedParams[3] = {NA, KEEP, KEEP};

// PARAM_KEEP as a default often lies outside the minimum and maximum beside it, so a range check
// on these rows has to let it through separately. The entry with PARAM_TEXT for both limits is
// text, not a number.
const ParamDesc g_ItemParams[ITEM_PARAM_ROWS] = {
    {"^ｸﾞﾗﾌｨｯｸ@", 1, 51, 0},
    {"ｼｭﾂｹﾞﾝ^ﾌﾗｸﾞ@", 0, 32, 0},
    {"ｼｭﾄｸ", 0, 2, 0},
    {"ﾄｳﾒｲ", 0, 1, 0},
    {"^ｽﾃｰｼﾞｸﾘｱ@", -1, 9, -1},
    {"^ｽｺｱ@", 0, 10, 0},
    {"^ﾌﾗｸﾞ@ﾉｿｳｻﾎｳ", 0, 2, 0},
    {"ｿｳｻｽﾙ^ﾌﾗｸﾞ@", 0, 32, 0},
    {"^ﾀｲﾑ@ﾍﾝｶ", -100, 100, 0},
    {"^ﾜｰﾌﾟ@ｻﾞﾋｮｳX", -1, 127, -1},
    {"^ﾜｰﾌﾟ@ｻﾞﾋｮｳY", -1, 127, -1},
    {"ｷｮﾀﾞｲｶ", 1, 10, PARAM_KEEP},
    {"HPﾍﾝｶ(%)", -100, 100, 0},
    {"^ﾀﾞﾒｰｼﾞ@", 0, 127, PARAM_KEEP},
    {"ｼｮｳｹﾞｷ", 0, 10, PARAM_KEEP},
    {"ﾋｺｳ", 0, 3, PARAM_KEEP},
    {"^ｽﾋﾟｰﾄﾞ@", 0, 20, PARAM_KEEP},
    {"ｶﾝｾｲ^ﾀｲﾌﾟ@", 0, 2, PARAM_KEEP},
    {"^ﾏｯｸｽｽﾋﾟｰﾄﾞ@", 0, 20, PARAM_KEEP},
    {"ﾖｺ^ｽｸﾛｰﾙ@", -120, 121, PARAM_KEEP},
    {"ﾀﾃ^ｽｸﾛｰﾙ@", -120, 121, PARAM_KEEP},
    {"^ﾒｯｾｰｼﾞ@", PARAM_TEXT, PARAM_TEXT, 0},
    {"ｺｳｶｵﾝ", 0, 16, 0},
};

// Action slot rows: column 0 = the player's and items' slots, 1 = other characters' slots.
const ParamDesc g_ActionParams[ACTION_PARAM_ROWS][2] = {
    {{"ﾅﾜﾊﾞﾘ", 0, 0, 0}, {"ﾅﾜﾊﾞﾘ", -2, 42, 0}},
    {{"^ﾀｲﾐﾝｸﾞ@", 0, 120, 0}, {"^ﾀｲﾐﾝｸﾞ@", 0, 120, 0}},
    {{"ｼﾖｳｶﾝｶｸ", 0, 120, 6}, {"ｼﾖｳｶﾝｶｸ", 0, 120, 20}},
    {{"ｼﾖｳｼﾞｶﾝ", 1, 120, 1}, {"ｼﾖｳｼﾞｶﾝ", 1, 120, 1}},
    {{"ｼｮｳﾋHP", 0, B255, 0}, {"ｼｮｳﾋHP", 0, B255, 0}},
    {{"ｾｲﾘｮｸ", -1, 7, -1}, {"ｾｲﾘｮｸ", -1, 7, -1}},
    {{"^ｸﾞﾗﾌｨｯｸ@", 0, 26, 0}, {"^ｸﾞﾗﾌｨｯｸ@", 0, 26, 0}},
    {{"ｷｮﾀﾞｲｶ", 1, 10, 1}, {"ｷｮﾀﾞｲｶ", 1, 10, 1}},
    {{"^ﾀﾞﾒｰｼﾞ@", 0, B255, 3}, {"^ﾀﾞﾒｰｼﾞ@", 0, B255, 3}},
    {{"ｼｮｳｹﾞｷ", 0, 10, 0}, {"ｼｮｳｹﾞｷ", 0, 10, 0}},
    {{"ｼｭﾄｸ^ｱｲﾃﾑ@", 0, 64, 0}, {"ｼｭﾄｸ^ｱｲﾃﾑ@", 0, 64, 0}},
    {{"ｲﾄﾞｳ^ﾀｲﾌﾟ@", 0, 4, 0}, {"ｲﾄﾞｳ^ﾀｲﾌﾟ@", 0, 4, 0}},
    {{"ｶﾝﾂｳ", 0, 3, 0}, {"ｶﾝﾂｳ", 0, 3, 0}},
    {{"^ｷｬﾗ@ｶﾝﾂｳ", 0, 1, 0}, {"^ｷｬﾗ@ｶﾝﾂｳ", 0, 1, 0}},
    {{"^ｽﾋﾟｰﾄﾞ@", -20, 20, 8}, {"^ｽﾋﾟｰﾄﾞ@", -20, 20, 3}},
    {{"ﾋｷｮﾘ", 0, 80, 0}, {"ﾋｷｮﾘ", 0, 80, 0}},
    {{"ｶｽﾞ", 1, 127, 1}, {"ｶｽﾞ", 1, 127, 1}},
    {{"^ﾌｫｰﾒｰｼｮﾝ@", 0, 5, 0}, {"^ﾌｫｰﾒｰｼｮﾝ@", 0, 5, 0}},
    {{"Fｼﾞｮｳﾎｳ", 0, 0, 0}, {"Fｼﾞｮｳﾎｳ", 0, 0, 0}},
    {{"ﾑｷ", 0, 5, 0}, {"ﾑｷ", 0, 5, 0}},
    {{"ﾌﾞﾝｼﾝｽｳ", 0, 20, 0}, {"ﾌﾞﾝｼﾝｽｳ", 0, 20, 0}},
    {{"ﾌﾞﾝｼﾝｿｸﾄﾞ", 1, 20, 1}, {"ﾌﾞﾝｼﾝｿｸﾄﾞ", 1, 20, 1}},
    {{"^ﾏｯｸｽｽﾋﾟｰﾄﾞ@", 0, 20, 20}, {"^ﾏｯｸｽｽﾋﾟｰﾄﾞ@", 0, 20, 20}},
    {{"^ｱｸｼｮﾝ@", 0, 13, 0}, {"^ｱｸｼｮﾝ@", 0, 10, 0}},
    {{"ｼﾖｳ^ｷｰ@", -2, 8, 0}, {"ｼﾖｳ^ｷｰ@", -1, -1, -1}},
};

// Action rows 0..22 by action kind, as rules over row ranges applied in order to a table whose
// every entry keeps its base entry.
namespace {
// nLast is inclusive, and desc replaces the table entry as a whole. The merge with the base entry
// happens later, in Apply.
struct KindRule {
    int nKind, nFirst, nLast;
    ParamDesc desc;
};
// The ranges listed for one kind do not overlap. If two did, the later rule would win outright,
// without merging. Rows that no rule names keep the base entry, such as row 22 for
// ACTION_ACCEL_MOVE, whose last range stops at 21.
constexpr KindRule kKindRules[] = {
    {ACTION_NONE, 0, 22, NA},
    {ACTION_SHOT, 22, 22, NA},
    {ACTION_SHOT, 5, 5, {"", -1, 7, U}},
    {ACTION_JUMP, 5, 22, NA},
    {ACTION_JUMP, 2, 2, {"", U, U, 0}},
    {ACTION_JUMP, 3, 3, {"^ｼﾞｬﾝﾌﾟ@ﾘｮｸ", 1, 20, 7}},
    {ACTION_SUMMON_CHARACTER, 5, 5, NA},
    {ACTION_SUMMON_CHARACTER, 7, 15, NA},
    {ACTION_SUMMON_CHARACTER, 20, 22, NA},
    {ACTION_SUMMON_CHARACTER, 6, 6, {"ｼｮｳｶﾝ^ｷｬﾗ@", 2, 64, 2}},
    {ACTION_SUMMON_ITEM, 5, 5, NA},
    {ACTION_SUMMON_ITEM, 7, 15, NA},
    {ACTION_SUMMON_ITEM, 20, 22, NA},
    {ACTION_SUMMON_ITEM, 6, 6, {"ｼｮｳｶﾝ^ｱｲﾃﾑ@", 1, 64, 1}},
    {ACTION_MOVE_A, 5, 8, NA},
    {ACTION_MOVE_A, 10, 18, NA},
    {ACTION_MOVE_A, 20, 22, NA},
    {ACTION_MOVE_A, 9, 9, {"ｲﾄﾞｳﾘｮｳ", 1, 20, 2}},
    {ACTION_MOVE_B, 5, 13, NA},
    {ACTION_MOVE_B, 15, 18, NA},
    {ACTION_MOVE_B, 20, 22, NA},
    {ACTION_MOVE_B, 14, 14, {"", 0, 20, 8}},
    {ACTION_ACCEL_MOVE, 5, 13, NA},
    {ACTION_ACCEL_MOVE, 15, 18, NA},
    {ACTION_ACCEL_MOVE, 20, 21, NA},
    {ACTION_ACCEL_MOVE, 14, 14, {"", 0, 20, 4}},
    {ACTION_WARP, 5, 18, NA},
    {ACTION_WARP, 20, 22, NA},
    {ACTION_WARP, 3, 3, {"ｲﾄﾞｳﾘｮｳ", U, U, U}},
    {ACTION_WARP, 19, 19, {"", U, 11, U}},
    {ACTION_TRANSPARENT, 5, 22, NA},
    {ACTION_TRANSPARENT, 1, 1, {"", U, U, 30}},
    {ACTION_TRANSPARENT, 2, 2, {"", U, U, 60}},
    {ACTION_TRANSPARENT, 3, 3, {"", U, U, 30}},
    {ACTION_TURN, 5, 22, NA},
    {ACTION_SWORD, 6, 6, NA},
    {ACTION_SWORD, 11, 22, NA},
    {ACTION_SWORD, 2, 2, {"", U, U, 6}},
    {ACTION_SWORD, 3, 3, {"", 4, 4, 4}},
    {ACTION_SWORD, 5, 5, {"", -1, 7, U}},
    {ACTION_SWORD, 8, 8, {"", U, U, 10}},
    {ACTION_LOCK_MOVE_KEYS, 5, 22, NA},
    {ACTION_LOCK_MOVE_KEYS, 2, 2, {"", U, U, 0}},
    {ACTION_LOCK_MOVE_KEYS, 3, 3, {"", U, U, 1}},
    {ACTION_LOCK_ACTION_KEYS, 5, 22, NA},
    {ACTION_LOCK_ACTION_KEYS, 2, 2, {"", U, U, 0}},
    {ACTION_LOCK_ACTION_KEYS, 3, 3, {"", U, U, 1}},
};

constexpr std::array<std::array<ParamDesc, ACTION_VARIANT_ROWS>, ACTION_KIND_COUNT> BuildKindTable() {
    std::array<std::array<ParamDesc, ACTION_VARIANT_ROWS>, ACTION_KIND_COUNT> t{};
    for (auto& kind : t)
        for (ParamDesc& d : kind) d = ParamDesc KEEP;
    // Nothing checks the indexes here, so a new rule must keep nKind below ACTION_KIND_COUNT and
    // nLast below ACTION_VARIANT_ROWS.
    for (const KindRule& r : kKindRules)
        for (int row = r.nFirst; row <= r.nLast; ++row) t[r.nKind][row] = r.desc;
    return t;
}
}  // namespace

// Indexed by kind, then row. ResolveSlotDesc checks both before reading, since the kind comes
// straight from a record byte.
const std::array<std::array<ParamDesc, ACTION_VARIANT_ROWS>, ACTION_KIND_COUNT> g_ActionKindParams = BuildKindTable();

// Action rows 18 and 19 by formation, for shots and summons.
const ParamDesc g_FormationParams[6][2] = {
    {{"ｶﾝｶｸ", 0, 20, 0}, KEEP},
    {{"ｶﾝｶｸ", 0, 20, 0}, KEEP},
    {{"ｶｸﾄﾞ", 0, 120, 30}, KEEP},
    {{"ﾚﾂﾉｶｽﾞ", 1, 7, 1}, KEEP},
    {NA, KEEP},
    {{"ｷｮﾘ", 0, 20, 10}, KEEP},
};

// The timing of a slot bound to a key.
const ParamDesc g_KeyedTimingParam = {"^ﾀｲﾐﾝｸﾞ@", 0, 0, 0};

#undef KEEP
#undef NA

// Effect groups: SE_CLEAR 4, SE_GEM 24, SE_GEM2 25, SE_SWITCH 26, SE_UP 19, SE_UP2 20, SE_DOWN 21,
// SE_DOWN2 22, SE_RECOVER 23, SE_DAMAGE 9, SE_SCROLL 30, SE_MESSAGE 27, SE_EQUIP 28, SE_EQUIP2 29,
// SE_WARCRY 18, SE_ERROR 3.
const int g_ItemSoundEffects[17] = {-1, 4, 24, 25, 26, 19, 20, 21, 22, 23, 9, 30, 27, 28, 29, 18, 3};

// ---- descriptions ----

static inline bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

namespace {

// The variant rules below are written once and applied to one of two outputs: the whole
// description (the editor's panel) or its default alone (filling records).
struct WholeDesc {
    ParamDesc* m_lpOut;
    void Set(const ParamDesc& d) { *m_lpOut = d; }
    // Merges field by field over what Set stored, so Set has to come first. For ACTION_WARP, row
    // 19 has base 0..5 with default 0, and the variant {"", U, 11, U} turns it into 0..11 with the
    // default and name kept.
    void Apply(const ParamDesc& v) {
        if (v.m_szName[0]) memcpy(m_lpOut->m_szName, v.m_szName, sizeof m_lpOut->m_szName);
        if (v.m_nMin != PARAM_UNCHANGED) m_lpOut->m_nMin = v.m_nMin;
        if (v.m_nMax != PARAM_UNCHANGED) m_lpOut->m_nMax = v.m_nMax;
        if (v.m_nDefault != PARAM_UNCHANGED) m_lpOut->m_nDefault = v.m_nDefault;
    }
};

// Starting from 0 matters: when the resolver returns early for a bad row or page, Set is not
// called and the default reported is 0.
struct DefaultOnly {
    int m_nDefault = 0;
    void Set(const ParamDesc& d) { m_nDefault = d.m_nDefault; }
    void Apply(const ParamDesc& v) {
        if (v.m_nDefault != PARAM_UNCHANGED) m_nDefault = v.m_nDefault;
    }
};

// Column of the base tables: other characters use their own, every other kind the player's.
int CharacterColumn(const CharacterRecord* c) { return c && c->m_nKind == CHARKIND_OTHER ? 1 : 0; }

// Layers the description from general to specific: the base entry, then the action kind, then the
// formation, then the keyed timing. Each step overrides the ones before it, so their order decides
// the result. With no action only the base entry is used.
template <class Out>
void ResolveSlotDesc(Out& out, int row, int column, const ActionEntry* a, bool keyedTiming) {
    if (!InRange(row, 0, ACTION_PARAM_ROWS - 1)) return;
    out.Set(g_ActionParams[row][column]);
    if (!a) return;
    // Selector bytes outside their tables select no variant.
    if (row < ACTION_VARIANT_ROWS && InRange(a->m_nKind, 0, ACTION_KIND_COUNT - 1)) {
        out.Apply(g_ActionKindParams[a->m_nKind][row]);
        // Only these kinds use the formation byte. A shot with formation 2 turns row 18 from 0..0
        // into 0..120 with default 30, while row 19 has KEEP for each formation and so stays as
        // the kind left it.
        bool formed = a->m_nKind == ACTION_SHOT || a->m_nKind == ACTION_SUMMON_CHARACTER ||
                      a->m_nKind == ACTION_SUMMON_ITEM;
        if (formed && (row == 18 || row == 19) && InRange(a->m_nFormation, 0, 5))
            out.Apply(g_FormationParams[a->m_nFormation][row - 18]);
    }
    // Set replaces the whole entry, so this overrides the kind's variant: ACTION_TRANSPARENT gives
    // row 1 a default of 30, but with a key value of 0..8 the row becomes 0..0 with default 0.
    // Negative key values keep the normal timing.
    if (row == 1 && keyedTiming && InRange(a->m_nKey, 0, 8)) out.Set(g_KeyedTimingParam);
}

// A slot of 0 means the record's own rows, any other value the rows of an action slot; the slot
// number itself picks nothing further. Null records are allowed and leave the base entry. A row or
// page outside the tables returns before out is touched.
template <class Out>
void ResolveParamDesc(Out& out, int row, int slot, int page, const BlockRecord* block,
                      const CharacterRecord* character, const ActionEntry* action) {
    switch (page) {
    case EDITSTATE_BLOCKPAGE:
        if (!InRange(row, 0, BLOCK_PARAM_ROWS - 1)) return;
        out.Set(g_BlockParams[row]);
        // A block action of 3, for example, makes row 7 run 2..5 with default 2, while actions 0
        // and 2 reduce it to 0.
        if (row == 7 && block && InRange(block->m_nAction, 0, 6)) out.Apply(g_BlockActionValueParams[block->m_nAction]);
        return;
    case EDITSTATE_CHARPAGE: {
        int column = CharacterColumn(character);
        // Not the same test as the column: a null record or a further kind also reads column 0,
        // yet does not get the player's keyed timing or the inertia rule below.
        bool player = character && character->m_nKind == CHARKIND_PLAYER;
        if (slot) {
            ResolveSlotDesc(out, row, column, action, player);
            return;
        }
        if (!InRange(row, 0, CHARACTER_PARAM_ROWS - 1)) return;
        out.Set(g_CharacterParams[row][column]);
        if (!character) return;
        // Both checks guard the table index: row 13 maps to 0 and row 19 to 6, and a pattern byte
        // outside 0..11 leaves the base entry.
        if (column == 1 && InRange(row, 13, 19) && InRange(character->m_nMovePattern, 0, 11))
            out.Apply(g_MovePatternParams[row - 13][character->m_nMovePattern]);
        // Inertia 0 reduces the row from 0..20 with default 4 to the single value 0; types 1 and 2
        // keep the base.
        if (player && row == 22 && InRange(character->m_nInertia, 0, 2))
            out.Apply(g_PlayerMaxSpeedParams[character->m_nInertia]);
        return;
    }
    case EDITSTATE_ITEMPAGE:
        if (slot) {
            // Item slots share the player's column and always ask for the keyed timing rule,
            // whatever character was passed in.
            ResolveSlotDesc(out, row, 0, action, true);
            return;
        }
        if (!InRange(row, 0, ITEM_PARAM_ROWS - 1)) return;
        out.Set(g_ItemParams[row]);
        return;
    default:
        return;
    }
}

}  // namespace

// Fills out through the shared resolver. For a row or page outside the tables out keeps its former
// contents, so a caller has to initialise it if that can happen. The item record has no influence,
// as no item row varies with it.
void GetParamDesc(ParamDesc* out, int row, int slot, int page, const BlockRecord* block,
                  const CharacterRecord* character, const ItemRecord* item, const ActionEntry* action) {
    (void)item;
    WholeDesc o{out};
    ResolveParamDesc(o, row, slot, page, block, character, action);
}

// Runs the same rules as GetParamDesc but carries only the default, so the two cannot drift apart.
// Returns 0 for a row or page outside the tables.
int GetParamDefault(int row, int slot, int page, const BlockRecord* block, const CharacterRecord* character,
                    const ActionEntry* action) {
    DefaultOnly o;
    ResolveParamDesc(o, row, slot, page, block, character, action);
    return o.m_nDefault;
}

// ---- accessors ----

static const uint8_t kCharacterFieldOffsets[CHARACTER_PARAM_ROWS] = {
    24, 1, 3, 4, 5, 6, 7, 8, 9, 10, 26, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};
// Byte offsets into ItemRecord by row. They do not rise with the row: row 13 is at 26 and row 15
// at 13. The entry for ITEM_MESSAGE_ROW is not read, because GetItemParameter handles that row
// first.
static const uint8_t kItemFieldOffsets[ITEM_PARAM_ROWS] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 26, 27, 13, 14, 28, 29, 15, 30, 20, 25};
// Byte offsets into ActionEntry by row; rows 23 and 24 are the first two bytes of the entry.
// Offsets 7 to 9, 23 and 24 belong to no row, so code that walks the rows does not reach them.
static const uint8_t kActionFieldOffsets[ACTION_PARAM_ROWS] = {
    2, 3, 4, 5, 6, 26, 10, 11, 12, 13, 27, 14, 15, 28, 16, 29, 17, 18, 19, 20, 21, 22, 25, 0, 1};

// Needs no offset table, since the block's bytes lie in row order. As in the other accessors,
// field receives a pointer into the record itself, and a row out of range returns 0 with field
// left unset.
int GetBlockParameter(void** field, BlockRecord* block, int row) {
    if (!InRange(row, 0, BLOCK_PARAM_ROWS - 1)) return 0;
    *field = (int8_t*)block + row;
    return PARAMTYPE_S8;
}

int GetCharacterParameter(void** field, CharacterRecord* character, int row) {
    if (!InRange(row, 0, CHARACTER_PARAM_ROWS - 1)) return 0;
    *field = (int8_t*)character + kCharacterFieldOffsets[row];
    // These are the two rows whose maximum is B255; read as signed, values from 128 up would turn
    // negative.
    return row == 8 || row == 9 ? PARAMTYPE_U8 : PARAMTYPE_S8;
}

int GetItemParameter(void** field, ItemRecord* item, int row) {
    if (!InRange(row, 0, ITEM_PARAM_ROWS - 1)) return 0;
    // The text has its own lookup instead of an offset. StoreParameterValue has no case for
    // PARAMTYPE_TEXT, so a caller must write this row by other means.
    if (row == ITEM_MESSAGE_ROW) {
        *field = GetItemMessage(item);
        return PARAMTYPE_TEXT;
    }
    *field = (int8_t*)item + kItemFieldOffsets[row];
    return PARAMTYPE_S8;
}

int GetActionParameter(void** field, ActionEntry* action, int row) {
    if (!InRange(row, 0, ACTION_PARAM_ROWS - 1)) return 0;
    *field = (int8_t*)action + kActionFieldOffsets[row];
    // Rows 4 and 8 are the action rows with a maximum of B255, as rows 8 and 9 are for characters.
    return row == 4 || row == 8 ? PARAMTYPE_U8 : PARAMTYPE_S8;
}

// Narrows the value to one signed byte before looking at the type. In a byte field 255 is stored
// as the bits of -1, which an unsigned read gives back as 255; wider fields receive the
// sign-extended byte. Returns 1 when something was written and 0 for a type without a case. The
// copies avoid any demand on the field's alignment.
int StoreParameterValue(void* field, int value, int type) {
    int8_t v = (int8_t)value;
    switch (type) {
    case PARAMTYPE_S8:
    case PARAMTYPE_U8:
        memcpy(field, &v, 1);
        return 1;
    case PARAMTYPE_S16:
    case PARAMTYPE_U16: {
        int16_t w = v;
        memcpy(field, &w, 2);
        return 1;
    }
    case PARAMTYPE_S32:
    case PARAMTYPE_U32: {
        int32_t d = v;
        memcpy(field, &d, 4);
        return 1;
    }
    default:
        return 0;
    }
}

// Fills a slot with the defaults that its own contents select, so the order is essential:
// GetParamDefault reads the kind and key from the very slot being written. Bytes that belong to no
// row keep what they held.
void MakeEmptySlot(ActionEntry* slot, int page, const CharacterRecord* character) {
    void* field;
    // Clears whatever kind the slot had before, so that no default below is picked by an old
    // action.
    slot->m_nKind = 0;
    // The key must be in place before the loop over the variant rows, as it decides the timing in
    // row 1. Its default is 0 for the player and items and -1 for other characters.
    for (int row : {ACTION_KIND_ROW, ACTION_KEY_ROW}) {
        int type = GetActionParameter(&field, slot, row);
        StoreParameterValue(field, GetParamDefault(row, 1, page, nullptr, character, slot), type);
    }
    for (int row = 0; row < ACTION_VARIANT_ROWS; ++row) {
        int type = GetActionParameter(&field, slot, row);
        StoreParameterValue(field, GetParamDefault(row, 1, page, nullptr, character, slot), type);
    }
}

// ---- value labels ----

ValueLabel g_BlockValueLabels[BLOCK_PARAM_ROWS][9];
// Row 3 sets the size: it has 127 labels, for values 0..126, and the last entry must stay empty as
// the end mark.
ValueLabel g_CharacterValueLabels[CHARACTER_PARAM_ROWS][128];
// The longest list is the 45 condition labels of row 0, plus the end mark.
ValueLabel g_ActionValueLabels[ACTION_PARAM_ROWS][47];
// Row 22 fills this exactly with 17 labels and the end mark, so another sound effect needs a
// larger capacity.
ValueLabel g_ItemValueLabels[ITEM_PARAM_ROWS][18];

// Stops at the first null label or at the capacity and returns null when the value has no label.
// Unsigned rows also work: 255 matches an entry stored as -1, which is how a character's HP of 255
// finds its label in row 8.
const char* FindValueLabel(const ValueLabel* list, int capacity, int value) {
    for (int i = 0; i < capacity && list[i].m_lpszLabel; ++i)
        if (list[i].m_nValue == value || (value >= 128 && value <= 255 && list[i].m_nValue == value - 256))
            return list[i].m_lpszLabel;
    return nullptr;
}

namespace {

// Storage of the labels made from a number and a text.
char s_szMadeLabels[256][24];
// BuildValueLabels uses 224 of the 256 places: 84 for the two condition lists, 120 for the groups,
// 11 for row 16 and 9 for the stages.
int s_nMadeLabels;

// The label tables keep the returned pointers, so the storage is neither reused nor released. When
// it is full the result is an empty string, not null, because a null label would end the list
// early. Longer texts are cut to 23 bytes and a terminator. A format without %s simply ignores
// text.
const char* MakeLabel(const char* format, int n, const char* text = "") {
    if (s_nMadeLabels >= 256) return "";
    char* p = s_szMadeLabels[s_nMadeLabels++];
    snprintf(p, sizeof s_szMadeLabels[0], format, n, text);
    return p;
}

// Appends pairs to one row's list, keeping the last entry of the list as its end.
struct LabelList {
    ValueLabel* m_lpList;
    int m_nCapacity;
    // The count lives in this object, not in the table. A second Row() on the same list starts at
    // 0 again and overwrites, so additions to one row must be chained or go through one variable.
    int m_nCount = 0;
    LabelList(ValueLabel* list, int capacity) : m_lpList(list), m_nCapacity(capacity) {}
    LabelList& Add(int value, const char* label) {
        // Drops entries that do not fit without any report. The reserved last entry keeps the null
        // label it has from static initialisation, which FindValueLabel relies on.
        if (m_nCount < m_nCapacity - 1) m_lpList[m_nCount++] = {value, label};
        return *this;
    }
    // Consecutive values from first.
    LabelList& Seq(int first, std::initializer_list<const char*> labels) {
        for (const char* l : labels) Add(first++, l);
        return *this;
    }
};

// Takes the capacity from the array's type, so changing a table's declared size needs no change
// here.
template <size_t N>
LabelList Row(ValueLabel (&list)[N]) { return LabelList(list, (int)N); }

// Works on a copy of the list, so the caller's count does not advance; anything added before the
// call is kept, but nothing should be added through the caller's object afterwards.
void AddSizeLabels(LabelList l) {
    l.Seq(1, {"ｼﾅｲ", "4ﾊﾞｲ", "9ﾊﾞｲ", "16ﾊﾞｲ", "25ﾊﾞｲ", "36ﾊﾞｲ", "49ﾊﾞｲ", "64ﾊﾞｲ", "81ﾊﾞｲ", "100ﾊﾞｲ"});
}

// Covers the whole range -2..42 of the two rows that use it. The number shown restarts in each
// block: 1 gives 0 with A, 12 gives 0 with B, 23 gives 1 with A and 42 gives 10 with B.
void AddConditionLabels(LabelList l) {
    l.Seq(-2, {"ﾉｯﾀﾄｷB", "ﾉｯﾀﾄｷA", "ﾅｼ"});
    for (int v = 1; v <= 11; ++v) l.Add(v, MakeLabel("%d^ﾌﾞﾛｯｸ@A", v - 1));
    for (int v = 12; v <= 22; ++v) l.Add(v, MakeLabel("%d^ﾌﾞﾛｯｸ@B", v - 12));
    for (int v = 23; v <= 32; ++v) l.Add(v, MakeLabel("ﾏｴ%d^ﾌﾞﾛｯｸ@A", v - 22));
    for (int v = 33; v <= 42; ++v) l.Add(v, MakeLabel("ﾏｴ%d^ﾌﾞﾛｯｸ@B", v - 32));
}

void BuildValueLabels() {
    static const char* const kScreen[3] = {"ｶﾞﾒﾝﾅｲ", "Xｶﾞﾒﾝﾅｲ", "Yｶﾞﾒﾝﾅｲ"};

    Row(g_BlockValueLabels[1]).Add(0, "ﾅｼ");
    Row(g_BlockValueLabels[2]).Seq(0, {"ｱﾀﾗﾅｲ", "ｿｸｼ", "ｱﾀﾙ"});
    Row(g_BlockValueLabels[3]).Add(-1, "ﾅｼ");
    Row(g_BlockValueLabels[4]).Seq(0, {"OFF", "ON"});
    Row(g_BlockValueLabels[5]).Seq(0, {"^ｷｬﾗ@ﾉｼﾀ", "^ｷｬﾗ@ﾉｳｴ"});
    Row(g_BlockValueLabels[6]).Seq(0, {"ﾅｼ", "^ｼﾞｬﾝﾌﾟ@", "^ｼﾞｬﾝﾌﾟ@ｷﾝｼ", "ｶｿｸ", "ｹﾞﾝｿｸ", "ﾋﾀﾞﾘｲﾄﾞｳ", "ﾐｷﾞｲﾄﾞｳ"});

    ValueLabel (*c)[128] = g_CharacterValueLabels;
    Row(c[2]).Add(0, "ﾅｼ");
    {
        LabelList l = Row(c[3]);
        l.Seq(0, {"ﾅｼ-ｶﾞﾒﾝﾅｲA", "ﾅｼ-XｶﾞﾒﾝﾅｲA", "ﾅｼ-YｶﾞﾒﾝﾅｲA", "ﾅｼ-ｶﾞﾒﾝﾅｲB", "ﾅｼ-XｶﾞﾒﾝﾅｲB", "ﾅｼ-YｶﾞﾒﾝﾅｲB"});
        // Lays out two halves of 20 groups with 3 variants each. Half 1, group 2, k 1 gives 6 + 60
        // + 3 + 1 = 70, labelled with group 2, the X text and B. The last value is 125, just below
        // the 126 added next.
        for (int half = 0; half < 2; ++half)
            for (int group = 1; group <= 20; ++group)
                for (int k = 0; k < 3; ++k)
                    l.Add(6 + half * 60 + (group - 1) * 3 + k, MakeLabel(half ? "%d-%sB" : "%d-%sA", group, kScreen[k]));
        l.Add(126, "ﾅｼ-^ｵｰﾙ@");
    }
    Row(c[4]).Seq(0, {"OFF", "ON"});
    AddSizeLabels(Row(c[5]));
    Row(c[6]).Seq(0, {"OFF", "ON", "ﾅﾜﾊﾞﾘｶﾞｲON"});
    Row(c[7]).Seq(0, {"^ｷｬﾗ@ﾉｼﾀ", "^ｷｬﾗ@ﾉｳｴ"});
    Row(c[8]).Add(-1, "ﾑﾃｷ");
    AddConditionLabels(Row(c[11]));
    Row(c[12]).Seq(0, {"ｾｲｼ", "ﾁｼﾞｮｳｵﾘｶｴｼ", "ｻﾕｳﾁｮｸｼﾝ", "ｻﾕｳｵｳﾌｸA", "ｻﾕｳｵｳﾌｸB", "ｼﾞｮｳｹﾞﾁｮｸｼﾝ",
                       "ｼﾞｮｳｹﾞｵｳﾌｸA", "ｼﾞｮｳｹﾞｵｳﾌｸB", "ｴﾝｲﾄﾞｳ", "ﾄﾂｹﾞｷ", "ﾕｳﾄﾞｳ", "^ﾎﾞｽ@"});
    Row(c[13]).Seq(0, {"ｼﾅｲ", "ｽﾘﾇｹ", "^ﾌﾞﾛｯｸ@ﾆｱﾀﾙ", "^ﾌﾞﾛｯｸ@ﾃﾞｿｸｼ", "ﾅﾜﾊﾞﾘｶﾞｲON"});
    {
        LabelList l = Row(c[16]);
        // Value -1 is reachable only with movement patterns 3 and 6, whose variant lowers the
        // row's minimum to -1.
        l.Add(-1, "^ﾌﾞﾛｯｸ@ﾏﾃﾞ");
        for (int v = 0; v <= 10; ++v) l.Add(v, MakeLabel("%d^ﾌﾞﾛｯｸ@", v));
    }
    Row(c[20]).Seq(0, {"ｶﾝｾｲﾅｼ", "ｶﾝｾｲA", "ｶﾝｾｲB"});

    ValueLabel (*a)[47] = g_ActionValueLabels;
    AddConditionLabels(Row(a[0]));
    Row(a[5]).Add(-1, "^ｷｬﾗ@ﾄｵﾅｼﾞ");
    AddSizeLabels(Row(a[7]));
    Row(a[10]).Add(0, "ﾅｼ");
    Row(a[11]).Seq(0, {"ﾁｮｸｼﾝ", "ｼｭｼﾞﾝｺｳｦﾈﾗｳ", "^ｳｪｰﾌﾞ@(ｳｴ)", "^ｳｪｰﾌﾞ@(ｼﾀ)", "ﾗｯｶ"});
    Row(a[12]).Seq(0, {"OFF", "ON", "OFF(ｼｮｳﾒﾂ)", "ON(ｼｮｳﾒﾂ)"});
    Row(a[13]).Seq(0, {"OFF", "ON"});
    Row(a[15]).Add(0, "ｾｯﾃｲｼﾅｲ");
    Row(a[17]).Seq(0, {"ﾁｮｸｼﾝA", "ﾁｮｸｼﾝB", "ｶｸｻﾝ", "ﾗｸﾗｲ", "ﾊﾞｸﾊﾂ", "ﾎｳｲ"});
    // Values 6 to 11 have labels although the base range ends at 5, because ACTION_WARP raises the
    // maximum to 11.
    Row(a[19]).Seq(0, {"ﾏｴ", "ｳｼﾛ", "ﾋﾀﾞﾘ", "ﾐｷﾞ", "ｳｴ", "ｼﾀ", "ｼｭｼﾞﾝｺｳﾉﾏｴ", "ｼｭｼﾞﾝｺｳﾉｳｼﾛ",
                       "ｼｭｼﾞﾝｺｳﾉﾋﾀﾞﾘ", "ｼｭｼﾞﾝｺｳﾉﾐｷﾞ", "ｼｭｼﾞﾝｺｳﾉｳｴ", "ｼｭｼﾞﾝｺｳﾉｼﾀ"});
    Row(a[23]).Seq(0, {"ﾅｼ", "^ｼｮｯﾄ@", "^ｼﾞｬﾝﾌﾟ@", "^ｷｬﾗ@ｼｮｳｶﾝ", "^ｱｲﾃﾑ@ｼｮｳｶﾝ", "^ﾑｰﾌﾞ@A", "^ﾑｰﾌﾞ@B",
                       "ｶｿｸ^ﾑｰﾌﾞ@", "^ﾜｰﾌﾟ@", "ﾄｳﾒｲｶ", "ﾑｷﾊﾝﾃﾝ", "^ｿｰﾄﾞ@", "ｲﾄﾞｳ^ｷｰ@ﾑｺｳ", "^ｱｸｼｮﾝｷｰ@ﾑｺｳ"});
    Row(a[24]).Seq(-2, {"^ｵｰﾄ@(ﾍﾝｺｳ)", "^ｵｰﾄ@(ﾂｲｶ)", "ﾅｼ", "^ｱｸｼｮﾝ@A(ﾍﾝｺｳ)", "^ｱｸｼｮﾝ@B(ﾍﾝｺｳ)",
                        "^ｱｸｼｮﾝ@C(ﾍﾝｺｳ)", "^ｱｸｼｮﾝ@D(ﾍﾝｺｳ)", "^ｱｸｼｮﾝ@A(ﾂｲｶ)", "^ｱｸｼｮﾝ@B(ﾂｲｶ)",
                        "^ｱｸｼｮﾝ@C(ﾂｲｶ)", "^ｱｸｼｮﾝ@D(ﾂｲｶ)"});

    ValueLabel (*i)[18] = g_ItemValueLabels;
    Row(i[1]).Add(0, "ﾅｼ");
    Row(i[2]).Seq(0, {"ﾃﾞｷﾙ", "ﾑｹﾞﾝ", "ﾃﾞｷﾅｲ"});
    Row(i[3]).Seq(0, {"OFF", "ON"});
    {
        LabelList l = Row(i[4]);
        l.Seq(-1, {"ｼﾅｲ", "ﾂｷﾞﾉ^ｽﾃｰｼﾞ@ﾍ"});
        for (int v = 1; v <= 9; ++v) l.Add(v, MakeLabel("^ｽﾃｰｼﾞ@%dﾍ", v));
    }
    Row(i[6]).Seq(0, {"OFFﾆｽﾙ", "ONﾆｽﾙ", "ﾊﾝﾃﾝｽﾙ"});
    Row(i[7]).Add(0, "ﾅｼ");
    Row(i[9]).Add(-1, "^ﾜｰﾌﾟ@ｼﾅｲ");
    Row(i[10]).Add(-1, "^ﾜｰﾌﾟ@ｼﾅｲ");
    // The copy passed on already counts the PARAM_KEEP entry, so the size labels follow it instead
    // of replacing it.
    AddSizeLabels(Row(i[11]).Add(PARAM_KEEP, "ｿﾉﾏﾏ"));
    for (int r : {13, 14, 16, 18}) Row(i[r]).Add(PARAM_KEEP, "ｿﾉﾏﾏ");
    Row(i[15]).Add(PARAM_KEEP, "ｿﾉﾏﾏ").Seq(0, {"ｼﾅｲ", "ｽﾘﾇｹ", "^ﾌﾞﾛｯｸ@ﾆｱﾀﾙ", "^ﾌﾞﾛｯｸ@ﾃﾞｿｸｼ"});
    Row(i[17]).Add(PARAM_KEEP, "ｿﾉﾏﾏ").Seq(0, {"ｶﾝｾｲﾅｼ", "ｶﾝｾｲA", "ｶﾝｾｲB"});
    // 121 is the row's maximum, one past the ordinary range of -120..120, and has a meaning of its
    // own.
    Row(i[19]).Add(PARAM_KEEP, "ｿﾉﾏﾏ").Add(121, "ｺﾃｲ");
    Row(i[20]).Add(PARAM_KEEP, "ｿﾉﾏﾏ").Add(121, "ｺﾃｲ");
    Row(i[21]).Add(0, "ﾅｼ");
    // The position must match g_ItemSoundEffects: value 1 is the clear sound here and entry 1
    // there is effect 4, while value 0 maps to -1.
    Row(i[22]).Seq(0, {"ﾅｼ", "^ｸﾘｱ@", "^ｼﾞｪﾑ@", "^ｼﾞｪﾑ@2", "^ｽｲｯﾁ@", "^ｱｯﾌﾟ@", "^ｱｯﾌﾟ@2", "^ﾀﾞｳﾝ@", "^ﾀﾞｳﾝ@2",
                       "ｶｲﾌｸ", "^ﾀﾞﾒｰｼﾞ@", "^ｽｸﾛｰﾙ@", "^ﾒｯｾｰｼﾞ@", "ｿｳﾋﾞ", "ｿｳﾋﾞ2", "ｵﾀｹﾋﾞ", "^ｴﾗｰ@"});
}

// Exists to run the builder during static initialisation, before main. A static initialiser in
// another source file must not count on the labels, as the order between files is not fixed.
const bool s_bValueLabelsBuilt = (BuildValueLabels(), true);

}  // namespace
