// Healing others and oneself, playing dead, and invading another ship.
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "core/Ship.h"
#include "world/Group.h"

#include <cmath>

using namespace shiplife;

namespace {

// heal() shows HEALER_EFFECTS on the worker and HEALED_EFFECTS on its patients. The two
// self-healing actions show HEALED_EFFECTS on the ship itself.
enum { HEALED_EFFECTS = 2, HEALER_EFFECTS = 3, HEAL_RANGE = 800 };
enum { INVASION_LOOP_SECONDS = 2 };

// Lets a scan through only when more than one second of game time has passed, and records the tick
// only then. With a tick length of 0.25, four ticks give exactly 1.0 and are refused; the fifth
// passes. heal() and iceHeal() share the same stored tick.
bool scanDue(int32_t& lastScan) {
    const int now = SimClock::tickCount();
    if (float(now - lastScan) * tickLength() <= 1.0f)
        return false;
    lastScan = now;
    return true;
}

// The ships of the party within the radius that pass the test, in the
// match's order.
template <typename Test> Group partyShipsNear(Entity* self, float radius, Test keep) {
    // Without a current game state, found stays empty and so does the result. The entity itself is
    // not filtered out here, so a test that must exclude it has to do so, as the one in iceHeal()
    // does.
    Group found, kept;
    GameState* g = GameState::current();
    float at[3];
    self->getPosition(at, 1);
    if (g)
        g->shipsInRadius(&found, at, radius, nullptr);
    for (int i = 0; i < found.getSize(); ++i) {
        Entity* e = found.getEntity(i);
        Ship* s = Ship::of(e);
        if (s && e->getPlayer() == self->getPlayer() && keep(e, *s))
            kept.add(e->getHandle());
    }
    return kept;
}

void setEffects(Entity* e, bool on) {
    if (Ship* s = Ship::of(e)) {
        if (on)
            s->startTagEffects(HEALED_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
        else
            s->stopTagEffects(HEALED_EFFECTS);
    }
}

// The effects are stopped before the group is cleared, because the group is the only record of
// which ships were given one.
void stopAll(Group& g) {
    for (int i = 0; i < g.getSize(); ++i)
        setEffects(g.getEntity(i), false);
    g.clear();
}

} // namespace

// Never ends its order: with no patients it idles until stopped. Patients are chosen by a timed
// scan, but the blood is shared out on every call between scans.
void ShipScript::heal(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    auto stop = [&] {
        s.stopTagEffects(HEALER_EFFECTS);
        life.healEffect = false;
        stopAll(life.healGroup);
    };
    if (a.stopping) {
        stop();
        return;
    }
    if (a.starting) {
        a.starting = false;
        life.healEffect = false;
    }
    // The worker heals with the blood it carries.
    if (!(s.additionalBlood > 0.0f) || s.docking.docked) {
        // This also empties the group, so after reloading or undocking nobody is healed until
        // scanDue() allows another scan.
        stop();
        return;
    }
    if (scanDue(life.lastHealScan)) {
        Group fresh = partyShipsNear(entity, float(HEAL_RANGE), [](Entity*, Ship& t) {
            // The margin of 0.5 keeps nearly whole ships from being picked: 99.6 of 100 is passed
            // over, 99 of 100 is taken. A ship already in the group is still topped up to its full
            // maximum until the next scan.
            return t.hitPoints + 0.5f < t.maxHitPoints && !t.isDead && t.lifeState == Ship::COMPLETE &&
                   t.hasDna && t.category != Ship::STATION;
        });
        // Old and new groups are compared both ways before the old one is replaced. Ships that
        // left lose the effect, newcomers get it, and a ship in both keeps its effect without a
        // restart.
        for (int i = 0; i < life.healGroup.getSize(); ++i)
            if (!fresh.isMember(life.healGroup.getMember(i)))
                setEffects(life.healGroup.getEntity(i), false);
        for (int i = 0; i < fresh.getSize(); ++i)
            if (!life.healGroup.isMember(fresh.getMember(i)))
                setEffects(fresh.getEntity(i), true);
        life.healGroup = fresh;
    }
    life.healGroup.validate();
    if (life.healGroup.getSize() == 0)
        return;
    if (!life.healEffect) {
        s.startTagEffects(HEALER_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
        life.healEffect = true;
    }
    // Patients may have become whole since the scan. Counting only the damaged ones gives them the
    // full rate, and the return on zero avoids dividing by 0 below.
    int damaged = 0;
    for (int i = 0; i < life.healGroup.getSize(); ++i)
        if (Ship* t = Ship::of(life.healGroup.getEntity(i)))
            damaged += t->hitPoints < t->maxHitPoints ? 1 : 0;
    if (damaged == 0)
        return;
    // Half the heal rate is split evenly and scaled to the tick. A rate of 10 with 2 damaged ships
    // and a tick length of 0.1 gives 0.25 hit points each.
    const float share = s.healRate * 0.5f / float(damaged) * tickLength();
    for (int i = 0; i < life.healGroup.getSize() && s.additionalBlood > 0.0f; ++i) {
        Ship* t = Ship::of(life.healGroup.getEntity(i));
        if (!t || t->hitPoints >= t->maxHitPoints)
            continue;
        // Each hit point costs one unit of blood. The gift is the smallest of the share, the blood
        // left and the damage left, so neither the blood nor the hit points pass their limits.
        // With a share of 0.25 and 0.1 blood left, 0.1 is given and the loop ends.
        float given = share < s.additionalBlood ? share : s.additionalBlood;
        if (given > t->maxHitPoints - t->hitPoints)
            given = t->maxHitPoints - t->hitPoints;
        t->hitPoints += given;
        s.additionalBlood -= given;
    }
}

// Heals without blood or neighbours, adding healRate on each call.
void ShipScript::technoHeal(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping) {
        if (life.healEffect)
            s.stopTagEffects(HEALED_EFFECTS);
        life.healEffect = false;
        return;
    }
    if (a.starting) {
        a.starting = false;
        life.healEffect = true;
        s.startTagEffects(HEALED_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
    }
    s.hitPoints += s.healRate;
    if (s.hitPoints < s.maxHitPoints)
        return;
    s.hitPoints = s.maxHitPoints;
    // A full ship under attack keeps the action and its effect running, so new damage is healed at
    // once. The order ends only when the attack is over.
    if (!s.isUnderAttack()) {
        s.stopTagEffects(HEALED_EFFECTS);
        life.healEffect = false;
        endOrder(SUCCESS);
    }
}

// Heals the ship only while another living, complete ICE ship of its party is within
// iceHealRadius. It never ends the order, so healing resumes by itself after new damage.
void ShipScript::iceHeal(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    if (a.stopping)
        return;
    a.starting = false;
    auto stopEffect = [&] {
        if (life.healEffect)
            s.stopTagEffects(HEALED_EFFECTS);
        life.healEffect = false;
    };
    if (s.hitPoints >= s.maxHitPoints) {
        if (!s.isUnderAttack())
            stopEffect();
        return;
    }
    if (scanDue(life.lastHealScan)) {
        Entity* self = entity;
        life.healGroup = partyShipsNear(entity, s.iceHealRadius, [self](Entity* e, Ship& t) {
            // Without the test against itself, a lone ICE ship could serve as its own neighbour.
            return e != self && !t.isDead && t.lifeState == Ship::COMPLETE && t.technology == Ship::ICE;
        });
    }
    life.healGroup.validate();
    // Only the presence of a neighbour matters: three of them heal no faster than one.
    if (life.healGroup.getSize() == 0) {
        stopEffect();
        return;
    }
    if (!life.healEffect) {
        s.startTagEffects(HEALED_EFFECTS, nullptr, Handle::dummy(), 0.0f, nullptr);
        life.healEffect = true;
    }
    s.hitPoints += s.healRate;
    if (s.hitPoints > s.maxHitPoints)
        s.hitPoints = s.maxHitPoints;
}

// Waits for a BECOME_ALIVE_ORDER among the orders for the next tick, passing over others. The
// first one found brings the ship back, and the action returns at once.
void ShipScript::playDeadAction(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        releaseWeapons();
    }
    for (Message* m = nextTickOrder(entity, nullptr); m; m = nextTickOrder(entity, m)) {
        if (m->parameters[1].getInt() != BECOME_ALIVE_ORDER)
            continue;
        // Copied out before the script is restarted, so the report at the end does not depend on
        // the message still being there.
        const int waiter = m->parameters[0].getInt();
        const Handle sender = m->sender;
        Ship& s = *ship;
        activateSubsystems();
        switchOff(id, true);
        restored = false;
        start();
        s.immunityState = -1;
        s.invasion.invadable = s.category != Ship::MOTHERSHIP;
        s.playingDead = false;
        // Lowered by one rather than zeroed, so any other reason for invulnerability stays in
        // force.
        --s.invulnerabilityCount;
        reportOrderDone(SUCCESS, BECOME_ALIVE_ORDER, waiter, sender);
        return;
    }
}

// Passes through docking, a two-second lead-in and then growing progress on the target. The
// target, the maintenance limit and the strengths are checked again on each call, so an invasion
// can still fail midway.
void ShipScript::invade(int id) {
    Action& a = actions[id];
    Ship& s = *ship;
    const Handle self = entity->getHandle();
    if (a.stopping) {
        s.playGarageAnimation(1, true);
        // A completed invasion has already reset the target to the dummy handle, so the abort is
        // sent only for an unfinished one.
        if (!dock.invadeTarget.isDummy())
            request(self, dock.invadeTarget, REQUEST_INVASION_ABORTED);
        dock.invadeTarget = Handle::dummy();
        s.invasion.invading = false;
        s.readyTick = SimClock::tickCount();
        dock.invadeRequested = life.invadeStarted = life.invadeSoundOn = false;
        return;
    }
    if (a.starting) {
        // The starting flag is left set, so the whole setup is tried again on the next call until
        // the launch is over.
        if (isActionRunning(LAUNCHING))
            return;
        a.starting = false;
        dock.invadeRequested = life.invadeStarted = false;
        s.invasion.invading = false;
        if (s.getTimeUntilReady() > 0.0f) {
            endOrder(INTERRUPTED);
            return;
        }
        dock.invadeTarget = combat.target.handle;
        computeRange(11, orders.current, true);
        switchOn(DOCKING, false);
        switchOn(FIRE_SECONDARY, false);
        releaseWeapons();
        life.invadeTimer = 0.0f;
    }
    Entity* te = resolve(dock.invadeTarget);
    Ship* t = Ship::of(te);
    Player* own = playerOf(entity->getPlayer());
    // The captured ship's upkeep must fit within the invader's limit. With a limit of 100 and 80
    // in use, a ship costing 20 is allowed and one costing 25 aborts. Stations are exempt.
    if (t && t->category != Ship::STATION && own &&
        own->maintenance + t->maintenance > own->maintenanceLimit) {
        tell(entity->getPlayer(), GM_INVASION_ABORTED_LACK_MAINTENANCE);
        endOrder(SUCCESS);
        return;
    }
    // The invader must be strictly stronger; at 3 against 3 the order ends. This also keeps the
    // progress rate further down positive.
    if (!t || s.invasion.strength <= 1e-6f || s.invasion.strength <= t->invasion.strength) {
        endOrder(SUCCESS);
        return;
    }
    const bool dockedInTarget = s.docking.state == 1 && s.docking.dockedIn == te->getHandle().getId();
    if (!dockedInTarget) {
        float va[3], vb[3];
        entity->getVelocity(va, 1);
        te->getVelocity(vb, 1);
        // Relative speed of the two ships. A difference of (3, 4, 0) gives 5, which is below the 6
        // allowed for sending the request.
        const float dv = std::sqrt((va[0] - vb[0]) * (va[0] - vb[0]) + (va[1] - vb[1]) * (va[1] - vb[1]) +
                                   (va[2] - vb[2]) * (va[2] - vb[2]));
        if (!dock.invadeRequested && dock.pendingRequest.type != MSG_PARALIZE && flight.arrived &&
            dv < 6.0f) {
            setPendingRequest(MSG_PARALIZE, dock.invadeTarget);
            sendPendingRequest();
        }
        if (dock.pendingRequest.type == MSG_PARALIZE && dock.pendingRequest.refused)
            endOrder(SUCCESS);
        return;
    }
    Player* victim = playerOf(te->getPlayer());
    const int invader = entity->getPlayer();
    if (!life.invadeStarted) {
        // Counts game time while docked. With a tick length of 0.5 the sum reaches 2.0 on the
        // fourth call, and that call starts the invasion. The animation and sound are triggered on
        // the first call only.
        life.invadeTimer += tickLength();
        if (!life.invadeSoundOn) {
            s.playGarageAnimation(1, false);
            entity->playSound(soundPrototype(SOUND_HARVEST));
            life.invadeSoundOn = true;
        }
        if (life.invadeTimer < float(INVASION_LOOP_SECONDS))
            return;
        // Set before the events, so they and the large jump in tension happen once per invasion.
        life.invadeStarted = true;
        s.invasion.invading = true;
        raise(EVENT_INVASION_STARTED, {self, dock.invadeTarget});
        raise(EVENT_HOSTILE_ACT, {self, dock.invadeTarget});
        if (victim)
            victim->increaseTension(invader, 2.0f * Player::tensionLimit + 1.0f);
    }
    // The speed grows with the lead in strength and falls with the square root of the target's
    // maximum hit points. At 12 against 10 and 400 hit points it is 2 / 20 = 0.1 per second, so
    // ten seconds from zero. A maximum of zero or less counts as 1 to avoid a bad divisor.
    t->invasion.progress += (s.invasion.strength - t->invasion.strength) /
                            std::sqrt(t->maxHitPoints > 0.0f ? t->maxHitPoints : 1.0f) * tickLength();
    if (victim)
        victim->increaseTension(invader, 3.0f * Player::tensionCooling);
    if (t->invasion.progress < 1.0f)
        return;
    t->invasion.progress = 1.0f;
    // Read before the target's script handles the completion, which may change the owner, so that
    // the loss is reported to the previous player.
    const int former = te->getPlayer();
    const bool station = t->category == Ship::STATION;
    if (AIScript* ts = te->getAIScript()) {
        AIRequest r(self, REQUEST_INVASION_COMPLETE);
        r.words[0] = invader;
        ts->handleRequest(&r, nullptr);
    }
    tell(invader, station ? GM_INVASION_OF_STATION_COMPLETE : GM_INVASION_OF_SHIP_COMPLETE, t->displayName);
    tell(former, station ? GM_STATION_LOST_TO_INVASION : GM_SHIP_LOST_TO_INVASION, t->displayName);
    // Must precede the end of the order, or the stopping branch would send an abort for an
    // invasion that succeeded.
    dock.invadeTarget = Handle::dummy();
    life.invadeStarted = dock.invadeRequested = false;
    s.invasion.invading = false;
    endOrder(SUCCESS);
}
