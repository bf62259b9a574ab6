#include "framework/EventReactor.h"

#include "framework/AutoMutex.h"
#include "framework/Mutex.h"

#include <cstdarg>
#include <iterator>
#include <cstdio>
#include <list>
#include <map>
#include <string>

EventReactor gEventReactor;

namespace {

const int kArgCount = 7;

struct HandlerEntry {
    // Native when handler is set, else the Lua function's name.
    EventReactor::Handler handler = nullptr;
    void* user = nullptr;
    std::string luaFunction;
};

struct QueuedEvent {
    std::string name;
    std::vector<EventData> args;
};

// Calls a global Lua function of GlobalScript with the event's arguments,
// up to the first none. Each argument is also left in the global
// "_TmpEvtArg<n>_" until the next Lua handler overwrites it.
void callLuaHandler(const std::string& function, const std::vector<EventData>& args) {
    lua_State* L = GlobalScript.GetState();
    if (!L)
        return;
    int top = lua_gettop(L);
    // Built at whatever length the name needs; no fixed buffer to overflow.
    std::string call = function;
    call += '(';
    for (int i = 0; i < (int)args.size() && i < kArgCount; ++i) {
        const EventData& arg = args[i];
        if (arg.getType() == EventData::NONE)
            break;
        switch (arg.getType()) {
        case EventData::STRING:
            lua_pushstring(L, (const char*)arg);
            break;
        case EventData::NUMBER:
            lua_pushnumber(L, (double)arg);
            break;
        case EventData::TABLE:
            // FillTable leaves the stack with the filled table on top.
            arg.FillTable(GlobalScript.NewTable());
            break;
        default:
            lua_pushnil(L);
            break;
        }
        char global[32];
        std::snprintf(global, sizeof(global), "_TmpEvtArg%d_", i + 1);
        lua_setglobal(L, global);
        if (i > 0)
            call += ',';
        call += global;
    }
    call += ')';
    // Lua reports its own errors; the result is not examined.
    GlobalScript.DoString(call.c_str());
    lua_settop(L, top);
}

} // namespace

struct EventReactor::Private {
    Mutex queueLock;
    std::list<QueuedEvent> queue;
    std::map<std::string, std::vector<HandlerEntry>> handlers;
    int pauseCount = 0;
};

EventReactor::EventReactor() : p(new Private) {}

EventReactor::~EventReactor() {
    delete p;
    // Posts made while the library unloads are dropped.
    p = nullptr;
}

void EventReactor::postEvent(const char* name, const EventData& a1, const EventData& a2, const EventData& a3,
                             const EventData& a4, const EventData& a5, const EventData& a6,
                             const EventData& a7) {
    if (!p)
        return;
    // Copies are made before the lock, so the lock covers the append alone.
    std::list<QueuedEvent> item(1);
    item.front().name = name ? name : "";
    item.front().args = {a1, a2, a3, a4, a5, a6, a7};
    AutoMutex lock(p->queueLock);
    p->queue.splice(p->queue.end(), item);
}

void EventReactor::dprintf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    va_end(args);
    postEvent("dprint", EventData(text));
}

void EventReactor::ExecuteAll() {
    if (!p)
        return;
    // A handler that keeps posting would hold the main loop here for ever:
    // past the bound, the rest waits for the next call.
    size_t left = MAX_EVENTS_PER_CALL;
    for (;;) {
        if (p->pauseCount > 0 || left == 0)
            return;
        std::list<QueuedEvent> batch;
        {
            AutoMutex lock(p->queueLock);
            if (p->queue.size() <= left) {
                batch.swap(p->queue);
            } else {
                auto end = p->queue.begin();
                std::advance(end, (long)left);
                batch.splice(batch.begin(), p->queue, p->queue.begin(), end);
            }
        }
        left -= batch.size();
        for (const QueuedEvent& event : batch) {
            auto found = p->handlers.find(event.name);
            if (found == p->handlers.end())
                continue;
            // A copy: handlers may register or remove handlers while they run.
            std::vector<HandlerEntry> list = found->second;
            for (const HandlerEntry& entry : list) {
                if (entry.handler)
                    entry.handler(event.args, entry.user);
                else
                    callLuaHandler(entry.luaFunction, event.args);
            }
        }
        batch.clear();
        // Events that arrived meanwhile run in this call, by looping.
        if (QueueSize() == 0)
            return;
    }
}

void EventReactor::ClearAll() {
    if (!p)
        return;
    std::list<QueuedEvent> dropped;
    {
        AutoMutex lock(p->queueLock);
        dropped.swap(p->queue);
    }
}

int EventReactor::QueueSize() {
    if (!p)
        return 0;
    AutoMutex lock(p->queueLock);
    return (int)p->queue.size();
}

void EventReactor::pause() {
    if (p)
        ++p->pauseCount;
}

void EventReactor::resume() {
    if (p)
        --p->pauseCount;
}

void EventReactor::registerHandler(const char* name, const char* luaFunction) {
    if (!p || !name || !luaFunction)
        return;
    std::vector<HandlerEntry>& list = p->handlers[name];
    for (const HandlerEntry& entry : list)
        if (!entry.handler && entry.luaFunction == luaFunction)
            return;
    HandlerEntry entry;
    entry.luaFunction = luaFunction;
    list.push_back(entry);
}

void EventReactor::registerHandler(const char* name, Handler handler, void* user) {
    if (!p || !name || !handler)
        return;
    std::vector<HandlerEntry>& list = p->handlers[name];
    for (const HandlerEntry& entry : list)
        if (entry.handler == handler)
            return;
    HandlerEntry entry;
    entry.handler = handler;
    entry.user = user;
    list.push_back(entry);
}

void EventReactor::unregisterHandler(const char* name, const char* luaFunction) {
    if (!p || !name || !luaFunction)
        return;
    std::vector<HandlerEntry>& list = p->handlers[name];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!it->handler && it->luaFunction == luaFunction) {
            list.erase(it);
            return;
        }
    }
}

void EventReactor::unregisterHandler(const char* name, Handler handler) {
    if (!p || !name)
        return;
    std::vector<HandlerEntry>& list = p->handlers[name];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->handler && it->handler == handler) {
            list.erase(it);
            return;
        }
    }
}

void EventReactor::unregisterAll() {
    if (p)
        p->handlers.clear();
}
