// How a ship fights: the idle stances, the attack and guard orders, the
// automatic fire at threats in range and the special weapons. Searches run
// once a second (fireAtWill every ten) over the ship's nearby group.
#include "shipai/ShipScript.h"

#include "core/Weapon.h"
#include "entities/WeaponEntity.h"
#include "framework/Framework.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace {

// SHIP_TYPE is a bit tested with & against an entity's type, while STOP_ORDER is compared with a
// whole order code.
enum { SHIP_TYPE = 1, STOP_ORDER = 1 };
enum { EVENT_SPECIAL_FIRED = 9, EVENT_HOSTILE_ACT = 27 };

// Gives null for a dummy handle or when there is no current world, so callers test the entity they
// get back.
Entity* resolve(const Handle& h) {
    World* w = World::current();
    Handle copy = h;
    return w && !copy.isDummy() ? w->getEntity(copy) : nullptr;
}

float tickLength() {
    return SimClock::tickLength();
}

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// Left squared to save the root; limits compared with it are squared speeds as well.
float speedSquared(Entity* e) {
    float v[3] = {};
    e->getVelocity(v, TickPhysicsObject::NEXT);
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

float between(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Accepts null, and is false for entities that are not ships.
bool livingShip(Entity* e) {
    Ship* s = e && (e->getType() & SHIP_TYPE) ? Ship::of(e) : nullptr;
    return s && !s->isDead;
}

} // namespace

// ---- target choice ----

void ShipScript::scanNearby(float radius, const float* point) {
    // Fills combat.nearby and threatCount together. Without a point the search is centred on the
    // ship's position for the next tick.
    combat.nearby.clear();
    GameState* match = GameState::current();
    if (!match)
        return;
    float here[3] = {};
    if (!point) {
        entity->getPosition(here, TickPhysicsObject::NEXT);
        point = here;
    }
    // The hostile ships among them, in their order (a ship's verdict depends
    // on its entity alone, so the same ship twice fares alike).
    const int own = entity->getPlayer();
    // The ship's own avoidance radius widens the search, so a radius of 400 for a ship of 30 asks
    // for 430.
    match->forShipsInRadius(point, radius + entity->getAvoidanceRadius(), [&](Entity* e) {
        Ship* s = Ship::of(e);
        // Safety is tested both ways: neither ship may be safe from the other's player. Ships
        // still being created or growing are left out, and so is the guarded entity, which must
        // not count as a threat to its own guard.
        if (s && e != entity && e->getPlayer() != own && match->attitude(own, e) == Player::HOSTILE &&
            !s->isDead && !s->beingInvaded && !s->isSafeFrom(own) &&
            !(ship && ship->isSafeFrom(e->getPlayer())) && s->lifeState != Ship::BEING_CREATED &&
            s->lifeState != Ship::GROWING && !(e->getHandle() == combat.guard.target))
            combat.nearby.add(e->getHandle());
    });
    combat.threatCount = combat.nearby.getSize();
}

bool ShipScript::findTarget(float radius, const float* point, bool nearest) {
    // The old target is dropped before the search, so a failed search leaves the ship without one.
    // Callers that need a target to fall back on, such as guardEntity and guardAttack, set it
    // again themselves.
    setTarget(Handle::dummy());
    scanNearby(radius, point);
    if (!ship)
        return false;
    // A living attacker found by the scan wins over any scoring. This path computes the range
    // itself; after the scored choice below that is left to the caller.
    Entity* attacker = resolve(combat.lastAttacker);
    if (ship->isUnderAttack() && livingShip(attacker) && combat.nearby.isMember(attacker->getHandle())) {
        setTarget(attacker->getHandle());
        computeRange(2, nullptr, true);
        return hasValidTarget();
    }
    const float ownSpeed = speedSquared(entity);
    float here[3] = {};
    entity->getPosition(here, TickPhysicsObject::NEXT);
    Handle best;
    float bestValue = 0.0f;
    bool found = false;
    const int numWeapons = std::min(Attribute::getNumWeapons(), int(Attribute::MAX_WEAPONS));
    keepMembers(combat.nearby, [&](const Handle&, int i) {
        Entity* e = combat.nearby.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        // Stations are turned away before scoring, so the scored choice cannot pick one.
        if (!e || (s && s->category == Ship::STATION))
            return false;
        // Passes over targets much slower than this ship, by squared speed. At an own value of
        // 100, a target at 60 is a candidate (difference 40), while one at 40 is not (difference
        // 60).
        if (!(ownSpeed - speedSquared(e) < 50.0f))
            return true;
        float value;
        if (nearest) {
            float p[3] = {};
            e->getPosition(p, TickPhysicsObject::NEXT);
            const float d = between(p, here);
            // Negated so that the larger value is the nearer ship: distances of 10 and 20 give
            // -100 and -400, and -100 wins.
            value = -d * d;
        } else {
            // Only weapons of type 0 that are present and enabled give a score. With none of them
            // the candidate stays at NOT_APPLICABLE but can still be chosen.
            value = float(Attribute::NOT_APPLICABLE);
            for (int w = 0; w < numWeapons; ++w) {
                const Attribute& r = ship->weaponRecords[w];
                const Weapon* b = weaponBlock(w);
                if (r.present && r.enabled && b && int(b->value(Weapon::WEAPON_TYPE)) == 0)
                    value = float(Attribute::evaluateWeaponOnTarget(w, e->getHandle(), entity->getHandle(),
                                                                    nullptr, 0));
            }
        }
        // The first candidate is taken whatever its value, which is why found is kept apart from
        // bestValue. On a tie the earlier one stays.
        if (!found || value > bestValue) {
            found = true;
            bestValue = value;
            best = e->getHandle();
        }
        return true;
    });
    if (!found)
        return false;
    setTarget(best);
    ship->rememberedEnemy = combat.target.handle;
    return hasValidTarget();
}

// Once a second, whichever action asks first in the tick.
void ShipScript::refreshThreats() {
    // threatTimer holds the time of the last scan, with 0 for none yet. After a scan at 12.0 a
    // call at 12.5 returns early and one at 13.0 scans again; a clock that reads earlier than the
    // stamp also causes a scan.
    const float now = float(SimClock::tickCount()) * tickLength();
    if (combat.threatTimer > 0.0f && now >= combat.threatTimer && now - combat.threatTimer < 1.0f)
        return;
    combat.threatTimer = now > 0.0f ? now : tickLength();
    // scanNearby overwrites the nearby list, which findTarget and fireSecondary fill for their own
    // use. It is put back afterwards, so only threatCount changes here.
    const Group kept = combat.nearby;
    scanNearby(sensorRange(), nullptr);
    combat.nearby = kept;
}

bool ShipScript::threatsNear() const {
    return combat.threatCount > 0;
}

// ---- the stances ----

void ShipScript::fireAtWill(int id) {
    Action& a = actions[id];
    if (a.stopping || !ship)
        return;
    if (a.starting) {
        a.starting = false;
        ship->fireAllWeapons = false;
        switchOn(FIRE_SECONDARY, false);
        combat.target.state = -1;
        switchOn(HALTING, false);
        combat.fireAtWillTimer = 0.0f;
        return;
    }
    refreshThreats();
    if (ship->holdFire || !threatsNear()) {
        releaseWeapons();
        // Tested first so that a ship already halting is not switched over again on each quiet
        // tick.
        if (!isActionRunning(HALTING))
            switchOver(CHASE, HALTING);
        return;
    }
    combat.fireAtWillTimer += tickLength();
    // A valid target is kept for ten seconds before a nearer one is looked for. Without a valid
    // target the search does not wait for the timer.
    if (hasValidTarget() && combat.fireAtWillTimer < 10.0f)
        return;
    // Looks within the shortest weapon range first, and out to sensor range only when that finds
    // nothing.
    if (!findTarget(shortestWeaponRange(), nullptr, true))
        findTarget(sensorRange() + entity->getAvoidanceRadius(), nullptr, true);
    combat.fireAtWillTimer = 0.0f;
    releaseWeapons();
    // Only target state 2 leads to a chase. Any other state, including that after a failed search,
    // goes back to halting and ends the explicit attack.
    if (combat.target.state == 2) {
        computeRange(2, nullptr, true);
        switchOver(HALTING, CHASE);
        switchOn(EXPLICIT_ATTACK, false);
    } else {
        switchOver(CHASE, HALTING);
        switchOff(EXPLICIT_ATTACK, true);
    }
}

// Keeps the ship where it is in x and z while it fires at what comes into range. No chase is
// started here, unlike in fireAtWill.
void ShipScript::holdPosition(int id) {
    Action& a = actions[id];
    if (a.stopping || !ship)
        return;
    float p[3] = {};
    entity->getPosition(p, TickPhysicsObject::NEXT);
    if (a.starting) {
        // Returns with starting still set, so the set-up below is not taken as done while the ship
        // has a carrier to leave.
        if (leaveCarrierFirst(HOLD_POSITION, false))
            return;
        a.starting = false;
        // A ship more than 10 off the plane first moves straight to height 0: from (50, 35, 80)
        // the destination is (50, 0, 80). Within 10 it only turns.
        if (std::fabs(p[1]) > 10.0f) {
            flight.destination[0] = p[0];
            flight.destination[1] = 0.0f;
            flight.destination[2] = p[2];
            switchOn(MOVE_TO, false);
        } else {
            switchOn(TURNING_ONLY, false);
        }
        switchOn(EXPLICIT_ATTACK, false);
        switchOn(FIRE_SECONDARY, false);
        combat.holdTimer = 0.0f;
        return;
    }
    // The levelling move is over once the ship is within 10 of the plane; from then on it only
    // turns.
    if (std::fabs(p[1]) <= 10.0f && !isActionRunning(TURNING_ONLY))
        switchOver(MOVE_TO, TURNING_ONLY);
    if (ship->holdFire)
        return;
    // Not reached under hold fire, so the timer stands still meanwhile and goes on from its old
    // value.
    combat.holdTimer += tickLength();
    if (combat.holdTimer >= 1.0f) {
        combat.holdTimer = 0.0f;
        // A target in state 4 is not replaced by a search, which would clear it at once.
        if (combat.target.state != 4 && findTarget(shortestWeaponRange(), nullptr, false))
            computeRange(2, nullptr, true);
    }
}

// Breaks off the fight and sends the ship back to flight.destination. from is the movement action
// that MOVE_TO takes over from; phase 0 then handles the approach as after a fresh order.
void ShipScript::guardReturn(int from) {
    switchOff(HALTING, true);
    switchOff(EXPLICIT_ATTACK, true);
    switchOver(from, MOVE_TO);
    computeRange(14, nullptr, true);
    combat.guard.phase = 0;
    releaseWeapons();
}

// Guards flight.destination in phases: 0 flies to it, 1 brakes to make the resting place the new
// point, 2 waits there for threats, 3 fights, and 4 holds at the leash. Each tick runs one phase,
// and a change takes effect on the next tick.
void ShipScript::guardPointAction(int id) {
    Action& a = actions[id];
    if (a.stopping || !ship)
        return;
    if (a.starting) {
        if (leaveCarrierFirst(GUARD_POINT, false))
            return;
        a.starting = false;
        ship->dockState = 5;
        // With no order, or a stop order, there is no point to fly to, so the ship brakes first
        // and guards where it comes to rest. Any other order has its destination guarded.
        const int code = orders.current ? orders.current->code : -1;
        if (code == -1 || code == STOP_ORDER) {
            flight.halted = false;
            combat.guard.phase = 1;
            switchOn(HALTING, false);
        } else {
            combat.guard.phase = 0;
            switchOn(MOVE_TO, false);
        }
        computeRange(14, nullptr, true);
        combat.guard.radius = 400.0f;
        switchOn(FIRE_SECONDARY, false);
        combat.guard.timer = 0.0f;
        return;
    }
    refreshThreats();
    float p[3] = {};
    entity->getPosition(p, TickPhysicsObject::NEXT);
    const float d = between(flight.destination, p);
    const float own = entity->getAvoidanceRadius();
    // Hold fire sends every other phase back to phase 1, so the guarded point becomes the place
    // where the ship stops.
    if (ship->holdFire && combat.guard.phase != 1) {
        for (int moving : {MOVE_TO, CHASE, TURNING_ONLY})
            if (actions[moving].active)
                switchOver(moving, HALTING);
        // Needed as well as the loop, since none of the three movement actions may have been
        // active.
        switchOn(HALTING, false);
        switchOff(EXPLICIT_ATTACK, true);
        combat.guard.phase = 1;
        return;
    }
    switch (combat.guard.phase) {
    case 0:
        // Arrival is measured from the ship's edge: with d 120, own 30 and arrive 100, the 90 left
        // counts as there. An attack on the way also ends the approach, so the ship can answer it.
        if (d - own <= combat.guard.arrive || ship->isUnderAttack()) {
            combat.guard.phase = 2;
            switchOver(MOVE_TO, HALTING);
        }
        break;
    case 1:
        // Waits for the ship to stand still, then takes its x and z at height 0 as the guarded
        // point.
        if (flight.halted) {
            flight.destination[0] = p[0];
            flight.destination[1] = 0.0f;
            flight.destination[2] = p[2];
            combat.guard.phase = 0;
            switchOver(HALTING, MOVE_TO);
        }
        break;
    case 2: {
        if (isActionRunning(ATTACK) && combat.target.state == 4)
            break;
        combat.guard.timer += tickLength();
        // An attack on the ship skips the one-second wait between searches.
        if (threatsNear() && (ship->isUnderAttack() || combat.guard.timer >= 1.0f)) {
            combat.guard.timer = 0.0f;
            // Both searches are centred on the guarded point, not on the ship, so that drifting
            // does not shift the guarded area.
            if (!findTarget(shortestWeaponRange(), flight.destination, true))
                findTarget(combat.guard.radius, flight.destination, true);
            if (hasValidTarget() && !(combat.target.handle == combat.guard.target)) {
                combat.guard.phase = 3;
                computeRange(2, nullptr, true);
                switchOff(HALTING, true);
                switchOn(EXPLICIT_ATTACK, false);
                switchOver(MOVE_TO, CHASE);
                switchOn(CHASE, false);
                flight.dockSteerFlag = true;
            }
        }
        break;
    }
    case 3:
        if (hasValidTarget()) {
            computeRange(2, nullptr, true);
            // Stops the pursuit 10 short of the leash. With a leash of 500 and own 30, phase 4
            // begins once d is above 520.
            if (d - own > combat.guard.leash - 10.0f) {
                combat.guard.phase = 4;
                // Runs the halting step directly, within this same tick.
                halting(HALTING);
            }
        } else if (findTarget(combat.guard.radius, nullptr, true)) {
            computeRange(2, nullptr, true);
            if (d - own > combat.guard.leash - 10.0f)
                combat.guard.phase = 4;
        } else {
            guardReturn(CHASE);
        }
        break;
    case 4: {
        Entity* t = resolve(combat.target.handle);
        // Holds here while the target is valid, moves at a speed of 1 or more, and the ship is
        // within the leash plus both radii: 550 for a leash of 500 and radii of 30 and 20.
        // Otherwise a new target is sought.
        if (hasValidTarget() && t && speedSquared(t) >= 1.0f &&
            d <= own + combat.guard.leash + t->getAvoidanceRadius())
            break;
        // around the guard point: an intruder past the leash is let go
        if (!findTarget(combat.guard.leash, flight.destination, true))
            guardReturn(actions[TURNING_ONLY].active ? TURNING_ONLY : CHASE);
        break;
    }
    // Any other phase value starts again with the approach.
    default:
        combat.guard.phase = 0;
        break;
    }
}

// ---- attack and guard orders ----

void ShipScript::attack(int id) {
    Action& a = actions[id];
    if (a.stopping || !ship)
        return;
    if (a.starting) {
        a.starting = false;
        // An attack order lifts hold fire, which would otherwise keep the secondary weapons
        // silent.
        ship->holdFire = false;
        switchOn(FOLLOWING, false);
        switchOn(EXPLICIT_ATTACK, false);
        switchOn(FIRE_SECONDARY, false);
        entity->getPosition(combat.attackStart, TickPhysicsObject::NEXT);
        return;
    }
    if (!hasValidTarget())
        endMove(SUCCESS);
}

// Alternates between travelling and fighting, with attackMoveEngaged telling which. While engaged
// it makes no new search, and once the target is no longer valid the ship goes back to MOVING.
void ShipScript::attackMove(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        combat.attackMoveEngaged = false;
        switchOn(MOVING, false);
        switchOn(FIRE_SECONDARY, false);
        combat.attackMoveTimer = 0.0f;
        return;
    }
    if (combat.attackMoveEngaged) {
        if (!hasValidTarget()) {
            switchOver(CHASE, MOVING);
            combat.attackMoveEngaged = false;
            switchOff(EXPLICIT_ATTACK, true);
        }
        return;
    }
    combat.attackMoveTimer += tickLength();
    if (combat.attackMoveTimer < 1.0f)
        return;
    // Zeroed before the search, so after a fight a full second passes before the next one.
    combat.attackMoveTimer = 0.0f;
    // Picks by weapon score rather than by distance, out to sensor range.
    if (findTarget(sensorRange(), nullptr, false)) {
        switchOver(MOVING, CHASE);
        combat.attackMoveEngaged = true;
        switchOn(EXPLICIT_ATTACK, false);
    }
}

// Follows a guarded entity and leaves it only to fight threats near it. combat.target is shared by
// both: it holds the guarded entity while following and the enemy in phase 3, so each way out of a
// fight must set it back.
void ShipScript::guardEntity(int id) {
    Action& a = actions[id];
    if (a.stopping || !ship)
        return;
    Entity* g = resolve(combat.guard.target);
    Ship* gs = g && (g->getType() & SHIP_TYPE) ? Ship::of(g) : nullptr;
    GameState* match = GameState::current();
    if (a.starting) {
        if (leaveCarrierFirst(GUARD_ENTITY, true))
            return;
        a.starting = false;
        computeRange(13, nullptr, true);
        if (gs)
            combat.guard.radius = 400.0f;
        switchOn(CHASE, false);
        switchOn(FIRE_SECONDARY, false);
        combat.guard.phase = 0;
        combat.guard.timer = 0.0f;
        // Remembers what the entity was like at the start, so that later ticks can tell when it
        // has changed.
        if (g) {
            combat.guard.owner = g->getPlayer();
            combat.guard.attitude = match ? int32_t(match->attitude(entity->getPlayer(), g)) : 0;
            combat.guard.typeBits = int32_t(g->getType());
            combat.guard.wasDead = gs && gs->isDead;
        }
        return;
    }
    // The order ends when the entity is gone, changes owner, is seen differently by this player,
    // or dies. wasDead keeps an order given on an already dead ship from ending at once.
    if (!g || g->getPlayer() != combat.guard.owner ||
        (match && int32_t(match->attitude(entity->getPlayer(), g)) != combat.guard.attitude) ||
        (gs && gs->isDead && !combat.guard.wasDead)) {
        endMove(SUCCESS);
        return;
    }
    refreshThreats();
    // The gap runs from edge to edge: a distance of 500 with radii of 30 and 70 leaves 400, which
    // is still within a radius of 400.
    const float gapToGuarded = entity->distanceTo(g) - entity->getAvoidanceRadius() - g->getAvoidanceRadius();
    if (combat.guard.phase == 3) {
        // When the enemy is gone but the guarded ship is still under attack, its last attacker
        // becomes the target, without a new search.
        if (!hasValidTarget() && gs && gs->isUnderAttack()) {
            ShipScript* gScript = ShipScript::of(g);
            Entity* attacker = gScript ? resolve(gScript->combat.lastAttacker) : nullptr;
            if (livingShip(attacker))
                setTarget(attacker->getHandle());
        }
        // Also breaks off with a valid target when the ship has strayed too far from the guarded
        // entity.
        if (!hasValidTarget() || gapToGuarded > combat.guard.radius) {
            combat.guard.phase = 0;
            ship->rememberedEnemy.setDummy();
            setTarget(combat.guard.target);
            computeRange(13, nullptr, true);
            switchOff(EXPLICIT_ATTACK, true);
        }
        return;
    }
    combat.guard.timer += tickLength();
    // An attack on either ship lifts both the distance limit and the one-second wait.
    const bool attacked = ship->isUnderAttack() || (gs && gs->isUnderAttack());
    if ((gapToGuarded <= combat.guard.radius || attacked) && threatsNear() &&
        (attacked || combat.guard.timer >= 1.0f)) {
        combat.guard.timer = 0.0f;
        float at[3] = {};
        g->getPosition(at, TickPhysicsObject::NEXT);
        if (findTarget(g->getAvoidanceRadius() + combat.guard.radius, at, false)) {
            combat.guard.phase = 3;
            computeRange(2, nullptr, true);
            switchOn(EXPLICIT_ATTACK, false);
        } else {
            // findTarget has cleared the target, so the guarded entity is set again for the chase
            // to follow.
            setTarget(combat.guard.target);
        }
    }
    // Wraps even when no search was made, so a threat that appears later may wait up to a second,
    // unless there is an attack.
    if (combat.guard.timer >= 1.0f)
        combat.guard.timer = 0.0f;
}

// Like guardEntity, but with the explicit attack on from the start and the radius taken from
// combat.guard.range.
void ShipScript::guardAttack(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    Entity* g = resolve(combat.guard.target);
    if (a.starting) {
        if (leaveCarrierFirst(GUARD_ATTACK, true))
            return;
        a.starting = false;
        combat.guard.radius = combat.guard.range;
        computeRange(2, nullptr, true);
        switchOn(CHASE, false);
        switchOn(EXPLICIT_ATTACK, false);
        switchOn(FIRE_SECONDARY, false);
        combat.guard.engaged = false;
        combat.guard.timer = 0.0f;
        return;
    }
    GameState* match = GameState::current();
    Ship* gs = g && (g->getType() & SHIP_TYPE) ? Ship::of(g) : nullptr;
    // A ship ends the order by dying or turning friendly; an entity that is not a ship ends it
    // only by being gone.
    if (!g ||
        (gs && (gs->isDead || (match && match->attitude(entity->getPlayer(), g) == Player::FRIENDLY)))) {
        endMove(SUCCESS);
        return;
    }
    if (!combat.guard.engaged) {
        // This timer counts down: it starts at 0, so the first search comes on the tick after the
        // start, and later ones a second apart.
        combat.guard.timer -= tickLength();
        if (combat.guard.timer > 0.0f)
            return;
        combat.guard.timer = 1.0f;
        float at[3] = {};
        g->getPosition(at, TickPhysicsObject::NEXT);
        if (findTarget(g->getAvoidanceRadius() + combat.guard.radius, at, false))
            combat.guard.engaged = true;
        else
            setTarget(combat.guard.target);
        return;
    }
    Entity* t = resolve(combat.target.handle);
    // The enemy's distance is measured from the guarded entity, not from this ship. Once it is
    // farther off than the radius, the ship turns back to the guarded entity.
    if (!hasValidTarget() || !t ||
        t->distanceTo(g) - t->getAvoidanceRadius() - g->getAvoidanceRadius() > combat.guard.radius) {
        setTarget(combat.guard.target);
        combat.guard.engaged = false;
    }
}

// ---- automatic fire ----

int ShipScript::findLauncher(int weapon, const float* point, Tag* tag, bool exactFirst,
                             float* direction) const {
    const Weapon* b = weaponBlock(weapon);
    const int running = ship ? ship->weaponRecords[weapon].runningWeapon : -1;
    if (!b || running < 0)
        return -1;
    const int type = int(b->value(Weapon::CATEGORY));
    const Handle own = ship->weaponBlocks[running].workTarget;
    int fallback = -1;
    float fallbackDirection[3] = {0.0f, 0.0f, 1.0f};
    for (int m = 0; m < int(ship->weaponTags.size()) && m < Ship::MAX_WEAPON_TAGS; ++m) {
        const WeaponTag& l = ship->weaponTags[m];
        if (!l.active)
            continue;
        // A -1 on either side fits every category, and carrier 3 takes any weapon.
        if (!(l.carrier == 3 || type == -1 || l.category == -1 || l.category == type))
            continue;
        // A tag counts as free when its user is unset, no longer exists, or is this weapon's own
        // current work.
        if (!(l.user.isDummy() || !resolve(l.user) || l.user == own))
            continue;
        float d[3] = {0.0f, 0.0f, 1.0f};
        if ((point || tag) && !canAim(weapon, m, point, tag, true, d, nullptr))
            continue;
        // With nothing to aim at, the shot leaves along the tag's own forward axis: (0, 0, 1)
        // turned by its rotation.
        if (!point && !tag && l.tag) {
            float at[3] = {};
            Quaternion q;
            if (l.tag->transform(at, &q, TickPhysicsObject::NEXT))
                q.rotateVector(d);
        }
        // With exactFirst a merely compatible tag is kept as the fallback while the search goes
        // on. For type 2 and tags of category -1 and 2, in that order, the result is index 1;
        // without exactFirst it is index 0.
        if (!exactFirst || l.category == type) {
            if (direction)
                std::copy(d, d + 3, direction);
            return m;
        }
        if (fallback < 0) {
            fallback = m;
            std::copy(d, d + 3, fallbackDirection);
        }
    }
    if (fallback >= 0 && direction)
        std::copy(fallbackDirection, fallbackDirection + 3, direction);
    return fallback;
}

// Fires idle weapons at suitable ships nearby and stops running shots whose target no longer
// qualifies. It needs its own scan, since refreshThreats gives it only the count.
void ShipScript::fireSecondary(int id) {
    Action& a = actions[id];
    if (a.stopping || !ship)
        return;
    if (a.starting) {
        a.starting = false;
        combat.secondaryTimer = 0.0f;
        combat.nearby.clear();
        return;
    }
    refreshThreats();
    if (ship->holdFire || combat.threatCount == 0)
        return;
    combat.secondaryTimer += tickLength();
    if (combat.secondaryTimer >= 1.0f) {
        combat.secondaryTimer = 0.0f;
        scanNearby(sensorRange(), nullptr);
    }
    const int numWeapons = std::min(Attribute::getNumWeapons(), int(Attribute::MAX_WEAPONS));
    for (int w = 0; w < numWeapons; ++w) {
        const Attribute& r = ship->weaponRecords[w];
        const Weapon* b = weaponBlock(w);
        if (!r.present || !r.enabled || !b || r.runningWeapon < 0)
            continue;
        const int category = int(b->value(Weapon::WEAPON_TYPE));
        // Type 1 fires by itself, type 2 is left out here, and the others need fireAllWeapons.
        if (category == 2 || !(category == 1 || ship->fireAllWeapons))
            continue;
        Weapon& block = ship->weaponBlocks.edit(r.runningWeapon);
        if (block.workTarget.isDummy()) {
            for (int i = 0; i < combat.nearby.getSize(); ++i) {
                Entity* e = combat.nearby.getEntity(i);
                if (!e || (category == 0 && !livingShip(e)))
                    continue;
                // A negative verdict rules the target out for this weapon; zero is still accepted.
                if (Attribute::evaluateWeaponOnTarget(w, e->getHandle(), entity->getHandle(), nullptr, 0) < 0)
                    continue;
                float at[3] = {}, direction[3] = {};
                e->getPosition(at, TickPhysicsObject::NEXT);
                const int launcher = findLauncher(w, at, nullptr, false, direction);
                if (launcher < 0)
                    continue;
                if (ship->fireWeapon(w, launcher, -1, direction, e->getHandle(), at)) {
                    ship->lastFireTick = SimClock::tickCount();
                    combat.weaponsEngaged = true;
                }
                // Ends the search after one attempt, even a failed one, so a weapon tries at most
                // one shot per tick.
                break;
            }
            continue;
        }
        // A busy weapon: its shot goes on only while its target may be hit.
        Entity* shot = resolve(block.workTarget);
        WeaponEntity* flying = shot ? WeaponEntity::of(shot->getSpecific()) : nullptr;
        if (!flying)
            continue;
        Entity* aimed = resolve(flying->context.target);
        // A shot at the ship's chosen target goes on as long as that target exists. Others must
        // still be aimed at a living ship in the last scan that a launcher can reach.
        bool stopIt = !aimed;
        if (aimed && !(flying->context.target == combat.target.handle)) {
            float at[3] = {};
            aimed->getPosition(at, TickPhysicsObject::NEXT);
            stopIt = !livingShip(aimed) || !combat.nearby.isMember(aimed->getHandle()) ||
                     findLauncher(w, at, nullptr, false, nullptr) < 0;
        }
        if (stopIt)
            ship->sendOrderToTarget(r.runningWeapon, entity->getHandle());
    }
}

// ---- special weapons ----

void ShipScript::hostileAct(int weapon, Entity* victim) {
    Messenger* m = messenger();
    GameState* match = GameState::current();
    const Weapon* b = weaponBlock(weapon);
    if (!m || !victim || !b || !m->hasListeners(EVENT_HOSTILE_ACT))
        return;
    const int attitude = match ? int(match->attitude(entity->getPlayer(), victim)) : 0;
    // Any attitude other than HOSTILE is judged by the weapon's effect on friends. Only a negative
    // effect counts as hostile: -20 raises the event, 0 or 15 does not.
    const float effect =
        attitude == Player::HOSTILE ? b->value(Weapon::ON_ENEMY_EFFECT) : b->value(Weapon::ON_FRIEND_EFFECT);
    if (!(effect < 0.0f))
        return;
    const Handle aggressor = entity->getHandle(), hit = victim->getHandle();
    const int32_t record[4] = {aggressor.getIndex(), aggressor.getId(), hit.getIndex(), hit.getId()};
    m->generateEvent(EVENT_HOSTILE_ACT, record, false);
}

// mode 0 no target, 1 the target entity, 2 the destination point.
void ShipScript::fireSpecial(int id, int mode) {
    Action& a = actions[id];
    const int slot = combat.specialSlot;
    // The slot comes from an order's argument or is -1, so it is checked before it indexes the
    // weapon records.
    const bool known = ship && slot >= 0 && slot < Attribute::MAX_WEAPONS;
    const int running = known ? ship->weaponRecords[slot].runningWeapon : -1;
    // A stopped action also ends the shot still running.
    if (a.stopping) {
        if (running >= 0)
            ship->sendOrderToTarget(running, entity->getHandle());
        return;
    }
    if (a.starting) {
        a.starting = false;
        // The lines above have already used the old slot, so the start returns and the new one
        // takes effect on the next tick.
        combat.specialSlot = orders.current ? orders.current->intArg(0) : -1;
        combat.specialFired = false;
        if (mode == 2)
            switchOn(MOVE_TO, false);
        return;
    }
    if (running < 0 || !ship->weaponRecords[slot].present) {
        endMove(SUCCESS);
        return;
    }
    Weapon& block = ship->weaponBlocks.edit(running);
    const bool busy = !block.workTarget.isDummy();
    Entity* t = mode == 1 ? resolve(combat.target.handle) : nullptr;
    // Losing the target ends the order, and a shot still running is ended first.
    if (mode == 1 && (!hasValidTarget() || !t)) {
        if (busy)
            ship->sendOrderToTarget(running, entity->getHandle());
        combat.target.state = -1;
        endMove(SUCCESS);
        return;
    }
    // After firing, the order lasts as long as the weapon is busy. A shot at a point also ends
    // when no launcher can aim there any more.
    if (combat.specialFired) {
        if (!busy)
            endMove(SUCCESS);
        else if (mode == 2 && findLauncher(slot, flight.destination, nullptr, false, nullptr) < 0)
            endMove(SUCCESS);
        return;
    }
    // The weapon is still busy with a shot this order did not fire, so it waits.
    if (busy)
        return;
    float point[3] = {0.0f, 0.0f, 0.0f}, direction[3] = {0.0f, 0.0f, 1.0f};
    int launcher = -1;
    Handle aimed;
    // Without a target, or with the ship itself as target, there is nothing to aim at: the
    // launcher gives the direction and the ship's own position serves as the point.
    if (mode == 0 || (mode == 1 && combat.selfTarget)) {
        launcher = findLauncher(slot, nullptr, nullptr, mode == 1, direction);
        aimed = mode == 1 ? combat.target.handle : Handle();
        entity->getPosition(point, TickPhysicsObject::NEXT);
    } else if (mode == 1) {
        t->getPosition(point, TickPhysicsObject::NEXT);
        launcher = findLauncher(slot, point, combat.target.tag, true, direction);
        aimed = combat.target.handle;
    } else {
        float here[3] = {};
        entity->getPosition(here, TickPhysicsObject::NEXT);
        // Looks for a launcher only within the order's farRange. Until one is found the ship keeps
        // moving and the test is repeated each tick.
        if (orders.current && between(here, flight.destination) < orders.current->farRange)
            launcher = findLauncher(slot, flight.destination, nullptr, false, direction);
        std::copy(flight.destination, flight.destination + 3, point);
        if (launcher < 0)
            return;
    }
    if (launcher < 0) {
        // Without a target nothing can come into aim later, so the order ends; with a target
        // entity it is tried again.
        if (mode == 0)
            endMove(SUCCESS);
        return;
    }
    if (!ship->fireWeapon(slot, launcher, -1, direction, aimed, point))
        return; // tried again next tick
    combat.weaponsEngaged = true;
    combat.lastSpecialFireTick = SimClock::tickCount();
    if (Messenger* m = messenger())
        if (m->hasListeners(EVENT_SPECIAL_FIRED)) {
            const Handle self = entity->getHandle();
            const int32_t record[5] = {self.getIndex(), self.getId(), slot, aimed.getIndex(), aimed.getId()};
            m->generateEvent(EVENT_SPECIAL_FIRED, record, false);
        }
    // A shot at a point has no single victim to report. Without a target entity the victim is
    // taken from slotTarget.
    if (mode != 2)
        hostileAct(slot, resolve(mode == 1 ? combat.target.handle : combat.slotTarget));
    // Read again after firing: a dummy work target means that nothing is left running, so there is
    // no shot to wait for.
    if (block.workTarget.isDummy())
        endMove(SUCCESS); // a one-shot weapon
    else
        combat.specialFired = true;
}

void ShipScript::fireSpecialNow(int id) {
    fireSpecial(id, 0);
}

void ShipScript::fireSpecialEntity(int id) {
    fireSpecial(id, 1);
}

void ShipScript::fireSpecialPoint(int id) {
    fireSpecial(id, 2);
}
