// Draw batches: queued textured copies and solid fills, drawn in groups that share their state.
#include "graphics/dd.h"
#include "graphics/dd_internal.h"
#include "shell/trace.h"
#include <algorithm>
#include <vector>

namespace {
// Collects sprites and filled rectangles in two separate queues and draws each queue when its
// batch ends. The End calls walk their queue from the front, join neighbouring entries that need
// the same device state, build four vertices for each entry and draw the whole group with one
// call. Only neighbours are joined, so the order of adding is kept and later entries cover earlier
// ones. The two batches have their own queues, flags and buffers and may be open together; what
// lies on top then depends on which one is ended last.
struct SpriteItem {
    int nKey;
    SD* lpDst;
    SD* lpSrc;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    int nFlags;
    uint32_t dwModulate;
    int nColorOp, nAlphaOp;
};

struct RectItem {
    SD* lpDst;
    int x, y, w, h;
    uint32_t dwColor;
};

// Resources of the group being drawn, kept from group to group and frame to frame: the vertex
// buffer is made again only when a group needs more than it holds.
struct BatchResources {
    std::vector<PVertex> vertices;
    PVertexBuffer* lpVB = nullptr;
    size_t nVBBytes = 0;
    void ReleaseBuffer() {
        if (lpVB) PVB_Release(lpVB);
        lpVB = nullptr;
        nVBBytes = 0;
    }
    void Release() {
        vertices.clear();
        ReleaseBuffer();
    }
    // Runs at program end for the two static objects below. After DDReleaseBatches the pointer is
    // null, so there is nothing left to release.
    ~BatchResources() { Release(); }
};
}

static std::vector<SpriteItem> g_SpriteBatch;
static BatchResources g_SpriteResources;
static int g_bSpriteBatch = 0;
static int g_bSpriteSort = 0;
static int g_nSpriteCount = 0;
static std::vector<RectItem> g_RectBatch;
static BatchResources g_RectResources;
static int g_bRectBatch = 0;

// Entries still queued are dropped without being drawn, and both batches count as closed
// afterwards. The next group makes a new vertex buffer.
void DDReleaseBatches() {
    g_SpriteResources.Release();
    g_RectResources.Release();
    g_SpriteBatch.clear();
    g_RectBatch.clear();
    g_bSpriteBatch = g_bRectBatch = 0;
    g_nSpriteCount = 0;
}

// Tests the device record too, because the flag alone can stay set: DDEndSpriteBatch returns
// before clearing it when lpDTCon is null.
bool DDSpriteBatchOpen() { return lpDTCon && g_bSpriteBatch; }
bool DDRectBatchOpen() { return lpDTCon && g_bRectBatch; }

void DDBeginSpriteBatch(int bSort) {
    if (!lpDTCon) return;
    // A second Begin is only logged. The sprites queued so far are then thrown away and the batch
    // starts again empty.
    if (g_bSpriteBatch) TraceLogF("%s", "DDBeginSpriteBatch: batch already open");
    g_SpriteResources.vertices.clear();
    g_SpriteBatch.clear();
    g_nSpriteCount = 0;
    g_bSpriteSort = bSort;
    g_bSpriteBatch = 1;
}

void DDAddSprite(SD* dst, int dx, int dy, int dw, int dh, SD* src, int sx, int sy, int sw, int sh, int flags) {
    // The running count becomes nKey, so each sprite's key is its place in the batch. The colour
    // state is stored with the sprite because it may have changed by the time the batch is drawn.
    g_SpriteBatch.push_back({g_nSpriteCount++, dst, src, dx, dy, dw, dh, sx, sy, sw, sh, flags, lpDTCon->dwModulate,
                             lpDTCon->nColorOp, lpDTCon->nAlphaOp});
}

namespace {
// Puts the prepared vertices into the group's vertex buffer, made (larger) when it holds too
// few; false when it cannot be made.
bool FillBuffer(BatchResources& res) {
    const size_t bytes = res.vertices.size() * sizeof(PVertex);
    // The buffer grows but never shrinks here. After a group of 10 sprites it holds 40 vertices: a
    // group of 4 (16 vertices) reuses it, a group of 12 (48) replaces it.
    if (!res.lpVB || res.nVBBytes < bytes) {
        res.ReleaseBuffer();
        if (PDev_CreateVertexBuffer((int)bytes, &res.lpVB)) {
            res.lpVB = nullptr;
            WriteReportTrace("%s", "CreateVertexBuffer Err");
            return false;
        }
        res.nVBBytes = bytes;
    }
    void* data = nullptr;
    // A nonzero result is a failure. The buffer is kept, so the next group can try it again.
    if (PVB_Lock(res.lpVB, &data)) return false;
    std::copy(res.vertices.begin(), res.vertices.end(), static_cast<PVertex*>(data));
    PVB_Unlock(res.lpVB);
    return true;
}
}

void DDEndSpriteBatch() {
    if (!lpDTCon) return;
    // Cleared before drawing, so DDSpriteBatchOpen() is already false while the groups are drawn.
    g_bSpriteBatch = 0;
    std::vector<SpriteItem>& items = g_SpriteBatch;
    if (g_bSpriteSort)
        std::stable_sort(items.begin(), items.end(), [](const SpriteItem& a, const SpriteItem& b) { return a.nKey < b.nKey; });
    size_t start = 0;
    while (start < items.size()) {
        const SpriteItem& first = items[start];
        size_t end = start + 1;
        while (end < items.size()) {
            const SpriteItem& it = items[end];
            // Any difference here would need another target, texture or stage setting, so it ends
            // the group. Sources A, A, B, A give three groups of 2, 1 and 1 sprites.
            if (it.lpSrc != first.lpSrc || it.lpDst != first.lpDst || it.dwModulate != first.dwModulate ||
                it.nFlags != first.nFlags || it.nColorOp != first.nColorOp || it.nAlphaOp != first.nAlphaOp)
                break;
            ++end;
        }
        BatchResources& res = g_SpriteResources;
        res.vertices.clear();
        const float tw = (float)first.lpSrc->nTexWidth, th = (float)first.lpSrc->nTexHeight;
        res.vertices.resize((end - start) * 4);
        for (size_t k = start; k < end; ++k) {
            const SpriteItem& it = items[k];
            // The corners lie half a pixel up and left because Direct3D 9 puts pixel centres on
            // whole coordinates. With dx 10 and dw 32 the quad runs from 9.5 to 41.5 and covers
            // columns 10 to 41, exactly 32. Source column 32 with sw 32 in a texture 256 wide
            // gives 0.125 to 0.25.
            DDMakeQuad(&res.vertices[(k - start) * 4], it.dx - 0.5f, it.dy - 0.5f, it.dx + it.dw - 0.5f,
                       it.dy + it.dh - 0.5f, it.dwModulate, it.sx / tw, it.sy / th, (it.sx + it.sw) / tw,
                       (it.sy + it.sh) / th);
        }
        // A group whose buffer, scene or target cannot be set is skipped whole.
        if (FillBuffer(res) && DDBeginScene() && DDSetRenderTarget(first.lpDst)) {
            // The clears must come after the target is selected and before the draw call, or they
            // would hit another surface or wipe out the new sprites.
            if (first.nFlags == BLT_COPY && first.lpSrc->lpDT && first.lpSrc->lpDT->bTransmit) {
                const uint32_t value = DDTransparentClearValue(first.lpDst);
                for (size_t k = start; k < end; ++k) {
                    const SpriteItem& it = items[k];
                    const PRect r{it.dx, it.dy, it.dx + it.dw, it.dy + it.dh};
                    PDev_Clear(&r, value);
                }
            }
            const PTexStage stage{first.nColorOp, PTA_TEXTURE, PTA_DIFFUSE, first.nAlphaOp, PTA_TEXTURE, PTA_DIFFUSE, 0};
            PDev_DrawVertexBuffer(res.lpVB, 0, (int)(end - start), first.lpSrc->lpDT ? first.lpSrc->lpDT->lpTexture : nullptr,
                                  &stage);
            DDSetRenderTarget(lpDTCon->lpRenderTarget);
        }
        res.vertices.clear();
        start = end;
    }
    g_SpriteResources.vertices.clear();
    items.clear();
    g_nSpriteCount = 0;
}

void DDBeginRectBatch() {
    if (!lpDTCon) return;
    if (g_bRectBatch) TraceLogF("%s", "DDBeginRectBatch: batch already open");
    g_RectResources.vertices.clear();
    g_RectBatch.clear();
    g_bRectBatch = 1;
}

void DDAddRect(SD* dst, int x, int y, int w, int h, uint32_t color) { g_RectBatch.push_back({dst, x, y, w, h, color}); }

void DDEndRectBatch() {
    if (!lpDTCon) return;
    g_bRectBatch = 0;
    std::vector<RectItem>& items = g_RectBatch;
    size_t start = 0;
    while (start < items.size()) {
        // Rectangles carry their colour in their vertices, so only a change of destination ends a
        // group; differently coloured ones are drawn together.
        size_t end = start + 1;
        while (end < items.size() && items[end].lpDst == items[start].lpDst) ++end;
        BatchResources& res = g_RectResources;
        res.vertices.clear();
        res.vertices.resize((end - start) * 4);
        for (size_t k = start; k < end; ++k) {
            const RectItem& it = items[k];
            DDMakeQuad(&res.vertices[(k - start) * 4], it.x - 0.5f, it.y - 0.5f, it.x + it.w - 0.5f, it.y + it.h - 0.5f,
                       it.dwColor, 0, 0, (float)it.w, (float)it.h);
        }
        if (FillBuffer(res) && DDBeginScene() && DDSetRenderTarget(items[start].lpDst)) {
            // PTOP_SELECTARG2 takes the second argument, the vertex colour, which is why the draw
            // call below can pass a null texture and the texture coordinates have no effect.
            const PTexStage stage{PTOP_SELECTARG2, PTA_TEXTURE, PTA_DIFFUSE, PTOP_DISABLE, PTA_TEXTURE, PTA_DIFFUSE, 0};
            PDev_DrawVertexBuffer(res.lpVB, 0, (int)(end - start), nullptr, &stage);
            DDSetRenderTarget(lpDTCon->lpRenderTarget);
        }
        res.vertices.clear();
        start = end;
    }
    g_RectResources.vertices.clear();
    items.clear();
}
