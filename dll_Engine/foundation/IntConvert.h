#pragma once

#include <cstdint>

// Numbers from files and scripts become integers here: a value outside the
// target's range saturates (NaN gives 0) and sums wrap, instead of the
// undefined behaviour of a plain cast or a signed overflow.
namespace IntConvert {

// Truncated toward zero, kept inside the int range.
inline int32_t toInt(double x) {
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)x;
}

// Truncated toward zero, kept inside the 64-bit range.
inline int64_t toInt64(double x) {
    if (!(x == x))
        return 0;
    if (x >= 9223372036854775807.0)
        return INT64_MAX;
    if (x <= -9223372036854775808.0)
        return INT64_MIN;
    return (int64_t)x;
}

// Truncated toward zero, kept inside 0 to 2^64 - 1.
inline uint64_t toUInt64(double x) {
    if (!(x > 0.0))
        return 0;
    if (x >= 18446744073709551616.0)
        return UINT64_MAX;
    return (uint64_t)x;
}

// a + b modulo 2^32, as the machine adds.
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

} // namespace IntConvert
