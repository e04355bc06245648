// The standard open and save dialogs. GTK 3 file choosers when a display is there; the scripted
// provider of p_dialog.h (answers queued by a test, every dialog recorded) otherwise.
#pragma once
#include "platform/p_types.h"
#include <cstddef>
#include <string>

enum : int {
    PFD_SAVE = 1,             // save dialog (otherwise open)
    PFD_MUSTEXIST = 2,        // only an existing file is accepted
    PFD_OVERWRITEPROMPT = 4,  // an existing file is taken only after the user confirms
    PFD_NOCHANGEDIR = 8,      // the current directory stays (it always does here)
    PFD_OLDSTYLE = 16,        // the caller asked for the style that works over full screen
};

// GetOpenFileName / GetSaveFileName stand-in. file (size bytes, Shift-JIS) holds the proposed
// name on entry (may be empty; a name with a folder starts in that folder) and the chosen file's
// full path in the program's form ("\") on return 1; 0 when cancelled (file unchanged).
// folder: the start folder, relative to the current directory or absolute. filter: pairs of
// description and ";"-separated patterns, each ended by a NUL, the list by an empty text;
// matching ignores case. defExt (may be null) is appended to a chosen name without an extension,
// unless it holds a wildcard. The current directory never changes.
int PFileDlg_Run(PWND owner, char* file, size_t size, const char* folder, const char* title,
                 const char* filter, const char* defExt, int flags);

// 1 when name (a file name, UTF-8 or Shift-JIS ASCII) matches one of the ";"-separated patterns
// ("*" any run, "?" one character), ignoring case.
int PFileDlg_MatchPatterns(const char* patterns, const char* name);

// Scripted provider: the next dialog takes the next answer, a name as the user types it
// (relative to the dialog's folder, or absolute, Shift-JIS with "\"); null cancels. An answer
// the dialog refuses (missing file on open, overwrite declined) is recorded and the dialog
// takes the next one; with no answer left it is cancelled.
void PFileDlg_ScriptAnswer(const char* sjisTyped, int confirmOverwrite);
struct PFileDlgRecord {
    int flags;
    std::string folder, title, filter, proposed, defExt;   // Shift-JIS as given (filter: first description)
    int result;                                           // 1 chosen, 0 cancelled
    std::string path;                                     // the chosen full path (Shift-JIS)
    int refused;                                          // answers the dialog refused
    int gtk;                                              // 1 when a GTK chooser was shown
    std::string shownFolder;                              // GTK: the folder the chooser showed (UTF-8)
};
int PFileDlg_RecordCount(void);
const PFileDlgRecord* PFileDlg_Record(int index);
void PFileDlg_ClearRecords(void);

// Tests: the next GTK chooser answers "cancel" by itself once it is shown.
void PFileDlgTest_CancelWhenShown(int on);
