// Single-instance lock: a named mutex as an advisory lock file (flock) in the user's runtime
// folder, or else in a folder of the user's own in the temporary folder. Only folders and a
// file no other user can change are used, and no link is followed. The lock goes with the
// process, also when it crashes.
#pragma once

// Returns a handle (>= 0) or -1 when the lock file cannot be made. *alreadyExists is set to 1
// when another holder has the name (the handle is then still returned and must be released).
int PMutex_Create(const char* sjisName, int* alreadyExists);
void PMutex_Release(int handle);
