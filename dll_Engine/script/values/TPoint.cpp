/*
 * Stores points as text without losing a bit and shows them rounded to two decimals. The file form
 * prints each float's bits as an integer, so toString is for display and its output is not what
 * loadValue expects. Creation and deletion go through the plain-value helpers, since a point owns
 * nothing.
 */
#include "script/values/TPoint.h"

#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "script/values/VPoint.h"
#include "script/values/ValueLines.h"
#include "foundation/FloatBits.h"

#include <cstdio>
#include <cstring>

namespace {

const VPoint& point(const void* value) {
    return *static_cast<const VPoint*>(value);
}

} // namespace

bool TPoint::loadValue(void* value, File* file) {
    const char* line = file ? file->getLine() : nullptr;
    if (!line)
        return false;
    float v[3] = {};
    // The line is parsed into a local array first, so a line that fails leaves the point as it
    // was.
    if (!parseVector3(v, line, true))
        return false;
    VPoint& p = *static_cast<VPoint*>(value);
    p.x = v[0];
    p.y = v[1];
    p.z = v[2];
    return true;
}

void TPoint::saveValue(const void* value, File* file, int indent) {
    char text[64];
    const VPoint& p = point(value);
    // The point (1, 0, -2) is written as "1065353216 0 -1073741824". Three numbers of at most 11
    // characters, two blanks and the terminator fit easily in the 64 bytes.
    std::snprintf(text, sizeof text, "%d %d %d", FloatBits::signedOf(p.x), FloatBits::signedOf(p.y),
                  FloatBits::signedOf(p.z));
    valuelines::putIndented(file, indent, text);
}

void TPoint::toString(const void* value, char* text, bool) {
    const VPoint& p = point(value);
    std::snprintf(text, TEXT_SIZE, "%.2f %.2f %.2f", double(p.x), double(p.y), double(p.z));
}

void* TPoint::newValue(void* where) {
    return newPlainValue(where);
}

void TPoint::deleteValue(void* value, bool release) {
    deletePlainValue(value, release);
}

void TPoint::initValue(void* value) {
    static_cast<VPoint*>(value)->assign(nullptr);
}

void TPoint::assignValue(void* value, const void* source) {
    static_cast<VPoint*>(value)->assign(static_cast<const VPoint*>(source));
}

// Compares as floats, not bits: 0.0 equals -0.0, although the two are saved differently, and a
// point holding a NaN does not equal itself.
bool TPoint::valueEqual(const void* a, const void* b) {
    const VPoint& p = point(a);
    const VPoint& q = point(b);
    return p.x == q.x && p.y == q.y && p.z == q.z;
}
