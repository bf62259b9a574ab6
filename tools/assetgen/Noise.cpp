/*
 * Hashes lattice corners into values, blends the eight around a point with eased weights, and sums
 * octaves of the result. No state is kept, so a result depends on the arguments alone and calls
 * may come in any order. The public noise functions share one path and differ in octave count and
 * in whether x and y wrap.
 */
#include "Noise.h"

#include <cmath>

namespace noise {

uint32_t hash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    // Unsigned arithmetic wraps on overflow, and negative coordinates convert modulo 2^32, so both
    // are well defined.
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h = (h << 11) | (h >> 21);
    h ^= static_cast<uint32_t>(z) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float unit(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    // 24 bits fit a float exactly, and dividing by 2^24 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(hash(x, y, z, seed) & 0xFFFFFF) / 16777215.0f;
}

namespace {

float fade(float t) {
    return t * t * (3.0f - 2.0f * t);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Value noise on a lattice whose x and y wrap at period (0: no wrap).
float lattice(float x, float y, float z, uint32_t seed, int period) {
    // Floor, not a plain cast, keeps the fraction in 0..1 below zero: -0.25 lies in cell -1 at
    // 0.75.
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
    float tx = fade(x - fx), ty = fade(y - fy), tz = fade(z - fz);
    auto at = [&](int32_t dx, int32_t dy, int32_t dz) {
        int32_t px = ix + dx, py = iy + dy;
        if (period > 0) {
            // The remainder keeps the sign of px, hence the second step: with period 16, -1
            // becomes 15 and 16 becomes 0.
            px = ((px % period) + period) % period;
            py = ((py % period) + period) % period;
        }
        return unit(px, py, iz + dz, seed);
    };
    float a = lerp(lerp(at(0, 0, 0), at(1, 0, 0), tx), lerp(at(0, 1, 0), at(1, 1, 0), tx), ty);
    float b = lerp(lerp(at(0, 0, 1), at(1, 0, 1), tx), lerp(at(0, 1, 1), at(1, 1, 1), tx), ty);
    return lerp(a, b, tz);
}

} // namespace

float value(float x, float y, float z, uint32_t seed) {
    return lattice(x, y, z, seed, 0);
}

namespace {

// Octaves of a lattice noise, each twice the frequency and half the weight
// of the one before; period 0 does not wrap.
float octaves(float x, float y, float z, int count, uint32_t seed, int period) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int o = 0; o < count; ++o) {
        sum += amp * lattice(x, y, z, seed + static_cast<uint32_t>(o) * 101u, period);
        norm += amp;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        // The period grows with the frequency, so every octave repeats over the same distance in
        // the caller's coordinates.
        period *= 2;
        amp *= 0.5f;
    }
    // Dividing by the weights used restores 0..1: three octaves weigh 0.875. The count must be at
    // least 1.
    return sum / norm;
}

} // namespace

float fbm(float x, float y, float z, int count, uint32_t seed) {
    return octaves(x, y, z, count, seed, 0);
}

float tiled(float x, float y, int period, int count, uint32_t seed) {
    return octaves(x, y, 0.0f, count, seed, period);
}

} // namespace noise
