// Windows bitmap files, read by our own decoder: uncompressed pictures of 1, 4, 8, 24 and 32
// bits per pixel, bottom-up or top-down. Stand-in for loading a picture file as a
// device-independent bitmap (with its colour table) for the drawing back ends.
#pragma once
#include <cstddef>
#include <cstdint>

// A decoded picture. Rows are top-down whatever the file's order.
struct PDib {
    int nWidth, nHeight;        // picture size in pixels (both at least 1)
    int nBitCount;              // bits per pixel in the file: 1, 4, 8, 24 or 32
    int nColors;                // entries of the colour table (0 for 24 and 32 bits)
    uint8_t aColors[256][4];    // colour table as in the file: blue, green, red, reserved
    uint8_t* lpIndex;           // 1 to 8 bits: one colour-table index per pixel, else null
    uint32_t* lpRgb;            // 24 and 32 bits: 0x00RRGGBB per pixel, else null
};

// Largest picture side and pixel count the reader takes; larger files are refused.
enum { PDIB_MAX_SIDE = 16384, PDIB_MAX_PIXELS = 1 << 24 };

// Decodes a bitmap file held in memory; null when it is not a picture this reader takes
// (wrong signature, compressed, sizes out of range, data shorter than the header says).
PDib* PDib_Decode(const void* data, size_t size);
// Reads a bitmap file (Shift-JIS path with "\"); null when missing or not decodable.
PDib* PDib_Load(const char* sjisPath);
void PDib_Free(PDib* dib);
// The colour of a pixel as 0x00RRGGBB; indices past the colour table give 0.
uint32_t PDib_Pixel(const PDib* dib, int x, int y);
// Colour-table entry i as 0x00RRGGBB (0 past the table).
uint32_t PDib_TableColor(const PDib* dib, int i);
