#include "shell/settings.h"
#include "platform/p_file.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

SystemIni g_SystemIni;
Construction g_Construction;

void SetDefaultSystemIni(SystemIni* out) {
    *out = {0, 0, 0, 2, 0, 1, 0, 1};
}

void SetDefaultConstruction(Construction* out) {
    memset(out, 0, sizeof *out);
    out->m_bMusic = 1;
    out->m_bMode[0] = out->m_bMode[1] = out->m_bMode[2] = 1;
    out->m_nWorldMax = 4;
    out->m_nStageMax = 8;
    out->m_nLife[0] = out->m_nLife[1] = out->m_nLife[2] = 3;
    out->m_nFrameRate = 60;
}

// Values are read by position: everything up to an "=" is the name (never looked at), then
// blanks and tabs are skipped and the value runs to a NUL, tab, line feed, blank or "/".
// A file that ends before the eighth value keeps the values read so far; the slots it does
// not reach get the defaults.
int LoadSystemIni(const char* path, SystemIni* out) {
    FILE* fp = PFile_Open(path, "rb");
    if (!fp) return 0;
    int ok = LoadSystemIniStream(fp, out);
    fclose(fp);
    return ok;
}

int LoadSystemIniStream(FILE* fp, SystemIni* out) {
    SystemIni defaults;
    SetDefaultSystemIni(&defaults);
    int32_t* slots = &out->m_nDirect3D;
    const int32_t* def = &defaults.m_nDirect3D;
    enum { kBuffer = 2048 };
    char value[kBuffer];
    int slot = 0;
    int c = 0;
    for (; slot < 8; ++slot) {
        // Name up to and including "=".
        do { c = fgetc(fp); } while (c != EOF && c != '=');
        if (c == EOF) break;
        do { c = fgetc(fp); } while (c == ' ' || c == '\t');
        int n = 0;
        while (c != EOF && c != 0 && c != '\t' && c != '\n' && c != ' ' && c != '/') {
            if (n < kBuffer - 1) value[n++] = (char)c;
            c = fgetc(fp);
        }
        value[n] = 0;
        // atoi's reading, clamped to the int range instead of overflowing.
        long v = strtol(value, nullptr, 10);
        slots[slot] = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v);
        if (c == EOF) { ++slot; break; }
    }
    for (; slot < 8; ++slot) slots[slot] = def[slot];
    return 1;
}

int LoadConstruction(const char* path, Construction* out) {
    FILE* fp = PFile_Open(path, "rb");
    if (!fp) return 0;
    int ok = LoadConstructionStream(fp, out);
    fclose(fp);
    return ok;
}

int LoadConstructionStream(FILE* fp, Construction* out) {
    unsigned char head[4];
    if (fread(head, 1, 4, fp) == 4) {
        // A short file fills only the fields it covers.
        unsigned char bytes[sizeof(Construction)];
        size_t n = fread(bytes, 1, sizeof bytes, fp);
        memcpy(out, bytes, n);
    }
    if (out->m_nFrameRate == 0) out->m_nFrameRate = 60;
    return 1;
}
