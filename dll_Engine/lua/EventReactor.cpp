#include "lua/EventReactor.h"

#include "foundation/AutoMutex.h"
#include "foundation/Mutex.h"

#include <cstdarg>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>

EventReactor gEventReactor;

namespace {

const int ARG_COUNT = 7;
// Event records kept for reuse once run, so that a steady flow of events
// allocates none; a burst beyond this many is freed.
const size_t SPARE_EVENTS = 1024;

struct HandlerEntry {
    static const uint64_t REGISTERED = UINT64_MAX;

    // Native when handler is set, else the Lua function's name.
    EventReactor::Handler handler = nullptr;
    void* user = nullptr;
    std::string luaFunction;
    // The name is a plain identifier: its value can be looked up directly.
    bool plainName = false;
    // Registration order; a run of an event calls the handlers registered
    // before it started and not removed before it started, as a copy of the
    // list taken then would.
    uint64_t added = 0;
    uint64_t removed = REGISTERED; // the serial of the removal
};

// The first eight bytes of a name, zero-padded: for a name shorter than
// eight, equal keys are equal names (names hold no zero byte).
uint64_t keyOf(const std::string& name) {
    uint64_t key = 0;
    std::memcpy(&key, name.data(), name.size() < sizeof key ? name.size() : sizeof key);
    return key;
}

struct QueuedEvent {
    std::string name;
    uint64_t key = 0;
    std::vector<EventData> args = std::vector<EventData>(ARG_COUNT);
    // An argument holds a text or a table, freed once the event has run.
    bool owning = false;
};

// The globals that hold a Lua handler's arguments.
const char* const ARG_GLOBALS[ARG_COUNT] = {"_TmpEvtArg1_", "_TmpEvtArg2_", "_TmpEvtArg3_", "_TmpEvtArg4_",
                                            "_TmpEvtArg5_", "_TmpEvtArg6_", "_TmpEvtArg7_"};

bool owns(const EventData& arg) {
    return arg.getType() == EventData::STRING || arg.getType() == EventData::TABLE;
}

bool isPlainName(const std::string& name) {
    static const char* const KEYWORDS[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                           "for", "function", "if",     "in",   "local",  "nil",   "not",
                                           "or",  "repeat",   "return", "then", "true",   "until", "while"};
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    for (const char* keyword : KEYWORDS)
        if (name == keyword)
            return false;
    // Calling one directly would read it before the event's arguments are stored.
    for (const char* global : ARG_GLOBALS)
        if (name == global)
            return false;
    return true;
}

// The table of what the Lua handlers of a state reuse, kept in the Lua
// layer's record of the state: [1..7] the names of the argument globals; for
// the handler registered with serial s, [s * 9] its function's name and
// [s * 9 + 1 + argc] its call compiled for argc arguments. Keys past 7 are
// numbers (exact to 2^53), not ints.
const uint64_t SLOTS_PER_HANDLER = ARG_COUNT + 2;

uint64_t nameSlot(uint64_t serial) {
    return serial * SLOTS_PER_HANDLER;
}

uint64_t compiledSlot(uint64_t serial, int argc) {
    return serial * SLOTS_PER_HANDLER + 1 + (uint64_t)argc;
}

// Pushes the cache table of L, making it when absent (a new state).
void pushHandlerCache(lua_State* L) {
    lua40_getcache(L);
    if (lua40_rawtype(L, -1) == LUA51_TTABLE)
        return;
    lua_pop(L, 1);
    lua_createtable(L, ARG_COUNT, 0);
    for (int i = 0; i < ARG_COUNT; ++i) {
        lua_pushstring(L, ARG_GLOBALS[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushvalue(L, -1);
    lua40_setcache(L);
}

// Pushes slot of the table at the absolute index cache. An int key is the
// same key as the number: the shorter call while the slot fits one.
void getSlot(lua_State* L, int cache, uint64_t slot) {
    if (slot <= (uint64_t)INT32_MAX) {
        lua_rawgeti(L, cache, (int)slot);
        return;
    }
    lua_pushnumber(L, (double)slot);
    lua_rawget(L, cache);
}

// Pops a value into the slot.
void setSlot(lua_State* L, int cache, uint64_t slot) {
    lua_pushnumber(L, (double)slot);
    lua_insert(L, -2);
    lua_rawset(L, cache);
}

// The text a handler call runs: "f(_TmpEvtArg1_,_TmpEvtArg2_)".
std::string callText(const std::string& function, int argc) {
    std::string call = function;
    call += '(';
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            call += ',';
        call += ARG_GLOBALS[i];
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

// Pushes one argument's value: a text, a number, a new table filled with
// the table's elements, or nil for a 64-bit integer.
void pushArgument(lua_State* L, const EventData& arg) {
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
}

// Calls the handler's function directly with the event's arguments, each
// also stored in its global, when its name (a plain identifier) names a Lua
// function and the table of globals has no tag methods: the call text would
// run just that call, with the same values, the same protected run and the
// same error reports. False, with nothing done, otherwise.
bool callDirectly(lua_State* L, const std::string& function, uint64_t serial,
                  const std::vector<EventData>& args) {
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, ARG_COUNT + 4))
        return false;
    if (lua_getmetatable(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        return false;
    }
    pushHandlerCache(L);
    const int cache = top + 1;
    getSlot(L, cache, nameSlot(serial));
    if (lua40_rawtype(L, -1) != LUA51_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, function.c_str());
        lua_pushvalue(L, -1);
        setSlot(L, cache, nameSlot(serial));
    }
    // Setting the argument globals cannot change it: the name is none of
    // theirs and the table has no tag methods.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua40_rawtype(L, -1) != LUA51_TFUNCTION || lua_iscfunction(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    int argc = 0;
    for (int i = 0; i < (int)args.size() && i < ARG_COUNT; ++i) {
        const EventData& arg = args[i];
        if (arg.getType() == EventData::NONE)
            break;
        pushArgument(L, arg);
        lua_rawgeti(L, cache, i + 1);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        argc = i + 1;
    }
    lua40_callkeepgc(L, argc, 0);
    lua_settop(L, top);
    return true;
}

// Runs the text of the handler's call, "f(_TmpEvtArg1_,_TmpEvtArg2_)", after
// storing the arguments in their globals. The text is compiled once per
// handler and argument count and kept in the cache; it runs as the text
// itself would (same chunk, same globals, same error reports).
void runCallText(lua_State* L, const std::string& function, uint64_t serial,
                 const std::vector<EventData>& args) {
    const int top = lua_gettop(L);
    int argc = 0;
    for (int i = 0; i < (int)args.size() && i < ARG_COUNT; ++i) {
        const EventData& arg = args[i];
        if (arg.getType() == EventData::NONE)
            break;
        pushArgument(L, arg);
        lua_setglobal(L, ARG_GLOBALS[i]);
        argc = i + 1;
    }
    pushHandlerCache(L);
    const int cache = lua_gettop(L);
    getSlot(L, cache, compiledSlot(serial, argc));
    if (lua40_rawtype(L, -1) != LUA51_TFUNCTION) {
        lua_pop(L, 1);
        std::string text = callText(function, argc);
        const bool binary = !text.empty() && text[0] == LUA_SIGNATURE[0];
        ChunkText chunk = {text.data(), text.size()};
        if (binary || lua_load(L, readOnce, &chunk, text.c_str()) != 0) {
            // Not compiled: run as text, which reports the error the usual way.
            lua_settop(L, top);
            GlobalScript.DoString(text.c_str());
            lua_settop(L, top);
            return;
        }
        lua_pushvalue(L, -1);
        setSlot(L, cache, compiledSlot(serial, argc));
    }
    // A text run now would see the table of globals of now.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfenv(L, -2);
    // As DoString runs a chunk; Lua reports its own errors; the result is
    // not examined.
    lua40_callkeepgc(L, 0, LUA_MULTRET);
    lua_settop(L, top);
}

// Calls a global Lua function of GlobalScript with the event's arguments,
// up to the first none. Each argument is also left in the global
// "_TmpEvtArg<n>_" until the next Lua handler overwrites it. A name that is
// not a plain identifier (a field path), or names a native function, a
// value with a "function" tag method or nothing, runs the call's text,
// whose errors name it.
__attribute__((noinline)) void callLuaHandler(const std::string& function, bool plainName, uint64_t serial,
                                              const std::vector<EventData>& args) {
    lua_State* L = GlobalScript.GetState();
    if (!L)
        return;
    if (!plainName || !callDirectly(L, function, serial, args))
        runCallText(L, function, serial, args);
}

// Forgets a removed Lua handler's cached name and compiled calls.
void dropCompiled(uint64_t serial) {
    lua_State* L = GlobalScript.GetState();
    if (!L)
        return;
    int top = lua_gettop(L);
    pushHandlerCache(L);
    const int cache = lua_gettop(L);
    for (uint64_t slot = nameSlot(serial); slot < nameSlot(serial + 1); ++slot) {
        lua_pushnil(L);
        setSlot(L, cache, slot);
    }
    lua_settop(L, top);
}

} // namespace

// A native handler's call, kept beside its entry so that an event whose
// handlers are all native runs them from a dense array.
struct NativeCall {
    EventReactor::Handler handler;
    void* user;
};

struct HandlerList {
    std::vector<HandlerEntry> entries;
    // natives[i] is entries[i]'s (a Lua entry's handler is null).
    std::vector<NativeCall> natives;
    // Lua entries among them.
    size_t luaEntries = 0;

    size_t size() const { return entries.size(); }
    HandlerEntry& operator[](size_t i) { return entries[i]; }
    const HandlerEntry& operator[](size_t i) const { return entries[i]; }
    std::vector<HandlerEntry>::iterator begin() { return entries.begin(); }
    std::vector<HandlerEntry>::iterator end() { return entries.end(); }
    void push_back(const HandlerEntry& entry) {
        entries.push_back(entry);
        natives.push_back({entry.handler, entry.user});
        if (!entry.handler)
            ++luaEntries;
    }
    // Keeps the entries not removed, in order.
    void compact() {
        size_t kept = 0;
        luaEntries = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].removed == HandlerEntry::REGISTERED) {
                if (kept != i) {
                    entries[kept] = std::move(entries[i]);
                    natives[kept] = natives[i];
                }
                if (!entries[kept].handler)
                    ++luaEntries;
                ++kept;
            }
        entries.resize(kept);
        natives.resize(kept);
    }
};

struct EventReactor::Private {
    Mutex queueLock;
    std::list<QueuedEvent> queue;
    // Records of events already run, for postEvent to fill again (under
    // queueLock).
    std::list<QueuedEvent> spare;
    std::map<std::string, HandlerList> handlers;
    int pauseCount = 0;
    // Handler calls under way; removed entries stay in their lists, marked,
    // until none is, so that the lists need no copy per event.
    int dispatching = 0;
    bool anyRemoved = false;
    uint64_t serial = 0;
    // The list of the last event name looked up (null: none), valid while
    // no handler was registered or removed since (changes counts them).
    std::string lastName;
    uint64_t lastKey = 0;
    HandlerList* lastList = nullptr;
    uint64_t lastChanges = 0;
    uint64_t changes = 1;

    HandlerList* find(const QueuedEvent& event);
    HandlerList* lookUp(const QueuedEvent& event);
    HandlerList& listOf(const char* name);
    void dispatch(const QueuedEvent& event);
    void remove(HandlerEntry& entry);
    void sweep();
    void recycle(std::list<QueuedEvent>& done, bool owning);
    // Whether an event queued may own a text or table (under queueLock).
    bool queueOwning = false;
};

namespace {

template <class Word> bool sameWord(const char* a, const char* b) {
    Word x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Event names are short: compared in place rather than by a library call,
// a few bytes at a time (the last piece overlapping the one before).
inline bool sameText(const std::string& a, const std::string& b) {
    const size_t n = a.size();
    if (n != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!sameWord<uint64_t>(x + i, y + i))
                return false;
        return sameWord<uint64_t>(x + n - 8, y + n - 8);
    }
    if (n >= 4)
        return sameWord<uint32_t>(x, y) && sameWord<uint32_t>(x + n - 4, y + n - 4);
    if (n >= 2)
        return sameWord<uint16_t>(x, y) && sameWord<uint16_t>(x + n - 2, y + n - 2);
    return n == 0 || x[0] == y[0];
}

} // namespace

inline HandlerList* EventReactor::Private::find(const QueuedEvent& event) {
    // Events come in runs of one name; a map node stays where it is until
    // the map is cleared, which counts as a change.
    if (lastChanges == changes && event.key == lastKey &&
        (event.name.size() < sizeof event.key || sameText(event.name, lastName)))
        return lastList;
    return lookUp(event);
}

HandlerList* EventReactor::Private::lookUp(const QueuedEvent& event) {
    const std::string& name = event.name;
    auto found = handlers.find(name);
    lastName = name;
    lastKey = event.key;
    lastList = found == handlers.end() ? nullptr : &found->second;
    lastChanges = changes;
    return lastList;
}

// The list of the name, made when absent (registration and removal do).
HandlerList& EventReactor::Private::listOf(const char* name) {
    ++changes;
    return handlers[name];
}

void EventReactor::Private::dispatch(const QueuedEvent& event) {
    HandlerList* found = find(event);
    if (!found)
        return;
    // Map nodes stay where they are while handlers register or remove
    // handlers (nothing is erased while dispatching); the list may grow, so
    // it is read by position and each entry's fields taken before its call.
    // Nothing leaves a list while any event runs (sweep waits for the end
    // of the batch) and new entries go to its end, so the event's handlers
    // are its first count.
    HandlerList& list = *found;
    const size_t count = list.size();
    const uint64_t start = ++serial;
    if (!anyRemoved && list.luaEntries == 0) {
        // No entry is marked removed and the first count are native: each
        // is called. The array may move when a handler registers one.
        for (size_t i = 0; i < count; ++i) {
            const NativeCall call = list.natives[i];
            call.handler(event.args, call.user);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const HandlerEntry& entry = list[i];
        // Removed before it started, while an outer event runs.
        if (entry.removed < start)
            continue;
        if (entry.handler) {
            EventReactor::Handler handler = entry.handler;
            handler(event.args, entry.user);
        } else {
            // The name is read only before the call runs any Lua.
            callLuaHandler(entry.luaFunction, entry.plainName, entry.added, event.args);
        }
    }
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
    for (auto& named : handlers)
        named.second.compact();
}

// Keeps the records of events that have run for reuse, their texts and
// tables freed, up to SPARE_EVENTS; frees the rest.
void EventReactor::Private::recycle(std::list<QueuedEvent>& done, bool owning) {
    size_t room;
    {
        AutoMutex lock(queueLock);
        room = spare.size() < SPARE_EVENTS ? SPARE_EVENTS - spare.size() : 0;
    }
    while (done.size() > room)
        done.pop_back();
    for (QueuedEvent& event : done)
        if (owning && event.owning) {
            for (EventData& arg : event.args)
                if (owns(arg))
                    arg = EventData();
            event.owning = false;
        }
    AutoMutex lock(queueLock);
    spare.splice(spare.end(), done);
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
    // The copies are made outside the lock, into a record of an event run
    // before when there is one; the lock covers the list operations alone.
    std::list<QueuedEvent> item;
    {
        AutoMutex lock(p->queueLock);
        if (!p->spare.empty())
            item.splice(item.end(), p->spare, p->spare.begin());
    }
    if (item.empty())
        item.emplace_back();
    QueuedEvent& event = item.front();
    event.name.assign(name ? name : "");
    event.key = keyOf(event.name);
    const EventData* const values[ARG_COUNT] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7};
    for (int i = 0; i < ARG_COUNT; ++i) {
        const EventData& value = *values[i];
        // The places not needed stay none without a copy.
        if (value.getType() == EventData::NONE) {
            if (event.args[i].getType() != EventData::NONE)
                event.args[i] = EventData();
            continue;
        }
        event.args[i] = value;
        event.owning = event.owning || owns(value);
    }
    AutoMutex lock(p->queueLock);
    p->queueOwning = p->queueOwning || event.owning;
    p->queue.splice(p->queue.end(), item);
}

void EventReactor::dprintf(const char* format, ...) {
    char text[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
    }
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
        bool owning;
        {
            AutoMutex lock(p->queueLock);
            owning = p->queueOwning;
            if (p->queue.size() <= left) {
                batch.swap(p->queue);
                p->queueOwning = false;
            } else {
                auto end = p->queue.begin();
                std::advance(end, (long)left);
                batch.splice(batch.begin(), p->queue, p->queue.begin(), end);
            }
        }
        if (batch.empty())
            return;
        left -= batch.size();
        // Removed handlers are marked, and skipped, until the batch is over.
        ++p->dispatching;
        for (const QueuedEvent& event : batch)
            p->dispatch(event);
        --p->dispatching;
        p->sweep();
        p->recycle(batch, owning);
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
    HandlerList& list = p->listOf(name);
    for (const HandlerEntry& entry : list)
        if (!entry.handler && entry.removed == HandlerEntry::REGISTERED && entry.luaFunction == luaFunction)
            return;
    HandlerEntry entry;
    entry.luaFunction = luaFunction;
    entry.plainName = isPlainName(entry.luaFunction);
    entry.added = ++p->serial;
    list.push_back(entry);
}

void EventReactor::registerHandler(const char* name, Handler handler, void* user) {
    if (!p || !name || !handler)
        return;
    HandlerList& list = p->listOf(name);
    for (const HandlerEntry& entry : list)
        if (entry.handler == handler && entry.removed == HandlerEntry::REGISTERED)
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
    HandlerList& list = p->listOf(name);
    for (HandlerEntry& entry : list) {
        if (!entry.handler && entry.removed == HandlerEntry::REGISTERED && entry.luaFunction == luaFunction) {
            p->remove(entry);
            p->sweep();
            return;
        }
    }
}

void EventReactor::unregisterHandler(const char* name, Handler handler) {
    if (!p || !name)
        return;
    HandlerList& list = p->listOf(name);
    for (HandlerEntry& entry : list) {
        if (entry.handler && entry.handler == handler && entry.removed == HandlerEntry::REGISTERED) {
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
            if (entry.removed == HandlerEntry::REGISTERED)
                p->remove(entry);
    p->sweep();
    if (p->dispatching == 0) {
        p->handlers.clear();
        ++p->changes;
    }
}
