#pragma once

#include <cstddef>

// The engine's one allocation routine: it waits and retries instead of
// failing, and after 1000 failures in a row asks the user whether to go on.
// The size is rounded up to a multiple of 4. Blocks go back with engineFree
// (the C library's free).
void* engineAlloc(int size);
void engineFree(void* block);

// Seam for the tests: the C library's allocation and the 10 ms sleep between
// attempts can be replaced. Null members mean the real ones.
struct EngineAllocHooks {
    void* (*allocate)(std::size_t size);
    void (*sleepMillis)(int ms);
};
// Installs hooks and returns the ones installed before.
EngineAllocHooks setEngineAllocHooks(EngineAllocHooks hooks);
