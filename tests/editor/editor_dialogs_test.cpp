// The name and message dialogs: their limits in bytes with a two-byte character at each limit,
// line breaks kept as CR LF, cancel, and the real GTK dialogs where a display is there.
#include "editor/edit_dialogs.h"
#include "graphics/dd.h"
#include "platform/p_dialog.h"
#include "platform/p_test.h"
#include "tests/harness/harness.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs without the drawing layer: dialog mode has nothing to do in a window.
void ScriptedDialogs() {
    g_bDDWindow = 1;
    PDlg_SetScripted(1);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Texts typed into GTK are UTF-8, whatever the program's own literals are.
const char* Utf8Literal(const char8_t* text) { return reinterpret_cast<const char*>(text); }

void ScriptText(int id, const std::string& text, bool ok = true) {
    PDlg_ScriptDialog(PDLG_SETTEXT, id, 0, text.c_str());
    PDlg_ScriptDialog(ok ? PDLG_CLICK : PDLG_ESC, 1002, 0, nullptr);
    PDlg_ScriptEndDialog();
}

TEST(EditorDialogs, NameIsCutTo31BytesOnACharacter) {
    ScriptedDialogs();
    struct Case { std::string typed, stored; };
    const Case cases[] = {
        {Repeat("a", 40), Repeat("a", 31)},
        {Repeat("a", 31), Repeat("a", 31)},
        // A two-byte character on bytes 31 and 32 does not fit: it goes whole.
        {Repeat("a", 30) + "あ", Repeat("a", 30)},
        {Repeat("a", 29) + "あ", Repeat("a", 29) + "あ"},
        {"", ""},
    };
    for (const Case& k : cases) {
        char name[NAME_LENGTH];
        memset(name, 'x', sizeof name);
        ScriptText(1001, k.typed);
        EXPECT_EQ(1, RunNameDialog(name));
        EXPECT_EQ(k.stored, std::string(name)) << k.typed;
        for (size_t i = k.stored.size(); i < sizeof name; ++i) EXPECT_EQ(0, name[i]) << "byte " << i;
    }
    // Cancel leaves the entry as it was.
    char name[NAME_LENGTH] = "もと";
    ScriptText(1001, "あたらしい", false);
    EXPECT_EQ(0, RunNameDialog(name));
    EXPECT_STREQ("もと", name);
    EXPECT_EQ(111, PDlg_Record(PDlg_RecordCount() - 1)->dialogId);
}

TEST(EditorDialogs, MessageLinesAreCutTo80BytesOnACharacter) {
    struct Case { std::string text, limited; };
    const Case cases[] = {
        {Repeat("a", 100) + "\r\nnext", Repeat("a", 80) + "\r\nnext"},
        {Repeat("a", 80) + "\r\n" + Repeat("b", 80), Repeat("a", 80) + "\r\n" + Repeat("b", 80)},
        // A two-byte character on bytes 80 and 81 goes whole; one on 79 and 80 stays.
        {Repeat("a", 79) + "あい\r\nz", Repeat("a", 79) + "\r\nz"},
        {Repeat("a", 78) + "あい", Repeat("a", 78) + "あ"},
        {Repeat("あ", 45) + "\r\n\r\n" + Repeat("い", 41), Repeat("あ", 40) + "\r\n\r\n" + Repeat("い", 40)},
        {"", ""},
    };
    for (const Case& k : cases) {
        std::string buf = k.text;
        LimitMessageLines(buf.data());
        EXPECT_EQ(k.limited, std::string(buf.c_str())) << k.text.substr(0, 20);
    }
}

TEST(EditorDialogs, MessageIsCutTo2047BytesAndKeepsCrLf) {
    ScriptedDialogs();
    // n bytes of lines of 62 bytes and CR LF.
    auto prefix = [](int n) { return Repeat(Repeat("a", 62) + "\r\n", 31) + Repeat("a", n - 31 * 64); };
    struct Case { std::string typed, stored; };
    const Case cases[] = {
        // Bytes 2047 and 2048 hold a two-byte character: the text keeps 2046 bytes.
        {prefix(2046) + "い", prefix(2046)},
        {prefix(2045) + "い", prefix(2045) + "い"},
        // A cut through a line break takes the whole break away.
        {prefix(2046) + "\r\nb", prefix(2046)},
        // Line feeds alone become CR LF.
        {"one\ntwo\n", "one\r\ntwo\r\n"},
    };
    for (const Case& k : cases) {
        ItemRecord item{};
        ScriptText(1005, k.typed);
        EXPECT_EQ(1, RunMessageDialog(&item));
        const char* stored = GetItemMessage(&item);
        const std::string got = stored ? stored : "";
        EXPECT_EQ(k.stored.size(), got.size());
        EXPECT_EQ(k.stored, got);
        FreeItemMessage(&item);
    }
}

// The dialogs as GTK shows them: typing through the controls' own filters, Return and Esc.
// Needs an X display (CI runs it under xvfb-run); skipped without one.
TEST(EditorDialogs, RealDialogsTakeTypedTextReturnAndEsc) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    harness::EnterGameDir(false);
    g_bDDWindow = 1;
    unsetenv("SDL_VIDEODRIVER");
    PDlg_SetScripted(0);
    if (!PDlg_HaveDisplay()) GTEST_SKIP() << "GTK cannot open the display";

    // "é" has no Shift-JIS form and is dropped; the wave dash comes back as Shift-JIS keeps
    // it; Return is the OK button; typing stops at 31 bytes.
    char name[NAME_LENGTH] = "";
    PDlgTest_TypeWhenShown(Utf8Literal(u8"あいé〜abcdefghijklmnopqrstuvwxyz"), PDLGTEST_KEY_RETURN, 0);
    EXPECT_EQ(1, RunNameDialog(name));
    EXPECT_EQ(std::string("あい～abcdefghijklmnopqrstuvwxy"), std::string(name));
    EXPECT_EQ(31u, strlen(name));
    // The dialog is laid out for GTK's font: its label stays on its one line.
    ASSERT_GT(PDlg_RecordCount(), 0);
    EXPECT_EQ(std::vector<int>{1}, PDlg_Record(PDlg_RecordCount() - 1)->labelLines);

    // Esc cancels and leaves the name.
    PDlgTest_TypeWhenShown("zzz", PDLGTEST_KEY_ESCAPE, 0);
    EXPECT_EQ(0, RunNameDialog(name));
    EXPECT_EQ(31u, strlen(name));

    // In the message's edit Return is a line break; OK takes the text with CR LF.
    ItemRecord item{};
    SetItemMessage(&item, "前\r\n");
    PDlgTest_TypeWhenShown(Utf8Literal(u8"一行目"), PDLGTEST_KEY_RETURN, 1002);
    EXPECT_EQ(1, RunMessageDialog(&item));
    ASSERT_NE(nullptr, GetItemMessage(&item));
    EXPECT_EQ(std::string("前\r\n一行目\r\n"), std::string(GetItemMessage(&item)));
    EXPECT_EQ(std::vector<int>{4}, PDlg_Record(PDlg_RecordCount() - 1)->labelLines);   // its own line breaks
    FreeItemMessage(&item);
}

}  // namespace
