/*
 * Holds the single hook block, built with null hooks on first use.
 */
#include "core/MatchHooks.h"

MatchHooks& matchHooks() {
    static MatchHooks hooks;
    return hooks;
}
