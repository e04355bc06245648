// Message boxes and modal dialogs. GTK 3 when a display is there; a scripted provider (answers
// queued by a test, every box and dialog recorded) when there is none or when a test asks.
#pragma once
#include "platform/p_types.h"
#include <string>

// Box types and results.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
enum : uint32_t { WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_LBUTTONDOWN = 0x0201 };

// A message box with Shift-JIS texts; returns the pressed button's id.
int PDlg_MessageBox(PWND owner, const char* sjisText, const char* sjisCaption, unsigned type);

// Dialog templates: positions and sizes in dialog units, as the resources give them.
enum PCtlKind {
    PCTL_STATIC, PCTL_PICTURE, PCTL_BUTTON, PCTL_DEFBUTTON, PCTL_GROUP, PCTL_RADIO, PCTL_CHECK,
    PCTL_EDIT, PCTL_EDIT_MULTILINE,
};
struct PDlgControl {
    int id;              // -1 for controls without an id
    int kind;            // PCtlKind
    const char* sjisText;
    int x, y, w, h;
    int limit;           // edit controls: most bytes the text may have (0 = no limit)
};
struct PDlgTemplate {
    int id;              // resource number, recorded by the scripted provider
    const char* sjisCaption;
    int w, h;
    int noCloseBox;
    const PDlgControl* controls;
    int count;
};
struct PDlg;
// The dialog procedure gets WM_INITDIALOG and WM_COMMAND (low word of wParam = control id;
// IDCANCEL for Esc and the close box). It returns nonzero when it handled the message.
typedef intptr_t (*PDlgProc)(PDlg* dlg, uint32_t message, uintptr_t wParam, intptr_t lParam);

intptr_t PDlg_Run(PWND owner, const PDlgTemplate* tpl, PDlgProc proc, intptr_t initParam);
void PDlg_End(PDlg* dlg, intptr_t result);
intptr_t PDlg_InitParam(PDlg* dlg);
int PDlg_IsChecked(PDlg* dlg, int id);
void PDlg_SetCheck(PDlg* dlg, int id, int on);
void PDlg_CheckRadio(PDlg* dlg, int firstId, int lastId, int id);
int PDlg_GetText(PDlg* dlg, int id, char* sjis, size_t size);   // returns the length
void PDlg_SetText(PDlg* dlg, int id, const char* sjis);
void PDlg_SetCaption(PDlg* dlg, const char* sjis);
void PDlg_GetRect(PDlg* dlg, PRect* rc);                        // screen pixels
void PDlg_Move(PDlg* dlg, int x, int y);
void PDlg_FocusControl(PDlg* dlg, int id);
// Puts the mouse pointer at a screen position while the dialog is shown (nothing when scripted).
void PDlg_SetCursorPos(PDlg* dlg, int x, int y);

// Shared by the file dialogs: true when GTK can show windows.
int PDlg_HaveDisplay(void);
