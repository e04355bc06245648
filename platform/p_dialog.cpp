#include "platform/p_dialog.h"
#include "platform/p_test.h"
#include "platform/p_events.h"
#include "platform/p_file.h"
#include "platform/p_window.h"
#include <gtk/gtk.h>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {
struct Action { int kind, id, value; std::string text; };

std::mutex s_lock;
int s_forced = -1;                       // -1 decide by display, 0 GTK, 1 scripted
bool s_gtkTried = false, s_gtkUp = false;
std::deque<int> s_boxAnswers;
std::deque<std::vector<Action>> s_dialogScripts;
std::vector<Action> s_pending;
std::vector<PDlgRecord> s_records;

std::string Utf8(const char* sjis) {
    if (!sjis) return {};
    std::vector<char> buf(strlen(sjis) * 3 + 4);
    PText_SjisToUtf8Shown(sjis, buf.data(), buf.size());
    return buf.data();
}

bool GtkUp() {
    if (!s_gtkTried) {
        s_gtkTried = true;
        const char* drv = getenv("SDL_VIDEODRIVER");
        bool dummy = drv && strcmp(drv, "dummy") == 0;
        if (!dummy && (getenv("DISPLAY") || getenv("WAYLAND_DISPLAY"))) s_gtkUp = gtk_init_check(nullptr, nullptr);
    }
    return s_gtkUp;
}

void Flush() {
    while (gtk_events_pending()) gtk_main_iteration();
}

int DefaultBoxAnswer(unsigned type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}
}

int PDlg_HaveDisplay(void) { return !PDlg_IsScripted() && GtkUp(); }

void PDlg_SetScripted(int on) { s_forced = on ? 1 : 0; }
// Scripted answers only where a test asks for them (or allows a headless run); the shipped
// program never answers its own boxes.
int PDlg_IsScripted(void) { return s_forced == 1 || (s_forced == -1 && !GtkUp() && PTest_HeadlessAllowed()); }

void PDlg_ScriptBox(int answer) {
    std::lock_guard<std::mutex> g(s_lock);
    s_boxAnswers.push_back(answer);
}
void PDlg_ScriptDialog(int kind, int id, int value, const char* sjisText) {
    std::lock_guard<std::mutex> g(s_lock);
    s_pending.push_back({kind, id, value, sjisText ? sjisText : ""});
}
void PDlg_ScriptEndDialog(void) {
    std::lock_guard<std::mutex> g(s_lock);
    s_dialogScripts.push_back(s_pending);
    s_pending.clear();
}
int PDlg_RecordCount(void) {
    std::lock_guard<std::mutex> g(s_lock);
    return (int)s_records.size();
}
const PDlgRecord* PDlg_Record(int i) {
    std::lock_guard<std::mutex> g(s_lock);
    return i >= 0 && i < (int)s_records.size() ? &s_records[i] : nullptr;
}
void PDlg_ClearRecords(void) {
    std::lock_guard<std::mutex> g(s_lock);
    s_records.clear();
}

int PDlg_MessageBox(PWND owner, const char* sjisText, const char* sjisCaption, unsigned type) {
    if (PDlg_IsScripted()) {
        std::lock_guard<std::mutex> g(s_lock);
        int answer = DefaultBoxAnswer(type);
        if (!s_boxAnswers.empty()) { answer = s_boxAnswers.front(); s_boxAnswers.pop_front(); }
        s_records.push_back({0, type, sjisCaption ? sjisCaption : "", sjisText ? sjisText : "", answer});
        return answer;
    }
    if (!GtkUp()) {
        // No display to show it on: the text goes to the standard error, the box takes its
        // "no" answer.
        fprintf(stderr, "%s: %s\n", Utf8(sjisCaption).c_str(), Utf8(sjisText).c_str());
        return DefaultBoxAnswer(type);
    }
    GtkMessageType mt = GTK_MESSAGE_OTHER;
    switch (type & 0xF0) {
    case MB_ICONERROR: mt = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: mt = GTK_MESSAGE_QUESTION; break;
    case MB_ICONWARNING: mt = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: mt = GTK_MESSAGE_INFO; break;
    }
    std::string text = Utf8(sjisText), caption = Utf8(sjisCaption);
    GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, mt, GTK_BUTTONS_NONE, "%s", text.c_str());
    switch (type & 0xF) {
    case MB_OKCANCEL:
        gtk_dialog_add_buttons(GTK_DIALOG(d), "OK", IDOK, "キャンセル", IDCANCEL, nullptr);
        break;
    case MB_YESNOCANCEL:
        gtk_dialog_add_buttons(GTK_DIALOG(d), "はい", IDYES, "いいえ", IDNO, "キャンセル", IDCANCEL, nullptr);
        break;
    case MB_YESNO:
        gtk_dialog_add_buttons(GTK_DIALOG(d), "はい", IDYES, "いいえ", IDNO, nullptr);
        break;
    default:
        gtk_dialog_add_buttons(GTK_DIALOG(d), "OK", IDOK, nullptr);
        break;
    }
    gtk_window_set_title(GTK_WINDOW(d), caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);   // in front of a full-screen game
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
    PWin_SetModal(1);
    int r = gtk_dialog_run(GTK_DIALOG(d));
    PWin_SetModal(0);
    gtk_widget_destroy(d);
    Flush();
    if (r < 0) r = ((type & 0xF) == MB_OK) ? IDOK : ((type & 0xF) == MB_YESNO ? IDNO : IDCANCEL);
    std::lock_guard<std::mutex> g(s_lock);
    s_records.push_back({0, type, sjisCaption ? sjisCaption : "", sjisText ? sjisText : "", r});
    return r;
}

// ---- modal dialogs from templates ----

struct PDlg {
    const PDlgTemplate* tpl = nullptr;
    PDlgProc proc = nullptr;
    intptr_t param = 0;
    bool ended = false;
    intptr_t result = 0;
    std::string caption;
    struct Ctl { int id; int kind; int checked; std::string text; GtkWidget* w; };
    std::vector<Ctl> ctls;
    GtkWidget* window = nullptr;
    bool initialising = false;

    Ctl* Find(int id) {
        for (Ctl& c : ctls)
            if (c.id == id && id != -1) return &c;
        return nullptr;
    }
};

namespace {
// Dialog units to pixels for a 9-point dialog font.
int DX(int v) { return v * 7 / 4; }
int DY(int v) { return v * 15 / 8; }

void Command(PDlg* d, int id) {
    if (d->proc && !d->ended) d->proc(d, WM_COMMAND, (uintptr_t)id, 0);
    if (d->ended && d->window) gtk_main_quit();
}

void OnClicked(GtkWidget* w, gpointer user) {
    auto* d = (PDlg*)user;
    if (d->initialising) return;
    int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "ctl-id"));
    if (GTK_IS_RADIO_BUTTON(w) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) return;
    Command(d, id);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer user) {
    Command((PDlg*)user, IDCANCEL);
    return TRUE;   // the dialog decides whether it closes
}

gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer user) {
    if (e->keyval == GDK_KEY_Escape) {
        Command((PDlg*)user, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

void SyncFromWidgets(PDlg* d) {
    if (!d->window) return;
    for (auto& c : d->ctls) {
        if (!c.w) continue;
        if (c.kind == PCTL_CHECK || c.kind == PCTL_RADIO)
            c.checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c.w));
    }
}

std::string EditText(PDlg::Ctl& c) {
    if (!c.w) return c.text;
    if (c.kind == PCTL_EDIT) return gtk_entry_get_text(GTK_ENTRY(c.w));
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(c.w));
    GtkTextIter s, e;
    gtk_text_buffer_get_bounds(b, &s, &e);
    gchar* t = gtk_text_buffer_get_text(b, &s, &e, FALSE);
    std::string r = t;
    g_free(t);
    return r;
}

// Typed or pasted text that Shift-JIS cannot hold is not taken (the text the program keeps is
// always what the user sees), with the error bell.
bool HeldBySjis(const gchar* text, gint length) {
    std::string utf8 = length < 0 ? std::string(text) : std::string(text, (size_t)length);
    std::vector<char> buf(utf8.size() * 2 + 4);
    return PText_Utf8ToSjis(utf8.c_str(), buf.data(), buf.size()) >= 0;
}

void OnEntryInsert(GtkEditable* e, gchar* text, gint length, gpointer, gpointer) {
    if (HeldBySjis(text, length)) return;
    g_signal_stop_emission_by_name(e, "insert-text");
    gtk_widget_error_bell(GTK_WIDGET(e));
}

void OnBufferInsert(GtkTextBuffer* b, GtkTextIter*, gchar* text, gint length, gpointer view) {
    if (HeldBySjis(text, length)) return;
    g_signal_stop_emission_by_name(b, "insert-text");
    gtk_widget_error_bell(GTK_WIDGET(view));
}

void BuildGtk(PDlg* d) {
    const PDlgTemplate* t = d->tpl;
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    d->window = win;
    gtk_window_set_modal(GTK_WINDOW(win), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(win), TRUE);
    gtk_window_set_deletable(GTK_WINDOW(win), t->noCloseBox ? FALSE : TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(win), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_title(GTK_WINDOW(win), Utf8(t->sjisCaption).c_str());
    gtk_window_set_default_size(GTK_WINDOW(win), DX(t->w), DY(t->h));
    gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, DX(t->w), DY(t->h));
    gtk_container_add(GTK_CONTAINER(win), fixed);
    GtkRadioButton* group = nullptr;
    int prevKind = -1;
    for (auto& c : d->ctls) {
        const PDlgControl& src = t->controls[&c - &d->ctls[0]];
        std::string text = Utf8(src.sjisText);
        GtkWidget* w = nullptr;
        switch (src.kind) {
        case PCTL_STATIC: w = gtk_label_new(text.c_str()); gtk_label_set_line_wrap(GTK_LABEL(w), TRUE); break;
        case PCTL_PICTURE: w = gtk_image_new(); break;
        case PCTL_BUTTON:
        case PCTL_DEFBUTTON:
            w = gtk_button_new_with_label(text.c_str());
            g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), d);
            break;
        case PCTL_GROUP: w = gtk_frame_new(text.c_str()); break;
        case PCTL_RADIO:
            if (prevKind != PCTL_RADIO) group = nullptr;
            w = gtk_radio_button_new_with_label_from_widget(group, text.c_str());
            group = GTK_RADIO_BUTTON(w);
            g_signal_connect(w, "toggled", G_CALLBACK(OnClicked), d);
            break;
        case PCTL_CHECK:
            w = gtk_check_button_new_with_label(text.c_str());
            g_signal_connect(w, "toggled", G_CALLBACK(OnClicked), d);
            break;
        case PCTL_EDIT:
            w = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(w), c.text.c_str());
            g_signal_connect(w, "insert-text", G_CALLBACK(OnEntryInsert), nullptr);
            break;
        case PCTL_EDIT_MULTILINE:
            w = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w), GTK_WRAP_CHAR);
            gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), c.text.c_str(), -1);
            g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), "insert-text", G_CALLBACK(OnBufferInsert), w);
            break;
        }
        prevKind = src.kind;
        if (!w) continue;
        g_object_set_data(G_OBJECT(w), "ctl-id", GINT_TO_POINTER(src.id));
        gtk_widget_set_size_request(w, DX(src.w), DY(src.h));
        gtk_fixed_put(GTK_FIXED(fixed), w, DX(src.x), DY(src.y));
        if (src.kind == PCTL_DEFBUTTON) {
            gtk_widget_set_can_default(w, TRUE);
            gtk_window_set_default(GTK_WINDOW(win), w);
        }
        c.w = w;
    }
    g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), d);
    g_signal_connect(win, "key-press-event", G_CALLBACK(OnKey), d);
}
}

intptr_t PDlg_Run(PWND owner, const PDlgTemplate* tpl, PDlgProc proc, intptr_t initParam) {
    PDlg d;
    d.tpl = tpl;
    d.proc = proc;
    d.param = initParam;
    d.caption = tpl->sjisCaption ? tpl->sjisCaption : "";
    for (int i = 0; i < tpl->count; ++i) {
        const PDlgControl& c = tpl->controls[i];
        d.ctls.push_back({c.id, c.kind, 0, (c.kind == PCTL_EDIT || c.kind == PCTL_EDIT_MULTILINE) ? "" : (c.sjisText ? c.sjisText : ""), nullptr});
    }
    if (PDlg_IsScripted()) {
        std::vector<Action> actions;
        {
            std::lock_guard<std::mutex> g(s_lock);
            if (!s_dialogScripts.empty()) { actions = s_dialogScripts.front(); s_dialogScripts.pop_front(); }
        }
        proc(&d, WM_INITDIALOG, 0, initParam);
        bool clicked = false;
        for (const Action& a : actions) {
            if (d.ended) break;
            PDlg::Ctl* c = d.Find(a.id);
            switch (a.kind) {
            case PDLG_SETCHECK:
                if (c && c->kind == PCTL_RADIO && a.value) {
                    // Selecting a radio clears the others of its run.
                    size_t i = c - &d.ctls[0];
                    size_t lo = i, hi = i;
                    while (lo > 0 && d.ctls[lo - 1].kind == PCTL_RADIO) --lo;
                    while (hi + 1 < d.ctls.size() && d.ctls[hi + 1].kind == PCTL_RADIO) ++hi;
                    for (size_t k = lo; k <= hi; ++k) d.ctls[k].checked = 0;
                }
                if (c) c->checked = a.value;
                break;
            case PDLG_SETTEXT: if (c) c->text = a.text; break;
            case PDLG_CLICK: clicked = true; proc(&d, WM_COMMAND, (uintptr_t)a.id, 0); break;
            case PDLG_ESC: clicked = true; proc(&d, WM_COMMAND, IDCANCEL, 0); break;
            }
        }
        if (!d.ended && !clicked) {
            for (int i = 0; i < tpl->count && !d.ended; ++i)
                if (tpl->controls[i].kind == PCTL_DEFBUTTON) proc(&d, WM_COMMAND, (uintptr_t)tpl->controls[i].id, 0);
        }
        if (!d.ended) d.result = IDCANCEL;   // a script that never closes the dialog
        std::lock_guard<std::mutex> g(s_lock);
        s_records.push_back({tpl->id, 0, d.caption, "", d.result});
        return d.result;
    }
    if (!GtkUp()) return -1;
    BuildGtk(&d);
    d.initialising = true;
    gtk_widget_show_all(d.window);
    proc(&d, WM_INITDIALOG, 0, initParam);
    d.initialising = false;
    PWin_SetModal(1);
    if (!d.ended) gtk_main();
    PWin_SetModal(0);
    gtk_widget_destroy(d.window);
    d.window = nullptr;
    Flush();
    std::lock_guard<std::mutex> g(s_lock);
    s_records.push_back({tpl->id, 0, d.caption, "", d.result});
    return d.result;
}

void PDlg_End(PDlg* d, intptr_t result) {
    SyncFromWidgets(d);
    for (auto& c : d->ctls)
        if (c.w && (c.kind == PCTL_EDIT || c.kind == PCTL_EDIT_MULTILINE)) {
            std::string u = EditText(c);
            std::vector<char> buf(u.size() * 2 + 4);
            PText_Utf8ToSjisShown(u.c_str(), buf.data(), buf.size());
            c.text = buf.data();
        }
    d->ended = true;
    d->result = result;
}

intptr_t PDlg_InitParam(PDlg* d) { return d->param; }

int PDlg_IsChecked(PDlg* d, int id) {
    SyncFromWidgets(d);
    PDlg::Ctl* c = d->Find(id);
    return c ? c->checked : 0;
}

void PDlg_SetCheck(PDlg* d, int id, int on) {
    PDlg::Ctl* c = d->Find(id);
    if (!c) return;
    c->checked = on ? 1 : 0;
    if (c->w) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->w), on ? TRUE : FALSE);
}

void PDlg_CheckRadio(PDlg* d, int firstId, int lastId, int id) {
    for (int i = firstId; i <= lastId; ++i) PDlg_SetCheck(d, i, i == id);
}

int PDlg_GetText(PDlg* d, int id, char* sjis, size_t size) {
    PDlg::Ctl* c = d->Find(id);
    if (!sjis || size == 0) return 0;
    sjis[0] = 0;
    if (!c) return 0;
    std::string s = c->text;
    if (c->w && (c->kind == PCTL_EDIT || c->kind == PCTL_EDIT_MULTILINE)) {
        std::string u = EditText(*c);
        std::vector<char> buf(u.size() * 2 + 4);
        PText_Utf8ToSjisShown(u.c_str(), buf.data(), buf.size());
        s = buf.data();
    }
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    memcpy(sjis, s.data(), n);
    sjis[n] = 0;
    return (int)n;
}

void PDlg_SetText(PDlg* d, int id, const char* sjis) {
    PDlg::Ctl* c = d->Find(id);
    if (!c) return;
    c->text = sjis ? sjis : "";
    if (!c->w) return;
    std::string u = Utf8(sjis);
    if (c->kind == PCTL_EDIT) gtk_entry_set_text(GTK_ENTRY(c->w), u.c_str());
    else if (c->kind == PCTL_EDIT_MULTILINE) gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(c->w)), u.c_str(), -1);
    else if (GTK_IS_LABEL(c->w)) gtk_label_set_text(GTK_LABEL(c->w), u.c_str());
    else if (GTK_IS_BUTTON(c->w)) gtk_button_set_label(GTK_BUTTON(c->w), u.c_str());
}

void PDlg_SetCaption(PDlg* d, const char* sjis) {
    d->caption = sjis ? sjis : "";
    // An empty title would make window managers print a name of their own.
    std::string title = Utf8(sjis);
    if (title.empty()) title = " ";
    if (d->window) gtk_window_set_title(GTK_WINDOW(d->window), title.c_str());
}

void PDlg_GetRect(PDlg* d, PRect* rc) {
    int x = 0, y = 0, w = DX(d->tpl->w), h = DY(d->tpl->h);
    if (d->window) {
        gtk_window_get_position(GTK_WINDOW(d->window), &x, &y);
        gtk_window_get_size(GTK_WINDOW(d->window), &w, &h);
    }
    *rc = {x, y, x + w, y + h};
}

void PDlg_Move(PDlg* d, int x, int y) {
    if (d->window) gtk_window_move(GTK_WINDOW(d->window), x, y);
}

void PDlg_FocusControl(PDlg* d, int id) {
    PDlg::Ctl* c = d->Find(id);
    if (c && c->w) gtk_widget_grab_focus(c->w);
}

void PDlg_SetCursorPos(PDlg* d, int x, int y) {
    if (!d->window) return;
    GdkDisplay* display = gtk_widget_get_display(d->window);
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) gdk_device_warp(pointer, gtk_widget_get_screen(d->window), x, y);
}
