/*
 * Hands every caller the same hook block.
 */
#include "world/WorldHooks.h"

WorldHooks& worldHooks() {
    // Built on first call, so load-time initialisers can already fill it.
    static WorldHooks hooks;
    return hooks;
}
