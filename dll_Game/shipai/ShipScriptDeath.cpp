// After death: the carcass (dead), the carcass blown apart (zombi) and the
// remains fading away (decomposing), and the match's list of dead ships.
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "core/StateFields.h"
#include "world/Group.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace shiplife;

namespace {

// Takes a dead ship through its last actions until its entity is marked dead. The carcass action
// collects damage and decay and then hands over either to the blown-apart stage, which runs on a
// short timer, or to the fading stage, which waits for its effects to end. Ships in the carcass
// stage stand in a shared list ordered by serial number, and the counter for those numbers is
// shared by all ships. Docking ties are released on the way, so partners are told before the ship
// disappears.
enum { AMOUNT = 0, BLAST = 1, RADIUS = 2 };
enum { DECAY_EFFECTS = 11, ZOMBIE_EFFECTS = 8, CARGO_EFFECTS = 10 };

// The next serial to hand out. It goes through the match state together with the list, since the
// order of the list depends on both.
int32_t nextDeadSerial = 0;

} // namespace

void ShipScript::matchStateFields(StateFields& v) {
    enum { MOST = 1 << 20 };
    v.i32("nextDeadSerial", nextDeadSerial);
    groupFields(v, "deadShips", deadShips(), MOST);
}

void ShipScript::resetMatchLists() {
    globalGroup().clear();
    nextDeadSerial = 0;
}

// The remains drift to a stop where they are.
void ShipScript::holdStill() {
    entity->getPosition(flight.ownPosition, 1);
    entity->getVelocity(flight.ownVelocity, 1);
    if (flightModel)
        steerHalt();
}

// A ship that died in a loaded match takes its old place in the list.
void ShipScript::joinDeadShips() {
    Group& dead = deadShips();
    const Handle self = entity->getHandle();
    if (dead.isMember(self))
        return;
    // A ship without a serial takes the next one. A ship that brings its own pushes the counter
    // past it: serial 7 with the counter at 5 moves the counter to 8, so no number is given twice.
    if (life.deadSerial < 0)
        life.deadSerial = nextDeadSerial++;
    else if (life.deadSerial >= nextDeadSerial)
        nextDeadSerial = life.deadSerial + 1;
    std::vector<Handle> members;
    for (int i = 0; i < dead.getSize(); ++i)
        members.push_back(dead.getMember(i));
    // A member without a script counts as -1 and therefore never stops the search below.
    auto serialOf = [](Entity* e) {
        ShipScript* s = ShipScript::of(e);
        return s ? s->life.deadSerial : -1;
    };
    // The ship goes before the first larger serial, or at the end if there is none: 7 joining 2,
    // 5, 9 gives 2, 5, 7, 9. The group is then emptied and refilled in that order.
    std::size_t at = members.size();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (serialOf(resolve(members[i])) > life.deadSerial) {
            at = i;
            break;
        }
    members.insert(members.begin() + std::ptrdiff_t(at), self);
    dead.clear();
    for (const Handle& h : members)
        dead.add(h);
}

// A dead ship leaves the slot it sits in or at, and its carrier.
void ShipScript::releaseDocking() {
    Ship& s = *ship;
    const Handle self = entity->getHandle();
    // The partner has to be told before the slots are released below, because releasing a slot
    // wipes the partner handle these messages are sent to.
    if (dock.slot.bound() && resolve(dock.slot.partner)) {
        SpecialRequestBlock& b = dock.specialRequest;
        b = SpecialRequestBlock();
        b.partnerIndex = dock.slot.partner.getIndex();
        b.partnerId = dock.slot.partner.getId();
        b.kind = REQ_CLOSE;
        b.inUse = 1;
        b.state = 1;
        AIRequest close(self, MSG_SPECIAL_REQUEST);
        std::memcpy(close.words, &b, sizeof b);
        sendRequestTo(close, dock.slot.partner);
        dock.phase = 0;
        request(self, dock.slot.partner, MSG_LOCATION_REACHED);
    }
    // A negative id means no carrier. The id is reset even when the carrier no longer exists, so
    // the check in the carcass action does not repeat the release on every tick.
    if (s.docking.dockedIn >= 0) {
        World* w = World::current();
        if (Entity* carrier = w ? w->getEntity(s.docking.dockedIn) : nullptr)
            request(self, carrier->getHandle(), REQUEST_UNDOCKED);
        s.docking.dockedIn = -1;
    }
    releaseSlot(dock.slot);
    releaseSlot(dock.carrierSlot);
    s.docking.state = 3;
    s.docking.docked = false;
}

// Each tick clears the target, applies the messages of this tick and then decides whether the
// remains stay. Stopping takes the ship off the dead list whichever action follows.
void ShipScript::dead(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        deadShips().remove(entity->getHandle(), true);
        return;
    }
    if (a.starting) {
        a.starting = false;
        joinDeadShips();
        if (playerOf(entity->getPlayer()) && !s.noDrop)
            s.genes->ApplyDroppingRule();
        if (!s.staysAlive)
            Attribute::removeModifiers(entity, s.modifierStates);
        releaseDocking();
    }
    holdStill();
    setTarget(Handle::dummy());
    combat.target.tag = nullptr;
    combat.target.wasDead = -1;
    combat.target.state = -1;
    combat.target.typeBits = -1;
    s.openSpace = true;
    s.isConsumed = life.consumerCount >= 1;
    if (s.docking.dockedIn >= 0)
        releaseDocking();
    // A consumer that has vanished can no longer sign off, so its count is cleared here; otherwise
    // the carcass would never resume its decay.
    if (!life.consumerHandle.isDummy() && !resolve(life.consumerHandle)) {
        life.consumerHandle = Handle::dummy();
        life.consumerCount = 0;
    }
    const int now = SimClock::tickCount();
    // The loop ends at the first message of a later tick, so it relies on the list being ordered
    // by tick.
    for (Message* m = entity->getMessages(); m && m->tickNo <= now; m = m->next) {
        if (m->tickNo < now || handled(*m))
            continue;
        if (m->type == MSG_DIE && s.isCarcass) {
            markHandled(*m);
            // A cargo carcass uses up the message but is not blown apart by it.
            if (s.isCargo)
                continue;
            switchOver(id, ZOMBI);
            s.spent = true;
            burst(m->parameters[BLAST].getFloat(), m->parameters[RADIUS].getFloat());
            return;
        }
        if (m->type != MSG_TAKE_DAMAGE)
            continue;
        markHandled(*m);
        if (s.invulnerabilityCount > 0)
            continue;
        const float amount = m->parameters[AMOUNT].getFloat();
        const float armour = s.calcArmorFactor();
        const float bonus = float(s.damageBonus);
        // With a bonus of 5, an amount of 20 and an armour factor of 0.5, the damage is 12.5 if
        // the bonus comes before the armour and 15 if it comes after.
        const float taken = s.bonusBeforeArmour ? (bonus + amount) * armour : amount * armour + bonus;
        s.hitPoints -= taken;
        s.additionalBlood -= taken;
        if (s.additionalBlood < 0.0f)
            s.additionalBlood = 0.0f;
        if (s.hitPoints <= 0.0f)
            s.destroyed = true;
    }
    auto decompose = [&] {
        if (life.consumerCount > 0)
            request(entity->getHandle(), life.consumerHandle, REQUEST_PISS_OFF);
        s.spent = true;
        switchOver(id, DECOMPOSING);
    };
    if (!s.wreckageStays) {
        if (s.isCarcass) {
            // Decay stands still while something feeds on the carcass. Remains that are no carcass
            // count on regardless.
            if (life.consumerCount == 0)
                life.decayTimer += tickLength();
            const bool emptyCargo =
                s.isCargo && s.genes->getSize() == 0 && (!s.inventory || s.inventory->getSize() == 0);
            if (life.decayTimer >= s.wreckageTime || emptyCargo) {
                s.spent = true;
                switchOver(id, DECOMPOSING);
                return;
            }
        } else {
            life.decayTimer += tickLength();
            if (life.decayTimer >= s.wreckageTime) {
                decompose();
                return;
            }
        }
    }
    // Wreckage that stays is spared the timer but not this check. A carcass without hit points is
    // still kept while it holds genes and is being consumed.
    if (s.hitPoints <= 0.0f && !(s.isCarcass && s.genes->getSize() > 0 && life.consumerCount > 0))
        decompose();
}

// Waits for one unit of time, starts the effects, and a third of a unit later marks the entity
// dead. The timer is reset between the two waits, so each is measured from its own start.
void ShipScript::zombi(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        life.zombieTimer = 0.0f;
        life.zombieAwake = false;
        s.zombie = true;
        releaseDocking();
        return;
    }
    holdStill();
    life.zombieTimer += tickLength();
    if (!life.zombieAwake) {
        if (life.zombieTimer >= 1.0f) {
            s.startTagEffects(ZOMBIE_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
            life.zombieAwake = true;
            life.zombieTimer = 0.0f;
        }
        return;
    }
    if (life.zombieTimer >= 1.0f / 3.0f) {
        if (Ship* cargo = Ship::of(resolve(life.cargo)))
            cargo->startTagEffects(CARGO_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
        entity->setState(Entity::DEAD);
    }
}

void ShipScript::decomposing(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        deadShips().remove(entity->getHandle(), true);
        entity->setDrawable(false);
        s.stopTagEffects(-1);
        s.startTagEffects(DECAY_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
        // The effects have only just been started, so their records are first examined on the next
        // tick.
        return;
    }
    // Gone once nothing its fading started is left in the world. The sound
    // is no entity, and whether one plays depends on the machine's sound.
    const Handle self = entity->getHandle();
    for (const FiredWeaponEffect& r : s.tagEffectRecords[DECAY_EFFECTS]) {
        if (!r.active)
            continue;
        // The ship's own handle is left out because it still resolves; counting it would keep the
        // remains in the world for good.
        for (const Handle& h : {r.target, r.carrier})
            if (!(h == self) && resolve(h))
                return;
    }
    entity->setState(Entity::DEAD);
}
