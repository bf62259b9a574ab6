#include "core/ExactState.h"

#include "foundation/File.h"
#include "foundation/Log.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "graphics/anim/BoneAnimInfo.h"
#include "graphics/anim/BoneAnimation.h"
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "core/WeaponEffectParams.h"
#include "core/MatchHooks.h"
#include "core/MatchObserver.h"
#include "flow/GameFlow.h"
#include "core/Attribute.h"
#include "core/GameChecksum.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/PlayerObjective.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/TradeOffer.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "core/StateFields.h"
#include "core/Ship.h"
#include "core/Weapon.h"
#include "core/WeaponTag.h"
#include "foundation/Field.h"
#include "script/Action.h"
#include "script/Sequence.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/EntityState.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using MCore::MCollision::MCollisionSkin;
using MMath::MQuat;
using MMath::MVector3;

namespace {

enum { MAX_SECTORS = 4096, MAX_TICK_LIST = 1 << 20 };

// The shots a load makes again, and the carriers that spawn shots over
// time: no set places them.
const uint32_t CARRIER_BURST = 0x40u;
const uint32_t SHOT_TYPES = EntityType::PROJECTILE | EntityType::BEAM | CARRIER_BURST;

void randomFields(StateFields& v, Random& r) {
    uint64_t seed = r.getSeed();
    int32_t usage = r.getUsage();
    v.u64("seed", seed);
    v.i32("usage", usage);
    if (v.reading() && v.good()) {
        r.setSeed(seed);
        r.setUsage(usage);
    }
}

void poseFields(StateFields& v, TickPhysicsObject& pose) {
    static const char* const names[3][5] = {
        {"previous.position", "previous.velocity", "previous.orientation", "previous.rotation",
         "previous.mass"},
        {"current.position", "current.velocity", "current.orientation", "current.rotation", "current.mass"},
        {"next.position", "next.velocity", "next.orientation", "next.rotation", "next.mass"}};
    if (StateDigest* d = v.digest()) {
        // The same words in one run: every pose of every entity, every tick.
        float all[3 * 14];
        for (int s = 0; s < 3; ++s) {
            const PhysicsObject& r = *pose.getRecord(s);
            float* at = all + 14 * s;
            std::memcpy(at, r.position, 3 * sizeof(float));
            std::memcpy(at + 3, r.velocity, 3 * sizeof(float));
            at[6] = r.orientation.w;
            at[7] = r.orientation.x;
            at[8] = r.orientation.y;
            at[9] = r.orientation.z;
            std::memcpy(at + 10, r.rotation, 3 * sizeof(float));
            at[13] = r.mass;
        }
        d->floats("pose", all, 3 * 14);
        return;
    }
    for (int s = 0; s < 3; ++s) {
        PhysicsObject& r = *pose.getRecord(s);
        float q[4] = {r.orientation.w, r.orientation.x, r.orientation.y, r.orientation.z};
        v.floats(names[s][0], r.position, 3);
        v.floats(names[s][1], r.velocity, 3);
        v.floats(names[s][2], q, 4);
        v.floats(names[s][3], r.rotation, 3);
        v.f32(names[s][4], r.mass);
        if (v.reading())
            r.orientation = Quaternion(q[0], q[1], q[2], q[3]);
    }
}

// The bones' poses and scales: a shot homes on its target's tag and the
// collision parts ride on tags, as the bones last moved (the load's
// placement moved them again).
void boneFields(StateFields& v, Body& body) {
    const std::vector<Bone*>& bones = body.getBones();
    int32_t n = int32_t(bones.size());
    const int32_t had = n;
    if (!v.count("bones", n, MAX_SECTORS))
        return;
    if (v.reading() && n != had) {
        v.fail();
        return;
    }
    for (Bone* b : bones) {
        if (!v.good())
            return;
        poseFields(v, *b);
        float scales[3][3], next[3];
        for (int r = 0; r < 3; ++r)
            b->getScaling(scales[r], r);
        b->getNextScale(next);
        v.floats("boneScales", scales[0], 9);
        v.floats("boneNextScale", next, 3);
        if (!v.reading() || !v.good())
            continue;
        for (int r = 0; r < 3; ++r)
            b->setScaling(scales[r], r);
        b->setNextScale(next);
        // the tags' poses of this tick were worked out from the load's bones
        for (Tag* t : b->getTags())
            t->forgetTransforms();
    }
}

// Which of the body's bone animations it is: the skeletal animation's place
// and its entry's, -1 for none.
void animationRef(const Body& body, const BoneAnimation* a, int32_t* out) {
    out[0] = out[1] = -1;
    for (int i = 0; a && i < body.getNumSkelAnims(); ++i)
        if (const SkeletalAnimation* s = body.getSkelAnim(i))
            for (int k = 0; k < s->getNumEntries(); ++k)
                if (s->getEntry(k)->animation == a) {
                    out[0] = i;
                    out[1] = k;
                    return;
                }
}

BoneAnimation* animationAt(const Body& body, const int32_t* ref, StateFields& v) {
    if (ref[0] == -1 && ref[1] == -1)
        return nullptr;
    const SkeletalAnimation* s = body.getSkelAnim(ref[0]);
    const BoneAnimInfo* e = s ? s->getEntry(ref[1]) : nullptr;
    if (!e || e->kind != BoneAnimInfo::BONE)
        v.fail();
    return e ? e->animation : nullptr;
}

// A body plays something: a skeletal animation runs or a bone holds one.
bool animated(const Body& body) {
    for (int i = 0; i < body.getNumSkelAnims(); ++i)
        if (const SkeletalAnimation* s = body.getSkelAnim(i);
            s && s->getState() != SkeletalAnimation::STOPPED)
            return true;
    for (const Bone* b : body.getBones())
        if (b->getAnimation() || b->getCrossFadeSource())
            return true;
    return false;
}

// The running skeletal animations' clocks and, for every bone, the animation
// it plays, the one it fades from and their clocks: the next tick poses the
// bones by them (a speaker's casual pose runs out and the next one is drawn
// from the simulation's generator). The load's placement started none.
void animationFields(StateFields& v, Body& body) {
    std::vector<int32_t> running;
    for (int32_t i = 0; i < body.getNumSkelAnims(); ++i)
        if (const SkeletalAnimation* s = body.getSkelAnim(i);
            s && s->getState() != SkeletalAnimation::STOPPED)
            running.push_back(i);
    int32_t n = int32_t(running.size());
    if (!v.count("running", n, MAX_SECTORS))
        return;
    if (v.reading()) {
        running.assign(size_t(n), -1);
        for (int i = 0; i < body.getNumSkelAnims(); ++i)
            if (SkeletalAnimation* s = body.getSkelAnim(i))
                s->restoreClock(0, -1.0f);
    }
    for (int32_t i : running) {
        if (!v.good())
            return;
        SkeletalAnimation* s = v.reading() ? nullptr : body.getSkelAnim(i);
        int32_t clock[2] = {i, s ? s->getTicks() : 0};
        float time = s ? s->getTime() : 0.0f;
        v.ints("animation.ticks", clock, 2);
        v.f32("time", time);
        if (!v.reading() || !v.good())
            continue;
        if (!(s = body.getSkelAnim(clock[0]))) {
            v.fail();
            return;
        }
        s->restoreClock(clock[1], time);
    }
    const std::vector<Bone*>& bones = body.getBones();
    int32_t count = int32_t(bones.size());
    const int32_t had = count;
    if (!v.count("bones", count, MAX_SECTORS))
        return;
    if (v.reading() && count != had) {
        v.fail();
        return;
    }
    for (Bone* b : bones) {
        if (!v.good())
            return;
        BoneAnimation* a = b->getAnimation();
        BoneAnimation* from = b->getCrossFadeSource();
        int32_t refs[4];
        animationRef(body, a, refs);
        animationRef(body, from, refs + 2);
        int32_t ticks[3] = {a ? a->getTicks() : 0, from ? from->getTicks() : 0, b->getCrossFadeTicks()};
        float times[3] = {a ? a->getTime() : 0.0f, from ? from->getTime() : 0.0f, b->getCrossFadeTime()};
        v.ints("animation.from", refs, 4);
        v.ints("ticks", ticks, 3);
        v.floats("times", times, 3);
        if (!v.reading() || !v.good())
            continue;
        a = animationAt(body, refs, v);
        from = animationAt(body, refs + 2, v);
        if (!v.good())
            return;
        if (a)
            a->restoreClock(ticks[0], times[0]);
        if (from)
            from->restoreClock(ticks[1], times[1]);
        b->restoreAnimation(a, from, ticks[2], times[2]);
    }
}

// What each party sees of the entity, as runs of parties alike (most see
// the same). The runs are found in one pass over the kept grades' bits.
void visibilityFields(StateFields& v, Entity& e) {
    float grades[Entity::MAX_PLAYERS];
    int32_t lengths[Entity::MAX_PLAYERS];
    int32_t runs = 0;
    if (!v.reading()) {
        // The parties past the kept grades see fully: one run, joined to
        // the last kept one when that is full too.
        const int kept = e.getKeptVisibilityCount();
        const float* own = e.getKeptVisibilities();
        const float full = 1.0f;
        for (int p = 0; p < kept;) {
            const uint32_t bits = FloatBits::of(own[p]);
            int q = p + 1;
            while (q < kept && FloatBits::of(own[q]) == bits)
                ++q;
            grades[p] = own[p];
            lengths[runs++] = q - p;
            p = q;
        }
        if (kept < Entity::MAX_PLAYERS) {
            if (runs > 0 && FloatBits::of(grades[kept - lengths[runs - 1]]) == FloatBits::of(full)) {
                lengths[runs - 1] += Entity::MAX_PLAYERS - kept;
            } else {
                grades[kept] = full;
                lengths[runs++] = Entity::MAX_PLAYERS - kept;
            }
        }
    }
    if (!v.count("seenRuns", runs, Entity::MAX_PLAYERS))
        return;
    int32_t at = 0;
    for (int32_t k = 0; k < runs && v.good(); ++k) {
        int32_t length = v.reading() ? 1 : lengths[k];
        // a read run past the last party fails below; a written run's
        // grade stands at its first party
        float grade = v.reading() || at >= Entity::MAX_PLAYERS ? 0.0f : grades[at];
        v.i32("parties", length);
        v.f32("grade", grade);
        if (v.reading() && (length < 1 || length > Entity::MAX_PLAYERS - at))
            v.fail();
        for (int32_t p = at; v.reading() && v.good() && p < at + length; ++p)
            grades[p] = grade;
        at += length;
    }
    if (v.reading() && at != Entity::MAX_PLAYERS)
        v.fail();
    if (v.reading() && v.good())
        e.setVisibilities(grades);
}

// The values of a block of plain values, packed into whole words (the
// last one padded with zeros); the padding between them is left out.
void byteFields(StateFields& v, const char* name, unsigned char* block,
                const std::vector<std::pair<int32_t, int32_t>>& pieces) {
    enum { MAX_WORDS = 4096 };
    std::vector<unsigned char> packed;
    for (const auto& p : pieces)
        packed.insert(packed.end(), block + p.first, block + p.first + p.second);
    int32_t words = int32_t((packed.size() + 3) / 4);
    const int32_t had = words;
    if (!v.count(name, words, MAX_WORDS))
        return;
    if (v.reading() && words != had) {
        v.fail();
        return;
    }
    std::vector<int32_t> w(size_t(words), 0);
    if (!packed.empty())
        std::memcpy(w.data(), packed.data(), packed.size());
    if (words)
        v.ints(name, w.data(), words);
    if (!v.reading() || !v.good())
        return;
    size_t at = 0;
    for (const auto& p : pieces) {
        std::memcpy(block + p.first, reinterpret_cast<const unsigned char*>(w.data()) + at, size_t(p.second));
        at += size_t(p.second);
    }
}

// A running script: whether it started, which actions run in which order,
// and what each running call keeps between ticks (a wait's time, the
// event it waits for). The load placed it again from its set, not started.
void sequenceFields(StateFields& v, Sequence& s) {
    bool running = s.running, notStarted = s.notStarted, failed = s.failed;
    v.flag("running", running);
    v.flag("notStarted", notStarted);
    v.flag("failed", failed);
    int32_t n = int32_t(s.actions.size());
    const int32_t had = n;
    if (!v.count("actions", n, Sequence::MAX_ACTIONS + 1))
        return;
    if (v.reading() && n != had) {
        v.fail();
        return;
    }
    if (v.reading() && v.good()) {
        // As the first update does before it starts the root action.
        if (!notStarted && s.notStarted)
            for (Action* a : s.actions)
                if (a)
                    a->prepareForRuntime();
        s.running = running;
        s.notStarted = notStarted;
        s.failed = failed;
    }
    int32_t listed = int32_t(s.activeList.size());
    if (!v.count("activeList", listed, Sequence::MAX_ACTIONS + 1))
        return;
    if (v.reading())
        s.activeList.assign(size_t(listed), -1);
    if (listed)
        v.ints("activeList", s.activeList.data(), listed);
    v.i32("activeCount", s.activeCount);
    if (v.reading() && (s.activeCount < 0 || s.activeCount > listed))
        v.fail();
    for (int32_t i = 0; i < n && v.good(); ++i) {
        Action* a = s.actions[size_t(i)];
        if (!a)
            continue;
        int32_t state[2] = {(a->active ? 1 : 0) | (a->starting ? 2 : 0) | (a->shuttingDown ? 4 : 0) |
                                (a->prepared ? 8 : 0),
                            a->activeSlot};
        v.ints("action", state, 2);
        if (v.reading()) {
            if (state[1] < -1 || state[1] >= listed) {
                v.fail();
                return;
            }
            a->active = state[0] & 1;
            a->starting = state[0] & 2;
            a->shuttingDown = state[0] & 4;
            a->activeSlot = state[1];
        }
        if (!a->active)
            continue;
        std::vector<std::pair<int32_t, int32_t>> pieces;
        if (unsigned char* block = a->plainLatentBlock(pieces))
            byteFields(v, "call", block, pieces);
        if (unsigned char* data = a->plainEventData(pieces))
            byteFields(v, "event", data, pieces);
    }
    for (int32_t id : s.activeList)
        if (v.reading() && id != -1 && (id < 0 || id >= n || !s.actions[size_t(id)]))
            v.fail();
}

// Only the fired entries in use: a cleared one is never read again before
// it is filled.
void firedFields(StateFields& v, RunningEffects& running) {
    int32_t used = 0;
    for (const FiredWeaponEffect& f : running.get().entries)
        used += f.active;
    if (!v.count("fired", used, EffectId::NUM_ENTRIES))
        return;
    if (v.reading())
        running.clear();
    if (used == 0)
        return;
    EffectId& fired = running.edit();
    for (int i = 0, k = 0; k < used && v.good(); ++i, ++k) {
        if (!v.reading())
            while (i < EffectId::NUM_ENTRIES && !fired.entries[i].active)
                ++i;
        int32_t slot = i;
        v.i32("entry", slot);
        if (v.reading() && (slot < 0 || slot >= EffectId::NUM_ENTRIES)) {
            v.fail();
            return;
        }
        firedRecordFields(v, fired.entries[slot]);
        i = slot;
    }
}

} // namespace

void firedRecordFields(StateFields& v, FiredWeaponEffect& f) {
    int32_t words[4] = {f.kind, f.eventMask, f.modifier, f.visualId};
    v.ints("kind.eventMask.modifier.visualId", words, 4);
    handleFields(v, "target", f.target);
    handleFields(v, "carrier", f.carrier);
    handleFields(v, "sound", f.sound);
    if (v.reading()) {
        f.active = true;
        f.kind = words[0];
        f.eventMask = words[1];
        f.modifier = words[2];
        f.visualId = words[3];
    }
}

void levelledFields(StateFields& v, Field* fields, int count, int32_t shareKey) {
    enum { UNION_WORDS = sizeof(Field::RangeValue) / 4, MOST = 64 };
    static_assert(sizeof(Field::RangeValue) % 4 == 0, "the field's values are whole words");
    if (StateDigest* d = v.digest(); d && count <= MOST) {
        // Many blocks are alike: the digest hashes each kind of block once.
        int32_t words[MOST * (1 + UNION_WORDS)];
        for (int i = 0; i < count; ++i) {
            words[i * (1 + UNION_WORDS)] = fields[i].kind;
            std::memcpy(words + i * (1 + UNION_WORDS) + 1, &fields[i].range, sizeof fields[i].range);
        }
        d->run(shareKey, words, count * (1 + UNION_WORDS));
        return;
    }
    for (int i = 0; i < count && v.good(); ++i) {
        Field& f = fields[i];
        int32_t words[1 + UNION_WORDS] = {f.kind};
        std::memcpy(words + 1, &f.range, sizeof f.range);
        v.ints("field", words, 1 + UNION_WORDS);
        if (v.reading() && v.good()) {
            if (words[0] != f.kind) {
                v.fail();
                return;
            }
            std::memcpy(&f.range, words + 1, sizeof f.range);
        }
    }
}

void modifierStateFields(StateFields& v, ModifierState& m) {
    v.flag("active", m.active);
    int32_t words[7] = {m.origin, m.work1, m.work2, m.work3, m.runState, m.applicationTick, m.casterParty};
    v.ints("origin.work.runState.tick.casterParty", words, 7);
    if (v.reading()) {
        m.origin = words[0];
        m.work1 = words[1];
        m.work2 = words[2];
        m.work3 = words[3];
        m.runState = words[4];
        m.applicationTick = words[5];
        m.casterParty = words[6];
    }
    v.u8("workByte", m.workByte);
    float times[2] = {m.level, m.elapsedTime};
    v.floats("level.elapsedTime", times, 2);
    if (v.reading()) {
        m.level = times[0];
        m.elapsedTime = times[1];
    }
    handleFields(v, "caster", m.caster);
    v.ints("extra", m.extra, ModifierState::NUM_EXTRA_WORDS);
    firedFields(v, m.runningEffects);
}

namespace {

// A weapon's timing (its cool-down, burst count and target) and its fields
// as the last update levelled them: a ship's strength and the next shot
// read them before the ship's own update runs again.
void weaponFields(StateFields& v, Weapon& w, int32_t slot) {
    v.flag("valid", w.valid);
    v.flag("loaded", w.loaded);
    v.f32("workTime", w.workTime);
    v.i32("workCount", w.workCount);
    handleFields(v, "workTarget", w.workTarget);
    levelledFields(v, w.fields, int(sizeof w.fields / sizeof w.fields[0]), slot);
}

bool modifierInUse(const ModifierState& m) {
    if (m.active || m.runState != ModifierState::IDLE || m.origin != 0 || m.level != 0.0f ||
        m.elapsedTime != 0.0f || m.work1 != 0 || m.work2 != 0 || m.work3 != 0 || m.workByte != 0 ||
        m.applicationTick != 0 || !m.caster.isDummy() || m.casterParty != -1)
        return true;
    for (int32_t w : m.extra)
        if (w != 0)
            return true;
    // records never made read as fresh ones, all inactive
    if (m.runningEffects.made())
        for (const FiredWeaponEffect& f : m.runningEffects.get().entries)
            if (f.active)
                return true;
    return false;
}

// A ship's own modifiers with their timers, only those in use: the others
// are as a fresh state, which a load gives every one it does not read.
void shipModifierFields(StateFields& v, Ship& s) {
    if (!s.modifierStates)
        return;
    const int n = std::min(int(Attribute::MAX_MODIFIERS), Attribute::getNumModifiers());
    int32_t slots[Attribute::MAX_MODIFIERS];
    int32_t used = 0;
    for (int i = 0; i < n; ++i)
        if (modifierInUse(s.modifierStates[i]))
            slots[used++] = i;
    if (!v.count("modifiers", used, n))
        return;
    if (v.reading())
        for (int i = 0; i < n; ++i)
            s.modifierStates[i] = ModifierState();
    for (int32_t k = 0; k < used && v.good(); ++k) {
        int32_t slot = v.reading() ? 0 : slots[k];
        v.i32("modifier", slot);
        if (v.reading() && (slot < 0 || slot >= n)) {
            v.fail();
            return;
        }
        modifierStateFields(v, s.modifierStates[slot]);
    }
}

// A gene as a whole: its text form keeps only what it gives, and a load
// made it new with a new id and tick (a gene pool's starting genes were
// sold five seconds after the load tick, a ship's genes took other ids).
void geneFields(StateFields& v, Gene& g) {
    int32_t words[10] = {g.orderTick, g.creationTick, g.id,   g.state, g.transferKind,
                         g.ghostKeep, g.ghostOf,      g.type, g.index, g.isItemFlag};
    float levels[6] = {g.productionTimeLeft, g.transferTime, g.cloningDuration,
                       g.currentLevel,       g.spareLevel,   g.level};
    v.ints("orderTick.creationTick.id.state.transfer.ghostKeep.ghostOf.type.index.item", words, 10);
    v.floats("production.transfer.cloning.current.spare.level", levels, 6);
    handleFields(v, "otherShip", g.otherShip);
    handleFields(v, "ghostSender", g.ghostSender);
    if (!v.reading() || !v.good())
        return;
    if (words[7] < ATTRIBUTE_ABILITY || words[7] > ATTRIBUTE_MODIFIER) {
        v.fail();
        return;
    }
    g.orderTick = words[0];
    g.creationTick = words[1];
    g.id = words[2];
    g.state = words[3];
    g.transferKind = words[4];
    g.ghostKeep = words[5];
    g.ghostOf = words[6];
    g.type = AttributeType(words[7]);
    g.index = words[8];
    g.isItemFlag = words[9] != 0;
    g.productionTimeLeft = levels[0];
    g.transferTime = levels[1];
    g.cloningDuration = levels[2];
    g.currentLevel = levels[3];
    g.spareLevel = levels[4];
    g.level = levels[5];
}

// A list of genes the load made again, as many as the save had.
void dnaFields(StateFields& v, const char* name, DNA* dna) {
    int32_t n = dna ? dna->getSize() : 0;
    const int32_t had = n;
    if (!v.count(name, n, MAX_TICK_LIST))
        return;
    if (v.reading() && n != had) {
        v.fail();
        return;
    }
    for (int32_t i = 0; i < n && v.good(); ++i)
        geneFields(v, *dna->getGene(i));
}

// What a ship's set text rounds (its hit points and blood are whole there)
// and its weapons' state.
void shipFields(StateFields& v, Ship& s) {
    v.f32("hitPoints", s.hitPoints);
    v.f32("heat", s.heat);
    v.f32("blood", s.blood);
    v.f32("additionalBlood", s.additionalBlood);
    // before the timers: binding the organs resets a wreck's growth scale
    s.looksFields(v);
    s.timerFields(v);
    shipModifierFields(v, s);
    // its genes with their ids, which commands and ghosts name them by
    dnaFields(v, "genes", s.genes);
    dnaFields(v, "inventory", s.inventory);
    dnaFields(v, "requestedGenes", s.requestedGenes);
    // a station's shipments: how far each one's clock ran and how many
    // came (the set text keeps only their schedule)
    int32_t shipments = int32_t(s.shipments.size());
    const int32_t had = shipments;
    if (!v.count("shipments", shipments, MAX_TICK_LIST))
        return;
    if (v.reading() && shipments != had) {
        v.fail();
        return;
    }
    for (Ship::Shipment& sh : s.shipments) {
        float times[3] = {sh.startTime, sh.cycle, sh.timer};
        int32_t counts[2] = {sh.numCycles, sh.cyclesDone};
        v.floats("startTime.cycle.timer", times, 3);
        v.ints("numCycles.cyclesDone", counts, 2);
        if (!v.reading() || !v.good())
            continue;
        sh.startTime = times[0];
        sh.cycle = times[1];
        sh.timer = times[2];
        sh.numCycles = counts[0];
        sh.cyclesDone = counts[1];
    }
    // Only the weapons in use: most of a ship's slots are empty.
    const int n = std::min(int(Attribute::MAX_WEAPONS), Attribute::getNumWeapons());
    int32_t slots[Attribute::MAX_WEAPONS];
    int32_t used = 0;
    for (int i = 0; i < n; ++i) {
        const Weapon& w = s.weaponBlocks[i];
        if (w.valid || w.workTime != 0.0f || w.workCount != 0 || !w.workTarget.isDummy())
            slots[used++] = i;
    }
    if (!v.count("weapons", used, n))
        return;
    for (int32_t k = 0; k < used && v.good(); ++k) {
        int32_t slot = v.reading() ? 0 : slots[k];
        v.i32("weapon", slot);
        if (v.reading() && (slot < 0 || slot >= n)) {
            v.fail();
            return;
        }
        // Only a read changes the block: a block never changed reads as
        // its definition, which a walk need not copy.
        weaponFields(v, v.reading() ? s.weaponBlocks.edit(slot) : const_cast<Weapon&>(s.weaponBlocks[slot]),
                     slot);
    }
}

// Both skins at the entity's current pose, as its last move left them.
void placeSkins(Entity& e) {
    TickPhysicsObject* pose = e.getBody() ? e.getBody()->getPhysicsObject(0) : nullptr;
    PhysicsObject* at = pose ? pose->getRecord(1) : nullptr;
    if (!at)
        return;
    const float s = e.getInstScaling() * e.getProtoScaling();
    for (MCollisionSkin* skin : {e.getDetailSkin(), e.getCoarseSkin()}) {
        if (!skin)
            continue;
        skin->Initialize(MQuat(at->orientation), MVector3(at->position), MVector3(s, s, s));
        skin->Update();
        skin->Advance();
        skin->Advance();
    }
}

// The messages an entity holds for later ticks (a beam's hit lands on the
// tick after it): a load without them loses that damage.
void messageFields(StateFields& v, Entity& e) {
    int32_t n = 0;
    for (const Message* m = e.getMessages(); m; m = m->next)
        ++n;
    if (!v.count("messages", n, MAX_TICK_LIST))
        return;
    Message* head = nullptr;
    Message** tail = &head;
    const Message* m = e.getMessages();
    for (int32_t i = 0; i < n && v.good(); ++i) {
        Handle sender = m ? m->sender : Handle();
        int32_t words[4] = {0, 0, 0, -1};
        int32_t params[Message::NUM_PARAMETERS] = {};
        if (m) {
            words[0] = m->tickNo;
            words[1] = m->type;
            words[2] = m->tag;
            words[3] = m->party;
            for (int k = 0; k < Message::NUM_PARAMETERS; ++k)
                params[k] = m->parameters[k].bits;
            m = m->next;
        }
        handleFields(v, "sender", sender);
        v.ints("tickNo.type.tag.party", words, 4);
        // in lines of 50 words: a line holds at most 64
        static_assert(Message::NUM_PARAMETERS % 50 == 0, "whole lines of words");
        for (int k = 0; k < Message::NUM_PARAMETERS; k += 50)
            v.ints("parameters", params + k, 50);
        if (v.reading() && v.good()) {
            Message* made = new Message(sender, words[1], words[0], params, Message::PARAMETER_BYTES);
            made->tag = words[2];
            made->party = words[3];
            *tail = made;
            tail = &made->next;
        }
    }
    if (!v.reading())
        return;
    if (!v.good()) {
        while (head) {
            Message* next = head->next;
            delete head;
            head = next;
        }
        return;
    }
    // Beside any the load made; among equal ticks the newest comes first,
    // so the saved list goes in from its end to keep its order.
    std::vector<Message*> read;
    for (Message* at = head; at; at = at->next)
        read.push_back(at);
    for (auto at = read.rbegin(); at != read.rend(); ++at) {
        (*at)->next = nullptr;
        e.receiveMessage(*at);
    }
}

// Who holds each of the entity's tags (a harvesting or docking place): a
// ship asks for a free one and waits while another holds it.
void tagLinkFields(StateFields& v, Entity& e) {
    int32_t n = e.getTagLinkCount();
    const int32_t had = n;
    if (!v.count("tagLinks", n, Entity::MAX_TAG_LINKS))
        return;
    if (v.reading() && n != had) {
        v.fail();
        return;
    }
    for (int32_t i = 0; i < n && v.good(); ++i) {
        TagLink& t = *e.getTagLink(i);
        handleFields(v, "holder", t.handle);
        int32_t words[2] = {t.reserved, t.enabled};
        v.ints("reserved.enabled", words, 2);
        if (v.reading()) {
            t.reserved = words[0];
            t.enabled = words[1];
        }
    }
}

void entityFields(StateFields& v, Entity& e) {
    v.record("entity", e.getHandle().getId());
    // What the checksum's other words sum, named for the dump; the load
    // made them again and checks them.
    int32_t base[5] = {e.getHandle().getIndex(), int32_t(e.getState()), int32_t(e.getType()), e.getPlayer(),
                       e.getCollisionType()};
    const int32_t made[5] = {base[0], base[1], base[2], base[3], base[4]};
    v.ints("slot.state.type.owner.collision", base, 5);
    if (v.reading() && std::memcmp(base, made, sizeof base) != 0)
        v.fail();
    // a shot's first tick and a ship's change of side count from it
    int32_t ownerTick = e.getLastOwnerChangeTick();
    v.i32("lastOwnerChangeTick", ownerTick);
    if (v.reading())
        e.setLastOwnerChangeTick(ownerTick);
    // a dying shot or wreck waits for its stopped effects to fade, which a
    // load does not make again
    if (e.getType() & (SHOT_TYPES | EntityType::SOLID)) {
        int32_t fade[3] = {e.getFadeEnd(), e.getFadeAgedBy(), e.getFadeSteps()};
        v.ints("fadeEnd.agedBy.steps", fade, 3);
        if (v.reading()) {
            e.setFadeEnd(fade[0]);
            e.setFadeRule(fade[1], fade[2]);
        }
    }
    // a shot in flight is made again from its prototype
    const bool shot = e.getType() & SHOT_TYPES;
    if (shot) {
        std::string proto = e.getProtoName();
        v.text("prototype", proto, Entity::NAME_SIZE - 1);
        if (v.reading() && proto != e.getProtoName())
            v.fail();
        // its particle's size, which its radius and skins scale by
        float scale = e.getInstScaling();
        v.f32("instScaling", scale);
        if (v.reading() && v.good() && FloatBits::of(scale) != FloatBits::of(e.getInstScaling()))
            e.setInstScaling(scale);
    }
    Body* body = e.getBody();
    int32_t sectors = body ? std::max(1, body->getNumPhysicsSectors()) : 0;
    const int32_t had = sectors;
    if (!v.count("poses", sectors, MAX_SECTORS))
        return;
    if (v.reading() && sectors != had) {
        v.fail();
        return;
    }
    for (int32_t i = 0; i < sectors && v.good(); ++i)
        if (TickPhysicsObject* pose = body->getPhysicsObject(i))
            poseFields(v, *pose);
    if (body)
        boneFields(v, *body);
    // A shot made again stands where its skins stood at the save, in the
    // tree again below.
    if (shot && v.reading() && v.good())
        placeSkins(e);
    if (MCollisionSkin* skin = e.getDetailSkin())
        skinFields(v, "detailSkin", *skin);
    if (MCollisionSkin* skin = e.getCoarseSkin())
        skinFields(v, "coarseSkin", *skin);
    visibilityFields(v, e);
    // shots mark themselves moving; a ship on its way through a gate is not
    bool moving = e.isMoving();
    v.flag("moving", moving);
    if (v.reading())
        e.setMoving(moving);
    messageFields(v, e);
    tagLinkFields(v, e);
    Ship* ship = Ship::of(&e);
    if (ship)
        ship->carryFields(v, MAX_TICK_LIST);
    if (Sequence* seq = Sequence::of(e.getSpecific()))
        sequenceFields(v, *seq);
    // a scenery kind's own state (a gate's passage, a quaker's growth)
    if (matchHooks().sceneryStateFields)
        matchHooks().sceneryStateFields(v, e);
    if (ship && e.getType() == EntityType::SHIP)
        shipFields(v, *ship);
    if (matchHooks().shipStateFields)
        matchHooks().shipStateFields(v, e);
    if (matchHooks().controllerStateFields)
        matchHooks().controllerStateFields(v, e);
}

// The obstacles and the sources of sight the saved tick listed at its end:
// the next tick steers and sees by them.
void tickListFields(StateFields& v, GameState& g) {
    int32_t n = int32_t(g.movingSpheres.size());
    if (!v.count("obstacles", n, MAX_TICK_LIST))
        return;
    if (v.reading())
        g.movingSpheres.assign(size_t(n), MovingSphere());
    for (MovingSphere& m : g.movingSpheres) {
        v.i32("obstacle", m.id);
        v.f32("radius", m.radius);
        v.floats("position", m.position, 3);
        v.floats("velocity", m.velocity, 3);
    }
    n = int32_t(g.viewers.size());
    if (!v.count("viewers", n, MAX_TICK_LIST))
        return;
    if (v.reading())
        g.viewers.assign(size_t(n), Viewer());
    for (Viewer& w : g.viewers) {
        v.i32("viewer", w.owner);
        v.floats("position", w.position, 3);
        v.f32("radius", w.radius);
        v.f32("sight", w.sight);
    }
    // the parties' maintenance as the tick counted it: the next tick's
    // producers read it before they count again
    std::vector<int32_t> parties;
    for (int32_t p = 0; p < GameState::MAX_PARTIES; ++p)
        if (g.GetPlayer(p))
            parties.push_back(p);
    n = int32_t(parties.size());
    if (!v.count("parties", n, GameState::MAX_PARTIES))
        return;
    if (v.reading())
        parties.assign(size_t(n), -1);
    for (int32_t& p : parties) {
        Player* player = v.reading() ? nullptr : g.GetPlayer(p);
        int32_t words[3] = {p, player ? player->maintenance : 0, player ? player->maintenanceLimit : 0};
        v.ints("party.maintenance.limit", words, 3);
        if (!v.reading() || !v.good())
            continue;
        player = g.GetPlayer(words[0]);
        if (!player) {
            v.fail();
            return;
        }
        player->maintenance = words[1];
        player->maintenanceLimit = words[2];
    }
}

// A party's state as the simulation reads it in later ticks: its blood and
// timers exactly, its side's marks, its genes whole, and what it holds
// toward each other party that takes part (not its statistics: they count
// for the score alone, and a replay in the same process goes on counting).
void partyFields(StateFields& v, GameState& g, Player& p) {
    float times[3] = {p.bloodAmount, p.noStationTimer, p.helpCallTime};
    v.floats("blood.noStation.helpCall", times, 3);
    int32_t words[13] = {
        p.lifeStatus,          p.victoryStatus, p.defeatTick,  p.upgradeFlags,          p.productionFlags,
        p.isMaintenanceLocked, p.active,        p.bestTrader,  p.startMaintenanceLimit, p.helpCallState,
        p.tradeWindowOpen,     p.tradeFlag,     p.tradePartner};
    v.ints("life.victory.defeatTick.upgrades.production.locked.active.trader.maintenance.help.trade", words,
           13);
    if (v.reading() && v.good()) {
        p.bloodAmount = times[0];
        p.noStationTimer = times[1];
        p.helpCallTime = times[2];
        p.lifeStatus = words[0];
        p.victoryStatus = words[1];
        p.defeatTick = words[2];
        p.upgradeFlags = words[3];
        p.productionFlags = words[4];
        p.isMaintenanceLocked = words[5] != 0;
        p.active = words[6] != 0;
        p.bestTrader = words[7];
        p.startMaintenanceLimit = words[8];
        p.helpCallState = words[9];
        p.tradeWindowOpen = words[10] != 0;
        p.tradeFlag = words[11] != 0;
        p.tradePartner = words[12];
    }
    handleFields(v, "controller", p.controller);
    int32_t objectives = int32_t(p.objectives.size());
    const int32_t had = objectives;
    if (!v.count("objectives", objectives, Player::MAX_OBJECTIVES))
        return;
    if (v.reading() && objectives != had) {
        v.fail();
        return;
    }
    for (PlayerObjective* o : p.objectives) {
        int32_t w[2] = {o->id, o->state};
        v.ints("objective.state", w, 2);
        if (v.reading() && v.good())
            o->state = w[1];
    }
    dnaFields(v, "genePool", p.genePool);
    dnaFields(v, "blueprints", p.blueprints);
    // toward every other party that takes part: the attitude, the tension
    // and its tick, the attacks noticed from far away, the trade offer
    for (int32_t q = 0; q < GameState::MAX_PARTIES && v.good(); ++q) {
        if (!g.takesPart(q))
            continue;
        Player::LongRangeRecord& r = p.longRangeAttacks[q];
        TradeOffer& o = p.offers[q];
        int32_t marks[9] = {q,          p.attitude[q], p.tensionTick[q], r.state, r.noticed,
                            o.reserved, o.open,        o.cell,           o.blood};
        float amounts[5] = {p.tension[q], r.position[0], r.position[1], r.position[2], r.accumulated};
        v.ints("party.attitude.tensionTick.attack.noticed.offer", marks, 9);
        v.floats("tension.attackAt.accumulated", amounts, 5);
        handleFields(v, "attacker", r.attacker);
        v.flag("accepted", o.accepted);
        int32_t items = int32_t(o.items.size());
        if (!v.count("items", items, MAX_TICK_LIST))
            return;
        if (v.reading())
            o.items.assign(size_t(items), TradedItem());
        for (TradedItem& item : o.items) {
            int32_t w[4] = {item.kind, item.x, item.y, item.geneId};
            v.ints("kind.x.y.gene", w, 4);
            handleFields(v, "ship", item.ship);
            if (v.reading()) {
                item.kind = w[0];
                item.x = w[1];
                item.y = w[2];
                item.geneId = w[3];
            }
        }
        if (!v.reading() || !v.good())
            continue;
        if (marks[0] != q) {
            v.fail();
            return;
        }
        p.attitude[q] = marks[1];
        p.tensionTick[q] = marks[2];
        r.state = marks[3];
        r.noticed = marks[4] != 0;
        o.reserved = marks[5] != 0;
        o.open = marks[6] != 0;
        o.cell = marks[7];
        o.blood = marks[8];
        p.tension[q] = amounts[0];
        for (int k = 0; k < 3; ++k)
            r.position[k] = amounts[1 + k];
        r.accumulated = amounts[4];
    }
}

enum { MAX_TICKS = 1 << 24 };

// The checksum of every tick played so far: a loaded play goes on with the
// whole list, so a replay and the match's digest cover its first ticks too.
void checksumFields(StateFields& v, GameFlow& flow) {
    int32_t n = int32_t(flow.tickChecksums.size());
    if (!v.count("ticks", n, MAX_TICKS))
        return;
    std::vector<IChecksum*> read;
    for (int32_t t = 0; t < n && v.good(); ++t) {
        uint8_t bytes[GameChecksum::RECORD_SIZE] = {};
        IChecksum* c = v.reading() ? nullptr : flow.tickChecksums[size_t(t)];
        if (c)
            c->write(bytes);
        int32_t words[GameChecksum::RECORD_SIZE / 4];
        std::memcpy(words, bytes, sizeof words);
        v.ints("tick", words, GameChecksum::RECORD_SIZE / 4);
        if (v.reading() && v.good()) {
            std::memcpy(bytes, words, sizeof bytes);
            GameChecksum* made = new GameChecksum();
            made->read(bytes, GameChecksum::RECORD_SIZE);
            read.push_back(made);
        }
    }
    if (!v.reading())
        return;
    if (!v.good()) {
        for (IChecksum* c : read)
            delete c;
        return;
    }
    for (IChecksum* c : flow.tickChecksums)
        delete c;
    flow.tickChecksums = read;
}

// The game events queued for later ticks, by id and in queue order. The
// match state's text keeps them too; this record puts them in the per-tick
// checksum and the dump, and the load takes its events in place of those
// and of any the load itself queued.
void eventFields(StateFields& v, Messenger& m) {
    enum { LINE_WORDS = 50 };
    int32_t n = 0;
    for (int id = 0; id < Messenger::NUM_EVENTS; ++id)
        n += m.getQueuedCount(id);
    if (!v.count("events", n, MAX_TICK_LIST))
        return;
    struct Queued {
        int32_t id, tickNo;
        int32_t data[Message::NUM_PARAMETERS];
    };
    std::vector<Queued> read;
    int id = 0, at = 0;
    for (int32_t k = 0; k < n && v.good(); ++k) {
        const Message* e = nullptr;
        if (!v.reading()) {
            while (at >= m.getQueuedCount(id)) {
                ++id;
                at = 0;
            }
            e = (*m.getQueue(id))[at++];
        }
        int32_t head[2] = {id, e ? e->tickNo : 0};
        v.ints("event.tickNo", head, 2);
        if (v.reading() && (head[0] < 0 || head[0] >= Messenger::NUM_EVENTS)) {
            v.fail();
            return;
        }
        Queued q = {head[0], head[1], {}};
        const int words = Messenger::eventBytes(q.id) / 4;
        for (int w = 0; e && w < words; ++w)
            q.data[w] = e->parameters[w].bits;
        for (int w = 0; w < words; w += LINE_WORDS)
            v.ints("data", q.data + w, std::min(int(LINE_WORDS), words - w));
        if (v.reading() && v.good())
            read.push_back(q);
    }
    if (!v.reading() || !v.good())
        return;
    m.clearQueues();
    for (const Queued& q : read)
        m.injectEvent(q.id, q.data, q.tickNo);
}

uint32_t loadedVolumeKey = 0;

// The next entity id the world hands out.
void worldFields(StateFields& v, World& w) {
    int32_t freeId = w.getFreeId();
    v.i32("freeId", freeId);
    if (v.reading() && v.good())
        w.setFreeId(freeId);
    // The key the next collision volume takes: new skins sort after the
    // loaded ones as they did. Taken once the load is done, for the loaded
    // spots make volumes of their own.
    uint32_t volumeKey = MCore::MCollision::MOcTree::m_freeID;
    v.u32("volumeKey", volumeKey);
    if (v.reading() && v.good())
        loadedVolumeKey = volumeKey;
}

// The region that defined the play area: the collision rules hold inside it.
void playAreaFields(StateFields& v, GameState& g) {
    int32_t region = g.playAreaRegion;
    v.i32("region", region);
    if (!v.reading() || !v.good() || region == g.playAreaRegion)
        return;
    World* world = World::current();
    Entity* e = world && region >= 0 ? world->getEntity(region) : nullptr;
    if (!e) {
        v.fail();
        return;
    }
    g.playAreaRegion = region;
    world->SetGamePlayArea(e);
    if (matchObserver().gamePlayAreaDefined)
        matchObserver().gamePlayAreaDefined(world);
}

// Handle order; the entities still new (made in the saved tick, or by the
// start) wait outside the world's map, and a load makes them again in
// another order, so they have their records too.
std::vector<Entity*> entitiesInOrder(World* world) {
    std::vector<Entity*> all;
    if (!world)
        return all;
    world->entitiesInHandleOrder(all);
    if (!world->admissionPending())
        return all;
    Group every;
    world->fillGroup(&every, nullptr);
    for (int i = 0; i < every.getSize(); ++i) {
        Handle h = every.getMember(i);
        Entity* e = world->getEntity(h);
        if (e && !e->isInWorldMap())
            all.push_back(e);
    }
    std::sort(all.begin(), all.end(), [](const Entity* a, const Entity* b) {
        const Handle& x = a->getHandle();
        const Handle& y = b->getHandle();
        return x.getIndex() != y.getIndex() ? x.getIndex() < y.getIndex() : x.getId() < y.getId();
    });
    return all;
}

void loadError(const char* what) {
    char text[200];
    std::snprintf(text, sizeof text, "Error loading %s", what);
    platform::showMessageBox(text, "Load error", MB_OK);
}

bool wholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

uint64_t textHash(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The layout of the records: raised whenever they change. A file of an
// older layout (before the first, no version line at all) is passed over
// and the match loads its units alone, as a save from before this file.
enum { VERSION = 12 };

// The version the file's first line names: 0 for a file from before the
// versions (its first line a record), -1 when the line reads as neither.
int fileVersion(const std::string& text) {
    int version = -1;
    char rest = 0;
    const std::string first = text.substr(0, text.find('\n'));
    if (first.compare(0, 7, "record ") == 0)
        return 0;
    if (std::sscanf(first.c_str(), "version %d%c", &version, &rest) != 1 || version < 1)
        return -1;
    return version;
}

// What the file's seal and version say against reading it (its version
// named by the first line, not 0): "" when it reads or is passed over.
// The hash covers the version line: a changed one is refused, not taken
// for an older save.
std::string sealProblem(const std::string& text, int version) {
    const size_t last = text.size() > 1 ? text.rfind('\n', text.size() - 2) : std::string::npos;
    const std::string body = last != std::string::npos ? text.substr(0, last + 1) : std::string();
    char end[32];
    std::snprintf(end, sizeof end, "end %016llx\n", (unsigned long long)textHash(body));
    if (version < 0 || last == std::string::npos || text.compare(last + 1, std::string::npos, end) != 0)
        return "exact_state.txt: the file is cut or changed";
    if (version > VERSION)
        return "exact_state.txt: version " + std::to_string(version) + ", of a later build";
    return std::string();
}

void logLine(const char* text) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%s\n", text);
}

} // namespace

int ExactState::dumpTick = -1;
std::string ExactState::dumped;

void ExactState::walk(StateFields& v, bool history) {
    Framework* fw = Framework::framework;
    if (history && fw && fw->gameFlow) {
        v.record("checksums", 0);
        checksumFields(v, *fw->gameFlow);
    }
    if (fw && fw->random) {
        v.record("random", 0);
        randomFields(v, *fw->random);
    }
    // The bursts' generator as the save found it. Not in the per-tick
    // digest: a load makes the bodies' bursts again from their start, and
    // those draw otherwise than the saved ones would.
    if (history && matchHooks().burstRandom) {
        v.record("bursts", 0);
        randomFields(v, *matchHooks().burstRandom());
    }
    if (fw && fw->world) {
        v.record("world", 0);
        worldFields(v, *fw->world);
    }
    if (fw && fw->messenger) {
        v.record("events", 0);
        eventFields(v, *fw->messenger);
    }
    if (GameState* g = GameState::current()) {
        v.record("playArea", 0);
        playAreaFields(v, *g);
        v.record("tickLists", 0);
        tickListFields(v, *g);
    }
    if (GameState* g = GameState::current())
        for (int32_t p = 0; p < GameState::MAX_PARTIES; ++p)
            if (g->takesPart(p)) {
                v.record("party", p);
                partyFields(v, *g, g->players[p]);
            }
    if (matchHooks().shipListFields) {
        v.record("ships", 0);
        matchHooks().shipListFields(v);
    }
    if (GameState* g = GameState::current()) {
        // the id the next gene takes: reading the behaviours copied genes,
        // which took ids of their own
        v.record("match", 0);
        v.i32("nextGeneId", g->nextGeneId);
    }
    for (Entity* e : entitiesInOrder(fw ? fw->world : nullptr)) {
        entityFields(v, *e);
        // Only a body that plays has this record: most never do.
        if (Body* body = e->getBody(); body && animated(*body)) {
            v.record("animation", e->getHandle().getId());
            animationFields(v, *body);
        }
    }
}

void ExactState::makeEntities(const char* dir) {
    const std::string path = std::string(dir) + "/exact_state.txt";
    World* world = World::current();
    std::string text;
    if (!world || !wholeFile(path, text) || fileVersion(text) != VERSION)
        return;
    std::istringstream in(text);
    std::string line;
    int32_t id = -1, owner = -1, length = -1;
    const float zero[3] = {0, 0, 0};
    const Quaternion identity;
    // The load reserved each entity's slot by its id.
    auto make = [&](const char* proto) {
        if (!world->getEntity(id))
            world->createEntity(proto, id, owner, zero, &identity, zero, zero, 1.0f, nullptr, nullptr,
                                nullptr);
        id = -1;
    };
    while (std::getline(in, line)) {
        int v[6];
        if (std::sscanf(line.c_str(), "record entity %d", &v[0]) == 1) {
            id = v[0];
            length = -1;
            continue;
        }
        if (line.compare(0, 7, "record ") == 0) {
            id = -1;
            continue;
        }
        if (id < 0)
            continue;
        if (std::sscanf(line.c_str(), "slot.state.type.owner.collision %d %d %d %d %d", &v[0], &v[1], &v[2],
                        &v[3], &v[4]) == 5) {
            owner = v[3];
            if (uint32_t(v[2]) == EntityType::QUAKER)
                make(WeaponEffectParams::QUAKER_PROTOTYPE);
            else if (!(uint32_t(v[2]) & SHOT_TYPES))
                id = -1;
            continue;
        }
        // A shot's prototype: its length, then its bytes in words.
        if (line.compare(0, 10, "prototype ") != 0)
            continue;
        if (length < 0) {
            length = std::atoi(line.c_str() + 10);
            if (length <= 0 || length >= Entity::NAME_SIZE)
                id = -1;
            continue;
        }
        std::istringstream words(line.substr(10));
        char name[Entity::NAME_SIZE + 4] = {};
        int32_t word = 0;
        for (int at = 0; at < length && words >> word; at += 4)
            std::memcpy(name + at, &word, 4);
        name[length] = 0;
        make(name);
    }
    world->admitNewEntities();
}

bool ExactState::save(const char* dir) {
    const std::string path = std::string(dir) + "/exact_state.txt";
    File f;
    if (!f.open(path.c_str(), File::WRITE, File::TEXT))
        return false;
    char version[32];
    std::snprintf(version, sizeof version, "version %d", int(VERSION));
    f.putLine(version);
    StateWriter w(&f);
    walk(w, true);
    f.close();
    if (!w.good())
        return false;
    // The last line carries the hash of every byte before it: a cut or
    // changed file is refused before anything of it is taken.
    std::string text;
    if (!wholeFile(path, text))
        return false;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    char end[32];
    std::snprintf(end, sizeof end, "end %016llx\n", (unsigned long long)textHash(text));
    out << end;
    return bool(out.flush());
}

void ExactState::beginLoad() {
    // Far above the keys of any match: no match makes two billion skins.
    MCore::MCollision::MOcTree::m_freeID = 0x80000000u;
}

std::string ExactState::check(const char* dir) {
    const std::string path = std::string(dir) + "/exact_state.txt";
    std::string text;
    if (!File::exists(path.c_str()))
        return std::string();
    if (!wholeFile(path, text))
        return path + " cannot be read";
    const int version = fileVersion(text);
    const std::string problem = version == 0 ? std::string() : sealProblem(text, version);
    return problem.empty() ? problem : std::string(dir) + "/" + problem;
}

bool ExactState::load(const char* dir) {
    const std::string path = std::string(dir) + "/exact_state.txt";
    if (!File::exists(path.c_str())) {
        logLine("No exact_state.txt in the save: its units alone are loaded");
        return true;
    }
    File f;
    std::string text;
    if (!f.open(path.c_str(), File::READ, File::TEXT) || !wholeFile(path, text)) {
        loadError("exact_state.txt");
        return false;
    }
    const int version = fileVersion(text);
    if (version == 0) {
        logLine("exact_state.txt has no version (an older save): its units alone are loaded");
        return true;
    }
    const std::string problem = sealProblem(text, version);
    if (!problem.empty()) {
        loadError(problem.c_str());
        return false;
    }
    if (version < VERSION) {
        char what[112];
        std::snprintf(what, sizeof what,
                      "exact_state.txt is of version %d, this build reads %d: its units alone are loaded",
                      version, int(VERSION));
        logLine(what);
        return true;
    }
    f.getLine(); // the version
    Framework* fw = Framework::framework;
    World* world = fw ? fw->world : nullptr;
    loadedVolumeKey = MCore::MCollision::MOcTree::m_freeID;
    StateReader r(&f);
    std::set<int32_t> kept;
    std::string kind;
    int32_t key = 0;
    bool ended = false;
    while (r.good()) {
        const char* line = f.getLine();
        if (line && std::strncmp(line, "end ", 4) == 0) {
            ended = true;
            break;
        }
        f.ungetLine();
        if (!r.peekRecord(kind, key))
            break;
        if (kind == "random" && key == 0 && fw && fw->random) {
            r.record("random", 0);
            randomFields(r, *fw->random);
        } else if (kind == "checksums" && key == 0 && fw && fw->gameFlow) {
            r.record("checksums", 0);
            checksumFields(r, *fw->gameFlow);
        } else if (kind == "bursts" && key == 0 && matchHooks().burstRandom) {
            r.record("bursts", 0);
            randomFields(r, *matchHooks().burstRandom());
        } else if (kind == "world" && key == 0 && world) {
            r.record("world", 0);
            worldFields(r, *world);
        } else if (kind == "events" && key == 0 && fw && fw->messenger) {
            r.record("events", 0);
            eventFields(r, *fw->messenger);
        } else if (kind == "playArea" && key == 0 && GameState::current()) {
            r.record("playArea", 0);
            playAreaFields(r, *GameState::current());
        } else if (kind == "tickLists" && key == 0 && GameState::current()) {
            r.record("tickLists", 0);
            tickListFields(r, *GameState::current());
        } else if (kind == "match" && key == 0 && GameState::current()) {
            r.record("match", 0);
            r.i32("nextGeneId", GameState::current()->nextGeneId);
        } else if (kind == "party" && GameState::current() && key >= 0 && key < GameState::MAX_PARTIES &&
                   GameState::current()->takesPart(key)) {
            r.record("party", key);
            partyFields(r, *GameState::current(), GameState::current()->players[key]);
        } else if (kind == "ships" && key == 0 && matchHooks().shipListFields) {
            r.record("ships", 0);
            matchHooks().shipListFields(r);
        } else if (kind == "entity" && world && world->getEntity(key)) {
            entityFields(r, *world->getEntity(key));
            kept.insert(key);
        } else if (kind == "animation" && world && world->getEntity(key) &&
                   world->getEntity(key)->getBody()) {
            r.record("animation", key);
            animationFields(r, *world->getEntity(key)->getBody());
        } else if (kind == "entity" || kind == "animation") {
            // An entity the load did not make again: its records are passed over.
            f.getLine();
            while ((line = f.getLine()) && std::strncmp(line, "record ", 7) != 0 &&
                   std::strncmp(line, "end ", 4) != 0) {
            }
            if (line)
                f.ungetLine();
        } else {
            r.fail();
        }
    }
    if (!r.good() || !ended) {
        char what[80];
        std::snprintf(what, sizeof what, "exact state line %d", f.getLineNumber());
        loadError(what);
        return false;
    }
    // What the load's sets placed again that the saved match no longer had
    // (a quaker of the scenery gone by the save) goes.
    for (Entity* e : entitiesInOrder(world))
        if (!kept.count(e->getHandle().getId()))
            world->destroyNow(e);
    MCore::MCollision::MOcTree::m_freeID = loadedVolumeKey;
    return true;
}

uint64_t ExactState::digest() {
    StateDigest d;
    walk(d);
    return d.value();
}

// The behaviour blocks the behaviour file keeps, line by line, for the
// dump alone: their text is too long to write every tick.
static std::string behaviourLines() {
    Framework* fw = Framework::framework;
    const char* path = "../temp/exact_dump_behaviour.txt";
    platform::createDirectory("../temp");
    std::string out;
    for (Entity* e : entitiesInOrder(fw ? fw->world : nullptr)) {
        if (!e->getAIScript() && !e->getPhysicsScript())
            continue;
        {
            File f;
            if (!f.open(path, File::WRITE, File::TEXT))
                return out;
            EntityState::saveBehaviour(*e, &f);
        }
        // Read past the file server: a cached text of this name would be stale.
        std::ifstream in(path);
        std::map<std::string, int> seen;
        const std::string head = "behaviour " + std::to_string(e->getHandle().getId()) + " ";
        std::string text;
        while (std::getline(in, text)) {
            const char* line = text.c_str();
            while (*line == ' ' || *line == '\t')
                ++line;
            if (!*line)
                continue;
            const char* space = std::strchr(line, ' ');
            std::string key = space ? std::string(line, space) : std::string(line);
            std::string values = space ? std::string(space + 1) : std::string();
            if (const int n = seen[key]++)
                key += "#" + std::to_string(n + 1);
            out += head + key + " " + values + "\n";
        }
    }
    std::remove(path);
    return out;
}

std::string ExactState::dump() {
    StateDump d;
    walk(d);
    return d.text() + behaviourLines();
}
