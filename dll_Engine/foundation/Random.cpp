#include "foundation/Random.h"

Random::Random(uint64_t seed_) : seed(seed_), usage(0), usageL(0), usageF(0), usageV(0) {}

void Random::setSeed(uint64_t newSeed) {
    seed = newSeed;
    usage = usageL = usageF = usageV = 0;
}

int32_t Random::randInt(int32_t n) {
    ++usage;
    const uint64_t q = seed / 127773u;
    seed = seed * 16807u - q * 19643u; // unsigned: wraps modulo 2^64
    if (seed == 0)
        seed = 2147483647u;

    // abs of the low word in 32-bit two's complement: -2147483648 stays itself.
    // Worked in 64 bits so that neither abs nor the remainder overflows.
    const uint32_t low = (uint32_t)seed;
    int64_t a = low >= 0x80000000u ? (int64_t)low - INT64_C(4294967296) : (int64_t)low;
    if (a < 0 && a != INT64_C(-2147483648))
        a = -a;
    const int64_t d = n < 0 ? -(int64_t)n : (int64_t)n;
    if (d == 0)
        return 0;
    const int64_t r = a % d; // truncated: the sign follows a
    return (int32_t)(n < 0 ? -r : r);
}

double Random::randDouble() {
    return (double)randInt(2147483647) / 2147483647.0;
}

int32_t Random::genLong(int32_t n) {
    ++usageL;
    return randInt(n);
}

float Random::genFloat(float x) {
    ++usageF;
    if (!(x < 0))
        return (float)((double)x * randDouble());
    // The magnitude is drawn before the sign.
    const float magnitude = (float)((double)x * randDouble());
    ++usageL;
    const double sign = randInt(2) == 1 ? 1.0 : -1.0;
    return (float)((double)magnitude * sign);
}

void Random::genVec(float x, float out[3]) {
    ++usageV;
    out[0] = genFloat(x);
    out[1] = genFloat(x);
    out[2] = genFloat(x);
}
