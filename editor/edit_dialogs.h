// The editor's name and message dialogs (resources 111 and 112). Each works on a buffer of its
// own that the caller fills before and reads after; texts are Shift-JIS.
#pragma once
#include "platform/p_dialog.h"
#include "stage/stage.h"
#include <cstdint>

// Longest message a dialog takes, in bytes with the NUL, and the longest line, in bytes.
constexpr int MESSAGE_BUFFER_SIZE = 2048;
constexpr int MESSAGE_LINE_BYTES = 80;

// The name dialog's buffer: at most 31 bytes and the NUL.
extern char g_szNameBuffer[NAME_LENGTH];
// The message dialog's buffer (line breaks CR LF) and its pause flag.
extern char g_szMessageBuffer[MESSAGE_BUFFER_SIZE];
extern int8_t g_bMessagePause;

// The dialog procedures: each ends its dialog with 1 when OK took the text into its buffer and
// with 0 when it was cancelled (Esc, the close box or the cancel button), the buffer unchanged.
intptr_t NameDlgProc(PDlg* dlg, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t MessageDlgProc(PDlg* dlg, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Cuts every line of the text (lines end at CR LF) to at most 80 bytes, never inside a
// two-byte character.
void LimitMessageLines(char* text);

// The name dialog on one entry of a graphic-name table (at most 31 bytes and the NUL), owned by
// the main window and shown between dialog mode on and off; 1 when the name was accepted and
// stored, 0 when cancelled (the entry unchanged).
int RunNameDialog(char name[NAME_LENGTH]);
// The message dialog on an item's text and pause flag, shown like the name dialog; 1 when
// accepted (an empty text leaves the item without a message), 0 when cancelled (the item
// unchanged).
int RunMessageDialog(ItemRecord* item);
