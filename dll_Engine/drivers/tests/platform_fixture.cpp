/*
 * Defines the fixture's shared counters and restarts the running test program as a child limited
 * to one test.
 */
#include "PlatformFixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

int PlatformTree::boxes = 0;
int PlatformTree::answer = IDOK;
std::string PlatformTree::lastText;

// Returns the raw wait status for WIFEXITED and its relatives, or -1 when starting or waiting
// failed.
int runTestChild(const char* test, const std::string& setting) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Display and driver variables are left out, so the child's SDL does not inherit a
        // display.
        std::string s = *e;
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            s.rfind("SDL_VIDEODRIVER=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back(setting);
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, because growing it could move the strings.
    for (std::string& s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=") + test;
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, &filter[0], nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}
