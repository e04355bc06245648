// Paths, file dialogs and small utilities. Paths are Shift-JIS with "\" and at most
// MAX_PATH bytes; every helper that writes into a caller's buffer takes its size (MAX_PATH
// when left out) and never writes past it.
#pragma once
#include "platform/p_types.h"
#include <cstddef>

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// Rewrites path (a buffer of MAX_PATH bytes) relative to the current directory (".\" for files
// below it); 0 with path unchanged when there is no relative form. A path that already begins
// with ".\" is kept as it is.
int GetRelativePath(char* path);
// The relative path of a file from a folder, both absolute in the program's form; 0 when the
// two have no common root. The text work behind GetRelativePath.
int MakeRelativePath(char* out, size_t nOut, const char* fromDir, const char* toFile);
// Removes everything up to and including the last "\" (walked by character).
void StripDirectory(char* path);
// out := in with the text after its last "." replaced by ext (ext null: the "." goes too);
// 0 with a plain copy when in has no ".".
int ChangeExtension(char* out, const char* in, const char* ext, size_t nOut = MAX_PATH);
// out := the text after the last "."; 0 (out empty) when there is none or it does not fit.
int GetExtension(char* out, const char* in, size_t nOut = MAX_PATH);
// out := in with "_", the digits a and b and the extension in place of its extension; 0 with a
// plain copy when in has no extension of at most 31 bytes or a digit is outside 0 to 9.
int MakeNumberedFileName(char* out, const char* in, int a, int b, size_t nOut = MAX_PATH);

// The standard open and save dialogs. file: a buffer of MAX_PATH bytes that receives the
// chosen file's full path; filter: pairs of description and pattern list ("*.a;*.b"), each text
// ended by a NUL and the list by an empty text, as in "MidiFile ( *.mid )\0*.mid\0".
// 1 when a file was chosen, 0 when cancelled.
int OpenFileDialog(PWND owner, char* file, const char* folder, const char* title, const char* filter,
                   const char* defExt);
int SaveFileDialog(PWND owner, char* file, const char* folder, const char* title, const char* filter,
                   const char* defExt, bool keepName);
// On an 8-bit display, palette entry 0 is black while a dialog is open (its text stays readable)
// and comes back from g_Palette however the dialog ended.

// n for v = 2^n, 0 for anything else.
int GetBitIndex(unsigned v);
// 2^n for n from 0 to 31, 0 outside.
unsigned GetBitValue(int n);
// 1 shifted left by n for n from 0 to 31, 0 outside.
unsigned MakeBit(int n);
// Characters of a Shift-JIS text: a lead and trail byte count one, a line feed none.
int CountMBChars(const char* text);
// 1 when the byte starts a two-byte Shift-JIS character.
bool IsSjisLead(unsigned char c);
