// The goals that look after the quality of a computer party's ships: their
// genes, their healing and their upgrades.
#include "strategist/Goals.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "strategist/GoalSupport.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"

#include <algorithm>

using strategist::resolve;
using strategist::shipOf;

namespace {

// YES_STEAL and KEEP_INITIAL are compared with a goal's style, the ORDER_ values with a ship's
// published order code and STABLE with a gene's state, so they must stay equal to the numbers used
// there.
enum {
    YES_STEAL = 2,
    KEEP_INITIAL = 1,
    ORDER_FOLLOW = 10,
    ORDER_HARVEST = 19,
    STABLE = 2,
    SELL_AFTER_TICKS = 80
};

Random* generator() {
    return Framework::framework ? Framework::framework->random : nullptr;
}

float matchSeconds() {
    return float(strategist::tick()) * SimClock::tickLength();
}

} // namespace

// ---- genetics ----

void GeneticEngineerGoal::execute() {
    if (!strategist->myTurn)
        return;
    sellOldGenes();
    if (style == YES_STEAL)
        copyStrongerGenes();
    planGenes();
    improveGenes();
}

void GeneticEngineerGoal::sellOldGenes() {
    Player* p = strategist->player();
    DNA* pool = p ? p->genePool : nullptr;
    if (!pool)
        return;
    const int now = strategist::tick();
    // The loop has no step of its own: after a sale the next gene moves into position i, so i
    // advances only when nothing was sold.
    for (int i = 0; i < pool->getSize();) {
        Gene* g = pool->getGene(i);
        // A gene made at tick 100 can first be sold at tick 180; genes in transfer or other states
        // are kept.
        if (g && g->state == STABLE && g->creationTick + SELL_AFTER_TICKS <= now) {
            const int before = pool->getSize();
            p->sellGene(g->id);
            // A sale that took nothing must not stall the walk.
            if (pool->getSize() < before)
                continue;
        }
        ++i;
    }
}

void GeneticEngineerGoal::copyStrongerGenes() {
    GameState* match = GameState::current();
    Player* own = strategist->player();
    const int party = strategist->party();
    if (!match || !own || !own->genePool)
        return;
    for (int q = 0; q < GameState::MAX_PARTIES; ++q) {
        Player& other = match->players[q];
        if (q == party || !other.genePool)
            continue;
        // A human party is open whatever its attitude. Another party must not be closed and must
        // itself be friendly towards this one; this party's own attitude is not asked.
        const bool open = other.state == Player::HUMAN ||
                          (other.state != Player::CLOSED && other.attitude[party] == Player::FRIENDLY);
        if (!open)
            continue;
        for (int i = 0; i < own->genePool->getSize(); ++i) {
            Gene* g = own->genePool->getGene(i);
            for (int k = 0; g && k < other.genePool->getSize(); ++k) {
                Gene* o = other.genePool->getGene(k);
                if (o && o->strongestThen(g)) {
                    own->addBlueprint(o); // takes a copy
                    // One match per own gene and party is enough: the first that passes is copied,
                    // which need not be the highest.
                    break;
                }
            }
        }
    }
}

void GeneticEngineerGoal::planGenes() {
    Player* p = strategist->player();
    const bool late = matchSeconds() > 10.0f;
    for (int i = 0; p && i < p->shipsList.getSize(); ++i) {
        Entity* e = resolve(p->shipsList[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s)
            continue;
        if (s->category == Ship::RESERVOIR)
            requestGenes(e, 2);
        else if (late && (s->category == Ship::FIGHTER || s->category == Ship::MOTHERSHIP))
            requestGenes(e, 8);
        else if (late && s->category == Ship::LABORATORY)
            requestGenes(e, 0x60);
    }
    // Stations come from the strategist's own group rather than the ship list, and requests are
    // made only while their gene list has room.
    for (int i = 0; late && i < strategist->stations.getSize(); ++i) {
        Entity* e = resolve(strategist->stations.getMember(i));
        Ship* s = e ? Ship::of(e) : nullptr;
        if (s && s->genes && s->genes->hasRoom())
            requestGenes(e, 0x18);
    }
    // UpgradeFleetGoal::upgrade writes this flag too and may clear it, so of the two goals the one
    // that runs later decides.
    strategist->productionAllowed = true;
}

void GeneticEngineerGoal::requestGenes(Entity* e, int flags) {
    Ship* s = e ? Ship::of(e) : nullptr;
    if (!s || s->technology == Ship::METAL || s->technology == Ship::STONE || s->technology == Ship::ICE)
        return;
    // A new design is made only when nothing is outstanding; otherwise the earlier request goes on
    // being served, turn after turn.
    if (s->requestedGenes->getSize() == 0) {
        DNA* d = strategist::designGeneSet(strategist->genePool, e, flags, generator());
        s->requestDesign(d);
        // The design is owned here, so requestDesign must not hold on to the pointer.
        delete d;
    }
    float budget = strategist->resources;
    for (int k = 0; k < s->requestedGenes->getSize(); ++k)
        strategist::handGene(strategist, e, s->requestedGenes->getGene(k), budget, nullptr);
}

void GeneticEngineerGoal::improveGenes() {
    Player* p = strategist->player();
    if (!p)
        return;
    // Counts down over the whole fleet, since the blueprints below are weighed against this copy:
    // with 1000 and two blueprints at 600, the first leaves 400 and the second is skipped.
    float budget = strategist->resources;
    for (int i = 0; i < p->shipsList.getSize(); ++i) {
        Entity* e = resolve(p->shipsList[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || !s->isOrganic || s->lifeState == Ship::BEING_CREATED || !s->genes)
            continue;
        // A negative maximum means unbounded, so such a ship is never full. Measured before the
        // gene loop, so that the orders for one ship follow one answer.
        const bool full = s->genes->getMaxSize() >= 0 && s->genes->getSize() >= s->genes->getMaxSize();
        for (int k = 0; k < s->genes->getSize(); ++k) {
            Gene* g = s->genes->getGene(k);
            if (!g || g->state != STABLE)
                continue;
            // The pool is tried first because its genes are not charged to the budget; a blueprint
            // is looked up only when the pool has none better.
            if (Gene* better = strategist->findStrongerPoolGene(g)) {
                strategist->orderExtractGene(e, g->id, 2);
                // A full ship has no room until the old gene has left, so a copy is put on its
                // request list, which requestGenes works through. With room to spare, the
                // replacement is ordered at once.
                if (full)
                    s->requestedGenes->addGene(new Gene(*better));
                else
                    strategist->orderReceiveGene(e, better, -1);
            } else if (Gene* print = strategist->findStrongerBlueprint(g)) {
                const float price = float(print->calcValueInBlood());
                // Goes on to the next gene rather than stopping, as a cheaper blueprint may still
                // fit.
                if (price > budget)
                    continue;
                budget -= price;
                strategist->orderExtractGene(e, g->id, 2);
                if (full)
                    s->requestedGenes->addGene(new Gene(*print));
                else
                    strategist->orderReceiveBlueprint(e, print, -1);
            }
        }
    }
}

// ---- healing ----

void HealFleetGoal::execute() {
    if (!strategist->myTurn)
        return;
    Player* p = strategist->player();
    // A limit of 0 is ruled out before the division and counts as not crowded. With a limit of 50,
    // a maintenance of 45 gives 0.9 and is crowded.
    const bool crowded =
        p && p->maintenanceLimit != 0 && float(p->maintenance) / float(p->maintenanceLimit) >= 0.9f;
    if (crowded || strategist->resources > 3000.0f || strategist->workerShips.getSize() > 0)
        heal();
    else
        releaseHealer();
}

void HealFleetGoal::releaseHealer() {
    if (Entity* e = resolve(healer)) {
        strategist->orderHeal(e, false, -1);
        // findHealer took the ship out of its group, so it is registered again to be used for
        // other work.
        if (Ship* s = Ship::of(e))
            strategist->registerShip(s);
    }
    healer = Handle();
    patient = Handle();
}

Handle HealFleetGoal::findPatient() {
    Player* p = strategist->player();
    Handle best;
    // Ships at 78% or more are not patients. The bar falls with each find, so of ships at 70%, 40%
    // and 50% the second is chosen.
    float lowest = 0.78f;
    for (int i = 0; p && i < p->shipsList.getSize(); ++i) {
        Ship* s = shipOf(p->shipsList[i]);
        if (!s || s->isDead || s->technology != Ship::ORGANID || s->category == Ship::STATION ||
            s->category == Ship::RESERVOIR || !(s->maxHitPoints > 0.0f))
            continue;
        const float ratio = s->hitPoints / s->maxHitPoints;
        if (ratio < lowest) {
            lowest = ratio;
            best = p->shipsList[i];
        }
    }
    return best;
}

// The first idle worker, else the first organic reservoir a collection goal
// holds; the healer leaves the group it came from.
Handle HealFleetGoal::findHealer() {
    Handle healer;
    bool found = false;
    walkMembers(strategist->workerShips, [&](const Handle& h, int) {
        healer = h;
        found = true;
        return MemberStep::DROP_AND_STOP;
    });
    for (Goal* g : strategist->goals) {
        if (found)
            break;
        auto* c = dynamic_cast<CollectResourcesGoal*>(g);
        if (c)
            walkMembers(c->collectors(), [&](const Handle& h, int) {
                Ship* s = shipOf(h);
                if (!s || s->category != Ship::RESERVOIR || s->technology != Ship::ORGANID)
                    return MemberStep::KEEP;
                healer = h;
                found = true;
                return MemberStep::DROP_AND_STOP;
            });
    }
    return healer;
}

void HealFleetGoal::heal() {
    Entity* pe = resolve(patient);
    Ship* ps = pe ? Ship::of(pe) : nullptr;
    // A patient is picked below 78% but kept until above 95%: one taken at 70% is still treated at
    // 80%, so the healer does not switch back and forth.
    if (!ps || ps->isDead || ps->hitPoints > 0.95f * ps->maxHitPoints) {
        patient = findPatient();
        if (patient.isDummy()) {
            releaseHealer();
            return;
        }
    }
    if (healer.isDummy() || !resolve(healer))
        healer = findHealer();
    Entity* he = resolve(healer);
    Ship* hs = he ? Ship::of(he) : nullptr;
    if (!hs) {
        releaseHealer();
        return;
    }
    const int code = hs->publishedOrder.code;
    auto followAndHeal = [&] {
        strategist->orderFollow(he, patient, -1);
        strategist->orderHeal(he, true, -1);
    };
    // A healer with blood, or one already fetching it, is steered here; an empty one with another
    // order goes on to look for a source.
    if (hs->blood > 0.0f || code == ORDER_HARVEST) {
        if (code == ORDER_FOLLOW) {
            const Handle followed = Strategist::currentTargetOf(he);
            if (!resolve(followed))
                return;
            if (followed == patient)
                strategist->orderHeal(he, true, -1);
            else
                followAndHeal();
        } else if (code == ORDER_HARVEST) {
            // Blood that is being received is not interrupted, nor is the preparation before
            // transferDone() holds. With neither active, or no script, the healer leaves for the
            // patient.
            ShipScript* script = ShipScript::of(he);
            if (script && script->action(ShipScript::RECEIVING_BLOOD).active)
                return;
            if (!script || !script->action(ShipScript::PREPARING_BLOOD_TRANSFER).active ||
                script->transferDone())
                followAndHeal();
        } else {
            followAndHeal();
        }
        return;
    }
    float at[3];
    he->getPosition(at, 0);
    const Handle source = findBloodSource(at);
    if (!source.isDummy())
        strategist->orderHarvest(he, source, -1);
    else
        releaseHealer();
}

Handle HealFleetGoal::findBloodSource(const float* point) {
    Player* p = strategist->player();
    Handle mother, station;
    float dm = 9999999.0f, ds = 9999999.0f;
    for (int i = 0; p && i < p->shipsList.getSize(); ++i) {
        Entity* e = resolve(p->shipsList[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s)
            continue;
        float at[3];
        e->getPosition(at, 0);
        const float d = strategist::distance(at, point);
        // A mothership counts only while resources exceed 3000, a station only while it has blood
        // to take.
        if (s->category == Ship::MOTHERSHIP && strategist->resources > 3000.0f && d < dm) {
            dm = d;
            mother = e->getHandle();
        } else if (s->category == Ship::STATION && strategist::bloodToTake(s) > 0.0f && d < ds) {
            ds = d;
            station = e->getHandle();
        }
    }
    // The search radius for a carcass is the distance to the nearer ship source, 1000 at most: a
    // mothership at 400 and a station at 700 give 400, and with neither found it is 1000.
    const float r = std::min(std::min(dm, ds), 1000.0f);
    for (Goal* g : strategist->goals)
        if (auto* c = dynamic_cast<CollectResourcesGoal*>(g)) {
            const Handle carcass = c->findCarcass(point, r, false);
            if (!carcass.isDummy())
                return carcass;
            break;
        }
    // On equal distances the station wins. With neither found, mother is still a dummy, which
    // heal() answers by releasing the healer.
    if (station.isDummy() || dm < ds)
        return mother;
    return station;
}

// ---- upgrades ----

void UpgradeFleetGoal::execute() {
    if (!strategist->myTurn)
        return;
    // Drops finished records first, as upgrade() asks whether a ship is still upgrading before it
    // gives a new order.
    checkUpgrades();
    upgrade();
}

void UpgradeFleetGoal::checkUpgrades() {
    auto& list = strategist->upgradingShips;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const Strategist::UpgradeRecord& r) {
                                  Ship* s = shipOf(r.ship);
                                  return !s || s->isDead || s->upgradeQueue.empty();
                              }),
               list.end());
}

void UpgradeFleetGoal::upgrade() {
    Strategist* st = strategist;
    // The thresholds stand in the order produce-medium, lab-harvest, heavy.
    auto threshold = [st](int flag) {
        return flag == Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM ? st->upgradeThresholds[0]
               : flag == Ship::UPGRADE_LAB_HARVEST         ? st->upgradeThresholds[1]
                                                           : st->upgradeThresholds[2];
    };
    auto order = [st](Entity* e, int flag) {
        st->upgradingShips.push_back({e->getHandle(), flag});
        st->orderUpgrade(e, flag, -1);
    };
    auto idle = [st](Entity* e, Ship* s) {
        return s->lifeState == Ship::COMPLETE && !strategist::upgrading(st, e->getHandle()) &&
               !st->producingShips.isMember(e->getHandle());
    };
    // This style works off only the pending list; it returns before productionAllowed or the ship
    // list is touched.
    if (style == KEEP_INITIAL) {
        auto& pending = st->pendingUpgrades;
        for (std::size_t i = 0; i < pending.size();) {
            Strategist::UpgradeRecord& r = pending[i];
            Entity* e = resolve(r.ship);
            Ship* s = e ? Ship::of(e) : nullptr;
            // Strikes off what the ship already has: pending 3 and owned 1 leave 2. Ordering does
            // not strike a flag off, so the record stays until the ship shows the upgrade.
            if (s)
                r.flags &= ~s->upgradeFlags;
            if (!s || s->isDead || r.flags == 0) {
                pending.erase(pending.begin() + std::ptrdiff_t(i));
                continue;
            }
            if (idle(e, s))
                for (int flag : {Ship::UPGRADE_PRODUCE_HEAVY, Ship::UPGRADE_LAB_HARVEST,
                                 Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM})
                    if ((r.flags & flag) && st->resources >= threshold(flag))
                        order(e, flag);
            ++i;
        }
        return;
    }
    st->productionAllowed = true;
    Player* p = st->player();
    for (int i = 0; p && i < p->shipsList.getSize(); ++i) {
        Entity* e = resolve(p->shipsList[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->isDead || !idle(e, s))
            continue;
        const bool lab = s->category == Ship::LABORATORY;
        // An idle laboratory without the harvest upgrade withdraws the production permission even
        // when the upgrade is still too dear to order.
        if (lab && !(s->upgradeFlags & Ship::UPGRADE_LAB_HARVEST)) {
            st->productionAllowed = false;
            if (st->resources >= threshold(Ship::UPGRADE_LAB_HARVEST))
                order(e, Ship::UPGRADE_LAB_HARVEST);
        } else if ((lab || s->category == Ship::STATION) &&
                   !(s->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY)) {
            // Reached by a laboratory only once it has the harvest upgrade, so a ship gets at most
            // one order per turn here.
            if (st->resources >= threshold(Ship::UPGRADE_PRODUCE_HEAVY))
                order(e, Ship::UPGRADE_PRODUCE_HEAVY);
        } else if (s->category == Ship::MOTHERSHIP &&
                   !(s->upgradeFlags & Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM)) {
            if (st->resources >= threshold(Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM))
                order(e, Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM);
        }
    }
}
