#include "foundation/TextScrambler.h"

#include <cstdlib>
#include <cstring>

namespace {

// Fixed for good: text scrambled by one build must read back in every other.
// 38 characters, of which the first 32 are used.
const char KEY[] = "Vx7#qLm2@Rz9!Kd4$Tw6%Hn8^Bp1&Jc3*Fy5(G";
static_assert(sizeof(KEY) - 1 == 38, "key text length");
// The half-byte alphabet: 16 distinct printable characters.
const char NIBBLES[] = "kQ3xZ8mR1vW5pL0j";
static_assert(sizeof(NIBBLES) - 1 == 16, "nibble alphabet length");

struct ReverseTable {
    unsigned char value[256];
    ReverseTable() {
        std::memset(value, 0, sizeof(value));
        for (int i = 0; i < 16; ++i)
            value[static_cast<unsigned char>(NIBBLES[i])] = static_cast<unsigned char>(i);
    }
};

const ReverseTable& reverseTable() {
    static const ReverseTable table;
    return table;
}

} // namespace

void ezCrypt(const char* text, std::string& out) {
    if (!text)
        return;
    unsigned r = static_cast<unsigned>(std::rand());
    unsigned k = r & 0xffu;
    out += static_cast<char>('a' + r % 32u);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char x = static_cast<unsigned char>(*p ^ static_cast<unsigned char>(KEY[k % 32u]));
        out += NIBBLES[x & 0x0f];
        out += NIBBLES[x >> 4];
        ++k;
    }
}

void ezDecrypt(const char* scrambled, std::string& out) {
    if (!scrambled || !scrambled[0] || !scrambled[1])
        return;
    const ReverseTable& rev = reverseTable();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(scrambled);
    // Any lead character gives a key position in range, also one below 'a'.
    int lead = int(p[0]) - 'a';
    unsigned k = unsigned(((lead % 32) + 32) % 32);
    for (++p; p[0] && p[1]; p += 2) {
        unsigned value = rev.value[p[0]] + 16u * rev.value[p[1]];
        out +=
            static_cast<char>(static_cast<unsigned char>(value) ^ static_cast<unsigned char>(KEY[k % 32u]));
        ++k;
    }
}
