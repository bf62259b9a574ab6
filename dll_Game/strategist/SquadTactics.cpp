// The fighting steps of a squad: keeping to its area, spreading targets and
// handing out special weapons and invasions.
#include "strategist/Squad.h"

#include "core/Weapon.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "core/GameState.h"
#include "core/Player.h"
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

using namespace squadtools;

namespace {

// Null when there is no framework; the movement steps then return before giving any order.
Random* generator() {
    return Framework::framework ? Framework::framework->random : nullptr;
}

// A random direction, normalised.
void unitVector(Random* r, float scale, float v[3]) {
    // The division below takes the size of scale out of the result, so -radius and -1 both end in
    // a length of one. A vector no longer than 1e-6 stays undivided, which keeps a near-zero
    // length out of the denominator.
    r->genVec(scale, v);
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 1e-6f)
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
}

int evaluate(int slot, Entity* shooter, Handle target) {
    // The target goes before the shooter in the call, the reverse of this wrapper's own order.
    return Attribute::evaluateWeaponOnTarget(slot, target, shooter->getHandle(), nullptr, 0);
}

// Finds fire meant for the squad's own side, at a member or at the ship itself, which fight() must
// not overwrite. The ATTACK_OBJECT step also passes the object as extra, so ships already on it
// keep their order. A dummy extra is ruled out first, or a ship without a target would match it.
bool aimedAtOwn(Entity* e, Ship* s, Group& own, Handle extra) {
    const int32_t code = orderOf(s);
    if (code != ATTACK && code != FIRE_SPECIAL_AT_ENTITY)
        return false;
    const Handle t = Strategist::currentTargetOf(e);
    return t == e->getHandle() || own.contains(t) || (!extra.isDummy() && t == extra);
}

// Whether a ship may attack the enemy (true when its order is not judged).
bool suitable(Ship* s, Handle enemy) {
    const int32_t code = orderOf(s);
    if (code != NONE && code != ATTACK)
        return true;
    Entity* e = strategist::resolve(enemy);
    if (!e)
        return false;
    Ship* foe = (e->getType() & EntityType::SHIP) ? Ship::of(e) : nullptr;
    if (!foe)
        return true;
    // Stays true unless a present weapon of type 0 has a carrier type above 1, so a ship with no
    // type 0 weapon counts as short too. Carrier types 1 and 1 leave it true and a foe with mark
    // bit 1 is refused; with 1 and 2 the same foe is allowed.
    bool allShort = true;
    for (int w = 0; w < slots(); ++w)
        if (s->weaponRecords[w].present && int(s->weaponBlocks[w].value(Weapon::WEAPON_TYPE)) == 0 &&
            int(s->weaponBlocks[w].value(Weapon::CARRIER_TYPE)) > 1)
            allShort = false;
    // The invasion and docking states are those of the attacking ship, not of the foe.
    return !((allShort && (foe->modifierMarks.flags & 1)) || s->invasion.beingInvaded || s->docking.inside);
}

} // namespace

// Gives each ship a random destination around the centre. A ship already bound for a point inside
// the area keeps its course unless force is set, so repeated calls do not reroll it. Harvesting
// and invading ships are left alone even when forced.
void Squad::returnToArea(Group& group, bool force) {
    Strategist* st = strategist();
    Random* r = generator();
    if (!st || !r)
        return;
    keepMembers(group, [&](const Handle&, int i) {
        Entity* e = group.getEntity(i);
        if (!e)
            return false;
        Ship* s = Ship::of(e);
        const int32_t code = orderOf(s);
        if (code == HARVEST || code == INVADE)
            return true;
        float to[3];
        if (code == MOVE_TO_LOCATION && !force && destinationOf(s, to) &&
            strategist::distance(to, centre) < radius)
            return true;
        float v[3];
        unitVector(r, -radius, v);
        const float scale = r->genFloat(0.9f * radius);
        // For a radius of 800, genFloat is given 720, which leaves a margin to the edge. Height is
        // fixed at 0, and dropping the vertical part of v can only shorten the offset in the
        // plane.
        const float point[3] = {centre[0] + v[0] * scale, 0.0f, centre[2] + v[2] * scale};
        st->orderMoveTo(e, point, -1, false);
        return true;
    });
}

// Works like returnToArea, but with slow moves and a tighter spread: genFloat is given 160 for a
// radius of 800. Harvesting and invading ships are not exempt here, so the group should hold only
// ships that may be diverted.
void Squad::driftInArea(Group& group, float speed) {
    Strategist* st = strategist();
    Random* r = generator();
    if (!st || !r)
        return;
    keepMembers(group, [&](const Handle&, int i) {
        Entity* e = group.getEntity(i);
        if (!e)
            return false;
        Ship* s = Ship::of(e);
        float to[3];
        if (orderOf(s) == SLOW_MOVE && destinationOf(s, to) && strategist::distance(to, centre) < radius)
            return true;
        float v[3];
        unitVector(r, -1.0f, v);
        const float scale = r->genFloat(0.2f * radius);
        const float point[3] = {centre[0] + v[0] * scale, 0.0f, centre[2] + v[2] * scale};
        st->orderSlowMove(e, point, speed, -1);
        return true;
    });
}

void Squad::scanArea() {
    if (!areaValid)
        return;
    enemies.clear();
    if (GameState* g = GameState::current())
        g->shipsInRadius(&enemies, centre, radius, nullptr);
    // The object joins the list even when it lies beyond the radius, since the attack is meant for
    // it wherever it is. addOnce avoids a second entry when the search already found it.
    if (mode == ATTACK_OBJECT && !object.isDummy())
        strategist::addOnce(enemies, object);
    // Forced, because enemies was just refilled and an update earlier in the same tick would
    // otherwise leave the flags describing the old list.
    update(true);
}

void Squad::recallStragglers() {
    if (!areaValid || stragglers.getSize() == 0)
        return;
    // Must be set after an update, which rebuilds the flags. While it is set, target assignment
    // passes over ships outside the area, so their move home is not replaced by an attack.
    flags |= STRAGGLERS;
    returnToArea(stragglers, false);
}

void Squad::standBy() {
    Strategist* st = strategist();
    if (!st || !st->myTurn)
        return;
    update(false);
    // Incoming projectiles take precedence: old order marks are dropped so they hold no ship back,
    // the defence picks its ships before supportOwn does, and feeding and station protection are
    // left out of this call.
    if (flags & PROJECTILES) {
        clearTargetSets();
        orderedThisTick.clear();
        defendAgainstProjectiles(units, units);
        supportOwn(units);
        return;
    }
    feedInjured();
    if ((memberCategories & Ship::STATION) && st->threatList.getSize() > 0)
        protectStations(units, st->threatList);
    supportOwn(units);
}

void Squad::fight() {
    Strategist* st = strategist();
    if (!st || !st->myTurn)
        return;
    // With the counter at 0, two calls pass without special weapons and the third sets weaponsDue.
    // Calls outside the squad's turn returned above and do not count.
    if (++callCounter > 2) {
        callCounter = 0;
        weaponsDue = true;
    }
    // Special weapons are handed out on this step only.
    struct Due {
        // The destructor clears the flag on every way out, including the early returns for an
        // empty or quiet squad. A due step met in those states is therefore used up, not carried
        // over to the next call.
        bool& flag;
        ~Due() { flag = false; }
    } due{weaponsDue};
    update(false);
    if (areaValid && stragglers.getSize() > 0) {
        flags |= STRAGGLERS;
        returnToArea(stragglers, false);
    }
    if (flags & EMPTY)
        return;
    orderedThisTick.clear();
    if (flags & QUIET) {
        for (int i = 0; i < units.getSize(); ++i) {
            Entity* e = units.getEntity(i);
            Ship* s = e ? Ship::of(e) : nullptr;
            if (!s)
                continue;
            const int32_t code = orderOf(s);
            // Orders that do no harm in a quiet area are kept, as is fire aimed at the squad's own
            // ships. Others, such as an attack on a ship outside the squad, are stopped before
            // standBy gives out support work.
            if (code == NONE || code == STOP || code == MOVE_TO_LOCATION || code == HARVEST ||
                code == INVADE || aimedAtOwn(e, s, units, Handle()))
                continue;
            st->orderStop(e, -1);
        }
        standBy();
        return;
    }
    feedInjured();
    if (mode == FIGHT_IN_AREA) {
        // Here reset is true because this path has not emptied the target sets itself; the
        // ATTACK_OBJECT and DEFEND_OBJECT paths clear them first and pass false.
        assignTargets(units, enemies, true);
        if (st->mode == Strategist::STRATEGIST)
            st->addThreats(&enemies);
        return;
    }
    // A strength of zero is replaced by 1 so the shares below can be divided. From here on goal is
    // read, so every mode other than FIGHT_IN_AREA needs it set.
    const float own = squadStrength > 0.0f ? squadStrength : 1.0f;
    const bool objectAmong = enemies.contains(object);
    // The split is remade when the focused share differs from the wanted one. In an object attack
    // it also takes the object and at least one other enemy, since otherwise there is nothing to
    // divide the squad between.
    if (std::fabs(focusedStrength / own - goal->focus) > 0.000001f && enemies.getSize() > 0 &&
        (mode != ATTACK_OBJECT || (enemies.getSize() >= 2 && objectAmong))) {
        focused.clear();
        focusedStrength = 0.0f;
        // Ships are taken in group order until the share is reached, and the last one may
        // overshoot it. With strengths 40, 30 and 30 and a focus of 0.5, the first gives 0.4, the
        // second 0.7, and the third stays in notFocused.
        for (int i = 0; i < units.getSize() && focusedStrength / own < goal->focus; ++i) {
            focused.add(units.getMember(i));
            focusedStrength += strategist::strengthOf(units.getEntity(i));
        }
        notFocused.set(&units);
        notFocused.remove(&focused);
    }
    // The sizes disagree when units changed without a new split. Focused ships keep their role,
    // and newcomers land in notFocused.
    if (focused.getSize() + notFocused.getSize() != units.getSize()) {
        notFocused.set(&units);
        notFocused.remove(&focused);
    }
    if (mode == ATTACK_OBJECT) {
        clearTargetSets();
        // With the object as the only enemy left, the second group would have no targets, so
        // everyone joins the attack on it.
        if (objectAmong && enemies.getSize() == 1) {
            strategist::addOnce(focused, notFocused);
            notFocused.clear();
        }
        for (int i = 0; i < focused.getSize(); ++i) {
            Entity* e = focused.getEntity(i);
            Ship* s = e ? Ship::of(e) : nullptr;
            if (!s)
                continue;
            const int32_t code = orderOf(s);
            if (code == HARVEST || code == INVADE || code == FIRE_SPECIAL_AT_LOCATION ||
                code == FIRE_SPECIAL_NO_TARGET || aimedAtOwn(e, s, units, object) ||
                ((flags & STRAGGLERS) && (s->tacticalFlags & OUT_OF_AREA)) ||
                orderedThisTick.contains(e->getHandle()))
                continue;
            st->orderAttack(e, object, -1);
        }
        // The focused ships' special weapons see the object as their sole foe. Nothing is reset,
        // so targets claimed here still count as claimed in the later call for notFocused.
        Group objectGroup(object);
        if (weaponsDue)
            useSpecialWeapons(focused, objectGroup, false);
        // The object is taken out so that notFocused ships spread over the other enemies only. It
        // is put back at the end of this branch, because enemies is shared state that later steps
        // read.
        enemies.remove(object, true);
        // The rules of the assignment, without its own weapon pass.
        const bool dueNow = weaponsDue;
        weaponsDue = false;
        assignTargets(notFocused, enemies, false);
        weaponsDue = dueNow;
        if (weaponsDue) {
            useSpecialWeapons(notFocused, enemies, false);
            if (st->mode == Strategist::STRATEGIST)
                st->addThreats(&enemies);
        }
        if (objectAmong)
            enemies.add(object);
        return;
    }
    if (mode == ATTACK_PARTY_FIRST)
        fightPartyFirst();
    else if (mode == DEFEND_OBJECT)
        defendObject();
}

void Squad::assignTargets(Group& own, Group& foes, bool reset) {
    Strategist* st = strategist();
    if (!st)
        return;
    // One cursor serves all ships and runs down from the last foe, so targets are spread instead
    // of piled up. With three free ships and two suitable foes, the first takes index 1, the
    // second index 0, and the third finds none. A foe skipped for one ship is not offered to the
    // next in this call.
    int cursor = foes.getSize() - 1;
    keepMembers(own, [&](const Handle&, int i) {
        Entity* e = own.getEntity(i);
        if (!e)
            return false;
        Ship* s = Ship::of(e);
        if (!s)
            return true;
        const int32_t code = orderOf(s);
        if (code == HARVEST || code == INVADE || code == FIRE_SPECIAL_AT_LOCATION ||
            code == FIRE_SPECIAL_NO_TARGET)
            return true;
        const Handle current =
            code == ATTACK || code == FIRE_SPECIAL_AT_ENTITY ? Strategist::currentTargetOf(e) : Handle();
        // A ship keeps a target that is still among the foes and suitable, which avoids switching
        // on every call. A special shot at an own ship is also left to finish.
        if (!current.isDummy()) {
            if (foes.contains(current) && suitable(s, current))
                return true;
            if (code == FIRE_SPECIAL_AT_ENTITY && (own.contains(current) || current == e->getHandle()))
                return true;
        }
        // Ships on their way back, ships already given an order in this step and ships without a
        // type 0 weapon get no attack order.
        if (((flags & STRAGGLERS) && (s->tacticalFlags & OUT_OF_AREA)) ||
            orderedThisTick.contains(e->getHandle()) || weaponCount(s, 0) == 0)
            return true;
        bool done = false;
        for (int k = foes.getSize() - 1; k >= 0 && !done; --k) {
            Ship* foe = strategist::shipOf(foes.getMember(k));
            // An invading foe is taken ahead of the cursor and without moving it, so several ships
            // can gather on the same one.
            if (foe && foe->invasion.invading && suitable(s, foes.getMember(k))) {
                st->orderAttack(e, foes.getMember(k), -1);
                done = true;
            }
        }
        while (!done && cursor >= 0) {
            const Handle h = foes.getMember(cursor--);
            Ship* foe = strategist::shipOf(h);
            // Stations are passed over unless enemyCategories is exactly STATION, meaning that
            // ships of other categories are dealt with first.
            if (!suitable(s, h) ||
                (foe && foe->category == Ship::STATION && enemyCategories != Ship::STATION))
                continue;
            st->orderAttack(e, h, -1);
            done = true;
        }
        // Only a ship that still has a target is stopped, so it lets go of one that no longer
        // qualifies while idle ships are not disturbed.
        if (!done && !Strategist::currentTargetOf(e).isDummy())
            st->orderStop(e, -1);
        return true;
    });
    if (weaponsDue)
        useSpecialWeapons(own, foes, reset);
}

void Squad::fightPartyFirst() {
    Strategist* st = strategist();
    Group first, others;
    for (int i = 0; i < enemies.getSize(); ++i) {
        Entity* e = enemies.getEntity(i);
        if (e)
            (e->getPlayer() == focusParty ? first : others).add(e->getHandle());
    }
    // With no other party present, the split has no use and all units turn on the focus party.
    if (others.getSize() == 0) {
        focused.set(&units);
        notFocused.clear();
    }
    if (first.getSize() > 0) {
        assignTargets(focused, first, false);
        assignTargets(notFocused, others, false);
        if (st && st->mode == Strategist::STRATEGIST)
            st->addThreats(&first);
    } else {
        assignTargets(units, enemies, false);
    }
}

void Squad::defendObject() {
    Strategist* st = strategist();
    clearTargetSets();
    Group attackers, others;
    for (int i = 0; i < enemies.getSize(); ++i) {
        Entity* e = enemies.getEntity(i);
        // An enemy counts as an attacker only while its current target is the object. The dummy
        // test keeps enemies without a target from matching an unset object.
        if (e)
            (Strategist::currentTargetOf(e) == object && !object.isDummy() ? attackers : others)
                .add(e->getHandle());
    }
    Group objectGroup(object);
    // Runs before the assignment, because ships marked as ordered here are then passed over and
    // keep their support shot.
    supportObject(units, objectGroup);
    if (others.getSize() == 0) {
        focused.set(&units);
        notFocused.clear();
    }
    if (attackers.getSize() > 0) {
        assignTargets(focused, attackers, false);
        assignTargets(notFocused, others, false);
        if (st && st->mode == Strategist::STRATEGIST)
            st->addThreats(&attackers);
    } else {
        assignTargets(units, enemies, false);
    }
}

void Squad::supportObject(Group& own, Group& targets) {
    Strategist* st = strategist();
    if (!st)
        return;
    if (flags & PROJECTILES)
        defendAgainstProjectiles(own, targets);
    Group used;
    // The first pass lifts harmful modifiers and the second boosts damage, so cleaning gets first
    // choice of the ships. Both test a single bit: an effect value of 12 passes either mask, 4
    // only the second.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < own.getSize(); ++i) {
            Entity* e = own.getEntity(i);
            if (!specialShooter(e, true) || speedOf(e) > 10.0f)
                continue;
            Ship* s = Ship::of(e);
            bool done = false;
            for (int w = 0; w < slots() && !done; ++w) {
                const Weapon* block = usableSpecial(s, w);
                if (!block)
                    continue;
                const int bitsNeeded = pass == 0 ? int(block->value(Weapon::EFFECT_ON_WEAPONS)) & 8
                                                 : int(block->value(Weapon::EFFECT_ON_DAMAGE)) & 4;
                if (!bitsNeeded)
                    continue;
                for (int t = 0; t < targets.getSize() && !done; ++t) {
                    const Handle th = targets.getMember(t);
                    Ship* ts = strategist::shipOf(th);
                    if (!ts || evaluate(w, e, th) == Attribute::NOT_APPLICABLE)
                        continue;
                    // Only a balance below zero needs lifting. Targets claimed here stay in
                    // weaponTargets, which useSpecialWeapons also checks, while the boosts are
                    // tracked in a set local to this call.
                    if (pass == 0 && (weaponTargets.contains(th) || !(ts->modifierMarks.balance < 0)))
                        continue;
                    if (pass == 1 && used.contains(th))
                        continue;
                    st->orderFireSpecialAt(e, w, th, -1);
                    (pass == 0 ? weaponTargets : used).add(th);
                    markOrdered(e->getHandle());
                    done = true;
                }
            }
        }
}

void Squad::useSpecialWeapons(Group& own, Group& foes, bool reset) {
    Strategist* st = strategist();
    if (!st)
        return;
    if (reset)
        clearTargetSets();
    const int now = strategist::tick();
    // Shared walk of the weapon passes: every fit, slow enough ship offers its usable weapons in
    // slot order, and the first one that perWeapon accepts marks the ship and ends its turn. The
    // order of the passes is therefore their priority.
    auto shooters = [&](auto&& perWeapon) {
        for (int i = 0; i < own.getSize(); ++i) {
            Entity* e = own.getEntity(i);
            if (!specialShooter(e, true) || speedOf(e) > 10.0f)
                continue;
            Ship* s = Ship::of(e);
            for (int w = 0; w < slots(); ++w)
                if (const Weapon* block = usableSpecial(s, w))
                    if (perWeapon(e, s, w, *block)) {
                        markOrdered(e->getHandle());
                        break;
                    }
        }
    };
    // 1: healing the injured.
    if (injured.getSize() > 0)
        shooters([&](Entity* e, Ship*, int w, const Weapon& b) {
            // One healer per injured ship is enough, so the search ends once healTargets has as
            // many entries as injured.
            if (healTargets.getSize() >= injured.getSize() || !(int(b.value(Weapon::EFFECT_ON_HP)) & 0x20))
                return false;
            for (int t = 0; t < injured.getSize(); ++t) {
                const Handle th = injured.getMember(t);
                if (!strategist::resolve(th) || healTargets.contains(th) ||
                    evaluate(w, e, th) == Attribute::NOT_APPLICABLE)
                    continue;
                st->orderFireSpecialAt(e, w, th, -1);
                healTargets.add(th);
                return true;
            }
            return false;
        });
    // 2: projectiles, then the behaviour weapons on the strongest enemy.
    if (flags & PROJECTILES)
        defendAgainstProjectiles(own, units);
    shooters([&](Entity* e, Ship*, int w, const Weapon& b) {
        if (orderedThisTick.getSize() >= own.getSize() || !(int(b.value(Weapon::EFFECT_ON_BEHAVIOR)) & 2))
            return false;
        Handle winner;
        float best = 0.0f;
        for (int t = 0; t < foes.getSize(); ++t) {
            const Handle th = foes.getMember(t);
            Ship* foe = strategist::shipOf(th);
            if (!foe || behaviourTargets.contains(th) || !(evaluate(w, e, th) > Attribute::NOT_APPLICABLE))
                continue;
            // The factor puts invaders ahead of nearly everything: an invading foe of strength 5
            // scores 5000 and beats an ordinary one of 300. The first candidate is taken even at
            // strength 0.
            const float v = foe->getStrength() * (foe->invasion.invading ? 1000.0f : 1.0f);
            if (winner.isDummy() || v > best) {
                winner = th;
                best = v;
            }
        }
        if (winner.isDummy())
            return false;
        st->orderFireSpecialAt(e, w, winner, -1);
        behaviourTargets.add(winner);
        return true;
    });
    // 3: lifting harmful modifiers from own ships, then good ones off enemies.
    shooters([&](Entity* e, Ship*, int w, const Weapon& b) {
        if (!(int(b.value(Weapon::EFFECT_ON_WEAPONS)) & 8))
            return false;
        for (int side = 0; side < 2; ++side) {
            Group& g = side == 0 ? own : foes;
            for (int t = 0; t < g.getSize(); ++t) {
                const Handle th = g.getMember(t);
                Ship* ts = strategist::shipOf(th);
                if (!ts || weaponTargets.contains(th) || !(evaluate(w, e, th) > Attribute::NOT_APPLICABLE))
                    continue;
                // The same weapon helps or harms by side: a balance of -2 qualifies an own ship
                // and +2 a foe, while 0 qualifies neither.
                if (side == 0 ? !(ts->modifierMarks.balance < 0) : !(ts->modifierMarks.balance > 0))
                    continue;
                st->orderFireSpecialAt(e, w, th, -1);
                weaponTargets.add(th);
                return true;
            }
        }
        return false;
    });
    // 4: damage boosts on own ships hit lately.
    {
        Group used;
        shooters([&](Entity* e, Ship*, int w, const Weapon& b) {
            if (orderedThisTick.getSize() >= own.getSize() || !(int(b.value(Weapon::EFFECT_ON_DAMAGE)) & 4))
                return false;
            for (int t = 0; t < own.getSize(); ++t) {
                const Handle th = own.getMember(t);
                Ship* ts = strategist::shipOf(th);
                // A ship hit at tick 1000 still qualifies at 1150 but not at 1151. A station is
                // boosted only when it is alone in the group.
                if (!ts || used.contains(th) || !(evaluate(w, e, th) > Attribute::NOT_APPLICABLE) ||
                    now - ts->lastDamageTick > 150 || (ts->category == Ship::STATION && own.getSize() > 1))
                    continue;
                st->orderFireSpecialAt(e, w, th, -1);
                used.add(th);
                return true;
            }
            return false;
        });
    }
    // 5: invasions.
    GameState* match = GameState::current();
    for (int i = 0; i < own.getSize(); ++i) {
        Entity* e = own.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->category == Ship::STATION ||
            !(s->abilityRecords[Attribute::INVASION].effectiveValue > 0.0f) ||
            orderedThisTick.contains(e->getHandle()) ||
            ((flags & STRAGGLERS) && (s->tacticalFlags & OUT_OF_AREA)) || firesSpecial(orderOf(s)))
            continue;
        // A ship already under an invade order is reconsidered only when it is not invading and
        // 960 ticks have passed: with lastTick 1000, at 1960 but not at 1959. A lastTick ahead of
        // the clock counts as elapsed.
        if (orderOf(s) == INVADE &&
            (!(now - s->invasion.lastTick >= 960 || s->invasion.lastTick > now) || s->invasion.invading))
            continue;
        if (s->getTimeUntilReady() > 0.0f)
            continue;
        Player* p = match ? match->GetPlayer(e->getPlayer()) : nullptr;
        // A missing match or player also means no room, and then only stations remain possible
        // targets below.
        const bool room = p && p->maintenance + s->maintenance <= p->maintenanceLimit;
        const float ability = s->abilityRecords[Attribute::INVASION].effectiveValue;
        Handle winner;
        int best = 0;
        for (int t = 0; t < foes.getSize(); ++t) {
            const Handle th = foes.getMember(t);
            Entity* te = strategist::resolve(th);
            Ship* c = te ? Ship::of(te) : nullptr;
            // The target must be almost at rest, carry nothing, and have a strictly lower invasion
            // ability; equal values are refused.
            if (!c || c->isDead || !(speedOf(te) < 0.1f) ||
                !(ability > c->abilityRecords[Attribute::INVASION].effectiveValue) ||
                (!room && c->category != Ship::STATION) || !c->invasion.invadable || c->docking.inside ||
                c->invasion.beingInvaded || (c->inventory && c->inventory->getSize() > 0))
                continue;
            // Other categories score -1 but can still win when nothing better turns up, because
            // the first candidate is accepted whatever its score. Equal scores keep the earlier
            // one.
            const int score = c->category == Ship::STATION     ? 10
                              : c->category == Ship::FIGHTER   ? 7
                              : c->category == Ship::RESERVOIR ? 5
                                                               : -1;
            if (winner.isDummy() || score > best) {
                winner = th;
                best = score;
            }
        }
        if (winner.isDummy())
            continue;
        st->orderInvade(e, winner);
        markOrdered(e->getHandle());
    }
    // 6: the other special weapons on the best-rated enemy.
    shooters([&](Entity* e, Ship* s, int w, const Weapon& b) {
        // An exact comparison, not a mask: a weapon whose value is 8 alone was served by the third
        // pass, while one with further bits may still be used here.
        if (int(b.value(Weapon::EFFECT_ON_WEAPONS)) == 8)
            return false;
        Handle winner;
        int best = -1;
        for (int t = 0; t < foes.getSize(); ++t) {
            const Handle th = foes.getMember(t);
            Ship* c = strategist::shipOf(th);
            // A claimed enemy is left out, so two ships do not spend special weapons on the same
            // one.
            if (!c || c->specialClaim.slot >= 0 || c->invasion.beingInvaded ||
                (c->category == Ship::STATION && foes.getSize() > 1))
                continue;
            const int v = evaluate(w, e, th);
            if (v > -1 && v > best) {
                best = v;
                winner = th;
            }
        }
        if (winner.isDummy())
            return false;
        // A weapon of target type 0 is fired without a target and claims no enemy, although a
        // rated enemy had to be found first. The shooter's last slot and tick are recorded either
        // way.
        if (int(b.value(Weapon::TARGET_TYPE)) != 0) {
            st->orderFireSpecialAt(e, w, winner, -1);
            Ship* c = strategist::shipOf(winner);
            c->specialClaim.slot = w;
            c->specialClaim.time = 0.0f;
        } else {
            st->orderFireSpecial(e, w, -1);
        }
        s->specialClaim.lastSlot = w;
        s->specialClaim.lastTick = now;
        return true;
    });
}
