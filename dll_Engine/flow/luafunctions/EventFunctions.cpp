// Lua functions of the event bus: handlers by Lua function name, posting.
#include "lua/EventReactor.h"
#include "flow/luafunctions/LuaFunctions.h"

namespace luafunctions {
namespace {

int mRegisterEventCallback(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mRegisterEventCallback: invalid argument count; expected: event_name, callback_name");
    const char* name = toText(L, 1);
    const char* function = toText(L, 2);
    if (name && function)
        gEventReactor.registerHandler(name, function);
    return 0;
}

int mUnregisterAllCallbacks(lua_State*) {
    gEventReactor.unregisterAll();
    return 0;
}

// One posted value: a number (or a text that reads as one), else its text,
// else none.
EventData eventValue(lua_State* L, int index) {
    if (lua_isnumber(L, index))
        return EventData(static_cast<double>(lua_tonumber(L, index)));
    return EventData(toText(L, index));
}

int mPostEvent(lua_State* L) {
    int count = lua_gettop(L);
    if (count < 1)
        raise(L,
              "mPostEvent: incorrect argument count; expected: callback_name [, arg1 [, arg2 [, arg...]]]");
    const char* name = toText(L, 1);
    if (!name)
        return 0;
    EventData args[7];
    for (int i = 0; i < 7 && i + 2 <= count; ++i)
        args[i] = eventValue(L, i + 2);
    gEventReactor.postEvent(name, args[0], args[1], args[2], args[3], args[4], args[5], args[6]);
    return 0;
}

} // namespace

void registerEventFunctions(LuaScript& script) {
    script.Register("mRegisterEventCallback", mRegisterEventCallback);
    script.Register("mUnregisterAllCallbacks", mUnregisterAllCallbacks);
    script.Register("mPostEvent", mPostEvent);
}

} // namespace luafunctions
