// The uniform grids of the broad phase and the index of the solid characters.
#include "scenes/game_broadphase.h"
#include "objects/enemy.h"
#include "scenes/game_scene.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
int s_bBroadPhase = 1;

// The smallest cell: about the size of a character, so that a box meets few cells.
constexpr double kMinCell = 32;
// Copies of entries in cells that fit a core's cache (about a megabyte) are written straight.
constexpr size_t kDirectCopies = 24576;

bool Finite(const RectD& b) {
    return std::isfinite(b.m_dLeft) && std::isfinite(b.m_dTop) && std::isfinite(b.m_dRight) &&
           std::isfinite(b.m_dBottom);
}

bool Meets(const RectD& b, double left, double top, double right, double bottom) {
    return b.m_dLeft <= right && b.m_dRight >= left && b.m_dTop <= bottom && b.m_dBottom >= top;
}
}

void SetBroadPhase(int on) { s_bBroadPhase = on ? 1 : 0; }
int IsBroadPhaseOn() { return s_bBroadPhase; }

SolidIndex g_SolidIndex;

// ---- the grid ----

void BoxGrid::Clear() {
    m_Entries.clear();
    m_Always.clear();
    m_nColumns = m_nRows = 0;
    m_nLimit = 0;
}

void BoxGrid::Reserve(size_t n) {
    Fit(m_Entries, n);
    Fit(m_EntryCells, 4 * n);
    Fit(m_CellStart, 4 * n + 65);
    Fit(m_CellFill, 4 * n + 64);
    Fit(m_CellEntries, 2 * n);
    Fit(m_CellOrder, 2 * n);
}

void BoxGrid::Add(int id, const RectD& box) {
    // A box with a NaN edge overlaps nothing: leaving it out changes no result.
    if (std::isnan(box.m_dLeft) || std::isnan(box.m_dTop) || std::isnan(box.m_dRight) || std::isnan(box.m_dBottom))
        return;
    m_Entries.push_back({box, id, 0});
}

void BoxGrid::AddAlways(int id) { m_Always.push_back(id); }

void BoxGrid::Build(int limit) {
    m_nLimit = limit;
    const size_t n = m_Entries.size();
    if (n == 0) {
        m_nColumns = m_nRows = 0;
        return;
    }
    // The extent of the finite boxes and their mean size choose the cell: about one entry a
    // cell, never smaller than a character or than the mean box.
    double minX = 0, minY = 0, maxX = 0, maxY = 0, sumW = 0, sumH = 0;
    size_t finite = 0;
    for (const Entry& e : m_Entries) {
        if (!Finite(e.m_Box)) continue;
        const RectD& b = e.m_Box;
        if (finite == 0) {
            minX = b.m_dLeft;
            maxX = b.m_dRight;
            minY = b.m_dTop;
            maxY = b.m_dBottom;
        } else {
            minX = std::min(minX, b.m_dLeft);
            maxX = std::max(maxX, b.m_dRight);
            minY = std::min(minY, b.m_dTop);
            maxY = std::max(maxY, b.m_dBottom);
        }
        sumW += std::fabs(b.m_dRight - b.m_dLeft) + 1;
        sumH += std::fabs(b.m_dBottom - b.m_dTop) + 1;
        ++finite;
    }
    double cell = kMinCell;
    if (finite > 0) {
        const double w = std::max(maxX - minX, 0.0) + 1, h = std::max(maxY - minY, 0.0) + 1;
        cell = std::max({cell, sumW / (double)finite, sumH / (double)finite, std::sqrt(w * h / (double)finite)});
        // No more cells than a few per entry.
        const double maxCells = 4.0 * (double)n + 64;
        while ((std::floor(w / cell) + 1) * (std::floor(h / cell) + 1) > maxCells) cell *= 2;
        m_nColumns = (int)std::floor(w / cell) + 1;
        m_nRows = (int)std::floor(h / cell) + 1;
    } else {
        m_nColumns = m_nRows = 1;
    }
    m_dOriginX = minX;
    m_dOriginY = minY;
    m_dInvCell = 1 / cell;

    const size_t cells = (size_t)m_nColumns * (size_t)m_nRows;
    Fit(m_CellStart, cells + 1);
    m_CellStart.assign(cells + 1, 0);
    Fit(m_EntryCells, 4 * n);
    m_EntryCells.resize(4 * n);
    for (size_t i = 0; i < n; ++i) {
        const RectD& b = m_Entries[i].m_Box;
        const int x0 = CellX(std::min(b.m_dLeft, b.m_dRight)), x1 = CellX(std::max(b.m_dLeft, b.m_dRight));
        const int y0 = CellY(std::min(b.m_dTop, b.m_dBottom)), y1 = CellY(std::max(b.m_dTop, b.m_dBottom));
        int* c = &m_EntryCells[4 * i];
        c[0] = x0;
        c[1] = x1;
        c[2] = y0;
        c[3] = y1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) ++m_CellStart[(size_t)y * (size_t)m_nColumns + (size_t)x + 1];
    }
    for (size_t c = 0; c < cells; ++c) m_CellStart[c + 1] += m_CellStart[c];
    const size_t total = (size_t)m_CellStart[cells];
    Fit(m_CellFill, cells);
    m_CellFill.assign(m_CellStart.begin(), m_CellStart.end() - 1);
    Fit(m_CellEntries, total);
    m_CellEntries.resize(total);
    if (total <= kDirectCopies) {
        for (size_t i = 0; i < n; ++i) {
            const int* c = &m_EntryCells[4 * i];
            for (int y = c[2]; y <= c[3]; ++y)
                for (int x = c[0]; x <= c[1]; ++x)
                    m_CellEntries[(size_t)m_CellFill[(size_t)y * (size_t)m_nColumns + (size_t)x]++] = {
                        m_Entries[i].m_Box, m_Entries[i].m_nId, (x == c[0] ? 1 : 0) | (y == c[2] ? 2 : 0)};
        }
        return;
    }
    // A large grid's entries go to their cells as small numbers first (scattered writes stay in
    // the cache), then are copied in cell order.
    Fit(m_CellOrder, total);
    m_CellOrder.resize(total);
    for (size_t i = 0; i < n; ++i) {
        const int* c = &m_EntryCells[4 * i];
        for (int y = c[2]; y <= c[3]; ++y)
            for (int x = c[0]; x <= c[1]; ++x)
                m_CellOrder[(size_t)m_CellFill[(size_t)y * (size_t)m_nColumns + (size_t)x]++] =
                    (int)(i << 2) | (x == c[0] ? 1 : 0) | (y == c[2] ? 2 : 0);
    }
    for (size_t k = 0; k < total; ++k) {
        if (k + 16 < total) __builtin_prefetch(&m_Entries[(size_t)(m_CellOrder[k + 16] >> 2)]);
        const int order = m_CellOrder[k];
        const Entry& e = m_Entries[(size_t)(order >> 2)];
        m_CellEntries[k] = {e.m_Box, e.m_nId, order & 3};
    }
}

namespace {
// The first entry of a cell whose id is first or more (a cell's entries ascend).
template <class E>
const E* FirstFrom(const E* begin, const E* end, int first) {
    if (first == INT_MIN || begin == end || begin->m_nId >= first) return begin;
    return std::lower_bound(begin, end, first, [](const E& e, int id) { return e.m_nId < id; });
}
}

void BoxGrid::Query(const RectD& area, std::vector<int>& out, int first) {
    const size_t base = out.size();
    if (m_nColumns > 0) {
        // Test rectangles may be given edges first-last reversed; their overlaps lie inside the
        // normalised area.
        const double left = std::min(area.m_dLeft, area.m_dRight), right = std::max(area.m_dLeft, area.m_dRight);
        const double top = std::min(area.m_dTop, area.m_dBottom), bottom = std::max(area.m_dTop, area.m_dBottom);
        const int x0 = CellX(left), x1 = CellX(right), y0 = CellY(top), y1 = CellY(bottom);
        if (x0 == x1 && y0 == y1) {
            const size_t cell = (size_t)y0 * (size_t)m_nColumns + (size_t)x0;
            const Entry* end = m_CellEntries.data() + m_CellStart[cell + 1];
            for (const Entry* e = FirstFrom(m_CellEntries.data() + m_CellStart[cell], end, first); e != end; ++e)
                if (Meets(e->m_Box, left, top, right, bottom)) out.push_back(e->m_nId);
        } else {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // A box is taken in the first column and row it shares with the area.
                    const int need = (x != x0 ? 1 : 0) | (y != y0 ? 2 : 0);
                    const size_t cell = (size_t)y * (size_t)m_nColumns + (size_t)x;
                    const Entry* end = m_CellEntries.data() + m_CellStart[cell + 1];
                    for (const Entry* e = FirstFrom(m_CellEntries.data() + m_CellStart[cell], end, first); e != end; ++e)
                        if ((e->m_nFirst & need) == need && Meets(e->m_Box, left, top, right, bottom))
                            out.push_back(e->m_nId);
                }
            std::sort(out.begin() + (long)base, out.end());
        }
    }
    // The ids met everywhere are few (the player): each goes into its place.
    for (const int id : m_Always)
        if (id >= first) out.insert(std::upper_bound(out.begin() + (long)base, out.end(), id), id);
}

// ---- the solid characters ----

void SolidIndex::Open(EnemyList* list, uint8_t solidMark, const std::vector<RestEntry>* rest) {
    m_lpList = nullptr;
    // List order is told by the serial ids at the end of the list: they must rise.
    if (!list || !IsBroadPhaseOn() || !list->SerialsRise()) return;
    m_Solids.clear();
    m_Grid.Clear();
    Fit(m_Solids, list->size());
    m_Grid.Reserve(m_nLastSolids);
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (solidMark) {
            const uint8_t mark = list->Mark(it);
            if (mark && !(mark & solidMark)) continue;
            // A block character at rest is where the walk left it.
            if (rest && (mark & PASSMARK_RESTING)) {
                m_Grid.Add((int)m_Solids.size(), (*rest)[(size_t)list->Slot(it)].m_Box);
                m_Solids.push_back(&*it);
                continue;
            }
        }
        if (const Enemy* next = list->Ahead(it, 8, solidMark)) {
            __builtin_prefetch(&next->m_dX);
            __builtin_prefetch(&next->m_Record.m_nBlockMode);
        }
        const Enemy& e = *it;
        if (e.m_Record.m_nBlockMode != 1) continue;
        m_Grid.Add((int)m_Solids.size(), RectD(e.m_dX, e.m_dY, e.m_dRight, e.m_dBottom));
        m_Solids.push_back(&e);
    }
    m_Grid.Build((int)m_Solids.size());
    m_nLastSolids = m_Solids.size();
    m_Added.clear();
    // Room a query's ids and the newcomers may take, fixed by the solids (the pages are only
    // touched when used).
    Fit(m_Added, m_Solids.size());
    Fit(m_Ids, m_Solids.size());
    m_nKnownSerial = list->empty() ? INT_MIN : std::prev(list->end())->m_nSerial;
    m_lpList = list;
}

void SolidIndex::Close() { m_lpList = nullptr; }

void SolidIndex::Added(const Enemy* e) {
    if (!m_lpList || !e) return;
    // Known only when it ends the list right after the characters known before it.
    auto it = m_lpList->Find(e);
    if (it == m_lpList->end() || std::next(it) != m_lpList->end()) return;
    if (it != m_lpList->begin() && std::prev(it)->m_nSerial > m_nKnownSerial) return;
    if (e->m_nSerial <= m_nKnownSerial) return;
    m_nKnownSerial = e->m_nSerial;
    if (e->m_Record.m_nBlockMode == 1) m_Added.push_back(e);
}

bool SolidIndex::Query(const EnemyList* list, const RectD& area, std::vector<const Enemy*>& out) {
    if (!Serves(list)) return false;
    const size_t base = m_Ids.size();
    m_Grid.Query(area, m_Ids);
    for (size_t k = base; k < m_Ids.size(); ++k) out.push_back(m_Solids[(size_t)m_Ids[k]]);
    m_Ids.resize(base);
    const RectD norm(std::min(area.m_dLeft, area.m_dRight), std::min(area.m_dTop, area.m_dBottom),
                     std::max(area.m_dLeft, area.m_dRight), std::max(area.m_dTop, area.m_dBottom));
    for (const Enemy* e : m_Added)
        if (Meets(RectD(e->m_dX, e->m_dY, e->m_dRight, e->m_dBottom), norm.m_dLeft, norm.m_dTop, norm.m_dRight,
                  norm.m_dBottom))
            out.push_back(e);
    // Characters the index was not told of stand at the end of the list with higher ids.
    if (!list->empty() && std::prev(list->end())->m_nSerial > m_nKnownSerial) {
        const size_t tail = out.size();
        auto it = list->end();
        while (it != list->begin()) {
            --it;
            if (it->m_nSerial <= m_nKnownSerial) break;
            if (it->m_Record.m_nBlockMode == 1) out.push_back(&*it);
        }
        std::reverse(out.begin() + (long)tail, out.end());
    }
    return true;
}
