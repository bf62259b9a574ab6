/*
 * Gives each thread its own message queue and holds two process-wide hooks, one that feeds native
 * events in and one that delivers messages. The queues need no lock because no other thread can
 * reach them; the hooks are atomic because all threads share them.
 */
#include "platform/MessageQueue.h"

#include <atomic>
#include <deque>

namespace platform {
namespace {

std::deque<ThreadMessage>& queue() {
    thread_local std::deque<ThreadMessage> q;
    return q;
}

std::atomic<NativeEventPump> gPump{nullptr};
std::atomic<MessageDispatcher> gDispatcher{nullptr};

} // namespace

void postThreadMessage(const ThreadMessage& msg) {
    queue().push_back(msg);
}

void postThreadMessage(uint32_t message, uint32_t window, int64_t wParam, int64_t lParam) {
    postThreadMessage(ThreadMessage{message, window, wParam, lParam});
}

void postQuitMessage(int exitCode) {
    // Quit waits its turn behind messages posted earlier, and clearThreadMessages() drops it like
    // the rest.
    postThreadMessage(TM_QUIT, 0, exitCode, 0);
}

bool peekThreadMessage(ThreadMessage* out, bool remove) {
    std::deque<ThreadMessage>& q = queue();
    if (q.empty())
        return false;
    // A null out is allowed, to test for or discard a message.
    if (out)
        *out = q.front();
    if (remove)
        q.pop_front();
    return true;
}

std::size_t pendingThreadMessages() {
    return queue().size();
}

void clearThreadMessages() {
    queue().clear();
}

NativeEventPump setNativeEventPump(NativeEventPump pump) {
    return gPump.exchange(pump);
}

void pumpNativeEvents() {
    // Loaded once, so a hook removed meanwhile by another thread cannot turn null between test and
    // call.
    if (NativeEventPump pump = gPump.load())
        pump();
}

MessageDispatcher setMessageDispatcher(MessageDispatcher dispatcher) {
    return gDispatcher.exchange(dispatcher);
}

void dispatchThreadMessage(const ThreadMessage& msg) {
    if (MessageDispatcher d = gDispatcher.load())
        d(msg);
}

} // namespace platform
