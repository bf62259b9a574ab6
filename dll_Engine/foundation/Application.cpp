/*
 * Holds one process-wide pump function that callers run or replace; quit only posts a message,
 * which the default pump later reports as false.
 */
#include "foundation/Application.h"

#include "foundation/Timer.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"

namespace {
Application::ProcessEventsFunction gProcessEvents = nullptr;
}

bool Application::processEvents() {
    // With no pump installed nothing can report a quit, so callers carry on.
    if (!gProcessEvents)
        return true;
    return gProcessEvents();
}

bool Application::defaultProcessEvents() {
    platform::pumpNativeEvents();
    // Thread timers fire while the thread pumps, as window-system timers do.
    Timer::runTimerCallbacks();
    platform::ThreadMessage msg;
    while (platform::peekThreadMessage(&msg, true)) {
        // The quit message is already off the queue and later ones stay waiting, so false is
        // reported once per quit message.
        if (msg.message == platform::TM_QUIT)
            return false;
        platform::dispatchThreadMessage(msg);
    }
    return true;
}

Application::ProcessEventsFunction Application::setProcessEventsFunction(ProcessEventsFunction fn) {
    if (!fn) {
        gProcessEvents = &Application::defaultProcessEvents;
        return nullptr;
    }
    ProcessEventsFunction old = gProcessEvents;
    gProcessEvents = fn;
    return old;
}

void Application::quit() {
    platform::postQuitMessage(0);
}

void Application::exit(int code) {
    platform::exitProcess(code);
}
