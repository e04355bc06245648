/*
 * Appends lines to two text files, a switchable trace log and a report, and shows message boxes.
 * The file is opened and closed again for each line, so earlier lines are already handed over if
 * the program dies. SetTraceLog and CreateReport name the two files and must come before the lines
 * meant for them. The variadic functions format into a 1024-byte buffer, cutting longer text, and
 * pass the finished string on.
 */
#include "shell/trace.h"
#include "shell/app.h"
#include "graphics/dd.h"
#include "platform/p_dialog.h"
#include "platform/p_file.h"
#include "platform/p_window.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

int g_bTraceLog = 0;
char g_szTraceFile[260] = "";
char g_szReportFile[260] = "";

namespace {
// Set once per run and not reset by SetTraceLog, so only the first trace line opens its file with
// "wt".
bool s_bTraceOpened = false;

// dst must have room for 260 bytes; a null src gives an empty name.
void CopyName(char* dst, const char* src) {
    snprintf(dst, 260, "%s", src ? src : "");
}

// One trace line; the first line of the run empties the file.
void TraceLine(const char* text) {
    if (!g_bTraceLog) return;
    FILE* fp;
    if (!s_bTraceOpened) {
        s_bTraceOpened = true;
        fp = PFile_Open(g_szTraceFile, "wt");
    } else {
        // "rt+" keeps the contents but starts at the beginning, so without the seek a new line
        // would overwrite the oldest one.
        fp = PFile_Open(g_szTraceFile, "rt+");
        if (fp) fseek(fp, 0, SEEK_END);
    }
    if (!fp) return;
    fputs(text, fp);
    fputs("\n", fp);
    fclose(fp);
}

void FormatV(char* buf, size_t size, const char* format, va_list ap) {
    vsnprintf(buf, size, format, ap);
}

int ReportLine(const char* text) {
    // "rt+" does not create a file: if the report is gone, the line is dropped and 0 returned.
    FILE* fp = PFile_Open(g_szReportFile, "rt+");
    if (!fp) return 0;
    fseek(fp, 0, SEEK_END);
    fputs(text, fp);
    fputs("\n", fp);
    fclose(fp);
    return 1;
}
}

void SetTraceLog(int on, const char* file) {
    g_bTraceLog = on;
    CopyName(g_szTraceFile, file);
}

void TraceLog(const char* text) { TraceLine(text); }
void TraceLogSound(const char* text) { TraceLine(text); }

void TraceLogF(const char* format, ...) {
    if (!g_bTraceLog) return;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    FormatV(buf, sizeof buf, format, ap);
    va_end(ap);
    TraceLine(buf);
}

// The close request is posted whether or not tracing is on, and the function then returns to its
// caller.
void TraceLogFatal(PWND hwnd, const char* format, ...) {
    if (g_bTraceLog) {
        char buf[1024];
        va_list ap;
        va_start(ap, format);
        FormatV(buf, sizeof buf, format, ap);
        va_end(ap);
        TraceLine(buf);
    }
    PMsg_Post(hwnd, WM_CLOSE, 0, 0);
}

int CreateReport(const char* file) {
    FILE* fp = PFile_Open(file, "wt");
    if (!fp) return 0;
    fclose(fp);
    // The name is taken over only once the file could be created, so a failed call leaves the
    // earlier report in use.
    CopyName(g_szReportFile, file);
    return 1;
}

int WriteReport(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    FormatV(buf, sizeof buf, format, ap);
    va_end(ap);
    return ReportLine(buf);
}

int WriteReportTrace(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    FormatV(buf, sizeof buf, format, ap);
    va_end(ap);
    int r = ReportLine(buf);
    // buf is passed as plain text, not as a format, so a percent sign that came in through an
    // argument is not expanded again.
    TraceLog(buf);
    return r;
}

int WriteReportError(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    FormatV(buf, sizeof buf, format, ap);
    va_end(ap);
    int r = ReportLine(buf);
    TraceLog(buf);
    ErrMesBox(buf);
    return r;
}

// Full screen with the display initialised uses the display layer's own box; windowed mode, or a
// call before initialisation, uses the platform dialog.
int MesBox(const char* text, const char* caption, unsigned type) {
    if (g_bDDInit && !g_bDDWindow) return DDMesBox(text, caption, type);
    return PDlg_MessageBox(g_hWnd, text, caption, type);
}

int ErrMesBox(const char* text) { return MesBox(text, "エラー", MB_OK); }

int ErrMesBoxF(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    FormatV(buf, sizeof buf, format, ap);
    va_end(ap);
    return ErrMesBox(buf);
}

int DebugMesBoxF(const char* format, ...) {
    if (!g_bTraceLog) return 0;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    FormatV(buf, sizeof buf, format, ap);
    va_end(ap);
    return ErrMesBox(buf);
}

// The close request follows only after the box call has returned.
void MemErrMesBox(void) {
    ErrMesBox("メモリが不足しています！");
    PMsg_Post(g_hWndMain, WM_CLOSE, 0, 0);
}
