/*
 * Keeps the strength account of a goal and moves ships into and out of it. `refresh` sums the
 * squad's own and hostile strength once per strategist tick, and `mayEngage`, `isOutmatched` and
 * `mustRetreat` decide from those sums, so their answers are as current as the last refresh. Ships
 * come in through `addShip`, which raises `strength` at once. Ships that are also in `assigned`
 * stay with the goal through a partial `release`, and a full one lets them go too.
 */
#include "strategist/Goal.h"

#include "core/GameState.h"
#include "core/Ship.h"
#include "strategist/StrategicArea.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/EntityType.h"

int32_t Goal::nextSerial = 0;

// `order` starts as a copy of `serial`, which works because `serial` is declared before `order` in
// the class and so is initialised first.
Goal::Goal(Strategist* owner, int goalType, bool isAutomatic)
    : strategist(owner), automatic(isAutomatic), type(goalType), serial(nextSerial++), order(serial) {
    squad.goal = this;
}

Goal::~Goal() = default;

void Goal::setValues(float prio, float engage, float retreatAt, float endurance, float focusShare,
                     float minimum) {
    // The value is stored twice so that a goal can raise `priority` for a while and fall back to
    // `basePriority`, as `DefendBaseGoal::refresh` does.
    priority = basePriority = prio;
    engagement = engage;
    retreatRatio = retreatAt;
    unitEndurance = endurance;
    focus = focusShare;
    minResources = minimum;
}

void Goal::refresh() {
    const int now = strategist::tick();
    if (lastRefreshTick == now)
        return;
    lastRefreshTick = now;
    // Start value for a minimum search. It stays this large when no ship is counted below.
    weakestStrength = 1e8f;
    strength = 0.0f;
    enemyStrength = 0.0f;
    strengthEnough = false;
    keepMembers(squad.enemies, [&](const Handle&, int i) {
        Entity* e = squad.enemies.getEntity(i);
        if (e && e->getType() == EntityType::SHIP)
            enemyStrength += strategist::strengthOf(e);
        return e != nullptr;
    });
    // `engagement` is the wanted ratio of own to enemy strength: 1.5 against 200 asks for 300.
    // With 0 the enemy strength itself is asked for. `minResources` is the floor in both cases.
    requiredStrength = engagement > 0.0f ? engagement * enemyStrength : enemyStrength;
    if (!(requiredStrength > minResources))
        requiredStrength = minResources;
    // Set before the loop because its test is a strict "greater" and is not reached at all by a
    // goal without units.
    if (requiredStrength == 0.0f)
        strengthEnough = true;
    int mask = 0;
    for (int i = 0; i < squad.units.getSize(); ++i) {
        Ship* s = strategist::shipOf(squad.units.getMember(i));
        if (!s)
            continue;
        mask |= s->category;
        if (s->category != Ship::STATION && s->category != Ship::LABORATORY) {
            const float st = s->getStrength();
            strength += st;
            if (st < weakestStrength)
                weakestStrength = st;
        }
        // Tested only in this loop, so the disabled ships summed below raise `strength` without
        // making it count as enough.
        if (strength > requiredStrength)
            strengthEnough = true;
    }
    for (int i = 0; i < squad.disabled.getSize(); ++i) {
        Ship* s = strategist::shipOf(squad.disabled.getMember(i));
        if (!s)
            continue;
        mask |= s->category;
        // A disabled station counts as a flat 100 and takes no part in the search for the weakest
        // ship.
        if (s->category == Ship::STATION) {
            strength += 100.0f;
        } else {
            const float st = s->getStrength();
            strength += st;
            if (st < weakestStrength)
                weakestStrength = st;
        }
    }
    // An equality, not a bit test: one ship of another category beside the stations leaves the
    // result as it was.
    if (mask == Ship::STATION)
        strengthEnough = false;
}

void Goal::release(bool all) {
    squad.enemies.clear();
    if (all) {
        squad.returnShips(strategist);
        assigned.clear();
    } else {
        // The assigned ships leave the groups first so that `returnShips` does not hand them back.
        // `strength` is then zeroed because `addShips` counts each of them again.
        for (Group* g : {&squad.units, &squad.disabled, &squad.injured, &squad.focused, &squad.notFocused})
            g->remove(&assigned);
        squad.returnShips(strategist);
        strength = 0.0f;
        addShips(&assigned);
    }
    if (all)
        strength = 0.0f;
    engaged = false;
}

void Goal::update(Group* shipsOfParty) {
    if (!shipsOfParty)
        return;
    strategist::removeMembers(*shipsOfParty, {&squad.units, &squad.disabled, &squad.injured, &squad.focused,
                                              &squad.notFocused, &squad.stragglers, &squad.orderedThisTick,
                                              &squad.healTargets});
    strategist::removeMembers(assigned, {shipsOfParty});
}

void Goal::releaseShips(Group* ships) {
    if (!ships)
        return;
    // `assigned` is included, or the next partial release would bring these ships back. `strength`
    // keeps its value until the next refresh.
    for (Group* g :
         {&squad.units, &squad.disabled, &squad.injured, &squad.focused, &squad.notFocused, &assigned})
        g->remove(ships);
}

void Goal::getTargetPosition(float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = squad.areaValid ? squad.centre[i] : 0.0f;
}

void Goal::addShip(Entity* ship) {
    if (!ship)
        return;
    Ship* s = Ship::of(ship);
    strength += s ? s->getStrength() : 0.0f;
    strategist::addOnce(squad.units, ship->getHandle());
    squad.dirty = true;
    if (strategist && s)
        strategist->unregisterShip(s);
}

void Goal::addShipByHandle(Handle h) {
    if (Entity* e = strategist::resolve(h))
        addShip(e);
}

void Goal::assign(Entity* ship) {
    if (!ship)
        return;
    strategist::addOnce(assigned, ship->getHandle());
    addShip(ship);
}

void Goal::assignGroup(Group* ships) {
    if (!ships)
        return;
    ships->validate();
    for (int i = 0; i < ships->getSize(); ++i)
        assign(ships->getEntity(i));
}

void Goal::addShips(Group* ships) {
    if (!ships)
        return;
    ships->validate();
    // A copy: the group may be one the ships are added to.
    Group copy(*ships);
    for (int i = 0; i < copy.getSize(); ++i)
        addShip(copy.getEntity(i));
}

bool Goal::mayEngage() {
    // With `engagement` 1.5 and 200 enemy strength, 300 passes and 290 (1.45) does not. With no
    // enemy strength and a non-zero `engagement` the answer is false, so callers handle that case
    // themselves.
    if (alwaysEngaged || engagement == 0.0f ||
        (enemyStrength > 0.0f && strength / enemyStrength >= engagement)) {
        engaged = true;
        withdrawn = false;
        return true;
    }
    return false;
}

bool Goal::disengage() {
    if (alwaysEngaged)
        return false;
    engaged = false;
    return true;
}

bool Goal::retreat() {
    StrategicArea* best = nullptr;
    const int own = strategist ? strategist->party() : -1;
    if (strategist) {
        const std::vector<StrategicArea*>& areas =
            strategist->retreatAreas.empty() ? strategist->basePoints : strategist->retreatAreas;
        float least = 0.0f;
        for (StrategicArea* a : areas) {
            const float s = a->enemyStrength(own);
            // On equal values the later area wins.
            if (!best || s <= least) {
                best = a;
                least = s;
            }
        }
    }
    // Marked as withdrawn even when no area is found and no ship gets an order.
    engaged = false;
    withdrawn = true;
    if (strategist)
        strategist->resortGoals = true;
    if (!best)
        return false;
    float at[3];
    best->getPosition(at);
    strategist->scatterShips(&squad.units, at, best->getRadius(), true);
    return true;
}

bool Goal::isOutmatched() const {
    // `withdrawn` keeps a retreat from being ordered again every step. With `retreatRatio` 0.5 and
    // 300 required, a strength of 140 gives about 0.47 and counts as outmatched.
    return !withdrawn && enemyStrength > 0.0f && requiredStrength > 0.0f &&
           strength / requiredStrength < retreatRatio;
}

bool Goal::mustRetreat() const {
    return !alwaysEngaged && isOutmatched();
}

Handle Goal::firstShipInArea() {
    GameState* g = GameState::current();
    if (!squad.areaValid || !g)
        return Handle();
    Group found;
    g->shipsInRadius(&found, squad.centre, squad.radius, nullptr);
    return found.getSize() ? found.getMember(0) : Handle();
}

void Goal::saveOwn(std::vector<int32_t>&) const {}

bool Goal::loadOwn(const std::vector<int32_t>&, std::size_t&) {
    return true;
}

void Goal::ownGroups(std::vector<Group*>&) {}
