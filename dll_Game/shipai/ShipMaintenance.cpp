// Maintenance, the living ship's housekeeping: the tick's order messages,
// the production line, invasion recovery, cloning, growth and the ship's
// own position.
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"

using namespace shiplife;

// Order messages are worked off first, because receiving one can stop this action or change what
// the ship does. The ship and the action's active flag are therefore tested again after the loop,
// before any housekeeping runs.
void ShipScript::maintenance(int id) {
    orders.stacking = false;
    if (actions[id].stopping)
        return;
    actions[id].starting = false;
    const int now = SimClock::tickCount();
    for (Message* m = entity->getMessages(); m && m->tickNo <= now; m = m->next) {
        if (m->tickNo < now || handled(*m))
            continue;
        if (m->type != MSG_ORDER && m->type != MSG_QUEUE_ORDER && m->type != MSG_IMMEDIATE_LAUNCH)
            continue;
        orders.message = m;
        if (m->type == MSG_IMMEDIATE_LAUNCH) {
            executeOrder(1);
        } else {
            if (m->type == MSG_QUEUE_ORDER)
                orders.stacking = true;
            receiveOrder();
        }
        // The mark comes after the work, while orders.message still points at the message for
        // receiveOrder. Other readers of the same list, such as nextTickOrder, skip marked
        // messages, so an order is not taken twice.
        markHandled(*m);
        orders.message = nullptr;
    }
    Ship* s = ship;
    if (!s || !actions[id].active)
        return;
    // flight.onTrajectory still holds the answer of the previous run here. An idle ship (code -1)
    // whose trajectory has just ended starts its idle order afresh, so this test must stay above
    // the refresh of the flag.
    if (orders.current && orders.current->code == -1 && flight.onTrajectory && !entity->hasTrajectory())
        executeOrder(1);
    flight.onTrajectory = entity->hasTrajectory();
    const float dt = tickLength();
    if ((s->productCount > 0 || !production.queue.empty()) && s->technology != Ship::STONE)
        advanceProductionLine();
    if (!s->invasion.invaded && s->invasion.progress > 0.0f) {
        // Progress drains at 0.02 per unit of time, so 0.5 is gone after 25 units; the clamp keeps
        // it from going below zero.
        s->invasion.progress -= 0.02f * dt;
        if (s->invasion.progress < 0.0f)
            s->invasion.progress = 0.0f;
    }
    if (s->cloning && s->disableCount == 0) {
        Ship* clone = Ship::of(resolve(production.clone));
        if (!clone) {
            // The clone is gone: the cloning ends as an abort, nothing paid back.
            endCloning(true);
        } else if (clone->abortProduction) {
            if (Player* p = playerOf(entity->getPlayer()))
                p->bloodAmount += float(s->clonePrice);
            endCloning(true);
        } else {
            s->cloneTimer -= dt;
            if (s->cloneTimer <= 0.0f) {
                Handle carrier = entity->getHandle();
                int tag = production.cloneTag;
                // A parent inside a carrier cannot send the clone out from its own tag. The launch
                // then names the carrier and the parent's slot there instead of the parent and its
                // birth tag.
                if (s->docking.inside) {
                    World* w = World::current();
                    Entity* in = w && s->docking.dockedIn >= 0 ? w->getEntity(s->docking.dockedIn) : nullptr;
                    carrier = in ? in->getHandle() : Handle::dummy();
                    tag = dock.slot.index;
                    // Shown once per ship, then logged: the match goes on.
                    if (!in)
                        dataError(20, "dockingIn is dummy && isDockedInside is true!");
                }
                sendOrder(entity->getHandle(), production.clone, LAUNCHING_ORDER,
                          {carrier.getIndex(), carrier.getId(), tag});
                // The flags are reset by hand because endCloning(true) would also set the clone to
                // DEAD, and this clone has just been sent its launching order.
                s->morphEnabled = true;
                s->mayClone = true;
                s->cloning = false;
                production.clone = Handle::dummy();
            }
        }
    }
    if (!s->partner.isDummy() && s->geneTransfer.transit == 0) {
        s->partner = Handle::dummy();
        s->morphEnabled = true;
        s->mayClone = true;
    }
    s->age += dt;
    if (s->lifeState == Ship::GROWN) {
        if (!production.scaledGrowth) {
            // Growth is passed on in whole points. With maxHitPoints 150.6 and birthHitPoints 100,
            // g is 50: hit points rise by 50, birthHitPoints becomes 150 and birthValue drops by
            // 50. The next run gets 0.6, which truncates to 0.
            const int32_t g = int32_t(s->maxHitPoints - float(production.birthHitPoints));
            s->hitPoints += float(g);
            production.birthHitPoints = int32_t(s->maxHitPoints);
            production.birthValue -= g;
        }
        if (s->age >= s->creation.growthTime) {
            s->lifeState = Ship::COMPLETE;
            // What is left of birthValue above the maximum is paid out once, at completion: 200
            // left against a maximum of 150 adds 50 hit points.
            const float rest = float(production.birthValue) - s->maxHitPoints;
            if (!production.scaledGrowth && rest > 0.0f)
                s->hitPoints += rest;
        }
    }
    validateTarget();
    entity->getPosition(flight.ownPosition, 1);
    entity->getVelocity(flight.ownVelocity, 1);
    // The movement actions set this state when they start. The carrier is told once; clearing
    // dockedIn afterwards keeps the request from repeating every tick, even when the carrier no
    // longer resolves.
    if (s->docking.state == 5 && s->docking.dockedIn >= 0) {
        World* w = World::current();
        if (Entity* in = w ? w->getEntity(s->docking.dockedIn) : nullptr)
            request(entity->getHandle(), in->getHandle(), REQUEST_UNDOCKED);
        s->docking.dockedIn = -1;
    }
}

// An abort takes the clone away; the parent may clone again.
void ShipScript::endCloning(bool abort) {
    Ship& s = *ship;
    Entity* clone = resolve(production.clone);
    if (abort) {
        s.cloning = false;
        s.morphEnabled = true;
        s.mayClone = true;
        if (clone)
            clone->setState(Entity::DEAD);
        production.clone = Handle::dummy();
        return;
    }
    // The parent died: the clone dies with it.
    if (Ship* c = Ship::of(clone)) {
        c->isDead = true;
        c->lifeState = Ship::COMPLETE;
        c->hitPoints = 0.0f;
        c->setFlightModel(0);
        if (ShipScript* cs = ShipScript::of(clone))
            cs->flightModel = clone->getPhysicsScript();
        clone->setState(Entity::DEAD);
    }
}

// Only the front entry's time runs, so units are finished one after another. Aborted units are
// taken out wherever they stand in the queue. maintenance() also calls this with an empty queue
// while productCount is positive, which ends the effects and the producing flag.
void ShipScript::advanceProductionLine() {
    Ship& s = *ship;
    auto stopEffects = [&] {
        if (production.effectStarted) {
            s.stopTagEffects(9);
            production.effectStarted = false;
        }
    };
    if (production.queue.empty()) {
        stopEffects();
        s.producing = false;
        return;
    }
    ProductionEntry& first = production.queue.front();
    Ship* unit = Ship::of(resolve(first.unit));
    if (unit) {
        unit->creation.timeLeft -= tickLength();
        if (unit->creation.timeLeft <= 0.0f) {
            const Handle self = entity->getHandle();
            sendOrder(self, first.unit, LAUNCHING_ORDER, {self.getIndex(), self.getId(), first.slot});
            production.queue.erase(production.queue.begin());
            if (production.queue.empty()) {
                s.producing = false;
                stopEffects();
            }
        }
    }
    for (std::size_t i = 0; i < production.queue.size();) {
        Ship* u = Ship::of(resolve(production.queue[i].unit));
        if (!u || !u->abortProduction) {
            ++i;
            continue;
        }
        // Copied, because the erase destroys the queue's element while cancelProduction and the
        // event still need its unit and price. The index stays put after an erase, since the next
        // entry has moved into its place.
        const ProductionEntry entry = production.queue[i];
        production.queue.erase(production.queue.begin() + std::ptrdiff_t(i));
        cancelProduction(entry);
        raise(EVENT_PRODUCTION_ABORTED, {entry.unit});
    }
}

// The technology is that of the cancelled unit. Organid prices return to the player's blood, metal
// and ice prices to this ship's own pool up to its capacity: 90 plus 30 with room for 100 gives
// 100. Other technologies get nothing back.
void ShipScript::refund(int technology, float price) {
    Ship& s = *ship;
    if (technology == Ship::ORGANID) {
        if (Player* p = playerOf(entity->getPlayer()))
            p->bloodAmount += price;
    } else if (technology == Ship::METAL || technology == Ship::ICE) {
        s.pool += price;
        if (s.pool > s.poolCapacity)
            s.pool = s.poolCapacity;
    }
}

void ShipScript::cancelProduction(const ProductionEntry& entry) {
    Entity* e = resolve(entry.unit);
    Ship* u = Ship::of(e);
    if (u) {
        refund(u->technology, entry.price);
        Player* p = playerOf(entity->getPlayer());
        // Removing index 0 on every pass ends the loop even when getGene gives null. Each gene is
        // reset and handed to the owner's pool before it leaves the unit, and the unit is set to
        // DEAD only once it holds none.
        while (u->genes->getSize() > 0) {
            if (Gene* g = u->genes->getGene(0)) {
                g->currentLevel = g->level;
                g->state = GeneRecord::STABLE;
                if (p)
                    p->genePool->addGene(g);
            }
            u->genes->removeGene(0);
        }
        e->setState(Entity::DEAD);
    }
    // Runs even when the unit no longer resolves, so its docking tag does not stay occupied by a
    // stale handle.
    for (int i = 0; i < ship->numDockingTags; ++i)
        if (ship->dockingTags[i].occupant == entry.unit)
            ship->dockingTags[i].occupant = Handle::dummy();
}
