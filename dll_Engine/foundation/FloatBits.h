#pragma once

#include <cstdint>
#include <cstring>

// A float's 32 bits (a double's 64) as an integer and back. Saves, digests
// and records keep a float as its bits, so it comes back to the last bit and
// two machines compare the same words; a cast would round and a union read is
// undefined.
namespace FloatBits {

template <class To, class From> To copied(From from) {
    static_assert(sizeof(To) == sizeof(From), "the same number of bits");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

inline uint32_t of(float f) {
    return copied<uint32_t>(f);
}
// The same bits read as a signed word, as the records and texts keep them.
inline int32_t signedOf(float f) {
    return copied<int32_t>(f);
}
inline float toFloat(uint32_t u) {
    return copied<float>(u);
}
inline float toFloat(int32_t i) {
    return copied<float>(i);
}
inline uint64_t of(double d) {
    return copied<uint64_t>(d);
}
inline double toDouble(uint64_t u) {
    return copied<double>(u);
}

} // namespace FloatBits
