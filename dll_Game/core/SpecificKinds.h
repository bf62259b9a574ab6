#pragma once

#include <cstdint>

// The game's kinds of an entity's specific part, one bit each in
// SpecificEntity::kinds, set by the kind's constructor: the exact state and
// the rules ask an entity its kind on every tick, with no run-time type
// search. The ship (bit 0), the shot (1) and the gate (2) keep theirs beside
// their classes; the engine's sequence has bit 31.
namespace SpecificKinds {
enum : uint32_t {
    CHARACTER = 1u << 3,
    EFFECT_CARRIER = 1u << 4,
    PROP = 1u << 5,
    QUAKER = 1u << 6,
    SOLID = 1u << 7,
    MORPHER = 1u << 8,
    START_POS = 1u << 9,
    REGION = 1u << 10,
};
} // namespace SpecificKinds
