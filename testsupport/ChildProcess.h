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
