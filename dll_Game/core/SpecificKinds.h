#pragma once

#include <cstdint>

// The game's kinds of an entity's specific part, one bit each in
// SpecificEntity::kinds, set by the kind's constructor: the exact state and
// the rules ask an entity its kind on every tick, with no run-time type
// search. The ship (bit 0), the shot (1), the gate (2), the character (3),
// the effect carrier (4) and the prop (5) keep theirs beside their classes;
// the engine's sequence has bit 31.
namespace SpecificKinds {
enum : uint32_t {
    QUAKER = 1u << 6,
    SOLID = 1u << 7,
    MORPHER = 1u << 8,
    START_POS = 1u << 9,
    REGION = 1u << 10,
};
} // namespace SpecificKinds
