/*
 * Records behaviour state as lines of 32-bit words in a growing buffer, floats going in as their
 * bits. A byte run and a text tail can follow the words: packed into further words here, or
 * written as hexadecimal digits and plain text where TextLines puts the line into its file.
 */
#include "shipai/BehaviourLines.h"

#include "foundation/File.h"
#include "shipai/PidController.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void BehaviourLines::point(const float p[3]) {
    static_assert(sizeof(float) == sizeof(int32_t), "a float goes as its bits");
    copy(p, 3);
}

// At least doubles, so growing stays rare. Resizing can move the storage, so base and capacity
// must be taken again.
void BehaviourLines::grow(std::size_t least) {
    buffer.resize(std::max(buffer.size() * 2, least + 256));
    base = buffer.data();
    capacity = buffer.size();
}

// Writes the byte count, then the bytes in whole words: 5 bytes take (5 + 3) / 4 = 2. The last
// word is zeroed first, so its spare bytes hold no leftovers.
void BehaviourLines::pack(const uint8_t* p, std::size_t n) {
    const std::size_t words = (n + 3) / 4;
    room(1 + words);
    base[used++] = int32_t(n);
    if (words)
        base[used + words - 1] = 0;
    std::memcpy(base + used, p, n);
    used += words;
}

void BehaviourLines::packExtras() {
    if (hasBytes && !bytes.empty())
        pack(bytes.data(), bytes.size());
    if (hasTail)
        pack(reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
}

void TextLines::line() {
    static const char digits[] = "0123456789abcdef";
    s = "\t\t";
    s += current;
    char text[16];
    for (std::size_t i = 0; i < lineCount(); ++i) {
        std::snprintf(text, sizeof text, " %d", lineWords()[i]);
        s += text;
    }
    if (hasBytes && !bytes.empty()) {
        s += ' ';
        for (uint8_t b : bytes) {
            s += digits[b >> 4];
            s += digits[b & 15];
        }
    }
    if (hasTail)
        s += ' ' + tail;
    file->putLine(s.c_str());
}

void pidLine(BehaviourLines& out, const char* key, const PidController& pid) {
    out.start(key);
    out.ints({pid.newest, pid.previous, pid.count, FloatBits::signedOf(pid.integral)});
    out.copy(pid.values, sizeof pid.values / sizeof pid.values[0]);
    out.copy(pid.timeSteps, sizeof pid.timeSteps / sizeof pid.timeSteps[0]);
    out.end();
}
