/*
 * Carries a shot from its definition file through launch, flight and removal. loadDefinition fills
 * the fields and links the effect definition; spawnShots turns an emitter's particles into
 * entities and launches them, and launch copies the context, particle and owner's active modifier
 * states before it levels the fields and calls the class's onLaunch. In flight, stepParticle,
 * place and runModifiers move the shot and its body and apply its modifiers. Modifier states live
 * in pooled blocks whose bit mask says which slots may differ from fresh ones, so code that writes
 * a slot must keep the mask true. A homing shot is also listed on the ship it follows, and detach
 * must take it off again.
 */
#include "entities/WeaponEntity.h"

#include "core/EffectDefinition.h"
#include "core/ExactState.h"
#include "core/StateFields.h"
#include "core/EffectDefinitionTable.h"
#include "core/FiredWeaponEffect.h"
#include "drivers/ISystem.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/TRecycled.h"
#include "graphics/body/Body.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "view/particles/Burst.h"
#include "script/Type.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "platform/MessageBox.h"
#include "core/NameText.h"
#include "core/Ship.h"
#include "world/SpecificParams.h"
#include "world/PrototypeRef.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A shot copies only its owner's active states: every reader of the copies
// looks at active states alone, so an inactive one reads the same as a fresh
// one. A block holds fresh states but where `copied` marks a slot, and goes
// back to the blocks kept for the next shot, so a launch costs the active
// states, not two whole arrays.
struct WeaponEntity::StateBlock {
    ModifierState states[Attribute::MAX_MODIFIERS];
    ModifierState ownerStates[Attribute::MAX_MODIFIERS];
    // Bit i stands for slot i of both arrays at once; a clear bit promises that both slots are
    // fresh.
    uint64_t copied = 0;
};
static_assert(Attribute::MAX_MODIFIERS <= 64, "one bit a modifier marks its copied states");

namespace {

// What a shot without a state block reads.
ModifierState* freshStates() {
    // One array shared by every shot without a block, and the source from which used slots are
    // reset, so nothing may write to it.
    static ModifierState fresh[Attribute::MAX_MODIFIERS];
    return fresh;
}

// The blocks of shots gone, all fresh again; kept to the end of the
// program, so a shot that goes last still finds them.
struct SpareBlocks {
    std::vector<WeaponEntity::StateBlock*> blocks;
};

SpareBlocks& spareBlocks() {
    static SpareBlocks* spare = new SpareBlocks;
    return *spare;
}

// A block from the pool may still hold the states of its last shot, with their bits set in copied.
// The caller has to freshen or overwrite those slots before anyone reads them.
WeaponEntity::StateBlock* takeBlock() {
    std::vector<WeaponEntity::StateBlock*>& spare = spareBlocks().blocks;
    if (spare.empty())
        return new WeaponEntity::StateBlock;
    WeaponEntity::StateBlock* b = spare.back();
    spare.pop_back();
    return b;
}

// Makes every slot that holds a copy fresh again.
void freshen(WeaponEntity::StateBlock* b) {
    for (int i = 0; i < Attribute::MAX_MODIFIERS; ++i)
        if (b->copied & (uint64_t(1) << i)) {
            b->states[i] = freshStates()[i];
            b->ownerStates[i] = freshStates()[i];
        }
    b->copied = 0;
}

// A block goes back with its copies: the next launch overwrites or freshens
// them, which costs less than doing both.
void giveBlock(WeaponEntity::StateBlock* b) {
    if (b)
        spareBlocks().blocks.push_back(b);
}

// The walk stops at the array's size even if more modifiers are registered.
bool anyActive(const ModifierState* states) {
    int n = Attribute::getNumModifiers();
    for (int i = 0; i < n && i < Attribute::MAX_MODIFIERS; ++i)
        if (states[i].active)
            return true;
    return false;
}

const int EFFECT_DEFINITION_TYPE = 44;

} // namespace

WeaponEntity::WeaponEntity(Entity* owner) : SpecificEntity(owner) {
    kinds |= KIND;
}

// A clone starts unlaunched, with no state block and attached to no ship. Block and attachment are
// left out on purpose of ownership: a shared block would go back to the pool twice.
WeaponEntity::WeaponEntity(const WeaponEntity& proto, Entity* owner)
    : SpecificEntity(owner), launched(false), leftOwner(false), particle(proto.particle),
      record(proto.record), context(proto.context), effectDefinition(proto.effectDefinition),
      hitPoints(proto.hitPoints) {
    kinds |= KIND;
}

WeaponEntity::~WeaponEntity() {
    giveBlock(stateBlock);
}

bool WeaponEntity::saveState(File* file) {
    if (file)
        file->putLine("}");
    return true;
}

void WeaponEntity::advance() {
    particle.advance();
}

void WeaponEntity::touchPrototype() {
    if (entity)
        entity->makePrototypePinned();
}

ModifierState* WeaponEntity::getStates() {
    // whoever may write the shot's own states gets a block of its own
    if (!stateBlock) {
        stateBlock = takeBlock();
        // The pooled block may carry another shot's states, and here no launch follows to
        // overwrite them.
        freshen(stateBlock);
    }
    // a writer may touch any slot
    stateBlock->copied = ~uint64_t(0);
    // With every bit set, the next user of the block resets all slots, whichever of them the
    // caller wrote.
    return stateBlock->states;
}

const ModifierState* WeaponEntity::getOwnerStates() const {
    // Reading takes no block: without one the shared fresh array answers.
    return stateBlock ? stateBlock->ownerStates : freshStates();
}

EffectDefinition* WeaponEntity::getDefinition() const {
    // A negative value means that no definition was found when the shot was loaded.
    return effectDefinition < 0 ? nullptr
                                : EffectDefinitionTable::instance()->getDefinitionByValue(effectDefinition);
}

bool WeaponEntity::loadDefinition(File* file, int mode) {
    if (!file)
        return true;
    int total = 0, definitionCount = 0;
    Field* fields = getFields(&total, &definitionCount);
    const char* const* names = getFieldNames();
    if (mode == DEFINITION_MODE) {
        const char* line = file->getLine(false);
        // One byte more than the 63 characters the scan may store, for the closing zero; the name
        // buffer below is sized the same way.
        char first[64] = {};
        if (line)
            std::sscanf(line, " %63s", first);
        if (line && LineTokens::sameNoCase(first, "properties")) {
            if (definitionCount > 0)
                Field::loadFields(file, fields, definitionCount, names, LOAD_VALUES);
            // Takes the line that follows the block, so that the next getLine below meets the
            // effect definition's name.
            file->getLine(false);
        } else if (line) {
            // The line was not a properties header, so it goes back and is read again below as the
            // name.
            file->ungetLine();
        }
    } else if (total > 0) {
        Field::loadFields(file, fields, total, names, LOAD_VALUES);
    }
    const char* line = file->getLine(false);
    char name[256] = {};
    if (line)
        std::sscanf(line, " %255s", name);
    // With an empty line or none, a prototype called Rocket looks for "weapon/Rocket".
    std::string element =
        name[0] ? std::string(name) : std::string("weapon/") + (entity ? entity->getProtoName() : "");
    Type* effects = Type::getType(EFFECT_DEFINITION_TYPE);
    int index = effects ? effects->elements.findIndex(element.c_str(), false) : -1;
    // The element's value is stored, not its index in the list; a name that is not found gives -1,
    // and getDefinition then returns null.
    effectDefinition = index >= 0 ? effects->elements[index].value : -1;
    if (EffectDefinition* definition = getDefinition())
        for (WeaponEffectParams& entry : definition->inUse()) {
            // The mask starts from zero and gathers the bits of the words before the first one
            // that opens with a brace. The keywords go through the virtual parseEvent, so the same
            // text can give different bits in another class. An unknown word adds 0 in the base
            // version.
            entry.eventMask = 0;
            LineTokens words(entry.eventText, int(sizeof entry.eventText));
            for (const char* w = words.next(); w && w[0] != '{'; w = words.next())
                entry.eventMask |= parseEvent(w);
        }
    return true;
}

// The order matters: the context gives the level for the fields, the states are copied and adapted
// next, and onLaunch then finds both ready. attach comes last and needs the particle taken here.
void WeaponEntity::launch(const CarriedParams& firing, const Particle* from, const ParticleInfo* fromRecord,
                          const ModifierState* ownerStates) {
    launched = true;
    context = firing;
    if (from) {
        particle = *from;
        if (fromRecord)
            record = *fromRecord;
        // each placement is the whole body at once, so the last one holds
        place(*particle.previous);
        place(*particle.current);
        place(*particle.next);
    }
    int total = 0, definitionCount = 0;
    Field* fields = getFields(&total, &definitionCount);
    Field::levelAll(fields, total, context.level);
    // An owner without an active state costs no block.
    if (ownerStates && anyActive(ownerStates)) {
        if (!stateBlock)
            stateBlock = takeBlock();
        int n = Attribute::getNumModifiers();
        for (int i = 0; i < Attribute::MAX_MODIFIERS; ++i) {
            // Active slots are overwritten, stale ones reset and the rest left alone. If a pooled
            // block arrives with bits 3 and 5 set (40) and the owner's states 0 and 3 are active,
            // slots 0 and 3 are copied, slot 5 is made fresh, and the mask ends as 9.
            const uint64_t bit = uint64_t(1) << i;
            if (i < n && ownerStates[i].active) {
                stateBlock->states[i] = ownerStates[i];
                stateBlock->ownerStates[i] = ownerStates[i];
                stateBlock->copied |= bit;
            } else if (stateBlock->copied & bit) {
                stateBlock->states[i] = freshStates()[i];
                stateBlock->ownerStates[i] = freshStates()[i];
                stateBlock->copied &= ~bit;
            }
        }
        // Adapts the shot's own copies; ownerStates keeps the values as the owner had them.
        Attribute::adaptModifierStates(stateBlock->states, entity ? int(entity->getType()) : 0);
    }
    onLaunch();
    attach();
}

void WeaponEntity::attach() {
    // A shot already on a ship is not added a second time, and a particle that does not home has
    // no ship to sit on.
    if (!entity || !attachedTo.isDummy() || particle.translationMethod != Particle::HOMING)
        return;
    Entity* target = find(particle.params.target);
    Ship* ship = target ? Ship::of(target) : nullptr;
    if (!ship)
        return;
    // The ship's list and attachedTo are set together, so that detach can find the ship again.
    ship->attachedShots.add(entity->getHandle());
    attachedTo = target->getHandle();
}

void WeaponEntity::detach() {
    if (attachedTo.isDummy())
        return;
    Entity* bearer = find(attachedTo);
    if (Ship* ship = bearer && entity ? Ship::of(bearer) : nullptr)
        ship->attachedShots.remove(entity->getHandle(), true);
    // Cleared even when the ship can no longer be found, so a second call does nothing.
    attachedTo = Handle();
}

void WeaponEntity::remove() {
    // Comes before the entity is marked dead, so that the ship's list no longer holds the shot's
    // handle by then.
    detach();
    if (entity)
        entity->setState(Entity::DEAD);
}

void WeaponEntity::collectModifiers(int* count, int* indices, int capacity) const {
    collectInto(count, indices, capacity, 0);
}

void WeaponEntity::collectInto(int* count, int* indices, int capacity, int depth) const {
    EffectDefinition* definition = getDefinition();
    // The depth starts at 0 and a call at 9 turns back. This ends loops such as A carrying B and B
    // carrying A, which the test against this below does not catch.
    if (!definition || !count || depth > MAX_CARRIER_DEPTH)
        return;
    for (const WeaponEffectParams& entry : definition->inUse()) {
        if (!entry.enabled)
            continue;
        if (entry.kind == WeaponEffectParams::MODIFIER && entry.modifier >= 0) {
            // Appends behind what the caller already has in the list, without looking for
            // duplicates; once the list is full, further modifiers are left out.
            if (*count < capacity)
                indices[(*count)++] = entry.modifier;
        } else if (entry.kind == WeaponEffectParams::CARRIER) {
            World* world = World::current();
            Entity* proto = world ? world->getPrototype(entry.name, false) : nullptr;
            const WeaponEntity* shot =
                proto ? dynamic_cast<const WeaponEntity*>(proto->getSpecific()) : nullptr;
            if (shot && shot != this)
                shot->collectInto(count, indices, capacity, depth + 1);
        }
    }
}

void WeaponEntity::fireDefinition(int event, CarriedParams& firing) {
    EffectDefinition* definition = getDefinition();
    if (!definition)
        return;
    for (WeaponEffectParams& entry : definition->inUse()) {
        // One shared bit is enough: for event 2, an entry with mask 6 fires and one with mask 4
        // does not.
        if (!entry.enabled || (entry.eventMask & event) == 0)
            continue;
        // shots never stop what they fire: the record is dropped
        FiredWeaponEffect dropped;
        entry.fire(&firing, &dropped);
    }
}

void WeaponEntity::place(const ParticleState& state) {
    Body* body = entity ? entity->getBody() : nullptr;
    TickPhysicsObject* po = body ? body->getPhysicsObject(0) : nullptr;
    if (!po)
        return;
    const float zero[3] = {0, 0, 0};
    // The mass is read from the object itself, so placing the shot changes its motion but not its
    // mass. The turning speed is set to zero.
    po->set(state.position, state.velocity, &state.orientation, zero, po->getMass(1));
    // A size of zero or less leaves the instance scale as it was.
    if (state.size > 0.0f)
        entity->setInstScaling(state.size);
}

void WeaponEntity::placeNext(const ParticleState& state) {
    Body* body = entity ? entity->getBody() : nullptr;
    TickPhysicsObject* po = body ? body->getPhysicsObject(0) : nullptr;
    // Just the record of the coming tick is written, so the previous and current ones keep what
    // the last tick gave them.
    PhysicsObject* next = po ? po->getRecord(2) : nullptr;
    if (!next)
        return;
    const float zero[3] = {0, 0, 0};
    next->set(state.position, state.velocity, &state.orientation, zero, next->getMass());
}

void WeaponEntity::stepParticle() {
    // what Burst::update does for one particle it keeps: age, size, then the
    // next state (without the lists it builds for many)
    const float dt = SimClock::tickLength();
    // Age and size move on before the update, because it works from the record. With a tick of
    // 0.05, a growth of 2 and a size factor of 1, the size rises by 0.1.
    record.age += dt;
    record.size += dt * record.growth * particle.sizeFactor();
    particle.update(2, false, record);
}

void WeaponEntity::runModifiers(Field* fields, int definitionCount) {
    for (int i = 0; i < definitionCount; ++i)
        if (fields[i].kind == Field::INT || fields[i].kind == Field::FLOAT)
            fields[i].levelAndModify(-1);
    if (!stateBlock)
        return;
    int n = Attribute::getNumModifiers();
    for (int i = 0; i < n && i < Attribute::MAX_MODIFIERS; ++i)
        if (stateBlock->states[i].active)
            Attribute::executeModifier(this, i);
}

Entity* WeaponEntity::find(Handle h) {
    World* world = World::current();
    return world && !h.isDummy() ? world->getEntity(h) : nullptr;
}

bool WeaponEntity::targetPosition(Handle target, int32_t tag, float* out) {
    Entity* e = find(target);
    if (!e)
        return false;
    // A tag outside the list, such as -1, or one that gives no transform falls back to the
    // entity's own position. Without the entity, out is left untouched.
    Tag* t = tag >= 0 && tag < e->getTagLinkCount() ? e->getTagLink(tag)->tag : nullptr;
    if (!t || !t->transform(out, nullptr, 1))
        e->getPosition(out, 1);
    return true;
}

void WeaponEntity::forward(const Quaternion& q, float* out) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 1.0f;
    q.rotateVector(out);
}

int spawnShots(Burst& emitter, PrototypeRef& ref, const char* prototype, int party, Handle creator,
               const CarriedParams& context, const ModifierState* ownerStates, Entity* realmFrom,
               Handle* last) {
    World* world = World::current();
    int spawned = 0;
    const float zero[3] = {0, 0, 0};
    // particles and infos are matched by index, so an empty slot is skipped rather than removed; a
    // particle beyond the end of infos launches without a record.
    for (std::size_t i = 0; i < emitter.particles.size(); ++i) {
        Particle* p = emitter.particles[i];
        if (!p)
            continue;
        const ParticleState& s = *p->current;
        // A particle without a positive size gives a shot of scale 1 instead of one that has
        // vanished.
        float scale = s.size > 0.0f ? s.size : 1.0f;
        Entity* shot = world ? world->createEntity(ref, prototype, -1, party, s.position, &s.orientation,
                                                   zero, zero, scale, nullptr, nullptr, &creator)
                             : nullptr;
        if (shot) {
            if (realmFrom)
                shot->setRealm(realmFrom->getRealm());
            // launch copies the particle and its record into the shot, which is why the particle
            // can be deleted further down.
            if (WeaponEntity* w = WeaponEntity::of(shot->getSpecific()))
                w->launch(context, p, i < emitter.infos.size() ? &emitter.infos[i] : nullptr, ownerStates);
            ++spawned;
            if (last)
                *last = shot->getHandle();
        }
        // Freed whether or not a shot was made; the list is cleared after the loop so that no
        // dangling pointer stays in the emitter.
        delete p;
    }
    emitter.particles.clear();
    emitter.infos.clear();
    return spawned;
}

SpecificEntity* WeaponEntity::readNew(WeaponEntity* shot, const SpecificParams* p, const char* errorText,
                                      const char* caption) {
    if (p && p->definitionFile && !shot->loadDefinition(p->definitionFile, DEFINITION_MODE)) {
        char text[400];
        std::snprintf(text, sizeof text, "%s from file:\n%s", errorText, p->definitionFile->getName());
        ISystem::showMsgBox(text, caption, MB_OK | MB_ICONERROR);
    }
    // The state is read after the definition, so its values replace those the definition gave to
    // the same fields.
    if (p && p->stateFile)
        shot->loadDefinition(p->stateFile, STATE_MODE);
    return shot;
}

void WeaponEntity::modifierFields(StateFields& v) {
    // The modifier states it copied of its owner (none: it reads the fresh ones).
    uint64_t copied = stateBlock ? stateBlock->copied : 0;
    // The mask goes first because it tells a load which slots follow. With 9, slots 0 and 3 are
    // walked, two records for each.
    v.u64("copiedStates", copied);
    if (!v.good())
        return;
    // getStates supplies a block with fresh slots but marks all of them as copied; the assignment
    // below puts the loaded mask in place of that.
    if (v.reading() && copied && !stateBlock)
        getStates();
    if (!stateBlock)
        return;
    stateBlock->copied = copied;
    for (int i = 0; i < Attribute::MAX_MODIFIERS && v.good(); ++i)
        if (copied & (uint64_t(1) << i)) {
            modifierStateFields(v, stateBlock->states[i]);
            modifierStateFields(v, stateBlock->ownerStates[i]);
        }
}
