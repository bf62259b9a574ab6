#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Little-endian fields at fixed offsets of a wire record.
namespace wire {

inline void put32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

inline uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline int32_t getInt(const uint8_t* at) {
    return int32_t(get32(at));
}

inline void putInt(uint8_t* at, int32_t v) {
    put32(at, uint32_t(v));
}

// A text in a field of size bytes: cut to size - 1 characters, zero-filled.
inline void putText(uint8_t* at, size_t size, const char* text) {
    std::memset(at, 0, size);
    if (!text || size == 0)
        return;
    const size_t n = strnlen(text, size - 1);
    std::memcpy(at, text, n);
}

// The text of a field of size bytes, ending at its first zero or its end.
template <size_t N> inline void getText(const uint8_t* at, size_t size, char (&out)[N]) {
    static_assert(N > 0, "room for the terminator");
    const size_t limit = size < N - 1 ? size : N - 1;
    size_t n = 0;
    while (n < limit && at[n])
        ++n;
    std::memcpy(out, at, n);
    out[n] = 0;
}

} // namespace wire
