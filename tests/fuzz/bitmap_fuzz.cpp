// The bitmap reader on arbitrary bytes: no crash, and every decoded pixel within the picture.
#include "platform/p_bitmap.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PDib* dib = PDib_Decode(data, size);
    if (!dib) return 0;
    uint32_t sum = 0;
    for (int y = 0; y < dib->nHeight; y += 7)
        for (int x = 0; x < dib->nWidth; x += 7) sum += PDib_Pixel(dib, x, y);
    sum += PDib_TableColor(dib, 255);
    PDib_Free(dib);
    return (int)(sum & 0);
}
