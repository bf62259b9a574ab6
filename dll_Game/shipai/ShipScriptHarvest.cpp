// Harvest, consume and store bring a ship to its partner; the blood-transfer
// actions then move the blood.
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "core/DNA.h"
#include "core/Ship.h"
#include "core/ShipLooks.h"

using namespace shiplife;

namespace {

// The three bands are passed to computeRange() to set up the approach for each action.
// REQUEST_RELEASE is what consume() sends its target on stopping, where harvest() sends
// REQUEST_UNDOCKED.
enum { HARVEST_BAND = 9, CONSUME_BAND = 10, STORE_BAND = 8, REQUEST_RELEASE = 20 };

// A living ship counts only through its additional blood, while a dead one also counts as long as
// its genes are not empty. A dead ship with 0 blood but genes left therefore still keeps a harvest
// going. The genes are read only for a dead ship.
bool holdsSomething(const Ship& t) {
    return t.additionalBlood > 0.0f || (t.isDead && t.genes->getSize() > 0);
}

} // namespace

// Called first in the stopping branch of harvest(), consume() and store(). It does nothing unless
// bay animation is enabled and either a transfer is active or the bays stand open. The sound is
// left out while the handle in dock.transferSound still resolves.
void ShipScript::endTransfer() {
    if (!dock.bayAnimationEnabled ||
        !(actions[RECEIVING_BLOOD].active || actions[GIVING_BLOOD].active || dock.baysOpened))
        return;
    ship->playGarageAnimation(1, true);
    if (!resolve(dock.transferSound))
        entity->playSound(soundPrototype(SOUND_HARVEST));
}

// Runs as a loop over several calls: load at the source, unload at the store, return to the
// source. life.harvestTarget remembers the source throughout, because combat.target has to be set
// back to it after unloading.
void ShipScript::harvest(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        endTransfer();
        request(entity->getHandle(), life.harvestTarget, REQUEST_UNDOCKED);
        return;
    }
    if (a.starting) {
        a.starting = false;
        dock.transferDone = false;
        // These point into the ship's own fields, so later changes to its blood or capacity show
        // through them. consume() points the same pair at the hit points instead.
        dock.bloodStore = &s.additionalBlood;
        dock.bloodCapacity = &s.bloodCapacity;
        life.harvestTarget = combat.target.handle;
        // A ship that is already full skips the loading leg and heads for the store. If goStore()
        // fails as well, there is nothing to do and the order ends.
        if (s.additionalBlood < s.bloodCapacity) {
            dock.slotKind = DockingTag::HARVESTING;
            dock.storing = false;
            computeRange(HARVEST_BAND, orders.current, true);
            dock.requestType = MSG_REQUEST_HARVESTING_PERMISSION;
            switchOn(DOCKING, false);
        } else if (!goStore()) {
            endOrder(SUCCESS);
            return;
        }
        switchOn(PREPARING_BLOOD_TRANSFER, false);
        return;
    }
    // A partner lost from sight or gone (the harvested ship or the store)
    // ends the harvest: the docking would wait for it for good.
    if (!hasValidTarget()) {
        endOrder(SUCCESS);
        return;
    }
    Entity* te = resolve(life.harvestTarget);
    Ship* t = Ship::of(te);
    if (t && !t->isDead && te->getPlayer() != entity->getPlayer() && holdsSomething(*t) && !dock.transferDone)
        return;
    if (actions[RECEIVING_BLOOD].active) {
        // Only a carcass, a station or a mothership is worth several trips. If goStore() fails
        // here, nothing is switched and the next call tries again. A finished load from any other
        // ship falls through to the checks below.
        const bool source = t && ((t->isDead && t->isCarcass) || t->category == Ship::STATION ||
                                  t->category == Ship::MOTHERSHIP);
        if (source && dock.transferDone) {
            if (goStore())
                switchOver(RECEIVING_BLOOD, PREPARING_BLOOD_TRANSFER);
            return;
        }
        if (!dock.transferDone)
            return;
    }
    if (dock.transferDone && actions[GIVING_BLOOD].active) {
        // Unloaded: back to the ship it harvests while it holds something.
        if (!t || !holdsSomething(*t)) {
            endOrder(SUCCESS);
            return;
        }
        setTarget(life.harvestTarget);
        // This must be cleared before the next call. Left true, with only the preparation and
        // docking active, it would pass the waiting test at the bottom and end the order.
        dock.transferDone = false;
        dock.storing = false;
        dock.requestType = MSG_REQUEST_HARVESTING_PERMISSION;
        dock.slotKind = DockingTag::HARVESTING;
        computeRange(HARVEST_BAND, orders.current, true);
        switchOn(DOCKING, false);
        switchOver(GIVING_BLOOD, PREPARING_BLOOD_TRANSFER);
        return;
    }
    // Reached for example with a carcass, which the wait for living ships above does not cover.
    // The order stays open while preparation, unloading or docking is still under way.
    if (!dock.transferDone &&
        (actions[PREPARING_BLOOD_TRANSFER].active || actions[GIVING_BLOOD].active || actions[DOCKING].active))
        return;
    endOrder(SUCCESS);
}

// Makes a single trip: unlike harvest() it has no unloading leg, and the order ends as soon as the
// transfer is done or the target is lost.
void ShipScript::consume(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        endTransfer();
        request(entity->getHandle(), life.harvestTarget, REQUEST_RELEASE);
        return;
    }
    if (a.starting) {
        a.starting = false;
        Entity* te = hasValidTarget() ? resolve(combat.target.handle) : nullptr;
        if (!Ship::of(te)) {
            endOrder(SUCCESS);
            return;
        }
        life.harvestTarget = combat.target.handle;
        dock.transferDone = false;
        dock.storing = false;
        // The blood taken heals the ship.
        dock.bloodStore = &s.hitPoints;
        dock.bloodCapacity = &s.maxHitPoints;
        computeRange(CONSUME_BAND, orders.current, true);
        dock.requestType = MSG_REQUEST_HARVESTING_PERMISSION;
        switchOn(DOCKING, false);
        switchOn(PREPARING_BLOOD_TRANSFER, false);
        return;
    }
    if (!hasValidTarget() || !resolve(life.harvestTarget) || dock.transferDone) {
        endOrder(SUCCESS);
        return;
    }
    if (flight.arrived)
        combat.target.state = 4;
}

// The counterpart of a harvest's unloading leg, given as an order of its own. The additional blood
// is the store used, and dock.storing marks the direction as outgoing.
void ShipScript::store(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        endTransfer();
        return;
    }
    if (a.starting) {
        a.starting = false;
        dock.transferDone = false;
        dock.bloodStore = &s.additionalBlood;
        dock.bloodCapacity = &s.bloodCapacity;
        dock.slotKind = DockingTag::DOCKING;
        dock.storing = true;
        computeRange(STORE_BAND, orders.current, true);
        // Written after computeRange(), so the order's own distances have the last word when there
        // is a current order.
        if (orders.current) {
            flight.nearDistance = orders.current->nearRange;
            flight.farDistance = orders.current->farRange;
        }
        dock.requestType = MSG_REQUEST_DOCKING_PERMISSION;
        switchOn(DOCKING, false);
        switchOn(PREPARING_BLOOD_TRANSFER, false);
        return;
    }
    // Looked up again on each call, so a store that disappears or changes owner ends the order
    // just as a finished transfer does.
    Entity* store = hasValidTarget() ? resolve(combat.target.handle) : nullptr;
    if (store && store->getPlayer() == entity->getPlayer() && !dock.transferDone) {
        // Docked at the store: the transfer asks for its permission.
        if (s.docking.state == 1)
            combat.target.state = 4;
        return;
    }
    endOrder(SUCCESS);
}
