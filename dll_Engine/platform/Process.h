#pragma once

#include <string>

// Starting and ending processes.
namespace platform {

// Ends the process at once with the code: standard output and error are
// flushed, but no destructor and no exit handler runs.
[[noreturn]] void exitProcess(int code);

// Starts the program argv[0] with the argument vector argv (null-terminated),
// this process's environment and working folder, and no shell: nothing in
// the arguments is interpreted. A name without "/" is looked up on the
// search path; "./name" in the working folder. Does not wait. True when the
// program was started.
bool startProcess(const char* const* argv);

// The folder that holds this process's program file (no trailing "/"); ""
// when it cannot be found.
std::string programFolder();

} // namespace platform
