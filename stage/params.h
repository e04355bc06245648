// Parameter rows of blocks, characters, items and action slots: their descriptions (name,
// limits, default), the fields they edit, and the labels of their values.
#pragma once
#include "stage/stage.h"
#include <array>
#include <cstdint>

// The editor's page states that name the record family of a request.
enum { EDITSTATE_BLOCKPAGE = 2, EDITSTATE_CHARPAGE = 3, EDITSTATE_ITEMPAGE = 4 };
enum {
    PARAMTYPE_S8 = 0, PARAMTYPE_U8, PARAMTYPE_S16, PARAMTYPE_U16, PARAMTYPE_S32, PARAMTYPE_U32,
    PARAMTYPE_TEXT,
};
// PARAM_KEEP: an item leaves that property of the player unchanged. PARAM_UNCHANGED: in a
// variant, keeps the base description's byte. PARAM_TEXT: limits of the message row.
enum { PARAM_KEEP = -127, PARAM_TEXT = -126, PARAM_UNCHANGED = 127 };
enum {
    BLOCK_PARAM_ROWS = 8, CHARACTER_PARAM_ROWS = 23, ITEM_PARAM_ROWS = 23, ACTION_PARAM_ROWS = 25,
    ACTION_VARIANT_ROWS = 23, ITEM_MESSAGE_ROW = 21, ACTION_KIND_ROW = 23, ACTION_KEY_ROW = 24,
};

// min = max = 0: the row does not apply to the record. Unsigned rows read the bytes unsigned.
struct ParamDesc {
    char m_szName[64];
    int8_t m_nMin;
    int8_t m_nMax;
    int8_t m_nDefault;
};
static_assert(sizeof(ParamDesc) == 67);

struct ValueLabel {
    int32_t m_nValue;
    const char* m_lpszLabel;
};

// Base tables: characters and action slots by column 0 = player (and item slots), 1 = others.
extern const ParamDesc g_BlockParams[BLOCK_PARAM_ROWS];
extern const ParamDesc g_BlockActionValueParams[7];
extern const ParamDesc g_CharacterParams[CHARACTER_PARAM_ROWS][2];
extern const ParamDesc g_MovePatternParams[7][12];      // [row - 13][movement pattern]
extern const ParamDesc g_PlayerMaxSpeedParams[3];
extern const ParamDesc g_ItemParams[ITEM_PARAM_ROWS];
extern const ParamDesc g_ActionParams[ACTION_PARAM_ROWS][2];
extern const std::array<std::array<ParamDesc, ACTION_VARIANT_ROWS>, ACTION_KIND_COUNT> g_ActionKindParams;
extern const ParamDesc g_FormationParams[6][2];          // [formation][row - 18]
extern const ParamDesc g_KeyedTimingParam;

// Value labels, one list per row, each ending at the first null label.
extern ValueLabel g_BlockValueLabels[BLOCK_PARAM_ROWS][9];
extern ValueLabel g_CharacterValueLabels[CHARACTER_PARAM_ROWS][128];
extern ValueLabel g_ActionValueLabels[ACTION_PARAM_ROWS][47];
extern ValueLabel g_ItemValueLabels[ITEM_PARAM_ROWS][18];
// Item sound value 0..16 -> sound effect group, -1 for none.
extern const int g_ItemSoundEffects[17];

// The description of one row of one record. slot 0 = the record's own rows, 1..12 = rows of one
// of its action slots. Only the records the page and slot need are read; another page leaves
// out untouched, and so does a row outside the family's rows.
void GetParamDesc(ParamDesc* out, int row, int slot, int page, const BlockRecord* block,
                  const CharacterRecord* character, const ItemRecord* item, const ActionEntry* action);
// The default of that description alone, by the same rules; 0 where no description applies.
int GetParamDefault(int row, int slot, int page, const BlockRecord* block, const CharacterRecord* character,
                    const ActionEntry* action);

// Store the address of the field a row edits and return its type; a row outside the family's
// rows stores nothing and returns 0. Item row 21 gives the message text (null when none).
int GetBlockParameter(void** field, BlockRecord* block, int row);
int GetCharacterParameter(void** field, CharacterRecord* character, int row);
int GetItemParameter(void** field, ItemRecord* item, int row);
int GetActionParameter(void** field, ActionEntry* action, int row);
// Writes the low 8 bits of value, sign-extended, as 8, 16 or 32 bits by type; 0 for text.
int StoreParameterValue(void* field, int value, int type);

// The label of a value in one row's list (unsigned values 128..255 also match their signed
// byte), or null when the value is shown as a number.
const char* FindValueLabel(const ValueLabel* list, int capacity, int value);

// An empty action slot with the descriptions' defaults (kind 0, key 0 for the player and item
// slots, -1 for other characters); bytes no row addresses are kept.
void MakeEmptySlot(ActionEntry* slot, int page, const CharacterRecord* character);
