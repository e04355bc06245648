// The MIDI file reader on arbitrary bytes: header checks, track parse, merge and image.
#include "sound/smf.h"
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SmfData s_smf("");
    uint32_t n = 0;
    uint8_t* image = s_smf.Check(data, size, &n);
    if (image) {
        // The image must end with one end-of-track at the length its header gives.
        uint32_t len = (uint32_t)image[18] << 24 | image[19] << 16 | image[20] << 8 | image[21];
        if (len + 22 != n || n < 26 || memcmp(image + n - 3, "\xFF\x2F\x00", 3) != 0) __builtin_trap();
    }
    delete[] image;
    return 0;
}
