#pragma once

#include <cstddef>
#include <cstdint>

// The message queue of a thread, behind Application's pump.
//
// Each thread has its own first-in first-out queue of small fixed-width
// messages. The window code installs a native pump that moves the window
// system's events into the calling thread's queue, and a dispatcher that
// hands each message to the window procedure. The quit message ends a pump
// pass (Application::defaultProcessEvents).
namespace platform {

struct ThreadMessage {
    uint32_t message; // kind of message; TM_QUIT for the quit message
    uint32_t window;  // window the message is for (0: the thread itself)
    int64_t wParam;
    int64_t lParam;
};
static_assert(sizeof(ThreadMessage) == 24, "fixed-width message");

enum : uint32_t {
    TM_NULL = 0x0000,
    TM_QUIT = 0x0012, // wParam: the exit code
    TM_USER = 0x0400, // first kind free for the engine's own messages
};

// Appends a message to the calling thread's queue.
void postThreadMessage(const ThreadMessage& msg);
void postThreadMessage(uint32_t message, uint32_t window, int64_t wParam, int64_t lParam);
// Appends the quit message with the exit code.
void postQuitMessage(int exitCode);
// The first waiting message of the calling thread's queue into out (removed
// when remove is true); false when the queue is empty.
bool peekThreadMessage(ThreadMessage* out, bool remove);
// Messages waiting in the calling thread's queue.
std::size_t pendingThreadMessages();
// Drops every message of the calling thread's queue.
void clearThreadMessages();

// Moves the window system's pending events into the calling thread's queue.
using NativeEventPump = void (*)();
// Installs the native pump (null: none); returns the one installed before.
NativeEventPump setNativeEventPump(NativeEventPump pump);
// Runs the installed native pump, if any.
void pumpNativeEvents();

// Hands a message to the window procedure.
using MessageDispatcher = void (*)(const ThreadMessage& msg);
// Installs the dispatcher (null: messages are dropped); returns the one before.
MessageDispatcher setMessageDispatcher(MessageDispatcher dispatcher);
// Hands the message to the installed dispatcher, if any.
void dispatchThreadMessage(const ThreadMessage& msg);

} // namespace platform
