/*
 * Holds the shared enemy list pointer and item vector, with item access through CheckedAt.
 */
#include "objects/object_lists.h"
#include "objects/enemy.h"
#include "objects/item.h"

EnemyList* g_lpEnemyList = nullptr;
ItemVector g_Items;

Item& CheckedItemAt(long long index) { return CheckedAt(g_Items, index); }
int GetItemCount() { return (int)g_Items.size(); }
