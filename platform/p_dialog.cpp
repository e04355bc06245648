#include "platform/p_dialog.h"
#include "platform/p_test.h"
#include "platform/p_events.h"
#include "platform/p_file.h"
#include "platform/p_window.h"
#include <gtk/gtk.h>
#include <algorithm>
#include <cmath>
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
struct TypeWhenShown { bool armed; std::string text; int key, clickId; } s_typeWhenShown;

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

// Byte length of the Shift-JIS character at p: a lead byte with its trail byte is one character.
size_t SjisCharLen(const char* p) {
    unsigned char c = (unsigned char)p[0], t = (unsigned char)p[1];
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return lead && t >= 0x40 && t <= 0xFC && t != 0x7F ? 2 : 1;
}

// Cuts a Shift-JIS text to at most max bytes without splitting a character or a CR LF pair.
void CutSjis(std::string& s, size_t max) {
    size_t n = 0;
    while (n < s.size()) {
        size_t len = s[n] == '\r' && n + 1 < s.size() && s[n + 1] == '\n' ? 2 : SjisCharLen(s.c_str() + n);
        if (n + len > max) break;
        n += len;
    }
    s.resize(n);
}

// Line breaks as a multi-line edit hands them to the program (CR LF) and as GTK keeps them (LF).
std::string ToCrLf(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string ToLf(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += '\n';
        } else {
            out += s[i];
        }
    }
    return out;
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

namespace {
int s_modalDepth = 0;
guint s_repaintSource = 0;

gboolean RepaintGame(gpointer) {
    PWin_PumpWhileModal();
    return G_SOURCE_CONTINUE;
}
}

void PDlg_BeginModal(void) {
    PWin_SetModal(1);
    // The game presents nothing while the dialog's loop runs: what the dialog uncovers of its
    // window is drawn again from the last picture, checked at the display's pace.
    if (s_modalDepth++ == 0) s_repaintSource = g_timeout_add(16, RepaintGame, nullptr);
}

void PDlg_EndModal(void) {
    if (--s_modalDepth == 0 && s_repaintSource) {
        g_source_remove(s_repaintSource);
        s_repaintSource = 0;
    }
    PWin_SetModal(0);
}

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
        s_records.push_back({0, type, sjisCaption ? sjisCaption : "", sjisText ? sjisText : "", answer, {}});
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
    PDlg_BeginModal();
    int r = gtk_dialog_run(GTK_DIALOG(d));
    PDlg_EndModal();
    gtk_widget_destroy(d);
    Flush();
    if (r < 0) r = ((type & 0xF) == MB_OK) ? IDOK : ((type & 0xF) == MB_YESNO ? IDNO : IDCANCEL);
    std::lock_guard<std::mutex> g(s_lock);
    s_records.push_back({0, type, sjisCaption ? sjisCaption : "", sjisText ? sjisText : "", r, {}});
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
    int testClickId = 0;   // PDlgTest_TypeWhenShown
    std::vector<int> labelLines;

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

// How much the dialog units grow on each axis so that every control's text fits its box at
// GTK's font: a label's lines as they stand (unwrapped), a button's or a box's natural size,
// and no control smaller than GTK can draw it. The whole layout grows alike, so its rows and
// columns keep their places relative to each other.
struct Scale {
    double x = 1, y = 1;
    int X(int v) const { return (int)std::ceil(DX(v) * x); }
    int Y(int v) const { return (int)std::ceil(DY(v) * y); }
};

void NeededSize(GtkWidget* placed, GtkWidget* w, int kind, int* width, int* height) {
    int minW = 0, natW = 0, minH = 0, natH = 0;
    gtk_widget_get_preferred_width(placed, &minW, &natW);
    gtk_widget_get_preferred_height(placed, &minH, &natH);
    *width = minW;
    *height = minH;
    if (kind == PCTL_STATIC) {
        PangoLayout* layout = gtk_widget_create_pango_layout(w, gtk_label_get_text(GTK_LABEL(w)));
        pango_layout_get_pixel_size(layout, width, height);
        g_object_unref(layout);
        *width += 2;   // a label wraps at a width that is only just its text's
    } else if (kind == PCTL_BUTTON || kind == PCTL_DEFBUTTON || kind == PCTL_CHECK || kind == PCTL_RADIO) {
        *width = natW;
        *height = natH;
    }
}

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

// Runs after the focused control (and its input method) had the key: an Esc that ends a
// composition stays there, any other Esc cancels the dialog.
gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer user) {
    if (e->keyval == GDK_KEY_Escape) {
        Command((PDlg*)user, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Return on a check box or a radio button is the dialog's Return (its default button), as in
// the dialogs the templates come from; on a push button it stays that button's own.
gboolean OnKeyBefore(GtkWidget* win, GdkEventKey* e, gpointer) {
    if (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_KP_Enter && e->keyval != GDK_KEY_ISO_Enter) return FALSE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(win));
    if (!focus || !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
    gtk_window_activate_default(GTK_WINDOW(win));
    return TRUE;
}

// ---- what an edit control takes ----
// Every character typed, pasted or committed by an input method goes through the control's
// filter: a character Shift-JIS cannot hold is dropped (with the bell), every other one is put
// in as Shift-JIS gives it back, so the control shows what the program will get; nothing goes
// in past the control's limit in Shift-JIS bytes (a line break of a multi-line edit counts two).
struct EditFilter {
    int limit;
    bool multiline;
    bool bypass;   // the program's own texts go in unfiltered
};

// The Shift-JIS bytes of a UTF-8 text, a line break counting as CR LF.
size_t SjisBytes(const std::string& utf8) {
    std::vector<char> buf(utf8.size() * 2 + 4);
    int n = PText_Utf8ToSjis(utf8.c_str(), buf.data(), buf.size());
    size_t bytes = n < 0 ? utf8.size() : (size_t)n;
    for (char c : utf8) bytes += c == '\n';
    return bytes;
}

// One character as Shift-JIS gives it back; false when Shift-JIS has no form for it.
bool SjisRoundTrip(const std::string& ch, std::string* back, size_t* bytes) {
    char sjis[16], utf8[16];
    int n = PText_Utf8ToSjis(ch.c_str(), sjis, sizeof sjis);
    // A character without a form comes back as question marks (or as a failure).
    if (n <= 0 || (strchr(sjis, '?') && ch != "?")) return false;
    if (PText_SjisToUtf8(sjis, utf8, sizeof utf8) <= 0) return false;
    *back = utf8;
    *bytes = (size_t)n;
    return true;
}

// What of an insertion the control takes, given the text it holds; *refused when anything of
// it was left out.
std::string FilterInsert(const EditFilter& f, const std::string& current, const char* text, int len,
                         bool* refused) {
    std::string in = len < 0 ? std::string(text) : std::string(text, (size_t)len);
    if (f.multiline) in = ToLf(in);
    size_t used = SjisBytes(current);
    std::string out;
    *refused = false;
    for (const char* p = in.c_str(); *p;) {
        const char* next = g_utf8_next_char(p);
        std::string ch(p, (size_t)(next - p));
        p = next;
        std::string back;
        size_t bytes = 0;
        if (ch == "\n" && f.multiline) {
            back = ch;
            bytes = 2;
        } else if ((unsigned char)ch[0] < 0x20 || ch[0] == 0x7F || !SjisRoundTrip(ch, &back, &bytes)) {
            *refused = true;
            continue;
        }
        if (f.limit > 0 && used + bytes > (size_t)f.limit) {
            *refused = true;
            break;
        }
        out += back;
        used += bytes;
    }
    return out;
}

void OnEntryInsert(GtkEditable* editable, gchar* text, gint len, gpointer position, gpointer user) {
    auto* f = (EditFilter*)user;
    if (f->bypass) return;
    bool refused = false;
    std::string take = FilterInsert(*f, gtk_entry_get_text(GTK_ENTRY(editable)), text, len, &refused);
    if (refused) gtk_widget_error_bell(GTK_WIDGET(editable));
    if (take == std::string(text, len < 0 ? strlen(text) : (size_t)len)) return;
    g_signal_handlers_block_by_func(editable, (gpointer)OnEntryInsert, user);
    if (!take.empty()) gtk_editable_insert_text(editable, take.c_str(), (gint)take.size(), (gint*)position);
    g_signal_handlers_unblock_by_func(editable, (gpointer)OnEntryInsert, user);
    g_signal_stop_emission_by_name(editable, "insert-text");
}

std::string BufferText(GtkTextBuffer* b) {
    GtkTextIter s, e;
    gtk_text_buffer_get_bounds(b, &s, &e);
    gchar* t = gtk_text_buffer_get_text(b, &s, &e, FALSE);
    std::string r = t;
    g_free(t);
    return r;
}

void OnBufferInsert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint len, gpointer user) {
    auto* f = (EditFilter*)user;
    if (f->bypass) return;
    bool refused = false;
    std::string take = FilterInsert(*f, BufferText(buffer), text, len, &refused);
    if (refused) gdk_display_beep(gdk_display_get_default());
    if (take == std::string(text, len < 0 ? strlen(text) : (size_t)len)) return;
    g_signal_handlers_block_by_func(buffer, (gpointer)OnBufferInsert, user);
    if (!take.empty()) gtk_text_buffer_insert(buffer, location, take.c_str(), (gint)take.size());
    g_signal_handlers_unblock_by_func(buffer, (gpointer)OnBufferInsert, user);
    g_signal_stop_emission_by_name(buffer, "insert-text");
}

EditFilter* FilterOf(GtkWidget* w) { return w ? (EditFilter*)g_object_get_data(G_OBJECT(w), "edit-filter") : nullptr; }

// Puts the program's text into a GTK edit control, past its filter.
void SetEditWidgetText(GtkWidget* w, int kind, const std::string& utf8) {
    EditFilter* f = FilterOf(w);
    if (f) f->bypass = true;
    if (kind == PCTL_EDIT) gtk_entry_set_text(GTK_ENTRY(w), utf8.c_str());
    else gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), ToLf(utf8).c_str(), -1);
    if (f) f->bypass = false;
}

void SyncFromWidgets(PDlg* d) {
    if (!d->window) return;
    for (auto& c : d->ctls) {
        if (!c.w) continue;
        if (c.kind == PCTL_CHECK || c.kind == PCTL_RADIO)
            c.checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c.w));
    }
}

// The text of a GTK edit control (UTF-8), a multi-line one with CR LF line breaks.
std::string EditText(PDlg::Ctl& c) {
    if (!c.w) return c.text;
    if (c.kind == PCTL_EDIT) return gtk_entry_get_text(GTK_ENTRY(c.w));
    return ToCrLf(BufferText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(c.w))));
}

void AttachFilter(GtkWidget* w, const PDlgControl& src) {
    auto* f = new EditFilter{src.limit, src.kind == PCTL_EDIT_MULTILINE, false};
    g_object_set_data_full(G_OBJECT(w), "edit-filter", f, [](gpointer p) { delete (EditFilter*)p; });
    if (src.kind == PCTL_EDIT)
        g_signal_connect(w, "insert-text", G_CALLBACK(OnEntryInsert), f);
    else
        g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), "insert-text", G_CALLBACK(OnBufferInsert), f);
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
    gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(win), fixed);
    std::vector<GtkWidget*> placedOf(d->ctls.size(), nullptr);
    GtkRadioButton* group = nullptr;
    int prevKind = -1;
    for (auto& c : d->ctls) {
        const PDlgControl& src = t->controls[&c - &d->ctls[0]];
        std::string text = Utf8(src.sjisText);
        GtkWidget* w = nullptr;
        GtkWidget* placed = nullptr;   // w, or the frame that holds it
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
            // Return in a one-line edit is the dialog's Return: its default button.
            w = gtk_entry_new();
            gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
            gtk_entry_set_width_chars(GTK_ENTRY(w), 1);   // as wide as its box, scrolling

            AttachFilter(w, src);
            SetEditWidgetText(w, src.kind, Utf8(c.text.c_str()));
            break;
        case PCTL_EDIT_MULTILINE:
            // Takes Return as a line break and scrolls both ways; Tab moves on as in a dialog.
            w = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w), GTK_WRAP_NONE);
            gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(w), FALSE);
            AttachFilter(w, src);
            SetEditWidgetText(w, src.kind, Utf8(c.text.c_str()));
            placed = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(placed), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(placed), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(placed), w);
            break;
        }
        prevKind = src.kind;
        if (!w) continue;
        if (!placed) placed = w;
        g_object_set_data(G_OBJECT(w), "ctl-id", GINT_TO_POINTER(src.id));
        gtk_fixed_put(GTK_FIXED(fixed), placed, 0, 0);   // in the window, so it measures in its style
        placedOf[&c - &d->ctls[0]] = placed;
        if (src.kind == PCTL_DEFBUTTON) {
            gtk_widget_set_can_default(w, TRUE);
            gtk_window_set_default(GTK_WINDOW(win), w);
        }
        c.w = w;
    }
    Scale sc;
    for (size_t i = 0; i < d->ctls.size(); ++i) {
        const PDlgControl& src = t->controls[i];
        if (!placedOf[i] || src.w <= 0 || src.h <= 0) continue;
        int width = 0, height = 0;
        NeededSize(placedOf[i], d->ctls[i].w, src.kind, &width, &height);
        sc.x = std::max(sc.x, (double)width / DX(src.w));
        sc.y = std::max(sc.y, (double)height / DY(src.h));
    }
    for (size_t i = 0; i < d->ctls.size(); ++i) {
        if (!placedOf[i]) continue;
        const PDlgControl& src = t->controls[i];
        gtk_widget_set_size_request(placedOf[i], sc.X(src.w), sc.Y(src.h));
        gtk_fixed_move(GTK_FIXED(fixed), placedOf[i], sc.X(src.x), sc.Y(src.y));
    }
    gtk_widget_set_size_request(fixed, sc.X(t->w), sc.Y(t->h));
    gtk_window_set_default_size(GTK_WINDOW(win), sc.X(t->w), sc.Y(t->h));
    g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), d);
    g_signal_connect(win, "key-press-event", G_CALLBACK(OnKeyBefore), d);
    g_signal_connect_after(win, "key-press-event", G_CALLBACK(OnKey), d);
}
}

void PDlgTest_TypeWhenShown(const char* utf8, int key, int clickId) {
    std::lock_guard<std::mutex> g(s_lock);
    s_typeWhenShown = {true, utf8 ? utf8 : "", key, clickId};
}

namespace {
// The test's typing into a shown GTK dialog (PDlgTest_TypeWhenShown).
void SendKey(GtkWidget* win, guint keyval) {
    GdkWindow* gw = gtk_widget_get_window(win);
    GdkDisplay* display = gtk_widget_get_display(win);
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = (GdkWindow*)g_object_ref(gw);
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = keyval;
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0)
            e->key.hardware_keycode = (guint16)keys[0].keycode;
        g_free(keys);
        if (seat) gdk_event_set_device(e, gdk_seat_get_keyboard(seat));
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
}

gboolean FinishTyping(gpointer user) {
    auto* d = (PDlg*)user;
    if (!d->ended && d->testClickId)
        for (auto& c : d->ctls)
            if (c.id == d->testClickId && c.w && GTK_IS_BUTTON(c.w)) gtk_button_clicked(GTK_BUTTON(c.w));
    if (!d->ended) Command(d, IDCANCEL);
    if (!d->ended) {
        PDlg_End(d, 0);
        gtk_main_quit();
    }
    return G_SOURCE_REMOVE;
}

gboolean TypeIntoShownDialog(gpointer user) {
    auto* d = (PDlg*)user;
    TypeWhenShown t;
    {
        std::lock_guard<std::mutex> g(s_lock);
        t = s_typeWhenShown;
        s_typeWhenShown.armed = false;
    }
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d->window));
    if (focus && GTK_IS_ENTRY(focus)) {
        gint pos = gtk_entry_get_text_length(GTK_ENTRY(focus));
        gtk_editable_insert_text(GTK_EDITABLE(focus), t.text.c_str(), -1, &pos);
    } else if (focus && GTK_IS_TEXT_VIEW(focus)) {
        gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus)), t.text.c_str(), -1, TRUE);
    }
    if (!d->ended && t.key) SendKey(d->window, t.key == PDLGTEST_KEY_RETURN ? GDK_KEY_Return : GDK_KEY_Escape);
    // A button activated by a key is clicked a moment later: the rest waits for that.
    d->testClickId = t.clickId;
    g_timeout_add(500, FinishTyping, d);
    return G_SOURCE_REMOVE;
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
        s_records.push_back({tpl->id, 0, d.caption, "", d.result, {}});
        return d.result;
    }
    if (!GtkUp()) return -1;
    BuildGtk(&d);
    d.initialising = true;
    gtk_widget_show_all(d.window);
    proc(&d, WM_INITDIALOG, 0, initParam);
    d.initialising = false;
    bool typeWhenShown;
    {
        std::lock_guard<std::mutex> g(s_lock);
        typeWhenShown = s_typeWhenShown.armed;
    }
    if (typeWhenShown && !d.ended) g_idle_add(TypeIntoShownDialog, &d);
    PDlg_BeginModal();
    if (!d.ended) gtk_main();
    PDlg_EndModal();
    gtk_widget_destroy(d.window);
    d.window = nullptr;
    Flush();
    std::lock_guard<std::mutex> g(s_lock);
    s_records.push_back({tpl->id, 0, d.caption, "", d.result, d.labelLines});
    return d.result;
}

void PDlg_End(PDlg* d, intptr_t result) {
    SyncFromWidgets(d);
    d->labelLines.clear();
    for (auto& c : d->ctls)
        if (c.w && GTK_IS_LABEL(c.w)) d->labelLines.push_back(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(c.w))));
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
    // A multi-line edit holds its line breaks as CR LF; the text is cut on a character.
    if (c->kind == PCTL_EDIT_MULTILINE) s = ToCrLf(s);
    CutSjis(s, size - 1);
    memcpy(sjis, s.data(), s.size());
    sjis[s.size()] = 0;
    return (int)s.size();
}

void PDlg_SetText(PDlg* d, int id, const char* sjis) {
    PDlg::Ctl* c = d->Find(id);
    if (!c) return;
    c->text = sjis ? sjis : "";
    if (!c->w) return;
    std::string u = Utf8(sjis);
    if (c->kind == PCTL_EDIT || c->kind == PCTL_EDIT_MULTILINE) SetEditWidgetText(c->w, c->kind, u);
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
