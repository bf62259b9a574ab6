// The road of an order: reception of the tick's order messages, the queue,
// the start of an order through its actions and its end with OrderDone.
#include "shipai/ShipScript.h"

#include "drivers/ISystem.h"
#include "entities/JumpGate.h"
#include "core/Solid.h"
#include "foundation/Random.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace {

// Template order codes.
enum Code {
    // These numbers travel as the code word of order messages and are shared with the senders, so
    // a value cannot be changed on one side only.
    ATTACK_ORDER = 0,
    STOP_ORDER = 1,
    STOP_EXCLUSIVE_ORDER = 2,
    MOVE_TO_ENTITY_ORDER = 3,
    MOVE_TO_ENTITY_EXCLUSIVE_ORDER = 4,
    MOVE_TO_LOCATION_ORDER = 5,
    MOVE_TO_LOCATION_EXCLUSIVE_ORDER = 6,
    FORMATION_MOVE_ORDER = 7,
    JUMP_TO_GATE_ORDER = 8,
    JUMP_FROM_GATE_ORDER = 9,
    FOLLOW_ORDER = 10,
    SLOW_MOVE_ORDER = 11,
    GUARD_ENTITY_ORDER = 12,
    GUARD_LOCATION_ORDER = 13,
    GUARD_ATTACK_ORDER = 14,
    FIRE_SPECIAL_AT_ENTITY = 15,
    FIRE_SPECIAL_AT_LOCATION = 16,
    FIRE_SPECIAL_NO_TARGET = 17,
    ACTIVATE_WEAPON = 18,
    HARVEST_ORDER = 19,
    STORE_ORDER = 20,
    HEAL_ORDER = 21,
    HOLD_POSITION_ORDER = 22,
    HOLD_FIRE_ORDER = 23,
    CREATE_UNIT_ORDER = 24,
    CLONE_ORDER = 25,
    INVADE_ORDER = 26,
    ABORT_PRODUCTION_ORDER = 27,
    DOCK_ORDER = 28,
    UPGRADE_ORDER = 29,
    CREATE_UNIT_FROM_TARGET_ORDER = 31,
    PLAY_DEAD_ORDER = 32,
    SUSPEND_ORDER = 34,
    ACTIVATE_ORDER = 35,
    USE_ABILITY = 36,
    USE_ABILITY_NO_TARGET = 37,
    BE_IN_JUMP_GATE_ORDER = 38,
    // Codes 40 and 41 have no name in this list; reception catches them as this value plus 1 and
    // plus 2 and sends the whole group to handleGeneTransferOrder.
    TRANSFER_GENE_ORDER = 39,
    RECEIVE_GENE_ORDER = 42,
    BERSERK_ORDER = 43,
    BERSERK_STOP_ORDER = 44,
    LAUNCHING_ORDER = 45,
    OBEY_ORDER = 46,
    GRANT_IMMUNITY_ORDER = 48,
    REVOKE_IMMUNITY_ORDER = 49
};

// Bits of an entity's type, tested with &, because one entity can carry several of them.
enum { JUMP_GATE_TYPE = 0x4000, SOLID_TYPE = 512, SHIP_TYPE = 1 };
// Words of an order message before its arguments.
enum { WAITER_WORD = 0, CODE_WORD = 1, FIRST_ARGUMENT = 2 };
// In argument words this is 64, so whatever follows the name in a creation order starts at
// argument 64.
enum { NAME_BYTES = 256 };

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

bool hasListeners(int event) {
    Messenger* m = messenger();
    return m && m->hasListeners(event);
}

Entity* resolve(Handle h) {
    World* w = World::current();
    return w && !h.isDummy() ? w->getEntity(h) : nullptr;
}

int32_t word(const Message& m, int i) {
    return m.parameters[i].getInt();
}

float floatWord(const Message& m, int i) {
    return m.parameters[i].getFloat();
}

// A handle fills two words, the index and then the id, so the next argument lies two words on.
Handle handleAt(const Message& m, int i) {
    return Handle(word(m, i), word(m, i + 1));
}

bool finitePoint(const Message& m, int at) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(floatWord(m, at + i)))
            return false;
    return true;
}

// Tells whether text in the message ends within the given bytes. Without a zero there, code that
// reads the name as a string would run past the copied buffer.
bool hasZeroWithin(const Message& m, int at, int bytes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&m.parameters[at]);
    return std::memchr(p, 0, std::size_t(bytes)) != nullptr;
}

// Where a location order keeps its point, -1 for none.
int pointWord(int code) {
    switch (code) {
    case MOVE_TO_LOCATION_ORDER:
    case MOVE_TO_LOCATION_EXCLUSIVE_ORDER:
    case FORMATION_MOVE_ORDER:
    case SLOW_MOVE_ORDER:
    case GUARD_LOCATION_ORDER:
        return FIRST_ARGUMENT;
    // The gate's handle takes the first two argument words, so the point comes after it.
    case JUMP_FROM_GATE_ORDER:
        return FIRST_ARGUMENT + 2;
    // One word, the weapon slot, comes before the point.
    case FIRE_SPECIAL_AT_LOCATION:
        return FIRST_ARGUMENT + 1;
    default:
        return -1;
    }
}

bool weaponOrder(int code) {
    return code == FIRE_SPECIAL_AT_ENTITY || code == FIRE_SPECIAL_AT_LOCATION ||
           code == FIRE_SPECIAL_NO_TARGET || code == ACTIVATE_WEAPON || code == USE_ABILITY ||
           code == USE_ABILITY_NO_TARGET;
}

// The word is counted from the entry's first argument, not from the start of the message. A
// position that pointWord gives as 4 is therefore 2 here.
void copyPoint(float* out, const ShipScript::OrderEntry& e, int word) {
    for (int i = 0; i < 3; ++i)
        out[i] = e.floatArg(word + i);
}

} // namespace

// ---- helpers ----

bool ShipScript::isSelf(const Handle& h) const {
    return !h.isDummy() && h == entity->getHandle();
}

bool ShipScript::immobile() const {
    return ship && ship->category == Ship::STATION;
}

// Reception checks only the bounds of a slot. This also asks whether the ship has a valid weapon
// block there, so it is tested again when the order is carried out.
bool ShipScript::validWeaponSlot(int slot) const {
    return ship && slot >= 0 && slot < Attribute::MAX_WEAPONS && ship->weaponBlocks[slot].valid;
}

void ShipScript::announce(int message) const {
    if (GameState* g = GameState::current())
        g->announce(gGlobalMessages[message], nullptr, entity->getPlayer());
}

// Without arguments the entry keeps the words of whatever it held before. The stop orders use that
// form, as they read none.
void ShipScript::takeMessage(OrderEntry& e, const Message& m, bool withArguments) {
    e.issuer = m.sender;
    e.code = word(m, CODE_WORD);
    e.waiterId = word(m, WAITER_WORD);
    e.tick = SimClock::tickCount();
    if (withArguments)
        std::memcpy(e.args, &m.parameters[FIRST_ARGUMENT], sizeof e.args);
}

// Ends the current order and starts the next from within executeOrder itself. finishOrder may
// delete the entry that the caller holds a reference to, so the caller must leave at once and not
// read it again.
void ShipScript::endOrder(int status) {
    finishOrder(status, true);
    executeOrder(1);
}

// ---- reception ----

void ShipScript::receiveOrder() {
    if (!orders.message || !ship)
        return;
    const Message& m = *orders.message;
    const int code = word(m, CODE_WORD);
    const int waiter = word(m, WAITER_WORD);
    // Party -1 marks a message sent on this machine, as sendOrder does.
    const bool fromNetwork = m.party != -1;
    // An order from another machine comes from its party's interface: it
    // commands only that party's own ships.
    if (fromNetwork && m.party != entity->getPlayer())
        return;
    if (code < 0 || code >= 50) {
        reportOrderDone(FAILED, code, waiter, m.sender);
        return;
    }
    // This order hands the ship to another party, so it is accepted from local senders only.
    if (fromNetwork && code == OBEY_ORDER)
        return;
    // Broken arguments fail before any row reads them.
    const int at = pointWord(code);
    // A NaN or infinite coordinate would otherwise be copied into the flight destination and
    // spread through the steering.
    bool broken = at >= 0 && !finitePoint(m, at);
    const int slot = word(m, FIRST_ARGUMENT);
    if (weaponOrder(code) && (slot < 0 || slot >= Attribute::MAX_WEAPONS))
        broken = true;
    // The creation orders copy the name as a block of 256 bytes and then use it as a string, so
    // the terminating zero has to lie inside that block.
    if ((code == CREATE_UNIT_ORDER || code == CREATE_UNIT_FROM_TARGET_ORDER) &&
        !hasZeroWithin(m, FIRST_ARGUMENT, NAME_BYTES))
        broken = true;
    // The two loose floats: the speed of a slow move, after its three coordinates, and the range
    // of a guarded attack, after the target's two handle words.
    if ((code == SLOW_MOVE_ORDER && !std::isfinite(floatWord(m, FIRST_ARGUMENT + 3))) ||
        (code == GUARD_ATTACK_ORDER && !std::isfinite(floatWord(m, FIRST_ARGUMENT + 2))))
        broken = true;
    // The word names the party that pays for the clone. A network order may name its own party or
    // -1 for the ship's owner; otherwise it could spend another party's blood.
    if (code == CLONE_ORDER && fromNetwork && word(m, FIRST_ARGUMENT) != -1 &&
        word(m, FIRST_ARGUMENT) != m.party)
        broken = true;
    if (broken) {
        // The failure is reported so that whoever waits on this order id hears of its end.
        reportOrderDone(FAILED, code, waiter, m.sender);
        return;
    }
    // Mode 1 is set by going berserk and by a suspension of the order subsystem. While it lasts,
    // nearly all orders are refused.
    if (orders.mode == 1)
        receiveOrderMode1(code, m);
    else
        receiveOrderMode0(code, m);
}

void ShipScript::receiveOrderMode1(int code, const Message& m) {
    switch (code) {
    case BERSERK_STOP_ORDER:
        // Interrupting clears the queue and empties the front, which is then free to take the stop
        // order.
        finishOrder(INTERRUPTED, true);
        takeMessage(front(), m, true);
        executeOrder(1);
        break;
    case ACTIVATE_ORDER:
        // This may bring the mode back to 0. The executeOrder that follows then restarts the front
        // order; while the order subsystem is still suspended it returns without doing anything.
        activateSubsystems();
        executeOrder(1);
        break;
    case GRANT_IMMUNITY_ORDER:
    case REVOKE_IMMUNITY_ORDER:
        receiveOrderMode0(code, m);
        break;
    default:
        announce(GM_CANNOT_CONTROL_SHIP);
        break;
    }
}

void ShipScript::receiveOrderMode0(int code, const Message& m) {
    const int waiter = word(m, WAITER_WORD);
    const Handle sender = m.sender;
    // For orders settled at reception. Those that go through queueOrder are reported by
    // finishOrder when they end.
    auto done = [&](int status) { reportOrderDone(status, code, waiter, sender); };
    const int current = orders.current ? orders.current->code : -1;
    switch (code) {
    case ATTACK_ORDER:
    case GUARD_ENTITY_ORDER:
    case GUARD_LOCATION_ORDER:
    case GUARD_ATTACK_ORDER:
    case HARVEST_ORDER:
    case HOLD_POSITION_ORDER:
    case CREATE_UNIT_FROM_TARGET_ORDER:
        queueOrder(sender, code, m);
        break;
    case STOP_ORDER:
    case STOP_EXCLUSIVE_ORDER:
        // Repeating a stop that is already current does not start it over.
        if (current == code)
            break;
        finishOrder(INTERRUPTED, true);
        takeMessage(front(), m, false);
        executeOrder(1);
        break;
    case MOVE_TO_ENTITY_ORDER: {
        if (immobile()) {
            done(FAILED);
            break;
        }
        Entity* t = resolve(handleAt(m, FIRST_ARGUMENT));
        // A jump to this same gate is already under way; queueing the order again would interrupt
        // it.
        if (t && (t->getType() & JUMP_GATE_TYPE) && isActionRunning(JUMP_TO_GATE) &&
            t->getHandle() == dock.jumpGate)
            break;
        queueOrder(sender, code, m);
        break;
    }
    case MOVE_TO_ENTITY_EXCLUSIVE_ORDER:
        if (immobile())
            done(FAILED);
        else if (!isActionRunning(JUMP_TO_GATE))
            queueOrder(sender, code, m);
        break;
    case MOVE_TO_LOCATION_ORDER:
    case MOVE_TO_LOCATION_EXCLUSIVE_ORDER:
    case FORMATION_MOVE_ORDER:
    case JUMP_TO_GATE_ORDER:
    case JUMP_FROM_GATE_ORDER:
    case FOLLOW_ORDER:
    case SLOW_MOVE_ORDER:
    case DOCK_ORDER:
        if (immobile())
            done(FAILED);
        else
            queueOrder(sender, code, m);
        break;
    case BE_IN_JUMP_GATE_ORDER:
        if (current == code)
            break;
        if (immobile())
            done(FAILED);
        else
            queueOrder(sender, code, m);
        break;
    case STORE_ORDER:
        if (current != code)
            queueOrder(sender, code, m);
        break;
    case INVADE_ORDER:
        if (current == code && combat.target.handle == handleAt(m, FIRST_ARGUMENT))
            break;
        queueOrder(sender, code, m);
        break;
    case FIRE_SPECIAL_AT_ENTITY:
    case FIRE_SPECIAL_AT_LOCATION:
    case FIRE_SPECIAL_NO_TARGET:
    case USE_ABILITY:
    case USE_ABILITY_NO_TARGET:
        // Weapon orders use the separate instant entry, so the front order and the queue stay as
        // they are. When the shot is over, finishOrder points back at the front order and it is
        // started again.
        takeMessage(orders.instant, m, true);
        executeOrder(2);
        break;
    case ACTIVATE_WEAPON: {
        const int slot = word(m, FIRST_ARGUMENT);
        if (!validWeaponSlot(slot)) {
            done(FAILED);
            break;
        }
        ship->autoFire[slot] = word(m, FIRST_ARGUMENT + 1) > 0;
        // A change in which weapons fire by themselves can change the distance an attack has to
        // keep, so a running attack has its range worked out anew.
        if (current == ATTACK_ORDER)
            computeRange(2, nullptr, true);
        done(SUCCESS);
        break;
    }
    case HEAL_ORDER:
        setHealing(word(m, FIRST_ARGUMENT) != 0);
        done(SUCCESS);
        break;
    case HOLD_FIRE_ORDER:
        if (word(m, FIRST_ARGUMENT) != 0) {
            ship->holdFire = true;
            releaseWeapons();
            // The flag is set before the attack is ended, so the order that starts next already
            // finds the ship holding fire.
            if (current == ATTACK_ORDER)
                endOrder(INTERRUPTED);
        } else {
            ship->holdFire = false;
        }
        done(SUCCESS);
        break;
    case CREATE_UNIT_ORDER: {
        // Production and upgrading exclude each other: the request fails while an upgrade runs.
        if (actions[UPGRADING].active) {
            done(FAILED);
            break;
        }
        char name[NAME_BYTES];
        std::memcpy(name, &m.parameters[FIRST_ARGUMENT], sizeof name);
        done(requestProduction(name, waiter) ? SUCCESS : FAILED);
        break;
    }
    case CLONE_ORDER:
        cloneOrder(m);
        break;
    case ABORT_PRODUCTION_ORDER:
        // Only a flag. The parent acts on it in its own maintenance: it refunds and ends a clone
        // there, or takes a unit out of its production line in advanceProductionLine.
        ship->abortProduction = true;
        break;
    case UPGRADE_ORDER: {
        // The upgrade is handled aside from the queue, through a local entry, so the current order
        // goes on undisturbed.
        OrderEntry entry;
        takeMessage(entry, m, true);
        handleUpgradeOrder(&entry, &m);
        break;
    }
    case PLAY_DEAD_ORDER:
        playDead();
        done(SUCCESS);
        break;
    case SUSPEND_ORDER:
        suspendSubsystems(word(m, FIRST_ARGUMENT));
        done(SUCCESS);
        break;
    case ACTIVATE_ORDER:
        activateSubsystems();
        done(SUCCESS);
        executeOrder(1);
        break;
    case TRANSFER_GENE_ORDER:
    case TRANSFER_GENE_ORDER + 1:
    case TRANSFER_GENE_ORDER + 2:
    case RECEIVE_GENE_ORDER:
        handleGeneTransferOrder(code, m);
        break;
    case BERSERK_ORDER:
    case BERSERK_STOP_ORDER:
        finishOrder(INTERRUPTED, true);
        takeMessage(front(), m, true);
        executeOrder(1);
        break;
    case OBEY_ORDER:
        // The second argument locks morphing when it is not zero; the first is the new owner.
        ship->morphEnabled = word(m, FIRST_ARGUMENT + 1) == 0;
        entity->setPlayer(word(m, FIRST_ARGUMENT));
        break;
    case GRANT_IMMUNITY_ORDER:
        setImmunity(true);
        done(SUCCESS);
        break;
    case REVOKE_IMMUNITY_ORDER:
        // Immunity is counted, because playing dead raises the same counter. A mothership stays
        // closed to invasion after the immunity ends.
        --ship->invulnerabilityCount;
        ship->immunityState = -1;
        ship->invadable = ship->category != Ship::MOTHERSHIP;
        done(SUCCESS);
        break;
    default:
        // GoToGarage, BecomeAlive, Launching and SwitchPanel
        break;
    }
}

void ShipScript::queueOrder(const Handle& issuer, int code, const Message& m) {
    (void)code;
    // An order is only stacked behind real work. On an idle ship it takes the other path and
    // starts at once, even when it came as a queue message.
    if (orders.stacking && orders.current && orders.current->code != -1) {
        // The queue owns this entry; it is deleted in finishOrder or discardBehindFront when its
        // turn is over or it is dropped.
        OrderEntry* e = new OrderEntry();
        takeMessage(*e, m, true);
        e->issuer = issuer;
        orders.queue.push_back(e);
        return;
    }
    finishOrder(INTERRUPTED, true);
    if (front().code != -1)
        finishOrder(INTERRUPTED, true);
    // The front entry is reused, not replaced, so it may be overwritten only after the
    // interruption above has reported and emptied it.
    takeMessage(front(), m, true);
    front().issuer = issuer;
    executeOrder(1);
}

void ShipScript::reportOrderDone(int status, int code, int waiterId, const Handle& issuer) {
    if (!hasListeners(EVENT_ORDER_DONE))
        return;
    const Handle self = entity->getHandle();
    const OrderDoneRecord r = {
        code, status, waiterId, self.getIndex(), self.getId(), issuer.getIndex(), issuer.getId()};
    // The listeners receive plain words in the record's order: code, status, waiter id, then the
    // ship's and the issuer's handles as two words each.
    int32_t words[7];
    static_assert(sizeof r == sizeof words, "OrderDone is seven words");
    std::memcpy(words, &r, sizeof words);
    messenger()->generateEvent(EVENT_ORDER_DONE, words, false);
}

// ---- the end of an order ----

void ShipScript::discardBehindFront() {
    // What waited behind the front is reported in queue order.
    for (std::size_t i = 1; i < orders.queue.size(); ++i) {
        const OrderEntry* e = orders.queue[i];
        // An empty entry, or one with a negative waiter id, has nobody to tell.
        if (e->code != -1 && e->waiterId >= 0)
            reportOrderDone(INTERRUPTED, e->code, e->waiterId, e->issuer);
    }
    // The front entry is kept, so the queue holds at least one entry and orders.queue.front() can
    // be used without a test for empty.
    while (orders.queue.size() > 1) {
        delete orders.queue.back();
        orders.queue.pop_back();
    }
}

// Reports the current order and then picks its successor: the held order if one waits, else the
// next in the queue, else an empty front, which means idle. It only selects; executeOrder has to
// be called to start the choice.
void ShipScript::finishOrder(int status, bool report) {
    endPartnerInteraction();
    discardSpecialRequest();
    if (ship) {
        ship->interaction.setDummy();
        ship->previousOrder = ship->publishedOrder;
        ship->publishedOrder.code = -1;
    }
    // Remembered because orders.current is moved below, while the front entry's report still has
    // to know which order was current.
    OrderEntry* cur = orders.current;
    if (report && cur && cur->code != -1 && cur->waiterId >= 0)
        reportOrderDone(status, cur->code, cur->waiterId, cur->issuer);
    if (status == INTERRUPTED) {
        discardBehindFront();
        // The front ends with the rest when another entry was current: its
        // waiter hears of it too.
        const OrderEntry& f = front();
        if (cur != &f && f.code != -1 && f.waiterId >= 0)
            reportOrderDone(INTERRUPTED, f.code, f.waiterId, f.issuer);
        orders.instant.code = -1;
        orders.held.code = -1;
        // After an interruption only the emptied front can remain, so the rest of the method runs
        // through to the idle state at the end.
        orders.current = orders.queue.front();
    }
    // An instant order leaves the queue alone. The front order it had pushed aside becomes current
    // again.
    if (orders.current == &orders.instant) {
        orders.instant.code = -1;
        orders.current = orders.queue.front();
        return;
    }
    if (orders.current == &orders.held)
        orders.held.code = -1;
    else if (orders.held.code != -1) {
        // The held order takes over and the orders behind the front are dropped as interrupted.
        // The front is emptied too, so when the held order ends, removing that front loses
        // nothing.
        orders.current = &orders.held;
        discardBehindFront();
        front().code = -1;
        return;
    }
    if (orders.queue.size() >= 2) {
        // The entry is freed before its pointer leaves the vector. orders.current usually points
        // at this very entry and must be moved on before anyone reads it.
        delete orders.queue.front();
        orders.queue.erase(orders.queue.begin());
        orders.current = orders.queue.front();
        return;
    }
    // The last entry is emptied instead of deleted, and code -1 stands for idle. The stance action
    // comes back on and the target is dropped.
    front().code = -1;
    orders.current = orders.queue.front();
    if (orders.stance != -1)
        switchOn(orders.stance, false);
    setTarget(Handle::dummy());
}

// ---- the start of an order ----

void ShipScript::executeOrder(int mode) {
    // While the order subsystem is suspended nothing starts. The entries stay in place, and
    // activateSubsystems followed by another call picks them up.
    if (orders.subsystemSuspensions[4] > 0 || !ship)
        return;
    if (mode == 2)
        orders.current = &orders.instant;
    else if (orders.current != &orders.held)
        orders.current = orders.queue.front();
    for (float& v : flight.lastSteerPoint)
        v = 123456.0f;
    publishCurrentOrder();
    combat.selfTarget = false;
    // A reference into the queue, or to the instant or held entry. Once endOrder has run it may
    // point at a deleted entry, which is why the branches below leave right after calling it.
    OrderEntry& e = *orders.current;
    const Handle arg = e.handleArg(0);
    // The result is written into the entry and copied to flight, so the order and the steering
    // work with the same distances.
    auto range = [&](int m) {
        computeRange(m, &e, true);
        flight.nearDistance = e.nearRange;
        flight.farDistance = e.farRange;
    };
    // Reads the current target, so it has to be called after setTarget. It changes the ship's
    // safety towards a party only when the ship counts as safe from that party.
    auto safetyRule = [&]() {
        Entity* t = resolve(combat.target.handle);
        if (t && ship->isSafeFrom(t->getPlayer()))
            ship->setSafety(-1.0f, false, t->getPlayer(), false);
    };
    switch (e.code) {
    case -1:
        stopActions(0);
        setTarget(Handle::dummy());
        // With this stance an idle ship is also told to halt; the other stances only resume their
        // own action.
        if (orders.stance == FIRE_AT_WILL)
            switchOn(HALTING, false);
        resumeStance();
        releaseWeapons();
        ++orders.idleCount;
        ship->rememberedEnemy.setDummy();
        break;
    case ATTACK_ORDER:
        if (isSelf(arg)) {
            combat.target.state = 3;
            endOrder(SUCCESS);
            break;
        }
        // Compared before setTarget replaces the old target. A repeated attack on the same target
        // lets the weapons go on firing.
        if (arg != combat.target.handle)
            releaseWeapons();
        setTarget(arg);
        // After setTarget, state -1 means the handle gave no usable target. The orders that need
        // one test this before they start any action.
        if (combat.target.state == -1) {
            combat.target.state = 3;
            endOrder(SUCCESS);
            break;
        }
        range(2);
        // When mode 2 comes back with exactly this far range, the distances are taken from mode 7
        // instead.
        if (e.farRange == 1000000.0f)
            range(7);
        stopActions(0);
        switchOn(ATTACK, false);
        safetyRule();
        ship->rememberedEnemy = combat.target.handle;
        break;
    case STOP_ORDER:
    case STOP_EXCLUSIVE_ORDER:
        releaseWeapons();
        setTarget(Handle::dummy());
        stopActions(0);
        combat.target.state = -1;
        // A station has no speed to lose, so its stop succeeds at once without a halting action.
        if (immobile()) {
            endOrder(SUCCESS);
            break;
        }
        switchOn(e.code == STOP_ORDER ? STOP : STOP_EXCLUSIVE, false);
        ship->rememberedEnemy.setDummy();
        break;
    case MOVE_TO_ENTITY_ORDER:
    case MOVE_TO_ENTITY_EXCLUSIVE_ORDER: {
        if (isSelf(arg)) {
            combat.target.state = 3;
            endOrder(FAILED);
            break;
        }
        Entity* t = resolve(arg);
        JumpGate* gate = t && (t->getType() & JUMP_GATE_TYPE) ? JumpGate::of(t) : nullptr;
        const bool exclusive = e.code == MOVE_TO_ENTITY_EXCLUSIVE_ORDER;
        // A plain move onto a gate always becomes a jump order, and fails unless the gate is
        // clickable, enabled and of the ship's own party. The exclusive move asks only that the
        // gate is enabled; with a disabled gate it goes on below as a move to an ordinary entity.
        if (gate && (exclusive ? gate->isEnabled() : true)) {
            if (!exclusive &&
                (!gate->isClickable() || !gate->isEnabled() || t->getPlayer() != entity->getPlayer())) {
                combat.target.state = 3;
                endOrder(FAILED);
                break;
            }
            gate->getExitPoint();
            releaseWeapons();
            setTarget(arg);
            range(1);
            stopActions(0);
            // Remembered so that reception can recognise a second order to this gate while the
            // jump is running.
            dock.jumpGate = arg;
            if (!isActionRunning(JUMP_TO_GATE) && gate->canShipJump(entity))
                switchOn(JUMP_TO_GATE, false);
            break;
        }
        releaseWeapons();
        setTarget(arg);
        if (combat.target.state == -1) {
            combat.target.state = 3;
            endOrder(FAILED);
            break;
        }
        range(1);
        stopActions(0);
        switchOn(MOVE_TO_ENTITY, false);
        break;
    }
    case MOVE_TO_LOCATION_ORDER:
    case MOVE_TO_LOCATION_EXCLUSIVE_ORDER:
    case FORMATION_MOVE_ORDER:
    case SLOW_MOVE_ORDER:
        releaseWeapons();
        // The goal is a point, so no entity may count as the target of this order.
        combat.target.state = -1;
        range(0);
        copyPoint(flight.destination, e, 0);
        stopActions(0);
        switchOn(e.code == MOVE_TO_LOCATION_EXCLUSIVE_ORDER ? MOVING_EXCLUSIVE
                 : e.code == FORMATION_MOVE_ORDER           ? FORMATION_MOVING
                                                            : MOVING,
                 false);
        // Set after stopActions, because a move that is being stopped clears slowMove in moving().
        if (e.code == SLOW_MOVE_ORDER) {
            flight.slowMove = true;
            flight.slowMoveSpeed = e.floatArg(3);
        }
        break;
    case JUMP_TO_GATE_ORDER:
    case JUMP_FROM_GATE_ORDER: {
        stopActions(0);
        dock.jumpGate = arg;
        Entity* gate = resolve(arg);
        if (!gate || !(gate->getType() & JUMP_GATE_TYPE)) {
            combat.target.state = 3;
            endOrder(FAILED);
            break;
        }
        // Jumping in steers for the gate's own position. Jumping out steers for the point that
        // follows the gate's handle in the arguments.
        if (e.code == JUMP_TO_GATE_ORDER)
            gate->getPosition(flight.destination, 1);
        else
            copyPoint(flight.destination, e, 2);
        combat.target.state = -1;
        switchOn(e.code == JUMP_TO_GATE_ORDER ? JUMP_TO_GATE : JUMP_FROM_GATE, false);
        break;
    }
    case FOLLOW_ORDER:
        if (!isSelf(arg))
            setTarget(arg);
        if (isSelf(arg) || combat.target.state == -1) {
            // Nothing to follow: the order ends at once, as a move to an
            // entity does, instead of staying current for good.
            combat.target.state = 3;
            endOrder(FAILED);
            break;
        }
        releaseWeapons();
        range(7);
        stopActions(0);
        switchOn(FOLLOWING, false);
        break;
    case GUARD_ENTITY_ORDER:
        guardEntityOrder();
        break;
    case GUARD_LOCATION_ORDER:
        stopActions(0);
        releaseWeapons();
        setTarget(Handle::dummy());
        // The point is kept twice: as the place to guard, and as the first destination, which
        // steering may change later.
        copyPoint(combat.guard.point, e, 0);
        copyPoint(flight.destination, e, 0);
        switchOn(GUARD_POINT, false);
        break;
    case GUARD_ATTACK_ORDER:
        setTarget(arg);
        if (combat.target.state == -1 || isSelf(arg)) {
            endOrder(SUCCESS);
            break;
        }
        stopActions(0);
        releaseWeapons();
        combat.guard.target = arg;
        combat.guard.range = e.floatArg(2);
        switchOn(GUARD_ATTACK, false);
        break;
    case FIRE_SPECIAL_AT_ENTITY:
    case USE_ABILITY: {
        if (!validWeaponSlot(e.intArg(0))) {
            endOrder(SUCCESS);
            break;
        }
        stopActions(0);
        releaseWeapons();
        const Handle t = e.handleArg(1);
        setTarget(t);
        if (combat.target.state == -1) {
            endOrder(SUCCESS);
            break;
        }
        range(4);
        switchOn(FIRE_SPECIAL_ENTITY, false);
        // Used on the ship itself, the ability needs no approach: the target state is set to 4
        // directly and CHASE stays off.
        if (isSelf(t)) {
            combat.selfTarget = true;
            combat.target.state = 4;
        } else {
            switchOn(CHASE, false);
            safetyRule();
        }
        ship->rememberedEnemy = combat.target.handle;
        break;
    }
    case FIRE_SPECIAL_AT_LOCATION:
        if (!validWeaponSlot(e.intArg(0))) {
            endOrder(SUCCESS);
            break;
        }
        stopActions(0);
        releaseWeapons();
        combat.target.state = -1;
        range(6);
        switchOn(FIRE_SPECIAL_POINT, false);
        // Argument 0 is the weapon slot, so the point starts at argument 1.
        copyPoint(flight.destination, e, 1);
        break;
    case FIRE_SPECIAL_NO_TARGET:
    case USE_ABILITY_NO_TARGET:
        if (!validWeaponSlot(e.intArg(0))) {
            endOrder(SUCCESS);
            break;
        }
        stopActions(0);
        releaseWeapons();
        if (isSelf(combat.target.handle)) {
            combat.selfTarget = true;
            combat.target.state = 4;
        }
        range(3);
        switchOn(FIRE_SPECIAL_NOW, false);
        break;
    case HARVEST_ORDER:
        harvestOrder();
        break;
    case STORE_ORDER:
        if (ship->additionalBlood <= 0.0f) {
            announce(GM_CANNOT_STORE_RESERVOIR_EMPTY);
            endOrder(SUCCESS);
            break;
        }
        releaseWeapons();
        stopActions(0);
        if (!findStoreTarget()) {
            endOrder(SUCCESS);
            break;
        }
        switchOn(STORE, false);
        break;
    case HOLD_POSITION_ORDER:
        flight.holdArrived = false;
        setTarget(Handle::dummy());
        range(12);
        stopActions(0);
        switchOn(HOLD_POSITION, false);
        break;
    case INVADE_ORDER: {
        setTarget(arg);
        Ship* t = Ship::of(resolve(arg));
        if (combat.target.state == -1 || !t || !t->invadable) {
            endOrder(SUCCESS);
            break;
        }
        stopActions(0);
        switchOn(INVADE, false);
        ship->rememberedEnemy = combat.target.handle;
        break;
    }
    case DOCK_ORDER:
        setTarget(arg);
        if (combat.target.state == -1) {
            endOrder(SUCCESS);
            break;
        }
        stopActions(0);
        releaseWeapons();
        range(15);
        // The docking action serves several orders; the request type and slot kind tell it which
        // docking this is.
        dock.requestType = 10;
        dock.slotKind = 6;
        switchOn(DOCKING, false);
        ship->weaponsHeld = true;
        switchOn(FIRE_SECONDARY, false);
        break;
    case UPGRADE_ORDER:
        handleUpgradeOrder(&e, nullptr);
        endOrder(SUCCESS);
        break;
    case CREATE_UNIT_FROM_TARGET_ORDER:
        createFromTargetOrder();
        break;
    case BE_IN_JUMP_GATE_ORDER:
        dock.jumpGate = arg;
        stopActions(0);
        switchOn(DOCKED_INSIDE_JUMP_GATE, false);
        break;
    case BERSERK_ORDER:
        // A second berserk order must not stop and restart the action that is already running.
        if (actions[BERSERK].active)
            break;
        releaseWeapons();
        stopActions(0);
        switchOn(BERSERK, false);
        orders.mode = 1;
        break;
    case BERSERK_STOP_ORDER:
        if (!actions[BERSERK].active)
            break;
        orders.mode = 0;
        // Must come before finishOrder, which may switch the stance action back on; stopping
        // afterwards could end that as well.
        stopActions(0);
        finishOrder(SUCCESS, true);
        releaseWeapons();
        break;
    case LAUNCHING_ORDER:
        setTarget(arg);
        stopActions(0);
        if (combat.target.state != -1) {
            // The words are those sendOrder is given in the production line and in cloning: the
            // carrier's handle, then the tag. A tag of -1, as for a parent without a birth tag,
            // binds no slot.
            if (e.intArg(2) >= 0) {
                // The tag comes from outside: one the carrier lacks binds nothing.
                ship->dockedIn = arg.getId();
                // The ship's old slot is given up before the new one is bound, since both use the
                // same carrierSlot.
                releaseSlot(dock.carrierSlot);
                bindSlot(dock.carrierSlot, e.intArg(2), arg, false);
            }
            dock.launchFlag = true;
            switchOn(LAUNCH, false);
        } else {
            // Without a carrier there is nothing to launch from, so the ship counts as undocked
            // straight away and only halts.
            ship->docked = false;
            ship->dockedIn = -1;
            ship->dockState = 5;
            switchOn(HALTING, false);
        }
        break;
    default:
        break;
    }
}

void ShipScript::guardEntityOrder() {
    OrderEntry& e = *orders.current;
    const Handle arg = e.handleArg(0);
    setTarget(arg);
    Entity* t = resolve(arg);
    if (combat.target.state == -1 || !t || isSelf(arg)) {
        endOrder(SUCCESS);
        return;
    }
    stopActions(0);
    releaseWeapons();
    combat.guard.target = arg;
    // x then z from the simulation's generator, in this order.
    Random* random = Framework::framework ? Framework::framework->random : nullptr;
    float x = random ? random->genFloat(-1.0f) : 0.0f;
    float z = random ? random->genFloat(-1.0f) : 0.0f;
    // The guard keeps clear of both hulls by 50. With radii 10 and 40 the length is 100, and a
    // draw of x 0.6 and z 0.8 gives the offset (60, 0, 80).
    const float length = entity->getRadius() + t->getRadius() + 50.0f;
    const float norm = std::sqrt(x * x + z * z);
    // Guards the division. If both draws are 0, or there is no generator, the offset stays at
    // zero.
    if (norm > 0.0f) {
        x = x / norm * length;
        z = z / norm * length;
    }
    combat.guard.offset[0] = x;
    combat.guard.offset[1] = 0.0f;
    combat.guard.offset[2] = z;
    switchOn(GUARD_ENTITY, false);
}

void ShipScript::harvestOrder() {
    const Handle arg = orders.current->handleArg(0);
    if (isSelf(arg)) {
        endOrder(SUCCESS);
        return;
    }
    setTarget(arg);
    Ship* t = Ship::of(resolve(arg));
    if (!t) {
        announce(GM_CANNOT_HARVEST_NON_SHIP);
        endOrder(SUCCESS);
        return;
    }
    // Motherships and laboratories are accepted without looking at what they hold.
    const bool always = t->category == Ship::MOTHERSHIP || t->category == Ship::LABORATORY;
    // A station and a carcass hold their blood as additional blood.
    const bool empty =
        t->blood <= 0.0f && t->additionalBlood <= 0.0f &&
        (!t->isDead || (t->genes->getSize() == 0 && (!t->inventory || t->inventory->getSize() == 0)));
    // A living ship without blood is refused. A carcass without blood is still accepted while it
    // holds a gene or something in its inventory.
    if (!always && empty) {
        announce(GM_CANNOT_HARVEST_NO_RESOURCES_ON_TARGET);
        endOrder(SUCCESS);
        return;
    }
    releaseWeapons();
    stopActions(0);
    // Only a reservoir harvests; other ships consume the target by firing all their weapons at it.
    if (ship->category == Ship::RESERVOIR) {
        combat.target.state = 2;
        switchOn(HARVEST, false);
    } else {
        switchOn(CONSUME, false);
        ship->fireAllWeapons = true;
    }
    switchOn(FIRE_SECONDARY, false);
}

void ShipScript::createFromTargetOrder() {
    OrderEntry& e = *orders.current;
    // The target's handle follows the name: 256 bytes are 64 words, so it is read from argument
    // 64.
    const Handle t = e.handleArg(NAME_BYTES / 4);
    setTarget(t);
    Entity* te = resolve(t);
    if (combat.target.state == -1 || !te) {
        endOrder(SUCCESS);
        return;
    }
    stopActions(0);
    switchOn(PRODUCE_SHIP_FROM_TARGET, false);
    if (te->getType() & SOLID_TYPE) {
        Solid* solid = Solid::of(te);
        if (solid && !solid->carvingShip.isDummy()) {
            // Carved already: the work goes on at the ship being carved.
            production.carveMode = 1;
            Handle childHandle = solid->carvingShip;
            Entity* child = resolve(childHandle);
            if (!child) {
                endOrder(SUCCESS);
                return;
            }
            // A carving in progress belongs to the party that began it; others are turned away.
            if (child->getPlayer() != entity->getPlayer()) {
                announce(GM_CANNOT_CARVE_ASTEROID_USED_BY_OTHERS);
                endOrder(SUCCESS);
                return;
            }
            computeRange(16, &e, true);
            setTarget(childHandle);
            if (combat.target.state == -1) {
                char text[256];
                std::snprintf(
                    text, sizeof text,
                    "Solid: (%d %d) has handle to child: (%d %d)\nbut there is no child\nTrying to recover.",
                    t.getIndex(), t.getId(), childHandle.getIndex(), childHandle.getId());
                ISystem::showMsgBox(text, "Error!", 16);
                endOrder(SUCCESS);
            }
            return;
        }
        char name[NAME_BYTES];
        std::memcpy(name, e.args, sizeof name);
        // Ends the copy whatever the entry holds, so the prototype look-up cannot read past the
        // buffer.
        name[NAME_BYTES - 1] = 0;
        World* w = World::current();
        Entity* proto = w ? w->getPrototype(name, false) : nullptr;
        // The new ship has to fit inside the body it is carved from. Equal radii are refused as
        // well: 30 out of 30 does not pass.
        if (!proto || proto->getRadius() >= te->getRadius()) {
            announce(GM_CANNOT_CARVE_ASTEROID_TOO_SMALL);
            endOrder(SUCCESS);
            return;
        }
        production.carveMode = 0;
        computeRange(16, &e, true);
        return;
    }
    Ship* ts = Ship::of(te);
    // The target may also be the unfinished stone ship itself; the work on it is then continued,
    // as with a body that is already being carved.
    if ((te->getType() & SHIP_TYPE) && ts && ts->lifeState == Ship::BEING_CREATED &&
        ts->technology == Ship::STONE) {
        production.carveMode = 1;
        computeRange(16, &e, true);
        return;
    }
    endOrder(SUCCESS);
}

void ShipScript::cloneOrder(const Message& m) {
    Ship& s = *ship;
    if (!s.mayClone || s.cloning || !s.hasDna || s.category == Ship::STATION ||
        s.category == Ship::MOTHERSHIP)
        return;
    int payer = word(m, FIRST_ARGUMENT);
    if (payer == -1)
        payer = entity->getPlayer();
    GameState* g = GameState::current();
    Player* player = g ? g->GetPlayer(payer) : nullptr;
    if (!player)
        return;
    // The message goes to the paying party, but the sound plays only when that party is the active
    // player on this machine.
    auto refuse = [&](int message) {
        g->announce(gGlobalMessages[message], nullptr, payer);
        if (player == g->GetActivePlayer())
            entity->playSound(soundPrototype(SOUND_INVALID));
    };
    // Reaching the limit exactly is allowed: 90 plus 10 with a limit of 100 passes, 91 plus 10 is
    // refused.
    if (player->maintenance + s.maintenance > player->maintenanceLimit) {
        refuse(GM_CANNOT_CLONE_LACK_MAINTENANCE);
        return;
    }
    // Kept on the ship because maintenance() pays this same amount back if the clone is aborted,
    // whatever the ship is worth by then.
    s.clonePrice = s.calcValueInBlood();
    if (player->bloodAmount < float(s.clonePrice)) {
        refuse(GM_CANNOT_CLONE_LACK_RESOURCES);
        return;
    }
    World* w = World::current();
    if (!w)
        return;
    player->bloodAmount -= float(s.clonePrice);
    s.cloning = true;
    s.mayClone = false;
    float at[3];
    entity->getPosition(at, 1);
    Quaternion turn;
    if (const Quaternion* q = entity->getOrientation(1))
        turn = *q;
    // Stays -1 when the ship has no birth tag; the clone then appears at the parent's own place.
    // Otherwise the first such tag moves the position and rotation to where it sits.
    production.cloneTag = -1;
    for (int i = 0; i < s.numDockingTags; ++i) {
        if (s.dockingTags[i].kind != DockingTag::BIRTH)
            continue;
        production.cloneTag = i;
        if (Tag* tag = s.dockingTags[i].tag)
            tag->transform(at, &turn, 1);
        break;
    }
    Entity* c = w->createEntity(entity->getProtoName(), -1, payer, at, &turn, nullptr, nullptr, 1.0f, nullptr,
                                nullptr, nullptr);
    Ship* cs = Ship::of(c);
    if (!cs)
        return;
    production.clone = c->getHandle();
    cs->parent = entity->getHandle();
    cs->morphEnabled = false;
    cs->mayClone = false;
    cs->lifeState = Ship::GROWING;
    cs->age = 0.0f;
    cs->gestationTime = s.gestationTime;
    cs->creation.growthTime = s.creation.growthTime;
    cs->baseValue = s.baseValue;
    cs->currentPanel = 1;
    cs->genes->set(s.genes);
    player->addBlueprints(cs->genes);
    for (int i = 0; i < cs->genes->getSize(); ++i)
        if (Gene* gene = cs->genes->getGene(i)) {
            gene->state = GeneRecord::STABLE;
            gene->transferTime = 0.0f;
        }
    // Has to follow the copying of the genes, since the attributes are worked out from them.
    cs->updateAttributes(true);
    // The attributes' update rescales hit points: the clone starts at half
    // its parent's base whatever its own genes make of it.
    cs->hitPoints = 0.5f * s.baseHitPoints;
    // Counted down in maintenance(); at zero the clone is sent its launching order.
    s.cloneTimer = cs->gestationTime;
}

void ShipScript::playDead() {
    finishOrder(INTERRUPTED, true);
    releaseWeapons();
    stopActions(1);
    ship->immunityState = 0;
    // Suspends every subsystem, orders included, so executeOrder starts nothing and the ship stays
    // in mode 1 until it is activated again.
    suspendSubsystems(0xFFFF);
    // These two actions have to run while the rest is suspended, so the count just added is taken
    // back before they are switched on. The test keeps a count from going negative when the
    // suspension skipped the actions.
    for (int id : {int(LIFE_SUPPORT), int(PLAY_DEAD)})
        if (actions[id].suspendCount > 0)
            --actions[id].suspendCount;
    switchOn(LIFE_SUPPORT, true);
    switchOn(PLAY_DEAD, false);
    ship->invadable = false;
    ship->playingDead = true;
    // Counted, so that ending one source of invulnerability does not end another.
    ++ship->invulnerabilityCount;
}

// ---- subsystems, healing and immunity ----

void ShipScript::suspendSubsystems(int bits) {
    if (!ship)
        return;
    if (ship->invading)
        ship->lastInvasionTick = SimClock::tickCount();
    // The order and life support bits belong to no action category; they only raise their counters
    // further down.
    int categories = 0;
    if (bits & SWAT)
        categories |= CAT_COMBAT;
    if (bits & SPECIAL_ABILITIES)
        categories |= CAT_FLIGHT | CAT_RESOURCES | CAT_INVASION | CAT_HEALING | CAT_PRODUCTION;
    if (bits & PILOT)
        categories |= CAT_MOVEMENT;
    // While upgrades are queued the actions keep running and their counts stay as they are; the
    // subsystem counters below still rise.
    if (ship->queuedUpgrades == 0) {
        for (int id = 0; id < NUM_ACTIONS; ++id) {
            Action& a = actions[id];
            if (!a.suspendable || !(a.categories & categories))
                continue;
            // Counted also for actions that are not enabled, so suspensions can be nested and each
            // needs its own activation.
            ++a.suspendCount;
            if (!a.enabled)
                continue;
            a.starting = false;
            a.sticky = false;
            if (a.active)
                stopAction(id);
            a.active = false;
        }
    }
    if (bits & PILOT) {
        ++orders.subsystemSuspensions[0];
        // Halting is spared: a ship without a pilot still has to brake. It is kept on until
        // activateSubsystems clears its sticky flag.
        if (actions[HALTING].suspendCount > 0)
            --actions[HALTING].suspendCount;
        switchOn(HALTING, true);
    }
    if (bits & ORDERS) {
        // The counters are indexed 0 pilot, 1 life support, 2 weapons, 3 special abilities and 4
        // orders; executeOrder tests number 4.
        ++orders.subsystemSuspensions[4];
        orders.mode = 1;
        ship->morphEnabled = false;
        ship->mayClone = false;
    }
    if (bits & SWAT)
        ++orders.subsystemSuspensions[2];
    if (bits & SPECIAL_ABILITIES)
        ++orders.subsystemSuspensions[3];
    if (bits & LIFESUPPORT)
        ++orders.subsystemSuspensions[1];
}

// Lifts one level from every counter, whichever subsystems had been suspended. Counters of 2, 0,
// 1, 0, 0 become 1, 0, 0, 0, 0, so the pilot is still out and the weapons are back.
void ShipScript::activateSubsystems() {
    for (int32_t& c : orders.subsystemSuspensions)
        if (c > 0)
            --c;
    // The counters of a dead ship still go down, but nothing is switched on again.
    if (!ship || ship->isDead)
        return;
    if (orders.subsystemSuspensions[0] == 0)
        actions[HALTING].sticky = false;
    if (orders.subsystemSuspensions[4] == 0)
        orders.mode = 0;
    const bool special = orders.subsystemSuspensions[3] == 0;
    if (special) {
        if (ship->category == Ship::MOTHERSHIP &&
            (ship->technology == Ship::ICE || ship->technology == Ship::METAL))
            switchOn(COLLECT_ENERGY, true);
        ship->morphEnabled = true;
        ship->mayClone = true;
        if (ship->technology == Ship::ICE)
            switchOn(ICE_HEAL, true);
    }
    for (Action& a : actions)
        if (a.suspendCount > 0)
            --a.suspendCount;
    if (!special)
        return;
    // An upgrade that still waits is taken up again once the special abilities are back.
    if (ship->queuedUpgrades != 0)
        switchOn(UPGRADING, false);
    if (!life.healing)
        return;
    // Healing that was on before the suspension resumes in the manner of setHealing: a metal ship
    // ends its order and stands still, a reservoir heals beside its orders.
    if (ship->technology == Ship::METAL) {
        finishOrder(SUCCESS, true);
        stopActions(0);
        releaseWeapons();
        switchOn(HALTING, false);
        switchOn(TECHNO_HEAL, false);
    } else if (ship->category == Ship::RESERVOIR) {
        switchOn(HEAL, true);
    }
}

void ShipScript::setHealing(bool on) {
    if (!ship)
        return;
    if (ship->technology == Ship::METAL) {
        // Runs for both directions: switching on ends the order the ship was following, switching
        // off ends the healing stand so that executeOrder can start the next order.
        finishOrder(SUCCESS, true);
        if (on) {
            stopActions(0);
            releaseWeapons();
            switchOn(HALTING, false);
            switchOn(TECHNO_HEAL, false);
            // Remembered so that activateSubsystems can bring the healing back after a suspension.
            life.healing = true;
        } else {
            executeOrder(1);
            life.healing = false;
        }
    } else if (ship->category == Ship::RESERVOIR) {
        if (on) {
            switchOn(HEAL, true);
            life.healing = true;
        } else {
            switchOff(HEAL, true);
            life.healing = false;
        }
    }
}

void ShipScript::setImmunity(bool on) {
    if (!ship)
        return;
    if (!on) {
        --ship->invulnerabilityCount;
        ship->immunityState = -1;
        ship->invadable = ship->category != Ship::MOTHERSHIP;
        return;
    }
    ++ship->invulnerabilityCount;
    ship->immunityState = 0;
    ship->invasionCounter = 0;
    // An invasion in progress is broken off on this ship's side, and the partner is forgotten.
    if (!life.invasionPartner.isDummy()) {
        ship->beingInvaded = false;
        ship->invadable = false;
        life.invasionPartner.setDummy();
    }
    // Immunity also lifts one level of suspension, after which the stance action is switched on
    // again.
    activateSubsystems();
    if (orders.stance != -1)
        switchOn(orders.stance, false);
}
