/*
 * Holds numbers that grow with a level, as well as yes/no values and flag bits, and reads them
 * from text lines. init fixes the kind, on which load and levelAndModify then switch. loadFields
 * finds the field by the first word of a line and leaves the line to load. Loading sets base and
 * growth; at a level of 0 or more, levelAndModify works out the result from base, growth and
 * bonuses without changing them, so it can be repeated for a new level.
 */
#include "foundation/Field.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Lines of a file hold at most 999 characters.
const int LINE_CHARS = 999;
// Percent growth is stepped once a level; a level beyond this is not stepped further.
const long MAX_PERCENT_STEPS = 1000000;

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. Converting NaN or a value beyond the int
// range is undefined in C++, hence 0 for NaN and the nearest limit for the rest.
int32_t truncateToInt(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return (int32_t)-2147483647 - 1;
    return (int32_t)v;
}

// The product of two 32-bit integers as the 32-bit machine gives it.
int32_t mul32(int32_t a, int32_t b) {
    // Unsigned arithmetic wraps where signed overflow would be undefined. Only the low 32 bits
    // remain: 65536 * 65536 gives 0.
    return (int32_t)(uint32_t)((uint64_t)(int64_t)a * (uint64_t)(int64_t)b);
}

float number(const char* token) {
    return token ? (float)std::atof(token) : 0.0f;
}

// The growth mode of a token; NO_GROWTH for a missing token, a comment or any other word.
int32_t modeOf(const char* token) {
    if (!token)
        return Field::NO_GROWTH;
    if (LineTokens::sameNoCase(token, "additive"))
        return Field::ADDITIVE;
    if (LineTokens::sameNoCase(token, "percent"))
        return Field::PERCENT;
    return Field::NO_GROWTH;
}

// How often percent growth is applied: once for each whole number 1, 2, ... up to c rounded up.
long percentSteps(float c) {
    // Written as a negated test so that NaN also gives no steps.
    if (!(c > 0))
        return 0;
    double steps = std::ceil((double)c);
    // Compared as a double before the cast, because a huge or infinite count would not fit a long.
    // A c of 2.5 gives 3 steps.
    return steps > MAX_PERCENT_STEPS ? MAX_PERCENT_STEPS : (long)steps;
}

// Additive growth uses c as it is, fractions and negatives included; percent growth compounds in
// whole steps. From base 100 with growth 10 and c = 2, additive gives 120 and percent 110, then
// 121.
float grownFloat(float base, float growth, int32_t mode, float c) {
    if (mode == Field::ADDITIVE)
        return c * growth + base;
    if (mode == Field::PERCENT) {
        double v = base;
        for (long i = percentSteps(c); i > 0; --i)
            v = v + v * growth / 100.0;
        return (float)v;
    }
    return base;
}

} // namespace

Field::Field() : kind(RANGE) {
    std::memset(&range, 0, sizeof range);
}

void Field::init(int32_t newKind, float v) {
    kind = newKind;
    switch (kind) {
    case INT:
        std::memset(&integer, 0, sizeof integer);
        integer.base = truncateToInt(v);
        break;
    case FLOAT:
        std::memset(&real, 0, sizeof real);
        real.base = v;
        break;
    case YES_NO:
        yesNo = v != 0;
        break;
    case RANGE:
        std::memset(&range, 0, sizeof range);
        // Only the lower bound takes v; the upper one is left at 0.
        range.min = v;
        break;
    case FLAGS:
        flags = truncateToInt(v);
        break;
    default:
        break;
    }
}

void Field::load(File* file, const char* name, LoadType type) {
    if (!file)
        return;
    // The line is used up even when its name does not match or the type is not LOAD_VALUES; the
    // field then keeps its values.
    const char* line = file->getLine(false);
    if (!line)
        return;
    LineTokens tokens(line, LINE_CHARS);
    if (!LineTokens::sameNoCase(tokens.next(), name) || type != LOAD_VALUES)
        return;
    switch (kind) {
    case INT: {
        // This clears the bonuses and the levelled value too, so levelAndModify must run before
        // the value is read. The tokens follow in fixed order: base, mode, growth. With 10,
        // additive and 3, level 4 gives 19.
        std::memset(&integer, 0, sizeof integer);
        integer.base = truncateToInt(number(tokens.next()));
        integer.mode = modeOf(tokens.next());
        if (integer.mode != NO_GROWTH)
            integer.growth = truncateToInt(number(tokens.next()));
        break;
    }
    case FLOAT: {
        std::memset(&real, 0, sizeof real);
        real.base = number(tokens.next());
        real.mode = modeOf(tokens.next());
        if (real.mode != NO_GROWTH)
            real.growth = number(tokens.next());
        break;
    }
    case YES_NO:
        yesNo = LineTokens::sameNoCase(tokens.next(), "yes");
        break;
    case RANGE: {
        // the growth and the results survive a reload; the bonuses do not
        float growthMin = range.growthMin, growthMax = range.growthMax;
        float valueMin = range.valueMin, valueMax = range.valueMax;
        std::memset(&range, 0, sizeof range);
        range.growthMin = growthMin;
        range.growthMax = growthMax;
        range.valueMin = valueMin;
        range.valueMax = valueMax;
        range.min = number(tokens.next());
        range.max = number(tokens.next());
        range.mode = modeOf(tokens.next());
        // Without a growth mode the carried-over growth stays stored, but grownFloat does not use
        // it.
        if (range.mode != NO_GROWTH) {
            range.growthMin = number(tokens.next());
            range.growthMax = number(tokens.next());
        }
        break;
    }
    case FLAGS: {
        flags = 0;
        // a token that starts a "//" comment ends the values
        for (const char* t = tokens.next(); t && std::strncmp(t, "//", 2) != 0; t = tokens.next()) {
            // Numbers are combined bit by bit: 1 | 4 gives 5, and repeating a number changes
            // nothing. A word that is no number adds 0.
            if (std::strcmp(t, "|") != 0)
                flags |= (int32_t)std::strtol(t, nullptr, 10);
        }
        break;
    }
    default:
        break;
    }
}

int Field::loadFields(File* file, Field* fields, int count, const char* const* names, LoadType type) {
    int read = 0;
    if (!file || !fields || !names)
        return 0;
    // count limits the lines taken, not the distinct fields: a name given twice is loaded twice,
    // the later line winning, and uses up two.
    while (read < count) {
        const char* line = file->getLine(false);
        if (!line)
            break;
        LineTokens tokens(line, LINE_CHARS);
        const char* token = tokens.next();
        if (!token)
            token = "";
        int match = -1;
        for (int i = 0; i < count && match < 0; ++i) {
            if (names[i] && std::strcmp(names[i], token) == 0)
                match = i;
        }
        // load fetches its line itself, so the line looked at here goes back first. When the loop
        // stops on a name it does not know, that line is left for the caller.
        file->ungetLine();
        if (match < 0) {
            // A closing brace ends the block quietly; any other unknown word, or a line without
            // one, shows a message and ends it as well.
            if (!LineTokens::sameNoCase(token, "}")) {
                char text[1400];
                std::snprintf(text, sizeof text, "In file: %s\nfield name: \"%s\" not recognized!",
                              file->getName(), token);
                platform::showMessageBox(text, "Error loading field!", MB_OK | MB_ICONERROR);
            }
            break;
        }
        fields[match].load(file, names[match], type);
        ++read;
    }
    return read;
}

void Field::levelAndModify(float level) {
    // A negative level is a request to drop the bonuses. The last result stays until the next call
    // with a level of 0 or more.
    if (level < 0) {
        switch (kind) {
        case INT:
            integer.modPercent = 0;
            integer.modAdd = 0;
            break;
        case FLOAT:
            real.modPercent = 0;
            real.modAdd = 0;
            break;
        case RANGE:
            range.modPercentMin = range.modPercentMax = 0;
            range.modAddMin = range.modAddMax = 0;
            break;
        default:
            break;
        }
        return;
    }
    // Level 1 is the base itself; level 3 means two steps of growth.
    const float c = level - 1;
    switch (kind) {
    case INT: {
        int32_t v = integer.base;
        if (integer.mode == ADDITIVE) {
            v = truncateToInt(c * (float)integer.growth + (float)integer.base);
        } else if (integer.mode == PERCENT) {
            // Each step is cut to an int before the next: base 15 with 10 percent at level 3 goes
            // 16, then 17, where the FLOAT kind reaches about 18.15.
            for (long i = percentSteps(c); i > 0; --i)
                v = truncateToInt((float)mul32(v, integer.growth) / 100.0f + (float)v);
        }
        // The percent bonus applies to the grown value, not to the added bonus: 17 with 50 percent
        // and 2 added gives 27.5, cut to 27.
        integer.value =
            truncateToInt((float)mul32(v, integer.modPercent) / 100.0f + (float)integer.modAdd + (float)v);
        break;
    }
    case FLOAT: {
        float v = grownFloat(real.base, real.growth, real.mode, c);
        real.value = v + (real.modPercent * v / 100.0f + real.modAdd);
        break;
    }
    case RANGE: {
        // Both ends share the mode and c but have their own growth and bonuses; nothing here keeps
        // the lower end below the upper.
        float lo = grownFloat(range.min, range.growthMin, range.mode, c);
        float hi = grownFloat(range.max, range.growthMax, range.mode, c);
        range.valueMin = lo + (range.modPercentMin * lo / 100.0f + range.modAddMin);
        range.valueMax = hi + (range.modPercentMax * hi / 100.0f + range.modAddMax);
        break;
    }
    default:
        break;
    }
}

// A negative level therefore clears the bonuses of the whole array.
void Field::levelAll(Field* fields, int count, float level) {
    for (int i = 0; i < count; ++i)
        fields[i].levelAndModify(level);
}
