// The life of a unit in production: created in its producer's slot or
// carved out of an asteroid, an embryo, born and growing.
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "core/Solid.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"

#include <cmath>
#include <cstring>

using namespace shiplife;

namespace {

// Takes a unit from creation to birth, with the producer and the unit each running actions of
// their own. The producer's action finds or creates the unit, counts down its remaining creation
// time and sends it a launching order when that time runs out. The unit's own actions, as embryo
// or in creation, read their orders each tick and answer the launching order by being born. A unit
// can also be completed without a launch, and then it stays hidden in its producer. Both endings
// do nothing for a unit already complete, so hit points and the owner's statistics are settled
// once.
enum { CARVING_EFFECTS = 9, NAME_WORDS = 64, PRODUCE_RESPONSE = 4 };

int32_t orderCode(const Message& m) {
    return m.parameters[1].getInt();
}

float relativeSpeed(Entity* a, Entity* b) {
    float va[3], vb[3];
    a->getVelocity(va, 1);
    b->getVelocity(vb, 1);
    const float dx = va[0] - vb[0], dy = va[1] - vb[1], dz = va[2] - vb[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A stone unit keeps half its base and the share of the asteroid left.
void takeHitPointsFromSolid(Ship& s) {
    Entity* solidEntity = resolve(s.partner);
    Solid* solid = Solid::of(solidEntity);
    if (!solid)
        return;
    // With a base of 100, hit points of 100 and a size factor of 0.4, the unit gets 50 + 0.4 * 50
    // = 70.
    const float half = 0.5f * s.baseHitPoints;
    s.hitPoints = half + solid->sizeFactor * (s.hitPoints - half);
    // The asteroid was resolved before the partner is cleared, so it can still be marked dead on
    // the next line.
    s.clearPartner();
    solidEntity->setState(Entity::DEAD);
}

void countMade(Entity* e, Ship& s) {
    if (Player* p = playerOf(e->getPlayer())) {
        p->IncStatField(Player::MSTAT_SHIPS_MADE, 1);
        p->IncStatField(Player::MSTAT_BLOOD_ON_SHIPS, s.calcValueInBlood());
    }
}

} // namespace

// Both loops are bounded by the ship's own counts and by the array sizes, so a count larger than
// the arrays cannot run past them.
void ShipScript::resetPanelButtons() {
    ship->currentPanel = 0;
    for (int p = 0; p < ship->numOrderPanels && p < Ship::MAX_PANELS; ++p)
        for (int b = 0; b < ship->orderPanels[p].buttonCount && b < OrderPanel::MAX_BUTTONS; ++b)
            ship->orderPanels[p].buttons[b].enabled = true;
}

void ShipScript::completeCreation() {
    // The script may not have its ship yet, so it is looked up from the entity and stored before
    // the helpers below use it.
    Ship* s = ship ? ship : Ship::of(entity);
    if (!s || s->lifeState == Ship::COMPLETE)
        return;
    ship = s;
    stopActions(1);
    resetPanelButtons();
    s->lifeState = Ship::COMPLETE;
    if (s->technology == Ship::STONE) {
        takeHitPointsFromSolid(*s);
    } else {
        s->age = s->creation.growthTime;
        s->morphEnabled = true;
    }
    // It stays in its producer until it is launched.
    entity->setDrawable(false);
    entity->setCollidable(false);
    s->mayClone = true;
    switchOn(MAINTENANCE, true);
    switchOn(LIFE_SUPPORT, true);
    activateSubsystems();
    s->dockState = 5;
    s->docked = false;
    countMade(entity, *s);
}

// The launching message may be null, and then no first order is run. The state is left at
// COMPLETE, so a caller that wants GROWN has to set it after this call.
void ShipScript::bornFromProduction(const Message* launching) {
    Ship& s = *ship;
    if (s.lifeState == Ship::COMPLETE)
        return;
    stopActions(1);
    resetPanelButtons();
    production.birthSound = entity->playSound(soundPrototype(SOUND_BIRTH));
    raise(EVENT_SHIP_PRODUCED, {entity->getHandle()});
    s.lifeState = Ship::COMPLETE;
    s.inProduction = false;
    if (s.technology == Ship::STONE) {
        takeHitPointsFromSolid(s);
    } else {
        s.age = s.creation.growthTime;
        s.morphEnabled = true;
        if (launching) {
            takeMessage(front(), *launching, true);
            front().code = LAUNCHING_ORDER;
            executeOrder(1);
        }
    }
    entity->setDrawable(true);
    entity->setCollidable(true);
    s.mayClone = true;
    s.startTagEffects(1, nullptr, Handle::dummy(), 0.0f, nullptr);
    s.startTagEffects(10, nullptr, Handle::dummy(), 0.0f, nullptr);
    switchOn(MAINTENANCE, true);
    switchOn(LIFE_SUPPORT, true);
    // The first destination lies 3 units ahead of the unit at height zero: from (10, 5, 20)
    // without rotation it is (10, 0, 23).
    if (s.flightModel == 0) {
        float at[3], ahead[3] = {0.0f, 0.0f, 3.0f};
        entity->getPosition(at, 1);
        if (const Quaternion* q = entity->getOrientation(1))
            q->rotateVector(ahead);
        flight.destination[0] = at[0] + ahead[0];
        flight.destination[1] = 0.0f;
        flight.destination[2] = at[2] + ahead[2];
    }
    const bool insertGenes = s.category == Ship::FIGHTER && s.hasDna && s.genes->getSize() == 0;
    tell(entity->getPlayer(), insertGenes ? GM_SHIP_PRODUCED_INSERT_GENES : GM_SHIP_PRODUCED, s.displayName);
    countMade(entity, s);
    // The unit's "produce" response, for its own player only.
    GameState* g = GameState::current();
    if (g && g->GetActivePlayerID() == entity->getPlayer() && s.responseSounds[PRODUCE_RESPONSE] >= 0)
        entity->playSound(s.responseSounds[PRODUCE_RESPONSE]);
}

// Ages the unit by one tick, brings its hit points toward the base value and then reads the tick's
// orders. A launch ends the method at once, so orders behind it are not read here.
void ShipScript::embryo(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    a.starting = false;
    Ship& s = *ship;
    const float dt = tickLength();
    s.age += dt;
    // The gap is divided by the time left, which gives equal steps: with base 100, 40 hit points,
    // a tick of 1 and 6 left, 60 / 6 = 10 is added, and on the next tick 50 / 5 = 10. The test
    // also keeps the divisor above zero.
    if (s.gestationTime > s.age)
        s.hitPoints += (s.baseHitPoints - s.hitPoints) * dt / (s.gestationTime - s.age);
    else
        s.hitPoints = s.baseHitPoints;
    for (Message* m = nextTickOrder(entity, nullptr); m; m = nextTickOrder(entity, m)) {
        const int code = orderCode(*m);
        if (code == ABORT_PRODUCTION_ORDER) {
            s.abortProduction = true;
        } else if (code == ABORT_GENE_EXTRACTION_ORDER) {
            handleGeneTransferOrder(code, *m);
        } else if (code == LAUNCHING_ORDER) {
            bornFromProduction(m);
            // This has to follow the birth, which sets COMPLETE.
            s.lifeState = Ship::GROWN;
            s.lastGeneCount = s.genes->getSize();
            for (int i = 0; i < s.genes->getSize(); ++i)
                if (Gene* g = s.genes->getGene(i)) {
                    g->state = GeneRecord::ARRIVING;
                    g->transferTime = 0.0f;
                }
            production.birthValue = s.calcValueInBlood();
            production.birthHitPoints = int32_t(s.maxHitPoints);
            return;
        }
    }
}

void ShipScript::creating(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    Ship& s = *ship;
    if (a.starting) {
        a.starting = false;
        combat.nearby.clear();
        if (s.technology == Ship::ICE)
            switchOn(LIFE_SUPPORT, false);
    }
    // The flag is tested before the orders are read, so an abort order takes effect on the tick
    // after it arrives. The partner is released without being marked dead, unlike at birth.
    if (s.technology == Ship::STONE && s.abortProduction) {
        s.clearPartner();
        entity->setState(Entity::DEAD);
        raise(EVENT_PRODUCTION_ABORTED, {entity->getHandle()});
        return;
    }
    for (Message* m = nextTickOrder(entity, nullptr); m; m = nextTickOrder(entity, m)) {
        const int code = orderCode(*m);
        if (code == ABORT_PRODUCTION_ORDER) {
            s.abortProduction = true;
        } else if (code >= 39 && code <= 42) {
            handleGeneTransferOrder(code, *m);
        } else if (code == LAUNCHING_ORDER) {
            bornFromProduction(m);
            if (s.category == Ship::LABORATORY) {
                // A laboratory is born small and goes on growing. Birth has just set the age of a
                // unit not of stone to its old growth time, so one of 30 gets a gestation time of
                // 30 and a new growth time of 80.
                s.gestationTime = s.age;
                s.creation.growthTime = s.age + 50.0f;
                s.lifeState = Ship::GROWN;
                production.scaledGrowth = true;
                entity->scale(0.1f);
            }
            updateOrderPanels();
            return;
        } else {
            // Run once the creation is over.
            takeMessage(orders.held, *m, true);
        }
    }
    updateOrderPanels();
}

// Runs on the producer in two stages. In carve mode 0 the target is an asteroid, and the ship
// waits beside it until it can create or join a unit. In mode 1 the target is the unit, whose
// creation time is counted down.
void ShipScript::produceShipFromTarget(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        if (production.effectStarted) {
            s.stopTagEffects(CARVING_EFFECTS);
            production.effectStarted = false;
            if (Solid* solid = Solid::of(resolve(life.carvedSolid)))
                solid->endCarving();
        }
        life.carvedSolid = Handle::dummy();
        return;
    }
    if (a.starting) {
        // The starting flag stays set while the ship leaves its carrier, so this block is tried
        // again on the next tick.
        if (leaveCarrierFirst(id, false))
            return;
        a.starting = false;
        switchOn(CHASE, false);
        if (orders.current) {
            flight.nearDistance = orders.current->nearRange;
            flight.farDistance = orders.current->farRange;
        }
    }
    Entity* t = hasValidTarget() ? resolve(combat.target.handle) : nullptr;
    if (!t) {
        endOrder(SUCCESS);
        return;
    }
    Ship* unit = Ship::of(t);
    if (unit && unit->lifeState == Ship::COMPLETE) {
        endOrder(SUCCESS);
        return;
    }
    s.dockState = 7;
    Entity* source = unit ? resolve(unit->partner) : nullptr;
    // The distance is kept from the larger of the unit and its asteroid, because a unit just begun
    // may be smaller than the rock around it.
    Entity* larger = source && source->getRadius() > t->getRadius() ? source : t;
    flight.nearDistance = flight.farDistance = clearance(entity, larger);
    const bool still = (flight.arrived || combat.target.state == 4) && relativeSpeed(entity, t) < 1.0f;
    if (production.carveMode == 0) {
        Solid* solid = (t->getType() & SOLID_TYPE) ? Solid::of(t) : nullptr;
        if (!still || !solid)
            return;
        t->removeTrajectory();
        Ship* child = Ship::of(resolve(solid->carvingShip));
        if (solid->carvingShip.isDummy() || !child) {
            char name[NAME_WORDS * 4];
            std::memcpy(name, orders.current->args, sizeof name);
            // The name is copied as raw words, which need not contain a terminator.
            name[sizeof name - 1] = 0;
            const int productionId = orders.current->intArg(NAME_WORDS + 2);
            Entity* made = createUnit(name, t->getHandle(), productionId);
            if (!made) {
                endOrder(SUCCESS);
                return;
            }
            setTarget(made->getHandle());
            production.carveMode = 1;
        } else if (child->lifeState == Ship::BEING_CREATED) {
            computeRange(16, orders.current, true);
            setTarget(solid->carvingShip);
            production.carveMode = 1;
        }
        return;
    }
    if (!unit)
        return;
    // Standing still is needed only to begin; once the effect runs, drifting does not interrupt
    // the work.
    if (!production.effectStarted && !still)
        return;
    const float before = unit->creation.timeLeft;
    unit->creation.timeLeft -= tickLength();
    Solid* solid = Solid::of(source);
    if (solid && unit->creation.duration > 0.0f) {
        const float share = unit->creation.timeLeft / unit->creation.duration;
        solid->setSizeFactor(share > 0.0f ? share : 0.0f);
    }
    if (!production.effectStarted) {
        float at[3];
        (solid ? source : t)->getPosition(at, 1);
        s.startTagEffects(CARVING_EFFECTS, nullptr, solid ? source->getHandle() : t->getHandle(), 0.0f, at);
        // The asteroid is remembered here so that the stopping branch can end its carving even
        // after the target has changed.
        life.carvedSolid = solid ? source->getHandle() : Handle::dummy();
        production.effectStarted = true;
    }
    // Only the tick that crosses zero sends the order: 0.05 left with a tick of 0.1 goes to -0.05
    // and sends it, and the next tick starts below zero and does not.
    if (before > 0.0f && unit->creation.timeLeft <= 0.0f) {
        const Handle from = source ? source->getHandle() : Handle::dummy();
        sendOrder(entity->getHandle(), t->getHandle(), LAUNCHING_ORDER, {from.getIndex(), from.getId()});
    }
}
