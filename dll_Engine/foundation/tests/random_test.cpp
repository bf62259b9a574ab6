/*
 * Pins the random number generator to exact results, so a change in its arithmetic shows as a
 * wrong value for a known seed. The tests seed a Random, draw integers, floats or vectors, and
 * compare the values, the seed reached and the usage counters. Total usage counts steps of the
 * generator: a float from a negative range takes two, one of them an integer draw. Each step moves
 * the seed on, so the order of draws is part of what is checked.
 */
#include "foundation/Random.h"
#include "foundation/FloatBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The length of expected also sets how many draws are made and what the usage counters must show.
struct Sequence {
    uint64_t seed;
    int32_t n;
    std::vector<int32_t> expected;
};

// Fixed sequences every machine must reproduce. The seed 2147503291 steps to a
// low word of 0x80000000, whose 32-bit absolute value stays negative.
TEST(RandomTest, GenLongSequences) {
    const Sequence cases[] = {
        {1, 2147483647, {16807, 282475249, 1579236833, 372908283}},
        {7813, 2147483647, {131313091, 654243068, 728227946, 1101100523, 1826386507}},
        {7813, 100, {91, 68, 46, 23, 7, 75}},
        {0, 2147483647, {0, 1817326940, 1513667574, 481217956}},
        {0, 1000, {647}},
        {0xFFFFFFFFFFFFFFFFull, 2147483647, {1221061636, 1581902976, 1030109888}},
        {2147503291u, 10, {-8}},
        {2147503291u, -10, {8}},
        {2147503291u, 2147483647, {-1}},
        {2147503291u, INT32_MIN, {0}},
    };
    for (const Sequence& c : cases) {
        Random r(c.seed);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(c.expected[i], r.genLong(c.n)) << "seed " << c.seed << " n " << c.n << " draw " << i;
        EXPECT_EQ((int32_t)c.expected.size(), r.getUsage());
        EXPECT_EQ((int32_t)c.expected.size(), r.getUsageL());
        EXPECT_EQ(0, r.getUsageF());
    }
}

TEST(RandomTest, GenLongRangesAndZero) {
    Random r(7813);
    for (int i = 0; i < 200; ++i) {
        // A negative n gives results from n + 1 up to 0, so -10 yields -9 to 0.
        const int32_t neg = r.genLong(-10);
        EXPECT_TRUE(neg >= -9 && neg <= 0) << neg;
        // The only possible result is 0, yet the step is still taken: 200 rounds of two draws give
        // the 400 below.
        EXPECT_EQ(0, r.genLong(1));
    }
    EXPECT_EQ(400, r.getUsage());
    EXPECT_EQ(400, r.getUsageL());

    // genLong(0) is one step returning 0, the same on every machine.
    Random a(7813), b(7813);
    EXPECT_EQ(0, a.genLong(0));
    b.genLong(5);
    // A draw with 0 and a draw with 5 reach the same seed, so a zero argument does not skip the
    // step.
    EXPECT_EQ(b.getSeed(), a.getSeed());
    EXPECT_EQ(1, a.getUsage());
    EXPECT_EQ(1, a.getUsageL());
}

// Bit patterns worked out by an independent double-precision model of the step.
TEST(RandomTest, GenFloatRoundingAndDrawOrder) {
    // Floats are held as bit patterns, so a rounding difference in the last bit fails. The first,
    // 0x3d7a75b8, is about 0.0611, which is 131313091 / 2147483647 from the integer table above.
    struct Case {
        float range;
        std::vector<uint32_t> bits;
        int32_t usage, usageL;
    };
    const Case cases[] = {
        {1.0f, {0x3d7a75b8u, 0x3e9bfbd4u, 0x3ead9f82u}, 3, 0},
        {-250.0f, {0x417496f6u, 0xc2a98dc5u, 0xc3549e8fu}, 6, 3},
    };
    for (const Case& c : cases) {
        Random r(7813);
        for (size_t i = 0; i < c.bits.size(); ++i)
            EXPECT_EQ(c.bits[i], FloatBits::of(r.genFloat(c.range))) << c.range << " draw " << i;
        EXPECT_EQ(c.usage, r.getUsage());
        EXPECT_EQ(c.usageL, r.getUsageL());
        EXPECT_EQ(3, r.getUsageF());
    }
    Random r(7813);
    for (int i = 0; i < 3; ++i)
        r.genFloat(-250.0f);
    EXPECT_EQ(12722840475600018027ull, r.getSeed());

    // One step for the positive range and two for the negative one: 3 steps, 2 floats, 1 integer
    // draw.
    Random m(7813);
    m.genFloat(1.0f);
    m.genFloat(-1.0f);
    EXPECT_EQ(3, m.getUsage());
    EXPECT_EQ(2, m.getUsageF());
    EXPECT_EQ(1, m.getUsageL());
    EXPECT_EQ(0, m.getUsageV());
}

TEST(RandomTest, GenVecDrawsInOrderWithOwnSigns) {
    Random a(7813), b(7813);
    float v[3];
    // b makes the same draws one by one, so equal bits show that genVec fills v[0], v[1] and v[2]
    // in that order.
    a.genVec(-250.0f, v);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FloatBits::of(b.genFloat(-250.0f)), FloatBits::of(v[i])) << i;
    // Different signs within one vector show that the sign is not drawn once for all components.
    EXPECT_GT(v[0], 0.0f);
    EXPECT_LT(v[1], 0.0f);
    EXPECT_EQ(1, a.getUsageV());
    EXPECT_EQ(3, a.getUsageF());
    EXPECT_EQ(6, a.getUsage());
}

TEST(RandomTest, SeedResetAndCopy) {
    Random r(7813);
    r.genLong(100);
    r.genFloat(-1.0f);
    Random copy;
    copy = r;
    EXPECT_EQ(r.getSeed(), copy.getSeed());
    EXPECT_EQ(r.getUsage(), copy.getUsage());
    EXPECT_EQ(r.getUsageL(), copy.getUsageL());
    EXPECT_EQ(r.getUsageF(), copy.getUsageF());

    Random next = r;
    // Setting the current seed again clears the counters but keeps the place in the sequence, so r
    // and next continue alike.
    r.setSeed(r.getSeed());
    EXPECT_EQ(0, r.getUsage());
    EXPECT_EQ(0, r.getUsageL());
    EXPECT_EQ(0, r.getUsageF());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(next.genLong(1000), r.genLong(1000));
}

} // namespace
