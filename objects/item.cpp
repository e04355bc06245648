// Items: set-up from the record, placement on a stage cell, drawing.
#include "objects/item.h"
#include <cstring>

// Not built yet: items are set up and drawn when the items come. The copies already keep the
// record's message handle without owning it.

Item::Item() : m_dwSwitchMask(0), m_bTaken(0) { memset(&m_Record, 0, sizeof m_Record); }

Item::Item(const Item& from) : GameObject(from), m_dwSwitchMask(from.m_dwSwitchMask), m_bTaken(from.m_bTaken) {
    memcpy(&m_Record, &from.m_Record, sizeof m_Record);
}

Item& Item::operator=(const Item& from) {
    if (this == &from) return *this;
    GameObject::operator=(from);
    m_dwSwitchMask = from.m_dwSwitchMask;
    m_bTaken = from.m_bTaken;
    memcpy(&m_Record, &from.m_Record, sizeof m_Record);
    return *this;
}

Item::~Item() {}

void Item::Init(int serial, ItemRecord* record, int taken) {}
void Item::PlaceAtCell(int column, int row) {}
void Item::Draw(SD* target, int paused) {}

void Item::HashInto(WorldHash& h) const {
    GameObject::HashInto(h);
    h.Add(m_dwSwitchMask);
    h.Add(m_bTaken);
    ItemRecord r;
    memcpy(&r, &m_Record, sizeof r);
    r.m_hMessage = 0;   // a handle, not state
    h.AddBytes(&r, sizeof r);
}
