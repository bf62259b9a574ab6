#pragma once

#include <cstdint>

// The simulation's pseudo-random generator. Every machine of a lock-step game
// and every replay must draw the same numbers from the same seed, so the step,
// its 64-bit wrap-around, the order of the draws inside each operation and the
// usage counters are all fixed. The seed is never reduced modulo 2147483647;
// it wraps modulo 2^64 and only its low 32 bits reach a result.
class Random {
public:
    explicit Random(uint64_t seed = 0);
    ~Random() {}

    // Replaces the seed and clears the four counters.
    void setSeed(uint64_t newSeed);
    uint64_t getSeed() const { return seed; }

    // A value with the sign of n and a magnitude below abs(n). n = 0 costs one
    // step and returns 0.
    int32_t genLong(int32_t n);
    // x >= 0 (or not a number): a value in [0, x]; x < 0: a value in [x, -x]
    // with a random sign, which costs a second step.
    float genFloat(float x);
    // out[0], out[1], out[2] = genFloat(x), in this order.
    void genVec(float x, float out[3]);

    int32_t getUsage() const { return usage; }
    // A loaded match goes on from the saved count, which setSeed cleared.
    void setUsage(int32_t steps) { usage = steps; }
    int32_t getUsageL() const { return usageL; }
    int32_t getUsageF() const { return usageF; }
    int32_t getUsageV() const { return usageV; }

private:
    // The step; n = 0 steps and returns 0.
    int32_t randInt(int32_t n);
    double randDouble();

    uint64_t seed;
    int32_t usage;  // generator steps since the seed was set
    int32_t usageL; // genLong calls, plus one per genFloat with a negative range
    int32_t usageF; // genFloat calls
    int32_t usageV; // genVec calls
};
