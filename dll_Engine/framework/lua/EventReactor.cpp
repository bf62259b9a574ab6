#include "framework/lua/EventReactor.h"

#include "foundation/AutoMutex.h"
#include "foundation/Mutex.h"

#include <cstdarg>
#include <cstdint>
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
    // Registration order; a run of an event calls the handlers registered
    // before it started and not removed before it started, as a copy of the
    // list taken then would.
    uint64_t added = 0;
    uint64_t removed = 0; // 0 while registered
};

struct QueuedEvent {
    std::string name;
    std::vector<EventData> args;
};

// The registry table holding the compiled calls of the Lua handlers, keyed
// by handler serial and argument count.
char compiledCallsKey;

// Pushes the compiled calls table of L, making it when absent (a new state).
void pushCompiledCalls(lua_State* L) {
    lua_pushlightuserdata(L, &compiledCallsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &compiledCallsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int compiledSlot(uint64_t serial, int argc) {
    return (int)(serial * (kArgCount + 1) + (uint64_t)argc);
}

// The text a handler call runs: "f(_TmpEvtArg1_,_TmpEvtArg2_)".
std::string callText(const std::string& function, int argc) {
    std::string call = function;
    call += '(';
    for (int i = 0; i < argc; ++i) {
        char global[32];
        std::snprintf(global, sizeof(global), "_TmpEvtArg%d_", i + 1);
        if (i > 0)
            call += ',';
        call += global;
    }
    call += ')';
    return call;
}

struct ChunkText {
    const char* data;
    size_t size;
};

const char* readOnce(lua_State*, void* data, size_t* size) {
    ChunkText* text = static_cast<ChunkText*>(data);
    *size = text->size;
    text->size = 0;
    return *size ? text->data : nullptr;
}

// Calls a global Lua function of GlobalScript with the event's arguments,
// up to the first none. Each argument is also left in the global
// "_TmpEvtArg<n>_" until the next Lua handler overwrites it. The call's text
// is compiled once per handler and argument count and kept in the registry;
// it runs as the text itself would (same chunk, same error reports).
void callLuaHandler(const std::string& function, uint64_t serial, const std::vector<EventData>& args) {
    lua_State* L = GlobalScript.GetState();
    if (!L)
        return;
    int top = lua_gettop(L);
    int argc = 0;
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
        static const char* const GLOBALS[kArgCount] = {"_TmpEvtArg1_", "_TmpEvtArg2_", "_TmpEvtArg3_",
                                                       "_TmpEvtArg4_", "_TmpEvtArg5_", "_TmpEvtArg6_",
                                                       "_TmpEvtArg7_"};
        lua_setglobal(L, GLOBALS[i]);
        argc = i + 1;
    }
    pushCompiledCalls(L);
    const int calls = lua_gettop(L);
    lua_rawgeti(L, calls, compiledSlot(serial, argc));
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        std::string text = callText(function, argc);
        const bool binary = !text.empty() && text[0] == LUA_SIGNATURE[0];
        ChunkText chunk = {text.data(), text.size()};
        if (binary || lua_load(L, readOnce, &chunk, text.c_str()) != 0) {
            // Not compiled: run as text, which reports the error the usual way.
            if (!binary)
                lua_pop(L, 1);
            lua_settop(L, top);
            GlobalScript.DoString(text.c_str());
            lua_settop(L, top);
            return;
        }
        lua_pushvalue(L, -1);
        lua_rawseti(L, calls, compiledSlot(serial, argc));
    }
    // As DoString runs a chunk; Lua reports its own errors; the result is
    // not examined.
    int threshold = lua_getgcthreshold(L);
    lua_call(L, 0, LUA_MULTRET);
    lua_setgcthreshold(L, threshold);
    lua_settop(L, top);
}

// Forgets a removed Lua handler's compiled calls.
void dropCompiled(uint64_t serial) {
    lua_State* L = GlobalScript.GetState();
    if (!L)
        return;
    int top = lua_gettop(L);
    pushCompiledCalls(L);
    for (int argc = 0; argc <= kArgCount; ++argc) {
        lua_pushnil(L);
        lua_rawseti(L, -2, compiledSlot(serial, argc));
    }
    lua_settop(L, top);
}

} // namespace

struct EventReactor::Private {
    Mutex queueLock;
    std::list<QueuedEvent> queue;
    std::map<std::string, std::vector<HandlerEntry>> handlers;
    int pauseCount = 0;
    // Handler calls under way; removed entries stay in their lists, marked,
    // until none is, so that the lists need no copy per event.
    int dispatching = 0;
    bool anyRemoved = false;
    uint64_t serial = 0;

    void dispatch(const QueuedEvent& event);
    void remove(HandlerEntry& entry);
    void sweep();
};

void EventReactor::Private::dispatch(const QueuedEvent& event) {
    auto found = handlers.find(event.name);
    if (found == handlers.end())
        return;
    // Map nodes stay where they are while handlers register or remove
    // handlers (nothing is erased while dispatching); the list may grow, so
    // it is read by position and each entry's fields taken before its call.
    std::vector<HandlerEntry>& list = found->second;
    const uint64_t start = ++serial;
    ++dispatching;
    for (size_t i = 0; i < list.size(); ++i) {
        const HandlerEntry& entry = list[i];
        if (entry.added >= start || (entry.removed != 0 && entry.removed < start))
            continue;
        if (entry.handler) {
            EventReactor::Handler handler = entry.handler;
            handler(event.args, entry.user);
        } else {
            // The name is read only before the call runs any Lua.
            callLuaHandler(entry.luaFunction, entry.added, event.args);
        }
    }
    --dispatching;
    sweep();
}

void EventReactor::Private::remove(HandlerEntry& entry) {
    entry.removed = ++serial;
    anyRemoved = true;
    if (!entry.handler)
        dropCompiled(entry.added);
}

void EventReactor::Private::sweep() {
    if (dispatching > 0 || !anyRemoved)
        return;
    anyRemoved = false;
    for (auto& named : handlers) {
        std::vector<HandlerEntry>& list = named.second;
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].removed == 0) {
                if (kept != i)
                    list[kept] = std::move(list[i]);
                ++kept;
            }
        list.resize(kept);
    }
}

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
    for (;;) {
        if (p->pauseCount > 0)
            return;
        std::list<QueuedEvent> batch;
        {
            AutoMutex lock(p->queueLock);
            batch.swap(p->queue);
        }
        for (const QueuedEvent& event : batch)
            p->dispatch(event);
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
        if (!entry.handler && entry.removed == 0 && entry.luaFunction == luaFunction)
            return;
    HandlerEntry entry;
    entry.luaFunction = luaFunction;
    entry.added = ++p->serial;
    list.push_back(entry);
}

void EventReactor::registerHandler(const char* name, Handler handler, void* user) {
    if (!p || !name || !handler)
        return;
    std::vector<HandlerEntry>& list = p->handlers[name];
    for (const HandlerEntry& entry : list)
        if (entry.handler == handler && entry.removed == 0)
            return;
    HandlerEntry entry;
    entry.handler = handler;
    entry.user = user;
    entry.added = ++p->serial;
    list.push_back(entry);
}

void EventReactor::unregisterHandler(const char* name, const char* luaFunction) {
    if (!p || !name || !luaFunction)
        return;
    std::vector<HandlerEntry>& list = p->handlers[name];
    for (HandlerEntry& entry : list) {
        if (!entry.handler && entry.removed == 0 && entry.luaFunction == luaFunction) {
            p->remove(entry);
            p->sweep();
            return;
        }
    }
}

void EventReactor::unregisterHandler(const char* name, Handler handler) {
    if (!p || !name)
        return;
    std::vector<HandlerEntry>& list = p->handlers[name];
    for (HandlerEntry& entry : list) {
        if (entry.handler && entry.handler == handler && entry.removed == 0) {
            p->remove(entry);
            p->sweep();
            return;
        }
    }
}

void EventReactor::unregisterAll() {
    if (!p)
        return;
    for (auto& named : p->handlers)
        for (HandlerEntry& entry : named.second)
            if (entry.removed == 0)
                p->remove(entry);
    p->sweep();
    if (p->dispatching == 0)
        p->handlers.clear();
}
