// An item: the run-time form of an item record, placed on a stage cell, summoned, or carried by
// a stage character as its defeat event. It carries events; it neither moves nor acts.
#pragma once
#include "objects/game_object.h"
#include "stage/stage.h"

class Item : public GameObject {
public:
    ~Item() override;

    uint32_t m_dwSwitchMask;
    int m_bTaken;
    // A byte copy: its message handle stays owned by the stage record or pen it came from.
    ItemRecord m_Record;

    Item();
    Item(const Item& from);
    Item& operator=(const Item& from);

    void Init(int serial, ItemRecord* record, int taken);
    void PlaceAtCell(int column, int row);
    void Draw(SD* target, int paused);

    void HashInto(WorldHash& h) const;
};
