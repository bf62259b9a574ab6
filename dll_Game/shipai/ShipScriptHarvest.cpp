// Harvest, consume and store bring a ship to its partner; the blood-transfer
// actions then move the blood.
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "core/DNA.h"
#include "core/Ship.h"
#include "core/ShipLooks.h"

using namespace shiplife;

namespace {

enum { HARVEST_BAND = 9, CONSUME_BAND = 10, STORE_BAND = 8, REQUEST_RELEASE = 20 };

bool holdsSomething(const Ship& t) {
    return t.additionalBlood > 0.0f || (t.isDead && t.genes->getSize() > 0);
}

} // namespace

void ShipScript::endTransfer() {
    if (!bayAnimationEnabled ||
        !(actions[RECEIVING_BLOOD].active || actions[GIVING_BLOOD].active || baysOpened))
        return;
    ship->playGarageAnimation(1, true);
    if (!resolve(transferSound))
        entity->playSound(soundPrototype(SOUND_HARVEST));
}

void ShipScript::harvest(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        endTransfer();
        request(entity->getHandle(), harvestTarget, REQUEST_UNDOCKED);
        return;
    }
    if (a.starting) {
        a.starting = false;
        transferDone = false;
        bloodStore = &s.additionalBlood;
        bloodCapacity = &s.bloodCapacity;
        harvestTarget = target;
        if (s.additionalBlood < s.bloodCapacity) {
            dockSlotKind = DockingTag::HARVESTING;
            storing = false;
            computeRange(HARVEST_BAND, currentOrder, true);
            dockRequestType = MSG_REQUEST_HARVESTING_PERMISSION;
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
    Entity* te = resolve(harvestTarget);
    Ship* t = Ship::of(te);
    if (t && !t->isDead && te->getPlayer() != entity->getPlayer() && holdsSomething(*t) && !transferDone)
        return;
    if (actions[RECEIVING_BLOOD].active) {
        const bool source = t && ((t->isDead && t->isCarcass) || t->category == Ship::STATION ||
                                  t->category == Ship::MOTHERSHIP);
        if (source && transferDone) {
            if (goStore())
                switchOver(RECEIVING_BLOOD, PREPARING_BLOOD_TRANSFER);
            return;
        }
        if (!transferDone)
            return;
    }
    if (transferDone && actions[GIVING_BLOOD].active) {
        // Unloaded: back to the ship it harvests while it holds something.
        if (!t || !holdsSomething(*t)) {
            endOrder(SUCCESS);
            return;
        }
        setTarget(harvestTarget);
        transferDone = false;
        storing = false;
        dockRequestType = MSG_REQUEST_HARVESTING_PERMISSION;
        dockSlotKind = DockingTag::HARVESTING;
        computeRange(HARVEST_BAND, currentOrder, true);
        switchOn(DOCKING, false);
        switchOver(GIVING_BLOOD, PREPARING_BLOOD_TRANSFER);
        return;
    }
    if (!transferDone &&
        (actions[PREPARING_BLOOD_TRANSFER].active || actions[GIVING_BLOOD].active || actions[DOCKING].active))
        return;
    endOrder(SUCCESS);
}

void ShipScript::consume(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        endTransfer();
        request(entity->getHandle(), harvestTarget, REQUEST_RELEASE);
        return;
    }
    if (a.starting) {
        a.starting = false;
        Entity* te = hasValidTarget() ? resolve(target) : nullptr;
        if (!Ship::of(te)) {
            endOrder(SUCCESS);
            return;
        }
        harvestTarget = target;
        transferDone = false;
        storing = false;
        // The blood taken heals the ship.
        bloodStore = &s.hitPoints;
        bloodCapacity = &s.maxHitPoints;
        computeRange(CONSUME_BAND, currentOrder, true);
        dockRequestType = MSG_REQUEST_HARVESTING_PERMISSION;
        switchOn(DOCKING, false);
        switchOn(PREPARING_BLOOD_TRANSFER, false);
        return;
    }
    if (!hasValidTarget() || !resolve(harvestTarget) || transferDone) {
        endOrder(SUCCESS);
        return;
    }
    if (flight.arrived)
        combat.targetState = 4;
}

void ShipScript::store(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        endTransfer();
        return;
    }
    if (a.starting) {
        a.starting = false;
        transferDone = false;
        bloodStore = &s.additionalBlood;
        bloodCapacity = &s.bloodCapacity;
        dockSlotKind = DockingTag::DOCKING;
        storing = true;
        computeRange(STORE_BAND, currentOrder, true);
        if (currentOrder) {
            flight.nearDistance = currentOrder->nearRange;
            flight.farDistance = currentOrder->farRange;
        }
        dockRequestType = MSG_REQUEST_DOCKING_PERMISSION;
        switchOn(DOCKING, false);
        switchOn(PREPARING_BLOOD_TRANSFER, false);
        return;
    }
    Entity* store = hasValidTarget() ? resolve(target) : nullptr;
    if (store && store->getPlayer() == entity->getPlayer() && !transferDone) {
        // Docked at the store: the transfer asks for its permission.
        if (s.dockState == 1)
            combat.targetState = 4;
        return;
    }
    endOrder(SUCCESS);
}
