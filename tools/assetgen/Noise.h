#pragma once

#include <cstdint>

// Value noise from an integer hash: the same numbers on every machine, with
// no random generator state to keep in step.
namespace noise {

// A well-mixed 32-bit value of a few integers.
uint32_t hash(int32_t x, int32_t y, int32_t z, uint32_t seed);
// 0..1 from the hash.
float unit(int32_t x, int32_t y, int32_t z, uint32_t seed);
// Smooth 3D value noise, 0..1.
float value(float x, float y, float z, uint32_t seed);
// Sum of octaves, 0..1.
float fbm(float x, float y, float z, int octaves, uint32_t seed);
// Periodic 2D fbm that tiles with the given period (in lattice cells).
float tiled(float x, float y, int period, int octaves, uint32_t seed);

} // namespace noise
