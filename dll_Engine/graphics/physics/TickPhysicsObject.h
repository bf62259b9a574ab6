#pragma once

// Poses of everything that moves, kept per tick.
//
// A TickPhysicsObject holds three PhysicsObject records: 0 the previous tick,
// 1 the current tick and 2 the next tick being built. Simulation code writes
// only record 2 (the update operations below act on it, with the tick length
// as step and the current record as base); advance() at the end of the tick
// rotates the records (previous := current, current := next, next := a copy
// of the new current) without allocating. Drawing interpolates from record 0
// to record 1 by the framework's time in tick.
//
// Poses are simulation: every machine must compute the same bits, so all of
// this is plain float arithmetic in a fixed order, and the exact text form
// writes each float as the integer of its bit pattern.

#include "foundation/TRecycled.h"
#include "foundation/math/Quaternion.h"
#include "graphics/physics/PhysicsObject.h"

#include <cstdint>

class TickPhysicsObject : public TRecycled<TickPhysicsObject> {
public:
    enum { PREVIOUS = 0, CURRENT = 1, NEXT = 2 };
    // Characters a save buffer must hold (two records, the next record and
    // the keyword with room to spare).
    static constexpr int SAVE_SIZE = 4096;

    // Zero vectors, identity orientation, mass 1.
    TickPhysicsObject();
    // All three records alike, then the next record one tick ahead along the velocity.
    TickPhysicsObject(const float* position, const float* velocity, const float* orientation,
                      const float* rotation, float mass);
    // Reads 28 numbers of the physics-state text (previous record, then
    // current record; see save); with integerForm each number is the bit
    // pattern of a float. Missing numbers read as 0 (orientations then fall
    // back to the identity); the next record copies the current one.
    TickPhysicsObject(const char* text, bool integerForm);
    TickPhysicsObject(const TickPhysicsObject& other);
    ~TickPhysicsObject();

    // All three records := the same values (placing without interpolation).
    void set(const float* position, const float* velocity, const float* orientation, const float* rotation,
             float mass);
    void set(const float* position, const float* velocity, const Quaternion* orientation,
             const float* rotation, float mass);
    // Each record := the other's record of the same number.
    void set(const TickPhysicsObject* other);

    void advance() {
        // Two advances leave every record a copy of the next one; from then on
        // only the records' turn counts, so five owed rotate as two do.
        if (++owed == 5)
            owed = 2;
    }

    // Updates of the next record over one tick from the current record.
    void positionUpdate(const float* p);
    void velocityUpdate(const float* v);
    void accelerationUpdate(const float* a);
    void orientationUpdate(const float* angleAndAxis);
    void orientationUpdate(const Quaternion& q);
    void rotationUpdate(const float* w);
    void rotAccelerationUpdate(const float* alpha);
    void resolveForces(int count, const float (*arms)[3], const float (*forces)[3]);

    // Record queries; a record other than 0, 1 or 2 writes nothing. Inline:
    // every phase of a tick reads them for every entity.
    void getPosition(float* out, int record) const {
        if (const PhysicsObject* r = getRecord(record))
            r->getPosition(out);
    }
    void getVelocity(float* out, int record) const {
        if (const PhysicsObject* r = getRecord(record))
            r->getVelocity(out);
    }
    void getRotation(float* out, int record) const {
        if (const PhysicsObject* r = getRecord(record))
            r->getRotation(out);
    }
    // 0 previous, 2 next, anything else the current record.
    const Quaternion& getOrientation(int record) const {
        return rec(record == PREVIOUS || record == NEXT ? record : CURRENT)->orientation;
    }
    float getMass(int record) const;
    // The record itself (0, 1 or 2), or null.
    PhysicsObject* getRecord(int record) const { return record >= 0 && record < 3 ? rec(record) : nullptr; }

    // Between the previous and the current record by the time in tick.
    void interpPosition(float* out) const;
    void interpVelocity(float* out) const;
    void interpRotation(float* out) const;
    Quaternion interpOrientation() const;
    // out[0] the angle in degrees, out[1..3] the linearly blended axis.
    void interpOrientation(float* out) const;

    // The physics-state line into out (SAVE_SIZE characters): integerForm
    // writes bit patterns, otherwise "%.2f"; withNext appends the next record.
    void save(char* out, bool integerForm, bool withNext) const;

    static const char* getClassName() { return "Physics.TickPhysicsObject"; }

private:
    TickPhysicsObject& operator=(const TickPhysicsObject&) = delete;

    // The three records live in the object itself (one allocation, read in
    // order); slot names them by number and rotates, and sits with the
    // count of rotations put off until the records are next read or written
    // (rec), so that the tick's end touches one cache line of each pose.
    mutable PhysicsObject storage[3];
    mutable uint8_t slot[3];
    mutable uint8_t owed = 0;
    void useStorage();
    void settle() const;
    PhysicsObject* rec(int record) const {
        if (owed)
            settle();
        return &storage[slot[record]];
    }
};
