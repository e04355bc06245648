// Files and texts. Paths stay Shift-JIS with "\" inside the program; every call here converts
// CP932 to UTF-8 first and only then turns "\" into "/" (0x5C is also a trail byte).
#pragma once
#include <cstdio>
#include <cstddef>

// CP932 -> UTF-8 / UTF-8 -> CP932. Return the output length, or -1 (out empty) when out is too
// small, the input is not valid or a character has no form in the other code. Paths and names
// go through these: a name that cannot be held is never turned into another name.
int PText_SjisToUtf8(const char* sjis, char* out, size_t size);
int PText_Utf8ToSjis(const char* utf8, char* out, size_t size);
// The same for texts that are only shown: a character that cannot be converted becomes "?".
// -1 only when out is too small.
int PText_SjisToUtf8Shown(const char* sjis, char* out, size_t size);
int PText_Utf8ToSjisShown(const char* utf8, char* out, size_t size);

// The program's path (Shift-JIS, "\") as a path of this system (UTF-8, "/"); -1 when it has none.
int PFile_NativePath(const char* sjisPath, char* out, size_t size);
// A path of this system as the program's form; -1 when Shift-JIS cannot hold it.
int PFile_ProgramPath(const char* nativePath, char* out, size_t size);

FILE* PFile_Open(const char* sjisPath, const char* mode);     // fopen stand-in
// A new file for binary writing; fails when anything (a file, a link) is there already.
FILE* PFile_CreateNew(const char* sjisPath);
// Writes the stream's buffer and the file's data through to the disk; 1 on success.
int PFile_Sync(FILE* fp);
// Makes the folder that holds sjisPath durable (a rename into it survives a power loss).
int PFile_SyncFolderOf(const char* sjisPath);
// Opens a regular file for binary reading; null for a folder, a FIFO, a device or a socket,
// without waiting for a writer or a device on the way.
FILE* PFile_OpenRegular(const char* sjisPath);
int PFile_Exists(const char* sjisPath);                       // 1 file or folder exists
int PFile_IsDirectory(const char* sjisPath);
int PFile_IsRegularFile(const char* sjisPath);                // 1 for a regular file (links followed)
int PFile_Remove(const char* sjisPath);                       // 1 removed
int PFile_Rename(const char* sjisFrom, const char* sjisTo);   // 1 renamed
int PFile_MakeDirectory(const char* sjisPath);                // 1 made or already there
// Current directory in the program's form; 0 on failure (also when Shift-JIS cannot hold it).
int PFile_GetCurrentDirectory(char* out, size_t size);
