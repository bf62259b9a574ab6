/*
 * Converts an entity's motion state to and from its fixed-size wire record, and holds the
 * process-wide session hooks. A single walk over the fields serves both directions: a cursor with
 * an output buffer stores each field, one without it loads them, so the two layouts cannot drift
 * apart.
 */
#include "net/EntityPovRecord.h"

#include "net/SessionHooks.h"
#include "net/WireBytes.h"
#include "world/EntityPOV.h"
#include "foundation/FloatBits.h"

#include <cstring>

// The object is built on the first call and shared by later ones.
SessionHooks& sessionHooks() {
    static SessionHooks hooks;
    return hooks;
}

namespace {
// Walks the record once, writing or reading each field in turn.
struct Cursor {
    uint8_t* out;
    const uint8_t* in;
    int at = 0;
    void i32(int32_t& v) {
        if (out)
            wire::putInt(out + at, v);
        else
            v = wire::getInt(in + at);
        at += 4;
    }
    void f32(float& v) {
        int32_t w = FloatBits::signedOf(v);
        i32(w);
        v = FloatBits::toFloat(w);
    }
    void flag(bool& v) {
        int32_t w = v ? 1 : 0;
        i32(w);
        // Only the low byte decides: 1 reads as true, 0x100 as false.
        v = (w & 0xFF) != 0;
    }
    void vec(float* v, int n) {
        for (int i = 0; i < n; ++i)
            f32(v[i]);
    }
    void handle(Handle& h) {
        int32_t index = h.getIndex(), id = h.getId();
        i32(index);
        i32(id);
        h = Handle(index, id);
    }
};

// The order of these calls is the wire layout, with the quaternion's w ahead of x, y and z.
void walk(Cursor& c, EntityPOV& p) {
    c.handle(p.handle);
    c.vec(p.position, 3);
    c.f32(p.orientation.w);
    c.f32(p.orientation.x);
    c.f32(p.orientation.y);
    c.f32(p.orientation.z);
    c.vec(p.velocity, 3);
    c.vec(p.rotation, 3);
    c.flag(p.netFlag0);
    c.vec(p.netVector0, 3);
    c.flag(p.netFlag1);
    c.i32(p.netInt0);
    c.i32(p.netInt1);
    c.flag(p.netFlag2);
    c.flag(p.netFlag3);
    for (auto& v : p.netVectors)
        c.vec(v, 3);
    c.f32(p.netScale);
    for (int32_t& v : p.netInts)
        c.i32(v);
    c.handle(p.netHandle);
}
} // namespace

void povrecord::write(uint8_t* out, const EntityPOV& pov) {
    std::memset(out, 0, SIZE);
    // The cursor assigns fields back even when writing, so it works on a copy of the const input.
    EntityPOV copy = pov;
    Cursor c{out, nullptr};
    walk(c, copy);
}

void povrecord::read(const uint8_t* in, EntityPOV& pov) {
    Cursor c{nullptr, in};
    walk(c, pov);
}
