#pragma once

#include <cstdint>

// The kind bits of an entity: the game's kinds in the low 24 bits, the
// engine's in the high 8 bits. An entity may carry several bits; filters and
// the update order read them as an unsigned number.
namespace EntityType {
const uint32_t GAME = 0x00ffffffu;
const uint32_t ENGINE = 0xff000000u;
const uint32_t SEQUENCE = 0x01000000u;
const uint32_t COMPUTER_AI = 0x02000000u;
const uint32_t LIGHT = 0x04000000u;
const uint32_t CAMERA = 0x08000000u;
const uint32_t EFFECT = 0x10000000u;
const uint32_t TRAJECTORY = 0x20000000u;
const uint32_t SHIP = 0x00000001u;
const uint32_t EXPLOSION = 0x00000002u;
const uint32_t GHOST = 0x00000004u;
const uint32_t STARTPOS = 0x00000008u;
const uint32_t CARRIER = 0x000000f0u;
const uint32_t PROJECTILE = 0x00000010u;
const uint32_t BEAM = 0x00000020u;
const uint32_t DAMAGE = 0x00000100u;
const uint32_t SOLID = 0x00000200u;
const uint32_t REGION = 0x00000400u;
const uint32_t QUAKER = 0x00000800u;
const uint32_t CHARACTER = 0x00001000u;
const uint32_t PROP = 0x00002000u;
const uint32_t JUMPGATE = 0x00004000u;
const uint32_t MORPHER = 0x00008000u;
} // namespace EntityType
