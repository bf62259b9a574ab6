#pragma once

#include "lua/EventData.h"

#include <vector>

// The engine's bus of named events between native code and the Lua screens.
//
// Any code, on any thread, posts an event: a name and seven EventData
// arguments (the places not needed are none). The main loop runs the queue
// once per pass with ExecuteAll: each event goes to the handlers registered
// for its name, in registration order; a handler is a native function with
// a user pointer, or the name of a global Lua function of GlobalScript.
//
// Threads: postEvent, dprintf, ClearAll, QueueSize and the queue swap of
// ExecuteAll take the queue lock, held only for the list operation, so a
// posting thread never waits for handlers. The handler map, the pause
// counter, the Lua state and every handler call belong to the main thread.
//
// ExecuteAll takes the whole queue under the lock and runs it outside; it
// repeats until it finds the queue empty (or paused), so an event posted by
// a handler or by another thread while it runs is run before it returns.
// It loops rather than calls itself, so a handler that re-posts its own
// event does not grow the stack; and it runs at most MAX_EVENTS_PER_CALL
// events in one call, leaving the rest queued in order for the next.
//
// The one instance is the global gEventReactor, from library load to unload.
class EventReactor {
public:
    typedef void (*Handler)(const std::vector<EventData>& args, void* user);
    enum { MAX_EVENTS_PER_CALL = 10000 };

    EventReactor();
    ~EventReactor();
    EventReactor(const EventReactor&) = delete;
    EventReactor& operator=(const EventReactor&) = delete;

    // Queues the event with copies of the name and of the arguments given.
    void postEvent(const char* name, const EventData& a1 = EventData(), const EventData& a2 = EventData(),
                   const EventData& a3 = EventData(), const EventData& a4 = EventData(),
                   const EventData& a5 = EventData(), const EventData& a6 = EventData(),
                   const EventData& a7 = EventData());
    // Posts "dprint" with the formatted text (at most 1,023 characters).
    void dprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void ExecuteAll();
    void ClearAll();
    int QueueSize();

    // While paused ExecuteAll runs nothing; events stay queued. Main thread.
    void pause();
    void resume();

    // Duplicates (the same Lua function name / the same native function,
    // whatever its user pointer) are ignored.
    void registerHandler(const char* name, const char* luaFunction);
    void registerHandler(const char* name, Handler handler, void* user);
    // Remove the first matching handler; nothing when there is none.
    void unregisterHandler(const char* name, const char* luaFunction);
    void unregisterHandler(const char* name, Handler handler);
    void unregisterAll();

private:
    struct Private;
    Private* p;
};

extern EventReactor gEventReactor;
