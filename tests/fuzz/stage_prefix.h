// The prefixes the stage targets put in front of short inputs (see OpenStageBytes): the version
// text and a palette part of 65 empty pens, in the current and in the older format.
#pragma once
#include "stage/legacy.h"
#include "stage/stage.h"
#include "tests/fuzz/fuzz_input.h"

inline std::vector<uint8_t> EmptyPalettePrefix() {
    std::vector<uint8_t> p;
    PutText(p, "450", 4);
    PutZeros(p, 3 * sizeof(PenNames) + PEN_COUNT * sizeof(BlockRecord));
    PutZeros(p, PEN_COUNT * (CHARACTER_HEAD_SIZE + 4));
    PutZeros(p, PEN_COUNT * (ITEM_HEAD_SIZE + 4 + 4));
    return p;
}

inline std::vector<uint8_t> EmptyLegacyPalettePrefix() {
    std::vector<uint8_t> p;
    PutText(p, "210", 4);
    PutZeros(p, 3 * sizeof(PenNames) + PEN_COUNT * sizeof(BlockRecord));
    PutZeros(p, PEN_COUNT * (sizeof(LegacyStageCell::m_Character) + 4));
    PutZeros(p, PEN_COUNT * (sizeof(LegacyStageCell::m_Item) + 4 + 4));
    return p;
}
