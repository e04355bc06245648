// The play record. (Least version; the record files replace it.)
#pragma once
#include <cstdint>

struct PlayRecord {
    int32_t m_nWorldBest[100];
    int32_t m_nStageBest[100];
    int32_t m_nWorldOpen;
    int32_t m_nStageOpen;
    int32_t m_bWorldClear[100];
    int32_t m_bStageClear[100];
};
static_assert(sizeof(PlayRecord) == 1608);

extern PlayRecord g_PlayRecord;
int ReadPlayRecord(PlayRecord* record);
