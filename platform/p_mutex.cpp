#include "platform/p_mutex.h"
#include "platform/p_file.h"
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A folder only this user can change: a real folder (no link), owned by the user, writable by
// nobody else.
bool PrivateFolder(const std::string& dir) {
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The per-user runtime folder; without one, a folder of the user's own in the shared
// temporary folder, made when missing. Empty when neither can be trusted.
std::string LockFolder() {
    const char* run = getenv("XDG_RUNTIME_DIR");
    if (run && run[0] == '/' && PrivateFolder(run)) return run;
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/game-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateFolder(dir) ? dir : std::string();
}
}  // namespace

int PMutex_Create(const char* sjisName, int* alreadyExists) {
    if (alreadyExists) *alreadyExists = 0;
    char name[1024];
    if (PText_SjisToUtf8(sjisName, name, sizeof name) < 0) return -1;
    for (char* c = name; *c; ++c)
        if (*c == '/') *c = '_';
    std::string dir = LockFolder();
    if (dir.empty()) return -1;
    std::string path = dir + "/" + name + "-" + std::to_string(getuid()) + ".lock";
    // No link is followed and nothing but a regular file of this user's is taken as the lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && alreadyExists) *alreadyExists = 1;
    return fd;
}

void PMutex_Release(int handle) {
    if (handle >= 0) close(handle);
}
