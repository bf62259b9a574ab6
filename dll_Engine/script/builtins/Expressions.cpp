// The engine's value-returning script functions: conversions, comparisons,
// arithmetic, vectors, random numbers, logic, strings, the game time and
// queries on single entities. Each writes its result and touches nothing
// else of the action.
#include "script/builtins/Builtins.h"
#include "script/builtins/BuiltinSteps.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Type.h"
#include "world/Entity.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using steps::get;
using steps::put;

namespace {

// Computes script expressions: each handler reads its arguments from the block at fixed byte
// offsets, 4 bytes for a number or truth value, 8 for an entity handle, 12 for a vector and 256
// for a string, and writes the answer to the result slot within the same call. And and Or differ
// in having their second argument evaluated on demand. Some handlers leave the slot unwritten when
// they have no answer, such as for a missing random generator. bindExpressions ties the handlers
// to their function names and must run before And or Or is evaluated.
const int STRING = 256;
// An absolute tolerance, not scaled to the operands. It is also the length below which a vector
// has no usable direction.
const float EPSILON = 1e-6f;

// A string parameter, never read past its 256 bytes.
void readString(const void* params, int offset, char* out) {
    // out needs STRING bytes. An unterminated argument is cut at 255 characters, so callers can
    // use the C string functions on the copy.
    const char* s = static_cast<const char*>(params) + offset;
    std::size_t n = strnlen(s, STRING - 1);
    std::memcpy(out, s, n);
    out[n] = 0;
}

// Results longer than 255 characters are cut without a report, which keeps text and terminator
// inside a 256-byte slot.
void putString(void* result, const char* text) {
    char* out = static_cast<char*>(result);
    std::size_t n = strnlen(text, STRING - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

void putBool(void* result, bool v) {
    put<int32_t>(result, v ? 1 : 0);
}

void putPoint(void* result, float x, float y, float z) {
    const float p[3] = {x, y, z};
    std::memcpy(result, p, sizeof p);
}

void getPoint(const void* params, int offset, float* out) {
    std::memcpy(out, static_cast<const char*>(params) + offset, 3 * sizeof(float));
}

float norm(float x, float y, float z) {
    const float sum = x * x + y * y + z * z;
    return std::sqrt(sum);
}

// Null while there is no framework. The random functions then return without writing a result.
Random* generator() {
    return Framework::framework ? Framework::framework->random : nullptr;
}

// ---- conversions ----

void floatFromInt(Action*, void* r, void* p) {
    // Above 16777216 a float cannot hold every integer, so 16777217 comes out as 16777216.
    put<float>(r, float(get<int32_t>(p, 0)));
}

// Only a plain decimal number (sign, digits, a "." and an exponent) is
// read: no hexadecimal forms, no "inf" or "nan".
void floatFromString(Action*, void* r, void* p) {
    // Finds the end of the number first and hands only that stretch to strtod. "-1.5e2abc" is cut
    // to "-1.5e2" and gives -150, while "0x10" stops at the x and gives 0, where strtod alone
    // would read 16.
    char text[STRING];
    readString(p, 0, text);
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        ++s;
    const char* q = s;
    if (*q == '+' || *q == '-')
        ++q;
    // Digits before and after the point count together, so ".5" and "5." are both numbers, but "."
    // or "-" alone gives 0.
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*q)))
        ++q, ++digits;
    if (*q == '.') {
        ++q;
        while (std::isdigit(static_cast<unsigned char>(*q)))
            ++q, ++digits;
    }
    if (digits == 0) {
        put<float>(r, 0.0f);
        return;
    }
    if (*q == 'e' || *q == 'E') {
        // The exponent is taken only if a digit follows it. In "3e+" the scan goes back to before
        // the e and the result is 3.
        const char* e = q + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e)))
                ++e;
            q = e;
        }
    }
    std::string number(s, std::size_t(q - s));
    put<float>(r, float(std::strtod(number.c_str(), nullptr)));
}

void intFromFloat(Action*, void* r, void* p) {
    put<int32_t>(r, steps::truncate(get<float>(p, 0)));
}

void intFromString(Action*, void* r, void* p) {
    char text[STRING];
    readString(p, 0, text);
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        ++s;
    // Read in 64 bits and then clamped, so "3000000000" gives 2147483647 instead of wrapping.
    // Reading stops at the first character that is no digit: "12abc" gives 12, and text without a
    // number gives 0.
    long long v = std::strtoll(s, nullptr, 10);
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    put<int32_t>(r, int32_t(v));
}

// IntFromEnum and ComponentX: the first word of the block.
void firstWord(Action*, void* r, void* p) {
    // The bits are copied unchanged, which is why a float component can pass through an integer
    // read without being converted.
    put<int32_t>(r, get<int32_t>(p, 0));
}

void boolFromString(Action*, void* r, void* p) {
    char text[STRING];
    readString(p, 0, text);
    // Accepts exactly "true" in upper or lower case. The loop stops at the end of a shorter text
    // because its terminator matches no letter, and the final test turns away longer ones such as
    // "truest". Anything else counts as false.
    const char* want = "true";
    std::size_t i = 0;
    while (want[i] && std::tolower(static_cast<unsigned char>(text[i])) == want[i])
        ++i;
    putBool(r, want[i] == 0 && text[i] == 0);
}

void stringFromInt(Action*, void* r, void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", get<int32_t>(p, 0));
    putString(r, text);
}

void stringFromFloat(Action*, void* r, void* p) {
    char text[STRING];
    // Six decimals are written, so 0.5 becomes "0.500000". The largest float has 39 digits before
    // the point and still fits easily.
    std::snprintf(text, sizeof text, "%f", double(get<float>(p, 0)));
    putString(r, text);
}

void stringFromBool(Action*, void* r, void* p) {
    putString(r, get<int32_t>(p, 0) ? "true" : "false");
}

void stringOfType(int typeId, void* r, void* p) {
    // The buffer starts out zeroed, so an unknown type yields an empty string. The last byte is
    // cleared again after toString so that putString finds an end.
    char text[Type::TEXT_SIZE] = {};
    if (Type* t = Type::getType(typeId))
        t->toString(0, p, text, false);
    text[Type::TEXT_SIZE - 1] = 0;
    putString(r, text);
}

void stringFromReference(Action*, void* r, void* p) {
    stringOfType(Type::REFERENCE, r, p);
}

void stringFromResource(Action*, void* r, void* p) {
    stringOfType(Type::RESOURCE, r, p);
}

// ---- comparisons and logic ----

void stringEqual(Action*, void* r, void* p) {
    // The second string begins at byte 256, however short the first one is. Case matters here,
    // unlike in boolFromString.
    char a[STRING], b[STRING];
    readString(p, 0, a);
    readString(p, STRING, b);
    putBool(r, std::strcmp(a, b) == 0);
}

void wordEqual(Action*, void* r, void* p) {
    // Compares 32 bits as they stand, which suits integers, truth values and enumeration values
    // alike. Floats go through floatEqual instead. Two different nonzero words are unequal even
    // where both would count as true.
    putBool(r, get<int32_t>(p, 0) == get<int32_t>(p, 4));
}

void intLesser(Action*, void* r, void* p) {
    putBool(r, get<int32_t>(p, 0) < get<int32_t>(p, 4));
}

void intGreater(Action*, void* r, void* p) {
    putBool(r, get<int32_t>(p, 0) > get<int32_t>(p, 4));
}

void floatLesser(Action*, void* r, void* p) {
    putBool(r, get<float>(p, 0) < get<float>(p, 4));
}

void floatGreater(Action*, void* r, void* p) {
    putBool(r, get<float>(p, 0) > get<float>(p, 4));
}

void floatEqual(Action*, void* r, void* p) {
    // The sum 0.1 + 0.2 equals 0.3 here because rounding error lies far below the tolerance. From
    // 16 upward neighbouring floats are at least 0.0000019 apart, so there only identical values
    // pass. A NaN on either side gives false.
    const float d = get<float>(p, 0) - get<float>(p, 4);
    const float a = std::fabs(d);
    putBool(r, a <= EPSILON);
}

void notHandler(Action*, void* r, void* p) {
    putBool(r, get<int32_t>(p, 0) == 0);
}

// condition2 is evaluated only when condition1 does not decide.
int andId = -1, orId = -1;

void andHandler(Action* a, void* r, void* p) {
    // A false first condition settles the answer, so the second expression is not evaluated and
    // its errors or random draws do not happen.
    if (!get<int32_t>(p, 0)) {
        putBool(r, false);
        return;
    }
    // Until this call the second argument has not been evaluated. evalLate places it in the block
    // at offset 4, from where it is passed on as it is, without being reduced to 0 or 1.
    steps::evalLate(a, andId, static_cast<unsigned char*>(p), 1);
    put<int32_t>(r, get<int32_t>(p, 4));
}

void orHandler(Action* a, void* r, void* p) {
    // The mirror image of andHandler: any nonzero first condition decides and gives exactly 1,
    // while a zero one hands the answer to the second.
    if (get<int32_t>(p, 0)) {
        putBool(r, true);
        return;
    }
    steps::evalLate(a, orId, static_cast<unsigned char*>(p), 1);
    put<int32_t>(r, get<int32_t>(p, 4));
}

// The two handles take 8 bytes each with the id as second word, hence offsets 4 and 12. No entity
// is looked up, so handles of removed entities can be compared too.
void entityEqual(Action*, void* r, void* p) {
    // Handles are equal by id; the slot index does not count.
    putBool(r, get<int32_t>(p, 4) == get<int32_t>(p, 12));
}

// ---- arithmetic and random numbers ----

void floatAbs(Action*, void* r, void* p) {
    put<float>(r, std::fabs(get<float>(p, 0)));
}

void sum(Action*, void* r, void* p) {
    put<float>(r, get<float>(p, 0) + get<float>(p, 4));
}

void intSum(Action*, void* r, void* p) {
    // Added as unsigned because signed overflow is undefined in C++. The sum wraps around:
    // 2147483647 + 1 gives -2147483648.
    put<int32_t>(r, int32_t(uint32_t(get<int32_t>(p, 0)) + uint32_t(get<int32_t>(p, 4))));
}

void randomFloat(Action*, void* r, void* p) {
    // Every draw moves the shared generator on, so an added or dropped call changes the numbers
    // that later draws receive.
    if (Random* g = generator())
        put<float>(r, g->genFloat(get<float>(p, 0)));
}

void product(Action*, void* r, void* p) {
    put<float>(r, get<float>(p, 0) * get<float>(p, 4));
}

void intProduct(Action*, void* r, void* p) {
    // Wraps like intSum and keeps the low 32 bits: 65536 times 65536 gives 0.
    put<int32_t>(r, int32_t(uint32_t(get<int32_t>(p, 0)) * uint32_t(get<int32_t>(p, 4))));
}

void intMinus(Action*, void* r, void* p) {
    // Subtracting from an unsigned zero avoids the overflow of negating the smallest integer,
    // which comes out unchanged.
    put<int32_t>(r, int32_t(0u - uint32_t(get<int32_t>(p, 0))));
}

void quotient(Action* a, void* r, void* p) {
    const float d = get<float>(p, 4);
    // Negative zero compares equal to zero and is caught as well. The script gets an error report
    // and a result of 0 rather than an infinity.
    if (d == 0.0f) {
        a->reportError(Func::getFuncId("Quotient"), Func::DIVIDE_BY_ZERO);
        put<float>(r, 0.0f);
        return;
    }
    put<float>(r, get<float>(p, 0) / d);
}

void minus(Action*, void* r, void* p) {
    put<float>(r, -get<float>(p, 0));
}

// A range of 0 draws one step and gives 0 (the generator's own rule), the
// same on every machine.
void randomInt(Action*, void* r, void* p) {
    if (Random* g = generator())
        put<int32_t>(r, g->genLong(get<int32_t>(p, 0)));
}

// ---- vectors ----

void componentY(Action*, void* r, void* p) {
    put<float>(r, get<float>(p, 4));
}

void componentZ(Action*, void* r, void* p) {
    put<float>(r, get<float>(p, 8));
}

void vectorZero(Action*, void* r, void*) {
    putPoint(r, 0.0f, 0.0f, 0.0f);
}

void vectorFromComponents(Action*, void* r, void* p) {
    putPoint(r, get<float>(p, 0), get<float>(p, 4), get<float>(p, 8));
}

void vectorRandom(Action*, void* r, void* p) {
    Random* g = generator();
    if (!g)
        return;
    // The vector is drawn into a local array and then copied to the result slot in one piece.
    float v[3];
    g->genVec(-get<float>(p, 0), v);
    putPoint(r, v[0], v[1], v[2]);
}

void vectorSum(Action*, void* r, void* p) {
    float a[3], b[3];
    getPoint(p, 0, a);
    // Vectors are three packed floats, so the second one starts at byte 12. In vectorScaled the
    // factor sits at that same offset.
    getPoint(p, 12, b);
    putPoint(r, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}

void vectorScaled(Action*, void* r, void* p) {
    float a[3];
    getPoint(p, 0, a);
    const float k = get<float>(p, 12);
    putPoint(r, a[0] * k, a[1] * k, a[2] * k);
}

void vectorPerComponentProduct(Action*, void* r, void* p) {
    float a[3], b[3];
    getPoint(p, 0, a);
    getPoint(p, 12, b);
    // The result is a vector, not a dot product: (1,2,3) and (4,5,6) give (4,10,18).
    putPoint(r, a[0] * b[0], a[1] * b[1], a[2] * b[2]);
}

void vectorNorm(Action*, void* r, void* p) {
    float a[3];
    getPoint(p, 0, a);
    put<float>(r, norm(a[0], a[1], a[2]));
}

void vectorNormalized(Action*, void* r, void* p) {
    float a[3];
    getPoint(p, 0, a);
    const float length = norm(a[0], a[1], a[2]);
    // Written as a negation so that a NaN length is turned away along with one that is too short.
    // The result slot is then left as it was.
    if (!(length > EPSILON))
        return;
    // For (3,0,4) the length is 5 and k is 0.2, which gives (0.6,0,0.8).
    const float k = 1.0f / length;
    putPoint(r, a[0] * k, a[1] * k, a[2] * k);
}

void pointToPointDistance(Action*, void* r, void* p) {
    float a[3], b[3];
    getPoint(p, 0, a);
    getPoint(p, 12, b);
    put<float>(r, norm(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
}

// ---- strings and game state ----

void stringConcat(Action*, void* r, void* p) {
    char a[STRING], b[STRING], joined[512];
    readString(p, 0, a);
    readString(p, STRING, b);
    // Two strings of at most 255 characters fit in 512 bytes, so nothing is lost while joining.
    // putString then cuts the result: 200 and 100 characters leave the first string whole and 55
    // characters of the second.
    std::snprintf(joined, sizeof joined, "%s%s", a, b);
    putString(r, joined);
}

void stringConcat3(Action*, void* r, void* p) {
    char a[STRING], b[STRING], c[STRING], joined[768];
    readString(p, 0, a);
    readString(p, STRING, b);
    readString(p, 2 * STRING, c);
    // Three full strings need 766 bytes including the terminator. As with two, the cut to 255
    // characters comes afterwards.
    std::snprintf(joined, sizeof joined, "%s%s%s", a, b, c);
    putString(r, joined);
}

void gameTime(Action*, void* r, void*) {
    const Framework* fw = Framework::framework;
    if (!fw)
        return;
    // The time is derived from the tick count and not from a clock, so it stands still within a
    // tick: 100 ticks of length 0.05 give 5.
    const float ticks = float(fw->getTickCount());
    put<float>(r, ticks * fw->getTickLength());
}

// ---- entity queries ----

// The entity of the handle at offset; reports a missing one with the
// function's id.
Entity* entityOrReport(Action* a, const void* p, int offset, const char* func) {
    // The name is turned into an id only when the entity is missing. It has to be the name under
    // which the calling handler is bound, or the report would blame another function.
    Entity* e = steps::entityAt(static_cast<const char*>(p) + offset);
    if (!e)
        a->reportError(Func::getFuncId(func), Func::NONEXISTANT_ENTITY);
    return e;
}

void entityToEntityDistance(Action* a, void* r, void* p) {
    Entity* e1 = entityOrReport(a, p, 0, "EntityToEntityDistance");
    // The second handle is looked up only if the first names an entity, so one call reports at
    // most one error. No distance is written when either is missing.
    Entity* e2 = e1 ? entityOrReport(a, p, 8, "EntityToEntityDistance") : nullptr;
    if (!e1 || !e2)
        return;
    float x[3] = {0.0f, 0.0f, 0.0f}, y[3] = {0.0f, 0.0f, 0.0f};
    e1->getPosition(x, 1);
    e2->getPosition(y, 1);
    put<float>(r, norm(x[0] - y[0], x[1] - y[1], x[2] - y[2]));
}

void ownerOfEntity(Action* a, void* r, void* p) {
    Entity* e = entityOrReport(a, p, 0, "OwnerOfEntity");
    // A missing entity gives -1 in addition to the report.
    put<int32_t>(r, e ? e->getPlayer() : -1);
}

void ownerOfEntityIs(Action* a, void* r, void* p) {
    Entity* e = entityOrReport(a, p, 0, "OwnerOfEntityIs");
    // Testing e first keeps a missing entity from matching a player argument of -1.
    putBool(r, e && e->getPlayer() == get<int32_t>(p, 8));
}

void prototypeOfEntityIs(Action* a, void* r, void* p) {
    Entity* e = entityOrReport(a, p, 0, "PrototypeOfEntityIs");
    bool same = false;
    Type* t = Type::getType(Type::PROTOTYPE);
    // A missing entity, type or element leaves the answer false.
    const EnumElement* element = e && t ? t->elements.findByValue(get<int32_t>(p, 8)) : nullptr;
    if (element) {
        const char* slash = std::strrchr(element->name, '/');
        // Element names may carry a folder, but the entity's prototype name is compared with the
        // last part alone: "units/tank" matches "tank". Case matters.
        same = std::strcmp(e->getProtoName(), slash ? slash + 1 : element->name) == 0;
    }
    putBool(r, same);
}

void typeOfEntityIs(Action* a, void* r, void* p) {
    Entity* e = entityOrReport(a, p, 0, "TypeOfEntityIs");
    // Types are bit masks, and one shared bit is enough: a type of 6 tested against 4 is true,
    // against 1 false.
    putBool(r, e && (e->getType() & uint32_t(get<int32_t>(p, 8))) != 0);
}

void isInsideRange(Action* a, void* r, void* p) {
    Entity* e1 = entityOrReport(a, p, 0, "IsInsideRange");
    // The range stands between the two handles, at byte 8, so the second handle begins at 12. Both
    // are looked up regardless, so two missing entities give two reports.
    Entity* e2 = entityOrReport(a, p, 12, "IsInsideRange");
    if (!e1 || !e2)
        return;
    float x[3] = {0.0f, 0.0f, 0.0f}, y[3] = {0.0f, 0.0f, 0.0f};
    e1->getPosition(x, 1);
    e2->getPosition(y, 1);
    const float dx = x[0] - y[0], dy = x[1] - y[1], dz = x[2] - y[2];
    const float range = get<float>(p, 8);
    const float squared = dx * dx + dy * dy + dz * dz;
    // Comparing squares saves the square root. The border itself is outside: at offsets of 3 and 4
    // the squared distance is 25, so a range of 5 gives false and a range of 6 gives true.
    putBool(r, range * range > squared);
}

void entityRadius(Action* a, void* r, void* p) {
    Entity* e = entityOrReport(a, p, 0, "EntityRadius");
    put<float>(r, e ? e->getRadius() : 0.0f);
}

void entityPosition(Action* a, void* r, void* p) {
    Entity* e = entityOrReport(a, p, 0, "EntityPosition");
    // Starting from zeros gives a missing entity the origin as its position, after the report.
    float x[3] = {0.0f, 0.0f, 0.0f};
    if (e)
        e->getPosition(x, 1);
    putPoint(r, x[0], x[1], x[2]);
}

void entityExists(Action*, void* r, void* p) {
    // The one entity query here that stays silent about a missing entity, so a script can ask it
    // before using those that report one.
    putBool(r, steps::entityAt(p) != nullptr);
}

void instanceName(Action* a, void* r, void* p) {
    Entity* e = entityOrReport(a, p, 0, "InstanceName");
    putString(r, e ? e->getInstanceName() : "");
}

// Each name must be that of a script function. firstWord appears twice, for IntFromEnum and
// ComponentX, and wordEqual serves both BoolEqual and IntEqual.
const steps::Binding BINDINGS[] = {
    {"FloatFromInt", floatFromInt},
    {"FloatFromString", floatFromString},
    {"IntFromFloat", intFromFloat},
    {"IntFromString", intFromString},
    {"IntFromEnum", firstWord},
    {"BoolFromString", boolFromString},
    {"StringFromInt", stringFromInt},
    {"StringFromFloat", stringFromFloat},
    {"StringFromBool", stringFromBool},
    {"StringFromReference", stringFromReference},
    {"StringFromResource", stringFromResource},
    {"StringEqual", stringEqual},
    {"BoolEqual", wordEqual},
    {"IntLesser", intLesser},
    {"IntGreater", intGreater},
    {"IntEqual", wordEqual},
    {"FloatLesser", floatLesser},
    {"FloatGreater", floatGreater},
    {"FloatEqual", floatEqual},
    {"FloatAbs", floatAbs},
    {"Sum", sum},
    {"IntSum", intSum},
    {"RandomFloat", randomFloat},
    {"Product", product},
    {"IntProduct", intProduct},
    {"IntMinus", intMinus},
    {"Quotient", quotient},
    {"Minus", minus},
    {"ComponentX", firstWord},
    {"ComponentY", componentY},
    {"ComponentZ", componentZ},
    {"VectorZero", vectorZero},
    {"VectorFromComponents", vectorFromComponents},
    {"VectorRandom", vectorRandom},
    {"VectorSum", vectorSum},
    {"VectorScaled", vectorScaled},
    {"VectorPerComponentProduct", vectorPerComponentProduct},
    {"VectorNorm", vectorNorm},
    {"VectorNormalized", vectorNormalized},
    {"PointToPointDistance", pointToPointDistance},
    {"EntityToEntityDistance", entityToEntityDistance},
    {"StringConcat", stringConcat},
    {"StringConcat3", stringConcat3},
    {"Not", notHandler},
    {"And", andHandler},
    {"Or", orHandler},
    {"OwnerOfEntity", ownerOfEntity},
    {"OwnerOfEntityIs", ownerOfEntityIs},
    {"PrototypeOfEntityIs", prototypeOfEntityIs},
    {"TypeOfEntityIs", typeOfEntityIs},
    {"IsInsideRange", isInsideRange},
    {"GameTime", gameTime},
    {"EntityRadius", entityRadius},
    {"EntityPosition", entityPosition},
    {"EntityEqual", entityEqual},
    {"EntityExists", entityExists},
    {"InstanceName", instanceName},
    {"RandomInt", randomInt},
};

// The equality rows of the word-valued types share one handler.
const int FIRST_WORD_EQUAL = 298, LAST_WORD_EQUAL = 367;

} // namespace

void bindExpressions() {
    // Looked up before the handlers are bound, because And and Or pass these ids to evalLate and
    // would otherwise still hand it -1.
    andId = Func::getFuncId("And");
    orId = Func::getFuncId("Or");
    steps::bindAll(BINDINGS, int(sizeof BINDINGS / sizeof BINDINGS[0]));
    // Both ends are included, which makes 70 functions. They are found by id and registered under
    // the name each one carries, so every id in the range has to belong to a function whose two
    // arguments are single words.
    for (int id = FIRST_WORD_EQUAL; id <= LAST_WORD_EQUAL; ++id)
        Func::registerPtr(Func::getFunc(id)->name, wordEqual);
}
