/*
 * Turns an uncompressed bitmap file into a PDib whose rows run top-down. PDib_Load collects the
 * file's bytes and hands them to PDib_Decode, which checks the headers, the colour table and the
 * pixel range in that order before it allocates. Pictures of up to 8 bits keep indices and a
 * colour table; deeper ones keep finished colours. The colour readers hide this difference, and
 * PDib_Free releases either kind.
 */
#include "platform/p_bitmap.h"
#include "platform/p_file.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {
#pragma pack(push, 1)
struct BmpFileHeader {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1, bfReserved2;
    uint32_t bfOffBits;
};
struct BmpInfoHeader {
    uint32_t biSize;
    int32_t biWidth, biHeight;
    uint16_t biPlanes, biBitCount;
    uint32_t biCompression, biSizeImage;
    int32_t biXPelsPerMeter, biYPelsPerMeter;
    uint32_t biClrUsed, biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);
static_assert(sizeof(BmpInfoHeader) == 40);
static_assert(offsetof(BmpInfoHeader, biBitCount) == 14);
static_assert(offsetof(BmpInfoHeader, biClrUsed) == 32);

// Bounds what PDib_Load gathers in memory; PDib_Decode has no such limit on a block passed to it
// directly.
constexpr size_t kMaxFileBytes = 256u << 20;
}

PDib* PDib_Decode(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < sizeof(BmpFileHeader) + sizeof(BmpInfoHeader)) return nullptr;
    BmpFileHeader fh;
    BmpInfoHeader ih;
    // Copied out because the caller's block need not be aligned for the header fields.
    memcpy(&fh, p, sizeof fh);
    memcpy(&ih, p + sizeof fh, sizeof ih);
    if (fh.bfType != 0x4D42) return nullptr;
    // Info headers of 40 bytes and the longer later forms (their extra fields are not read).
    if (ih.biSize < 40 || ih.biSize > 1024 || sizeof fh + (size_t)ih.biSize > size) return nullptr;
    if (ih.biPlanes != 1 || ih.biCompression != 0) return nullptr;
    const int bits = ih.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
    if (ih.biWidth <= 0 || ih.biWidth > PDIB_MAX_SIDE) return nullptr;
    if (ih.biHeight == 0 || ih.biHeight < -PDIB_MAX_SIDE || ih.biHeight > PDIB_MAX_SIDE) return nullptr;
    const int width = ih.biWidth;
    const bool topDown = ih.biHeight < 0;
    // The range check above comes first, so the negation cannot overflow.
    const int height = topDown ? -ih.biHeight : ih.biHeight;
    if ((int64_t)width * height > PDIB_MAX_PIXELS) return nullptr;

    int colors = 0;
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        // A count of 0 means the full table, 16 entries at 4 bits. A count above the maximum, such
        // as 17 there, becomes 0 and is refused, so aColors cannot be overrun.
        colors = ih.biClrUsed == 0 ? (int)maxColors : (int)(ih.biClrUsed > maxColors ? 0 : ih.biClrUsed);
        if (colors == 0) return nullptr;
    }
    const size_t tableAt = sizeof fh + ih.biSize;
    if (tableAt + (size_t)colors * 4 > size) return nullptr;

    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes.
    const size_t stride = (((size_t)width * bits + 31) / 32) * 4;
    if (fh.bfOffBits < tableAt + (size_t)colors * 4 || fh.bfOffBits > size) return nullptr;
    // Every row must be in the file before anything is allocated for it.
    if ((size - fh.bfOffBits) / stride < (size_t)height) return nullptr;

    PDib* dib = new (std::nothrow) PDib;
    if (!dib) return nullptr;
    // Clears both pixel pointers too; which of them is non-null later tells the two picture kinds
    // apart.
    memset(dib, 0, sizeof *dib);
    dib->nWidth = width;
    dib->nHeight = height;
    dib->nBitCount = bits;
    dib->nColors = colors;
    memcpy(dib->aColors, p + tableAt, (size_t)colors * 4);
    const size_t pixels = (size_t)width * height;
    if (bits <= 8) dib->lpIndex = new (std::nothrow) uint8_t[pixels];
    else dib->lpRgb = new (std::nothrow) uint32_t[pixels];
    if (!dib->lpIndex && !dib->lpRgb) {
        delete dib;
        return nullptr;
    }
    const uint8_t* bitsAt = p + fh.bfOffBits;
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file the first output row is the last one stored.
        const uint8_t* row = bitsAt + stride * (size_t)(topDown ? y : height - 1 - y);
        const size_t out = (size_t)y * width;
        for (int x = 0; x < width; ++x) {
            switch (bits) {
            // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
            case 1: dib->lpIndex[out + x] = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
            // Even x takes the high half of the byte, odd x the low half.
            case 4: dib->lpIndex[out + x] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
            case 8: dib->lpIndex[out + x] = row[x]; break;
            case 24: {
                const uint8_t* q = row + (size_t)x * 3;
                dib->lpRgb[out + x] = (uint32_t)q[2] << 16 | (uint32_t)q[1] << 8 | q[0];
                break;
            }
            // The 32-bit case: the fourth byte is dropped, so no alpha reaches the result.
            default: {
                const uint8_t* q = row + (size_t)x * 4;
                dib->lpRgb[out + x] = (uint32_t)q[2] << 16 | (uint32_t)q[1] << 8 | q[0];
                break;
            }
            }
        }
    }
    return dib;
}

PDib* PDib_Load(const char* sjisPath) {
    if (!sjisPath || !*sjisPath) return nullptr;
    FILE* fp = PFile_Open(sjisPath, "rb");
    if (!fp) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) {
        // Tested before the append, so the buffer never grows past the limit.
        if (bytes.size() + n > kMaxFileBytes) {
            fclose(fp);
            return nullptr;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    fclose(fp);
    return PDib_Decode(bytes.data(), bytes.size());
}

void PDib_Free(PDib* dib) {
    if (!dib) return;
    delete[] dib->lpIndex;
    delete[] dib->lpRgb;
    delete dib;
}

uint32_t PDib_TableColor(const PDib* dib, int i) {
    if (!dib || i < 0 || i >= dib->nColors) return 0;
    const uint8_t* c = dib->aColors[i];
    return (uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | c[0];
}

uint32_t PDib_Pixel(const PDib* dib, int x, int y) {
    if (!dib || x < 0 || y < 0 || x >= dib->nWidth || y >= dib->nHeight) return 0;
    const size_t at = (size_t)y * dib->nWidth + x;
    // lpRgb is set only for 24 and 32 bits; otherwise the index goes through the table, where an
    // index past nColors gives 0.
    if (dib->lpRgb) return dib->lpRgb[at];
    return PDib_TableColor(dib, dib->lpIndex[at]);
}
