#include "VirtualDisplay.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

pid_t gServer = 0;
// The lock file of the server's display number, ours while it runs.
std::string gLock;

void stopServer() {
    if (gServer > 0) {
        kill(gServer, SIGTERM);
        waitpid(gServer, nullptr, 0);
        gServer = 0;
    }
    if (!gLock.empty()) {
        unlink(gLock.c_str());
        gLock.clear();
    }
}

// The number the server writes once it accepts connections; empty when it
// ends or says nothing within the time a slow machine needs.
std::string readDisplayNumber(int fd) {
    std::string number;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            return "";
        char c;
        if (read(fd, &c, 1) != 1)
            return "";
        if (c == '\n')
            return number;
        number += c;
    }
}

// Takes the display number n the way X servers do, with its lock file made
// at once or not at all; a lock whose process is gone is taken over. An
// Xvfb that picks its own number (-displayfd alone) takes no lock and looks
// only at the sockets of its own network namespace: servers of tests in
// other namespaces took the same number and replaced each other's socket
// file, and a client then reached no server or another test's.
bool lockDisplay(int n) {
    const std::string path = "/tmp/.X" + std::to_string(n) + "-lock";
    for (int tries = 0; tries < 2; ++tries) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
        if (fd >= 0) {
            char text[16];
            const int length = std::snprintf(text, sizeof text, "%10d\n", int(getpid()));
            const bool written = write(fd, text, size_t(length)) == length;
            close(fd);
            if (!written) {
                unlink(path.c_str());
                return false;
            }
            gLock = path;
            return true;
        }
        char text[16] = {};
        const int in = open(path.c_str(), O_RDONLY);
        const ssize_t got = in >= 0 ? read(in, text, sizeof text - 1) : -1;
        if (in >= 0)
            close(in);
        const pid_t owner = got > 0 ? pid_t(std::atoi(text)) : 0;
        if (owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH)
            return false;
        unlink(path.c_str());
    }
    return false;
}

// One server on display n, already locked; false when it did not start
// (another server, without a lock, holds the number's sockets).
bool startServerOn(int n) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string display = ":" + std::to_string(n);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen",
                          "0",    "1280x1024x24",  "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed) {
        close(fds[0]);
        return false;
    }
    gServer = pid;
    const std::string number = readDisplayNumber(fds[0]);
    close(fds[0]);
    if (number != std::to_string(n)) {
        stopServer();
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

bool startServer() {
    std::atexit(stopServer);
    // Above the numbers xvfb-run and servers that pick their own begin at.
    for (int n = 200; n < 1200; ++n)
        if (lockDisplay(n) && startServerOn(n))
            return true;
    return false;
}

} // namespace

bool VirtualDisplay::require() {
    static int state = 0; // 1 a display, -1 none to be had
    if (state == 0) {
        const char* display = std::getenv("DISPLAY");
        state = (display && *display) || startServer() ? 1 : -1;
    }
    return state > 0;
}
