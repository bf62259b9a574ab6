#pragma once

#include <cstdint>

struct EntityPOV;

// An entity's motion state on the wire: 192 bytes, little-endian, field by
// field in the record's order (floats as their bit patterns, handles as index
// and id, each flag in a word of its own).
namespace povrecord {
enum { SIZE = 192 };
void write(uint8_t* out, const EntityPOV& pov);
void read(const uint8_t* in, EntityPOV& pov);
} // namespace povrecord
