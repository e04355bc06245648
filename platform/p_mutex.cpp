#include "platform/p_mutex.h"
#include "platform/p_file.h"
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

int PMutex_Create(const char* sjisName, int* alreadyExists) {
    if (alreadyExists) *alreadyExists = 0;
    char name[1024];
    if (PText_SjisToUtf8(sjisName, name, sizeof name) < 0) return -1;
    for (char* c = name; *c; ++c)
        if (*c == '/') *c = '_';
    std::string dir;
    if (const char* run = getenv("XDG_RUNTIME_DIR"); run && *run) dir = run;
    else dir = "/tmp";
    std::string path = dir + "/" + name + "-" + std::to_string(getuid()) + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && alreadyExists) *alreadyExists = 1;
    return fd;
}

void PMutex_Release(int handle) {
    if (handle >= 0) close(handle);
}
