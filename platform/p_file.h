// Files and texts. Paths stay Shift-JIS with "\" inside the program; every call here converts
// CP932 to UTF-8 first and only then turns "\" into "/" (0x5C is also a trail byte).
#pragma once
#include <cstdio>
#include <cstddef>

// CP932 -> UTF-8 / UTF-8 -> CP932. Return the output length, or -1 when out is too small or
// the input is not valid; out is always terminated when size > 0. Invalid bytes become '?'.
int PText_SjisToUtf8(const char* sjis, char* out, size_t size);
int PText_Utf8ToSjis(const char* utf8, char* out, size_t size);

// The program's path (Shift-JIS, "\") as a path of this system (UTF-8, "/").
int PFile_NativePath(const char* sjisPath, char* out, size_t size);
// A path of this system as the program's form.
int PFile_ProgramPath(const char* nativePath, char* out, size_t size);

FILE* PFile_Open(const char* sjisPath, const char* mode);     // fopen stand-in
// A new file for binary writing; fails when anything (a file, a link) is there already.
FILE* PFile_CreateNew(const char* sjisPath);
// Writes the stream's buffer and the file's data through to the disk; 1 on success.
int PFile_Sync(FILE* fp);
// Makes the folder that holds sjisPath durable (a rename into it survives a power loss).
int PFile_SyncFolderOf(const char* sjisPath);
int PFile_Exists(const char* sjisPath);                       // 1 file or folder exists
int PFile_IsDirectory(const char* sjisPath);
int PFile_Remove(const char* sjisPath);                       // 1 removed
int PFile_Rename(const char* sjisFrom, const char* sjisTo);   // 1 renamed
int PFile_MakeDirectory(const char* sjisPath);                // 1 made or already there
// Current directory in the program's form; 0 on failure.
int PFile_GetCurrentDirectory(char* out, size_t size);
