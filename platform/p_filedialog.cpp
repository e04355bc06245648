/*
 * Asks for a file to open or save, through a GTK chooser or through answers queued beforehand, and
 * hands back a Shift-JIS path. PFileDlg_Run turns the caller's names into native form, picks
 * RunGtk or RunScripted, and stores a record of the dialog whatever its outcome. Both send a
 * chosen name through Decide, so the rules for extension, existence, length and overwriting are
 * the same on screen and in a script. The chosen path reaches the caller's buffer only once a name
 * is accepted. Scripted answers have to be queued before the dialog runs, since an empty queue
 * counts as cancel.
 */
#include "platform/p_filedialog.h"
#include "platform/p_test.h"
#include "platform/p_dialog.h"
#include "platform/p_events.h"
#include "platform/p_file.h"
#include "platform/p_window.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {
// Entries are built by position in the two script functions below, so the field order must stay in
// step with them. utf8 tells RunScripted whether typed is already a native path or still has to go
// through Native.
struct Answer { bool cancel; std::string typed; int overwrite; bool utf8; };

// Guards s_answers and s_records. It is held for single queue or list operations, not while a
// dialog runs.
std::mutex s_lock;
std::deque<Answer> s_answers;
std::vector<PFileDlgRecord> s_records;
bool s_cancelWhenShown = false;

std::string ToUtf8(const char* sjis) {
    if (!sjis) return {};
    // Three bytes per input byte is the worst case: a half-width katakana is one byte in Shift-JIS
    // and three in UTF-8.
    std::vector<char> buf(strlen(sjis) * 3 + 4);
    PText_SjisToUtf8Shown(sjis, buf.data(), buf.size());
    return buf.data();
}

std::string ToSjis(const std::string& utf8) {
    std::vector<char> buf(utf8.size() * 2 + 4);
    PText_Utf8ToSjisShown(utf8.c_str(), buf.data(), buf.size());
    return buf.data();
}

// A program path (Shift-JIS, "\") as a native path; empty when it cannot be converted.
std::string Native(const char* sjis) {
    if (!sjis) return {};
    std::vector<char> buf(strlen(sjis) * 3 + 4);
    // Unlike ToUtf8, a path with an unconvertible character gives an empty text, because a "?" in
    // its place would name another file.
    if (PFile_NativePath(sjis, buf.data(), buf.size()) < 0) return {};
    return buf.data();
}

std::string Cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// Absolute native form of a folder given relative to the current directory or absolute.
std::string AbsoluteFolder(const std::string& native) {
    // An empty folder gives the current directory plus "/", and the loop below strips that slash
    // again. "/" itself survives, as the loop stops at one character.
    std::string f = native.empty() || native[0] != '/' ? Cwd() + "/" + native : native;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

// A folder counts as not existing here, so it can neither satisfy PFD_MUSTEXIST nor raise the
// overwrite question.
bool Exists(const std::string& native) {
    struct stat st;
    return stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Looks at the last path component only: "/a.b/save" has no extension. A dot anywhere in that
// component counts, so "save." and ".save" both have one.
bool HasExtension(const std::string& native) {
    size_t slash = native.rfind('/');
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    return name.find('.') != std::string::npos;
}

// Without this test a default extension of "*" would turn "save" into "save.*".
bool UsableExtension(const std::string& ext) {
    return !ext.empty() && ext.find_first_of("*?;") == std::string::npos;
}

// Matches a whole name against one pattern. For "*.dat" and "A.DAT" the star first tries ".dat" on
// "A.DAT", fails at "A", then tries it on ".DAT" and succeeds, as ASCII letters are compared
// without case.
bool MatchOne(const char* p, const char* n) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            // The text after the star starts with something that needs a character, so trying the
            // empty rest of the name is pointless and the loop may stop at its end.
            for (const char* s = n; *s; ++s)
                if (MatchOne(p + 1, s)) return true;
            return false;
        }
        if (!*n) return false;
        if (*p == '?') {
            // One character of UTF-8: its continuation bytes go with it.
            while ((n[1] & 0xC0) == 0x80) ++n;
            // The for loop's own step then moves past the last byte of that character.
            continue;
        }
        unsigned char a = (unsigned char)*p, b = (unsigned char)*n;
        if (a < 0x80 && b < 0x80) {
            if (g_ascii_tolower(a) != g_ascii_tolower(b)) return false;
        } else if (a != b) {
            // Bytes outside ASCII have to be identical; case is folded for ASCII letters only.
            return false;
        }
    }
    return *n == 0;
}

// The filter's pairs as (description, patterns), UTF-8.
std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter) return out;
    const char* p = filter;
    // An empty description ends the list, and at most 64 pairs are read, which bounds the walk
    // over a list whose closing empty text is absent.
    for (int i = 0; *p && i < 64; ++i) {
        std::string desc = ToUtf8(p);
        p += strlen(p) + 1;
        // A description with no patterns after it ends the list and is dropped.
        if (!*p) break;
        std::string pats = ToUtf8(p);
        p += strlen(p) + 1;
        out.emplace_back(desc, pats);
    }
    return out;
}

// CONFIRM means the name is usable and already written to out, but the file exists and the user
// has to agree. The other three refusals leave nothing to use.
enum Verdict { ACCEPT, MISSING, CONFIRM, TOOLONG, NOTSJIS };

// The program's form of a chosen native path. A file below the current directory whose
// absolute path Shift-JIS cannot hold (the folder above the game has such a name) is given
// relative to it (".\..."), which names the same file.
Verdict ProgramForm(const std::string& native, char* out, size_t size) {
    if (PFile_ProgramPath(native.c_str(), out, size) >= 0) return ACCEPT;
    // A second try with ample room tells the two failures apart: if it succeeds the name was only
    // too long for the caller's buffer, otherwise Shift-JIS cannot hold it.
    std::vector<char> wide(native.size() * 2 + 4);
    bool held = PFile_ProgramPath(native.c_str(), wide.data(), wide.size()) >= 0;
    std::string cwd = Cwd();
    if (!held && !cwd.empty() && native.size() > cwd.size() + 1 && native.compare(0, cwd.size(), cwd) == 0 &&
        native[cwd.size()] == '/') {
        // With the current directory "/a/b", "/a/b/c.dat" becomes "./c.dat" and then ".\c.dat".
        // The check for "/" right after the prefix keeps "/a/bc/d.dat" from passing as a file
        // below it.
        std::string relative = "." + native.substr(cwd.size());
        std::vector<char> buf(relative.size() * 2 + 4);
        if (PFile_ProgramPath(relative.c_str(), buf.data(), buf.size()) >= 0) {
            if (strlen(buf.data()) >= size) return TOOLONG;
            memcpy(out, buf.data(), strlen(buf.data()) + 1);
            return ACCEPT;
        }
    }
    out[0] = 0;
    return held ? TOOLONG : NOTSJIS;
}

// The rules every chosen name goes through: default extension, existence, a name the program
// can hold, overwrite.
Verdict Decide(std::string native, const char* defExt, int flags, char* out, size_t size) {
    std::string ext = defExt ? ToUtf8(defExt) : "";
    std::string path = native;
    if (!HasExtension(native) && UsableExtension(ext)) {
        std::string with = native + "." + ext;
        // Saving adds the extension unconditionally. Opening "save" with "dat" takes "save.dat" if
        // that exists, stays with "save" if only that exists, and goes on with "save.dat" if
        // neither does.
        if ((flags & PFD_SAVE) || Exists(with) || !Exists(native)) path = with;
    }
    if ((flags & PFD_MUSTEXIST) && !Exists(path)) return MISSING;
    Verdict v = ProgramForm(path, out, size);
    if (v != ACCEPT) return v;
    // Asked last, so that the user is not questioned about a name that would be refused anyway. It
    // tests path, the name with its extension, which is the file that would be overwritten.
    if ((flags & PFD_SAVE) && (flags & PFD_OVERWRITEPROMPT) && Exists(path)) return CONFIRM;
    return ACCEPT;
}

PFileDlgRecord NewRecord(const char* file, const char* folder, const char* title, const char* filter,
                         const char* defExt, int flags) {
    PFileDlgRecord r{};
    r.flags = flags;
    r.folder = folder ? folder : "";
    r.title = title ? title : "";
    r.filter = filter ? filter : "";
    // Taken before the dialog runs, because the same buffer later receives the result.
    r.proposed = file;
    r.defExt = defExt ? defExt : "";
    return r;
}

void Store(const PFileDlgRecord& r) {
    std::lock_guard<std::mutex> g(s_lock);
    s_records.push_back(r);
}

// Plays the queued answers against the same rules as the real dialog. A refused answer counts in
// rec.refused and the next one is tried, like a user typing again; the loop ends with an accepted
// name, a cancel or an empty queue.
int RunScripted(char* file, size_t size, const std::string& folder, const char* defExt, int flags,
                PFileDlgRecord& rec) {
    std::vector<char> out(size);
    for (;;) {
        Answer a;
        {
            std::lock_guard<std::mutex> g(s_lock);
            if (s_answers.empty()) return 0;
            a = s_answers.front();
            s_answers.pop_front();
        }
        if (a.cancel) return 0;
        std::string typed = a.utf8 ? a.typed : Native(a.typed.c_str());
        // An empty text, also one left by a failed conversion, counts as a refused answer and not
        // as a cancel.
        if (typed.empty()) { ++rec.refused; continue; }
        std::string native = typed[0] == '/' ? typed : folder + "/" + typed;
        Verdict v = Decide(native, defExt, flags, out.data(), size);
        if (v == ACCEPT || (v == CONFIRM && a.overwrite)) {
            // Copies size bytes, as out was made exactly as large as the caller's buffer.
            memcpy(file, out.data(), size);
            return 1;
        }
        ++rec.refused;
    }
}

// data is the pattern text RunGtk duplicated for this filter; GTK releases it together with the
// filter.
gboolean FilterMatches(const GtkFileFilterInfo* info, gpointer data) {
    return info->display_name && PFileDlg_MatchPatterns((const char*)data, info->display_name);
}

struct ShownState { GtkWidget* dialog; PFileDlgRecord* rec; };

// Notes the folder and size the chooser really got, then answers cancel, which makes
// gtk_dialog_run in RunGtk return. G_SOURCE_REMOVE makes it a single shot.
gboolean CancelTimer(gpointer user) {
    auto* st = (ShownState*)user;
    gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(st->dialog));
    if (f) {
        st->rec->shownFolder = f;
        g_free(f);
    }
    gtk_window_get_size(GTK_WINDOW(st->dialog), &st->rec->shownWidth, &st->rec->shownHeight);
    gtk_dialog_response(GTK_DIALOG(st->dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

// The delay lets the chooser load its folder and settle its size before CancelTimer reads them.
void OnShown(GtkWidget*, gpointer user) { g_timeout_add(100, CancelTimer, user); }

// Literals here are UTF-8, while the message box is given Shift-JIS, so text and caption are both
// converted.
int Message(PWND owner, const std::string& utf8, unsigned type) {
    return PDlg_MessageBox(owner, ToSjis(utf8).c_str(), ToSjis("ファイルの選択").c_str(), type);
}

// The work area of the monitor the game's window is on (of the first monitor without one).
GdkRectangle WorkArea(GtkWidget* w, PWND owner) {
    // Stays in force when the display reports no monitor at all, so FitChooser still gets usable
    // numbers.
    GdkRectangle area{0, 0, 1024, 768};
    GdkDisplay* display = gtk_widget_get_display(w);
    GdkMonitor* monitor = nullptr;
    if (owner) {
        PRect rc;
        PWin_GetClientScreenRect(owner, &rc);
        // The middle of the client area decides, so a window lying across two monitors belongs to
        // the one holding its centre.
        monitor = gdk_display_get_monitor_at_point(display, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// A chooser that fits the work area with room to spare (the chooser would take its remembered
// or natural size, larger than a small screen), centred on it.
void FitChooser(GtkWindow* w, const GdkRectangle& area) {
    // A 640x480 work area gives 576x384, placed 32 and 48 pixels in; 1024x768 reaches the caps of
    // 800x560. The lower bounds of 320x240 win even where the area is smaller.
    const int width = std::max(320, std::min(800, area.width - 64));
    const int height = std::max(240, std::min(560, area.height - 96));
    GdkGeometry hints{};
    hints.max_width = width;
    hints.max_height = height;
    // The default size alone would not hold against a size the chooser sets for itself; the
    // maximum hint does.
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MAX_SIZE);
    gtk_window_set_default_size(w, width, height);
    gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// Keeps the chooser above the game's window, also a full-screen one: a window manager stacks a
// transient window over its parent. Only an X11 display takes a window of another toolkit.
void StackOverGame(GtkWidget* w, PWND owner) {
    SDL_Window* game = owner ? (SDL_Window*)PWin_NativeHandle(owner) : nullptr;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads this version to know the structure's layout, so it must be filled
    // in before the call.
    SDL_VERSION(&info.version);
    GdkDisplay* display = gtk_widget_get_display(w);
    if (!game || !GDK_IS_X11_DISPLAY(display) || !SDL_GetWindowWMInfo(game, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // A widget has no GdkWindow until it is realized, and the parent link below is set on that
    // window.
    gtk_widget_realize(w);
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, (Window)info.info.x11.window);
    if (!parent) return;
    gdk_window_set_transient_for(gtk_widget_get_window(w), parent);
    g_object_unref(parent);
}

// Runs one chooser until a usable name is accepted or the dialog is left. After a refusal it runs
// the same widget again, so the user's folder and filter stay as they were.
int RunGtk(PWND owner, char* file, size_t size, const std::string& folder, const std::string& name,
           const char* title, const char* filter, const char* defExt, int flags, PFileDlgRecord& rec) {
    const bool save = flags & PFD_SAVE;
    GtkWidget* d = gtk_file_chooser_dialog_new(ToUtf8(title).c_str(), nullptr,
                                               save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                               "キャンセル", GTK_RESPONSE_CANCEL, save ? "保存" : "開く",
                                               GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_local_only(fc, TRUE);
    gtk_file_chooser_set_current_folder(fc, folder.c_str());
    if (save && !name.empty()) gtk_file_chooser_set_current_name(fc, name.c_str());
    for (auto& pr : FilterPairs(filter)) {
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, pr.first.c_str());
        // The copy of the patterns is needed because the pair is gone after the loop turn, while
        // the filter lives as long as the chooser.
        gtk_file_filter_add_custom(f, GTK_FILE_FILTER_DISPLAY_NAME, FilterMatches, g_strdup(pr.second.c_str()), g_free);
        gtk_file_chooser_add_filter(fc, f);
    }
    gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);   // in front of a full-screen game
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    const GdkRectangle area = WorkArea(d, owner);
    rec.screenWidth = area.width;
    rec.screenHeight = area.height;
    FitChooser(GTK_WINDOW(d), area);
    StackOverGame(d, owner);
    ShownState st{d, &rec};
    // The request serves one dialog: it is cleared before the run, so the next one waits for the
    // user again.
    if (s_cancelWhenShown) {
        s_cancelWhenShown = false;
        g_signal_connect(d, "map", G_CALLBACK(OnShown), &st);
    }
    rec.gtk = 1;
    std::vector<char> out(size);
    int result = 0;
    // Every way out of the loop is a break, so PDlg_EndModal below always balances this call.
    PDlg_BeginModal();
    for (;;) {
        if (gtk_dialog_run(GTK_DIALOG(d)) != GTK_RESPONSE_ACCEPT) break;
        gchar* chosen = gtk_file_chooser_get_filename(fc);
        std::string native = chosen ? chosen : "";
        g_free(chosen);
        if (native.empty()) continue;
        Verdict v = Decide(native, defExt, flags, out.data(), size);
        if (v == MISSING) {
            ++rec.refused;
            Message(owner, "ファイルが見つかりません。\nファイル名を確認して下さい。", MB_OK | MB_ICONWARNING);
            continue;
        }
        if (v == TOOLONG || v == NOTSJIS) {
            ++rec.refused;
            Message(owner, v == TOOLONG ? "ファイル名が長すぎます。"
                                        : "ファイル名に使えない文字が含まれています。\n別の名前を選んで下さい。",
                    MB_OK | MB_ICONWARNING);
            continue;
        }
        // Any reply but yes returns to the chooser. On yes, out already holds the path Decide
        // wrote.
        if (v == CONFIRM &&
            Message(owner, "このファイルは既に存在します。\n上書きしますか？", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            ++rec.refused;
            continue;
        }
        memcpy(file, out.data(), size);
        result = 1;
        break;
    }
    PDlg_EndModal();
    // The pending events are worked off afterwards so that the window really leaves the screen
    // before the caller goes on.
    gtk_widget_destroy(d);
    while (gtk_events_pending()) gtk_main_iteration();
    return result;
}
}

// Splits the list at ";" and trims spaces, so "*.dat; *.bin" works. Empty entries are skipped and
// match nothing.
int PFileDlg_MatchPatterns(const char* patterns, const char* name) {
    if (!patterns || !name) return 0;
    std::string all = patterns;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string pat = all.substr(start, end - start);
        while (!pat.empty() && pat.front() == ' ') pat.erase(0, 1);
        while (!pat.empty() && pat.back() == ' ') pat.pop_back();
        if (!pat.empty() && MatchOne(pat.c_str(), name)) return 1;
        start = end + 1;
    }
    return 0;
}

int PFileDlg_Run(PWND owner, char* file, size_t size, const char* folder, const char* title,
                 const char* filter, const char* defExt, int flags) {
    if (!file || size == 0) return 0;
    // Guarantees an end for the proposed name, which is read as a text from here on.
    file[size - 1] = 0;
    PFileDlgRecord rec = NewRecord(file, folder, title, filter, defExt, flags);
    // A proposed name with a folder starts the dialog in that folder.
    std::string proposed = Native(file), start = Native(folder);
    size_t slash = proposed.rfind('/');
    if (slash != std::string::npos) {
        // A proposed "save\a.dat" opens the folder "save" with "a.dat" as the name, and the folder
        // argument is then ignored.
        start = proposed.substr(0, slash + 1);
        proposed = proposed.substr(slash + 1);
    }
    std::string abs = AbsoluteFolder(start);
    int r = PDlg_IsScripted() || !PDlg_HaveDisplay()
                ? RunScripted(file, size, abs, defExt, flags, rec)
                : RunGtk(owner, file, size, abs, proposed, title, filter, defExt, flags, rec);
    rec.result = r;
    if (r) rec.path = file;
    Store(rec);
    return r;
}

// A null text queues a cancel. confirmOverwrite is the reply given in advance, should the name
// need confirming.
void PFileDlg_ScriptAnswer(const char* sjisTyped, int confirmOverwrite) {
    std::lock_guard<std::mutex> g(s_lock);
    s_answers.push_back({sjisTyped == nullptr, sjisTyped ? sjisTyped : "", confirmOverwrite, false});
}

// Takes native names directly, so a script can also offer one that Shift-JIS cannot hold and
// exercise that refusal.
void PFileDlg_ScriptAnswerUtf8(const char* utf8Typed, int confirmOverwrite) {
    std::lock_guard<std::mutex> g(s_lock);
    s_answers.push_back({utf8Typed == nullptr, utf8Typed ? utf8Typed : "", confirmOverwrite, true});
}

int PFileDlg_RecordCount(void) {
    std::lock_guard<std::mutex> g(s_lock);
    return (int)s_records.size();
}

// The pointer leads into s_records, so it holds only until another dialog is stored or the list is
// cleared.
const PFileDlgRecord* PFileDlg_Record(int i) {
    std::lock_guard<std::mutex> g(s_lock);
    return i >= 0 && i < (int)s_records.size() ? &s_records[i] : nullptr;
}

void PFileDlg_ClearRecords(void) {
    std::lock_guard<std::mutex> g(s_lock);
    s_records.clear();
}

void PFileDlgTest_CancelWhenShown(int on) { s_cancelWhenShown = on != 0; }
