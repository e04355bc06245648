// The text font: stand-in for the system's Shift-JIS text fonts, on SDL_ttf with the IPA
// Gothic fonts ("ＭＳ ゴシック" is drawn with IPA Gothic, "ＭＳ Ｐゴシック" with IPA P Gothic, any
// other face with IPA Gothic). Texts are Shift-JIS, converted one character at a time, so a
// stray lead byte only loses itself.
#pragma once
#include <cstdint>

struct PFont;
struct PSurface;

// A font for a line of the given pixel height: the largest size whose whole extent (descenders
// and underscore included) fits it; null when no font file exists. Drawn lines are kept
// rendered (a few dozen of them), so a text drawn every frame is rasterised once.
PFont* PFont_Create(const char* sjisFace, int height);
void PFont_Release(PFont* font);
// Text extent of n bytes (GetTextExtentPoint32 stand-in): width and cell height in pixels.
int PFont_Measure(PFont* font, const char* sjis, int n, int* width, int* height);
// Draws n bytes with the cell's top-left at (x, y), antialiased and blended, in an ARGB colour
// onto the accelerated device's current render target.
int PFont_DrawDevice(PFont* font, int x, int y, const char* sjis, int n, uint32_t argb);
// Draws n bytes solid (no antialiasing) onto a software surface with a pixel value of the
// surface's own format (a palette index at 8 bits); clipped to the surface.
int PFont_DrawSurface(PFont* font, PSurface* surf, int x, int y, const char* sjis, int n, uint32_t pixel);
// For the video service: forgets the lines kept as textures of the renderer that closes.
void PFont_ForgetDeviceLines(void);
// The font file a face maps to (UTF-8 path), or an empty text.
const char* PFont_FileOf(const char* sjisFace);
