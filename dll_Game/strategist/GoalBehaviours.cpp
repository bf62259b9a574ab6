// What the fighting goals do on their steps: destroy and defend objects,
// regions and bases, move with attack, patrol and help other parties.
#include "strategist/Goals.h"

#include "entities/Region.h"
#include "core/Solid.h"
#include "foundation/FormattedLine.h"
#include "foundation/Random.h"
#include "foundation/math/GeomRoutines.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/MatchFilters.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "strategist/SquadTools.h"
#include "strategist/StrategicArea.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cmath>

using namespace squadtools;

namespace {

// False without a strategist, so code behind a passed check can use `strategist` without testing
// it.
bool turn(Goal* g) {
    return g->strategist && g->strategist->myTurn;
}

// Zero without a framework, which leaves the timers that use it standing still.
float tickLength() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

Random* generator() {
    return Framework::framework ? Framework::framework->random : nullptr;
}

void positionOf(Entity* e, float out[3]) {
    e->getPosition(out, 1);
}

// The centre of the resolving units' box.
bool unitsCentre(Squad& q, float out[3]) {
    float lo[3], hi[3];
    return q.units.calcBoundingBox(1, lo, hi, out);
}

// `out` is emptied before the match is looked up, so the caller gets an empty group rather than an
// old one when there is no match.
void enemiesNear(Goal* g, const float* at, float r, Group& out) {
    out.clear();
    GameState* match = GameState::current();
    if (!match)
        return;
    HostileFilter hostile(g->strategist ? g->strategist->party() : -1);
    match->shipsInRadius(&out, at, r, &hostile);
}

// The refresh once more on this tick.
void refreshNow(Goal* g) {
    // `Goal::refresh` does nothing when `lastRefreshTick` is the current tick. Moving it back by
    // one lets the sums be taken again after the enemies have changed within the tick.
    --g->lastRefreshTick;
    g->refresh();
}

void removeRegion(Handle region) {
    if (Entity* e = strategist::resolve(region))
        e->setState(Entity::DEAD);
}

// The release of a goal over stations: stations stay; the anchor returns.
void releaseKeeping(Goal* g, Handle anchor, bool all) {
    // The stored categories are tested first, then counted again from the units that still
    // resolve. Only when both name nothing but stations is the release skipped; a squad without
    // resolving units gives 0 and is released.
    if (g->squad.memberCategories == Ship::STATION) {
        int mask = 0;
        for (int i = 0; i < g->squad.units.getSize(); ++i)
            if (Ship* s = strategist::shipOf(g->squad.units.getMember(i)))
                mask |= s->category;
        if (mask == Ship::STATION)
            return;
    }
    // The qualified call runs the base version. A virtual call would come back here through the
    // overriding `release` and never end.
    g->Goal::release(all);
    // The base release has let the anchor go along with the others, so it is put back and its
    // strength counted again.
    if (Entity* e = strategist::resolve(anchor)) {
        g->squad.addUnit(e->getHandle());
        g->strength += strategist::strengthOf(e);
    }
}

// A group on its way meets enemies near its centre: it fights them there.
bool engagedOnTheWay(Goal* g, Squad& squad, float* centre, float radius, bool& moving) {
    unitsCentre(squad, centre);
    enemiesNear(g, centre, radius, squad.enemies);
    if (squad.enemies.getSize() == 0)
        return false;
    // The area is moved from the travel target onto the group itself, so that the following steps
    // fight here. The refresh then counts the enemies just found, and clearing `moving` sends the
    // next step into the caller's fighting branch.
    squad.setArea(centre, radius);
    squad.update(false);
    refreshNow(g);
    moving = false;
    return true;
}

// Stragglers are called in, or the group drifts on at its slow speed.
void keepTogether(Squad& squad, float slowSpeed) {
    if (slowSpeed == 0.0f)
        squad.recallStragglers();
    else
        squad.driftInArea(squad.units, slowSpeed);
}

// The fight where the group stands; once it is quiet the group moves on to
// the point.
void fightThenMoveOn(Goal* g, Squad& squad, const float* point, float radius, bool& moving) {
    squad.scanArea();
    squad.recallStragglers();
    // Tested before the quiet flag, so a squad with no ships left ends the goal instead of being
    // sent on.
    if (squad.flags & Squad::EMPTY) {
        g->finished = true;
        return;
    }
    if (squad.flags & Squad::QUIET) {
        // Puts the area back on the travel target, which the fight had replaced with the group's
        // own position. The step ends here without fighting.
        squad.setArea(point, radius);
        squad.update(false);
        moving = true;
        return;
    }
    squad.fight();
}

} // namespace

// ---- destroy an object ----

void DestroyObjectGoal::refresh() {
    Goal::refresh();
    // Zero means that neither enemies nor a minimum ask for any strength, so the need is derived
    // from the target itself.
    if (requiredStrength != 0.0f)
        return;
    Entity* e = strategist::resolve(target);
    if (e && (e->getType() & EntityType::SOLID)) {
        Solid* solid = dynamic_cast<Solid*>(e->getSpecific());
        // A tenth of the hit points: a target with 5000 asks for 500.
        requiredStrength = (solid ? solid->hitPoints : 0.0f) / 10.0f;
        // The squad must manage without its weakest ship. With 500 required, a strength of 600 and
        // a weakest ship of 150 leave 450, which is not enough. The base refresh had set the flag
        // to true because nothing was required then.
        if (strength - weakestStrength < requiredStrength)
            strengthEnough = false;
    } else {
        requiredStrength = basePriority * 10.0f;
    }
}

void DestroyObjectGoal::execute() {
    if (!turn(this))
        return;
    Entity* e = strategist::resolve(target);
    Ship* s = e ? Ship::of(e) : nullptr;
    if (!e || (s && s->isDead)) {
        finished = true;
        return;
    }
    float at[3];
    positionOf(e, at);
    // The area follows a moving target on each turn and keeps its radius.
    squad.setArea(at, squad.radius);
    if (++counter >= 1) {
        counter = 0;
        squad.scanArea();
    }
    squad.update(false);
    if (mustRetreat()) {
        retreat();
        if (automatic && abandonable)
            finished = true;
        return;
    }
    // After the test above this can only hold for a goal with `alwaysEngaged`, which `mustRetreat`
    // exempts. An automatic goal that may be abandoned gives up even then.
    if (isOutmatched() && automatic && abandonable) {
        retreat();
        finished = true;
        return;
    }
    if (!engaged && !mayEngage()) {
        // `mayEngage` also fails when there is no enemy strength to compare with. An undefended
        // target is attacked all the same, so the two flags are set by hand as `mayEngage` would
        // set them.
        if (enemyStrength != 0.0f) {
            squad.standBy();
            return;
        }
        engaged = true;
        withdrawn = false;
    }
    squad.recallStragglers();
    squad.fight();
}

// ---- defend an object ----

void DefendObjectGoal::execute() {
    if (!turn(this))
        return;
    Entity* e = strategist::resolve(object);
    if (!e) {
        squad.areaValid = false;
        finished = true;
        return;
    }
    float at[3];
    positionOf(e, at);
    squad.setArea(at, squad.radius);
    Ship* s = Ship::of(e);
    // Only marks the goal; the rest of this step still runs.
    if (s && s->isDead)
        finished = true;
    // An object that is not a ship counts as attacked at all times, so the quiet ending for
    // `style` 1 below does not apply to it.
    const bool attacked = !s || s->isUnderAttack();
    // Gathering enemies is spread out over the goal's turns: counting from 0 with a `factor` of 5,
    // it happens on every fifth turn. The turns between work with the enemies already known.
    if (float(++counter) >= factor) {
        counter = 0;
        squad.enemies.clear();
        // The reach is measured from the object's edge: its own radius plus `range`.
        squad.gatherEnemies(e->getRadius() + range, strategist->party(), at);
        squad.update(true);
        // The defended object may itself be among the units, and the loop below would then order
        // it to guard itself.
        squad.units.remove(object, true);
    }
    squad.update(false);
    if (mustRetreat())
        retreat();
    if (!engaged && !mayEngage()) {
        squad.standBy();
        return;
    }
    squad.recallStragglers();
    if (squad.flags & Squad::QUIET) {
        // With `style` 1 the goal is over once the squad is quiet and the object is not under
        // attack. Otherwise the goal stays and its idle units go on guard.
        if (style == 1 && !attacked) {
            finished = true;
            return;
        }
        for (int i = 0; i < squad.units.getSize(); ++i) {
            Entity* u = squad.units.getEntity(i);
            // Units that already guard are passed over, so the order is not given anew on each
            // turn.
            if (u && orderOf(Ship::of(u)) != GUARD_ENTITY)
                strategist->orderGuard(u, object, -1);
        }
    }
    squad.fight();
}

// ---- defend a region ----

void DefendRegionGoal::execute() {
    if (!turn(this) || finished)
        return;
    Entity* r = strategist::resolve(region);
    if (!r) {
        finished = true;
        return;
    }
    counter += 1.0f;
    watched.clear();
    if (counter >= factor) {
        counter = 0.0f;
        squad.enemies.clear();
        r->pollEvent(84, nullptr, nullptr);
        // The region's whole `inside` list is taken over, with no test of party here. If the
        // entity gives no `Region`, the enemies stay empty.
        if (Region* rg = Region::of(r))
            squad.enemies.set(&rg->inside);
        squad.update(true);
    }
    squad.update(false);
    // An automatic goal ends on its first quiet turn and takes its region entity with it. The
    // quiet branch further down is for goals that are not automatic.
    if ((squad.flags & Squad::QUIET) && automatic) {
        finished = true;
        removeRegion(region);
        return;
    }
    // The second half catches goals with `alwaysEngaged`, which `mustRetreat` leaves out. Only
    // automatic goals that may be abandoned end here; others pull back and keep their region.
    if (mustRetreat() || (isOutmatched() && automatic && abandonable)) {
        retreat();
        if (automatic && abandonable) {
            finished = true;
            removeRegion(region);
        }
        return;
    }
    if (!engaged && !mayEngage()) {
        squad.standBy();
        return;
    }
    squad.recallStragglers();
    if (squad.flags & Squad::QUIET) {
        if (!alwaysEngaged) {
            // Makes `mayEngage` decide afresh on the next turn, when new enemies may have changed
            // the ratio.
            engaged = false;
        } else if (style == 1 && squad.quietTime >= 30.0f) {
            // Gathers without a given entity first and falls back to the region when that fails.
            // Resetting `quietTime` afterwards keeps the squad from being gathered again before
            // another 30 of quiet have passed.
            if (!squad.gatherAt(strategist, &squad.units, nullptr, false))
                squad.gatherAt(strategist, &squad.units, r, false);
            squad.quietTime = 0.0f;
        }
    }
    squad.fight();
}

void DefendRegionGoal::release(bool all) {
    releaseKeeping(this, handle, all);
}

// ---- defend a base ----

void DefendBaseGoal::refresh() {
    if (!turn(this))
        return;
    // Scanned before the base refresh, so that the sums are taken over the squad as the scan
    // leaves it.
    squad.scanArea();
    Goal::refresh();
    // The equality lets the rise happen once per alarm: 0.5 becomes 0.6 and then no longer matches
    // the base value. It falls back to 0.5 when no strength is required any more.
    if (requiredStrength > 0.0f && priority == basePriority)
        priority += 0.1f;
    else if (requiredStrength == 0.0f)
        priority = basePriority;
}

void DefendBaseGoal::execute() {
    if (!turn(this))
        return;
    squad.update(false);
    if (useStation) {
        Entity* e = strategist::resolve(station);
        Ship* s = e ? Ship::of(e) : nullptr;
        // A dead ship with `blood` left still holds the goal open. A station that now belongs to
        // another party ends it.
        if (!s || (s->isDead && s->blood <= 0.0f) || e->getPlayer() != strategist->party()) {
            finished = true;
            return;
        }
    }
    // There is no `mayEngage` test: the base is fought for whatever the odds. The retreat is
    // tested after the fight, so its orders are the last of the step.
    squad.recallStragglers();
    squad.fight();
    if (mustRetreat())
        retreat();
}

void DefendBaseGoal::release(bool all) {
    releaseKeeping(this, station, all);
}

// ---- move with attack ----

void MoveGroupToWithAttackGoal::refresh() {
    Goal::refresh();
    // The group travels with whatever ships it has. Since `isOutmatched` needs a required strength
    // above zero, this also keeps the goal from ever counting as outmatched.
    requiredStrength = 0.0f;
    minUnits = 0;
}

void MoveGroupToWithAttackGoal::execute() {
    if (finished || !turn(this))
        return;
    // `flag` is true while the group travels and false while it fights where it stands. The
    // helpers change it through their `moving` parameter.
    if (flag) {
        if (engagedOnTheWay(this, squad, groupCentre, reactionRadius, flag))
            return;
        squad.update(false);
        // No stragglers outside the target area means that the group has arrived.
        if ((squad.flags & Squad::EMPTY) || !(squad.flags & Squad::STRAGGLERS)) {
            finished = true;
            return;
        }
        keepTogether(squad, slowSpeed);
        return;
    }
    fightThenMoveOn(this, squad, destination, reactionRadius, flag);
}

// ---- patrol ----

void PatrolRegionsGoal::refresh() {
    Goal::refresh();
    // Without a threat the patrol still asks for ships according to its rank: a base priority of 2
    // asks for 40.
    if (requiredStrength == 0.0f)
        requiredStrength = basePriority * 20.0f;
    if (minUnits < 2)
        minUnits = 2;
}

void PatrolRegionsGoal::setCurrentRegion(Handle r) {
    // Setting the same region again must do nothing, or both handles would name one region and the
    // route between them would be lost. A dummy handle goes back to the first region of the list.
    if (!r.isDummy() && r == currentRegion)
        return;
    // From here on `nextRegion` holds the region just left. `execute` uses the two handles as the
    // ends of the current leg.
    nextRegion = currentRegion;
    currentRegion = r.isDummy() ? regions.getMember(0) : r;
    if (Entity* e = strategist::resolve(currentRegion)) {
        float at[3];
        positionOf(e, at);
        squad.setArea(at, e->getRadius());
    } else {
        squad.areaValid = false;
    }
}

void PatrolRegionsGoal::execute() {
    if (regions.getSize() < 2)
        return;
    // First run: picks a current region and the first one that differs from it. For a list A, A, B
    // the first pass sets A as current, the second skips the repeat and the third stores B.
    if (nextRegion.isDummy())
        for (int i = 0; i < regions.getSize(); ++i) {
            const Handle r = regions.getMember(i);
            if (currentRegion.isDummy())
                setCurrentRegion(r);
            else if (!(r == currentRegion)) {
                nextRegion = r;
                break;
            }
        }
    if (currentRegion.isDummy())
        squad.areaValid = false;
    const bool myTurn = turn(this);
    // The step machine also runs outside the strategist's turn, so the waiting time adds up on
    // every call. Work that needs the turn tests `myTurn`.
    if (step == WAITING) {
        squad.update(false);
        waited += tickLength();
        if (squad.flags & Squad::UNDER_ATTACK) {
            // `waited` is left as it is, so the stay goes on from there after the fight.
            returnState = WAITING;
            step = FIGHTING;
        } else if (waited >= stayTime) {
            // Reset for an empty squad too, which then waits another full stay instead of moving
            // on.
            waited = 0.0f;
            if (!(squad.flags & Squad::EMPTY)) {
                int at = -1;
                for (int i = 0; i < regions.getSize(); ++i)
                    if (regions.getMember(i) == currentRegion)
                        at = i;
                // Wraps round at the end of the list: with three regions, index 2 leads to (2 + 1)
                // % 3 = 0. A current region that is no longer listed leads to the first one.
                const Handle next = at < 0 || regions.getSize() == 1
                                        ? regions.getMember(0)
                                        : regions.getMember((at + 1) % regions.getSize());
                setCurrentRegion(next);
                squad.returnToArea(squad.units, false);
                step = TRAVELLING;
            }
        }
    } else if (step == TRAVELLING) {
        squad.update(false);
        squad.recallStragglers();
        if (myTurn) {
            bool moving = false;
            // One unit with a move order is enough to count as travelling. When none has one, the
            // squad is taken to have arrived.
            for (int i = 0; i < squad.units.getSize() && !moving; ++i)
                moving = orderOf(strategist::shipOf(squad.units.getMember(i))) == MOVE_TO_LOCATION;
            if (!moving) {
                step = WAITING;
            } else if (squad.flags & Squad::UNDER_ATTACK) {
                float c[3];
                unitsCentre(squad, c);
                Group found;
                enemiesNear(this, c, 800.0f, found);
                if (found.getSize() > 0) {
                    // Brings the sums that `mayEngage` compares up to date within this tick.
                    refreshNow(this);
                    if (mayEngage()) {
                        squad.setArea(c, 800.0f);
                        returnState = TRAVELLING;
                        step = FIGHTING;
                    }
                }
            }
        }
    } else {
        squad.update(false);
        squad.recallStragglers();
        if ((squad.flags & (Squad::QUIET | Squad::EMPTY)) || mustRetreat()) {
            step = returnState;
            // Only a fight met while travelling moved the area onto the units, so only then must
            // it go back to the region.
            if (step == TRAVELLING)
                if (Entity* e = strategist::resolve(currentRegion)) {
                    float at[3];
                    positionOf(e, at);
                    squad.setArea(at, e->getRadius());
                }
        } else {
            squad.fight();
        }
    }
    if (!myTurn)
        return;
    // One defence at a time: while the strategist still knows the goal started last, no other is
    // created.
    if (defenceSerial >= 0 && strategist->findGoal(defenceSerial))
        return;
    Entity* cur = strategist::resolve(currentRegion);
    Entity* prev = strategist::resolve(nextRegion);
    if (!cur || !prev || cur == prev)
        return;
    float a[3], b[3], c[3], mid[3], dir[3];
    positionOf(cur, a);
    positionOf(prev, b);
    if (!unitsCentre(squad, c))
        return;
    // The ellipsoid lies along the leg between the two regions, centred on its midpoint. Units
    // outside it do not start a defence.
    for (int i = 0; i < 3; ++i) {
        mid[i] = (a[i] + b[i]) * 0.5f;
        dir[i] = b[i] - a[i];
    }
    Quaternion q;
    q.fromDirection(dir, nullptr);
    // One fifth more than the distance from the midpoint to the end: regions 1000 apart give 500 *
    // 1.2 = 600. Regions at the same place give 0, hence the fallback.
    float length = strategist::distance(mid, b) * 1.2f;
    if (length == 0.0f)
        length = 250.0f;
    if (!pointInsideEllipsoid(c, mid, q, 500.0f, 500.0f, length))
        return;
    Group found;
    enemiesNear(this, c, 800.0f, found);
    World* w = World::current();
    if (found.getSize() == 0 || !w)
        return;
    Quaternion identity;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    Entity* r = w->createEntity("region", -1, strategist->party(), c, &identity, zero, zero, 720.0f, nullptr,
                                nullptr, nullptr);
    // `defenceSerial` has not changed yet, so the next turn can try again.
    if (!r)
        return;
    DefendRegionGoal* d = new DefendRegionGoal(strategist, r->getHandle(), 1, true, false);
    // Starting at the full count makes the goal gather its enemies on its first turn instead of
    // `factor` turns later.
    d->counter = d->factor;
    d->alwaysEngaged = true;
    // Ranks just above the patrol that started it.
    d->priority = priority + 0.05f;
    strategist->appendGoal(d);
    // The serial is kept rather than the pointer, because the goal can end before the patrol does
    // and a lookup by serial then simply finds nothing.
    defenceSerial = d->serial;
    Messenger* m = strategist::messenger();
    if (m && m->hasListeners(30)) {
        const Handle first = found.getMember(0);
        const int32_t record[3] = {strategist->party(), first.getIndex(), first.getId()};
        m->generateEvent(30, record, false);
    }
}

void GroupPatrolRegionsGoal::refresh() {
    Goal::refresh();
    requiredStrength = 0.0f;
    minUnits = 0;
}

void GroupPatrolRegionsGoal::nextPatrolPoint() {
    // Clears the list before it is counted, since both the draw and the search for another region
    // rely on `n`.
    regions.validate();
    const int n = regions.getSize();
    Random* r = generator();
    if (n == 0 || !r)
        return;
    bool another = false;
    for (int i = 0; i < n && !another; ++i)
        another = !(regions.getMember(i) == handle);
    // A list naming one region (perhaps more than once) has no other to draw.
    if (n == 1 || !another) {
        handle = regions.getMember(0);
    } else {
        Handle pick = handle;
        // Draws until the region differs from the last one. This can end only because `another`
        // has shown that such a region exists.
        while (pick == handle)
            pick = regions.getMember(r->genLong(n));
        handle = pick;
    }
    Entity* e = strategist::resolve(handle);
    if (!e)
        return;
    float at[3], v[3];
    positionOf(e, at);
    r->genVec(-1.0f, v);
    // Keeps the point at the height of the region's centre; only x and z are shifted. With a
    // radius of 200, an x component of 0.5 moves the point by 100.
    v[1] = 0.0f;
    for (int i = 0; i < 3; ++i)
        point[i] = at[i] + v[i] * e->getRadius();
    squad.setArea(point, reactionRadius);
}

void GroupPatrolRegionsGoal::execute() {
    if (finished || !turn(this))
        return;
    if (flag) {
        if (engagedOnTheWay(this, squad, groupCentre, reactionRadius, flag))
            return;
        squad.update(false);
        if (squad.flags & Squad::EMPTY) {
            finished = true;
            return;
        }
        // Arrival does not end this goal but draws the next point. The update then judges the
        // squad against the new area, so it can set off within this same step.
        if (!(squad.flags & Squad::STRAGGLERS)) {
            nextPatrolPoint();
            squad.update(true);
        }
        keepTogether(squad, slowSpeed);
        return;
    }
    fightThenMoveOn(this, squad, point, reactionRadius, flag);
}

// ---- answering help calls ----
// state: 0 idle, 1 helping, 2 dismissed; secondParty: the serial of the goal
// whose ships were lent.

void AnswerHelpCallGoal::answerCall(const float* at, Handle where, int calling) {
    party = calling;
    place = where;
    // A further call while already helping only changes the party and the place. Ships are not
    // borrowed twice and the time is not started again.
    if (state != 1) {
        state = 1;
        engaged = true;
        if (Player* p = strategist ? strategist->player() : nullptr) {
            p->helpCallState = 1;
            p->helpCallTime = Player::helpCallActiveTime;
        }
        if (strategist && strategist->mode == Strategist::PASSIVE) {
            for (Goal* g : strategist->goals)
                if (g && g->type == DEFEND_REGION && g->squad.units.getSize() > 0 &&
                    g->squad.memberCategories & Ship::STATION) {
                    // The lender is remembered by serial so that `endCall` can return the ships.
                    // Its groups are emptied so that no ship is led by two squads, and the first
                    // matching goal is enough.
                    secondParty = g->serial;
                    squad.addUnits(g->squad.units);
                    squad.addUnits(g->squad.disabled);
                    g->squad.clearGroups();
                    break;
                }
        } else if (strategist && strategist->mode == Strategist::TRADER) {
            // No serial is needed here, as `endCall` finds the base goal again by its type.
            if (Goal* base = strategist->findGoalOfType(DEFEND_BASE)) {
                squad.addUnits(base->squad.units);
                base->squad.clearGroups();
            }
        }
    }
    if (at) {
        for (int i = 0; i < 3; ++i)
            point[i] = at[i];
        squad.setArea(at, squad.radius);
    }
}

void AnswerHelpCallGoal::endCall() {
    if (Player* p = strategist ? strategist->player() : nullptr) {
        // The same timer now measures the wait until help is available again; `execute` counts it
        // down in state 2.
        p->helpCallTime = Player::helpCallReloadTime;
        p->helpCallState = 2;
    }
    state = 2;
    squad.areaValid = false;
    engaged = false;
    if (!strategist)
        return;
    if (strategist->mode == Strategist::PASSIVE) {
        if (Goal* lender = strategist->findGoal(secondParty)) {
            // Emptied before the ships come back. Injured ships are handed over as well, because
            // lent units may have been sorted into that group in the meantime.
            lender->squad.clearGroups();
            for (Group* g : {&squad.units, &squad.disabled, &squad.injured})
                lender->squad.addUnits(*g);
        }
        secondParty = -1;
        squad.clearGroups();
    } else if (strategist->mode == Strategist::TRADER) {
        if (Goal* base = strategist->findGoalOfType(DEFEND_BASE))
            for (Group* g : {&squad.units, &squad.disabled, &squad.injured})
                base->squad.addUnits(*g);
        squad.clearGroups();
    } else {
        release(true);
    }
}

void AnswerHelpCallGoal::refresh() {
    // Repeats the base class's test ahead of the scan, so that a second call in one tick does not
    // scan again.
    if (lastRefreshTick == strategist::tick())
        return;
    squad.scanArea();
    Goal::refresh();
}

void AnswerHelpCallGoal::execute() {
    Player* p = strategist ? strategist->player() : nullptr;
    GameState* match = GameState::current();
    if (!p || !match)
        return;
    const char* name = p->name;
    // Counted down on every call and not only on the strategist's turn, since `tickLength` is the
    // length of a single tick.
    if (state == 2) {
        p->helpCallTime -= tickLength();
        if (p->helpCallTime <= 0.0f) {
            p->helpCallTime = 0.0f;
            p->helpCallState = 0;
            state = 0;
            const int local = match->GetActivePlayerID();
            // The notice goes out only if the local player's party regards this one as friendly.
            // The range test must come first because the id is used as an index.
            if (local >= 0 && local < GameState::MAX_PARTIES &&
                match->players[local].attitude[strategist->party()] == Player::FRIENDLY) {
                InsertedText t[2] = {{'p', name}, {0, nullptr}};
                match->announce(GM_ALLY_ASSIST_AVAILABLE, t, local);
            }
        }
        return;
    }
    if (state != 1)
        return;
    p->helpCallTime -= tickLength();
    const bool friends =
        party >= 0 && party < GameState::MAX_PARTIES && p->attitude[party] == Player::FRIENDLY;
    // Help ends early when the friendship does. In that case the notice below is left out.
    if (p->helpCallTime <= 0.0f || !friends) {
        endCall();
        if (friends) {
            InsertedText t[2] = {{'p', name}, {0, nullptr}};
            match->announce(GM_ALLY_ASSIST_OVER, t, party);
        }
        return;
    }
    // Follows the place for as long as it resolves; after that the area stays where it was last
    // set.
    if (Entity* e = strategist::resolve(place)) {
        float at[3];
        positionOf(e, at);
        squad.setArea(at, squad.radius);
    }
    if (turn(this))
        squad.scanArea();
    squad.update(false);
    squad.recallStragglers();
    squad.fight();
}

// ---- helping a party ----
// partyInNeed: the helped party; flag: helping; group: its ships under attack.

bool HelpPartyGoal::look() {
    GameState* match = GameState::current();
    squad.enemies.clear();
    group.clear();
    if (!match || partyInNeed < 0 || partyInNeed >= GameState::MAX_PARTIES)
        return false;
    const Player& helped = match->players[partyInNeed];
    for (int i = 0; i < helped.shipsList.getSize(); ++i) {
        Ship* s = strategist::shipOf(helped.shipsList[i]);
        if (s && !s->isDead && s->isUnderAttack())
            group.add(helped.shipsList[i]);
    }
    if (group.getSize() == 0)
        return false;
    Entity* first = strategist::resolve(group.getMember(0));
    if (!first)
        return false;
    positionOf(first, helpPoint);
    match->shipsInRadius(&squad.enemies, helpPoint, 800.0f, nullptr);
    // Set before the enemies are sorted: an attacked ship is enough to start helping, even if no
    // enemy stays in the list.
    flag = true;
    const int own = strategist->party();
    keepMembers(squad.enemies, [&](const Handle&, int i) {
        Entity* e = squad.enemies.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        const int owner = e ? e->getPlayer() : -1;
        // Keeps living ships, other than stations, whose owner is hostile both to this party and
        // to the helped one. The owner's range is tested before it is used as an index.
        return !(!s || owner == own || owner == partyInNeed || s->isDead || s->category == Ship::STATION ||
                 owner < 0 || owner >= GameState::MAX_PARTIES ||
                 match->players[owner].attitude[own] != Player::HOSTILE ||
                 match->players[owner].attitude[partyInNeed] != Player::HOSTILE);
    });
    return true;
}

void HelpPartyGoal::execute() {
    GameState* match = GameState::current();
    if (!turn(this) || !match)
        return;
    const int own = strategist->party();
    if (helpAllies && !flag)
        for (int p = 0; p < GameState::MAX_PARTIES; ++p) {
            const Player& other = match->players[p];
            if (p == own || (other.slotKind != 0 && other.slotKind != 3) ||
                other.attitude[own] != Player::FRIENDLY)
                continue;
            partyInNeed = p;
            // On success `partyInNeed` and `flag` are set and the loop stops, so the first
            // friendly party with a ship under attack is helped.
            if (look())
                break;
        }
    if (partyInNeed < 0)
        return;
    if (!flag) {
        look();
        return;
    }
    squad.enemies.clear();
    match->shipsInRadius(&squad.enemies, helpPoint, 800.0f, nullptr);
    // `present` counts the helped party's living ships around the help point and `hit` those of
    // them under attack. Both are counted while the list is filtered, and they decide below
    // whether help is still needed.
    int present = 0, hit = 0;
    Group stations, hidden;
    keepMembers(squad.enemies, [&](const Handle& h, int) {
        Entity* e = strategist::resolve(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        const int owner = e ? e->getPlayer() : -1;
        bool drop = !s || s->isDead || owner == own;
        if (!drop && owner == partyInNeed) {
            ++present;
            if (s->isUnderAttack())
                ++hit;
            drop = true;
        }
        if (!drop && owner >= 0 && owner < GameState::MAX_PARTIES &&
            match->players[owner].attitude[own] == Player::FRIENDLY)
            drop = true;
        if (!drop && s->category == Ship::STATION) {
            stations.add(h);
            drop = true;
        }
        if (!drop && !(e->getVisibility(own) > 0.0f)) {
            hidden.add(h);
            drop = true;
        }
        return !drop;
    });
    // Stations become targets only when no other enemy ship, visible or hidden, is left.
    if (squad.enemies.getSize() == 0 && hidden.getSize() == 0)
        squad.enemies.set(&stations);
    squad.update(true);
    // Quiet alone is not enough while a helped ship is still being hit. With none of the party's
    // ships left at the point, help ends at once, and clearing `flag` makes a later turn look for
    // a new case.
    if (((squad.flags & Squad::QUIET) && hit == 0) || present == 0) {
        flag = false;
        release(true);
    }
    if (mustRetreat()) {
        retreat();
        return;
    }
    // Hidden ships were taken out before the update, so the squad can be quiet although they are
    // near. It moves to the help point instead of fighting, and they join the enemies only after
    // that order.
    if ((squad.flags & Squad::QUIET) && hidden.getSize() > 0) {
        strategist->orderGroupMoveTo(&squad.units, helpPoint, -1, false);
        squad.enemies.add(&hidden);
        return;
    }
    // Once engaged, the squad fights on without comparing strengths again until `engaged` is
    // cleared.
    if (engaged || mayEngage()) {
        squad.recallStragglers();
        squad.fight();
    } else {
        squad.standBy();
    }
}
