#include "entities/SceneryState.h"

#include "core/ExactState.h"
#include "core/Solid.h"
#include "core/StateFields.h"
#include "entities/Character.h"
#include "entities/EffectEntity.h"
#include "entities/Prop.h"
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

// A prop's wait before it fires its effect and the records of the running
// one: a prop with a running effect never fires it again (a load placed it
// again from its set, which fired it once more).
void propFields(StateFields& v, Prop& p) {
    v.i32("fireDelay", p.fireDelay);
    int32_t n = int32_t(p.effect.running.size());
    if (!v.count("running", n, MAX_PASSED))
        return;
    if (v.reading()) {
        p.effect.release();
        for (int32_t i = 0; i < n; ++i)
            p.effect.running.push_back(new FiredWeaponEffect);
    }
    for (FiredWeaponEffect* f : p.effect.running)
        if (v.good())
            firedRecordFields(v, *f);
}

// An effect carrier's wait before it fires and what its entries started (a
// load placed it again from its set, which fired it once more).
void effectCarrierFields(StateFields& v, EffectEntity& c) {
    v.i32("fireDelay", c.fireDelay);
    enum { N = EffectDefinition::MAX_ENTRIES };
    int32_t used = 0;
    for (const FiredWeaponEffect& f : c.records)
        used += f.active;
    if (!v.count("fired", used, N))
        return;
    if (v.reading())
        for (FiredWeaponEffect& f : c.records)
            f = FiredWeaponEffect();
    for (int32_t i = 0, k = 0; k < used && v.good(); ++i, ++k) {
        if (!v.reading())
            while (i < N && !c.records[i].active)
                ++i;
        int32_t slot = i;
        v.i32("entry", slot);
        if (v.reading() && (slot < 0 || slot >= N)) {
            v.fail();
            return;
        }
        firedRecordFields(v, c.records[slot]);
        i = slot;
    }
}

// A speaker's poses: which body animation it plays and which one waits
// (a script waits for its play id), and where its eyes look. Its face is
// for the eye alone.
void characterFields(StateFields& v, Character& c) {
    int32_t words[6] = {c.currentAnim, c.queuedAnim, c.playId, c.queuedPlayId, c.nextPlayId, c.lookMode};
    v.ints("anim.queued.playId.queuedPlayId.nextPlayId.lookMode", words, 6);
    handleFields(v, "lookTarget", c.lookTarget);
    v.floats("lookPoint", c.lookPoint, 3);
    if (!v.reading() || !v.good())
        return;
    const int32_t n = int32_t(c.animations.size());
    if (words[0] < -1 || words[0] >= n || words[1] < -1 || words[1] >= n || words[5] < Character::LOOK_NONE ||
        words[5] > Character::LOOK_POINT) {
        v.fail();
        return;
    }
    c.currentAnim = words[0];
    c.queuedAnim = words[1];
    c.playId = words[2];
    c.queuedPlayId = words[3];
    c.nextPlayId = words[4];
    c.lookMode = words[5];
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
    if (Character* c = Character::of(&e))
        characterFields(v, *c);
    if (EffectEntity* c = EffectEntity::of(&e))
        effectCarrierFields(v, *c);
    if (Prop* p = Prop::of(&e))
        propFields(v, *p);
    if (Solid* solid = Solid::of(&e))
        solidFields(v, *solid);
    if (WeaponEntity* shot = WeaponEntity::of(e.getSpecific()))
        shot->stateFields(v);
}
