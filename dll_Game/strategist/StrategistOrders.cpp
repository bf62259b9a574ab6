// The computer player's orders: the same order messages the interface
// sends, local to each machine (parameter count -1), delivered next tick.
#include "strategist/Strategist.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cmath>
#include <cstring>

namespace {

// These codes go into word 1 of an order and are also compared with the code of a ship's
// publishedOrder.
enum Code {
    ATTACK = 0,
    STOP = 1,
    MOVE_TO_ENTITY = 3,
    MOVE_TO_LOCATION = 5,
    SLOW_MOVE = 11,
    FOLLOW = 10,
    GUARD_ENTITY = 12,
    FIRE_SPECIAL_AT_ENTITY = 15,
    FIRE_SPECIAL_NO_TARGET = 17,
    HARVEST = 19,
    STORE = 20,
    HEAL = 21,
    HOLD_POSITION = 22,
    HOLD_FIRE = 23,
    CREATE_UNIT = 24,
    INVADE = 26,
    UPGRADE = 29,
    CREATE_UNIT_FROM_TARGET = 31,
    EXTRACT_GENE = 40,
    RECEIVE_GENE = 42
};
enum { MSG_ORDER = 3, MSG_QUEUE_ORDER = 4, NAME_WORDS = 64, FROM_GENE_POOL = 1 };

// The words of one order: the waiter, the code, then the arguments.
struct Order {
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    // Words 0 and 1 belong to the waiter and the code, so arguments start at 2. The builders do
    // not test next against NUM_PARAMETERS; the longest order built here, a name and a handle,
    // takes 2 + 64 + 2 = 68 words.
    int next = 2;
    Order(int waiter, int code) {
        words[0].setInt(waiter);
        words[1].setInt(code);
    }
    Order& i(int32_t v) {
        words[next++].setInt(v);
        return *this;
    }
    Order& f(float v) {
        words[next++].setFloat(v);
        return *this;
    }
    // Index first, then id; currentTargetOf rebuilds handles from words in this same order.
    Order& h(const Handle& v) { return i(v.getIndex()).i(v.getId()); }
    Order& point(const float* p) {
        // A null point is written as the origin, so the three words are filled either way.
        for (int k = 0; k < 3; ++k)
            f(p ? p[k] : 0.0f);
        return *this;
    }
    // A unit name in its fixed field, always ended.
    Order& name(const char* text) {
        // The zeroed field is 256 bytes and at most 255 are copied, so the last byte stays zero.
        // Longer names are cut, and a null text gives an empty name.
        char field[NAME_WORDS * 4] = {};
        if (text)
            std::strncpy(field, text, sizeof field - 1);
        // Copies raw bytes over 64 words at once, which relies on a Parameter being four bytes
        // wide.
        std::memcpy(&words[next], field, sizeof field);
        next += NAME_WORDS;
        return *this;
    }
};

Random* generator() {
    return Framework::framework ? Framework::framework->random : nullptr;
}

} // namespace

namespace {

Handle selfOf(Entity* e) {
    return e ? e->getHandle() : Handle();
}

// Drops the order silently when there is no messenger or the ship is null, so the order methods
// that only forward to it accept a null ship.
void send(const Handle& sender, Entity* ship, const Order& o, int kind = MSG_ORDER) {
    Messenger* m = strategist::messenger();
    if (m && ship)
        m->send(sender, ship->getHandle(), kind, 1, o.words, -1);
}

} // namespace

void Strategist::orderStore(Entity* ship) {
    send(selfOf(entity), ship, Order(-1, STORE));
}

void Strategist::orderHoldFire(Entity* ship, int waiter) {
    send(selfOf(entity), ship, Order(waiter, HOLD_FIRE).i(1));
}

void Strategist::orderHoldPosition(Entity* ship, int waiter) {
    send(selfOf(entity), ship, Order(waiter, HOLD_POSITION));
}

// Goes out with a default Handle as sender, where the other orders name the strategist's own
// entity.
void Strategist::orderExtractGene(Entity* ship, int geneId, int destination) {
    send(Handle(), ship, Order(-1, EXTRACT_GENE).i(geneId).i(destination));
}

// Both pointers are tested before the gene is marked, so a missing ship does not leave a pool gene
// stuck in LEAVING, where findPoolGene and findStrongerPoolGene would pass over it.
void Strategist::orderReceiveGene(Entity* ship, Gene* poolGene, int waiter) {
    if (!ship || !poolGene)
        return;
    // A gene on its way is no longer offered by the lookups.
    poolGene->state = Gene::LEAVING;
    send(selfOf(entity), ship, Order(waiter, RECEIVE_GENE).i(poolGene->id).i(FROM_GENE_POOL).i(0));
}

// Shares RECEIVE_GENE with the pool genes and is told apart by sign: blueprint 12 is sent as -12.
// The blueprint's state is not changed, so it can be ordered again at once.
void Strategist::orderReceiveBlueprint(Entity* ship, Gene* blueprint, int waiter) {
    if (blueprint)
        send(selfOf(entity), ship, Order(waiter, RECEIVE_GENE).i(-blueprint->id).i(FROM_GENE_POOL).i(0));
}

void Strategist::orderCreateUnit(Entity* ship, const char* unitName, int waiter) {
    send(selfOf(entity), ship, Order(waiter, CREATE_UNIT).name(unitName));
}

// The name fills words 2 to 65 whatever its length, so the target's index and id are at words 66
// and 67.
void Strategist::orderCreateUnitFromTarget(Entity* ship, const char* unitName, Handle target, int waiter) {
    send(selfOf(entity), ship, Order(waiter, CREATE_UNIT_FROM_TARGET).name(unitName).h(target));
}

void Strategist::orderHeal(Entity* ship, bool on, int waiter) {
    send(selfOf(entity), ship, Order(waiter, HEAL).i(on ? 1 : 0));
}

// Queued and immediate moves carry the same words; only the message kind differs.
void Strategist::orderMoveTo(Entity* ship, const float* point, int waiter, bool queued) {
    send(selfOf(entity), ship, Order(waiter, MOVE_TO_LOCATION).point(point),
         queued ? MSG_QUEUE_ORDER : MSG_ORDER);
}

// One message is addressed to the whole group, so all its ships receive the same point. The
// temporary Order lives until the send call has returned, which keeps its words valid for the
// messenger.
void Strategist::orderGroupMoveTo(Group* ships, const float* point, int waiter, bool queued) {
    Messenger* m = strategist::messenger();
    if (m && ships)
        m->send(selfOf(entity), ships, queued ? MSG_QUEUE_ORDER : MSG_ORDER, 1,
                Order(waiter, MOVE_TO_LOCATION).point(point).words, -1);
}

void Strategist::orderStop(Entity* ship, int waiter) {
    send(selfOf(entity), ship, Order(waiter, STOP));
}

void Strategist::orderFireSpecial(Entity* ship, int slot, int waiter) {
    send(selfOf(entity), ship, Order(waiter, FIRE_SPECIAL_NO_TARGET).i(slot));
}

void Strategist::orderUpgrade(Entity* ship, int upgrade, int waiter) {
    send(selfOf(entity), ship, Order(waiter, UPGRADE).i(upgrade));
}

void Strategist::orderHarvest(Entity* ship, Handle target, int waiter) {
    send(selfOf(entity), ship, Order(waiter, HARVEST).h(target));
}

void Strategist::orderFollow(Entity* ship, Handle target, int waiter) {
    send(selfOf(entity), ship, Order(waiter, FOLLOW).h(target));
}

void Strategist::orderGuard(Entity* ship, Handle target, int waiter) {
    send(selfOf(entity), ship, Order(waiter, GUARD_ENTITY).h(target));
}

void Strategist::orderAttack(Entity* ship, Handle target, int waiter) {
    send(selfOf(entity), ship, Order(waiter, ATTACK).h(target));
}

// The slot goes before the target, unlike in orderAttack or orderFollow; currentTargetOf allows
// for this when it reads the order back.
void Strategist::orderFireSpecialAt(Entity* ship, int slot, Handle target, int waiter) {
    send(selfOf(entity), ship, Order(waiter, FIRE_SPECIAL_AT_ENTITY).i(slot).h(target));
}

void Strategist::orderInvade(Entity* ship, Handle target) {
    send(selfOf(entity), ship, Order(-1, INVADE).h(target));
}

void Strategist::orderSlowMove(Entity* ship, const float* point, float speed, int waiter) {
    send(selfOf(entity), ship, Order(waiter, SLOW_MOVE).point(point).f(speed));
}

// Merges the ships into the threat list without duplicates. The tick is renewed even if all of
// them were listed already or the group is empty.
void Strategist::addThreats(Group* ships) {
    if (!ships)
        return;
    strategist::addOnce(threatList, *ships);
    lastThreatTick = strategist::tick();
}

// This and the following overloads take a handle and resolve it at the time of the order; a ship
// that no longer exists gets none. The target handle is passed on unresolved.
void Strategist::orderStop(Handle ship, int waiter) {
    if (Entity* e = strategist::resolve(ship))
        orderStop(e, waiter);
}

void Strategist::orderMoveTo(Handle ship, const float* point, int waiter, bool queued) {
    if (Entity* e = strategist::resolve(ship))
        orderMoveTo(e, point, waiter, queued);
}

void Strategist::orderAttack(Handle ship, Handle target, int waiter) {
    if (Entity* e = strategist::resolve(ship))
        orderAttack(e, target, waiter);
}

void Strategist::orderFollow(Handle ship, Handle target, int waiter) {
    if (Entity* e = strategist::resolve(ship))
        orderFollow(e, target, waiter);
}

void Strategist::orderGuard(Handle ship, Handle target, int waiter) {
    if (Entity* e = strategist::resolve(ship))
        orderGuard(e, target, waiter);
}

void Strategist::orderHarvest(Handle ship, Handle target, int waiter) {
    if (Entity* e = strategist::resolve(ship))
        orderHarvest(e, target, waiter);
}

// Sends each ship to its own random point around the centre. Without force, ships whose published
// order is already a MOVE_TO_LOCATION are left alone, so repeated calls do not keep changing their
// course.
void Strategist::scatterShips(Group* ships, const float* centre, float radius, bool force) {
    Random* r = generator();
    if (!ships || !centre || !r)
        return;
    for (int i = 0; i < ships->getSize(); ++i) {
        Entity* e = ships->getEntity(i);
        if (!e)
            continue;
        Ship* s = Ship::of(e);
        if (!force && s && s->publishedOrder.code == MOVE_TO_LOCATION)
            continue;
        float v[3];
        r->genVec(-radius, v);
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Only the direction of the random vector matters, so it is brought to length 1. A vector
        // near zero is left as it is, which avoids dividing by almost nothing and sends the ship
        // practically to the centre.
        if (length > 1e-6f)
            for (float& c : v)
                c /= length;
        const float scale = r->genFloat(0.9f * radius);
        // Height is fixed at 0 and the vertical part of the direction is lost, which shortens the
        // trip: with v = (0.6, 0.8, 0), scale 50 and centre x 100 the ship goes to x 130, 30 away
        // and not 50.
        const float to[3] = {centre[0] + v[0] * scale, 0.0f, centre[2] + v[2] * scale};
        orderMoveTo(e, to, -1, false);
    }
}

// Takes the centre and the radius from the entity, so the spread grows with its size.
void Strategist::scatterAround(Group* ships, Entity* around, bool force) {
    if (!around)
        return;
    float at[3];
    around->getPosition(at, 1);
    scatterShips(ships, at, around->getRadius(), force);
}

// ---- lookups ----

namespace {

// Adapts tests that take a pointer to getFirst, which passes references. A missing DNA gives null,
// as does a search without a match.
template <class Test> Gene* firstGene(const DNA* dna, Test test) {
    return dna ? dna->getFirst([&test](Gene& g) { return test(&g); }) : nullptr;
}

} // namespace

Gene* Strategist::findPoolGene(const Gene* gene) const {
    if (!gene)
        return nullptr;
    // Genes marked LEAVING by orderReceiveGene fail the STABLE test, so one gene is not promised
    // to two ships.
    return firstGene(genePool, [&](Gene* g) { return g->state == Gene::STABLE && g->equalTo(gene); });
}

Gene* Strategist::findBlueprint(const Gene* gene) const {
    Player* p = player();
    if (!gene || !p)
        return nullptr;
    // No state is tested here, since ordering a blueprint does not mark it.
    return firstGene(p->blueprints, [&](Gene* g) { return g->equalTo(gene); });
}

Gene* Strategist::findStrongerPoolGene(const Gene* gene) const {
    if (!gene)
        return nullptr;
    // The candidate is compared against the given gene, not the other way round. The result is the
    // first gene that beats it, not necessarily the strongest in the pool.
    return firstGene(genePool, [&](Gene* g) { return g->state == Gene::STABLE && g->strongestThen(gene); });
}

Gene* Strategist::findStrongerBlueprint(const Gene* gene) const {
    Player* p = player();
    if (!gene || !p)
        return nullptr;
    // As with the pool, the first blueprint that beats the gene is taken, without looking for a
    // better one.
    return firstGene(p->blueprints, [&](Gene* g) { return g->strongestThen(gene); });
}

// Reads the target from the ship's published order. A default Handle means no ship or an order not
// handled here; GUARD_ENTITY and HARVEST, for instance, are sent with a target but give none.
Handle Strategist::currentTargetOf(Entity* ship) {
    Ship* s = ship ? Ship::of(ship) : nullptr;
    if (!s)
        return Handle();
    const Ship::PublishedOrder& o = s->publishedOrder;
    int at = -1;
    if (o.code == ATTACK || o.code == MOVE_TO_ENTITY || o.code == FOLLOW)
        at = 0;
    else if (o.code == FIRE_SPECIAL_AT_ENTITY)
        at = 4;
    if (at < 0)
        return Handle();
    int32_t w[2];
    std::memcpy(w, o.arguments + at, sizeof w);
    return Handle(w[0], w[1]);
}
