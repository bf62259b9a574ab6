/*
 * Keeps a body's motion as previous, current and next records. Updates write the next record from
 * the current one, settle() moves the three names on by one record for each owed tick, and the
 * interpolating getters blend previous and current by the time in tick. The records can also be
 * written as text by save() and rebuilt from its numbers by the text constructor.
 */
#include "graphics/physics/TickPhysicsObject.h"

#include "foundation/math/GeomRoutines.h"
#include "foundation/math/MathConst.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "foundation/FloatBits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const float RAD_TO_DEG = 57.295776f;
// Numbers of one record in the physics-state text.
const int RECORD_NUMBERS = 14;

void lerp3(float* out, const float* a, const float* b, float t) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

bool isSeparator(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == ')' || c == '(' || c == ',';
}

// Up to count numbers of the text, floats or bit patterns; the rest 0.
void readNumbers(const char* text, bool integerForm, float* out, int count) {
    // The text is copied because tokens are cut in place with a zero byte. Any word takes up a
    // number's place, so the text must start after the physicsState word that save() writes.
    std::string s = text ? text : "";
    char* p = &s[0];
    for (int i = 0; i < count; ++i) {
        out[i] = 0.0f;
        while (*p && isSeparator(*p))
            ++p;
        // At the end of the text the loop goes on, to zero the remaining outputs.
        if (!*p)
            continue;
        char* token = p;
        while (*p && !isSeparator(*p))
            ++p;
        if (*p)
            *p++ = 0;
        out[i] = integerForm ? parseFloatBits(token) : (float)std::strtod(token, nullptr);
    }
}

// One record from its 14 numbers. The decimal form is normalised; the exact
// form is taken bit for bit, so that a saved state reads back unchanged.
void readRecord(PhysicsObject& r, const float* n, bool integerForm) {
    // The 14 numbers are position (0 to 2), velocity (3 to 5), orientation (6 to 9), rotation (10
    // to 12) and mass (13). A quaternion of almost no length, as from missing numbers, can't be
    // normalised and is reset.
    Quaternion q(n[6], n[7], n[8], n[9]);
    if (q.norm() <= MMath::EPSILON)
        q.reset();
    r.MovingObject::set(n, n + 3, &q, n + 10);
    if (integerForm)
        r.orientation = q;
    r.mass = n[13];
}

// Writes the fields in the order readRecord() expects. The integer form keeps each float's bits,
// so 1.0 becomes 1065353216; the decimal form rounds the vectors and the mass to two places, so
// 1.237 becomes 1.24.
void formatRecord(char* out, size_t size, const PhysicsObject& r, bool integerForm) {
    char q[Quaternion::STRING_SIZE];
    if (integerForm) {
        r.orientation.toIntString(q);
        std::snprintf(out, size, "%d %d %d  %d %d %d  %s  %d %d %d  %d", FloatBits::signedOf(r.position[0]),
                      FloatBits::signedOf(r.position[1]), FloatBits::signedOf(r.position[2]),
                      FloatBits::signedOf(r.velocity[0]), FloatBits::signedOf(r.velocity[1]),
                      FloatBits::signedOf(r.velocity[2]), q, FloatBits::signedOf(r.rotation[0]),
                      FloatBits::signedOf(r.rotation[1]), FloatBits::signedOf(r.rotation[2]),
                      FloatBits::signedOf(r.mass));
    } else {
        r.orientation.toString(q);
        std::snprintf(out, size, "%.2f %.2f %.2f  %.2f %.2f %.2f  %s  %.2f %.2f %.2f  %.2f", r.position[0],
                      r.position[1], r.position[2], r.velocity[0], r.velocity[1], r.velocity[2], q,
                      r.rotation[0], r.rotation[1], r.rotation[2], r.mass);
    }
}

} // namespace

void TickPhysicsObject::useStorage() {
    // Each name gets a storage place of its own. settle() only permutes these numbers, so the
    // three names stay on different records.
    for (int i = 0; i < 3; ++i)
        slot[i] = uint8_t(i);
}

TickPhysicsObject::TickPhysicsObject() {
    useStorage();
}

TickPhysicsObject::TickPhysicsObject(const float* p, const float* v, const float* q, const float* w,
                                     float mass) {
    useStorage();
    for (PhysicsObject& r : storage)
        r = PhysicsObject(p, v, q, w, mass);
    // Only the next position is moved ahead: at velocity 4 and a tick length of 0.5 it starts 2
    // further on. The set() methods below take no such step and make all three records equal.
    const float dt = SimClock::tickLength();
    PhysicsObject& next = *rec(NEXT);
    const PhysicsObject& current = *rec(CURRENT);
    for (int i = 0; i < 3; ++i)
        next.position[i] = current.position[i] + dt * current.velocity[i];
}

TickPhysicsObject::TickPhysicsObject(const char* text, bool integerForm) {
    float n[2 * RECORD_NUMBERS];
    readNumbers(text, integerForm, n, 2 * RECORD_NUMBERS);
    useStorage();
    readRecord(*rec(PREVIOUS), n, integerForm);
    readRecord(*rec(CURRENT), n + RECORD_NUMBERS, integerForm);
    *rec(NEXT) = *rec(CURRENT);
}

TickPhysicsObject::TickPhysicsObject(const TickPhysicsObject& other) : TRecycled() {
    useStorage();
    // Records are copied by name, not by storage place, since the other object's slots may have
    // been permuted.
    for (int i = 0; i < 3; ++i)
        *rec(i) = *other.rec(i);
}

TickPhysicsObject::~TickPhysicsObject() {}

void TickPhysicsObject::set(const float* p, const float* v, const float* q, const float* w, float mass) {
    for (int i = 0; i < 3; ++i)
        rec(i)->set(p, v, q, w, mass);
}

void TickPhysicsObject::set(const float* p, const float* v, const Quaternion* q, const float* w, float mass) {
    for (int i = 0; i < 3; ++i)
        rec(i)->set(p, v, q, w, mass);
}

void TickPhysicsObject::set(const TickPhysicsObject* other) {
    for (int i = 0; i < 3; ++i)
        *rec(i) = *other->rec(i);
}

// Works off the owed ticks. Names on places a, b, c move to b, c, a, and place a is then
// overwritten with c's record, so the next record starts equal to the current one. After two owed
// ticks without an update between them, all three records are equal. The method is const yet
// changes slots, storage and the count, so that readers can call it too.
void TickPhysicsObject::settle() const {
    for (; owed > 0; --owed) {
        // Saved first, because the next line overwrites the only note of the place to be reused.
        const uint8_t oldPrevious = slot[PREVIOUS];
        slot[PREVIOUS] = slot[CURRENT];
        slot[CURRENT] = slot[NEXT];
        slot[NEXT] = oldPrevious;
        storage[slot[NEXT]] = storage[slot[CURRENT]];
    }
}

void TickPhysicsObject::positionUpdate(const float* p) {
    rec(NEXT)->positionUpdate(p);
}

// Each call starts again from the current record, so a second call in the same tick replaces the
// first instead of adding to it. The same holds for the acceleration and rotation updates.
void TickPhysicsObject::velocityUpdate(const float* v) {
    rec(NEXT)->velocityUpdate(v, SimClock::tickLength(), rec(CURRENT));
}

void TickPhysicsObject::accelerationUpdate(const float* a) {
    rec(NEXT)->accelerationUpdate(a, SimClock::tickLength(), rec(CURRENT));
}

void TickPhysicsObject::orientationUpdate(const float* angleAndAxis) {
    rec(NEXT)->orientationUpdate(angleAndAxis);
}

void TickPhysicsObject::orientationUpdate(const Quaternion& q) {
    rec(NEXT)->orientationUpdate(q);
}

void TickPhysicsObject::rotationUpdate(const float* w) {
    rec(NEXT)->rotationUpdate(w, SimClock::tickLength(), rec(CURRENT));
}

void TickPhysicsObject::rotAccelerationUpdate(const float* alpha) {
    rec(NEXT)->rotAccelerationUpdate(alpha, SimClock::tickLength(), rec(CURRENT));
}

// All forces of a tick belong in one call, since another call restarts velocity, position and
// rotation from the current record. Arms and forces are turned by the next record's orientation as
// it stands at the call.
void TickPhysicsObject::resolveForces(int count, const float (*arms)[3], const float (*forces)[3]) {
    rec(NEXT)->resolveForces(count, arms, forces, SimClock::tickLength(), rec(CURRENT));
}

float TickPhysicsObject::getMass(int record) const {
    const PhysicsObject* r = getRecord(record);
    // A record number that getRecord() answers with null falls back to the current mass.
    return r ? r->mass : rec(CURRENT)->mass;
}

// The result runs from the previous record at time 0 to the current one at 1, never touching the
// next: between 10 and 14, a time of 0.25 gives 11.
void TickPhysicsObject::interpPosition(float* out) const {
    lerp3(out, rec(PREVIOUS)->position, rec(CURRENT)->position, SimClock::timeInTick());
}

void TickPhysicsObject::interpVelocity(float* out) const {
    lerp3(out, rec(PREVIOUS)->velocity, rec(CURRENT)->velocity, SimClock::timeInTick());
}

void TickPhysicsObject::interpRotation(float* out) const {
    lerp3(out, rec(PREVIOUS)->rotation, rec(CURRENT)->rotation, SimClock::timeInTick());
}

Quaternion TickPhysicsObject::interpOrientation() const {
    return Quaternion(rec(PREVIOUS)->orientation, rec(CURRENT)->orientation, SimClock::timeInTick(), true);
}

// Blends angle and axis separately, unlike the quaternion form, and returns the angle in degrees:
// halfway between 1 and 2 radians gives about 85.9.
void TickPhysicsObject::interpOrientation(float* out) const {
    const float t = SimClock::timeInTick();
    float a[4], b[4];
    rec(PREVIOUS)->orientation.toAngleAndAxis(a);
    rec(CURRENT)->orientation.toAngleAndAxis(b);
    out[0] = ((1 - t) * a[0] + t * b[0]) * RAD_TO_DEG;
    lerp3(out + 1, a + 1, b + 1, t);
}

// The output buffer must hold SAVE_SIZE bytes. Each record gets a third of that, and snprintf()
// cuts off whatever is longer.
void TickPhysicsObject::save(char* out, bool integerForm, bool withNext) const {
    char previous[SAVE_SIZE / 3], current[SAVE_SIZE / 3], next[SAVE_SIZE / 3];
    formatRecord(previous, sizeof previous, *rec(PREVIOUS), integerForm);
    formatRecord(current, sizeof current, *rec(CURRENT), integerForm);
    next[0] = 0;
    // The next record is written in decimals even when the others are in integer form. The text
    // constructor stops after 28 numbers, so it doesn't read this one and copies the current
    // record instead.
    if (withNext)
        formatRecord(next, sizeof next, *rec(NEXT), false);
    std::snprintf(out, SAVE_SIZE, "\tphysicsState %s    %s  %s", previous, current, next);
}
