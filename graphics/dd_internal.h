// Helpers shared by the files of the drawing layer only.
#pragma once
#include "graphics/dd.h"

// Frees the transient resources of both draw batches and empties them.
void DDReleaseBatches();
// The clear colour (ARGB) that stands for "transparent" in a destination: the transparent
// colour itself on the back buffer, clear black on other keyed targets; 16-bit forms are widened.
uint32_t DDTransparentClearValue(const SD* dst);
// A 16-bit texture pixel (1-5-5-5) as ARGB.
uint32_t DDArgbFrom1555(uint16_t v);
// Draws one quad through the vertex buffer of vbOwner onto dst (first clearing the rectangle
// clear to clearValue when it is given); false when nothing was drawn.
bool DDDrawRecordQuad(SD* vbOwner, SD* dst, PTexture* tex, const PVertex* v, const PTexStage& stage,
                      const PRect* clear, uint32_t clearValue);
// Sets up a quad in the layer's corner order.
void DDMakeQuad(PVertex* v, float left, float top, float right, float bottom, uint32_t diffuse, float u0, float v0,
                float u1, float v1);
