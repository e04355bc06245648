// Platform-internal: lets a service see the SDL events that the message pump does not turn
// into window messages (mouse, joystick, device changes). Included by platform/*.cpp only.
#pragma once
union SDL_Event;
typedef void (*PEventHandler)(const SDL_Event* e);
void PEvent_AddHandler(PEventHandler fn);
void PEvent_Dispatch(const SDL_Event* e);
// Our own dialogs are open: focus changes do not make the program inactive. When the last one
// closes, the focus changes it caused are dropped, the main window takes the focus back and
// the program is active again.
void PWin_SetModal(int on);
// From inside a dialog's own loop: takes in the window system's events (left queued for the
// program) so an uncovered game window shows its last picture again.
void PWin_PumpWhileModal(void);
// Around a GTK loop of our own over the game: modal as above, and the game's window is
// repainted while it runs (p_dialog.cpp).
void PDlg_BeginModal(void);
void PDlg_EndModal(void);
