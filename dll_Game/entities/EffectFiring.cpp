/*
 * Turns one entry of an effect definition into running game objects or messages. The firing
 * resolves the context's handles through the world, branches on the entry's kind and notes in the
 * caller's record what it started. The record is marked active before the branch, so a branch that
 * breaks off early still leaves an active record, with its handle empty or its result missing.
 * Damage and temperature entries level their own parameter block in place, compute an amount and
 * send it as a message. The emitter copy and the state copy are function statics reused from
 * firing to firing, so two firings must not overlap on them.
 */
#include "core/Damage.h"
#include "core/FiredWeaponEffect.h"
#include "entities/Quaker.h"
#include "core/Temperature.h"
#include "core/WeaponEffectParams.h"
#include "entities/WeaponEntity.h"
#include "entities/CarrierBurst.h"
#include "framework/Framework.h"
#include "graphics/Effect.h"
#include "graphics/particles/CarriedParams.h"
#include "view/particles/Burst.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

namespace {

// Null both for a dummy handle and when there is no world, so callers have one test to make.
Entity* find(Handle h) {
    World* world = World::current();
    return world && !h.isDummy() ? world->getEntity(h) : nullptr;
}

// Local, a tick later.
void send(Handle from, Handle to, int type, const Message::Parameter* words) {
    if (Framework::framework && Framework::framework->messenger)
        Framework::framework->messenger->send(from, to, type, 1, words, -1);
}

// The damage entries' copy of the parent's states. Only the active states
// reach the damage, so only they are copied; a slot that held a copy is made
// fresh again before it may be read as inactive.
class DamageStates {
public:
    // The result is the one member array, valid until the next take. If slot 3 was active last
    // time and is not now, it is reset once and its mark cleared; later firings leave it alone
    // until a parent has it active again.
    ModifierState* take(const ModifierState* parent) {
        int n = Attribute::getNumModifiers();
        for (int i = 0; i < n && i < Attribute::MAX_MODIFIERS; ++i) {
            if (parent && parent[i].active) {
                states[i] = parent[i];
                dirty[i] = true;
            } else if (dirty[i]) {
                states[i] = ModifierState();
                dirty[i] = false;
            }
        }
        return states;
    }

private:
    ModifierState states[Attribute::MAX_MODIFIERS];
    bool dirty[Attribute::MAX_MODIFIERS] = {};
};

// The emitter copy of carriers that spawn everything at once; its lists keep
// their room from one firing to the next.
Burst& scratchEmitter() {
    static Burst scratch;
    return scratch;
}

// Any placement other than owner or target falls back to the parent.
Entity* placementOf(const WeaponEffectParams& entry, const CarriedParams& c) {
    switch (entry.placement) {
    case WeaponEffectParams::OWNER:
        return find(c.owner);
    case WeaponEffectParams::TARGET:
        return find(c.target);
    default:
        return find(c.parent);
    }
}

} // namespace

// For a ship this is its live array, not a copy, which is why the damage branch goes through
// DamageStates before it changes anything. A null result means that the parent lends no states.
const ModifierState* WeaponEffectParams::parentStates(Entity* parent) {
    if (!parent)
        return nullptr;
    if (parent->getType() & EntityType::CARRIER)
        if (WeaponEntity* shot = WeaponEntity::of(parent->getSpecific()))
            return shot->getOwnerStates();
    if (parent->getType() & EntityType::SHIP)
        if (Ship* ship = Ship::of(parent))
            return ship->modifierStates;
    return nullptr;
}

// Each branch writes just the record fields it needs. A damage firing, for example, leaves an
// older visualId in place, so readers must look at the kind before they use the other fields.
void WeaponEffectParams::fire(CarriedParams* context, FiredWeaponEffect* out) {
    if (!context || !out)
        return;
    if (ignore) {
        out->active = false;
        return;
    }
    CarriedParams& c = *context;
    Entity* parent = find(c.parent);
    const ModifierState* states = parentStates(parent);
    out->active = true;
    out->eventMask = eventMask;
    World* world = World::current();
    const float zero[3] = {0, 0, 0};
    switch (kind) {
    case CARRIER: {
        out->kind = CARRIER;
        out->carrier = Handle();
        if (!burst || !world)
            break;
        // A burst with a spawn time needs something that lives on to emit it, so it is handed to a
        // carrier entity. The record's carrier stays empty on this path, since launch is given no
        // record to fill.
        if (burst->fields[Burst::SPAWN_TIME].real.base != 0.0f) {
            const Quaternion identity;
            static PrototypeRef carrierBurst;
            Entity* e = world->createEntity(carrierBurst, CarrierBurst::PROTOTYPE, -1, c.word2, zero,
                                            &identity, zero, zero, 1.0f, nullptr, nullptr, &c.parent);
            if (CarrierBurst* carrier = e ? dynamic_cast<CarrierBurst*>(e->getSpecific()) : nullptr) {
                carrier->take(*burst, name);
                carrier->launch(c, nullptr, nullptr, states);
            }
            break;
        }
        Burst& emitter = scratchEmitter();
        // The context is written into the emitter, so this works on a copy; otherwise the entry's
        // own burst would carry one firing's parameters into the next.
        emitter = *burst;
        emitter.params = c;
        emitter.advance(nullptr);
        Handle last;
        int spawned = spawnShots(emitter, prototype, name, c.word2, c.parent, c, states, parent, &last);
        // The record has room for one handle. With one shot it names that shot; with none or with
        // three it stays empty.
        if (spawned == 1)
            out->carrier = last;
        break;
    }
    case DAMAGE: {
        out->kind = DAMAGE;
        out->target = Handle();
        if (!damage)
            break;
        static DamageStates copy;
        // A parent that is neither a ship nor a shot lends no states: the
        // copy starts from reset states.
        ModifierState* own = copy.take(states);
        // This changes the copy, so the parent ship's own states keep their values.
        Attribute::adaptModifierStates(own, int(EntityType::DAMAGE));
        const bool toOwner = damage->fields[Damage::TO_WHOM].flags == Damage::TO_OWNER;
        damage->levelAndModify(-1);
        int n = Attribute::getNumModifiers();
        for (int i = 0; i < n && i < Attribute::MAX_MODIFIERS; ++i)
            if (own[i].active)
                Attribute::applyModifierToDamage(c.owner, toOwner ? c.owner : c.target, this, i, &own[i]);
        // The second levelling comes after the modifiers have had their turn at the entry and
        // before compute reads the block, so this order must be kept.
        damage->levelAndModify(c.level);
        float amount = 0.0f;
        bool considerArmor = false;
        // The target is passed even when the owner takes the damage; only the receiver of the
        // message differs.
        damage->compute(c.target, c.owner, c.word14, &amount, &considerArmor);
        Handle receiver = toOwner ? c.owner : c.target;
        // Whether the hit is not the shot's own target. Parents that are not
        // shots have no such target: 0.
        int notTarget = 0;
        // A shot aimed at A that hits B sends 1, and one that hits A sends 0. A parent that can no
        // longer be found counts as 1.
        if (!parent) {
            notTarget = 1;
        } else if (parent->getType() & EntityType::PROJECTILE) {
            WeaponEntity* shot = WeaponEntity::of(parent->getSpecific());
            notTarget = shot && !(receiver == shot->context.target) ? 1 : 0;
        }
        // a local message copies a whole block of words
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        // The receiver reads these by position. Modifier::sendDamageFrom fills the same message
        // type with the party in word 3 and the weapon in word 4.
        words[0].setFloat(amount);
        words[1].setInt(considerArmor ? 1 : 0);
        words[2].setInt(notTarget);
        words[3].setInt(c.word2);
        words[4].setInt(c.word1);
        send(c.owner, receiver, MSG_TAKE_DAMAGE, words);
        out->target = receiver;
        break;
    }
    case MODIFIER: {
        out->kind = MODIFIER;
        out->modifier = modifier;
        Entity* target = find(c.target);
        // The handle comes from the entity that was found, so a vanished target is recorded as
        // empty although the modifier number is still noted.
        out->target = target ? target->getHandle() : Handle();
        if (target)
            Attribute::addModifier(target->getSpecific(), c.owner, c.word2, modifier, c.level,
                                   ModifierState::FROM_EFFECT);
        break;
    }
    case TEMPERATURE: {
        out->kind = TEMPERATURE;
        out->target = Handle();
        if (!temperature)
            break;
        const bool toOwner = temperature->fields[Temperature::TO_WHOM].flags == 1;
        // No modifier states take part here, unlike damage: the block is levelled once and its
        // result sent as a single word.
        temperature->levelAndModify(c.level);
        float change = 0.0f;
        temperature->compute(c.target, c.owner, c.word14, &change);
        Handle receiver = toOwner ? c.owner : c.target;
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setFloat(change);
        send(c.owner, receiver, MSG_CHANGE_TEMPERATURE, words);
        out->target = receiver;
        break;
    }
    case VISUAL:
    case SOUND: {
        out->kind = kind;
        out->target = Handle();
        Entity* at = placementOf(*this, c);
        if (!at)
            break;
        if (kind == VISUAL) {
            out->visualId = -1;
            // This moves the placement entity itself into the parent's realm, not just the new
            // effect. Without a parent the realm stays as it is.
            if (parent)
                at->setRealm(parent->getRealm());
            // The entry's visual serves as a template. The entity gets a clone, and the id it
            // returns is what the record keeps; -1 remains if there was nothing to clone.
            if (Effect* clone = visual ? visual->clone(at, &c) : nullptr)
                out->visualId = at->addEffect(clone);
        } else {
            out->sound = at->playSound(sound);
        }
        out->target = at->getHandle();
        break;
    }
    case QUAKER: {
        out->kind = QUAKER;
        // The context's parent point and velocity are the fallback, so the quake still has a place
        // when the placement entity is gone.
        float position[3] = {c.parentPoint[0], c.parentPoint[1], c.parentPoint[2]};
        float velocity[3] = {c.parentPointVelocity[0], c.parentPointVelocity[1], c.parentPointVelocity[2]};
        if (Entity* at = placementOf(*this, c)) {
            at->getPosition(position, 1);
            at->getVelocity(velocity, 1);
        }
        const Quaternion identity;
        static PrototypeRef quaker;
        // Without the prototype no entity is created. The record has no handle for a quaker, so it
        // cannot lead back to the one started here.
        Entity* e = world && world->getPrototype(quaker, QUAKER_PROTOTYPE, false)
                        ? world->createEntity(quaker, QUAKER_PROTOTYPE, -1, c.word2, position, &identity,
                                              velocity, zero, 1.0f, nullptr, nullptr, nullptr)
                        : nullptr;
        if (Quaker* q = Quaker::of(e)) {
            q->strength = quakerStrength;
            q->lifetime = quakerLifetime;
            q->radius = quakerRadius;
            q->scaling = quakerScaling;
        }
        break;
    }
    default:
        break;
    }
}
