/*
 * Holds a gate's flags, exit point, two passage slots, passed ships and effects, and sends the
 * orders that take ships through it. A gate is made blank, from a definition file or as a clone,
 * and instance lines may then override its flags and radius. Each update counts pauses from unit
 * activity events, starts the enabled or disabled effect, works out the exit point once and frees
 * slots whose ship is gone. The effect indices are static, so loading one definition changes them
 * for all gates. The listener registered on construction is given back on destruction, so the two
 * must stay paired.
 */
#include "entities/JumpGate.h"

#include "core/InstanceLines.h"
#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "framework/Framework.h"
#include "graphics/particles/CarriedParams.h"
#include "script/Type.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>

using instancelines::line;
using instancelines::put;

namespace {

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// A line that does not read leaves the flags untouched. Any nonzero number sets the bit, so
// "Enabled 5" counts as on.
bool readFlag(const char* text, const char* key, bool show, uint32_t& flags, uint32_t bit) {
    int v = 0;
    if (!loadInt(text, key, v, show))
        return false;
    flags = v != 0 ? flags | bit : flags & ~bit;
    return true;
}

// An entity that can still be found but is in the DEAD state counts as gone.
bool exists(Entity* e) {
    return e && e->getState() != Entity::DEAD;
}

} // namespace

const char* const JumpGate::EFFECT_KEYS[NUM_EFFECTS] = {"eff_enabled", "eff_disabled", "eff_jumpIn",
                                                        "eff_jumpFrom"};
int32_t JumpGate::effectIndices[NUM_EFFECTS] = {-1, -1, -1, -1};

// Clones and loaded gates come through here too, so each gate holds a registration of its own.
JumpGate::JumpGate(Entity* owner) : SpecificEntity(owner) {
    kinds |= KIND;
    if (Messenger* m = messenger())
        m->registerListener(EVENT_UNIT_ACTIVITY);
}

JumpGate::~JumpGate() {
    if (Messenger* m = messenger())
        m->unregisterListener(EVENT_UNIT_ACTIVITY);
    // The records go back to their pool; what they started runs its course.
    for (EffectBatch& b : effects)
        b.release();
}

void* JumpGate::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    if (!p || !p->entity)
        return nullptr;
    // The pointer becomes a SpecificEntity before it turns into void*, so the receiver can cast it
    // back to that base.
    if (p->definitionFile)
        return static_cast<SpecificEntity*>(loadDefinition(p->entity, p->definitionFile));
    return static_cast<SpecificEntity*>(new JumpGate(p->entity));
}

JumpGate* JumpGate::of(Entity* e) {
    if (!e || !(e->getType() & EntityType::JUMPGATE))
        return nullptr;
    SpecificEntity* s = e->getSpecific();
    // The kind bit is what makes the static_cast valid; the entity's type alone does not prove the
    // class of its specific part.
    return s && (s->kinds & KIND) ? static_cast<JumpGate*>(s) : nullptr;
}

JumpGate* JumpGate::loadDefinition(Entity* owner, File* file) {
    JumpGate* g = new JumpGate(owner);
    uint32_t f = 0;
    // The lines are read strictly in this order, and the first one that fails stops the reading.
    // The bits gather in a local that starts at zero, so none of the constructor's default flags
    // survive a successful load.
    bool ok = readFlag(file->getLine(), "Enabled", true, f, ENABLED);
    ok = ok && readFlag(file->getLine(), "Visible", true, f, VISIBLE);
    ok = ok && readFlag(file->getLine(), "Clickable", true, f, CLICKABLE);
    ok = ok && readFlag(file->getLine(), "DrawEffects", true, f, DRAW_EFFECTS);
    ok = ok && loadInt(file->getLine(), "CatchRadius", g->catchRadius, true);
    ok = ok && readFlag(file->getLine(), "EjectGate", true, f, EJECT_GATE);
    if (!ok) {
        delete g;
        return nullptr;
    }
    g->flags = f;
    const char* text = file->getLine();
    int count = 0;
    // An unreadable count means no effects; it does not fail the load.
    if (!text || std::sscanf(text, "%d", &count) != 1)
        count = 0;
    Type* defs = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    for (int i = 0; i < count; ++i) {
        text = file->getLine();
        if (!text)
            break;
        char key[File::LINE_SIZE] = {}, name[File::LINE_SIZE] = {};
        // The width of 999 leaves room for the terminator only while LINE_SIZE is at least 1000.
        if (std::sscanf(text, "%999s %999s", key, name) < 1)
            continue;
        // A key that matches none of the four is ignored. Without the definition type the index
        // becomes -1, which startEffect takes as no effect.
        for (int e = 0; e < NUM_EFFECTS; ++e)
            if (checkVarName(key, EFFECT_KEYS[e], false))
                effectIndices[e] = defs ? defs->elements.findIndex(name, true) : -1;
    }
    return g;
}

SpecificEntity* JumpGate::clone(Entity* newEntity) {
    JumpGate* copy = new JumpGate(newEntity);
    copy->flags = flags;
    copy->catchRadius = catchRadius;
    copy->passedShips = passedShips;
    copy->exitPointStale = exitPointStale;
    copy->pauseCount = pauseCount;
    std::memcpy(copy->exitPoint, exitPoint, sizeof exitPoint);
    // The counters come along, so a copy of a gate that has already started its enabled effect
    // does not start it again from update.
    copy->enabledStarts = enabledStarts;
    copy->disabledStarts = disabledStarts;
    copy->passageSlots[0] = passageSlots[0];
    copy->passageSlots[1] = passageSlots[1];
    for (int e = 0; e < NUM_EFFECTS; ++e)
        copy->effects[e] = effects[e];
    copy->removePassedShips = removePassedShips;
    return copy;
}

// Returns -1 when done, otherwise the index of the line that failed. If "Clickable" does not read
// the result is 2, with the two flags before it already applied. An empty buffer gives 0.
int JumpGate::initInstance(const TextBuffer* in) {
    if (!in)
        return -1;
    if (in->getNumLines() == 0)
        return 0;
    static const char* const KEYS[] = {"Enabled", "Visible", "Clickable", "DrawEffects"};
    static const uint32_t BITS[] = {ENABLED, VISIBLE, CLICKABLE, DRAW_EFFECTS};
    for (int i = 0; i < 4; ++i)
        if (!readFlag(line(in, i), KEYS[i], false, flags, BITS[i]))
            return i;
    // The radius line is optional. When it does not read, the same line is tried as "EjectGate"
    // instead.
    int next = 4;
    if (loadInt(line(in, next), "CatchRadius", catchRadius, false))
        ++next;
    readFlag(line(in, next), "EjectGate", false, flags, EJECT_GATE);
    return -1;
}

// The order must match initInstance, which reads the first four lines by position.
void JumpGate::formInstanceParams(TextBuffer* out) {
    put(out, "Enabled %d", (flags & ENABLED) ? 1 : 0);
    put(out, "Visible %d", (flags & VISIBLE) ? 1 : 0);
    put(out, "Clickable %d", (flags & CLICKABLE) ? 1 : 0);
    put(out, "DrawEffects %d", (flags & DRAW_EFFECTS) ? 1 : 0);
    put(out, "CatchRadius %d", catchRadius);
    put(out, "EjectGate %d", (flags & EJECT_GATE) ? 1 : 0);
}

// The exit point lies straight ahead on the gate's own z axis. An unrotated gate at (100, 0, 0)
// gets (100, 0, 250), or (100, 0, 600) as an eject gate.
void JumpGate::computeExitPoint() {
    if (!entity)
        return;
    float position[3] = {0, 0, 0}, ahead[3] = {0, 0, 1};
    entity->getPosition(position, 1);
    if (const Quaternion* q = entity->getOrientation(1))
        q->rotateVector(ahead);
    const float d = isEjectGate() ? EJECT_DISTANCE : EXIT_DISTANCE;
    for (int i = 0; i < 3; ++i)
        exitPoint[i] = position[i] + ahead[i] * d;
}

// Computes afresh on each call. The pointer leads into the gate, so its values change with the
// next computation.
const float* JumpGate::getExitPoint() {
    computeExitPoint();
    return exitPoint;
}

// Measures against the stored exit point without refreshing it. Squares are compared to avoid a
// root: an offset of (180, 240, 0) gives 32400 + 57600 = 90000, which is exactly 300 squared and
// still near.
bool JumpGate::isShipNear(Entity* ship) const {
    if (!ship)
        return false;
    float p[3] = {0, 0, 0};
    ship->getPosition(p, 1);
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
        d2 += (p[i] - exitPoint[i]) * (p[i] - exitPoint[i]);
    return d2 <= NEAR_DISTANCE * NEAR_DISTANCE;
}

// Looks at the ship alone; whether the gate is enabled or a slot is free is for the caller to ask.
bool JumpGate::canShipJump(Entity* ship) const {
    if (!exists(ship) || ship->getType() != EntityType::SHIP)
        return false;
    Ship* s = Ship::of(ship);
    return s && !s->isDead && !s->outOfPlay;
}

bool JumpGate::isSlotFree(int slot) const {
    return slot >= 0 && slot < 2 && passageSlots[slot].isDummy();
}

bool JumpGate::occupySlot(int slot, const Handle& ship) {
    if (!isSlotFree(slot))
        return false;
    passageSlots[slot] = ship;
    return true;
}

void JumpGate::freeSlot(int slot, const Handle& ship) {
    // The slot must still hold this very ship, so a late call cannot release a slot that another
    // ship has taken since.
    if (slot >= 0 && slot < 2 && passageSlots[slot] == ship)
        passageSlots[slot] = Handle();
}

void JumpGate::freeSlots(const Handle& ship) {
    freeSlot(0, ship);
    freeSlot(1, ship);
}

void JumpGate::addPassedShip(const Handle& ship) {
    if (!passedShips.isMember(ship))
        passedShips.add(ship);
}

void JumpGate::beginJump(Entity* ship) {
    if (!exists(ship) || ship->getType() != EntityType::SHIP)
        return;
    Ship* s = Ship::of(ship);
    if (!s)
        return;
    Attribute::removeModifiers(ship, s->modifierStates);
    // Modifier::accepts tests this mask against a category, so 0 turns every modifier away. The
    // invulnerability is a count, so each beginJump needs one cancelJump to balance it.
    s->modifierMarks.accepted = 0;
    s->isAvailable = false;
    ++s->invulnerabilityCount;
}

void JumpGate::cancelJump(Entity* ship) {
    Ship* s = exists(ship) ? Ship::of(ship) : nullptr;
    if (!s)
        return;
    // All bits set lets every nonzero category through again.
    s->modifierMarks.accepted = -1;
    s->isAvailable = true;
    if (s->invulnerabilityCount > 0)
        --s->invulnerabilityCount;
}

void JumpGate::startEffect(int effect, const Handle* target, int32_t targetTag, const float* point) {
    if (effect < 0 || effect >= NUM_EFFECTS || effectIndices[effect] == -1)
        return;
    // Counted before the hasTarget test, so update sees the effect as started even when the batch
    // already runs it for this target.
    if (effect == EFF_ENABLED)
        ++enabledStarts;
    else if (effect == EFF_DISABLED)
        ++disabledStarts;
    const Handle self = entity ? entity->getHandle() : Handle();
    // A missing or dummy target means the gate itself.
    const Handle who = target && !target->isDummy() ? *target : self;
    EffectBatch& batch = effects[effect];
    if (batch.hasTarget(who))
        return;
    batch.effectIndex = effectIndices[effect];
    CarriedParams c = EffectBatch::context(entity, &who, targetTag, point);
    batch.fireFor(who, c, effect);
}

void JumpGate::sendDepartureOrder(Entity* ship, int definiteOrder, bool stacked) {
    Messenger* m = messenger();
    if (!m || !ship || !entity)
        return;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    const Handle self = entity->getHandle();
    words[0].setInt(definiteOrder);
    words[1].setInt(ORDER_JUMP_FROM_GATE);
    words[2].setInt(self.getIndex());
    words[3].setInt(self.getId());
    // Sends the exit point as last computed, so it has to be current before the order goes out.
    for (int i = 0; i < 3; ++i)
        words[4 + i].setFloat(exitPoint[i]);
    m->send(Handle(), ship->getHandle(), stacked ? MSG_QUEUE_ORDER : MSG_ORDER, 1, words, -1);
}

void JumpGate::sendArrivalOrder(Entity* ship, int definiteOrder, const Handle& target) {
    Messenger* m = messenger();
    if (!m || !ship)
        return;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setInt(definiteOrder);
    words[1].setInt(ORDER_MOVE_TO_ENTITY_EXCLUSIVE);
    words[2].setInt(target.getIndex());
    words[3].setInt(target.getId());
    m->send(Handle(), ship->getHandle(), MSG_ORDER, 1, words, -1);
}

void JumpGate::update() {
    if (Messenger* m = messenger()) {
        // Events are polled ahead of the pause test; a paused gate would otherwise never see the
        // event that resumes it.
        const int n = m->pollEvent(EVENT_UNIT_ACTIVITY);
        const Collection<Message*>& results = m->getEventCollection();
        for (int i = 0; i < n && i < results.getSize(); ++i) {
            const Message* e = results[i];
            if (!e)
                continue;
            // Pauses nest: two events with 0 and one with 1 leave the count at 1, and the gate
            // stays paused.
            if (e->parameters[0].getInt() == 0)
                ++pauseCount;
            else if (pauseCount > 0)
                --pauseCount;
        }
    }
    if (pauseCount > 0)
        return;
    if (!isEnabled()) {
        if (disabledStarts <= 0 && effectIndices[EFF_DISABLED] != -1)
            startEffect(EFF_DISABLED, nullptr, -1, nullptr);
        return;
    }
    if (enabledStarts <= 0 && effectIndices[EFF_ENABLED] != -1)
        startEffect(EFF_ENABLED, nullptr, -1, nullptr);
    // Lets the disabled effect be tried again the next time the gate is switched off.
    disabledStarts = 0;
    if (exitPointStale) {
        computeExitPoint();
        exitPointStale = false;
    }
    World* world = World::current();
    for (Handle& slot : passageSlots) {
        if (slot.isDummy())
            continue;
        Entity* e = world ? world->getEntity(slot) : nullptr;
        Ship* s = e && e->getType() == EntityType::SHIP ? Ship::of(e) : nullptr;
        // A slot kept by a lost ship would block the passage for good, since occupySlot takes only
        // empty ones.
        if (!s || s->isDead || s->outOfPlay)
            slot = Handle();
    }
}
