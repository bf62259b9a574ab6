#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs a program, or a piece of the test, in a child process and collects
// what it writes to standard output and error, in order, until every
// process that inherited them has closed them (so a program the child
// starts and leaves running is waited for too).
struct ChildResult {
    int exitCode = -1; // -1 when the child did not exit normally
    std::string output;
};

// Runs argv[0] with the arguments in the working folder cwd, with this
// process's environment plus the "NAME=value" entries of env.
ChildResult runProgram(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::vector<std::string>& env = {});

// Runs body in a forked copy of this process with the "NAME=value" entries
// of env set; the child ends with the code body returns.
ChildResult runInChild(const std::function<int()>& body, const std::vector<std::string>& env = {});

// A forked copy of this process that runs body beside the test, for peers
// that must talk to each other. The test tells the child when to go on
// (tell); the child waits for that with waitForParent. A child still running
// when its object goes is killed.
class RunningChild {
public:
    explicit RunningChild(const std::function<int()>& body);
    ~RunningChild();
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    bool started() const { return pid > 0; }
    // Sends one byte the child's waitForParent returns.
    void tell(char c);
    // Reads what the child wrote so far, without waiting.
    void collect();
    // Waits for the child's end and collects everything it wrote.
    ChildResult finish();

    // In the child: the next byte from the parent, or 0 after polls waits
    // of 10 ms each without one.
    static char waitForParent(int polls);
    // In the child: the parent's next byte if one is there, else 0 at once.
    static char pollParent();

private:
    int pid = -1;
    int output = -1;
    int toChild = -1;
    std::string collected;
};
