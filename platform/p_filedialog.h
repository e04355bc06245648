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
// full path in the program's form ("\") on return 1 (a file below the current directory whose
// folders above it Shift-JIS cannot hold comes as ".\" and its path from there); 0 when
// cancelled (file unchanged).
// folder: the start folder, relative to the current directory or absolute. filter: pairs of
// description and ";"-separated patterns, each ended by a NUL, the list by an empty text;
// matching ignores case. defExt (may be null) is appended to a chosen name without an extension,
// unless it holds a wildcard. A name Shift-JIS cannot hold is refused with a message and the
// dialog stays open. The current directory never changes.
int PFileDlg_Run(PWND owner, char* file, size_t size, const char* folder, const char* title,
                 const char* filter, const char* defExt, int flags);

// 1 when name (a file name, UTF-8 or Shift-JIS ASCII) matches one of the ";"-separated patterns
// ("*" any run, "?" one character), ignoring case.
int PFileDlg_MatchPatterns(const char* patterns, const char* name);
