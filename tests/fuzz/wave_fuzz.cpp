// The wave file reader on arbitrary bytes.
#include "sound/ds.h"
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveData w{};
    if (DSParseWave(data, size, &w)) {
        if (w.wfx.wFormatTag != PWAVE_FORMAT_PCM || w.dwSize > size) __builtin_trap();
        DSFreeWaveData(&w);
    }
    return 0;
}
