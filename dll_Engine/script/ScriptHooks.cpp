/*
 * Hands out one shared ScriptHooks object, created on the first call.
 */
#include "script/ScriptHooks.h"

ScriptHooks& scriptHooks() {
    static ScriptHooks hooks;
    return hooks;
}
