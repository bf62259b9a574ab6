#include "entities/SceneryState.h"

#include "core/Solid.h"
#include "core/StateFields.h"
#include "entities/JumpGate.h"
#include "entities/Quaker.h"
#include "entities/WeaponEntity.h"
#include "world/Entity.h"

namespace {

enum { MAX_PASSED = 1 << 20 };

// A gate's state beyond its definition: whether its effects started (a
// load would start them again), its passage slots and the ships it passed.
void gateFields(StateFields& v, JumpGate& g) {
    v.u32("flags", g.flags);
    v.i32("pauseCount", g.pauseCount);
    v.i32("enabledStarts", g.enabledStarts);
    v.i32("disabledStarts", g.disabledStarts);
    v.flag("exitPointStale", g.exitPointStale);
    v.floats("exitPoint", g.exitPoint, 3);
    handleFields(v, "passage", g.passageSlots[0]);
    handleFields(v, "passage", g.passageSlots[1]);
    groupFields(v, "passedShips", g.passedShips, MAX_PASSED);
    v.flag("removePassedShips", g.removePassedShips);
}

// A quaker's growth and age: an effect made it, no set places it again.
void quakerFields(StateFields& v, Quaker& q) {
    v.f32("strength", q.strength);
    v.f32("lifetime", q.lifetime);
    v.f32("radius", q.radius);
    v.f32("scaling", q.scaling);
    v.f32("age", q.age);
}

// A planet's or asteroid's hit points (its set line gives its starting
// ones), whether it exploded, and how far carvings shrank it.
void solidFields(StateFields& v, Solid& s) {
    v.f32("hitPoints", s.hitPoints);
    v.i32("destroyed", s.destroyed);
    v.i32("dustStarts", s.dustStarts);
    float sizes[3] = {s.baseScale, s.sizeFactor, s.capturedRadius};
    v.floats("baseScale.sizeFactor.capturedRadius", sizes, 3);
    if (v.reading()) {
        s.baseScale = sizes[0];
        s.sizeFactor = sizes[1];
        s.capturedRadius = sizes[2];
    }
    handleFields(v, "carvingShip", s.carvingShip);
}

} // namespace

void sceneryStateFields(StateFields& v, Entity& e) {
    if (JumpGate* gate = JumpGate::of(&e))
        gateFields(v, *gate);
    if (Quaker* q = Quaker::of(&e))
        quakerFields(v, *q);
    if (Solid* solid = Solid::of(&e))
        solidFields(v, *solid);
    if (WeaponEntity* shot = WeaponEntity::of(e.getSpecific()))
        shot->stateFields(v);
}
