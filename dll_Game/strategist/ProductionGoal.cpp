// The production goal: which unit type to build next and where, the stone
// units carved out of asteroids, and the genes new ships get.
#include "strategist/Goals.h"

#include "core/Solid.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "strategist/GoalSupport.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "strategist/UnitInfo.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <memory>

using strategist::resolve;
using strategist::shipOf;

namespace {

// The values from NO to NO_CONSTRAINTS are the styles that produce and equipNewShips branch on.
// DESIGN_DONE replaces an entry's designFlags once equipFreely has made a design from them.
enum {
    EVENT_PRODUCTION_STARTED = 6,
    ORDER_CREATE_UNIT_FROM_TARGET = 31,
    NO = 0,
    EXACT_TYPES_AND_QUANTITY = 1,
    EXACT_TYPES_PROPORTIONALLY = 2,
    NO_CONSTRAINTS = 3,
    DESIGN_DONE = 256
};

// Null when there is no framework; the result is passed on to the gene design as it is.
Random* generator() {
    return Framework::framework ? Framework::framework->random : nullptr;
}

// Every producer record of the handle goes, from the busy list and from the
// first entry that holds it.
// A producer that is gone or idle leaves the producing ships (the walk drops
// it there) and its unit type's producers.
MemberStep dropProducer(Strategist* s, const Handle& h) {
    // Two steps belong together: the call clears the strategist's records of the producer, and the
    // returned DROP takes it out of the group being walked. The caller has to return this value
    // from its walk.
    s->removeProducer(h);
    return MemberStep::DROP;
}

// Accepts a null entity. The search among the goals comes before the new one is made, so a
// producer under lasting attack gets a single defence goal rather than one per check.
void defendIfAttacked(Strategist* s, Entity* e, float prio) {
    Ship* ship = e ? Ship::of(e) : nullptr;
    if (!ship || ship->isDead || !ship->isUnderAttack() ||
        strategist::findGoalByObject(e->getHandle(), s->goals))
        return;
    auto* d = new DefendObjectGoal(s, e->getHandle(), 800.0f, true, 1);
    d->unitEndurance = 0.0f;
    d->priority = prio;
    s->appendGoal(d);
}

// A negative maximum means no limit. Ten genes of ten are full, any number with a maximum of -1 is
// not, and a ship without DNA does not count as full.
bool dnaFull(const DNA* d) {
    return d && d->getMaxSize() >= 0 && d->getSize() >= d->getMaxSize();
}

} // namespace

// Started ships are booked on each call, also outside the party's turn. On the turn the order
// matters: finished producers are released before new orders look for one, and equipping comes
// before produce because in the free style it sets productionAllowed, which the next test and
// produce both read. The strength limit holds back new orders but not the equipping.
void ProduceUnitsGoal::execute() {
    collectStartedShips();
    if (!strategist->myTurn)
        return;
    watchProducers();
    equipNewShips();
    if (strategist->productionAllowed)
        strategist->productionPlanned = false;
    if (!strategist->strengthLimitReached())
        produce();
}

void ProduceUnitsGoal::refresh() {
    strength = requiredStrength = enemyStrength = 0.0f;
    strategist->carrierShips.validate();
    // Removes just the producers whose entity is gone. Dead or idle ones that still resolve are
    // left to watchProducers.
    walkMembers(strategist->producingShips, [&](const Handle& h, int) {
        return resolve(h) ? MemberStep::KEEP : dropProducer(strategist, h);
    });
}

void ProduceUnitsGoal::collectStartedShips() {
    for (const std::vector<int32_t>& w : strategist::eventsOf(EVENT_PRODUCTION_STARTED, 5)) {
        // The fifth value is the unit id that orderUnit passed along with its order, which leads
        // the event back to its entry. The first two values make the handle of the new unit.
        UnitInfo* u = strategist->findUnitInfo(w[4]);
        if (!u)
            continue;
        const Handle unit(w[0], w[1]);
        strategist::addOnce(u->reserved, unit);
        strategist::addOnce(u->ships, unit);
        // Moves one unit from ordered to existing. With 3 ships and 2 on order the sum is 5 before
        // and, at 4 and 1, still 5 after, so produce does not order a replacement for a unit that
        // has merely started. The test keeps the number from going below zero.
        if (u->ordered > 0)
            --u->ordered;
        ++u->count;
        if (u->upgradeFlags != 0)
            strategist->pendingUpgrades.push_back({unit, u->upgradeFlags});
    }
    squad.update(false);
    squad.recallStragglers();
}

void ProduceUnitsGoal::watchProducers() {
    const int now = strategist::tick();
    // A second call within the same tick does nothing.
    if (lastCheckTick == now)
        return;
    lastCheckTick = now;
    walkMembers(strategist->producingShips, [&](const Handle& h, int) {
        Entity* e = resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->isDead)
            return dropProducer(strategist, h);
        // A stone carver works through an order, so it counts as idle once its published order is
        // no longer the carving one. Other producers are judged by their producing flag.
        const bool stone = s->technology == Ship::STONE;
        const bool idle = stone ? s->publishedOrder.code != ORDER_CREATE_UNIT_FROM_TARGET : !s->producing;
        defendIfAttacked(strategist, e, 0.51f);
        if (!idle)
            return MemberStep::KEEP;
        // The carver was taken out of the free carriers when it was booked, so it is registered
        // with the strategist again; otherwise it would be released without being on offer for the
        // next job.
        if (stone)
            strategist->registerShip(s);
        return dropProducer(strategist, h);
    });
}

void ProduceUnitsGoal::handGene(Entity* ship, const Gene* gene, float& budget) {
    strategist::handGene(strategist, ship, gene, budget, &handedGenes());
}

void ProduceUnitsGoal::equipNewShips() {
    // One budget serves all unit types in turn, so what is spent on genes for earlier entries is
    // missing for later ones. The record of handed genes starts empty with each pass.
    float budget = strategist->resources;
    handedGenes().clear();
    for (UnitInfo* u : strategist->unitTypes) {
        if (style == NO_CONSTRAINTS) {
            equipFreely(u, budget);
            continue;
        }
        keepMembers(u->reserved, [&](const Handle& h, int) {
            Entity* e = resolve(h);
            Ship* s = e ? Ship::of(e) : nullptr;
            if (!s || s->isDead)
                return false;
            if (u->dna && s->genes && !(*s->genes == *u->dna)) {
                // Works on a copy, because the genes the ship already has are deleted from it and
                // the entry's design must stay whole. For a design of A, B and C and a ship with
                // B, A and C are handed out. The ship stays reserved while it lives, so what it
                // lacks is tried again next turn.
                DNA lacking(*u->dna);
                lacking.deleteGenesByDnaDescription(s->genes);
                for (int k = 0; k < lacking.getSize(); ++k)
                    handGene(e, lacking.getGene(k), budget);
            }
            return true;
        });
    }
}

void ProduceUnitsGoal::equipFreely(UnitInfo* u, float& budget) {
    if (u->reserved.getSize() == 0) {
        strategist->productionAllowed = true;
        return;
    }
    strategist->productionAllowed = false;
    keepMembers(u->reserved, [&](const Handle& h, int) {
        Entity* e = resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s)
            return false;
        // A ship without requested genes has no design yet and gets one from the flags produce
        // left in the entry. The entry owns its design, so the old one is deleted first. On later
        // turns the requested genes are there and this step is passed over.
        if (s->requestedGenes->getSize() == 0) {
            // The ship's own design: the entry's design follows it.
            DNA* d = strategist::designGeneSet(strategist->genePool, e, u->designFlags, generator());
            delete u->dna;
            u->dna = d;
            u->designFlags = DESIGN_DONE;
            s->requestDesign(d);
        }
        // The ship leaves the reserve when it is dead, has reached the design or has no room for
        // another gene. Waiting longer could not change anything for it.
        if (s->isDead || (s->genes && u->dna && *s->genes == *u->dna) || dnaFull(s->genes))
            return false;
        for (int k = 0; k < s->requestedGenes->getSize(); ++k)
            handGene(e, s->requestedGenes->getGene(k), budget);
        return true;
    });
}

bool ProduceUnitsGoal::maintenanceAllows(UnitInfo* entry) {
    Player* p = strategist->player();
    World* w = World::current();
    Entity* proto = w ? w->findPrototype(entry->prototype.c_str()) : nullptr;
    Ship* ps = proto ? Ship::of(proto) : nullptr;
    if (!p || !ps)
        return false;
    // The limit itself may be reached: with 90 of 100 in use a unit of 10 is allowed and one of 11
    // is not. An unknown prototype or a missing player counts as not allowed.
    return ps->maintenance + p->maintenance <= p->maintenanceLimit;
}

// Returns the first suitable ship that is not producing. If all of them are busy, the last one
// found is returned, so a non-null result does not mean that the producer is free. Ships being
// upgraded are left out altogether.
Entity* ProduceUnitsGoal::producerAmong(UnitInfo* entry, bool mothershipsOnly) {
    Player* p = strategist->player();
    if (!p)
        return nullptr;
    Entity* lastBusy = nullptr;
    for (int i = 0; i < p->shipsList.getSize(); ++i) {
        Entity* e = resolve(p->shipsList[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->isDead || s->technology != entry->material || !s->canProduce(entry->prototype.c_str()))
            continue;
        if (mothershipsOnly) {
            if (s->category != Ship::MOTHERSHIP)
                continue;
            // A metal or ice mothership needs the unit's cost in its own pool, in addition to the
            // strategist's budget that orderUnit checks.
            if ((s->technology == Ship::METAL || s->technology == Ship::ICE) && s->pool < entry->cost)
                continue;
        }
        if (strategist::upgrading(strategist, e->getHandle()))
            continue;
        if (!strategist->producingShips.isMember(e->getHandle()))
            return e;
        lastBusy = e;
    }
    return lastBusy;
}

Entity* ProduceUnitsGoal::findProducer(UnitInfo* entry) {
    return producerAmong(entry, false);
}

Entity* ProduceUnitsGoal::findMothershipProducer(UnitInfo* entry) {
    return producerAmong(entry, true);
}

// Prefers the free carrier with the most hit points; on a tie the first one stays. That carrier
// remains in carrierShips until the caller books it.
Entity* ProduceUnitsGoal::findCarver(UnitInfo* entry) {
    Group& carriers = strategist->carrierShips;
    carriers.validate();
    Entity* best = nullptr;
    for (int i = 0; i < carriers.getSize(); ++i) {
        Entity* e = resolve(carriers.getMember(i));
        Ship* s = e ? Ship::of(e) : nullptr;
        if (s && s->canProduce(entry->prototype.c_str()) &&
            (!best || s->hitPoints > Ship::of(best)->hitPoints))
            best = e;
    }
    if (best)
        return best;
    // With no free carrier, a builder is taken from another goal. It is removed from that squad
    // right here, so this search changes state and is not fit for a mere test whether a carver
    // exists.
    for (Goal* g : strategist->goals) {
        if (g == this || !(g->squad.memberCategories & Ship::BUILDER))
            continue;
        for (int i = 0; i < g->squad.units.getSize(); ++i) {
            Entity* e = resolve(g->squad.units.getMember(i));
            Ship* s = e ? Ship::of(e) : nullptr;
            if (s && s->category == Ship::BUILDER && s->canProduce(entry->prototype.c_str())) {
                g->squad.removeShip(e->getHandle());
                return e;
            }
        }
    }
    return nullptr;
}

// Finds the carvable solid nearest to the carver that is larger than the prototype's radius and
// not yet a target. The party's resource areas come first; the other solids of the game are looked
// at when the areas offer nothing and the strategist allows it.
Handle ProduceUnitsGoal::findCarvingTarget(Entity* carver, UnitInfo* entry) {
    World* w = World::current();
    Entity* proto = w ? w->findPrototype(entry->prototype.c_str()) : nullptr;
    const float r0 = proto ? proto->getRadius() : 0.0f;
    float at[3];
    carver->getPosition(at, 0);
    Handle best;
    float bestDistance = 0.0f;
    auto consider = [&](Entity* e, bool outside) {
        Solid* solid = e ? Solid::of(e) : nullptr;
        if (!solid || !solid->carvable || !(e->getRadius() > r0) || carvingTargets().isMember(e->getHandle()))
            return;
        // A solid outside the areas may already be in use by some other carver, so one with a
        // carving ship is passed over.
        if (outside && !solid->carvingShip.isDummy())
            return;
        float p[3];
        e->getPosition(p, 0);
        const float d = strategist::distance(p, at);
        if (best.isDummy() || d < bestDistance) {
            best = e->getHandle();
            bestDistance = d;
        }
    };
    for (Strategist::ResourceArea* a : strategist->resourceAreas)
        for (int i = 0; a && i < a->solids.getSize(); ++i)
            consider(resolve(a->solids.getMember(i)), false);
    if (best.isDummy() && strategist->useResourcesOutsideResourceAreas)
        if (GameState* match = GameState::current())
            if (match->solids)
                for (int i = 0; i < match->solids->getSize(); ++i) {
                    Entity* e = resolve(match->solids->getMember(i));
                    if (e && (e->getType() & EntityType::SOLID))
                        consider(e, true);
                }
    return best;
}

// Booked in two places: the strategist's busy list and the entry's producers. dropProducer undoes
// it when the job ends.
void ProduceUnitsGoal::bookProducer(Entity* producer, UnitInfo* entry) {
    strategist::addOnce(strategist->producingShips, producer->getHandle());
    strategist::addOnce(entry->producers, producer->getHandle());
}

bool ProduceUnitsGoal::orderUnit(UnitInfo* entry) {
    if (!maintenanceAllows(entry))
        return false;
    Strategist* s = strategist;
    s->productionPlanned = true;
    switch (entry->material) {
    case Ship::ORGANID:
    case Ship::METAL:
    case Ship::ICE: {
        const bool organic = entry->material == Ship::ORGANID;
        // A reference, so that the subtraction below reaches the strategist's own value and later
        // orders see what is left. With 500 and a cost of 300 the order leaves 200, and a second
        // one of 300 is refused. Organic units draw on resources, metal and ice on shipBlood.
        float& budget = organic ? s->resources : s->shipBlood;
        if (entry->cost > budget)
            return false;
        Entity* producer = organic ? findProducer(entry) : nullptr;
        if (!producer)
            producer = findMothershipProducer(entry);
        if (!producer)
            return false;
        s->orderCreateUnit(producer, entry->prototype.c_str(), entry->unitId);
        bookProducer(producer, entry);
        budget -= entry->cost;
        // In the free style this stops further orders until equipFreely allows production again.
        if (organic)
            s->productionAllowed = false;
        return true;
    }
    case Ship::STONE: {
        Entity* carver = findCarver(entry);
        // Last resort: borrow a carver from another stone entry that has more producers than
        // units. With 1 built and 2 ordered, 4 producers leave one to spare and 3 do not.
        if (!carver)
            for (UnitInfo* u : s->unitTypes) {
                if (u->material != Ship::STONE || u->producers.getSize() <= u->count + u->ordered)
                    continue;
                // The last able producer is taken; the first of an entry never is.
                walkMembers(u->producers, [&](const Handle& h, int i) {
                    Entity* e = i >= 1 ? resolve(h) : nullptr;
                    if (e && Ship::of(e) && Ship::of(e)->canProduce(entry->prototype.c_str()))
                        carver = e;
                    return MemberStep::KEEP;
                });
                if (carver) {
                    // Taken out after the walk has ended, so the group does not change while it is
                    // being walked.
                    u->producers.remove(carver->getHandle(), true);
                    break;
                }
            }
        if (!carver)
            return false;
        const Handle target = findCarvingTarget(carver, entry);
        if (target.isDummy())
            return false;
        // Marks the solid as taken, so findCarvingTarget gives the next carver another one. Stone
        // units draw on no budget here; a carver and a solid are all they need.
        strategist::addOnce(carvingTargets(), target);
        s->orderCreateUnitFromTarget(carver, entry->prototype.c_str(), target, entry->unitId);
        bookProducer(carver, entry);
        // Without this, findCarver could pick the same ship again for the next order.
        s->carrierShips.remove(carver->getHandle(), true);
        return true;
    }
    default:
        return false;
    }
}

bool ProduceUnitsGoal::canProduce(UnitInfo* entry) {
    if (!maintenanceAllows(entry))
        return false;
    switch (entry->material) {
    case Ship::ORGANID:
        return entry->cost <= strategist->resources && (findProducer(entry) || findMothershipProducer(entry));
    case Ship::METAL:
    case Ship::ICE:
        return entry->cost <= strategist->shipBlood && findMothershipProducer(entry);
    // Answered without looking for a carver, because findCarver may pull a builder out of another
    // goal's squad. A true result therefore does not promise that orderUnit will succeed.
    case Ship::STONE:
        return true;
    default:
        return false;
    }
}

void ProduceUnitsGoal::produce() {
    Strategist* s = strategist;
    std::vector<UnitInfo*>& types = s->unitTypes;
    if (style == NO)
        return;
    // With no producer at work, no outstanding order can still arrive. Setting the numbers back
    // lets units whose producer was lost be ordered again.
    if (s->producingShips.getSize() == 0)
        for (UnitInfo* u : types)
            u->ordered = 0;
    // Counts an order that went out; collectStartedShips takes it off again when the unit starts.
    auto order = [this](UnitInfo* u) {
        if (!orderUnit(u))
            return false;
        ++u->ordered;
        return true;
    };
    // One order per turn: the first entry below its number that can be ordered ends the step. With
    // 3 wanted, 1 present and 1 on order, the sum of 2 still asks for one more. An entry that
    // cannot be ordered lets the next one try.
    if (style == EXACT_TYPES_AND_QUANTITY || style == EXACT_TYPES_PROPORTIONALLY) {
        bool anyBelow = false;
        for (UnitInfo* u : types)
            if (u->ships.getSize() + u->ordered < u->producible) {
                anyBelow = true;
                if (order(u))
                    return;
            }
        // Once all numbers are reached, the proportional style goes on building by supply, leaving
        // out laboratories, reservoirs and builders. `types` refers to the strategist's own list,
        // so the sorting changes its order for other users too.
        if (style == EXACT_TYPES_PROPORTIONALLY && !anyBelow) {
            strategist::sortBySupply(types);
            for (UnitInfo* u : types)
                if (u->ordered < 1 && u->category != Ship::LABORATORY && u->category != Ship::RESERVOIR &&
                    u->category != Ship::BUILDER && order(u))
                    return;
        }
        resumeCarving();
        return;
    }
    if (style != NO_CONSTRAINTS || !s->productionAllowed)
        return;
    // Reservoirs and builders come first, two of each entry. The return stands outside the test of
    // the order, so while one is missing nothing else is built, even if it cannot be ordered yet.
    for (UnitInfo* u : types)
        if ((u->category == Ship::RESERVOIR || u->category == Ship::BUILDER) &&
            u->ships.getSize() + u->ordered < 2) {
            if (order(u) && u->category == Ship::RESERVOIR)
                u->designFlags = 2;
            return;
        }
    // Ticks times tick length is the time played; at 0.1 per tick this holds fighters and
    // laboratories back for about 100 ticks.
    if (float(strategist::tick()) * SimClock::tickLength() < 10.0f)
        return;
    for (UnitInfo* u : types)
        if (u->category == Ship::LABORATORY && u->ships.getSize() + u->ordered < 1 && order(u))
            return;
    UnitInfo* cheapest = nullptr;
    int bestCost = 999999;
    for (UnitInfo* u : types)
        if (u->category == Ship::FIGHTER && canProduce(u) && u->cost < float(bestCost)) {
            cheapest = u;
            bestCost = int(u->cost);
        }
    if (cheapest) {
        // One ship of this type with a gene of ability 3 is enough; then the step is passed over
        // and the dearest fighter is considered.
        bool invader = false;
        for (int i = 0; i < cheapest->ships.getSize() && !invader; ++i) {
            Ship* sh = shipOf(cheapest->ships.getMember(i));
            invader = sh && sh->genes && sh->genes->GetBestAbilityGene(3);
        }
        if (!invader) {
            if (order(cheapest)) {
                // Set after the order went out, for equipFreely to read when the new ship needs
                // its design.
                cheapest->designFlags = 13;
                return;
            }
        }
    }
    UnitInfo* dearest = nullptr;
    // Asks for a producer but not for the budget. If the dearest fighter cannot be paid yet, the
    // order fails and no cheaper one takes its place, so the party saves up for it.
    for (UnitInfo* u : types)
        if (u->category == Ship::FIGHTER && (findProducer(u) || findMothershipProducer(u)) &&
            (!dearest || u->cost > dearest->cost))
            dearest = u;
    if (dearest && order(dearest)) {
        dearest->designFlags = 8;
        return;
    }
    resumeCarving();
}

// Sends carvers back to stone units that are still being created, for instance after their carver
// was lost. The unfinished unit itself is the target of the order, not an asteroid.
void ProduceUnitsGoal::resumeCarving() {
    Strategist* s = strategist;
    auto inCreation = [](const Handle& h) {
        Ship* sh = shipOf(h);
        return sh && sh->lifeState == Ship::BEING_CREATED && sh->technology == Ship::STONE;
    };
    auto carve = [this, s](Entity* carver, UnitInfo* u, const Handle& unit) {
        s->orderCreateUnitFromTarget(carver, u->prototype.c_str(), unit, u->unitId);
        bookProducer(carver, u);
        s->carrierShips.remove(carver->getHandle(), true);
    };
    bool anyShips = false;
    for (UnitInfo* u : s->unitTypes) {
        anyShips = anyShips || u->ships.getSize() > 0;
        // The number of carriers is tested anew for each unit, because carve takes the chosen one
        // out of the group. The loop ends when none is left.
        for (int i = 0; i < u->ships.getSize() && s->carrierShips.getSize() > 0; ++i) {
            const Handle unit = u->ships.getMember(i);
            if (!inCreation(unit))
                continue;
            // The first carrier still in the world; the gone ones leave the group.
            Entity* carver = nullptr;
            walkMembers(s->carrierShips, [&](const Handle& h, int) {
                carver = resolve(h);
                return carver ? MemberStep::KEEP_AND_STOP : MemberStep::DROP;
            });
            if (carver)
                carve(carver, u, unit);
        }
    }
    if (!anyShips)
        return;
    // Unlike the first pass, this one goes through findCarver, which asks whether the ship can
    // produce the type and also reaches builders in the squads of other goals. An entry without a
    // carver is left at once.
    for (UnitInfo* u : s->unitTypes)
        for (int i = 0; i < u->ships.getSize(); ++i) {
            Entity* carver = findCarver(u);
            if (!carver)
                break;
            const Handle unit = u->ships.getMember(i);
            if (inCreation(unit))
                carve(carver, u, unit);
        }
}
