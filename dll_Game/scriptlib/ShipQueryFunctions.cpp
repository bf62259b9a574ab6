// The questions mission scripts ask about single ships and entities, and the
// collections of ships they build by party, by collection and by condition.
// Nothing here changes the world.
#include "scriptlib/GameClasses.h"
#include "scriptlib/ScriptArgs.h"

#include "script/Action.h"
#include "script/Func.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <cstdint>

using scriptargs::Args;

namespace {

// Answers script questions about ships, regions and prototypes, and filters collections of them. A
// handler reads its parameters through an Args built with its own engine id and writes the answer
// through r, which is a number, a handle or a collection to append to. Where the script supplies a
// condition, the candidate's handle is first stored in the field the condition reads and the
// condition is then evaluated, so that order must hold for each candidate. The helpers live, ready
// and shipOrError settle which ships count, and the table at the end binds script names to
// handlers.
enum {
    REGION_FROM_ENTITY = 199,
    SHIP_FROM_ENTITY = 200,
    ENTITY_IS_SHIP = 201,
    SHIP_COST = 202,
    SHIP_MAINTENANCE_COST = 203,
    SHIP_DISABLED = 204,
    ADDITIONAL_BLOOD = 207,
    ADDITIONAL_CAPACITY = 208,
    HIT_POINTS = 216,
    LIFE_PERCENT = 217,
    PRODUCTION_LEFT = 218,
    CATEGORY_IS = 219,
    MATERIAL_IS = 220,
    IS_ORGANIC = 221,
    IS_DEAD = 222,
    IS_CARCASS = 223,
    IS_GUARDING = 224,
    IS_ATTACKING = 225,
    INSIDE_REGION = 227,
    INSIDE_REGIONS = 228,
    WITH_ADDED = 229,
    WITH_REMOVED = 230,
    BELONGS = 231,
    SHIPS_FROM_COLLECTION = 232,
    SHIPS_OF_PARTY = 233,
    CHOOSE_SHIPS = 234,
    CHOOSE_OF_PARTY = 235,
    CHOOSE_FROM_COLLECTION = 236,
    CHOOSE_LIVE_OF_PARTY = 237,
    OUTSTANDING = 238,
    REGIONS_FROM_COLLECTION = 239,
    SHIP_UPGRADED = 241
};

enum { REGION_TYPE = 1024, SHIP_TYPE = 1 };
// The orders whose target the guarding and attacking questions read.
enum { ATTACK_ORDER = 0, GUARD_ENTITY_ORDER = 12 };

// Null for a missing entity, for another type and when Ship::of finds nothing, so callers test a
// single pointer.
Ship* shipOf(Entity* e) {
    return e && e->getType() == SHIP_TYPE ? Ship::of(e) : nullptr;
}

// A ship that takes part: not a wreck, not taken out of play.
bool live(Entity* e) {
    Ship* s = shipOf(e);
    return s && !s->isDead && !s->outOfPlay;
}

// Stricter than live: a ship still being created is live but not ready. The second shipOf needs no
// null test because live has already ruled null out.
bool ready(Entity* e) {
    return live(e) && shipOf(e)->lifeState == Ship::COMPLETE;
}

// Unlike shipOf it makes no type test and hands even a null entity to Ship::of, relying on that to
// answer null. A null result has already been reported, so callers only choose their fallback.
Ship* shipOrError(Action* a, int id, void* params) {
    Ship* s = Ship::of(Args(id, params).entity(0));
    if (!s)
        a->reportError(id, Func::NONEXISTANT_ENTITY);
    return s;
}

// Views the result slot as a collection without constructing one, so the caller must have a valid
// VCollection there.
VCollection* out(void* r) {
    return static_cast<VCollection*>(r);
}

void addHandle(void* r, const Handle& h) {
    steps::addCopy(out(r), &h);
}

// ---- conversions and tests ----

template <int Id, uint32_t Type> void downcast(Action* a, void* r, void* params) {
    const Args args(Id, params);
    Entity* e = args.entity(0);
    // Stays empty on both error paths, so the script gets an empty handle after a missing entity
    // or a wrong type.
    Handle h;
    if (!e)
        a->reportError(Id, Func::NONEXISTANT_ENTITY);
    else if (e->getType() != Type)
        a->reportError(Id, Func::WRONG_DOWNCAST);
    else
        h = e->getHandle();
    scriptargs::putHandle(r, h);
}

void entityIsShip(Action* a, void* r, void* params) {
    Entity* e = Args(ENTITY_IS_SHIP, params).entity(0);
    if (!e)
        a->reportError(ENTITY_IS_SHIP, Func::NONEXISTANT_ENTITY);
    // A missing entity answers false in addition to the error.
    scriptargs::putBool(r, e && e->getType() == SHIP_TYPE);
}

// Measures from centre to centre; the entity's own radius plays no part, so a large ship reaching
// into the region from outside is not inside.
bool inside(Entity* e, Entity* region) {
    float p[3] = {0, 0, 0}, c[3] = {0, 0, 0};
    e->getPosition(p, 1);
    region->getPosition(c, 1);
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
        d2 += (p[i] - c[i]) * (p[i] - c[i]);
    const float radius = region->getRadius();
    // Comparing squares saves the root. The border itself is outside: with radius 10, an offset of
    // (6, 8, 0) gives 100 < 100, false, while (6, 7, 0) gives 85 < 100, true.
    return d2 < radius * radius;
}

void isInsideRegion(Action* a, void* r, void* params) {
    const Args args(INSIDE_REGION, params);
    Entity* e = args.entity(0);
    Entity* region = args.entity(1);
    if (!e || !region)
        a->reportError(INSIDE_REGION, Func::NONEXISTANT_ENTITY);
    else
        scriptargs::putBool(r, inside(e, region));
}

void isInsideRegions(Action* a, void* r, void* params) {
    const Args args(INSIDE_REGIONS, params);
    Entity* e = args.entity(0);
    if (!e) {
        a->reportError(INSIDE_REGIONS, Func::NONEXISTANT_ENTITY);
        return;
    }
    const VCollection* regions = args.list(1);
    bool in = false;
    // Stops at the first region that holds the entity. Regions that no longer exist are skipped,
    // and an empty collection gives false.
    for (int i = 0; i < regions->getSize() && !in; ++i)
        if (Entity* region = steps::entityAt(regions->element(i)))
            in = inside(e, region);
    scriptargs::putBool(r, in);
}

// ---- prototypes ----

Ship* prototypeShip(Action* a, int id, void* params) {
    // Goes from the script's integer to an index in the PROTOTYPE type, from there to the
    // element's name without its path, and by that name to the world's prototype. A failure at any
    // step ends as a null ship and one error.
    const Type* t = Type::getType(Type::PROTOTYPE);
    const int i = t ? t->elements.findIndex(Args(id, params).integer(0), false) : -1;
    World* w = steps::world();
    // The index is tested before elements[i] is touched; this also covers a null t, for which i is
    // -1.
    Entity* e = i >= 0 && w ? w->getPrototype(Type::withoutPath(t->elements[i].name), false) : nullptr;
    Ship* s = Ship::of(e);
    if (!s)
        a->reportError(id, Func::NONEXISTANT_ENTITY);
    return s;
}

void shipCost(Action* a, void* r, void* params) {
    Ship* s = prototypeShip(a, SHIP_COST, params);
    // An unknown prototype costs 0, after prototypeShip has reported the error.
    steps::put<int32_t>(r, s ? s->calcValueInBlood() : 0);
}

void shipMaintenanceCost(Action* a, void* r, void* params) {
    Ship* s = prototypeShip(a, SHIP_MAINTENANCE_COST, params);
    steps::put<int32_t>(r, s ? s->maintenance : 0);
}

// ---- single ships ----

// A reading of the ship of parameter 0; with no ship, error 3 and the
// fallback.
template <int Id, class Read, class T> void readShip(Action* a, void* r, void* params, Read read, T missing) {
    // T is deduced from the fallback and decides both the cast and the type stored in r: 0.0f
    // makes a float result, int32_t(0) an integer. The fallback must therefore have the type the
    // script expects.
    Ship* s = shipOrError(a, Id, params);
    steps::put<T>(r, s ? T(read(*s, Args(Id, params))) : missing);
}

void shipDisabled(Action* a, void* r, void* params) {
    if (Ship* s = shipOrError(a, SHIP_DISABLED, params))
        scriptargs::putBool(r, s->disabled);
}

void additionalBloodAmount(Action* a, void* r, void* params) {
    readShip<ADDITIONAL_BLOOD>(
        a, r, params, [](const Ship& s, const Args&) { return s.additionalBlood; }, 0.0f);
}

void additionalBloodCapacity(Action* a, void* r, void* params) {
    readShip<ADDITIONAL_CAPACITY>(
        a, r, params, [](const Ship& s, const Args&) { return s.bloodCapacity; }, 0.0f);
}

void numHitPointsInShip(Action* a, void* r, void* params) {
    // Hit points are counted from half the base value. With a base of 100, a ship at 80 reports
    // 30, one at 50 reports 0, and anything lower is negative.
    readShip<HIT_POINTS>(
        a, r, params, [](const Ship& s, const Args&) { return s.hitPoints - 0.5f * s.baseHitPoints; }, 0.0f);
}

// A ship whose maximum is half its base has no span to measure in: 0.
void lifePercentOfShip(Action* a, void* r, void* params) {
    readShip<LIFE_PERCENT>(
        a, r, params,
        [](const Ship& s, const Args&) {
            // Uses the same zero point as numHitPointsInShip. Base 100, maximum 150 and 100 hit
            // points give half 50, span 100 and 50 percent. The result is not clamped.
            const float half = 0.5f * s.baseHitPoints;
            const float span = s.maxHitPoints - half;
            return span == 0.0f ? 0.0f : (s.hitPoints - half) * 100.0f / span;
        },
        0.0f);
}

void percentOfProductionTimeLeft(Action* a, void* r, void* params) {
    readShip<PRODUCTION_LEFT>(
        a, r, params,
        [](const Ship& s, const Args&) {
            // Ships not under construction report 0, as do a negative time left and a duration
            // that is not positive; the last test also keeps the division below from dividing by
            // zero. For example, 30 left of 120 gives 25.
            if (s.lifeState != Ship::BEING_CREATED || s.creation.timeLeft < 0.0f ||
                s.creation.duration <= 0.0f)
                return 0.0f;
            return s.creation.timeLeft * 100.0f / s.creation.duration;
        },
        0.0f);
}

// The script's ship categories: 0 station, 1 mothership, 2 reservoir or
// builder, 3 laboratory, 4 fighter and anything else.
int32_t scriptCategory(int32_t bits) {
    // Matches the value as a whole, not bit by bit, so a combination of two categories falls
    // through to 4 unless it equals a listed case.
    switch (bits) {
    case Ship::STATION:
        return 0;
    case Ship::MOTHERSHIP:
        return 1;
    case Ship::RESERVOIR:
    case Ship::BUILDER:
        return 2;
    case Ship::LABORATORY:
        return 3;
    default:
        return 4;
    }
}

// Parameter 1 is in the script's numbering, so the ship's category is translated before the
// comparison. A builder and a reservoir both answer to 2.
void categoryOfShipIs(Action* a, void* r, void* params) {
    readShip<CATEGORY_IS>(
        a, r, params,
        [](const Ship& s, const Args& args) { return scriptCategory(s.category) == args.integer(1) ? 1 : 0; },
        int32_t(0));
}

// The technology is compared as it stands; unlike the category, it has no separate script
// numbering.
void materialOfShipIs(Action* a, void* r, void* params) {
    readShip<MATERIAL_IS>(
        a, r, params, [](const Ship& s, const Args& args) { return s.technology == args.integer(1) ? 1 : 0; },
        int32_t(0));
}

void isOrganic(Action* a, void* r, void* params) {
    readShip<IS_ORGANIC>(
        a, r, params, [](const Ship& s, const Args&) { return s.isOrganic ? 1 : 0; }, int32_t(0));
}

// A ship that is gone counts as dead.
void isDead(Action* a, void* r, void* params) {
    readShip<IS_DEAD>(
        a, r, params, [](const Ship& s, const Args&) { return s.isDead ? 1 : 0; }, int32_t(1));
}

// Needs both marks, so a dead ship that is not organic is no carcass. A missing ship is none
// either, although isDead answers true for it.
void isCarcass(Action* a, void* r, void* params) {
    readShip<IS_CARCASS>(
        a, r, params, [](const Ship& s, const Args&) { return s.isDead && s.isOrganic ? 1 : 0; }, int32_t(0));
}

// The order the ship carries out, when it is that order: its target goes
// to the condition.
template <int Id, int Order> void isDoing(Action* a, void* r, void* params) {
    const Args args(Id, params);
    Ship* s = shipOrError(a, Id, params);
    bool v = false;
    // The condition is evaluated only when the published order matches; otherwise the answer is
    // false and the script's condition does not run.
    if (s && s->publishedOrder.code == Order) {
        // The target handle is the first eight bytes of the order's arguments, index at 0 and id
        // at 4, the same layout setHandle writes.
        const Handle target(steps::get<int32_t>(s->publishedOrder.arguments, 0),
                            steps::get<int32_t>(s->publishedOrder.arguments, 4));
        args.setHandle(args.lateField(1, 0), target);
        v = args.test(a, 1);
    }
    scriptargs::putBool(r, v);
}

void shipUpgraded(Action* a, void* r, void* params) {
    if (Ship* s = shipOrError(a, SHIP_UPGRADED, params))
        steps::put<int32_t>(r, Args(SHIP_UPGRADED, params).integer(1) & s->upgradeFlags);
}

// ---- collections ----

void collectionWithAddedShip(Action*, void* r, void* params) {
    const Args args(WITH_ADDED, params);
    // The source is copied into the result first and the ship appended there, so the script's own
    // collection is not the one that grows.
    out(r)->set(args.list(0));
    const Handle h = args.handle(1);
    // The handle is appended without looking up its entity, so one whose ship is gone is added as
    // well.
    addHandle(r, h);
}

// The first element of the same unique id goes; the slot is not compared.
void collectionWithRemovedShip(Action*, void* r, void* params) {
    const Args args(WITH_REMOVED, params);
    // The removal below then works on the result, not on the collection passed in.
    out(r)->set(args.list(0));
    out(r)->removeFirstEntity(args.handle(1).getId());
}

void shipBelongsToCollection(Action*, void* r, void* params) {
    const Args args(BELONGS, params);
    // The handle is compared where it lies in the block and not resolved, so a ship's entity need
    // not exist for the question to be answered.
    scriptargs::putBool(r, args.list(1)->contains(static_cast<const void*>(args.at(0))));
}

// Keeps the source order. Elements whose entity is gone are dropped before keep runs, so keep may
// use its argument without a null test.
template <class Keep> void keepFrom(const VCollection* c, void* r, Keep keep) {
    for (int i = 0; i < c->getSize(); ++i) {
        Entity* e = steps::entityAt(c->element(i));
        if (e && keep(e))
            addHandle(r, e->getHandle());
    }
}

// Does more than sort out other types: ready also drops wrecks, ships out of play and unfinished
// ones.
void shipsFromCollection(Action*, void* r, void* params) {
    keepFrom(Args(SHIPS_FROM_COLLECTION, params).list(0), r, ready);
}

void regionsFromCollection(Action*, void* r, void* params) {
    keepFrom(Args(REGIONS_FROM_COLLECTION, params).list(0), r,
             [](Entity* e) { return e->getType() == REGION_TYPE; });
}

// The ship list of a party; a party outside the table has none, error 4.
const Collection<Handle>* shipListOf(Action* a, int id, int32_t party) {
    GameState* s = GameState::current();
    // Only the range is checked. Unlike scriptargs::party, a party that does not take part is
    // accepted here and its list is used.
    if (party < 0 || party >= GameState::MAX_PARTIES) {
        a->reportError(id, Func::NONEXISTANT_PARTY);
        return nullptr;
    }
    // Points into the game state's own list, not to a copy. With no game state the result is null
    // and no error is reported.
    return s ? &s->players[party].shipsList : nullptr;
}

// The ships of a party's list that pass keep, in list order, each tested by
// the late condition of parameter late (-1: none).
template <class Keep> void partyShips(Action* a, int id, void* r, void* params, int late, Keep keep) {
    const Args args(id, params);
    const Collection<Handle>* list = shipListOf(a, id, args.integer(0));
    World* w = steps::world();
    // A null list or world ends the loop before its first pass, leaving the result as it was.
    for (int i = 0; list && w && i < list->getSize(); ++i) {
        Handle h = (*list)[i];
        Entity* e = w->getEntity(h);
        // The engine's filter runs before the script's condition, which therefore never sees a
        // ship that keep has refused.
        if (!e || !keep(e))
            continue;
        if (late >= 0) {
            // Must be renewed for each ship before test, or the condition would judge the previous
            // one.
            args.setHandle(args.lateField(late, 0), e->getHandle());
            if (!args.test(a, late))
                continue;
        }
        addHandle(r, e->getHandle());
    }
}

void shipsBelongingToParty(Action* a, void* r, void* params) {
    // The -1 skips the condition, as this function has no late parameter.
    partyShips(a, SHIPS_OF_PARTY, r, params, -1, ready);
}

void chooseFromShipsBelongingToParty(Action* a, void* r, void* params) {
    partyShips(a, CHOOSE_OF_PARTY, r, params, 1, ready);
}

// Filters by live instead of ready, so ships still being created are offered to the condition too.
void chooseAllLiveShipsBelongingToParty(Action* a, void* r, void* params) {
    partyShips(a, CHOOSE_LIVE_OF_PARTY, r, params, 1, live);
}

void chooseShipsFromCollection(Action* a, void* r, void* params) {
    const Args args(CHOOSE_FROM_COLLECTION, params);
    const VCollection* c = args.list(0);
    for (int i = 0; i < c->getSize(); ++i) {
        Entity* e = steps::entityAt(c->element(i));
        // Same order as in partyShips: existence and readiness first, then the script's condition.
        if (!e || !ready(e))
            continue;
        args.setHandle(args.lateField(1, 0), e->getHandle());
        if (args.test(a, 1))
            addHandle(r, e->getHandle());
    }
}

// The world's ships in its iterator's order.
void chooseShips(Action* a, void* r, void* params) {
    World* w = steps::world();
    if (!w)
        return;
    const Args args(CHOOSE_SHIPS, params);
    // No free iterator: nothing is chosen.
    const int it = w->openIterator(nullptr);
    if (it < 0)
        return;
    while (Entity* e = w->nextEntity(it)) {
        // Tests SHIP_TYPE as a bit, where shipOf wants the exact type. Besides this, only the life
        // state is looked at before the condition.
        Ship* s = (e->getType() & SHIP_TYPE) ? Ship::of(e) : nullptr;
        if (!s || s->lifeState != Ship::COMPLETE)
            continue;
        args.setHandle(args.lateField(0, 0), e->getHandle());
        if (args.test(a, 0))
            addHandle(r, e->getHandle());
    }
    // The supply of iterators is limited, so each one opened has to be given back; a return added
    // inside the loop would have to close it first.
    w->closeIterator(it);
}

// Each ship's attribute, one aggregate of them all, then the ships whose
// attribute stands out against it.
void outstandingShips(Action* a, void* r, void* params) {
    const Args args(OUTSTANDING, params);
    const VCollection* ships = args.list(0);
    // This is the very field from which the aggregate expression, late parameter 2, reads its
    // collection, so adding to it prepares that evaluation directly.
    VCollection* attributes = reinterpret_cast<VCollection*>(args.lateField(2, 0));
    // Values left in the block by an earlier evaluation would otherwise enter the aggregate.
    attributes->clear();
    // Keeps each measurement with its handle, so the second pass need not run the attribute
    // expression again.
    std::vector<std::pair<Handle, float>> measured;
    for (int i = 0; i < ships->getSize(); ++i) {
        Entity* e = steps::entityAt(ships->element(i));
        if (!e)
            continue;
        args.setHandle(args.lateField(1, 0), e->getHandle());
        const float v = args.measure(a, 1);
        measured.emplace_back(e->getHandle(), v);
        steps::addCopy(attributes, &v);
    }
    // Has to wait until all ships are measured. It is evaluated for an empty collection as well.
    const float aggregate = args.measure(a, 2);
    for (const auto& m : measured) {
        // Field 0 takes the ship's own value and field 1 the aggregate. If the script averages 2,
        // 4 and 9 to 5 and asks whether field 0 exceeds field 1, only the third ship is kept.
        steps::put<float>(args.lateField(3, 0), m.second);
        steps::put<float>(args.lateField(3, 1), aggregate);
        if (args.test(a, 3))
            addHandle(r, m.first);
    }
}

// Templates appear here as finished instances, each with its id and type or order fixed, since a
// row holds a plain handler.
const steps::Binding BINDINGS[] = {
    {"RegionFromEntity", downcast<REGION_FROM_ENTITY, REGION_TYPE>},
    {"ShipFromEntity", downcast<SHIP_FROM_ENTITY, SHIP_TYPE>},
    {"EntityIsShip", entityIsShip},
    {"ShipCost", shipCost},
    {"ShipMaintenanceCost", shipMaintenanceCost},
    {"ShipDisabled", shipDisabled},
    {"AdditionalBloodAmount", additionalBloodAmount},
    {"AdditionalBloodCapacity", additionalBloodCapacity},
    {"NumHitPointsInShip", numHitPointsInShip},
    {"LifePercentOfShip", lifePercentOfShip},
    {"PercentOfProductionTimeLeft", percentOfProductionTimeLeft},
    {"CategoryOfShipIs", categoryOfShipIs},
    {"MaterialOfShipIs", materialOfShipIs},
    {"IsOrganic", isOrganic},
    {"IsDead", isDead},
    {"IsCarcass", isCarcass},
    {"IsGuardingEntity", isDoing<IS_GUARDING, GUARD_ENTITY_ORDER>},
    {"IsAttacking", isDoing<IS_ATTACKING, ATTACK_ORDER>},
    {"IsInsideRegion", isInsideRegion},
    {"IsInsideRegions", isInsideRegions},
    {"CollectionWithAddedShip", collectionWithAddedShip},
    {"CollectionWithRemovedShip", collectionWithRemovedShip},
    {"ShipBelongsToCollection", shipBelongsToCollection},
    {"ShipsFromCollection", shipsFromCollection},
    {"ShipsBelongingToParty", shipsBelongingToParty},
    {"ChooseShips", chooseShips},
    {"ChooseFromShipsBelongingToParty", chooseFromShipsBelongingToParty},
    {"ChooseShipsFromCollection", chooseShipsFromCollection},
    {"ChooseAllLiveShipsBelongingToParty", chooseAllLiveShipsBelongingToParty},
    {"OutstandingShips", outstandingShips},
    {"RegionsFromCollection", regionsFromCollection},
    {"ShipUpgraded", shipUpgraded},
};

} // namespace

// Must run before scripts can reach these handlers by name, as nothing else in the unnamed
// namespace is visible outside.
void registerShipQueryFunctions() {
    for (const steps::Binding& b : BINDINGS)
        bindGameFunction(b.name, b.handler);
}
