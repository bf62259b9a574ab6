#include "shipai/BehaviourLines.h"

#include "foundation/File.h"
#include "shipai/PidController.h"
#include "foundation/FloatBits.h"

#include <cstdio>

void BehaviourLines::point(const float p[3]) {
    ints({FloatBits::signedOf(p[0]), FloatBits::signedOf(p[1]), FloatBits::signedOf(p[2])});
}

void TextLines::line() {
    static const char digits[] = "0123456789abcdef";
    s = "\t\t";
    s += current;
    char text[16];
    for (int32_t w : words) {
        std::snprintf(text, sizeof text, " %d", w);
        s += text;
    }
    if (!bytes.empty()) {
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
    for (float x : pid.values)
        out.ints({FloatBits::signedOf(x)});
    for (float x : pid.timeSteps)
        out.ints({FloatBits::signedOf(x)});
    out.end();
}
