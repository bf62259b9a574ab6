#pragma once

#include <cstdint>

// A prototype named once and found by its catalog index after, in the world
// where it was found (the world's serial): a caller that names one prototype
// every tick keeps one beside the name.
struct PrototypeRef {
    int32_t index = -1;
    uint64_t world = 0;
};
