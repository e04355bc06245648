// Trace log, report file and message boxes.
#pragma once
#include "platform/p_types.h"

extern int g_bTraceLog;
extern char g_szTraceFile[260];
extern char g_szReportFile[260];

void SetTraceLog(int on, const char* file);
void TraceLog(const char* text);
void TraceLogSound(const char* text);
// The attribute has the compiler check the arguments against the format; its numbers are the
// positions of the format and of the first variable argument.
void TraceLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Positions 2 and 3, as hwnd comes first.
void TraceLogFatal(PWND hwnd, const char* format, ...) __attribute__((format(printf, 2, 3)));

int CreateReport(const char* file);
int WriteReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
int WriteReportTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns whether the report line was written, not the answer from the box.
int WriteReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

int MesBox(const char* text, const char* caption, unsigned type);
int ErrMesBox(const char* text);
int ErrMesBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns 0 without showing a box while tracing is off.
int DebugMesBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MemErrMesBox(void);
