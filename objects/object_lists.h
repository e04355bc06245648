// The run-time containers of a stage's objects. Order is behaviour: every pass walks a list in
// the order the objects entered it, and removing one keeps the order of the others.
// - ObjectList: objects by value at stable addresses (the character list and the shot lists),
//   with lookup and removal by serial id without scanning; its storage is kept and reused.
// - TeamList: pointers to the objects of one team; removal leaves a hole that a later Compact
//   closes, so a walk over the list may remove any entry and append new ones.
#pragma once
#include "platform/p_system.h"
#include "stage/stage.h"
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

class Enemy;
class Item;
class Shot;

// A character list, item vector or shot list above this many entries takes no new one.
constexpr int ENTITY_LIST_LIMIT = 50000;
enum { TEAM_COUNT = 8 };

// Serial id -> slot of an ObjectList: open addressing with linear probing, grown only when it
// fills, so that steady play never allocates. A key given twice keeps its first slot.
class SerialIndex {
public:
    int Find(int key) const {
        if (m_Slots.empty()) return -1;
        for (size_t i = Home(key);; i = (i + 1) & (m_Slots.size() - 1)) {
            if (m_Slots[i].m_nSlot < 0) return -1;
            if (m_Slots[i].m_nKey == key) return m_Slots[i].m_nSlot;
        }
    }
    void Insert(int key, int slot) {
        if ((m_nCount + 1) * 2 > m_Slots.size()) Grow();
        size_t i = Home(key);
        while (m_Slots[i].m_nSlot >= 0) {
            if (m_Slots[i].m_nKey == key) return;
            i = (i + 1) & (m_Slots.size() - 1);
        }
        m_Slots[i] = {key, slot};
        ++m_nCount;
    }
    // Forgets the key when it stands for that slot.
    void Erase(int key, int slot) {
        if (m_Slots.empty()) return;
        const size_t mask = m_Slots.size() - 1;
        size_t i = Home(key);
        while (m_Slots[i].m_nSlot >= 0 && m_Slots[i].m_nKey != key) i = (i + 1) & mask;
        if (m_Slots[i].m_nSlot != slot) return;
        // Backward-shift deletion: later keys of the run move into the gap where they may.
        for (size_t j = (i + 1) & mask; m_Slots[j].m_nSlot >= 0; j = (j + 1) & mask) {
            const size_t home = Home(m_Slots[j].m_nKey);
            if (((j - home) & mask) >= ((j - i) & mask)) {
                m_Slots[i] = m_Slots[j];
                i = j;
            }
        }
        m_Slots[i].m_nSlot = -1;
        --m_nCount;
    }
    void Clear() {
        for (Entry& e : m_Slots) e.m_nSlot = -1;
        m_nCount = 0;
    }

private:
    struct Entry {
        int m_nKey;
        int m_nSlot;   // -1: empty
    };
    size_t Home(int key) const { return ((uint32_t)key * 2654435761u >> 7) & (m_Slots.size() - 1); }
    void Grow() {
        std::vector<Entry> old;
        old.swap(m_Slots);
        m_Slots.assign(old.empty() ? 64 : old.size() * 2, Entry{0, -1});
        m_nCount = 0;
        for (const Entry& e : old)
            if (e.m_nSlot >= 0) Insert(e.m_nKey, e.m_nSlot);
    }

    std::vector<Entry> m_Slots;
    size_t m_nCount = 0;
};

// Objects by value in blocks of slots that are never moved or given back while the list lives:
// addresses stay valid until the object is erased, a freed slot takes the next object, and a
// walk in list order mostly reads memory in order.
template <class T>
class ObjectList {
    // A block of slots fills a large page: a walk over a crowd of objects then misses few
    // address translations.
    enum { kBlock = PSYS_LARGE_PAGE / sizeof(T) > 256 ? PSYS_LARGE_PAGE / sizeof(T) : 256, kFreeSlot = -2 };
    struct Links {
        int m_nPrev, m_nNext;   // kFreeSlot for a slot without an object
    };

public:
    template <bool Const>
    class Iter {
    public:
        typedef std::bidirectional_iterator_tag iterator_category;
        typedef T value_type;
        typedef std::ptrdiff_t difference_type;
        typedef std::conditional_t<Const, const T*, T*> pointer;
        typedef std::conditional_t<Const, const T&, T&> reference;
        typedef std::conditional_t<Const, const ObjectList, ObjectList> Owner;

        Iter() = default;
        Iter(Owner* list, int slot) : m_lpList(list), m_nSlot(slot) {}
        operator Iter<true>() const { return Iter<true>(m_lpList, m_nSlot); }
        reference operator*() const { return *m_lpList->At(m_nSlot); }
        pointer operator->() const { return m_lpList->At(m_nSlot); }
        Iter& operator++() {
            m_nSlot = m_lpList->m_Links[(size_t)m_nSlot].m_nNext;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        Iter& operator--() {
            m_nSlot = m_nSlot < 0 ? m_lpList->m_nTail : m_lpList->m_Links[(size_t)m_nSlot].m_nPrev;
            return *this;
        }
        Iter operator--(int) {
            Iter old = *this;
            --*this;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_nSlot == b.m_nSlot; }

    private:
        friend class ObjectList;
        Owner* m_lpList = nullptr;
        int m_nSlot = -1;
    };
    typedef Iter<false> iterator;
    typedef Iter<true> const_iterator;

    ObjectList() = default;
    ~ObjectList() {
        Clear();
        for (T* block : m_Blocks) PSys_FreeLarge(block);
    }
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    iterator begin() { return iterator(this, m_nHead); }
    iterator end() { return iterator(this, -1); }
    const_iterator begin() const { return const_iterator(this, m_nHead); }
    const_iterator end() const { return const_iterator(this, -1); }
    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    T& back() { return *At(m_nTail); }

    // A copy of obj at the end; its address stays valid until it is erased.
    T* PushBack(const T& obj) {
        if (m_nTail >= 0 && obj.m_nSerial <= At(m_nTail)->m_nSerial) m_bSerialsRise = false;
        if (m_Free.empty()) AddBlock();
        const int slot = m_Free.back();
        if ((size_t)slot >= m_nSlotsUsed) m_nSlotsUsed = (size_t)slot + 1;
        T* stored = At(slot);
        new (stored) T(obj);
        m_Free.pop_back();
        m_Links[(size_t)slot] = {m_nTail, -1};
        if (m_nTail >= 0) m_Links[(size_t)m_nTail].m_nNext = slot;
        else m_nHead = slot;
        m_nTail = slot;
        m_Marks[(size_t)slot] = 0;
        ++m_nSize;
        m_BySerial.Insert(stored->m_nSerial, slot);
        return stored;
    }
    // Destroys the element; returns the position after it.
    iterator Erase(iterator it) {
        const int slot = it.m_nSlot;
        const Links links = m_Links[(size_t)slot];
        if (links.m_nPrev >= 0) m_Links[(size_t)links.m_nPrev].m_nNext = links.m_nNext;
        else m_nHead = links.m_nNext;
        if (links.m_nNext >= 0) m_Links[(size_t)links.m_nNext].m_nPrev = links.m_nPrev;
        else m_nTail = links.m_nPrev;
        T* obj = At(slot);
        m_BySerial.Erase(obj->m_nSerial, slot);
        obj->~T();
        m_Links[(size_t)slot] = {kFreeSlot, kFreeSlot};
        m_Free.push_back(slot);
        if (--m_nSize == 0) m_bSerialsRise = true;
        return iterator(this, links.m_nNext);
    }
    // The element stored at obj's address; end when there is none.
    iterator Find(const T* obj) {
        if (!obj) return end();
        const int slot = m_BySerial.Find(obj->m_nSerial);
        if (slot >= 0 && At(slot) == obj) return iterator(this, slot);
        for (iterator it = begin(); it != end(); ++it)
            if (&*it == obj) return it;
        return end();
    }
    iterator Erase(const T* obj) {
        iterator it = Find(obj);
        return it == end() ? it : Erase(it);
    }
    // Every element came after one with a lower serial id, so the ids rise along the list (false
    // from a push that broke that until the list is empty again).
    bool SerialsRise() const { return m_bSerialsRise; }
    // The element with that serial id, null when none.
    T* FindSerial(int serial) {
        const int slot = m_BySerial.Find(serial);
        return slot < 0 ? nullptr : At(slot);
    }
    void PopBack() {
        if (m_nTail >= 0) Erase(iterator(this, m_nTail));
    }
    // Visits every element in the order of the storage, not of the list (for walks whose result
    // does not depend on the order), warming the cache ahead of fn: far(obj) is called some slots
    // before fn reaches obj, near(obj) half as many (to fetch what far's lines point to). Such a
    // walk is bound by memory, not by work. When fn returns a value, it becomes obj's mark.
    template <class Fn, class Far, class Near>
    void ForEachStored(Fn&& fn, Far&& far, Near&& near) {
        ForEachStoredUnlessResting(
            0, [](size_t) { return false; }, [&fn](size_t, T& obj) { return fn(obj); }, far, near);
    }
    // ForEachStored for a walk that keeps records of its own by slot: an element whose mark has
    // a bit of resting is left to stays(slot), which reads no element and is true when the
    // element needs no walk this time (its mark stays); the others go to fn(slot, obj), whose
    // value (if any) is the new mark. Resting elements are not fetched ahead.
    template <class Stays, class Fn, class Far, class Near>
    void ForEachStoredUnlessResting(uint8_t resting, Stays&& stays, Fn&& fn, Far&& far, Near&& near) {
        enum { kFar = 8, kNear = 4 };
        const size_t n = m_nSlotsUsed;
        auto walked = [&](size_t slot) { return m_Links[slot].m_nPrev != kFreeSlot && !(m_Marks[slot] & resting); };
        for (size_t slot = 0; slot < n; ++slot) {
            if (slot + kFar < n && walked(slot + kFar)) far(*At((int)(slot + kFar)));
            if (slot + kNear < n && walked(slot + kNear)) near(*At((int)(slot + kNear)));
            if (m_Links[slot].m_nPrev == kFreeSlot) continue;
            if ((m_Marks[slot] & resting) && stays(slot)) continue;
            if constexpr (std::is_void_v<decltype(fn(slot, *At((int)slot)))>) fn(slot, *At((int)slot));
            else m_Marks[slot] = (uint8_t)fn(slot, *At((int)slot));
        }
    }
    // Every mark back to 0 (as for elements put in since the last walk).
    void ClearMarks() { std::fill(m_Marks.begin(), m_Marks.end(), 0); }
    // Slots a walk by slot may meet, and the slot of an element.
    size_t SlotCount() const { return m_nSlotsUsed; }
    int Slot(const_iterator it) const { return it.m_nSlot; }
    // The element n places after the iterator's (null past the end): a walk in list order warms
    // the cache with it, since the list's order is not that of the storage.
    // Null too when the element's mark is set and has none of the bits of want (0: any mark).
    const T* Ahead(const_iterator it, int n, uint8_t want = 0) const {
        int slot = it.m_nSlot;
        for (int k = 0; k < n && slot >= 0; ++k) slot = m_Links[(size_t)slot].m_nNext;
        if (slot < 0) return nullptr;
        const uint8_t mark = m_Marks[(size_t)slot];
        return want && mark && !(mark & want) ? nullptr : At(slot);
    }
    // The next n elements after the iterator's that a walk by marks takes (mark 0 or with a bit
    // of want), looking at most limit places ahead; null where there is none so near.
    template <int N>
    void AheadMarked(const_iterator it, uint8_t want, int limit, const T* (&out)[N]) const {
        int slot = it.m_nSlot, found = 0;
        for (int k = 0; k < limit && slot >= 0 && found < N; ++k) {
            slot = m_Links[(size_t)slot].m_nNext;
            if (slot < 0) break;
            const uint8_t mark = m_Marks[(size_t)slot];
            if (!mark || (mark & want)) out[found++] = At(slot);
        }
        for (; found < N; ++found) out[found] = nullptr;
    }
    // A byte a walk leaves with each element for later walks of the same step to read without
    // reading the element; 0 for an element put in since (PushBack clears it).
    uint8_t Mark(const_iterator it) const { return m_Marks[(size_t)it.m_nSlot]; }
    // Destroys every element; the slots stay for the next ones.
    void Clear() {
        while (m_nHead >= 0) Erase(iterator(this, m_nHead));
        m_BySerial.Clear();
    }

private:
    T* At(int slot) const { return m_Blocks[(size_t)slot / kBlock] + (size_t)slot % kBlock; }
    void AddBlock() {
        T* block = static_cast<T*>(PSys_AllocLarge(sizeof(T) * kBlock));
        if (!block) throw std::bad_alloc();
        m_Blocks.push_back(block);
        const int first = (int)(m_Blocks.size() - 1) * kBlock;
        m_Links.resize(m_Links.size() + kBlock, Links{kFreeSlot, kFreeSlot});
        m_Marks.resize(m_Links.size(), 0);
        // Every slot fits in the free list, so that erasing never allocates.
        m_Free.reserve(m_Links.size());
        // The lowest slot is taken first.
        for (int i = kBlock - 1; i >= 0; --i) m_Free.push_back(first + i);
    }

    std::vector<T*> m_Blocks;
    std::vector<Links> m_Links;
    std::vector<uint8_t> m_Marks;
    std::vector<int> m_Free;
    int m_nHead = -1, m_nTail = -1;
    size_t m_nSize = 0;
    // One past the highest slot that has held an object: a walk by slot ends there (a freed
    // slot is taken again before a new one, so this follows the most objects held at once).
    size_t m_nSlotsUsed = 0;
    bool m_bSerialsRise = true;
    SerialIndex m_BySerial;
};

// Finds the node holding obj, destroys it and returns the position after it (end when none).
template <class T>
typename ObjectList<T>::iterator EraseObjectFromList(ObjectList<T>& list, const T* obj) {
    return list.Erase(obj);
}

template <class T>
class TeamList {
public:
    void Add(T* obj) {
        obj->m_nTeamSlot = (int)m_Slots.size();
        m_Slots.push_back(obj);
        ++m_nCount;
    }
    void Remove(T* obj) {
        if (!obj) return;
        int slot = obj->m_nTeamSlot;
        if (slot >= 0 && (size_t)slot < m_Slots.size() && m_Slots[(size_t)slot] == obj) {
            m_Slots[(size_t)slot] = nullptr;
        } else {
            size_t i = 0;
            while (i < m_Slots.size() && m_Slots[i] != obj) ++i;
            if (i == m_Slots.size()) return;
            m_Slots[i] = nullptr;
        }
        obj->m_nTeamSlot = -1;
        --m_nCount;
    }
    int Count() const { return m_nCount; }
    bool Empty() const { return m_nCount == 0; }
    // Walk: for (size_t i = 0; i < Slots(); ++i) if (T* o = At(i)) ...
    size_t Slots() const { return m_Slots.size(); }
    T* At(size_t i) const { return m_Slots[i]; }
    // Closes the holes (never during a walk) once they are a quarter of the slots: the walks
    // step over a hole alike, and closing them renumbers every object after the first, which
    // comes in no order of memory. Those a few slots ahead are fetched, and a slot number
    // already right is not written again.
    void Compact() {
        if ((m_Slots.size() - (size_t)m_nCount) * 4 < m_Slots.size()) return;
        const size_t slots = m_Slots.size();
        size_t n = 0;
        for (size_t i = 0; i < slots; ++i) {
            if (i + 8 < slots && m_Slots[i + 8]) __builtin_prefetch(&m_Slots[i + 8]->m_nTeamSlot);
            T* o = m_Slots[i];
            if (!o) continue;
            if (o->m_nTeamSlot != (int)n) o->m_nTeamSlot = (int)n;
            m_Slots[n++] = o;
        }
        m_Slots.resize(n);
    }
    // Forgets every entry without touching the objects (they may be gone already).
    void Clear() {
        m_Slots.clear();
        m_nCount = 0;
    }

private:
    std::vector<T*> m_Slots;
    int m_nCount = 0;
};

// Lists that objects own (hit lists, hit histories, action lists) come from a pool and go back
// to it emptied with their storage, so that objects made and destroyed in steady play allocate
// nothing once the pool holds as many as were ever alive at once.
template <class L>
class ListPool {
public:
    // An empty list, null when there is no memory for one.
    static L* Take() {
        if (!s_bGone) {
            std::vector<L*>& free = Get().m_Free;
            if (!free.empty()) {
                L* list = free.back();
                free.pop_back();
                return list;
            }
        }
        L* list = new (std::nothrow) L;
        // Room for a few entries from the start: a list given back keeps what it grew to.
        if (list) try {
                list->reserve(4);
            } catch (...) {
            }
        return list;
    }
    static void Give(L* list) {
        if (!list) return;
        if (s_bGone) {
            delete list;
            return;
        }
        list->clear();
        try {
            Get().m_Free.push_back(list);
        } catch (...) {
            delete list;
        }
    }

private:
    struct Pool {
        std::vector<L*> m_Free;
        ~Pool() {
            s_bGone = true;
            for (L* list : m_Free) delete list;
        }
    };
    static Pool& Get() {
        static Pool s_Pool;
        return s_Pool;
    }
    // Objects destroyed after the pool (at the program's end) free their lists themselves.
    static inline bool s_bGone = false;
};

typedef ObjectList<Enemy> EnemyList;
typedef ObjectList<Shot> ShotList;
typedef std::vector<Item> ItemVector;

extern EnemyList* g_lpEnemyList;
extern ItemVector g_Items;

Item& CheckedItemAt(long long index);
int GetItemCount();
