/*
 * Ends this process, finds the folder of its program file and launches other programs.
 */
#include "platform/Process.h"

#include <cstdio>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

namespace platform {

void exitProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}

std::string programFolder() {
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    path[n] = 0;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    // A program in the root keeps the slash: /game gives / while /opt/game gives /opt.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash ? slash : 1);
}

bool startProcess(const char* const* argv) {
    if (!argv || !argv[0] || !*argv[0])
        return false;
    pid_t pid = 0;
    // posix_spawnp takes char* const[]; it does not change the texts.
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ);
    return rc == 0;
}

} // namespace platform
