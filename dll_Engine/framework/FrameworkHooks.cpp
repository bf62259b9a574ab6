/*
 * Holds the single hook block of the process, created on first call.
 */
#include "framework/FrameworkHooks.h"

FrameworkHooks& frameworkHooks() {
    static FrameworkHooks hooks;
    return hooks;
}
