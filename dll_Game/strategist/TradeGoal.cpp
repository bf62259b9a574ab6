// A trader party's shipments: convoys spawned out of sight on a schedule,
// brought in through a tunnel, docked at the station and unloaded into the
// party, then sent away; a convoy under attack defends itself.
#include "strategist/Goals.h"

#include "foundation/FormattedLine.h"
#include "core/Announcement.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "strategist/GoalSupport.h"
#include "strategist/SquadTools.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "strategist/TradeRecord.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cmath>

using strategist::resolve;
using strategist::shipOf;

namespace {

// A shipment normally runs APPEARING, APPROACHING, DOCKING, DOCKED, LEAVING, GONE, FINISHED.
// DEFENDING is entered from APPROACHING and falls back to it, and LEADER_LOST leads from DOCKING
// to LEAVING. advance() detects most changes; execute() performs the work for DOCKED, LEADER_LOST,
// GONE and DEFENDING and then sets the next state itself.
enum State {
    APPEARING = 0,
    APPROACHING = 1,
    DOCKING = 2,
    DOCKED = 3,
    LEAVING = 5,
    GONE = 6,
    DEFENDING = 7,
    LEADER_LOST = 8,
    FINISHED = 9
};
enum { ORDER_DOCK = 28, MSG_ORDER = 3, DOCKED_STATE = 1, FREE_STATE = 5, NO_ORDER = -1 };

float tickLength() {
    return SimClock::tickLength();
}

// Null when no match is running or the party lies outside 0 to MAX_PARTIES - 1, so callers have to
// test the result.
Player* playerOf(int party) {
    GameState* match = GameState::current();
    return match && party >= 0 && party < GameState::MAX_PARTIES ? &match->players[party] : nullptr;
}

// The handle is reset even if its entity no longer resolves, so the record keeps no stale handle.
void removeEntity(Handle& h) {
    if (Entity* e = resolve(h))
        e->setState(Entity::DEAD);
    h = Handle();
}

} // namespace

// ---- the record ----

bool TradeRecord::spawnConvoy() {
    // Both prepareDelivery() and appear() call this, so a convoy that already exists must not be
    // spawned twice.
    if (spawned)
        return true;
    Entity* l = resolve(leader);
    World* w = World::current();
    if (!l || !w) {
        state = FINISHED;
        return false;
    }
    float p[3];
    l->getPosition(p, 0);
    p[1] = 0.0f;
    Random* r = Framework::framework ? Framework::framework->random : nullptr;
    float d[3] = {0.0f, 0.0f, 0.0f};
    // Picks a random horizontal direction, retrying while the vector is too short to normalise.
    // For instance (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8), which puts the spawn point
    // 6000 and 8000 units from the leader on the two axes, 10000 in all. Without a random source
    // the direction is (1, 0, 0).
    for (int tries = 0; tries < 1000; ++tries) {
        d[0] = r ? r->genFloat(-10.0f) : 1.0f;
        d[2] = r ? r->genFloat(-10.0f) : 0.0f;
        const float len = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        if (len > 1e-6f) {
            d[0] /= len;
            d[2] /= len;
            break;
        }
    }
    float toLeader[3];
    for (int i = 0; i < 3; ++i) {
        spawnPoint[i] = p[i] + 10000.0f * d[i];
        toLeader[i] = p[i] - spawnPoint[i];
    }
    orientation = strategist::facingRotation(toLeader);
    w->spawnSet(&convoy, true, name.c_str(), true, kind, spawnPoint, &orientation, nullptr);
    // The ships exist from now on so that their cargo can be examined, but they stay hidden and
    // without collision until advance() ends the APPEARING delay.
    for (int i = 0; i < convoy.getSize(); ++i)
        if (Entity* e = convoy.getEntity(i)) {
            e->setDrawable(false);
            e->setCollidable(false);
        }
    spawned = convoy.getSize() > 0;
    return spawned;
}

// Opens the tunnel at once while the convoy stays hidden for the delay. Setting appeared also
// stops prepareDelivery() from removing empty ships later on.
bool TradeRecord::appear(float delay) {
    if (!spawnConvoy())
        return false;
    timer = delay;
    if (World* w = World::current())
        if (Entity* t = w->createEntity("hypertunnel", -1, -1, spawnPoint, &orientation, nullptr, nullptr,
                                        1.0f, "", nullptr, nullptr))
            tunnel = t->getHandle();
    appeared = true;
    return true;
}

void TradeRecord::advance() {
    // These three states are left to execute(); DEFENDING in particular ends only through
    // defend().
    if (state == GONE || state == DEFENDING || state == FINISHED)
        return;
    Entity* l = resolve(leader);
    if (state == APPEARING) {
        timer -= tickLength();
        if (timer > 0.0f)
            return;
        if (!l) {
            state = FINISHED;
            return;
        }
        for (int i = 0; i < convoy.getSize(); ++i)
            if (Entity* e = convoy.getEntity(i)) {
                e->setDrawable(true);
                e->setCollidable(true);
            }
        moveConvoy();
        state = APPROACHING;
        // Keeps the tunnel standing for a while after the ships show. With a tick of 0.25, twenty
        // calls run the timer down to 0 and the next one removes the tunnel.
        timer = 5.0f;
        return;
    }
    Player* party = playerOf(kind);
    int docked = 0, idle = 0, near = 0, attacked = 0, unarmedShips = 0;
    float leaderAt[3] = {0.0f, 0.0f, 0.0f};
    if (l)
        l->getPosition(leaderAt, 0);
    // One pass both prunes and counts: returning false drops a ship that is dead or no longer
    // belongs to the party, so the totals compared with size below cover surviving members only.
    keepMembers(convoy, [&](const Handle& h, int) {
        Entity* e = resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->isDead || s->zombie || e->getPlayer() != kind)
            return false;
        docked += s->dockState == DOCKED_STATE ? 1 : 0;
        idle += s->dockState == FREE_STATE && s->publishedOrder.code == NO_ORDER ? 1 : 0;
        // Attacks are counted only during the approach, so a convoy that is docking or leaving
        // does not switch to DEFENDING.
        if (state != APPROACHING)
            return true;
        float at[3];
        e->getPosition(at, 0);
        // Near means within three leader radii, so a station of radius 200 collects the convoy
        // within 600 units.
        if (l && strategist::distance(at, leaderAt) <= 3.0f * l->getRadius())
            ++near;
        // Being under attack is not enough: the last attacker must belong to a valid party that
        // this party regards as hostile.
        if (s->isUnderAttack()) {
            ShipScript* script = ShipScript::of(e);
            Entity* a = script ? resolve(script->lastAttacker()) : nullptr;
            if (a && party && a->getPlayer() >= 0 && a->getPlayer() < GameState::MAX_PARTIES &&
                party->attitude[a->getPlayer()] == Player::HOSTILE)
                ++attacked;
        }
        unarmedShips += squadtools::weaponCount(s, -1) == 0 ? 1 : 0;
        return true;
    });
    const int size = convoy.getSize();
    if (size == 0) {
        state = FINISHED;
        return;
    }
    // At least one ship must carry a weapon. Of four ships, three unarmed still means defence,
    // while four unarmed means the convoy keeps approaching.
    if (attacked > 0 && unarmedShips < size) {
        state = DEFENDING;
        return;
    }
    if (state == APPROACHING) {
        if (timer > 0.0f) {
            timer -= tickLength();
            return;
        }
        removeEntity(tunnel);
        // The dock order waits until the whole surviving convoy has gathered; ships lost on the
        // way no longer count and cannot hold it up.
        if (near == size) {
            Messenger* m = strategist::messenger();
            if (m && l) {
                Message::Parameter words[Message::NUM_PARAMETERS] = {};
                words[0].setInt(-1);
                words[1].setInt(ORDER_DOCK);
                words[2].setInt(leader.getIndex());
                words[3].setInt(leader.getId());
                m->send(leader, &convoy, MSG_ORDER, 1, words, -1);
            }
            state = DOCKING;
        }
        return;
    }
    // A ship is idle once it is undocked and has no published order, so the convoy counts as gone
    // when every ship has finished its move back to the spawn point.
    if (state == LEAVING) {
        if (idle == size)
            state = GONE;
        return;
    }
    Ship* ls = l ? Ship::of(l) : nullptr;
    // A station that has changed hands counts as lost too, so the cargo is not delivered to it.
    if (!l || (ls && (ls->isDead || ls->zombie)) || l->getPlayer() != kind) {
        state = LEADER_LOST;
        return;
    }
    if (state == DOCKING && docked == size)
        state = DOCKED;
}

// ---- the goal ----

void TradeGoal::execute() {
    // The first call only sets the flag, so shipment timers start running on the second.
    if (!started) {
        started = true;
        return;
    }
    schedule();
    // The index moves on only when the record stays. After an erase the next record slides into
    // the same slot, and continue skips the increment.
    for (std::size_t i = 0; i < records.size();) {
        TradeRecord* r = records[i];
        r->advance();
        switch (r->state) {
        // Unloading comes before the move order, so ships sold in deliver() have already left the
        // convoy and stay behind. If every ship was sold, the next advance() finds an empty convoy
        // and finishes the record.
        case DOCKED:
            deliver(r);
            strategist->orderGroupMoveTo(&r->convoy, r->spawnPoint, -1, false);
            r->state = LEAVING;
            break;
        case LEADER_LOST:
            strategist->orderGroupMoveTo(&r->convoy, r->spawnPoint, serial, false);
            r->state = LEAVING;
            break;
        // The ships die now, but the record itself is deleted in the FINISHED case on the next
        // call.
        case GONE:
            for (int k = 0; k < r->convoy.getSize(); ++k)
                if (Entity* e = r->convoy.getEntity(k))
                    e->setState(Entity::DEAD);
            removeEntity(r->defenceRegion);
            r->state = FINISHED;
            break;
        case FINISHED:
            r->disband();
            delete r;
            records.erase(records.begin() + std::ptrdiff_t(i));
            continue;
        case DEFENDING:
            if (!defend(r))
                return;
            break;
        default:
            break;
        }
        ++i;
    }
}

// Runs the timers of every shipment on every station and turns each due one into a record,
// provided the party can use something it carries.
void TradeGoal::schedule() {
    const int party = strategist->party();
    Group& stations = strategist->stations;
    for (int i = 0; i < stations.getSize(); ++i) {
        const Handle h = stations.getMember(i);
        Ship* st = shipOf(h);
        if (!st)
            continue;
        for (Ship::Shipment& sh : st->shipments) {
            if (sh.cyclesDone >= sh.numCycles)
                continue;
            sh.timer += tickLength();
            // The first delivery waits for startTime, later ones for cycle, and the timer restarts
            // each time. With startTime 60, cycle 300 and numCycles 3, convoys leave just after
            // 60, 360 and 660, then no more.
            const bool due = sh.cyclesDone == 0 ? sh.timer > sh.startTime : sh.timer > sh.cycle;
            if (!due)
                continue;
            sh.timer = 0.0f;
            std::string path;
            // A name that is no set of the world is never sent.
            if (!strategist::shipmentSetPath(sh.name, path)) {
                // Marking all cycles as done keeps the unusable name from being looked up again.
                sh.cyclesDone = sh.numCycles;
                continue;
            }
            auto* r = new TradeRecord(h, party, path);
            // True means nothing is wanted. The trial convoy is destroyed and the cycle is not
            // counted, so the shipment is tried again after another full wait.
            if (prepareDelivery(r)) {
                r->disband();
                delete r;
                break;
            }
            ++sh.cyclesDone;
            // From here the list owns the record, and execute() deletes it once it is FINISHED.
            records.push_back(r);
            if (r->appear(Strategist::appearDelay))
                if (GameState* match = GameState::current())
                    match->announce(gGlobalMessages[GM_NEW_SHIPMENT_ARRIVED], nullptr, -1);
        }
    }
}

// Trims the convoy's cargo to what the party may still take and returns true when nothing
// worthwhile is left. It runs before the convoy appears and again in deliver(), because the
// party's stock can change during the journey.
bool TradeGoal::prepareDelivery(TradeRecord* r) {
    if (!r)
        return false;
    r->spawnConvoy();
    genesLimit = itemsLimit = shipsLimit = 0;
    bloodRoom = 0.0f;
    Player* p = strategist->player();
    Group& stations = strategist->stations;
    keepMembers(stations, [&](const Handle& h, int) {
        Entity* e = resolve(h);
        if (!e)
            return false;
        Ship* st = Ship::of(e);
        if (!st || st->isDead)
            return true;
        // A maxBlood of -1 means no limit, and one such station lifts the limit for the whole
        // party. Otherwise the capacities add up: 500 and 300 give 800, and a party holding 600
        // has room for 200. Gene, item and ship limits take the highest station value instead.
        if (st->trade.maxBlood == -1.0f || bloodRoom == -1.0f)
            bloodRoom = -1.0f;
        else
            bloodRoom += st->trade.maxBlood;
        genesLimit = std::max(genesLimit, st->trade.maxGenes);
        itemsLimit = std::max(itemsLimit, st->trade.maxItems);
        shipsLimit = std::max(shipsLimit, st->trade.maxShips);
        return true;
    });
    const float partyBlood = p ? p->bloodAmount : 0.0f;
    if (bloodRoom != -1.0f)
        bloodRoom = std::max(0.0f, bloodRoom - partyBlood);
    bool goods = false;
    keepMembers(r->convoy, [&](const Handle& h, int) {
        Entity* e = resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->isDead)
            return true;
        bool genesLeft = false;
        for (DNA* d : {s->genes, s->inventory}) {
            if (!d)
                continue;
            // A gene goes when the party already holds the limit or more: with a limit of 2,
            // holding 2 removes it and holding 1 keeps it. The index stays put after a removal
            // because the next gene moves into that place.
            for (int k = 0; k < d->getSize();) {
                Gene* g = d->getGene(k);
                const int held = p && p->genePool && g ? p->genePool->countGenes(g) : 0;
                const bool item = g && g->isItem();
                if (g && held >= (item ? itemsLimit : genesLimit)) {
                    d->removeGene(k);
                    continue;
                }
                ++k;
            }
            genesLeft = genesLeft || d->getSize() > 0;
        }
        const float b = s->blood;
        bool bloodGoods = false;
        // Room is used up ship by ship. With 200 left, a load of 150 fits and leaves 50, then a
        // load of 80 is cut to 50 and leaves 0. Only a load that fits whole counts as goods.
        if (b > 0.0f && (bloodRoom == -1.0f || b <= bloodRoom)) {
            bloodGoods = true;
            if (bloodRoom != -1.0f)
                bloodRoom -= b;
        } else if (bloodRoom != -1.0f && b > bloodRoom) {
            s->blood = bloodRoom;
            bloodRoom = 0.0f;
        }
        const bool carries = genesLeft || bloodGoods;
        goods = goods || carries;
        // Ships with nothing to bring are weeded out only before the convoy has appeared;
        // afterwards they travel on and leave with the rest.
        if (!carries && !s->trade.forSale && s->technology == Ship::ORGANID && !r->appeared) {
            e->setState(Entity::DEAD);
            return false;
        }
        return true;
    });
    return !goods;
}

void TradeGoal::deliver(TradeRecord* r) {
    Player* p = strategist->player();
    if (!p || !p->genePool)
        return;
    // A copy of the pool from before the transfer; subtracting it afterwards leaves just the genes
    // this shipment added.
    DNA before(*p->genePool);
    // Must run before anything is transferred, since it measures the limits against what the party
    // holds now.
    prepareDelivery(r);
    Entity* station = resolve(r->leader);
    Ship* st = station ? Ship::of(station) : nullptr;
    keepMembers(r->convoy, [&](const Handle& h, int) {
        Entity* e = resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s)
            return true;
        p->bloodAmount += s->blood;
        s->blood = 0.0f;
        if (s->inventory)
            p->genePool->transferGenesFrom(s->inventory, -1);
        if (s->genes)
            p->genePool->transferGenesFrom(s->genes, -1);
        const int docked = st ? st->dockedShips.getSize() : 0;
        // The convoy's own size is taken off the docked count. With 5 docked, a convoy of 3 and
        // maxShips 3, the result is 2, so the ship is sold. Dropping it from the convoy spares it
        // the departure and the removal in GONE.
        if (st && s->trade.forSale && docked - r->convoy.getSize() < st->trade.maxShips) {
            e->setPlayer(strategist->party());
            return false;
        }
        return true;
    });
    p->addBlueprints(p->genePool);
    DNA fresh(*p->genePool);
    fresh.remove(&before);
    GameState* match = GameState::current();
    if (!match || fresh.getSize() == 0 || match->activePlayer < 0 ||
        match->activePlayer >= GameState::MAX_PARTIES)
        return;
    // The news is announced only if the active player's attitude to this party is friendly.
    if (match->players[match->activePlayer].attitude[strategist->party()] != Player::FRIENDLY)
        return;
    std::vector<strategist::GeneListEntry> list;
    for (int i = 0; i < fresh.getSize(); ++i)
        if (Gene* g = fresh.getGene(i)) {
            const char* n = Attribute::getBeautifiedName(g->type, g->index);
            list.push_back({n ? n : "", g->level});
        }
    const std::string genes = strategist::geneListText(list, Announcement::TEXT_SIZE);
    // The insert points into the genes string, which therefore has to outlive the announce call;
    // the zero entry ends the list.
    InsertedText inserts[3] = {{'p', p->name}, {'g', genes.c_str()}, {0, nullptr}};
    match->announce(gGlobalMessages[GM_NEW_GENES_AVAILABLE], inserts, -1);
}

// The first call creates a region around the convoy and a goal to defend it. Later calls wait out
// the timer, then check whether that goal is over and the approach can resume.
bool TradeGoal::defend(TradeRecord* r) {
    if (r->defenceGoal == -1) {
        float mn[3], mx[3], centre[3];
        World* w = World::current();
        Entity* region = nullptr;
        if (w && r->convoy.calcBoundingBox(0, mn, mx, centre))
            region = w->createEntity("region", -1, strategist->party(), centre, nullptr, nullptr, nullptr,
                                     1.0f, "", nullptr, nullptr);
        // Without a region the convoy goes back to approaching, and advance() may ask for defence
        // again on the next tick if the attack continues.
        if (!region) {
            r->state = APPROACHING;
            return true;
        }
        r->defenceRegion = region->getHandle();
        auto* d = new DefendRegionGoal(strategist, r->defenceRegion, 0, false, false);
        d->alwaysEngaged = true;
        strategist->appendGoal(d);
        for (int i = 0; i < r->convoy.getSize(); ++i) {
            Entity* e = r->convoy.getEntity(i);
            Ship* s = e ? Ship::of(e) : nullptr;
            // Ships with anything in their inventory are kept out of the fighting squad.
            if (s && !(s->inventory && s->inventory->getSize() > 0))
                strategist::addOnce(d->squad.units, e->getHandle());
        }
        d->squad.dirty = true;
        // The goal is remembered by serial and looked up anew each time, so its disappearance is
        // noticed as a null result.
        r->defenceGoal = d->serial;
        r->timer = 2.0f;
        return true;
    }
    if (r->timer > 0.0f) {
        r->timer -= tickLength();
        return false;
    }
    Goal* d = strategist->findGoal(r->defenceGoal);
    // Defence ends when the goal is gone or its squad is quiet, empty or unarmed. Resetting the
    // serial to -1 lets a later attack start a fresh defence, and the convoy needs a new move
    // order to resume its approach.
    if (!d || (d->squad.flags & (Squad::QUIET | Squad::EMPTY | Squad::UNARMED))) {
        strategist->removeGoal(r->defenceGoal);
        r->defenceGoal = -1;
        removeEntity(r->defenceRegion);
        r->state = APPROACHING;
        r->moveConvoy();
    }
    return true;
}
