// The ship's heartbeat: its first tick, every tick, and what the interface
// and the computer player read of its orders.
#include "shipai/ShipScript.h"

#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "core/AIRequest.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstring>

namespace {

enum { MOVE_TO_LOCATION_ORDER = 5 };
// The ship events whose effects a living ship wears from its start.
enum { JET_EFFECTS = 1, PERMANENT_DOCKING_EFFECTS = 5, DECORATION_EFFECTS = 10 };

// Null until the framework exists, so callers test the result before polling.
Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// Tag 0 marks a message still to be read; reorderMessages sets it to 1 on messages whose copy
// stands elsewhere in the list.
bool unhandledNow(const Message* m, int now) {
    return m->tickNo == now && m->tag == 0;
}

// Nodes are not unlinked when a message moves. The original stays where it is with tag 1 and a
// copy with tag 0 takes the new place, so a walk over the list keeps valid next pointers. The
// caller must set the copy's next, which still points where the original's does.
Message* copyHandled(Message* m) {
    Message* copy = new Message(*m);
    copy->tag = 0;
    m->tag = 1;
    return copy;
}

// The tick's MSG_GiveMeTag messages go first, its MSG_Arcade messages last.
void reorderMessages(Message*& head, int now, int giveMeTag, int arcade) {
    // Counts the unhandled messages that keep their place. A tag message with none before it
    // already leads and is not copied.
    int seen = 0;
    for (Message* m = head; m && m->next; m = m->next) {
        if (!unhandledNow(m, now))
            continue;
        if (m->type == giveMeTag && seen > 0) {
            // Each copy goes before the earlier ones, so A, G1, G2, B becomes G2, G1, A, B, with
            // the two originals left behind as handled.
            Message* copy = copyHandled(m);
            copy->next = head;
            head = copy;
            continue;
        }
        ++seen;
    }
    Message* tail = head;
    while (tail && tail->next)
        tail = tail->next;
    // The end is fixed before anything is appended. The copies are unhandled arcade messages
    // themselves, so a walk to the moving tail would copy them without end.
    Message* const last = tail;
    for (Message* m = head; m; m = m->next) {
        if (unhandledNow(m, now) && m->type == arcade) {
            Message* copy = copyHandled(m);
            copy->next = nullptr;
            tail->next = copy;
            tail = copy;
        }
        if (m == last)
            break;
    }
}

} // namespace

// Gives a ship that was not restored its blank behaviour. It also sets started, so think() does
// not call start() again.
void ShipScript::resetBehaviour() {
    orders.pauseCount = 0;
    started = true;
    for (int32_t& c : orders.subsystemSuspensions)
        c = 0;
    life.cargo.setDummy();
    life.healing = false;
    flight.steerPidA.reset();
    flight.steerPidB.reset();
    for (Action& a : actions) {
        // The categories belong to the action's definition rather than its state, so they are
        // carried over the reset that clears the other fields.
        const int32_t categories = a.categories;
        a = Action();
        a.categories = categories;
    }
    // The destination begins at the ship's own position, so no leftover point is flown to.
    entity->getPosition(flight.destination, 1);
}

// Without a free slot nothing changes, and the ship stays drawable and collidable.
void ShipScript::seatInCarrier(Entity* carrier) {
    Ship* c = Ship::of(carrier);
    if (!c)
        return;
    // The first free slot of kind 7 takes the ship.
    for (int i = 0; i < c->numDockingTags; ++i) {
        DockingTag& slot = c->dockingTags[i];
        // A slot is free only if it has no occupant and nextIn is -1; an empty slot with nextIn
        // set is passed over.
        if (slot.kind != DockingTag::WAYPOINT || !slot.occupant.isDummy() || slot.nextIn != -1)
            continue;
        ship->setFlightModel(1);
        flightModel = nullptr;
        // The link is kept on both sides: the ship's carrierSlot names the slot, and the slot's
        // occupant names the ship.
        bindSlot(dock.carrierSlot, i, carrier->getHandle(), false);
        slot.occupant = entity->getHandle();
        entity->setDrawable(false);
        entity->setCollidable(false);
        return;
    }
}

// Parts are only switched off here, not on, so it relies on the other parts already having their
// proper state.
void ShipScript::switchOffMissingUpgrades() {
    // A laboratory's parts that belong to an upgrade not made yet.
    auto missing = [&](int32_t required) {
        return (required == DockingTag::GARAGE && !(ship->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY)) ||
               (required == DockingTag::STORAGE && !(ship->upgradeFlags & Ship::UPGRADE_LAB_HARVEST));
    };
    for (int i = 0; i < ship->numDockingTags; ++i)
        if (missing(ship->dockingTags[i].activatesOn))
            ship->dockingTags[i].active = false;
    for (int i = 0; i < int(ship->signalLights.size()); ++i)
        if (missing(ship->signalLights[i].activatesOn))
            ship->signalLights[i].on = false;
}

// Without a ship this returns before started is set, so think() calls it again on the next tick. A
// restored ship takes a separate path that skips resetBehaviour(), which would wipe its saved
// actions and orders.
void ShipScript::start() {
    ship = Ship::of(entity);
    if (!ship)
        return;
    findDockTags();
    if (restored) {
        // A loaded ship goes on with the behaviour it saved.
        restoreShipState();
        restoreShipLife();
        restoreShipLinks();
        started = true;
        if (actions[DEAD].active)
            joinDeadShips();
        selfHandle = entity->getHandle();
        if (!ship->docked)
            flightModel = entity->getPhysicsScript();
        return;
    }
    resetBehaviour();
    ship->requestedGenes->clear();
    ship->openSpace = true;
    // Carrier: the ship sits in the ship it is docked in.
    if (ship->docked && ship->dockedIn >= 0) {
        World* w = World::current();
        Entity* carrier = w ? w->getEntity(ship->dockedIn) : nullptr;
        if (carrier) {
            ship->dockState = 1;
            seatInCarrier(carrier);
            if (carrier->getAIScript()) {
                AIRequest request(entity->getHandle(), 18);
                carrier->getAIScript()->handleRequest(&request, nullptr);
            }
        }
    }
    if (ship->isDead) {
        // A carcass offers its hit points as blood: a ship with 300 hit points starts with 300.
        ship->additionalBlood = ship->hitPoints;
        ship->isCarcass = true;
        switchOn(DEAD, false);
        ship->openSpace = false;
    } else if (ship->lifeState == Ship::BEING_CREATED) {
        switchOn(CREATING, false);
    } else if (ship->lifeState == Ship::GROWING) {
        switchOn(EMBRYO, false);
    } else {
        orders.mode = 0;
        switchOn(MAINTENANCE, true);
        switchOn(LIFE_SUPPORT, true);
        // A stance of -1 means none is chosen, so no stance action is switched on.
        if (!ship->docked && orders.stance != -1)
            switchOn(orders.stance, false);
        if (ship->technology == Ship::ICE)
            switchOn(ICE_HEAL, true);
        ship->startTagEffects(DECORATION_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
        if (!ship->docked) {
            ship->setFlightModel(0);
            flightModel = entity->getPhysicsScript();
        }
    }
    if (ship->category != Ship::STATION && ship->lifeState == Ship::COMPLETE && !ship->isDead)
        ship->startTagEffects(JET_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
    if (ship->category == Ship::STATION) {
        // A station does not move, so its movement actions are disabled and its stance is fixed
        // whatever was set before.
        for (int id : {DOCKING, LAUNCHING, FOLLOWING, HALTING, MOVING, MOVE_TO, CHASE, GUARD_ENTITY,
                       GUARD_POINT, TURNING_ONLY})
            actions[id].enabled = false;
        orders.stance = FIRE_AT_WILL;
        switchOn(FIRE_AT_WILL, false);
        production.upgradePrices[2] = 1000.0f;
    } else if (ship->category == Ship::MOTHERSHIP) {
        production.upgradePrices[0] = 1000.0f;
        ship->startTagEffects(PERMANENT_DOCKING_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
        switchOn(FLIGHT_CONTROL, true);
        actions[FLIGHT_CONTROL].suspendable = false;
        if (ship->technology == Ship::METAL || ship->technology == Ship::ICE)
            switchOn(COLLECT_ENERGY, true);
    } else if (ship->category == Ship::LABORATORY) {
        production.upgradePrices[1] = 1000.0f;
        production.upgradePrices[2] = 1000.0f;
        switchOn(FLIGHT_CONTROL, true);
        actions[FLIGHT_CONTROL].suspendable = false;
        // the store and the garage of upgrades already made
        if (ship->upgradeFlags & Ship::UPGRADE_LAB_HARVEST)
            ship->setBayGraphicsState(ShipLooks::STORAGE, ShipLooks::OPENED, 1.0f);
        if (ship->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY)
            ship->setBayGraphicsState(ShipLooks::OPEN, ShipLooks::CLOSED, 1.0f);
        switchOffMissingUpgrades();
    }
    // the invasion and harvest bays start shut
    ship->setBayGraphicsState(ShipLooks::INVADE, ShipLooks::CLOSED, 0.0f);
    ship->setBayGraphicsState(ShipLooks::HARVEST, ShipLooks::CLOSED, 0.0f);
    selfHandle = entity->getHandle();
}

// The order matters: pause events, then messages, then the target, then the actions that use them,
// and the order panels last.
void ShipScript::think() {
    if (!started)
        start();
    if (Messenger* ms = messenger()) {
        // Pauses are counted, so two "off" events need two "on" events; off, off, on leaves 1 and
        // the ship still idle. An extra "on" at zero is ignored. The events are read before the
        // pause test below, or a paused ship could not wake.
        const int n = ms->pollEvent(EVENT_UNIT_ACTIVITY);
        for (int i = 0; i < n; ++i) {
            const bool on = ms->getEventCollection()[i]->parameters[0].getInt() != 0;
            if (!on)
                ++orders.pauseCount;
            else if (orders.pauseCount > 0)
                --orders.pauseCount;
        }
        ms->clearResultEvents();
    }
    if (orders.pauseCount != 0 || !ship)
        return;
    Message* head = entity->getMessages();
    reorderMessages(head, SimClock::tickCount(), MSG_GIVE_ME_TAG, MSG_ARCADE);
    // Reordering may put a copy in front, so the new head has to be handed back to the entity.
    entity->setMessages(head);
    validateTarget();
    // Actions run in the order of their ids, and each is tested just before its call, so what a
    // lower id changes already counts in this tick.
    for (int id = 0; id < NUM_ACTIONS; ++id) {
        if (isActionRunning(id))
            callHandler(id);
        // A handler may end the entity's life; the remaining actions and the order panels are then
        // skipped.
        if (entity->getState() == Entity::DEAD)
            return;
    }
    updateOrderPanels();
}

// With no current order the last published one stays, and its tick tells how old it is.
void ShipScript::publishCurrentOrder() {
    if (!ship || !orders.current)
        return;
    Ship::PublishedOrder& p = ship->publishedOrder;
    p.code = orders.current->code;
    // The size comes from the published side, so the order's args must be at least as large as
    // p.arguments.
    std::memcpy(p.arguments, orders.current->args, sizeof p.arguments);
    p.tick = SimClock::tickCount();
}

// While an instant or held order is current, it stands as the whole list and the queue is hidden.
// An index outside the list gives null.
const ShipScript::OrderEntry* ShipScript::getQueuedOrder(int index) const {
    if (orders.current == &orders.instant || orders.current == &orders.held)
        return index == 0 ? orders.current : nullptr;
    return index >= 0 && std::size_t(index) < orders.queue.size() ? orders.queue[std::size_t(index)]
                                                                  : nullptr;
}

int ShipScript::getNumQueuedOrders() const {
    if (orders.current == &orders.instant || orders.current == &orders.held)
        return 1;
    // A lone entry with code -1 is a placeholder and counts as no order, though getQueuedOrder(0)
    // still returns it.
    if (orders.queue.size() == 1 && orders.queue.front()->code == -1)
        return 0;
    return int(orders.queue.size());
}

// Entry 0 is the order at the front, so the next one is entry 1. On false, out is left untouched.
bool ShipScript::getNextMovePoint(float out[3]) const {
    if (orders.queue.size() < 2 || orders.queue[1]->code != MOVE_TO_LOCATION_ORDER)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = orders.queue[1]->floatArg(i);
    return true;
}
