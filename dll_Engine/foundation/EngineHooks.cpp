/*
 * Holds the one shared hook block, created on the first call.
 */
#include "foundation/EngineHooks.h"

EngineHooks& engineHooks() {
    static EngineHooks hooks;
    return hooks;
}
