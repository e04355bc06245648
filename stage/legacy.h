// Stage and replay files of the older format, imported into the current model; never written.
#pragma once
#include "stage/stage.h"
#include <cstdio>
#include <vector>

struct Replay;

// Older action slot: bytes 0..6 as the current slot's 0..6, 7..18 as 10..21, 19 as 22.
struct LegacyActionEntry {
    uint8_t m_Bytes[24];
};
static_assert(sizeof(LegacyActionEntry) == 24);

// Older cell. The item head's bytes 20..23 hold a handle into the message store while the
// cell is alive (as the current item record does).
struct LegacyStageCell {
    BlockRecord m_Block;
    uint8_t m_Character[21];
    LegacyActionEntry m_CharacterActions[SLOT_COUNT];
    uint8_t m_Reserved1[3];
    uint8_t m_Item[26];
    LegacyActionEntry m_ItemActions[SLOT_COUNT];
    uint8_t m_Reserved2[2];
};
static_assert(sizeof(LegacyStageCell) == 644 && offsetof(LegacyStageCell, m_Item) == 328);

struct LegacyStageHeader {
    int32_t m_nBackground;
    int32_t m_nPixelWidth;
    int32_t m_nWidth;
    int32_t m_nWidthShift;
    int32_t m_nTime;
    uint32_t m_dwSwitchFlags;
    int32_t m_nScrollSpeedX;
    char m_szBgm[260];
    int32_t m_nFrameRate;
    uint8_t m_Reserved[12];
};
static_assert(sizeof(LegacyStageHeader) == 304 && offsetof(LegacyStageHeader, m_nFrameRate) == 288);

constexpr int LEGACY_HEIGHT = 21;

// Everything an older file holds.
struct LegacyStageData {
    char m_szVersion[4] = {};
    LegacyStageHeader m_Header{};
    std::vector<LegacyStageCell> m_Grid;      // index row * width + column
    std::vector<uint8_t> m_Named;             // per cell of m_Grid: 1 when a character or item entry named it
    std::vector<LegacyStageCell> m_Palette;
    PenNames m_szNames[3] = {};
    std::vector<int32_t> m_Replay;
    bool m_bReplay = false;

    ~LegacyStageData();
};

// Reads an older stage or replay file into the current records; 1 on success, 0 with the
// records unchanged when the file cannot be opened or is refused.
int ImportLegacyStageFile(StageHeader* header, StageCells& grid, StageCells& palette, PenNames blockNames,
                          PenNames characterNames, PenNames itemNames, Replay* replay, const char* path,
                          StageCells& undo, bool editor);
// Reads an older file (the replay words only when wantReplay); 0 when refused.
int ReadLegacyStageStream(FILE* fp, LegacyStageData* data, bool wantReplay);
// Converts read data into records that hold a fresh palette and stage: header, grid, pens,
// name tables, replay; then the upgrade of every cell and pen. 1 on success.
int ConvertLegacyStage(LegacyStageData& data, StageHeader* header, StageCells& grid, StageCells& palette,
                       PenNames blockNames, PenNames characterNames, PenNames itemNames, Replay* replay,
                       StageCells& undo, bool editor);
void FreeLegacyItemMessages(std::vector<LegacyStageCell>& cells);
