// The editor's name and message dialogs: their templates, procedures and buffers.
#include "editor/edit_dialogs.h"
#include "graphics/dd.h"
#include "shell/app.h"
#include "shell/paths.h"
#include <cstring>

// Runs two modal dialogs that edit a graphic's name and an item's message. RunNameDialog and
// RunMessageDialog copy the caller's data into these globals, run the dialog with its procedure,
// and copy the result back only when PDlg_Run returns 1. The procedures fill the controls from the
// globals on WM_INITDIALOG and write the globals again only on OK. The buffers are shared, so they
// must be filled before PDlg_Run and read before the next run.
char g_szNameBuffer[NAME_LENGTH];
char g_szMessageBuffer[MESSAGE_BUFFER_SIZE];
int8_t g_bMessagePause;

namespace {

enum {
    IDC_NAME_EDIT = 1001, IDC_DLG_OK = 1002, IDC_DLG_CANCEL = 1003, IDC_DLG_LABEL = 1004,
    IDC_MESSAGE_EDIT = 1005, IDC_MESSAGE_PAUSE = 1006,
};

// The label's 15 characters mean full-width ones: 30 bytes, which fit in front of the NUL.
const PDlgControl kNameControls[] = {
    {IDC_DLG_LABEL, PCTL_STATIC, "名前入力（15文字まで）", 31, 17, 68, 8, 0},
    {IDC_NAME_EDIT, PCTL_EDIT, "", 38, 34, 53, 14, NAME_LENGTH - 1},
    {IDC_DLG_OK, PCTL_DEFBUTTON, "OK", 15, 59, 50, 14, 0},
    {IDC_DLG_CANCEL, PCTL_BUTTON, "ｷｬﾝｾﾙ", 73, 59, 50, 14, 0},
};
const PDlgTemplate kNameDialog = {111, "", 139, 93, 1, kNameControls,
                                  (int)(sizeof kNameControls / sizeof kNameControls[0])};

// The label's 40 full-width characters a line are the 80 bytes that LimitMessageLines enforces
// after OK; the edit control itself is given only the total length.
const PDlgControl kMessageControls[] = {
    {IDC_DLG_LABEL, PCTL_STATIC, "メッセージ入力\n\n・1行40字まで\n・未入力ならアイテム画像が表示されます", 18, 13, 125, 34, 0},
    {IDC_MESSAGE_EDIT, PCTL_EDIT_MULTILINE, "", 18, 55, 222, 105, MESSAGE_BUFFER_SIZE - 1},
    {IDC_MESSAGE_PAUSE, PCTL_CHECK, "一時停止する", 103, 169, 56, 10, 0},
    {IDC_DLG_OK, PCTL_DEFBUTTON, "OK", 76, 189, 50, 14, 0},
    {IDC_DLG_CANCEL, PCTL_BUTTON, "ｷｬﾝｾﾙ", 134, 189, 50, 14, 0},
};
const PDlgTemplate kMessageDialog = {112, "", 259, 221, 0, kMessageControls,
                                     (int)(sizeof kMessageControls / sizeof kMessageControls[0])};

// Bytes of the Shift-JIS character at p: a lead byte counts with the trail byte after it.
int CharBytes(const char* p) {
    // A lead byte before the NUL or a line break counts as one byte, so a caller stepping by the
    // result never jumps over the end of the text.
    const unsigned char t = (unsigned char)p[1];
    return IsSjisLead((unsigned char)p[0]) && t >= 0x40 && t <= 0xFC && t != 0x7F ? 2 : 1;
}

// The button has its own id, while Esc and the close box arrive as the system's IDCANCEL; both
// must end the dialog.
bool IsCancel(uintptr_t id) { return id == IDC_DLG_CANCEL || id == (uintptr_t)IDCANCEL; }

}  // namespace

void LimitMessageLines(char* text) {
    // Compacts in place: out never passes in, so no second buffer is needed.
    char* out = text;
    const char* in = text;
    int column = 0;
    while (*in) {
        if (*in == '\r' || *in == '\n') {
            // Decided before in moves on, so that CR LF is copied as one break; a lone CR or LF
            // also starts a new line.
            const bool pair = in[0] == '\r' && in[1] == '\n';
            *out++ = *in++;
            if (pair) *out++ = *in++;
            column = 0;
            continue;
        }
        const int n = CharBytes(in);
        // With 79 bytes on the line a two-byte character would make 81, so the line ends at 79
        // bytes instead of keeping half a character.
        if (column + n > MESSAGE_LINE_BYTES) {
            // The rest of the line goes; trail bytes are never CR or LF.
            while (*in && *in != '\r' && *in != '\n') ++in;
            continue;
        }
        for (int i = 0; i < n; ++i) *out++ = *in++;
        column += n;
    }
    *out = '\0';
}

intptr_t NameDlgProc(PDlg* dlg, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == WM_INITDIALOG) {
        PDlg_SetText(dlg, IDC_NAME_EDIT, g_szNameBuffer);
        PDlg_FocusControl(dlg, IDC_NAME_EDIT);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    // The low word of wParam is the control id; the high word carries a notification code and has
    // to be masked off.
    const uintptr_t id = wParam & 0xFFFF;
    if (id == IDC_DLG_OK) {
        PDlg_GetText(dlg, IDC_NAME_EDIT, g_szNameBuffer, sizeof g_szNameBuffer);
        PDlg_End(dlg, 1);
        return 1;
    }
    if (IsCancel(id)) {
        PDlg_End(dlg, 0);
        return 1;
    }
    return 0;
}

intptr_t MessageDlgProc(PDlg* dlg, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == WM_INITDIALOG) {
        PDlg_SetText(dlg, IDC_MESSAGE_EDIT, g_szMessageBuffer);
        PDlg_SetCheck(dlg, IDC_MESSAGE_PAUSE, g_bMessagePause);
        PDlg_FocusControl(dlg, IDC_MESSAGE_EDIT);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const uintptr_t id = wParam & 0xFFFF;
    if (id == IDC_DLG_OK) {
        g_bMessagePause = PDlg_IsChecked(dlg, IDC_MESSAGE_PAUSE) ? 1 : 0;
        PDlg_GetText(dlg, IDC_MESSAGE_EDIT, g_szMessageBuffer, sizeof g_szMessageBuffer);
        // Has to follow PDlg_GetText, since it shortens the text in the buffer before
        // RunMessageDialog stores it.
        LimitMessageLines(g_szMessageBuffer);
        PDlg_End(dlg, 1);
        return 1;
    }
    if (IsCancel(id)) {
        PDlg_End(dlg, 0);
        return 1;
    }
    return 0;
}

int RunNameDialog(char name[NAME_LENGTH]) {
    memcpy(g_szNameBuffer, name, NAME_LENGTH);
    // The entry may fill all its bytes without a NUL, and the edit control needs a terminated
    // text.
    g_szNameBuffer[NAME_LENGTH - 1] = '\0';
    DDSetDialogMode(1);
    const intptr_t result = PDlg_Run(g_hWndMain, &kNameDialog, NameDlgProc, 0);
    DDSetDialogMode(0);
    if (result != 1) return 0;
    // Clearing first leaves no remains of a longer old name behind the new one, and the last byte
    // stays NUL.
    memset(name, 0, NAME_LENGTH);
    memcpy(name, g_szNameBuffer, strnlen(g_szNameBuffer, NAME_LENGTH - 1));
    return 1;
}

int RunMessageDialog(ItemRecord* item) {
    // A text from a file may be longer than the dialog takes: it is cut on a character.
    const char* text = GetItemMessage(item);
    int n = 0;
    if (text)
        while (text[n]) {
            const int len = CharBytes(text + n);
            // At 2046 bytes a two-byte character would reach 2048, over the limit of 2047, so the
            // copy stops there and the NUL still fits.
            if (n + len > MESSAGE_BUFFER_SIZE - 1) break;
            n += len;
        }
    if (n) memcpy(g_szMessageBuffer, text, (size_t)n);
    g_szMessageBuffer[n] = '\0';
    g_bMessagePause = item->m_bMessagePause ? 1 : 0;
    DDSetDialogMode(1);
    const intptr_t result = PDlg_Run(g_hWndMain, &kMessageDialog, MessageDlgProc, 0);
    DDSetDialogMode(0);
    if (result != 1) return 0;
    item->m_bMessagePause = g_bMessagePause;
    if (!SetItemMessage(item, g_szMessageBuffer)) {
        // Out of memory: the box has been shown and the program is closing.
        item->m_nMessageLength = 0;
        return 0;
    }
    return 1;
}
