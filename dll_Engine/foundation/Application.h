#pragma once

// The main thread's message pump and the ways of ending the process.
//
// Long-running engine work (the main loop once per pass, file reads and
// writes, folder listings, the Lua wait functions) calls processEvents, which
// runs the installed process-events function. The default one empties the
// calling thread's message queue (platform/MessageQueue.h) into the window
// procedure and stops at the quit message.
class Application {
public:
    using ProcessEventsFunction = bool (*)();

    // Calls the installed function and returns its result; true when none is installed.
    static bool processEvents();
    // Pumps the window system's events into the queue, then removes and
    // dispatches every waiting message; meeting the quit message it consumes
    // it and returns false at once. True when the queue is empty.
    static bool defaultProcessEvents();
    // Installs fn and returns the function installed before (null when there
    // was none); with null installs defaultProcessEvents and returns null.
    static ProcessEventsFunction setProcessEventsFunction(ProcessEventsFunction fn);
    // Posts the quit message with exit code 0 to the calling thread's queue.
    static void quit();
    // Ends the process at once with the code; no destructor runs.
    [[noreturn]] static void exit(int code);
};
