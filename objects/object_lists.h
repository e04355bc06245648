// The run-time containers of a stage's objects. Order is behaviour: every pass walks a list in
// the order the objects entered it, and removing one keeps the order of the others.
// - ObjectList: objects by value at stable addresses (the character list and the shot lists),
//   with lookup and removal by serial id without scanning.
// - TeamList: pointers to the objects of one team; removal leaves a hole that the next
//   Compact closes, so a walk over the list may remove any entry and append new ones.
#pragma once
#include "stage/stage.h"
#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

class Enemy;
class Item;
class Shot;

// A character list, item vector or shot list above this many entries takes no new one.
constexpr int ENTITY_LIST_LIMIT = 50000;
enum { TEAM_COUNT = 8 };

template <class T>
class ObjectList {
public:
    typedef typename std::list<T>::iterator iterator;
    typedef typename std::list<T>::const_iterator const_iterator;

    iterator begin() { return m_List.begin(); }
    iterator end() { return m_List.end(); }
    const_iterator begin() const { return m_List.begin(); }
    const_iterator end() const { return m_List.end(); }
    size_t size() const { return m_List.size(); }
    bool empty() const { return m_List.empty(); }
    T& back() { return m_List.back(); }

    // A copy of obj at the end; its address stays valid until it is erased.
    T* PushBack(const T& obj) {
        m_List.push_back(obj);
        iterator it = std::prev(m_List.end());
        m_BySerial.emplace(it->m_nSerial, it);
        return &*it;
    }
    // Destroys the element; returns the position after it.
    iterator Erase(iterator it) {
        auto found = m_BySerial.find(it->m_nSerial);
        if (found != m_BySerial.end() && found->second == it) m_BySerial.erase(found);
        return m_List.erase(it);
    }
    // The element stored at obj's address; end when there is none.
    iterator Find(const T* obj) {
        if (!obj) return end();
        auto found = m_BySerial.find(obj->m_nSerial);
        if (found != m_BySerial.end() && &*found->second == obj) return found->second;
        for (iterator it = m_List.begin(); it != m_List.end(); ++it)
            if (&*it == obj) return it;
        return end();
    }
    iterator Erase(const T* obj) {
        iterator it = Find(obj);
        return it == end() ? it : Erase(it);
    }
    // The element with that serial id, null when none.
    T* FindSerial(int serial) {
        auto found = m_BySerial.find(serial);
        return found == m_BySerial.end() ? nullptr : &*found->second;
    }
    void PopBack() {
        if (!m_List.empty()) Erase(std::prev(m_List.end()));
    }
    void Clear() {
        m_BySerial.clear();
        m_List.clear();
    }

private:
    std::list<T> m_List;
    std::unordered_map<int, iterator> m_BySerial;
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
    // Closes the holes (never during a walk).
    void Compact() {
        if ((size_t)m_nCount == m_Slots.size()) return;
        size_t n = 0;
        for (T* o : m_Slots)
            if (o) {
                o->m_nTeamSlot = (int)n;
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

typedef ObjectList<Enemy> EnemyList;
typedef ObjectList<Shot> ShotList;
typedef std::vector<Item> ItemVector;

extern EnemyList* g_lpEnemyList;
extern ItemVector g_Items;

Item& CheckedItemAt(long long index);
int GetItemCount();
