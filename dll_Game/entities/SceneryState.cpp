#include "entities/SceneryState.h"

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

} // namespace

void sceneryStateFields(StateFields& v, Entity& e) {
    if (JumpGate* gate = JumpGate::of(&e))
        gateFields(v, *gate);
    if (Quaker* q = Quaker::of(&e))
        quakerFields(v, *q);
    if (WeaponEntity* shot = WeaponEntity::of(e.getSpecific()))
        shot->stateFields(v);
}
