/*
 * Keeps a squad's ship lists in step with the world and turns them into orders for special
 * weapons, feeding and dodging. An update resolves the stored handles, moves ships between the
 * units, disabled and injured lists, thins the enemies, and rebuilds the flags and strength
 * totals. The order-giving methods then read those flags, so they work on the state of the last
 * update. Orders go out through the goal's strategist, and without one most of them do nothing.
 * Ships given an order are marked, and targets already served are remembered in target sets, so
 * that later passes do not spend a second ship on the same job.
 */
#include "strategist/Squad.h"

#include "entities/Region.h"
#include "core/Weapon.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "core/GameState.h"
#include "core/MatchFilters.h"
#include "shipai/ShipScript.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "strategist/Goal.h"
#include "strategist/SquadTools.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/EntityType.h"

#include <cmath>
#include <cstring>

using namespace squadtools;

namespace squadtools {

// A null ship reads as having no order, so the result of a failed lookup can be passed straight
// in.
int32_t orderOf(const Ship* s) {
    return s ? s->publishedOrder.code : NONE;
}

bool firesSpecial(int32_t code) {
    return code == FIRE_SPECIAL_AT_ENTITY || code == FIRE_SPECIAL_AT_LOCATION ||
           code == FIRE_SPECIAL_NO_TARGET;
}

// For orders other than the two plain moves this returns false and leaves out untouched.
bool destinationOf(const Ship* s, float out[3]) {
    const int32_t code = orderOf(s);
    if (code != MOVE_TO_LOCATION && code != SLOW_MOVE)
        return false;
    // The argument slots are copied as raw bytes, because for these orders the first three hold
    // the coordinates' float bits.
    std::memcpy(out, s->publishedOrder.arguments, 3 * sizeof(float));
    return true;
}

// The configured number of weapons is capped at the size of the per-ship arrays, so loops over
// slots() cannot index past them.
int slots() {
    const int n = Attribute::getNumWeapons();
    return n < Attribute::MAX_WEAPONS ? n : int(Attribute::MAX_WEAPONS);
}

// A negative weaponType counts weapons of every type; a null ship gives 0.
int weaponCount(const Ship* s, int weaponType) {
    int n = 0;
    for (int w = 0; s && w < slots(); ++w)
        if (s->weaponRecords[w].present &&
            (weaponType < 0 || int(s->weaponBlocks[w].value(Weapon::WEAPON_TYPE)) == weaponType))
            ++n;
    return n;
}

// Returns the slot's weapon block if it could fire now, otherwise null, which also covers a null
// ship, a bad slot and an absent weapon.
const Weapon* usableSpecial(const Ship* s, int slot) {
    if (!s || slot < 0 || slot >= slots() || !s->weaponRecords[slot].present)
        return nullptr;
    const Weapon& w = s->weaponBlocks[slot];
    if (int(w.value(Weapon::WEAPON_TYPE)) != 2 || w.workTime > 0.0f)
        return nullptr;
    // A ship with zero heat may fire whatever the weapon adds. Otherwise the sum must stay below
    // 100: at heat 40 a weapon heating by 59 passes, while one heating by 60 is refused.
    if (s->heat != 0.0f && !(s->heat + w.value(Weapon::HEATING) < 100.0f))
        return nullptr;
    return &w;
}

// A null ship or one without maximum hit points gives 0, so update treats such a unit as injured.
float hitRatio(const Ship* s) {
    return s && s->maxHitPoints > 0.0f ? s->hitPoints / s->maxHitPoints : 0.0f;
}

bool projectilesAt(const Ship* s) {
    return s && s->incomingProjectiles.getSize() > 0;
}

float speedOf(Entity* e) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (e)
        e->getVelocity(v, 2);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The result is squared, so callers compare it with range * range. Neither entity may be null.
float distanceSq(Entity* a, Entity* b) {
    float p[3], q[3];
    a->getPosition(p, 2);
    b->getPosition(q, 2);
    const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace squadtools

namespace {

// Without a framework the length is 0, so quietTime stands still.
float tickLength() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

// With no current game state nobody counts as hostile.
bool hostileTo(int party, Entity* e) {
    GameState* g = GameState::current();
    return g && g->attitude(party, e) == Player::HOSTILE;
}

bool safeFor(const Ship* s, int party) {
    const Ship::SafetyEntry& e = s->safetyFrom(party);
    return e.set && e.flag;
}

// An endurance of -1 on the goal, or no goal at all, means the default of 0.7. The value is the
// hit point ratio at or below which update lists a unit as injured.
float endurance(const Goal* g) {
    return !g || g->unitEndurance == -1.0f ? 0.7f : g->unitEndurance;
}

// Height counts here although setArea puts the centre at height 0, so a ship far above the middle
// can be outside. A ship exactly on the radius is inside.
bool outside(const Squad& q, Entity* e) {
    float p[3];
    e->getPosition(p, 2);
    const float dx = p[0] - q.centre[0], dy = p[1] - q.centre[1], dz = p[2] - q.centre[2];
    return dx * dx + dy * dy + dz * dz > q.radius * q.radius;
}

int evaluate(int slot, Entity* shooter, Handle target) {
    return Attribute::evaluateWeaponOnTarget(slot, target, shooter->getHandle(), nullptr, 0);
}

} // namespace

Strategist* Squad::strategist() const {
    return goal ? goal->strategist : nullptr;
}

bool Squad::myTurn() const {
    Strategist* s = strategist();
    return s && s->myTurn;
}

// The -1 given without a strategist matters in update: members are kept only if their player
// equals this number.
int Squad::party() const {
    Strategist* s = strategist();
    return s ? s->party() : -1;
}

void Squad::markOrdered(Handle h) {
    strategist::addOnce(orderedThisTick, h);
}

// With a null strategist nothing is registered, but the lists are still emptied. Registration has
// to come first, since the loop after it wipes all the groups, the rally group and the dead
// included.
void Squad::returnShips(Strategist* s) {
    if (s)
        for (Group* g : {&units, &disabled, &focused, &notFocused, &injured})
            s->registerShips(g);
    for (int i = 0; i < NUM_GROUPS; ++i)
        group(i).clear();
    dirty = true;
}

// Rebuilds lists, flags and totals, and returns false if that was already done this tick. The
// order of passes matters: disabled and injured ships may return to units, which is walked after
// them, so they are counted in the same run.
bool Squad::update(bool force) {
    const bool wasDirty = dirty;
    dirty = false;
    const int now = strategist::tick();
    if (!force && !wasDirty && lastUpdateTick == now)
        return false;
    // A forced or dirty run is stamped one tick back so that it does not use up the regular one.
    // On tick 50 a forced run stores 49; the next plain call still runs and stores 50; a third
    // returns false.
    lastUpdateTick = force || wasDirty ? now - 1 : now;
    flags = 0;
    memberCategories = 0;
    squadStrength = 0.0f;
    const int own = party();
    const bool turn = myTurn();
    deferred.clear();
    int deferredCategories = 0;

    // The callback's result decides whether the member stays: false drops it, after it has been
    // put on another list where needed.
    keepMembers(disabled, [&](const Handle& h, int) {
        Entity* e = strategist::resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || e->getPlayer() != own)
            return false;
        if (s->isDead) {
            strategist::addOnce(dead, h);
            return false;
        }
        if (s->disabled) {
            s->tacticalFlags = 0;
            memberCategories |= s->category;
            squadStrength += s->getStrength();
            return true;
        }
        strategist::addOnce(units, h);
        return false;
    });
    const float u = endurance(goal);
    // A wounded ship stays in units as well; injured is an extra mark on it. It loses the mark
    // above the endurance ratio and gains it at or below, so a ratio of exactly 0.7 with the
    // default counts as injured in both passes.
    keepMembers(injured, [&](const Handle& h, int) {
        Entity* e = strategist::resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || e->getPlayer() != own || s->isDead)
            return false;
        s->tacticalFlags = 0;
        if (hitRatio(s) > u) {
            strategist::addOnce(units, h);
            return false;
        }
        return true;
    });
    idleCount = 0;
    underAttackCount = 0;
    int unarmed = 0;
    // On other ticks the old stragglers stay listed, even those that are back inside. Their
    // OUT_OF_AREA bit is renewed on each run, so the bit is the fresher of the two.
    if (turn || force || wasDirty)
        stragglers.clear();
    keepMembers(units, [&](const Handle& h, int) {
        Entity* e = strategist::resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || e->getPlayer() != own)
            return false;
        s->tacticalFlags = 0;
        if (s->isDead) {
            strategist::addOnce(dead, h);
            return false;
        }
        memberCategories |= s->category;
        // The disabled list has already been walked, so this ship's strength is missing from the
        // total until the next run, while its category is already in.
        if (s->disabled) {
            strategist::addOnce(disabled, h);
            return false;
        }
        if (hitRatio(s) <= u)
            strategist::addOnce(injured, h);
        if (orderOf(s) == NONE)
            ++idleCount;
        if (s->isUnderAttack())
            ++underAttackCount;
        if (weaponCount(s, -1) == 0)
            ++unarmed;
        if (areaValid && outside(*this, e)) {
            strategist::addOnce(stragglers, h);
            s->tacticalFlags |= OUT_OF_AREA;
        }
        if (projectilesAt(s))
            flags |= PROJECTILES;
        if (orderOf(s) == HARVEST)
            flags |= HARVESTING;
        squadStrength += s->getStrength();
        return true;
    });
    focusedStrength = 0.0f;
    // Focused and notFocused may hold nothing that is not in units, so a ship that was just
    // disabled or lost leaves them here.
    keepMembers(focused, [&](const Handle& h, int) {
        if (!units.contains(h))
            return false;
        focusedStrength += strategist::strengthOf(strategist::resolve(h));
        return true;
    });
    keepMembers(notFocused, [&](const Handle& h, int) { return units.contains(h); });

    enemyCategories = 0;
    Strategist* st = strategist();
    // Enemies that are not ships stay for as long as they are visible; the tests further down
    // apply to ships.
    keepMembers(enemies, [&](const Handle& h, int) {
        Entity* e = strategist::resolve(h);
        if (!e || !(e->getVisibility(own) > 0.0f))
            return false;
        Ship* s = (e->getType() & EntityType::SHIP) ? Ship::of(e) : nullptr;
        if (!s)
            return true;
        if (s->isDead) {
            strategist::addOnce(dead, h);
            return false;
        }
        // The area test runs only on the strategist's turn, so between turns an enemy that leaves
        // the area stays on the list.
        if (safeFor(s, own) || s->lifeState != Ship::COMPLETE || (!includeNonHostile && !hostileTo(own, e)) ||
            (areaValid && turn && outside(*this, e)))
            return false;
        // While an object is being attacked, unarmed ships other than the object itself are set
        // aside. They come back below only if nothing else is left to fight.
        if (mode == ATTACK_OBJECT && weaponCount(s, -1) == 0 && !(h == object)) {
            strategist::addOnce(deferred, h);
            deferredCategories |= s->category;
            return false;
        }
        enemyCategories |= s->category;
        bool forbidden = false;
        // Once one forbidden region is found to contain the ship the search stops. This too is
        // done only on the strategist's turn.
        if (turn && st)
            for (int r = 0; r < st->forbiddenTargetingAreas.getSize() && !forbidden; ++r)
                if (Entity* region = st->forbiddenTargetingAreas.getEntity(r)) {
                    region->pollEvent(84, nullptr, nullptr);
                    if (Region* rg = Region::of(region))
                        forbidden = rg->inside.contains(h);
                }
        return !forbidden;
    });
    if (enemies.getSize() > 0) {
        flags |= ENEMIES;
        quietTime = 0.0f;
    } else if (deferred.getSize() == 0) {
        // Quiet means that neither armed nor deferred enemies remain. The time adds up by one tick
        // length per run that gets here, and any enemy resets it to 0.
        flags |= QUIET;
        quietTime += tickLength();
    } else {
        // With two unarmed ships deferred and no other enemy, those two become the enemy list and
        // the squad is not quiet.
        enemies.set(&deferred);
        enemyCategories |= deferredCategories;
        flags |= ENEMIES;
        quietTime = 0.0f;
    }
    deferred.clear();
    // An empty squad passes this test too, as 0 equals 0, so UNARMED can appear together with
    // EMPTY or ONLY_DISABLED.
    if (unarmed == units.getSize())
        flags |= UNARMED;
    if (units.getSize() == 0)
        flags |= disabled.getSize() > 0 ? ONLY_DISABLED : EMPTY;
    if (underAttackCount > 0)
        flags |= UNDER_ATTACK;
    if (areaValid && stragglers.getSize() > 0)
        flags |= STRAGGLERS;
    return true;
}

// A null point means the origin. The height is always dropped, and setting dirty makes the next
// update judge the members against the new area even within the same tick.
void Squad::setArea(const float* point, float r) {
    for (int i = 0; i < 3; ++i)
        centre[i] = point ? point[i] : 0.0f;
    centre[1] = 0.0f;
    radius = r;
    areaValid = true;
    dirty = true;
}

void Squad::addUnit(Handle h) {
    strategist::addOnce(units, h);
    dirty = true;
}

void Squad::addUnits(const Group& g) {
    strategist::addOnce(units, g);
    dirty = true;
}

// Flags, totals and dirty stay as they are, so the strength still includes the ship until update
// next runs.
void Squad::removeMember(Handle h) {
    for (Group* g : {&units, &disabled, &injured, &focused, &notFocused})
        g->remove(h, true);
}

// Unlike removeMember this also reaches stragglers, order marks and target sets, and it makes the
// next update recount.
void Squad::removeShip(Handle h) {
    for (Group* g : {&units, &disabled, &focused, &notFocused, &injured, &stragglers, &orderedThisTick,
                     &healTargets, &weaponTargets, &supportTargets})
        g->remove(h, true);
    dirty = true;
}

// All five lists land in the other squad's units; its next update sorts out the disabled and
// injured again. The focused split is lost, and this squad forgets its enemies and target sets
// too.
void Squad::moveMembersTo(Squad& other) {
    for (Group* g : {&units, &disabled, &focused, &notFocused, &injured})
        other.addUnits(*g);
    clearGroups();
}

// The rally group and the dead survive this, whereas returnShips clears them as well.
void Squad::clearGroups() {
    for (Group* g :
         {&units, &disabled, &focused, &notFocused, &enemies, &injured, &stragglers, &orderedThisTick})
        g->clear();
    clearTargetSets();
    dirty = true;
}

// A target in one of these sets is passed over by the method that filled it, so clearing them is
// what allows it to be served again.
void Squad::clearTargetSets() {
    for (Group* g : {&healTargets, &behaviourTargets, &weaponTargets, &supportTargets})
        g->clear();
}

// Without a given point the search is centred on the first unit. If that unit cannot be resolved,
// or there is no game state, the previous enemies stay as they were.
void Squad::gatherEnemies(float r, int forParty, const float* at) {
    float c[3];
    if (at) {
        std::memcpy(c, at, sizeof c);
    } else {
        Entity* first = units.getSize() ? strategist::resolve(units.getMember(0)) : nullptr;
        if (!first)
            return;
        first->getPosition(c, 2);
    }
    GameState* g = GameState::current();
    if (!g)
        return;
    // Visible to the party.
    struct Seen : Filter {
        int party;
        bool test(Entity* e) override { return e->getVisibility(party) > 0.0f; }
    } seen;
    seen.party = forParty;
    g->shipsInRadius(&enemies, c, r, &seen);
    // Ships with invaders aboard are left out. Creation and growth are the life states excluded
    // here, while update insists on COMPLETE, so it may thin this list further.
    keepMembers(enemies, [&](const Handle& h, int) {
        Entity* e = strategist::resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        return s && hostileTo(forParty, e) && !s->isDead && s->invasion.invaders.getSize() == 0 &&
               !safeFor(s, forParty) && s->lifeState != Ship::BEING_CREATED && s->lifeState != Ship::GROWING;
    });
}

bool Squad::gatherAt(Strategist* s, Group* group, Entity* around, bool force) {
    if (!around) {
        if (rallyGroup.getSize() == 0)
            return false;
        const Handle first = rallyGroup.getMember(0);
        around = strategist::resolve(first);
        if (around) {
            // The chosen member goes to the back of the rally group, so repeated calls without a
            // given entity take turns among its members.
            rallyGroup.remove(first, false);
            rallyGroup.add(first);
        }
    }
    if (!around || !s)
        return false;
    s->scatterAround(group, around, force);
    return true;
}

void Squad::reportThreats(Group* group) {
    Strategist* s = strategist();
    if (!group || !s || s->mode != Strategist::STRATEGIST)
        return;
    s->addThreats(group);
}

// Relies on the flags of the last update: in a quiet squad, or for a ship out of the area, any
// damage is reason enough to feed.
void Squad::feedInjured() {
    Strategist* s = strategist();
    if (!s || s->mode != Strategist::STRATEGIST || ShipScript::deadShips().getSize() == 0)
        return;
    const float u = endurance(goal);
    for (int i = 0; i < units.getSize(); ++i) {
        Entity* e = units.getEntity(i);
        Ship* sh = e ? Ship::of(e) : nullptr;
        if (!sh || sh->category != Ship::FIGHTER || !sh->isOrganic || orderOf(sh) == HARVEST)
            continue;
        const float ratio = hitRatio(sh);
        // With an endurance of 0.7, a ship at 60 of 100 hit points always looks for food, while
        // one at 90 does so only when the squad is quiet or the ship has strayed.
        const bool hungry = ratio < u || (sh->hitPoints < sh->maxHitPoints &&
                                          ((sh->tacticalFlags & OUT_OF_AREA) || (flags & QUIET)));
        if (!hungry)
            continue;
        const Handle food = findFood(e, false);
        if (food.isDummy())
            continue;
        s->orderHarvest(e, food, -1);
        // Update sets this flag from orders already published, so it is raised here at once for
        // code that runs before the next update.
        flags |= HARVESTING;
        markOrdered(e->getHandle());
    }
}

// Returns the nearest carcass within 1000 that still holds something, or a dummy handle. Entries
// that are no longer dead ships are pruned from ShipScript's own list on the way.
Handle Squad::findFood(Entity* ship, bool checkThreat) {
    Group& carcasses = ShipScript::deadShips();
    keepMembers(carcasses, [](const Handle& h, int) {
        Ship* c = strategist::shipOf(h);
        return c && c->isDead;
    });
    Handle best;
    // Starts above the 1000 limit, so the first acceptable carcass always wins over it.
    float bestDistance = 10000.0f;
    float at[3];
    ship->getPosition(at, 2);
    for (int i = 0; i < carcasses.getSize(); ++i) {
        Entity* e = carcasses.getEntity(i);
        Ship* c = e ? Ship::of(e) : nullptr;
        if (!c)
            continue;
        float p[3];
        e->getPosition(p, 2);
        const float d = strategist::distance(at, p);
        if (d > 1000.0f)
            continue;
        const bool holds = c->blood > 0.0f || (c->genes && c->genes->getSize() > 0) ||
                           (c->inventory && c->inventory->getSize() > 0);
        if (!holds)
            continue;
        // Food inside the squad's area skips the threat check unless the caller asks for it.
        // Elsewhere, hostile strength above 100 within 500 of the carcass rules it out; exactly
        // 100 is still accepted.
        if ((checkThreat || !areaValid || outside(*this, e)) &&
            hostileStrengthNear(ship->getPlayer(), p, 500.0f) > 100.0f)
            continue;
        if (d < bestDistance) {
            bestDistance = d;
            best = e->getHandle();
        }
    }
    return best;
}

// Growing ships count here, unlike in gatherEnemies; those being created do not. Without a game
// state the sum is 0.
float Squad::hostileStrengthNear(int forParty, const float* point, float r) {
    GameState* g = GameState::current();
    if (!g)
        return 0.0f;
    // Summed in the list's order, as a group of them would be.
    float sum = 0.0f;
    g->forShipsInRadius(point, r, [&](Entity* e) {
        Ship* s = Ship::of(e);
        if (s && !s->isDead && hostileTo(forParty, e) && s->lifeState != Ship::BEING_CREATED)
            sum += s->getStrength();
    });
    return sum;
}

// The common gate for special weapon users: it refuses ships already firing one, strays, and ships
// already ordered. With checkHarvest, harvesting and invading ships are left to their work as
// well.
bool Squad::specialShooter(Entity* e, bool checkHarvest) const {
    Ship* s = e ? Ship::of(e) : nullptr;
    if (!s || weaponCount(s, 2) == 0)
        return false;
    const int32_t code = orderOf(s);
    if (firesSpecial(code) || (checkHarvest && (code == HARVEST || code == INVADE)))
        return false;
    if ((flags & STRAGGLERS) && (s->tacticalFlags & OUT_OF_AREA))
        return false;
    return !ordered(e->getHandle());
}

// Gives each slow enough ship at most one shot at a member whose modifier balance is negative. The
// shooter is not skipped as a target, so whether it may pick itself rests with the weapon
// evaluation.
void Squad::supportOwn(Group& own) {
    Strategist* st = strategist();
    for (int i = 0; st && i < own.getSize(); ++i) {
        Entity* e = own.getEntity(i);
        if (!specialShooter(e, true) || speedOf(e) > 10.0f)
            continue;
        Ship* s = Ship::of(e);
        bool done = false;
        for (int w = 0; w < slots() && !done; ++w) {
            const Weapon* block = usableSpecial(s, w);
            if (!block || !(int(block->value(Weapon::EFFECT_ON_WEAPONS)) & 8))
                continue;
            for (int t = 0; t < own.getSize() && !done; ++t) {
                const Handle th = own.getMember(t);
                Ship* target = strategist::shipOf(th);
                if (!target || supportTargets.contains(th) ||
                    evaluate(w, e, th) == Attribute::NOT_APPLICABLE || !(target->modifierMarks.balance < 0))
                    continue;
                st->orderFireSpecialAt(e, w, th, -1);
                supportTargets.add(th);
                markOrdered(e->getHandle());
                done = true;
            }
        }
    }
}

// Stations first try a weapon that affects behaviour on the first suitable threat in range, and
// fall back on their best-scoring other special. The caller's threats group is thinned on the way.
void Squad::protectStations(Group& own, Group& threats) {
    Strategist* st = strategist();
    if (!st)
        return;
    for (int i = 0; i < own.getSize(); ++i) {
        Entity* e = own.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->category != Ship::STATION || !specialShooter(e, true) || speedOf(e) > 10.0f)
            continue;
        bool done = false;
        for (int w = 0; w < slots() && !done; ++w) {
            const Weapon* block = usableSpecial(s, w);
            if (!block || !(int(block->value(Weapon::EFFECT_ON_BEHAVIOR)) & 2))
                continue;
            const float range = block->value(Weapon::MAX_RANGE);
            // The index moves on only after the removal check, because removing a member puts
            // another one in the same place.
            for (int t = 0; t < threats.getSize() && !done;) {
                const Handle th = threats.getMember(t);
                Entity* te = strategist::resolve(th);
                Ship* ts = te ? Ship::of(te) : nullptr;
                if (!te || te == e || (ts && ts->isDead)) {
                    threats.remove(th, true);
                    continue;
                }
                ++t;
                if ((ts && ts->invasion.beingInvaded) || behaviourTargets.contains(th) ||
                    evaluate(w, e, th) == Attribute::NOT_APPLICABLE || !(distanceSq(e, te) < range * range))
                    continue;
                st->orderFireSpecialAt(e, w, th, -1);
                behaviourTargets.add(th);
                markOrdered(e->getHandle());
                done = true;
            }
        }
        if (done)
            continue;
        for (int w = 0; w < slots() && !done; ++w) {
            const Weapon* block = usableSpecial(s, w);
            // Skips weapons whose sole effect is the one supportOwn uses. A value of 9, which has
            // that bit and another, still passes.
            if (!block || int(block->value(Weapon::EFFECT_ON_WEAPONS)) == 8)
                continue;
            const float range = block->value(Weapon::MAX_RANGE);
            Handle winner;
            int best = -1;
            keepMembers(threats, [&](const Handle& th, int) {
                Entity* te = strategist::resolve(th);
                Ship* ts = te ? Ship::of(te) : nullptr;
                // Threats that are not ships are dropped here, although the first pass may fire at
                // them.
                if (!ts || te == e || ts->isDead)
                    return false;
                if (ts->specialClaim.slot >= 0 || ts->invasion.beingInvaded ||
                    !(distanceSq(e, te) < range * range))
                    return true;
                const int v = evaluate(w, e, th);
                // Scores of -1 or less never win, and a tie keeps the earlier threat: with 2, 5, 5
                // the second one is chosen.
                if (v > -1 && v > best) {
                    best = v;
                    winner = th;
                }
                return true;
            });
            if (winner.isDummy())
                continue;
            // Such a weapon is ordered without a target, yet it still needed a winner within range
            // to be fired at all.
            if (int(block->value(Weapon::TARGET_TYPE)) == 0) {
                st->orderFireSpecial(e, w, -1);
            } else {
                st->orderFireSpecialAt(e, w, winner, -1);
                if (Ship* ws = strategist::shipOf(winner)) {
                    // The claim makes other stations pass this threat over in their own search,
                    // which skips ships with a slot of 0 or more.
                    ws->specialClaim.slot = w;
                    ws->specialClaim.time = 0.0f;
                }
            }
            s->specialClaim.lastSlot = w;
            s->specialClaim.lastTick = strategist::tick();
            done = true;
        }
    }
}

// Covers threatened ships with special weapons and lets the rest dodge only when no ready covering
// weapon is left over. Harvesting and invading ships may shoot too, as the harvest check is off.
void Squad::defendAgainstProjectiles(Group& own, Group& threatened) {
    Strategist* st = strategist();
    if (!st)
        return;
    // Needs cover: projectiles are on the way, no cover is marked on the ship, and no shooter has
    // been given to it yet.
    auto uncovered = [&](Ship* s, Handle h) {
        return s && projectilesAt(s) && !(s->modifierMarks.flags & 1) && !weaponTargets.contains(h);
    };
    int n = 0;
    keepMembers(threatened, [&](const Handle& h, int) {
        Entity* e = strategist::resolve(h);
        if (!e)
            return false;
        if (uncovered(Ship::of(e), h))
            ++n;
        return true;
    });
    int usable = 0;
    for (int i = 0; i < own.getSize(); ++i) {
        Entity* e = own.getEntity(i);
        if (!specialShooter(e, false))
            continue;
        Ship* s = Ship::of(e);
        bool done = false;
        for (int w = 0; w < slots() && !done; ++w) {
            const Weapon* block = usableSpecial(s, w);
            if (!block || !(int(block->value(Weapon::EFFECT_ON_WEAPONS)) & 1))
                continue;
            ++usable;
            for (int t = 0; t < threatened.getSize() && !done; ++t) {
                const Handle th = threatened.getMember(t);
                Entity* te = strategist::resolve(th);
                Ship* ts = te ? Ship::of(te) : nullptr;
                if (!uncovered(ts, th) || evaluate(w, e, th) == Attribute::NOT_APPLICABLE)
                    continue;
                bool close = false;
                // Measured from the target's centre, so its radius is added: at radius 80 a
                // projectile within 580 justifies the shot.
                const float reach = te->getRadius() + 500.0f;
                for (int p = 0; p < ts->incomingProjectiles.getSize() && !close; ++p)
                    if (Entity* pe = ts->incomingProjectiles.getEntity(p))
                        close = distanceSq(pe, te) <= reach * reach;
                if (!close)
                    continue;
                st->orderFireSpecialAt(e, w, th, -1);
                weaponTargets.add(th);
                markOrdered(e->getHandle());
                --n;
                --usable;
                done = true;
            }
        }
    }
    // With three ships in need and two weapons fired, n is 1 and usable 0, so the squad dodges. A
    // third weapon that found no target in reach leaves usable at 1 and prevents it.
    if (n > 0 && usable == 0)
        dodgeProjectiles(own);
}

// Needs the QUIET flag, so nobody dodges while enemies are listed. Ships that are attacking,
// firing specials, harvesting, invading or docking keep their orders.
void Squad::dodgeProjectiles(Group& own) {
    Strategist* st = strategist();
    if (!st || !(flags & QUIET))
        return;
    for (int i = 0; i < own.getSize(); ++i) {
        Entity* e = own.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || (s->tacticalFlags & OUT_OF_AREA))
            continue;
        const int32_t code = orderOf(s);
        if (code == ATTACK || firesSpecial(code) || code == HARVEST || code == INVADE || code == DOCK ||
            !projectilesAt(s) || (s->modifierMarks.flags & 1) || weaponTargets.contains(e->getHandle()) ||
            ordered(e->getHandle()))
            continue;
        float p[3];
        e->getPosition(p, 1);
        float forward[3] = {0.0f, 0.0f, 1.0f};
        if (const Quaternion* q = e->getOrientation(1))
            q->rotateVector(forward);
        float sum[3] = {0.0f, 0.0f, 0.0f};
        int count = 0;
        for (int k = 0; k < s->incomingProjectiles.getSize(); ++k) {
            Entity* pe = s->incomingProjectiles.getEntity(k);
            if (!pe)
                continue;
            float q0[3], q1[3];
            pe->getPosition(q0, 0);
            pe->getPosition(q1, 1);
            // The difference between the projectile's two positions gives its flight direction. If
            // they are equal there is no direction, and the test below skips it before the
            // division.
            float d[3] = {q1[0] - q0[0], q1[1] - q0[1], q1[2] - q0[2]};
            const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const float far = strategist::distance(p, q0);
            if (!(far < 1000.0f) || !(dl > 0.0f))
                continue;
            for (float& c : d)
                c /= dl;
            // d x (0, 1, 0), flattened.
            float n[3] = {-d[2], 0.0f, d[0]};
            const float nl = std::sqrt(n[0] * n[0] + n[2] * n[2]);
            // A projectile flying straight up or down has no sideways direction in the plane and
            // is ignored.
            if (!(nl > 0.0f))
                continue;
            n[0] /= nl;
            n[2] /= nl;
            // The sideways vector is turned to point away from the ship's nose, because the scale
            // below is negative and turns it round again.
            if (n[0] * forward[0] + n[2] * forward[2] > 0.0f) {
                n[0] = -n[0];
                n[2] = -n[2];
            }
            // Closer projectiles push harder: at 200 the scale is -200, at 800 it is -50. For
            // flight along x and a ship facing +z, the vector is (0, 0, -1), so at 200 the push is
            // 200 towards +z.
            const float scale = (far - 1000.0f) / 4.0f;
            sum[0] += n[0] * scale;
            sum[2] += n[2] * scale;
            ++count;
        }
        if (count == 0)
            continue;
        // The pushes are averaged, so many projectiles do not throw the ship further than one
        // would, and its height is kept.
        const float to[3] = {p[0] + sum[0] / float(count), p[1], p[2] + sum[2] / float(count)};
        if (ShipScript* script = ShipScript::of(e)) {
            float next[3];
            // If the script has no next move point, next must not be used and the present position
            // is passed instead.
            st->orderMoveTo(e, script->getNextMovePoint(next) ? next : p, -1, true);
            st->orderMoveTo(e, to, -1, false);
        }
        markOrdered(e->getHandle());
    }
}

// The order defines the indices, and one out of range yields units. A group added to NUM_GROUPS
// needs an entry here, or returnShips would reach a null pointer.
Group& Squad::group(int i) {
    Group* all[NUM_GROUPS] = {&rallyGroup,    &stragglers,      &units,       &disabled,
                              &focused,       &notFocused,      &enemies,     &dead,
                              &injured,       &orderedThisTick, &healTargets, &behaviourTargets,
                              &weaponTargets, &supportTargets};
    return *all[i >= 0 && i < NUM_GROUPS ? i : 2];
}
