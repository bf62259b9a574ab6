/*
 * Walks the exact state of a shot through a StateFields, which either reads the values in or takes
 * them from the shot, so one field list serves both directions. WeaponEntity::stateFields handles
 * the common part (particle, record, context, fields, modifier states), and the projectile, beam
 * and carrier versions call it first and then append their own values. The order and grouping of
 * the calls is the format: moving, adding or dropping one changes what a load expects. Values that
 * need rebuilding or checking go through local arrays and are put back after a read.
 */
#include "core/Attribute.h"
#include "core/ExactState.h"
#include "core/ModifierState.h"
#include "core/StateFields.h"
#include "foundation/TextCut.h"
#include "entities/Beam.h"
#include "entities/CarrierBurst.h"
#include "entities/Projectile.h"
#include "entities/WeaponEntity.h"
#include "foundation/Field.h"
#include "view/particles/Burst.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Runs for the particle's params, for the shot's context and for a carrier's emitter, so a change
// here alters the record in three places.
void carriedFields(StateFields& v, CarriedParams& c) {
    v.f32("level", c.level);
    // The two words travel as one pair; writing them back without asking for the direction is
    // harmless, since outside a read they still hold what was put in.
    int32_t words[2] = {c.word1, c.word2};
    v.ints("words", words, 2);
    c.word1 = words[0];
    c.word2 = words[1];
    handleFields(v, "owner", c.owner);
    v.floats("parentPoint", c.parentPoint, 3);
    handleFields(v, "parent", c.parent);
    v.i32("parentTag", c.parentTag);
    v.floats("parentPointVelocity", c.parentPointVelocity, 3);
    v.f32("word14", c.word14);
    v.floats("targetPoint", c.targetPoint, 3);
    handleFields(v, "target", c.target);
    v.i32("targetTag", c.targetTag);
    v.floats("inheritedDirection", c.inheritedDirection, 3);
}

void particleStateFields(StateFields& v, ParticleState& s) {
    // Both quaternions share one array, spin in 0 to 3 and orientation in 4 to 7, with w first;
    // the rebuilding below relies on that order.
    float q[8] = {s.spin.w,        s.spin.x,        s.spin.y,        s.spin.z,
                  s.orientation.w, s.orientation.x, s.orientation.y, s.orientation.z};
    v.floats("position", s.position, 3);
    v.floats("facing", s.facing, 3);
    v.floats("up", s.up, 3);
    v.floats("spin.orientation", q, 8);
    v.floats("velocity", s.velocity, 3);
    float rest[4] = {s.size, s.length, s.texOffset, s.opacity};
    v.floats("size.length.texOffset.opacity", rest, 4);
    // The vectors above were handed over directly, so just the values packed into q and rest
    // remain to be put back.
    if (!v.reading())
        return;
    s.spin = Quaternion(q[0], q[1], q[2], q[3]);
    s.orientation = Quaternion(q[4], q[5], q[6], q[7]);
    s.size = rest[0];
    s.length = rest[1];
    s.texOffset = rest[2];
    s.opacity = rest[3];
}

// Everything the particle's step reads: its shape of flight came from the
// emitter that fired it, not from the shot's prototype.
void particleFields(StateFields& v, Particle& p) {
    carriedFields(v, p.params);
    // The order here must match the assignments below index by index: a kind added in the middle
    // shifts those after it in both lists.
    int32_t kinds[13] = {
        p.geometry,          p.srcLocation,   p.sourceIndex,   p.dstLocation, p.fireDirectionKind,
        p.translationMethod, p.orbitAxisType, p.facingKind,    p.upKind,      p.sizeRelative,
        p.stretch,           p.texNumFrames,  p.texNumVariants};
    v.ints("kinds", kinds, 13);
    if (v.reading()) {
        p.geometry = kinds[0];
        p.srcLocation = kinds[1];
        p.sourceIndex = kinds[2];
        p.dstLocation = kinds[3];
        p.fireDirectionKind = kinds[4];
        p.translationMethod = kinds[5];
        p.orbitAxisType = kinds[6];
        p.facingKind = kinds[7];
        p.upKind = kinds[8];
        p.sizeRelative = kinds[9];
        p.stretch = kinds[10];
        p.texNumFrames = kinds[11];
        p.texNumVariants = kinds[12];
    }
    v.floats("spawnOffset", p.spawnOffset, 3);
    v.floats("localVelocity", p.localVelocity, 3);
    v.floats("fireDirection", p.fireDirection, 3);
    v.floats("orbitAxis", p.orbitAxis, 3);
    v.floats("facingDirection", p.facingDirection, 3);
    v.floats("upDirection", p.upDirection, 3);
    v.floats("orbitOffset", p.orbitOffset, 3);
    // Pointers let one list serve both directions: the loop below gathers the values in this
    // order, and on a read the second loop stores them through the same pointers. A scalar added
    // here needs no further line, because SCALARS is derived from the array.
    float* const scalars[] = {&p.dietime,
                              &p.fireSpeedRelative,
                              &p.fireSpeedRelPower,
                              &p.acceleration,
                              &p.homingDistanceRange,
                              &p.homingAngleRange,
                              &p.homingAccuracy,
                              &p.orbitSpeed,
                              &p.zOffset,
                              &p.rotSpeed,
                              &p.rotAcceleration,
                              &p.sizeRelPower,
                              &p.scaling,
                              &p.lengthenSpeed,
                              &p.distanceScaling,
                              &p.fullOpacity,
                              &p.fadeInMoment,
                              &p.fullOpacityMoment,
                              &p.fadeOutMoment,
                              &p.fading,
                              &p.colorR,
                              &p.colorG,
                              &p.colorB,
                              &p.texSpeed,
                              &p.texSize,
                              &p.texVariant,
                              &p.speed,
                              &p.spinAngle,
                              &p.orbitPhase};
    enum { SCALARS = sizeof scalars / sizeof scalars[0] };
    float values[SCALARS];
    for (int i = 0; i < SCALARS; ++i)
        values[i] = *scalars[i];
    v.floats("scalars", values, SCALARS);
    if (v.reading())
        for (int i = 0; i < SCALARS; ++i)
            *scalars[i] = values[i];
    v.i32("color", p.color);
    v.flag("invertFacing", p.invertFacing);
    v.flag("invertUp", p.invertUp);
    v.flag("lengthReached", p.lengthReached);
    v.flag("alive", p.alive);
    particleStateFields(v, p.spawnState);
    for (ParticleState& s : p.states)
        particleStateFields(v, s);
    // which of its three states is the previous, the current and the next
    int32_t at[3] = {int32_t(p.previous - p.states), int32_t(p.current - p.states),
                     int32_t(p.next - p.states)};
    // Pointers mean nothing in another run, so their offsets into p.states are kept: with previous
    // at states[2], current at states[0] and next at states[1], the line holds 2, 0, 1.
    v.ints("previous.current.next", at, 3);
    if (!v.reading() || !v.good())
        return;
    // The three indices are checked before a pointer is set, so a bad one fails the read and
    // leaves the particle's pointers where they were instead of aiming them outside the array.
    for (int32_t i : at)
        if (i < 0 || i > 2) {
            v.fail();
            return;
        }
    p.previous = &p.states[at[0]];
    p.current = &p.states[at[1]];
    p.next = &p.states[at[2]];
}

} // namespace

// The base part of the record; overrides call it before their own fields, so what is added here
// moves everything they append.
void WeaponEntity::stateFields(StateFields& v) {
    v.flag("launched", launched);
    v.flag("leftOwner", leftOwner);
    particleFields(v, particle);
    // The record's floats go through a local array and are stored back on a read, while
    // sourceIndex is passed directly between the two steps.
    float info[4] = {record.age, record.lifetime, record.size, record.growth};
    v.floats("age.lifetime.size.growth", info, 4);
    v.i32("sourceIndex", record.sourceIndex);
    if (v.reading()) {
        record.age = info[0];
        record.lifetime = info[1];
        record.size = info[2];
        record.growth = info[3];
    }
    carriedFields(v, context);
    v.i32("effectDefinition", effectDefinition);
    v.f32("hitPoints", hitPoints);
    handleFields(v, "attachedTo", attachedTo);
    int total = 0, definitionCount = 0;
    Field* fields = getFields(&total, &definitionCount);
    // The number of fields comes from the shot's own class and is kept in the record as a check on
    // it.
    int32_t n = total;
    if (!v.count("fields", n, 64))
        return;
    // A record with 12 fields read into a class that has 10 is refused here, before levelledFields
    // could take values meant for other fields.
    if (v.reading() && n != total) {
        v.fail();
        return;
    }
    levelledFields(v, fields, total);
    modifierFields(v);
}

// The common part comes first, then what the projectile adds; a load has to meet them in this
// order.
void Projectile::stateFields(StateFields& v) {
    WeaponEntity::stateFields(v);
    v.i32("state", state);
    v.flag("clearedOnClone", clearedOnClone);
    v.floats("hitPoint", hitPoint, 3);
    v.i32("hiddenObjects", hiddenObjects);
    v.flag("mayHitGrowing", mayHitGrowing);
    v.flag("incoming", incoming);
}

void Beam::stateFields(StateFields& v) {
    WeaponEntity::stateFields(v);
    v.i32("state", state);
}

// The emitter of a carrier as it runs (its clock, its spawning, its fields
// as the owner's level left them) and the shots it spawns: a load makes the
// carrier again from its prototype, without an emitter.
void CarrierBurst::stateFields(StateFields& v) {
    WeaponEntity::stateFields(v);
    // The name passes through a string, and the fixed buffer is overwritten further down, once the
    // read is known to be good. The limit NAME_SIZE - 1 leaves room for the closing zero.
    std::string shot = prototype;
    v.text("shotPrototype", shot, NAME_SIZE - 1);
    // The flag tells a load whether emitter data follows. Without an emitter the record ends here,
    // and nothing below may touch the pointer.
    bool has = emitter != nullptr;
    v.flag("emitter", has);
    if (!v.good() || !has)
        return;
    if (v.reading()) {
        TextCut::copy(prototype, sizeof prototype, shot.c_str());
        // The reference keeps a prototype found by name, so it is emptied when the name is
        // replaced; otherwise the next spawn could still use the earlier prototype.
        shotPrototype = PrototypeRef();
        if (!emitter)
            emitter = new Burst();
    }
    // Valid in both directions: outside a read the flag came from a non-null pointer, and a read
    // has just made the emitter if there was none.
    Burst& b = *emitter;
    // These words and the floats below stay in locals until the range check at the end has
    // accepted them.
    int32_t words[5] = {b.state, b.variantCounter, b.appliedLevel, b.sourceCount, b.ownerWord};
    v.ints("state.variant.level.sources.ownerWord", words, 5);
    float values[4] = {b.spawnCarry, b.elapsed, b.maxLocRadius, b.spawnScale};
    v.floats("spawnCarry.elapsed.radius.spawnScale", values, 4);
    v.flag("tagSources", b.tagSources);
    // in lines of 50 words: a line holds at most 64
    static_assert(Burst::MAX_SOURCES % 50 == 0, "whole lines of delays");
    // Steps of 50 cover the array exactly because MAX_SOURCES is a multiple of 50; with 100
    // sources there would be two lines, starting at 0 and 50.
    for (int i = 0; i < Burst::MAX_SOURCES; i += 50)
        v.floats("delays", b.delays + i, 50);
    static_assert(sizeof b.ownerData % 4 == 0, "whole words");
    // The owner's data is treated as raw words and copied with memcpy, which keeps its bits
    // whatever types it holds and needs no alignment of the buffer.
    int32_t data[sizeof b.ownerData / 4];
    std::memcpy(data, b.ownerData, sizeof data);
    static_assert(sizeof data / 4 % 32 == 0, "whole lines of the owner's data");
    for (int i = 0; i < int(sizeof data / 4); i += 32)
        v.ints("ownerData", data + i, 32);
    carriedFields(v, b.params);
    // every field with its kind: a fresh emitter's kinds are the defaults'
    enum { UNION_WORDS = sizeof(Field::RangeValue) / 4 };
    for (Field& f : b.fields) {
        // Word 0 is the kind, and the words after it are the raw bits of the range, copied whole
        // so that it does not matter which member is in use.
        int32_t field[1 + UNION_WORDS] = {f.kind};
        std::memcpy(field + 1, &f.range, sizeof f.range);
        v.ints("field", field, 1 + UNION_WORDS);
        // Kind and range are replaced together, and just while the read is good, so a field does
        // not end up with a new kind over old bits.
        if (v.reading() && v.good()) {
            f.kind = field[0];
            std::memcpy(&f.range, field + 1, sizeof f.range);
        }
    }
    if (!v.reading() || !v.good())
        return;
    // The state must lie between NEW and FINISHED, and the source count between 0 and MAX_SOURCES,
    // the length of the delays walked above. Both ends are allowed.
    if (words[0] < Burst::NEW || words[0] > Burst::FINISHED || words[3] < 0 ||
        words[3] > Burst::MAX_SOURCES) {
        v.fail();
        return;
    }
    b.state = words[0];
    b.variantCounter = words[1];
    b.appliedLevel = words[2];
    b.sourceCount = words[3];
    b.ownerWord = words[4];
    b.spawnCarry = values[0];
    b.elapsed = values[1];
    b.maxLocRadius = values[2];
    b.spawnScale = values[3];
    std::memcpy(b.ownerData, data, sizeof data);
}
