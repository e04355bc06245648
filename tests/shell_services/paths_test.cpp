// Path helpers on Shift-JIS texts, the bit helpers, and the file dialogs.
#include "shell/paths.h"
#include "tests/harness/harness.h"
#include "platform/p_dialog.h"
#include "platform/p_file.h"
#include "platform/p_filedialog.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

// "ソ" and "表" end in the byte 0x5C, the code of "\".
static_assert(sizeof("ソ") == 3 && "ソ"[1] == '\\');

// StripDirectory edits the buffer in place and leaves what follows the last real separator. It has
// to step over two-byte characters whole: a byte search in "data\ソフト.stg3k450" would stop at the
// second byte of "ソ" and leave "フト.stg3k450".
TEST(PathHelpers, StripDirectoryWalksByCharacter) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"user_data\\stg3\\a.stg3k450", "a.stg3k450"},
        {"data\\ソフト.stg3k450", "ソフト.stg3k450"},
        {"表\\ソ", "ソ"},
        {"ソ表.bmp", "ソ表.bmp"},   // no "\" of its own: unchanged
        {"dir\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[MAX_PATH];
        snprintf(buf, sizeof buf, "%s", c.in);
        StripDirectory(buf);
        EXPECT_STREQ(c.out, buf) << harness::Utf8(c.in);
    }
}

// The three helpers return 1 when they built a result and 0 when they did not. On 0 the MAX_PATH
// rows of ChangeExtension and MakeNumberedFileName still deliver the input unchanged, while
// GetExtension delivers an empty text.
TEST(PathHelpers, ExtensionsAndNumberedNames) {
    struct Case { const char* in; const char* ext; int rc; const char* out; };
    // A null extension removes the last one together with its dot, so "a.b.c" becomes "a.b".
    const Case change[] = {
        {"user_data\\stg3\\a.stg3_120", "stg3k450", 1, "user_data\\stg3\\a.stg3k450"},
        {"a.b.c", nullptr, 1, "a.b"},
        {".\\user_data\\stage", "erc", 1, ".erc"},   // the dot directory's "." is the last one
        {"user_data\\stage", "erc", 0, "user_data\\stage"},
        {"ソ.mid", "ogg", 1, "ソ.ogg"},
    };
    for (const Case& c : change) {
        char out[MAX_PATH];
        EXPECT_EQ(c.rc, ChangeExtension(out, c.in, c.ext)) << c.in;
        EXPECT_STREQ(c.out, out) << c.in;
    }
    char small[8];
    // "stage.rpl3k450" needs 15 bytes with its terminator and the buffer has 8. The call must
    // report 0 and still leave a terminated text, which the length check below shows.
    EXPECT_EQ(0, ChangeExtension(small, "stage.stg3k450", "rpl3k450", sizeof small));
    EXPECT_LT(strlen(small), sizeof small);

    // A trailing dot counts as an extension of no characters: "a." gives 1 and "", "noext" gives 0
    // and "". In the last row the text after the lone dot would not fit in the 32 bytes, and the
    // answer is 0 and an empty text, not a cut piece.
    const Case get[] = {
        {"midi\\Title.mid", nullptr, 1, "mid"},
        {"noext", nullptr, 0, ""},
        {"a.", nullptr, 1, ""},
        {".\\user_data\\stg3\\a_very_long_stage_file_name_without_extension", nullptr, 0, ""},
    };
    for (const Case& c : get) {
        char out[32];
        // The filler makes a buffer left unwritten or unterminated differ from the expected text,
        // which matters most for the rows that expect "".
        memset(out, 'x', sizeof out);
        EXPECT_EQ(c.rc, GetExtension(out, c.in, sizeof out)) << c.in;
        EXPECT_STREQ(c.out, out) << c.in;
    }

    struct Num { const char* in; int a, b; int rc; const char* out; };
    // The two numbers become two digits behind an underscore, before the extension: 0 and 8 turn
    // "stage.rpl3k450" into "stage_08.rpl3k450". A name without an extension, or a first number of
    // 10, gives 0 and the name as it was.
    const Num num[] = {
        {"user_data\\rpl3\\stage.rpl3k450", 0, 8, 1, "user_data\\rpl3\\stage_08.rpl3k450"},
        {"stage", 1, 2, 0, "stage"},
        {".\\user_data\\rpl3\\stage_name_that_is_longer_than_thirty_two", 0, 0, 0,
         ".\\user_data\\rpl3\\stage_name_that_is_longer_than_thirty_two"},
        {"a.b", 10, 0, 0, "a.b"},
    };
    for (const Num& c : num) {
        char out[MAX_PATH];
        EXPECT_EQ(c.rc, MakeNumberedFileName(out, c.in, c.a, c.b)) << c.in;
        EXPECT_STREQ(c.out, out) << c.in;
    }
    char tight[12];
    // The full name "stage_11.rpl3k" takes 15 bytes with its terminator, three more than there
    // are.
    EXPECT_EQ(0, MakeNumberedFileName(tight, "stage.rpl3k", 1, 1, sizeof tight));
    EXPECT_LT(strlen(tight), sizeof tight);
}

TEST(PathHelpers, RelativePathsFromAFolder) {
    struct Case { const char* from; const char* to; int rc; const char* out; };
    // The result climbs one "..\" for each folder of the start that the target does not share, so
    // "\tmp\game\sub" to "\home\a.mid" climbs three. Shared parts are compared as whole names: "ソ"
    // is not a parent of "ソx". A trailing "\" on the start makes no difference, and a target that
    // is not absolute is refused.
    const Case cases[] = {
        {"\\tmp\\game", "\\tmp\\game\\user_data\\stg3\\a.stg3k450", 1, ".\\user_data\\stg3\\a.stg3k450"},
        {"\\tmp\\game\\", "\\tmp\\game\\midi\\Title.mid", 1, ".\\midi\\Title.mid"},
        {"\\tmp\\game", "\\tmp\\other\\a.mid", 1, "..\\other\\a.mid"},
        {"\\tmp\\game\\sub", "\\home\\a.mid", 1, "..\\..\\..\\home\\a.mid"},
        {"\\tmp\\ソ", "\\tmp\\ソx\\a.mid", 1, "..\\ソx\\a.mid"},   // 0x5C trail bytes split nothing
        {"\\tmp\\表", "\\tmp\\表\\a.mid", 1, ".\\a.mid"},
        {"C:\\game", "D:\\stage.stg3k450", 0, ""},   // another drive
        {"\\tmp\\game", "user_data\\a.stg3k450", 0, ""},
    };
    for (const Case& c : cases) {
        char out[MAX_PATH] = "";
        EXPECT_EQ(c.rc, MakeRelativePath(out, sizeof out, c.from, c.to)) << harness::Utf8(c.to);
        // After a refusal the output is not compared, so callers should not rely on what the
        // buffer then holds.
        if (c.rc) {
            EXPECT_STREQ(c.out, out) << harness::Utf8(c.to);
        }
    }
}

// GetRelativePath rewrites its argument in place, measured from the current directory. A path that
// is already relative and has no leading ".\" gives 0 and stays as it was.
TEST(PathHelpers, GetRelativePathAgainstTheCurrentDirectory) {
    harness::EnterGameDir(false);
    char cur[MAX_PATH];
    ASSERT_EQ(1, PFile_GetCurrentDirectory(cur, sizeof cur));
    char path[MAX_PATH];
    const std::string full = std::string(cur) + "\\user_data\\stg3\\ソ.stg3k450";
    // The copy below takes size() + 1 bytes, so the length must be strictly less than the buffer.
    ASSERT_LT(full.size(), sizeof path);
    memcpy(path, full.c_str(), full.size() + 1);
    ASSERT_EQ(1, GetRelativePath(path));
    EXPECT_STREQ(".\\user_data\\stg3\\ソ.stg3k450", path);
    snprintf(path, sizeof path, "%s", "user_data\\a.stg3k450");
    EXPECT_EQ(0, GetRelativePath(path));
    EXPECT_STREQ("user_data\\a.stg3k450", path);
}

TEST(SmallUtilities, CharacterCountAndBits) {
    struct Chars { const char* text; int n; };
    // A two-byte character counts as one and the newline is not counted, so "ロカ\nAB" gives 4.
    // Half-width kana count singly, with the voicing mark as its own character, and a lead byte
    // cut off at the end still counts as one.
    const Chars chars[] = {{"ロカ\nAB", 4}, {"", 0}, {"ｱｿﾌﾞ", 4}, {"ソ\\", 2}, {"A\x83", 2}};
    for (const Chars& c : chars) EXPECT_EQ(c.n, CountMBChars(c.text)) << harness::Utf8(c.text);

    struct Bits { unsigned v; int index; };
    // The index is meaningful for a value with exactly one bit set. Values such as 3, 0x30 and 0
    // give 0, the same answer as for 1, so a caller cannot tell them apart by the result.
    const Bits idx[] = {{1, 0}, {2, 1}, {2147483648u, 31}, {3, 0}, {0, 0}, {0x30, 0}};
    for (const Bits& b : idx) EXPECT_EQ(b.index, GetBitIndex(b.v)) << b.v;
    // Both functions must answer 0 outside 0 to 31, where a plain shift of a 32-bit value would be
    // undefined in C++.
    const int n[] = {-1, 0, 1, 31, 32, 100};
    const unsigned value[] = {0, 1, 2, 2147483648u, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(value[i], GetBitValue(n[i])) << n[i];
        EXPECT_EQ(value[i], MakeBit(n[i])) << n[i];
    }
}

TEST(FileDialogs, PatternsMatchIgnoringCase) {
    struct Case { const char* patterns; const char* name; int match; };
    // Patterns are separated by ";" and one match is enough, but it must cover the whole name:
    // "*.mid" rejects "Title.mid.bak". A "?" stands for exactly one character, and an empty list
    // matches nothing.
    const Case cases[] = {
        {"*.stg3k*;*.rpl3k*;*.stg3_*;*.rpl3_*", "a.stg3k450", 1},
        {"*.stg3k*;*.rpl3k*;*.stg3_*;*.rpl3_*", "B.RPL3_120", 1},
        {"*.stg3k*;*.rpl3k*", "a.stg3", 0},
        {"*.mid", "Title.MID", 1},
        {"*.mid", "Title.mid.bak", 0},
        {"*.plt3k", "デフォルト.plt3k", 1},
        {"stage?.mid", "stage1.mid", 1},
        {"stage?.mid", "stage12.mid", 0},
        {"", "a", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.match, PFileDlg_MatchPatterns(c.patterns, c.name)) << c.patterns << " " << c.name;
}

// Label and pattern list are each ended by a NUL, and the literal's own terminator adds the second
// NUL that closes the list. Passing this through a string that stops at the first NUL would lose
// the patterns.
const char kStageFilter[] = "StageFile ( *.stg3k*;*.rpl3k*;*.stg3_*;*.rpl3_* )\0*.stg3k*;*.rpl3k*;*.stg3_*;*.rpl3_*\0";

// Scripted answers are used up in order. The refused name does not end the dialog: the same call
// goes on to the second answer, which is why one record with one refusal is expected afterwards.
TEST(FileDialogs, OpenRoundTripThroughTheScriptedProvider) {
    harness::EnterGameDir(false);
    harness::WriteFile(harness::Utf8("user_data/stg3/ソ.stg3k450"), "x");
    char before[MAX_PATH];
    PFile_GetCurrentDirectory(before, sizeof before);
    PFileDlg_ScriptAnswer("missing.stg3k450", 0);   // refused: the file must exist
    PFileDlg_ScriptAnswer("ソ.stg3k450", 0);
    char file[MAX_PATH] = "old text";
    ASSERT_EQ(1, OpenFileDialog(nullptr, file, "user_data\\stg3\\", "読み込むファイルの選択", kStageFilter, "stg3k*;stg3_*"));
    EXPECT_EQ(std::string(before) + "\\user_data\\stg3\\ソ.stg3k450", file);
    ASSERT_EQ(1, GetRelativePath(file));
    EXPECT_STREQ(".\\user_data\\stg3\\ソ.stg3k450", file);
    char after[MAX_PATH];
    PFile_GetCurrentDirectory(after, sizeof after);
    EXPECT_STREQ(before, after);   // the dialog never changes the current directory

    ASSERT_EQ(1, PFileDlg_RecordCount());
    const PFileDlgRecord* r = PFileDlg_Record(0);
    // PFD_OLDSTYLE is masked out, so the test holds with or without that flag.
    EXPECT_EQ(PFD_MUSTEXIST | PFD_NOCHANGEDIR, r->flags & ~PFD_OLDSTYLE);
    EXPECT_EQ("読み込むファイルの選択", r->title);
    EXPECT_EQ("StageFile ( *.stg3k*;*.rpl3k*;*.stg3_*;*.rpl3_* )", r->filter);
    EXPECT_EQ("", r->proposed);   // the buffer was cleared first
    EXPECT_EQ(1, r->refused);
    EXPECT_EQ(0, r->gtk);

    // With no answer left the dialog is cancelled and the buffer keeps nothing.
    EXPECT_EQ(0, OpenFileDialog(nullptr, file, "user_data\\stg3\\", "t", kStageFilter, nullptr));
    EXPECT_STREQ("", file);
}

TEST(FileDialogs, SaveAppendsTheDefaultExtensionAndAsksBeforeOverwriting) {
    harness::EnterGameDir(false);
    harness::WriteFile("user_data/plt3/old.plt3k", "x");
    char cur[MAX_PATH];
    PFile_GetCurrentDirectory(cur, sizeof cur);
    const char filter[] = "PaletteFile ( *.plt3k )\0*.plt3k\0";
    struct Case { const char* typed; int overwrite; const char* defExt; int rc; const char* tail; };
    // The default extension is added before the check for an existing file: typing "old" meets
    // old.plt3k, and the scripted overwrite answer decides. A name with an extension of its own,
    // like "new.txt", keeps it.
    const Case cases[] = {
        {"new", 0, "plt3k", 1, "\\user_data\\plt3\\new.plt3k"},
        {"new.txt", 0, "plt3k", 1, "\\user_data\\plt3\\new.txt"},
        {"new", 0, "stg3k*;stg3_*", 1, "\\user_data\\plt3\\new"},   // a pattern is never appended
        {"old", 0, "plt3k", 0, nullptr},                            // overwrite declined
        {"old", 1, "plt3k", 1, "\\user_data\\plt3\\old.plt3k"},
    };
    for (const Case& c : cases) {
        PFileDlg_ScriptAnswer(c.typed, c.overwrite);
        char file[MAX_PATH] = "";
        int rc = SaveFileDialog(nullptr, file, "user_data\\plt3", "保存先のファイルの選択", filter, c.defExt, false);
        EXPECT_EQ(c.rc, rc) << c.typed;
        if (c.tail) {
            EXPECT_EQ(std::string(cur) + c.tail, file) << c.typed;
        }
    }
    // Keeping the name proposes it; a proposal with a folder starts the dialog there.
    PFileDlg_ClearRecords();
    PFileDlg_ScriptAnswer("b", 0);
    char file[MAX_PATH] = "user_data\\stg3\\a.stg3k450";
    ASSERT_EQ(1, SaveFileDialog(nullptr, file, "user_data\\plt3", "t", filter, "stg3k450", true));
    EXPECT_EQ(std::string(cur) + "\\user_data\\stg3\\b.stg3k450", file);
    EXPECT_EQ("user_data\\stg3\\a.stg3k450", PFileDlg_Record(0)->proposed);
    EXPECT_EQ(PFD_SAVE | PFD_OVERWRITEPROMPT | PFD_NOCHANGEDIR, PFileDlg_Record(0)->flags & ~PFD_OLDSTYLE);
}

// Names through the scripted chooser, typed as this system's names (UTF-8): one Shift-JIS
// cannot hold is refused, never turned into another name; a FIFO exists, a folder does not.
TEST(FileDialogs, NamesShiftJisCannotHoldAreRefused) {
    harness::EnterGameDir(false);
    harness::WriteFile("user_data/stg3/caf\xC3\xA9.stg3k450", "x");
    // A decoy: if the "é" were turned into "?", the dialog would find this file and succeed, and
    // the refusal expected below would fail.
    harness::WriteFile("user_data/stg3/caf?.stg3k450", "x");
    harness::WriteFile(harness::Utf8("user_data/stg3/洞窟-1予.stg3k450"), "x");
    ASSERT_EQ(0, mkfifo("user_data/stg3/pipe.stg3k450", 0600));
    std::filesystem::create_directories("user_data/stg3/dir.stg3k450");
    char cur[MAX_PATH];
    ASSERT_EQ(1, PFile_GetCurrentDirectory(cur, sizeof cur));
    struct Case { const char* typed; bool save; int rc; const char* tail; } cases[] = {
        {"caf\xC3\xA9.stg3k450", false, 0, nullptr},
        {"caf\xC3\xA9", true, 0, nullptr},
        {"\xFF\xFE.stg3k450", false, 0, nullptr},   // no UTF-8 at all
        {"dir.stg3k450", false, 0, nullptr},
        {"pipe.stg3k450", false, 1, "\\user_data\\stg3\\pipe.stg3k450"},
        {nullptr, false, 1, "\\user_data\\stg3\\洞窟-1予.stg3k450"},
    };
    for (const Case& c : cases) {
        if (c.typed) {
            // The 1 agrees to overwriting, so a failed save here comes from the name and not from
            // a declined question.
            PFileDlg_ScriptAnswerUtf8(c.typed, 1);
        } else {
            // The null row enters its name in Shift-JIS instead of UTF-8. Its last character "予"
            // ends in 0x5C, so the name must also survive the search for separators.
            PFileDlg_ScriptAnswer("洞窟-1予.stg3k450", 1);
        }
        char file[MAX_PATH] = "";
        int rc = c.save ? SaveFileDialog(nullptr, file, "user_data\\stg3", "t", kStageFilter, "stg3k450", false)
                        : OpenFileDialog(nullptr, file, "user_data\\stg3", "t", kStageFilter, nullptr);
        EXPECT_EQ(c.rc, rc) << (c.typed ? c.typed : "sjis");
        EXPECT_EQ(c.tail ? std::string(cur) + c.tail : "", file) << (c.typed ? c.typed : "sjis");
    }

    // Below a folder whose name Shift-JIS cannot hold, a file is given from the current folder.
    std::filesystem::create_directories("jos\xC3\xA9/user_data/stg3");
    harness::WriteFile("jos\xC3\xA9/user_data/stg3/a.stg3k450", "x");
    ASSERT_EQ(0, chdir("jos\xC3\xA9"));
    // The current folder has no Shift-JIS form, so no absolute path can be built. The dialog falls
    // back to a ".\" path, which GetRelativePath below accepts and leaves unchanged.
    EXPECT_EQ(0, PFile_GetCurrentDirectory(cur, sizeof cur));
    PFileDlg_ScriptAnswer("a.stg3k450", 0);
    char file[MAX_PATH] = "";
    ASSERT_EQ(1, OpenFileDialog(nullptr, file, "user_data\\stg3\\", "t", kStageFilter, nullptr));
    EXPECT_STREQ(".\\user_data\\stg3\\a.stg3k450", file);
    EXPECT_EQ(1, GetRelativePath(file));
    EXPECT_STREQ(".\\user_data\\stg3\\a.stg3k450", file);
    FILE* fp = PFile_Open(file, "rb");
    EXPECT_NE(nullptr, fp);
    if (fp) fclose(fp);
}

// Conversions of names fail instead of changing them; texts only shown take "?" instead.
TEST(FileDialogs, ConversionsReportWhatTheyCannotHold) {
    harness::EnterGameDir(false);
    char out[64];
    // The field strict is the strict conversion's return value: the bytes written without the
    // terminator, or -1. "ソ\" gives 4 in UTF-8, three bytes and one. The field shown is the text
    // from the lenient variant, which replaces just the byte it cannot use: 0x85 0x40 becomes
    // "?@".
    struct Case { const char* in; bool toSjis; int strict; const char* shown; } cases[] = {
        {"caf\xC3\xA9", true, -1, "caf?"},
        {"\xE3\x82\xBD", true, 2, "ソ"},
        {"a\x82", false, -1, "a?"},          // a lead byte with nothing after it
        {"\x85\x40", false, -1, "?@"},      // a code CP932 leaves empty
        {"ソ\\", false, 4, "\xE3\x82\xBD\\"},
    };
    for (const Case& c : cases) {
        int n = c.toSjis ? PText_Utf8ToSjis(c.in, out, sizeof out) : PText_SjisToUtf8(c.in, out, sizeof out);
        EXPECT_EQ(c.strict, n) << c.in;
        if (n < 0) {
            // A failed conversion empties the buffer, so a caller that ignores the result does not
            // go on with half a name.
            EXPECT_STREQ("", out) << c.in;
        }
        n = c.toSjis ? PText_Utf8ToSjisShown(c.in, out, sizeof out) : PText_SjisToUtf8Shown(c.in, out, sizeof out);
        EXPECT_STREQ(c.shown, out) << c.in;
    }
    char nativePath[64];
    // 0x82 opens a two-byte character, but "." cannot be its second byte, so the name has no
    // conversion. Opening for writing must fail too, without creating a file under a replaced
    // name.
    EXPECT_EQ(-1, PFile_NativePath("user_data\\caf\x82.stg3k450", nativePath, sizeof nativePath));
    EXPECT_EQ(nullptr, PFile_Open("caf\x82.stg3k450", "wb"));
    EXPECT_FALSE(harness::FileExists("caf?.stg3k450"));
    EXPECT_EQ(-1, PFile_ProgramPath("caf\xC3\xA9", out, sizeof out));
}

// A real chooser: needs an X display (CI runs this under xvfb-run); skipped without one.
TEST(FileDialogs, RealChooserStartsInTheFolderAndCancels) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    harness::EnterGameDir(false);
    harness::WriteFile("user_data/stg3/a.stg3k450", "x");
    unsetenv("SDL_VIDEODRIVER");   // lets the dialogs use the display
    setenv("GSETTINGS_BACKEND", "memory", 1);   // the chooser keeps its settings to itself
    PDlg_SetScripted(0);
    if (!PDlg_HaveDisplay()) GTEST_SKIP() << "GTK cannot open the display";
    // The dialog call blocks until the chooser closes, so the cancel has to be arranged before it
    // opens.
    PFileDlgTest_CancelWhenShown(1);
    char file[MAX_PATH] = "";
    EXPECT_EQ(0, OpenFileDialog(nullptr, file, "user_data\\stg3\\", "読み込むファイルの選択", kStageFilter, "stg3k*;stg3_*"));
    ASSERT_EQ(1, PFileDlg_RecordCount());
    const PFileDlgRecord* r = PFileDlg_Record(0);
    EXPECT_EQ(1, r->gtk);
    EXPECT_EQ(0, r->result);
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The shown folder is a native path with "/", hence the comparison with getcwd and not with
    // PFile_GetCurrentDirectory.
    EXPECT_EQ(std::string(cwd) + "/user_data/stg3", r->shownFolder);
    // It fits the screen with its buttons, whatever size the chooser would take by itself.
    EXPECT_GT(r->shownWidth, 0);
    EXPECT_LE(r->shownWidth, r->screenWidth - 64);
    EXPECT_LE(r->shownHeight, r->screenHeight - 96);
    char after[4096];
    ASSERT_NE(nullptr, getcwd(after, sizeof after));
    EXPECT_STREQ(cwd, after);
}

}  // namespace
