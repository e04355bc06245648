// The parameter panel's "-" and "+" buttons: stepping the rows of the edited block, character,
// item or action slot within their descriptions, the rows that follow a changed row, and the
// item's message.
#include "editor/editor_scene.h"
#include "editor/edit_dialogs.h"
#include "sound/ds.h"
#include <cstring>
#include <type_traits>

namespace {

template <class T>
T Read(const void* field) {
    T v;
    memcpy(&v, field, sizeof v);
    return v;
}

template <class T>
void Write(void* field, T v) {
    memcpy(field, &v, sizeof v);
}

// One step of a value of the field's own type: only a step from an end wraps; the sum is taken
// in the type's own width, and for a signed type a sum that passes the type's end stops at the
// row's end instead of coming round.
template <class T>
T StepInType(T v, int step, T min, T max) {
    if (v == min && step < 0) return max;
    if (v == max && step > 0) return min;
    const T n = (T)(v + step);
    if constexpr (std::is_signed_v<T>) {
        if (step > 0 && v > 0 && n < 0) return max;
        if (step < 0 && v < 0 && n > 0) return min;
    }
    return n < min ? min : (n > max ? max : n);
}

template <class T>
void StepField(void* field, int step, int min, int max) {
    Write<T>(field, StepInType<T>(Read<T>(field), step, (T)min, (T)max));
}

// A signed row whose default is the keep value: the keep value joins the cycle just below the
// row's lowest value that is not negative (1..10: 1, 2, .., 10, keep, 1; -120..121: .., -1,
// keep, 0, ..).
template <class T>
void StepWithKeep(void* field, int step, int min, int max) {
    const T keep = (T)PARAM_KEEP;
    const T lo = (T)(min > 0 ? min : 0), hi = (T)(min < 0 ? -1 : max);
    T v = Read<T>(field);
    if (step < 0) {
        if (v == lo) v = keep;
        else if (v == keep) v = hi;
        else if (v > lo) {
            v = StepInType<T>(v, step, (T)min, (T)max);
            if (v < lo) v = keep;
        } else v = StepInType<T>(v, step, (T)min, (T)max);
    } else {
        if (v == hi) v = keep;
        else if (v == keep) v = lo;
        else if (v < hi) {
            v = StepInType<T>(v, step, (T)min, (T)max);
            if (v > hi) v = keep;
        } else v = StepInType<T>(v, step, (T)min, (T)max);
    }
    Write<T>(field, v);
}

}  // namespace

void StepS8(void* field, int step, int min, int max) { StepField<int8_t>(field, step, min, max); }
void StepU8(void* field, int step, int min, int max) { StepField<uint8_t>(field, step, min, max); }
void StepS16(void* field, int step, int min, int max) { StepField<int16_t>(field, step, min, max); }
void StepU16(void* field, int step, int min, int max) { StepField<uint16_t>(field, step, min, max); }

ActionEntry* EditorScene::ShownSlot() const {
    if (m_nActionPage == 0 || m_nActionSlot < 0 || m_nActionSlot >= SLOT_COUNT) return nullptr;
    switch (Page()) {
    case EDITSTATE_CHARPAGE: return m_lpEditCharacter ? &m_lpEditCharacter->m_Actions[m_nActionSlot] : nullptr;
    case EDITSTATE_ITEMPAGE: return m_lpEditItem ? &m_lpEditItem->m_Actions[m_nActionSlot] : nullptr;
    default: return nullptr;
    }
}

void EditorScene::GetShownParamDesc(ParamDesc* out, int row) const {
    memset(out, 0, sizeof *out);
    const int page = Page();
    const int slot = page == EDITSTATE_BLOCKPAGE ? 0 : m_nActionPage;
    GetParamDesc(out, row, slot, page, m_lpEditBlock, m_lpEditCharacter, m_lpEditItem, ShownSlot());
}

void EditorScene::StepValue(void* field, int step, int row, int type) {
    if (!field) return;
    ParamDesc d;
    GetShownParamDesc(&d, row);
    switch (type) {
    case PARAMTYPE_S8:
        if (d.m_nDefault == PARAM_KEEP) StepWithKeep<int8_t>(field, step, d.m_nMin, d.m_nMax);
        else StepS8(field, step, d.m_nMin, d.m_nMax);
        break;
    case PARAMTYPE_U8: StepU8(field, step, (uint8_t)d.m_nMin, (uint8_t)d.m_nMax); break;
    case PARAMTYPE_S16:
        if (d.m_nDefault == PARAM_KEEP) StepWithKeep<int16_t>(field, step, d.m_nMin, d.m_nMax);
        else StepS16(field, step, d.m_nMin, d.m_nMax);
        break;
    case PARAMTYPE_U16: StepU16(field, step, (uint8_t)d.m_nMin, (uint8_t)d.m_nMax); break;
    default: break;   // 32-bit fields and texts are not stepped
    }
}

void EditorScene::StepParam(SD*) {
    MouseState& m = g_PenBuffer.m_Mouse;
    const int mx = m.m_ptPos.x, my = m.m_ptPos.y;
    if (my >= 109) m_nParamRow = (my - 109) / 16;
    else if (my >= 77 && my <= 92) m_nParamRow = ACTION_KIND_ROW;
    else if (my >= 93) m_nParamRow = ACTION_KEY_ROW;
    const int row = m_nParamRow;

    int step = 0;
    if (mx >= 484 && mx <= 499) step = m.m_bLeftPush ? -1 : (m.m_bRightPush ? -10 : 0);
    else if (mx >= 500 && mx <= 515) step = m.m_bLeftPush ? 1 : (m.m_bRightPush ? 10 : 0);
    if (m.m_bLeftPush || m.m_bRightPush) m_bButtonHit = 1;
    if (m_nSubMode != EDITMODE_CELLPARAM && m_nSubMode != EDITMODE_PENPARAM) return;

    // The field of the row in the record the page edits; a row without a field steps nothing.
    const int page = Page();
    ActionEntry* slot = ShownSlot();
    void* field = nullptr;
    int type = 0;
    switch (page) {
    case EDITSTATE_BLOCKPAGE:
        if (!m_lpEditBlock) return;
        type = GetBlockParameter(&field, m_lpEditBlock, row);
        break;
    case EDITSTATE_CHARPAGE:
        if (!m_lpEditCharacter || (m_nActionPage && !slot)) return;
        type = slot ? GetActionParameter(&field, slot, row) : GetCharacterParameter(&field, m_lpEditCharacter, row);
        break;
    case EDITSTATE_ITEMPAGE:
        if (!m_lpEditItem || (m_nActionPage && !slot)) return;
        type = slot ? GetActionParameter(&field, slot, row) : GetItemParameter(&field, m_lpEditItem, row);
        break;
    default: return;
    }
    if (step == 0) return;

    StepValue(field, step, row, type);

    // The rows that follow the stepped one take their new defaults, in order.
    auto reset = [&](int first, int last) {
        for (int r = first; r <= last; ++r) {
            void* f = nullptr;
            int t = 0;
            switch (page) {
            case EDITSTATE_BLOCKPAGE: t = GetBlockParameter(&f, m_lpEditBlock, r); break;
            case EDITSTATE_CHARPAGE: t = slot ? GetActionParameter(&f, slot, r) : GetCharacterParameter(&f, m_lpEditCharacter, r); break;
            case EDITSTATE_ITEMPAGE: t = slot ? GetActionParameter(&f, slot, r) : GetItemParameter(&f, m_lpEditItem, r); break;
            }
            if (!f) continue;
            ParamDesc d;
            GetShownParamDesc(&d, r);
            StoreParameterValue(f, d.m_nDefault, t);
        }
    };
    if (page == EDITSTATE_BLOCKPAGE) {
        if (row == 6) reset(7, 7);
    } else if (!slot) {
        if (page == EDITSTATE_CHARPAGE && row == 12) reset(13, 19);
        if (page == EDITSTATE_CHARPAGE && row == 20) reset(22, 22);
    } else {
        if (row == ACTION_KIND_ROW) reset(0, ACTION_VARIANT_ROWS - 1);
        if (row == ACTION_KEY_ROW && (page == EDITSTATE_ITEMPAGE || m_lpEditCharacter->m_nKind == CHARKIND_PLAYER))
            reset(1, 1);
        if (row == 17) reset(18, 19);
    }

    // The item's effect sound is heard as it is stepped; stepping it to "none" clicks.
    if (page == EDITSTATE_ITEMPAGE && !slot && row == 22) {
        const int v = m_lpEditItem->m_nSound;
        const int effect = v == 0 ? SE_CURSOR : (v > 0 && v < 17 ? g_ItemSoundEffects[v] : -1);
        if (effect >= 0) DSPlay(effect);
    } else {
        DSPlay(SE_DECIDE);
    }

    if (page == EDITSTATE_ITEMPAGE && !slot && row == ITEM_MESSAGE_ROW) RunMessageDialog(m_lpEditItem);
}
