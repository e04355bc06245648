// The stage records in memory: checked access, the message store and the deep copies.
#include "stage/stage.h"
#include "shell/trace.h"
#include <cstring>
#include <mutex>
#include <new>

// Holds the stage, undo and palette grids and keeps item message texts outside the records, in one
// locked store that an item reaches through its handle. Records are copied as raw bytes, so a
// copied item carries its source's handle without owning the text; the deep copies clear that
// handle and allocate a text of their own. Setting a text frees the item's old one first. Texts
// must be freed before a grid is emptied, because the handles in its cells lead back to them.
StageHeader g_StageHeader;
StageCells g_StageCells;
StageCells g_UndoCells;
StageCells g_PaletteCells;
PenNames g_szBlockNames;
PenNames g_szCharacterNames;
PenNames g_szItemNames;

void TraceOutOfArray(void) { TraceLog("||||||||||||||||||||||| 配列外参照 |||||||||||||||||||||||"); }

StageCell& CheckedCellAt(StageCells& cells, long long index) { return CheckedAt(cells, index); }
const StageCell& CheckedCellAt(const StageCells& cells, long long index) { return CheckedAt(cells, index); }
int GetCellCount(const StageCells& cells) { return (int)cells.size(); }

// ---- the message store ----
// A handle is (generation << 22) | (slot + 1): 0 is never a handle, and a handle whose slot was
// freed and reused no longer matches, so a stale byte copy finds no text.
namespace {

constexpr uint32_t HANDLE_INDEX_BITS = 22;
constexpr uint32_t HANDLE_INDEX_MASK = (1u << HANDLE_INDEX_BITS) - 1;
// Ten bits remain for the generation, so it runs 0..1023 and must be masked to stay comparable
// with the top bits of a handle.
constexpr uint32_t HANDLE_GENERATION_MASK = (1u << (32 - HANDLE_INDEX_BITS)) - 1;

// A null m_lpText marks a free slot. The generation outlives the text, which is how a reused slot
// tells old handles from new ones.
struct MessageSlot {
    char* m_lpText;
    int32_t m_nSize;
    uint32_t m_nGeneration;
};

struct MessageStore {
    std::mutex m_Lock;
    std::vector<MessageSlot> m_Slots;
    // Zero-based indexes of freed slots; the last one freed is reused first.
    std::vector<uint32_t> m_Free;
    size_t m_nLive = 0;

    // Call with m_Lock held. The result points into m_Slots, so a later push_back may leave it
    // dangling.
    MessageSlot* Find(uint32_t handle) {
        uint32_t index = (handle & HANDLE_INDEX_MASK);
        if (index == 0 || index > m_Slots.size()) return nullptr;
        MessageSlot* s = &m_Slots[index - 1];
        if (!s->m_lpText || s->m_nGeneration != (handle >> HANDLE_INDEX_BITS)) return nullptr;
        return s;
    }
};

// Never destroyed: texts still alive at exit stay reachable instead of dangling.
MessageStore& Store() {
    static MessageStore* s_store = new MessageStore;
    return *s_store;
}

// 0 when memory runs out.
uint32_t StoreAlloc(int32_t size, char** text) {
    // Allocated before the lock is taken, and zero-filled, so the text reads as empty until the
    // caller writes it. Callers pass a size above 0.
    char* p = new (std::nothrow) char[(size_t)size]();
    if (!p) return 0;
    MessageStore& st = Store();
    std::lock_guard<std::mutex> g(st.m_Lock);
    uint32_t index;
    try {
        if (!st.m_Free.empty()) {
            index = st.m_Free.back();
            st.m_Free.pop_back();
        } else {
            // index + 1 has to fit in 22 bits: with 4194303 slots in use, one more would spill
            // into the generation bits.
            if (st.m_Slots.size() >= HANDLE_INDEX_MASK) { delete[] p; return 0; }
            st.m_Slots.push_back({nullptr, 0, 0});
            index = (uint32_t)st.m_Slots.size() - 1;
        }
    } catch (const std::bad_alloc&) {
        delete[] p;
        return 0;
    }
    MessageSlot& s = st.m_Slots[index];
    s.m_lpText = p;
    s.m_nSize = size;
    ++st.m_nLive;
    *text = p;
    // For example, slot index 4 at generation 3 gives (3 << 22) | 5 = 12582917.
    return (s.m_nGeneration << HANDLE_INDEX_BITS) | (index + 1);
}

// The caller holds the store's lock.
void StoreFreeLocked(MessageStore& st, uint32_t handle) {
    // A stale or already freed handle finds nothing here, so freeing it twice does not touch a
    // newer text in the same slot.
    MessageSlot* s = st.Find(handle);
    if (!s) return;
    delete[] s->m_lpText;
    s->m_lpText = nullptr;
    s->m_nSize = 0;
    // Moving the generation on invalidates every byte copy of the handle; 1023 wraps to 0.
    s->m_nGeneration = (s->m_nGeneration + 1) & HANDLE_GENERATION_MASK;
    --st.m_nLive;
    st.m_Free.push_back((uint32_t)(s - st.m_Slots.data()));
}

void StoreFree(uint32_t handle) {
    if (!handle) return;
    MessageStore& st = Store();
    std::lock_guard<std::mutex> g(st.m_Lock);
    StoreFreeLocked(st, handle);
}

}  // namespace

// The lock covers the lookup, not the use of the text: the pointer is good only until the item's
// message is freed or replaced.
char* GetItemMessage(const ItemRecord* item) {
    if (!item->m_hMessage) return nullptr;
    MessageStore& st = Store();
    std::lock_guard<std::mutex> g(st.m_Lock);
    MessageSlot* s = st.Find(item->m_hMessage);
    return s ? s->m_lpText : nullptr;
}

// The allocated bytes as the store knows them, which may differ from the record's own
// m_nMessageLength.
int GetItemMessageSize(const ItemRecord* item) {
    if (!item->m_hMessage) return 0;
    MessageStore& st = Store();
    std::lock_guard<std::mutex> g(st.m_Lock);
    MessageSlot* s = st.Find(item->m_hMessage);
    return s ? s->m_nSize : 0;
}

size_t GetMessageCount(void) {
    MessageStore& st = Store();
    std::lock_guard<std::mutex> g(st.m_Lock);
    return st.m_nLive;
}

// Leaves m_nMessageLength as it was; a caller that wants it zero sets it, as SetItemMessage does.
void FreeItemMessage(ItemRecord* item) {
    StoreFree(item->m_hMessage);
    item->m_hMessage = 0;
}

void FreeCellMessage(StageCell* cell) { FreeItemMessage(&cell->m_Item); }

void FreeItemMessages(StageCells& cells, bool clear) {
    MessageStore& st = Store();
    {
        // One lock for the whole grid.
        std::lock_guard<std::mutex> g(st.m_Lock);
        for (StageCell& c : cells)
            if (c.m_Item.m_hMessage) {
                StoreFreeLocked(st, c.m_Item.m_hMessage);
                // Zeroed even when the cells are kept, so they can take new messages afterwards.
                c.m_Item.m_hMessage = 0;
            }
    }
    if (clear) cells.clear();
}

void ReleaseStageGrids(void) {
    FreeItemMessages(g_StageCells, true);
    FreeItemMessages(g_UndoCells, true);
    // clear() keeps the capacity; swapping with an empty temporary gives the memory back.
    StageCells().swap(g_StageCells);
    StageCells().swap(g_UndoCells);
}

void ReleasePaletteCells(void) {
    FreeItemMessages(g_PaletteCells, true);
    StageCells().swap(g_PaletteCells);
}

// The length counts the terminating NUL. Null is also the normal result for a length of 0 or
// below, with the old text already freed and no error box shown.
char* AllocItemMessage(ItemRecord* item, int32_t length) {
    FreeItemMessage(item);
    if (length <= 0) return nullptr;
    char* text = nullptr;
    uint32_t h = StoreAlloc(length, &text);
    if (!h) {
        StageMemErrMesBox();
        return nullptr;
    }
    item->m_hMessage = h;
    item->m_nMessageLength = length;
    return text;
}

// Keeps the buffer, with its old contents, when the size matches exactly; otherwise the new one is
// zero-filled.
char* ReuseItemMessage(ItemRecord* item, int32_t length) {
    if (item->m_hMessage && length > 0) {
        MessageStore& st = Store();
        std::lock_guard<std::mutex> g(st.m_Lock);
        MessageSlot* s = st.Find(item->m_hMessage);
        if (s && s->m_nSize == length) {
            item->m_nMessageLength = length;
            return s->m_lpText;
        }
    }
    // Reached only after the lock's scope has ended: the mutex is not recursive and
    // AllocItemMessage locks it again.
    return AllocItemMessage(item, length);
}

// The text must not be the item's own message, which is freed before the copy is made.
int SetItemMessage(ItemRecord* item, const char* text) {
    if (!text || !*text) {
        FreeItemMessage(item);
        item->m_nMessageLength = 0;
        return 1;
    }
    size_t n = strlen(text) + 1;
    if (n > 0x7FFFFFFF) return 0;
    char* p = AllocItemMessage(item, (int32_t)n);
    if (!p) return 0;
    memcpy(p, text, n);
    return 1;
}

int CopyItemRecord(ItemRecord* target, const ItemRecord* source) {
    if (target == source) return 1;
    // Text and sizes are taken before the target is overwritten.
    const char* text = GetItemMessage(source);
    int size = GetItemMessageSize(source);
    int32_t length = source->m_nMessageLength;
    // A byte copy that shares the source's handle does not own it.
    if (target->m_hMessage == source->m_hMessage) target->m_hMessage = 0;
    FreeItemMessage(target);
    memcpy(target, source, sizeof(ItemRecord));
    // The memcpy brought the source's handle along; left in place, two items would free one text.
    target->m_hMessage = 0;
    if (!text || length <= 0) return 1;
    char* copy = nullptr;
    uint32_t h = StoreAlloc(length, &copy);
    if (!h) {
        StageMemErrMesBox();
        return 0;
    }
    // With size 10 and length 6, six bytes are copied and the last becomes NUL, leaving at most
    // five characters. With size 4 and length 6, the rest stays zero from the allocation.
    memcpy(copy, text, (size_t)(size < length ? size : length));
    copy[length - 1] = '\0';
    target->m_hMessage = h;
    return 1;
}

int CopyStageCell(StageCell* target, const StageCell* source) {
    if (target == source) return 1;
    memcpy(&target->m_Block, &source->m_Block, sizeof(BlockRecord));
    memcpy(&target->m_Character, &source->m_Character, sizeof(CharacterRecord));
    memcpy(target->m_Reserved, source->m_Reserved, sizeof target->m_Reserved);
    // The item goes last and is the only part that can fail; the other parts are copied by then.
    return CopyItemRecord(&target->m_Item, &source->m_Item);
}

int CopyStageCells(StageCells& target, const StageCells& source) {
    if (&target == &source) return 1;
    FreeItemMessages(target, true);
    try {
        // The target was cleared first, so growing it moves no old cells.
        target.resize(source.size());
    } catch (const std::bad_alloc&) {
        StageMemErrMesBox();
        return 0;
    }
    for (size_t i = 0; i < source.size(); ++i) {
        // Gives the item a zero handle, so CopyItemRecord finds no earlier text to free.
        memset(&target[i], 0, sizeof(StageCell));
        if (!CopyStageCell(&target[i], &source[i])) return 0;
    }
    return 1;
}

// ---- copy buffers ----

template <class T>
static T* NewRecord(T** buffer) {
    // The old record goes before the new one is allocated, so the source must not be the buffer's
    // own record. On failure the buffer is left null.
    delete *buffer;
    *buffer = new (std::nothrow) T();
    if (!*buffer) StageMemErrMesBox();
    return *buffer;
}

int CopyBlockToBuffer(BlockRecord** buffer, const BlockRecord* source) {
    if (!NewRecord(buffer)) return 0;
    memcpy(*buffer, source, sizeof(BlockRecord));
    return 1;
}

int CopyCharacterToBuffer(CharacterRecord** buffer, const CharacterRecord* source) {
    if (!NewRecord(buffer)) return 0;
    memcpy(*buffer, source, sizeof(CharacterRecord));
    return 1;
}

int CopyItemToBuffer(ItemRecord** buffer, const ItemRecord* source) {
    // Deleting the record does not free its text, so the message goes first, while the handle is
    // still readable.
    if (*buffer) FreeItemMessage(*buffer);
    if (!NewRecord(buffer)) return 0;
    return CopyItemRecord(*buffer, source);
}

int CopyActionToBuffer(ActionEntry** buffer, const ActionEntry* source) {
    if (!NewRecord(buffer)) return 0;
    memcpy(*buffer, source, sizeof(ActionEntry));
    return 1;
}

// Nulling the pointer makes a second call harmless, since deleting null does nothing.
void FreeCopyBuffer(BlockRecord** buffer) { delete *buffer; *buffer = nullptr; }
void FreeCopyBuffer(CharacterRecord** buffer) { delete *buffer; *buffer = nullptr; }
void FreeCopyBuffer(ActionEntry** buffer) { delete *buffer; *buffer = nullptr; }
void FreeCopyBuffer(ItemRecord** buffer) {
    if (*buffer) FreeItemMessage(*buffer);
    delete *buffer;
    *buffer = nullptr;
}
