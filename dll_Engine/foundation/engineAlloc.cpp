/*
 * Wraps malloc and free for the engine, looking up the replaceable pair in gHooks on every
 * attempt, with a wait after each failure.
 */
#include "foundation/engineAlloc.h"

#include "platform/MessageBox.h"
#include "platform/Time.h"

#include <cstdio>
#include <cstdlib>

namespace {
EngineAllocHooks gHooks = {nullptr, nullptr};
}

EngineAllocHooks setEngineAllocHooks(EngineAllocHooks hooks) {
    EngineAllocHooks old = gHooks;
    gHooks = hooks;
    return old;
}

void* engineAlloc(int size) {
    // A negative size gives null at once; otherwise null takes a declined retry.
    if (size < 0)
        return nullptr;
    // Rounded to whole 32-bit words; a zero request still gets a block of its own.
    std::size_t rounded = (std::size_t(size) + 3u) & ~std::size_t(3);
    if (rounded == 0)
        rounded = 4;
    int failures = 0;
    for (;;) {
        void* block = gHooks.allocate ? gHooks.allocate(rounded) : std::malloc(rounded);
        if (block)
            return block;
        if (gHooks.sleepMillis)
            gHooks.sleepMillis(10);
        else
            platform::sleepMillis(10);
        // At 10 ms a wait this is about ten seconds; Retry starts the count again.
        if (++failures >= 1000) {
            char text[64];
            std::snprintf(text, sizeof(text), "Memory allocation failed (%d bytes)!", int(rounded));
            int answer =
                platform::showMessageBox(text, "ERROR: NOT ENOUGH MEOMORY", MB_ICONERROR | MB_RETRYCANCEL);
            if (answer != IDRETRY)
                return nullptr;
            failures = 0;
        }
    }
}

void engineFree(void* block) {
    // No hook here: a replaced allocate must hand out blocks that free accepts.
    std::free(block);
}
