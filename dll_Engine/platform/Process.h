#pragma once

// Ending the process.
namespace platform {

// Ends the process at once with the code: standard output and error are
// flushed, but no destructor and no exit handler runs.
[[noreturn]] void exitProcess(int code);

} // namespace platform
