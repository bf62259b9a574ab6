// The two background actions of a living ship: maintenance takes the
// tick's order messages, life support the ship's body (damage, damage over
// time, healing, death and the wreck's decay).
#include "shipai/ShipScript.h"

#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "ships/DNA.h"
#include "ships/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

namespace {

enum { MSG_DIE = 1, MSG_TAKE_DAMAGE = 6, MSG_HEAL = 7 };

// Words of the damage and death messages.
enum { AMOUNT = 0, NO_BLAME = 2, PARTY = 3 };
enum { MODE = 0, BLAST = 1, RADIUS = 2 };

void markHandled(Message& m) {
    m.tag = 1;
}

bool handled(const Message& m) {
    return m.tag != 0;
}

} // namespace

void ShipScript::maintenance(int id) {
    stacking = false;
    if (actions[id].stopping)
        return;
    actions[id].starting = false;
    const int now = SimClock::tickCount();
    for (Message* m = entity->getMessages(); m && m->tickNo <= now; m = m->next) {
        if (m->tickNo < now || handled(*m))
            continue;
        if (m->type != MSG_ORDER && m->type != MSG_QUEUE_ORDER && m->type != MSG_IMMEDIATE_LAUNCH)
            continue;
        currentMessage = m;
        if (m->type == MSG_IMMEDIATE_LAUNCH) {
            executeOrder(1);
        } else {
            if (m->type == MSG_QUEUE_ORDER)
                stacking = true;
            receiveOrder();
        }
        markHandled(*m);
        currentMessage = nullptr;
    }
}

void ShipScript::lifeSupport(int id) {
    if (actions[id].stopping)
        return;
    actions[id].starting = false;
    Ship* s = ship;
    if (!s || entity->getState() == Entity::DEAD)
        return;
    const int now = SimClock::tickCount();
    for (Message* m = entity->getMessages(); m && m->tickNo <= now; m = m->next) {
        if (m->tickNo < now || handled(*m))
            continue;
        switch (m->type) {
        case MSG_DIE:
            if (!s->isDead)
                die(*s, m->parameters[MODE].getInt(), m->parameters[BLAST].getFloat(),
                    m->parameters[RADIUS].getFloat());
            else
                blowApart(*s, m->parameters[BLAST].getFloat(), m->parameters[RADIUS].getFloat());
            markHandled(*m);
            break;
        case MSG_TAKE_DAMAGE:
            takeDamage(*s, *m, now);
            markHandled(*m);
            break;
        case MSG_HEAL:
            if (!s->isDead) {
                s->hitPoints += m->parameters[AMOUNT].getFloat();
                if (s->hitPoints > s->maxHitPoints)
                    s->hitPoints = s->maxHitPoints;
            }
            markHandled(*m);
            break;
        default:
            break;
        }
        if (entity->getState() == Entity::DEAD)
            return;
    }
    if (s->isDead) {
        decay(*s);
        return;
    }
    if (s->invulnerabilityCount < 1) {
        const float armour = s->calcArmorFactor();
        s->hitPoints -= float(s->damageOverTime) * (s->damageOverTimeArmored ? armour : 1.0f);
        s->hitPoints -= s->damageOverTimeFloat * (s->damageOverTimeFloatArmored ? armour : 1.0f);
    }
    if (s->hitPoints <= deathThreshold(*s))
        die(*s, 1, 0.0f, 0.0f);
}

void ShipScript::takeDamage(Ship& s, Message& m, int now) {
    const float amount = m.parameters[AMOUNT].getFloat();
    if (s.ignoresDamageFrom(m.parameters[PARTY].getInt()))
        return;
    if (amount < 0.0f && !s.isDead) {
        // negative damage heals
        s.hitPoints -= amount;
        if (s.hitPoints > s.maxHitPoints)
            s.hitPoints = s.maxHitPoints;
        return;
    }
    if (s.invulnerabilityCount > 0)
        return;
    const float taken = amount * s.calcArmorFactor();
    s.hitPoints -= taken;
    s.lastDamageTick = now;
    lastAttacker = m.sender;
    if (s.isDead) {
        // a wreck loses the blood it holds with its hit points
        s.additionalBlood -= taken;
        if (s.additionalBlood < 0.0f)
            s.additionalBlood = 0.0f;
    }
}

void ShipScript::die(Ship& s, int mode, float blast, float radius) {
    const float d = deathThreshold(s);
    s.isDead = true;
    if (mode != 0 && s.hitPoints > d)
        s.hitPoints = d;
    // Without genes, or with too little left, nothing stays to harvest.
    if (mode == 0 || s.hitPoints <= 0.9f * d || s.genes->getSize() == 0) {
        blowApart(s, blast, radius);
        return;
    }
    s.additionalBlood = s.hitPoints;
    // The wreck takes no more orders; its life support goes on decaying it.
    stopActions(0);
    switchOff(MAINTENANCE, true);
}

void ShipScript::blowApart(Ship& s, float blast, float radius) {
    s.isDead = true;
    s.hitPoints = 0.0f;
    World* world = World::current();
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    if (world && messenger && radius > 0.0f) {
        float at[3];
        entity->getPosition(at, 1);
        Group near;
        world->entitiesInRadius(&near, at, radius, nullptr);
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[AMOUNT].setFloat(blast);
        words[NO_BLAME].setInt(1);
        words[PARTY].setInt(entity->getPlayer());
        words[4].setInt(-1);
        near.remove(entity->getHandle(), false);
        messenger->send(entity->getHandle(), &near, MSG_TAKE_DAMAGE, 1, words, -1);
    }
    entity->setState(Entity::DEAD);
}

void ShipScript::decay(Ship& s) {
    if (s.hitPoints <= 0.0f) {
        entity->setState(Entity::DEAD);
        return;
    }
    if (s.wreckageStays)
        return;
    s.wreckageTime -= SimClock::tickLength();
    if (s.wreckageTime <= 0.0f)
        entity->setState(Entity::DEAD);
}
