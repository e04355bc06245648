// The broad phase of the team interaction and the push-out. A uniform grid over the boxes of one
// list's objects hands out the objects whose boxes meet an area in the order of that list, so
// every pair meets as in the plain loops over whole lists, in the same order and with the same
// events. The plain loops stay as the reference behind one switch.
#pragma once
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class Enemy;
struct RestEntry;

// Room for n elements, grown to twice what it had when it must grow: storage sized anew every
// step grows a few times and is then reused, never made again for one element more.
template <class V>
void Fit(V& v, size_t n) {
    if (n > v.capacity()) v.reserve(n > 2 * v.capacity() ? n : 2 * v.capacity());
}

// 1 (the default): the grids; 0: the plain loops over whole lists.
void SetBroadPhase(int on);
int IsBroadPhaseOn();

// A uniform grid over boxes given in increasing id order; ids are the positions of the objects
// in the list walked (team list slots, or the order of the character list).
class BoxGrid {
public:
    void Clear();
    // Room for n entries and their cells, kept from build to build: sized by the list a grid
    // is made from (which changes slowly), not by the part of it that takes part in a step.
    void Reserve(size_t n);
    void Add(int id, const RectD& box);
    // An id met by every area: an object whose box may change while the grid is in use.
    void AddAlways(int id);
    // Ready for queries; ids from limit on came later and are not in the grid.
    void Build(int limit);
    int Limit() const { return m_nLimit; }
    // Appends to out, in increasing order, the ids from first on whose boxes overlap the area
    // (edges included) and the ids met by every area.
    void Query(const RectD& area, std::vector<int>& out, int first = INT_MIN);

private:
    struct Entry {
        RectD m_Box;
        int m_nId;
        // In a cell's copy: bit 0 when the cell is in the box's first column, bit 1 in its first
        // row (a query spanning cells takes a box in the first cell both share only).
        int m_nFirst;
    };
    // Any cell mapping that never decreases finds every overlap: a point both boxes share lies
    // in a cell of both ranges. Positions outside the grid fall into its border cells.
    int CellX(double x) const {
        const double c = (x - m_dOriginX) * m_dInvCell;
        if (!(c >= 0)) return 0;
        return c >= m_nColumns ? m_nColumns - 1 : (int)c;
    }
    int CellY(double y) const {
        const double c = (y - m_dOriginY) * m_dInvCell;
        if (!(c >= 0)) return 0;
        return c >= m_nRows ? m_nRows - 1 : (int)c;
    }

    std::vector<Entry> m_Entries;
    std::vector<int> m_Always;
    std::vector<int> m_CellStart;       // per cell, where its entries begin in m_CellEntries
    std::vector<int> m_CellFill;
    std::vector<Entry> m_CellEntries;   // copies of the entries of every cell, ascending in each
    std::vector<int> m_EntryCells;      // per entry during the build: first and last column and row
    std::vector<int> m_CellOrder;       // during the build: entry << 2 | first bits, in cell order
    double m_dOriginX = 0, m_dOriginY = 0, m_dInvCell = 1;
    int m_nColumns = 0, m_nRows = 0;
    int m_nLimit = 0;
};

// Visits the slots of a team list in increasing order as the plain loop over all its slots
// would, for the slots whose objects may meet the area: fn(slot) returns 0 to go on, anything
// else stops the walk and is returned. area() is read again after every visit; when it has
// changed, the rest of the walk meets the new area. Reference mode (or a grid not built for
// this list) walks every slot.
template <class T, class AreaFn, class Fn>
int VisitSlots(const TeamList<T>& list, BoxGrid* grid, std::vector<int>& scratch, AreaFn&& area, Fn&& fn) {
    if (!grid || !IsBroadPhaseOn()) {
        for (size_t i = 0; i < list.Slots(); ++i)
            if (const int r = fn(i)) return r;
        return 0;
    }
    // The scratch list is shared by nested walks: each uses the part it appended.
    const size_t base = scratch.size();
    RectD now = area();
    grid->Query(now, scratch);
    int last = -1;
    int result = 0;
    for (size_t k = base; k < scratch.size() && !result; ++k) {
        const int slot = scratch[k];
        if (slot <= last) continue;
        last = slot;
        result = fn((size_t)slot);
        const RectD next = area();
        if (!result && (next.m_dLeft != now.m_dLeft || next.m_dTop != now.m_dTop || next.m_dRight != now.m_dRight ||
                        next.m_dBottom != now.m_dBottom)) {
            // The rest of the walk meets the new area: the slots after this one, queried anew.
            now = next;
            const size_t end = scratch.size();
            grid->Query(now, scratch);
            scratch.erase(scratch.begin() + (long)base, scratch.begin() + (long)end);
            k = base - 1;
        }
    }
    // Objects that joined the list after the grid was built.
    for (size_t i = (size_t)grid->Limit(); !result && i < list.Slots(); ++i)
        if ((int)i > last) result = fn(i);
    scratch.resize(base);
    return result;
}

// The block characters of the character list while none of them moves (from the end of the
// block characters' pass until the other characters have moved). Characters that join the list
// in that time stand at its end: a spawn tells the index, and any other newcomer is found there.
class SolidIndex {
public:
    // Indexes the list's block characters; gives up (and the reference loops serve) when the
    // list's serial ids do not rise along it. With a solid mark, the list's marks tell the block
    // characters: one marked without that bit is not read.
    // A character marked at rest is not read: its box is taken from rest, by its slot.
    void Open(EnemyList* list, uint8_t solidMark = 0, const std::vector<RestEntry>* rest = nullptr);
    void Close();
    bool Serves(const EnemyList* list) const { return list && list == m_lpList && IsBroadPhaseOn(); }
    // A character just put at the end of the list (and kept there).
    void Added(const Enemy* character);
    // Appends to out the block characters of list whose boxes may overlap the area, in list
    // order; false when the index does not serve that list (the caller walks the list).
    bool Query(const EnemyList* list, const RectD& area, std::vector<const Enemy*>& out);

private:
    EnemyList* m_lpList = nullptr;
    std::vector<const Enemy*> m_Solids;
    std::vector<int> m_Ids;
    // Block characters told of since the index was made, in list order.
    std::vector<const Enemy*> m_Added;
    BoxGrid m_Grid;
    // The serial id of the last character of the list the index knows.
    int m_nKnownSerial = 0;
    size_t m_nLastSolids = 0;
};

extern SolidIndex g_SolidIndex;

// Opens the solid index for the scope (the block characters stand still meanwhile).
struct SolidIndexScope {
    explicit SolidIndexScope(EnemyList* list, uint8_t solidMark = 0, const std::vector<RestEntry>* rest = nullptr) {
        g_SolidIndex.Open(list, solidMark, rest);
    }
    ~SolidIndexScope() { g_SolidIndex.Close(); }
    SolidIndexScope(const SolidIndexScope&) = delete;
    SolidIndexScope& operator=(const SolidIndexScope&) = delete;
};
