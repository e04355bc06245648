// The single-instance lock file: where it is made, and that it never follows a link or uses a
// folder that someone else can change.
#include "platform/p_mutex.h"
#include "tests/harness/harness.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs PMutex_Create against six arrangements of the runtime folder and the shared folder and
// checks where the lock file landed. The loop rebuilds both places before a row's setUp spoils
// them, so no row inherits another's state. A row that gets a lock asks again while holding it and
// expects the exists flag to turn to 1. Afterwards the victim file must keep its text and the
// current folder must hold no lock file, since a followed link would leave its mark there.
TEST(InstanceLock, MadeOnlyInAFolderOfTheUsersOwnAndNeverThroughALink) {
    const std::string root = harness::EnterGameDir(false);
    const std::string run = root + "/run", tmp = root + "/tmp";
    const std::string shared = tmp + "/game-" + std::to_string(getuid());
    const std::string lockName = harness::Utf8("ゲーム") + "-" + std::to_string(getuid()) + ".lock";
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    harness::WriteFile("victim", "mine");

    struct Case {
        const char* what;
        void (*setUp)(const std::string& run, const std::string& shared);
        bool runtime;   // XDG_RUNTIME_DIR set
        int where;      // 1 the runtime folder, 2 the shared one, 0 none (refused)
    } cases[] = {
        {"private runtime folder", [](const std::string&, const std::string&) {}, true, 1},
        {"runtime folder others can write", [](const std::string& r, const std::string&) { chmod(r.c_str(), 0777); }, true, 2},
        {"no runtime folder", [](const std::string&, const std::string&) {}, false, 2},
        {"link planted as the lock file",
         [](const std::string&, const std::string& s) {
             fs::create_directories(s);
             chmod(s.c_str(), 0700);
             // The target is absolute because a relative one would be resolved from the link's own
             // folder and miss the victim.
             fs::create_symlink(fs::current_path() / "victim", s + "/" + harness::Utf8("ゲーム") + "-" + std::to_string(getuid()) + ".lock");
         },
         false, 0},
        {"link planted as the folder",
         [](const std::string&, const std::string& s) { fs::create_directory_symlink(fs::current_path(), s); }, false, 0},
        {"folder others can write", [](const std::string&, const std::string& s) { fs::create_directories(s); chmod(s.c_str(), 0777); },
         false, 0},
    };
    for (const Case& c : cases) {
        // remove_all deletes a link itself, not what it points to, so the row linking this folder
        // to the current one does not wipe the game folder.
        fs::remove_all(shared);
        fs::remove_all(run);
        fs::create_directories(run);
        chmod(run.c_str(), 0700);
        if (c.runtime) setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        c.setUp(run, shared);
        // Starts at 1 so that the 0 expected below proves the call wrote it, even when it refuses.
        int exists = 1;
        int h = PMutex_Create("ゲーム", &exists);
        EXPECT_EQ(c.where != 0, h >= 0) << c.what;
        EXPECT_EQ(0, exists) << c.what;
        EXPECT_EQ(c.where == 1, fs::exists(run + "/" + lockName)) << c.what;
        // symlink_status does not follow the last link: a planted link to the victim would
        // otherwise count as a regular file.
        EXPECT_EQ(c.where == 2, fs::is_regular_file(fs::symlink_status(shared + "/" + lockName))) << c.what;
        if (h >= 0) {
            int second = PMutex_Create("ゲーム", &exists);
            EXPECT_EQ(1, exists) << c.what;
            PMutex_Release(second);
        }
        PMutex_Release(h);
        EXPECT_EQ("mine", harness::ReadFile("victim")) << c.what;
        EXPECT_FALSE(fs::exists(lockName)) << c.what;
    }
    fs::remove_all(shared);
    unsetenv("TMPDIR");
}

}  // namespace
