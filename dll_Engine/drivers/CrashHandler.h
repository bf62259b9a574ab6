#pragma once

#include <deque>
#include <vector>

// The crash handler of the platform object.
//
// With "useExceptionFilter" set it catches the fatal signals of the process
// (segmentation and bus faults, arithmetic and illegal-instruction faults,
// aborts) on an alternate stack: it writes the module list, a message and the
// stack of the faulting thread to the stack-dump file "../stackDump.txt", asks
// the user once what to do, writes a text dump (registers, stack bytes,
// stack, modules) named "minidump_<year>_<month>_<day>_<hour>_<minute>_
// <second>.dmp" by local time into the working folder, saves the order replay
// once, and ends the process.
//
// A fault cannot be continued on Linux: "Ignore" goes on as if the fault had
// happened again at once (no second question; the dump is written and the
// process ends), and "Retry" hands the signal back to the system (its default
// action, where a debugger or a core dump takes over) without a dump.
//
// It also writes stack dumps of the calling thread on demand. Module and
// symbol names come from the dynamic linker; file and line are not known.
class CrashHandler {
public:
    enum { MAX_FRAMES = 512, STACK_TEXT_SIZE = 80000 };

    // Reads "useDebugSymbols" and "useExceptionFilter" and installs the filter
    // when asked for. The stack-dump file is opened by the first dump (a crash
    // or one asked for), so a normal run writes none; the box "Cannot create
    // stack dump file" comes now when its folder cannot be written.
    CrashHandler();
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // Enumerates the loaded modules into the module list and the file.
    void install();

    // The calling thread's stack into the stack-dump file, between the lines
    // "< id" and ">"; returns the number of captured stacks still queued.
    int logStackDump(unsigned id, bool compact);
    // The calling thread's stack as text into text, which must hold
    // STACK_TEXT_SIZE characters (the text is cut there).
    void writeStackDump(char* text, unsigned id, bool compact);

private:
    bool captureCurrent();

    bool loadSymbols = false;
    bool filterInstalled = false;
    std::deque<std::vector<void*>> captured;
};
