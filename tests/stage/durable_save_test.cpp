// Saves replace their file whole or not at all: a writer killed in the middle of its write
// leaves the previous file, and the temporary file is always a new one.
#include "stage_fixture.h"
#include "shell/app.h"
#include "stage/records.h"
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace stagetest;
namespace fs = std::filesystem;

namespace {

struct Writer {
    const char* name;
    const char* file;                 // native path of the file it replaces
    std::function<int()> write;
};

const Writer kWriters[] = {
    {"boot", "user_data/Boot.dat", [] {
         BootData boot = {0, 1};
         return SaveBootData(&boot);
     }},
    {"play_record", "user_data/Record.rec", [] {
         PlayRecord record{};
         record.m_nWorldOpen = 3;
         return WritePlayRecord(&record);
     }},
    {"stage", "user_data/s.stg3k450", [] { return WriteGlobalStage("user_data\\s.stg3k450"); }},
};

// Runs the writer in a child process whose files may not grow past limit bytes: the system
// kills it (SIGXFSZ) as soon as a write goes further.
int WriteKilledAfter(const Writer& w, rlim_t limit) {
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        _exit(w.write() ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

TEST(DurableSave, AWriterKilledInTheMiddleKeepsThePreviousFile) {
    NewDefaultStage();
    for (const Writer& w : kWriters) {
        const std::string old = "previous contents of the file";
        harness::WriteFile(w.file, old);
        for (rlim_t limit : {(rlim_t)0, (rlim_t)4}) {
            EXPECT_EQ(SIGXFSZ, WriteKilledAfter(w, limit)) << w.name;
            EXPECT_EQ(old, Bytes(w.file)) << w.name << " killed after " << limit << " bytes";
        }
        // The leftover of the killed save does not stand in the way of the next one.
        EXPECT_TRUE(fs::exists(std::string(w.file) + "~")) << w.name;
        EXPECT_EQ(1, w.write()) << w.name;
        EXPECT_NE(old, Bytes(w.file)) << w.name;
        EXPECT_FALSE(fs::exists(std::string(w.file) + "~")) << w.name;
    }
}

TEST(DurableSave, ALinkPlantedAsTheTemporaryFileIsNotFollowed) {
    NewDefaultStage();
    for (const Writer& w : kWriters) {
        harness::WriteFile("victim", "not to be written");
        fs::create_symlink(fs::absolute("victim"), std::string(w.file) + "~");
        EXPECT_EQ(1, w.write()) << w.name;
        EXPECT_EQ("not to be written", Bytes("victim")) << w.name;
        EXPECT_FALSE(fs::is_symlink(w.file)) << w.name;
        EXPECT_GT(Bytes(w.file).size(), 0u) << w.name;
    }
}

}  // namespace
