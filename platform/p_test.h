// The test interface of the platform layer: every call here exists for tests (and the
// benchmarks) alone. Each seam does nothing until a test switches it on, so the shipped game
// never takes these paths: it does not read its picture back, keeps no notes, answers no
// dialog by itself, runs on the real clock and the real display, and injects no fault.
// Only tests, the harness and the benchmarks include this header; inside the layer the
// services call the few "for the services" entries below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PSoundBuffer;

// ---- headless runs ----
// Lets the program run on SDL's dummy or offscreen video driver and with scripted dialogs
// (without it the window cannot be made there, as on a machine without a display).
void PTest_AllowHeadless(int on);
int PTest_HeadlessAllowed(void);

// ---- clock ----
// A virtual clock that only moves through PSys_Sleep, PSys_SleepUntilMicros and
// PSys_AdvanceClock. The work of a worker thread (PThread_Start) takes no time on it: a sleep
// of another thread first waits until every worker has ended or sleeps on the clock itself.
void PSys_SetVirtualClock(int on);
int PSys_IsVirtualClock(void);
void PSys_AdvanceClock(uint32_t ms);

// ---- display ----
// A display of the test's own: the rate it reports (0: the real display's) and the rate at
// which presents that wait for the vertical blank really show, in thousandths of a hertz
// (0: presents do not wait).
void PTest_SetDisplay(unsigned reportedHz, unsigned realMilliHz);
// Makes the next dialog-mode change fail.
void PVidTest_FailDialogMode(int fail);

// ---- frames and the presented picture ----
typedef void (*PTestFrameHook)(void* user);
// Called after each presented frame (and while the loader waits, after each pumped turn).
void PTest_SetFrameHook(PTestFrameHook fn, void* user);
int PTest_FrameCount(void);            // frames presented so far
// Keeps a copy of every presented picture for PTest_ReadScreen (off: nothing is read back).
void PTest_SetReadBack(int on);
// The last presented picture as 640 x 480 pixels 0x00RRGGBB; 0 when nothing was kept.
int PTest_ReadScreen(uint32_t* pixels);

// ---- input ----
// Puts a key event into the system queue, as a keyboard would.
void PTest_PushKey(int vk, int down);
// Puts a close-box event for the main window into the system queue.
void PTest_PushClose(void);
// A virtual joystick on id that replaces any device there (present 0 removes it).
void PJoyTest_Set(int id, int present, uint32_t x, uint32_t y, uint32_t buttons);
// Pointer motion and button events through the system queue, as a mouse would make them.
void PMouseTest_Move(int x, int y);
void PMouseTest_Button(unsigned button, int down);

// ---- scripted message boxes and dialogs ----
// Boxes take the next queued answer (or IDOK / the "no" answer of the type when none is
// queued); a dialog replays its queued actions, and without any clicks its default button.
void PDlg_SetScripted(int on);
int PDlg_IsScripted(void);
void PDlg_ScriptBox(int answer);
enum PDlgActionKind { PDLG_CLICK, PDLG_SETCHECK, PDLG_SETTEXT, PDLG_ESC };
void PDlg_ScriptDialog(int kind, int id, int value, const char* sjisText);  // appends to the next dialog's actions
void PDlg_ScriptEndDialog(void);       // closes the list of actions of one dialog
struct PDlgRecord {
    int dialogId;        // 0 for a message box
    unsigned type;
    std::string caption; // Shift-JIS as given
    std::string text;
    intptr_t result;
    std::vector<int> labelLines;   // GTK dialogs: the lines each label showed at its end
};
int PDlg_RecordCount(void);
const PDlgRecord* PDlg_Record(int index);
void PDlg_ClearRecords(void);
// The next GTK dialog, once shown, gets utf8 put into its focused edit as a keyboard or an
// input method puts it in (through the control's own filter), then the key (PDLGTEST_KEY_*)
// through the window's key handling, then a click on control clickId (0: none); a dialog still
// open after that is cancelled.
enum { PDLGTEST_KEY_NONE = 0, PDLGTEST_KEY_RETURN, PDLGTEST_KEY_ESCAPE };
void PDlgTest_TypeWhenShown(const char* utf8, int key, int clickId);

// ---- scripted file choosers ----
// The next chooser takes the next answer, a name as the user types it (relative to the
// chooser's folder, or absolute, Shift-JIS with "\"); null cancels. An answer the chooser
// refuses (missing file on open, overwrite declined) is recorded and the chooser takes the
// next one; with no answer left it is cancelled.
void PFileDlg_ScriptAnswer(const char* sjisTyped, int confirmOverwrite);
// The same answer typed as the real chooser takes it, in this system's form (UTF-8, "/"), so
// that names Shift-JIS cannot hold can be offered.
void PFileDlg_ScriptAnswerUtf8(const char* utf8Typed, int confirmOverwrite);
struct PFileDlgRecord {
    int flags;
    std::string folder, title, filter, proposed, defExt;   // Shift-JIS as given (filter: first description)
    int result;                                           // 1 chosen, 0 cancelled
    std::string path;                                     // the chosen full path (Shift-JIS)
    int refused;                                          // answers the chooser refused
    int gtk;                                              // 1 when a GTK chooser was shown
    std::string shownFolder;                              // GTK: the folder the chooser showed (UTF-8)
    int shownWidth, shownHeight;                          // GTK: its size when shown
    int screenWidth, screenHeight;                        // GTK: the work area it had to fit
};
int PFileDlg_RecordCount(void);
const PFileDlgRecord* PFileDlg_Record(int index);
void PFileDlg_ClearRecords(void);
// The next GTK chooser answers "cancel" by itself once it is shown.
void PFileDlgTest_CancelWhenShown(int on);

// ---- faults of the accelerated device ----
void PDevTest_SetDriverVersion(int version);              // 0 restores the default
void PDevTest_SetTextureCaps(int pow2, int squareOnly, int maxWidth, int maxHeight);  // 0 sizes: renderer's
void PDevTest_FailCreate(int hardware, int software);     // make the next creations fail
void PDevTest_FailTextures(uint32_t result, int count, int systemPool);  // next count creations
void PDevTest_FailVertexBuffers(int count);
// 0 working, 1 lost and not resettable, 2 lost and resettable.
void PDevTest_SetLost(int state);

// ---- faults of the software drawing back end ----
// Every video-memory surface reports lost and loses its pixels.
void PDDrawTest_LoseSurfaces(void);
// Make the n-th next call of a step fail: 1 create, 2 display mode, 3 surface, 4 palette.
void PDDrawTest_Fail(int step, int nth);

// ---- sound ----
void PAudio_TestSetNoDevice(int on);   // enumeration finds no device and every open fails
void PAudio_TestSetOffline(int on);    // the output is a mixer without device, see PAudio_Render
// Offline only: mixes frames stereo frames into out (interleaved 16-bit); 0 when not offline.
int PAudio_Render(int16_t* out, int frames);
// The next call of that operation fails as a device would refuse it.
enum { PAUDIO_FAIL_OPEN = 1, PAUDIO_FAIL_PRIORITY, PAUDIO_FAIL_PRIMARY, PAUDIO_FAIL_BUFFER,
       PAUDIO_FAIL_DUPLICATE };
void PAudio_TestFailNext(int op);
int PAudio_TestPlayCount(const PSoundBuffer* b);   // PSound_Play calls on this buffer so far
// Look for SoundFonts only in dir (null: the system folders).
void PMidi_TestSetSoundFontDir(const char* dir);
// fn sees every message given to the synth with the stream's playing time in frames (44.1 kHz)
// at which it was given.
typedef void (*PMidiTestLogFn)(void* user, uint64_t frame, uint32_t message);
void PMidi_TestSetLog(PMidiTestLogFn fn, void* user);
struct PMsgQueue;
// Waits until the queue's reader has taken every message and waits for the next, so that it has
// handled them all; 0 when that did not happen within timeoutMs.
int PMsgQueue_TestWaitIdle(PMsgQueue* q, uint32_t timeoutMs);
// Load modules from this folder instead of the program's (null: the program's).
void PModule_TestSetFolder(const char* folder);

// ---- start-up probes and notes ----
// The start-up probes skip their long waits (the processor clock is measured over a few
// milliseconds instead of a second).
void PTest_SetQuickProbes(int on);
int PTest_QuickProbes(void);
// A log of what the program asked for (sound effects, music), in order; nothing is kept
// unless a test turns it on.
void PTest_SetNotes(int on);
void PTest_Note(const char* text);
int PTest_NoteCount(void);
const char* PTest_NoteAt(int index);

// ---- for the services of the layer (and the shell's notes above) ----
void PTest_CallFrameHook(void);
int PTest_ReadBackOn(void);
// Stores the picture that was just shown (only while the read-back is on).
void PTest_StoreScreen(const uint32_t* xrgb, int width, int height, int pitchPixels);
