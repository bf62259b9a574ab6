// Life support: the ship's body takes the tick's death, damage, healing and
// temperature messages and its blood loss, and at half its base hit points
// goes through its death into a carcass or apart.
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "foundation/math/Quaternion.h"
#include "graphics/body/Tag.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Group.h"
#include "world/PhysicsScript.h"

using namespace shiplife;

namespace {

// Words of the damage and death messages.
enum { AMOUNT = 0, NO_BLAME = 2, PARTY = 3, WEAPON = 4 };
enum { MODE = 0, BLAST = 1, RADIUS = 2, KILLER = 3 };
enum { TEMPERATURE_LIMIT = 99 };

// A party without a player is passed over.
void addStat(int party, Player::MSTAT_FIELDS field, int n) {
    if (Player* p = playerOf(party))
        p->IncStatField(field, n);
}

} // namespace

void ShipScript::lifeSupport(int id) {
    if (actions[id].stopping)
        return;
    actions[id].starting = false;
    Ship* s = ship;
    if (!s)
        return;
    // Works through the messages of this tick first, then the lasting damage, and only then
    // decides on death.
    const int now = SimClock::tickCount();
    const float d = deathThreshold(*s);
    // The walk ends at the first message of a later tick, so it relies on the list being in tick
    // order. Older and already handled messages are skipped.
    for (Message* m = entity->getMessages(); m && m->tickNo <= now; m = m->next) {
        if (m->tickNo < now || handled(*m))
            continue;
        switch (m->type) {
        case MSG_DIE:
            dieMessage(*s, *m);
            markHandled(*m);
            break;
        case MSG_TAKE_DAMAGE:
            takeDamage(*s, *m, now);
            markHandled(*m);
            break;
        case MSG_HEAL:
            s->hitPoints += m->parameters[AMOUNT].getFloat();
            if (s->hitPoints > s->maxHitPoints)
                s->hitPoints = s->maxHitPoints;
            if (s->hitPoints <= d)
                s->isDead = true;
            markHandled(*m);
            break;
        case MSG_CHANGE_TEMPERATURE: {
            if (s->isDead) {
                markHandled(*m);
                break;
            }
            // Left for the other readers of the tick.
            const float t = s->heat + m->parameters[AMOUNT].getFloat();
            // A change that would reach 99 or more is dropped whole: a heat of 95 with 10 added
            // stays 95. Below zero the heat is cut to 0.
            if (t < float(TEMPERATURE_LIMIT))
                s->heat = t;
            if (s->heat < 0.0f)
                s->heat = 0.0f;
            break;
        }
        default:
            break;
        }
    }
    // Lasting damage has a whole and a fractional amount, each with its own armour flag. With a
    // factor of 0.8, an armoured 10 costs 8 hit points and an unarmoured 10 costs 10.
    if (s->invulnerabilityCount < 1) {
        const float armour = s->calcArmorFactor();
        s->hitPoints -= float(s->lastingDamage.amount) * (s->lastingDamage.armored ? armour : 1.0f);
        s->hitPoints -= s->lastingDamage.floatAmount * (s->lastingDamage.floatArmored ? armour : 1.0f);
    }
    // Tested once after everything else, so several fatal messages in one tick lead to a single
    // deathSequence.
    if (s->hitPoints <= d)
        deathSequence();
}

void ShipScript::dieMessage(Ship& s, Message& m) {
    // The hit points left here decide the kind of death. With a threshold of 500, a non-zero mode
    // leaves 500, above the 450 at which deathSequence blows the ship apart, so one with DNA
    // becomes a carcass. Mode 0 leaves 0 and sends out a blast.
    if (m.parameters[MODE].getInt() != 0) {
        s.hitPoints = deathThreshold(s);
    } else {
        s.hitPoints = 0.0f;
        burst(m.parameters[BLAST].getFloat(), m.parameters[RADIUS].getFloat());
    }
    const int killer = validParty(m.parameters[KILLER].getInt());
    if (killer >= 0)
        addStat(killer, Player::MSTAT_KILLS, 1);
}

void ShipScript::burst(float amount, float radius) {
    World* world = World::current();
    Messenger* ms = messenger();
    // Written as a negation so that a radius that is not a number is refused along with zero and
    // negative ones.
    if (!world || !ms || !(radius > 0.0f))
        return;
    float at[3];
    entity->getPosition(at, 1);
    Group near;
    world->entitiesInRadius(&near, at, radius, nullptr);
    // The ship takes itself out, or its own blast would hit it.
    near.remove(entity->getHandle(), true);
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[AMOUNT].setFloat(amount);
    words[1].setInt(0);
    // Those hit lose hit points and the statistics are kept, but takeDamage stops before the
    // attack events and the tension. Kills go to this ship's player through PARTY.
    words[NO_BLAME].setInt(1);
    words[PARTY].setInt(entity->getPlayer());
    words[WEAPON].setInt(-1);
    ms->send(entity->getHandle(), &near, MSG_TAKE_DAMAGE, 1, words, -1);
}

void ShipScript::takeDamage(Ship& s, Message& m, int now) {
    const float amount = m.parameters[AMOUNT].getFloat();
    // Parties and weapons outside their tables count as none.
    const int attackerParty = validParty(m.parameters[PARTY].getInt());
    int weapon = m.parameters[WEAPON].getInt();
    if (weapon < 0 || weapon >= Attribute::getNumWeapons())
        weapon = -1;
    if (attackerParty >= 0 && s.ignoresDamageFrom(attackerParty))
        return;
    // A negative amount heals, up to the maximum: -20 adds 20 points. It is dealt with before
    // armour, death and invulnerability are looked at.
    if (amount < 0.0f) {
        s.hitPoints -= amount;
        if (s.hitPoints > s.maxHitPoints)
            s.hitPoints = s.maxHitPoints;
        return;
    }
    if (s.isDead || s.invulnerabilityCount > 0)
        return;
    const float armour = s.calcArmorFactor();
    const float bonus = float(s.damageBonus);
    // The flag decides whether armour also works on the bonus. With a factor of 0.5, a bonus of 10
    // and an amount of 100, the ship loses 55 if it does and 60 if not.
    const float taken = s.bonusBeforeArmour ? armour * (bonus + amount) : armour * amount + bonus;
    s.hitPoints -= taken;
    s.lastDamageTick = now;
    combat.lastAttacker = m.sender;
    // Set here and not left to deathSequence, so a further hit in the same tick returns at the
    // test above and the kill is counted once.
    if (s.hitPoints <= deathThreshold(s))
        s.isDead = true;
    const int ownParty = validParty(entity->getPlayer());
    if (attackerParty < 0 || taken == 0.0f)
        return;
    if (s.isDead)
        addStat(attackerParty, Player::MSTAT_KILLS, 1);
    if (taken > 0.0f) {
        addStat(attackerParty, Player::MSTAT_FIELDS(5), int(taken));
        addStat(ownParty, Player::MSTAT_FIELDS(6), int(taken));
        Player* p = playerOf(attackerParty);
        if (p && weapon != -1)
            p->IncWeaponField(weapon, taken);
    } else {
        // A negative bonus can outweigh the hit: 10 with a factor of 1 and a bonus of -15 gives
        // -5, so the ship gains 5 points and the attacker's field 7 grows by 5.
        addStat(attackerParty, Player::MSTAT_FIELDS(7), int(-taken));
        return;
    }
    if (m.parameters[NO_BLAME].getInt() != 0)
        return;
    Entity* attacker = resolve(m.sender);
    if (attacker) {
        raise(EVENT_SHIP_ATTACKED, {m.sender, entity->getHandle()});
        raise(EVENT_HOSTILE_ACT, {m.sender, entity->getHandle()});
    }
    Player* own = playerOf(ownParty);
    if (own)
        own->increaseTension(attackerParty,
                             s.isDead ? Player::tensionLimit + 1.0f : Player::tensionDamageFactor * amount);
    Ship* attackerShip = attacker ? Ship::of(attacker) : nullptr;
    if (attackerShip && attacker->getPlayer() != entity->getPlayer()) {
        attackerShip->lastHitParty = ownParty;
        attackerShip->lastHitTick = now;
        // This ship's lastHitParty is the one it last damaged itself. That party's tension toward
        // the attacker falls, because the attacker is fighting a common opponent.
        if (Player* grateful = playerOf(s.lastHitParty))
            grateful->increaseTension(attackerParty, -Player::gratitudeDamageFactor * amount);
    }
    if (weapon != -1 && attacker && own && own->state == Player::COMPUTER &&
        own->attitude[attackerParty] == Player::HOSTILE) {
        const float span = s.maxHitPoints - deathThreshold(s);
        float v = 1.0f;
        if (!s.isDead) {
            // The weight is four times the share of the span between full hit points and the
            // threshold, and at least 0.35. With a span of 400, a loss of 50 gives 0.5, while a
            // loss of 20 gives 0.2 and is raised to 0.35. A kill weighs 1.
            v = span != 0.0f ? taken * 4.0f / span : 0.35f;
            if (v < 0.35f)
                v = 0.35f;
        }
        noteLongRangeHit(attacker, weapon, v);
    }
}

void ShipScript::deathSequence() {
    Ship& s = *ship;
    const float d = deathThreshold(s);
    if (s.flightModel != 0) {
        s.setFlightModel(0);
        flightModel = entity->getPhysicsScript();
    }
    s.rememberedEnemy = Handle::dummy();
    // Without DNA there can be no carcass. With it, a threshold of 500 means a carcass above 450
    // hit points and a ship blown apart at 450 or less.
    const bool blownApart = s.hitPoints <= 0.9f * d || !s.hasDna;
    // Read now, as wasHealing is below, because stopActions later ends the actions these answers
    // depend on.
    const bool pushedOff = (actions[HARVEST].active || actions[CONSUME].active) && !s.docking.inside;
    s.isDead = true;
    finishOrder(INTERRUPTED, true);
    finishOrder(INTERRUPTED, true);
    releaseWeapons();
    const bool wasHealing = actions[HEAL].active;
    // A harvester dying at its slot drifts off along the slot's axis.
    if (pushedOff && resolve(dock.slot.partner) && dock.slot.bound() && flightModel) {
        float at[3] = {};
        Quaternion turn;
        if (Tag* tag = slotTag(dock.slot))
            tag->transform(at, &turn, 1);
        float forward[3] = {0.0f, 0.0f, 1.0f};
        turn.rotateVector(forward);
        const MMath::MVector3 direction{forward[0], forward[1], forward[2]};
        flightModel->thrust(100.0f, &direction);
    }
    stopActions(1);
    s.openSpace = false;
    tell(entity->getPlayer(), GM_SHIP_DESTROYED, s.displayName);
    if (s.geneTransfer.transit > 0)
        undoGeneTransfers();
    if (s.cloning)
        endCloning(false);
    if (production.effectStarted) {
        s.stopTagEffects(9);
        production.effectStarted = false;
    }
    // The queue is copied and emptied first, so the loop does not walk a list that
    // cancelProduction might change.
    const std::vector<ProductionEntry> line = production.queue;
    production.queue.clear();
    for (const ProductionEntry& e : line)
        cancelProduction(e);
    s.producing = false;
    s.morphEnabled = false;
    s.mayClone = false;
    s.invasion.invadable = false;
    if (dock.harvesterCount > 0) {
        request(entity->getHandle(), dock.harvester, REQUEST_PISS_OFF);
        dock.harvester = Handle::dummy();
        dock.harvesterCount = 0;
    }
    if (!dock.invadeTarget.isDummy()) {
        s.invasion.invading = false;
        request(entity->getHandle(), dock.invadeTarget, REQUEST_INVASION_ABORTED);
        dock.invadeTarget = Handle::dummy();
    }
    // The ships docked in it go with a ship blown apart, or leave a carcass.
    Messenger* ms = messenger();
    s.docking.dockedShips.validate();
    for (int i = 0; i < s.docking.dockedShips.getSize(); ++i) {
        Entity* e = s.docking.dockedShips.getEntity(i);
        if (!e)
            continue;
        if (blownApart)
            e->setState(Entity::DEAD);
        else if (ms)
            ms->send(entity->getHandle(), e->getHandle(), MSG_IMMEDIATE_LAUNCH, 1, nullptr, -1);
    }
    if (wasHealing)
        for (int i = 0; i < life.healGroup.getSize(); ++i)
            if (Ship* healed = Ship::of(life.healGroup.getEntity(i)))
                healed->stopTagEffects(2);
    Attribute::removeModifiers(entity, s.modifierStates);
    s.transferAllowed = false;
    s.publishedOrder.code = -1;
    setEngineEffects(0.0f);
    s.startTagEffects(7, nullptr, Handle::dummy(), 0.0f, nullptr);
    s.stopTagEffects(1);
    s.stopTagEffects(10);
    for (int32_t& c : orders.subsystemSuspensions)
        c = 0;
    s.disableCount = 0;
    // Counted before a ship blown apart hands its items to its cargo.
    const int genesLost = s.genes->getSize();
    if (blownApart) {
        switchOn(ZOMBI, false);
        dropCargo();
        s.spent = true;
    } else {
        switchOn(DEAD, false);
        s.isCarcass = true;
        // The hit points that remain become the carcass's blood: a ship that died at 480 starts
        // with 480 in both stores.
        s.blood = s.hitPoints;
        s.additionalBlood = s.hitPoints;
    }
    addStat(entity->getPlayer(), Player::MSTAT_DEATHS, 1);
    addStat(entity->getPlayer(), Player::MSTAT_FIELDS(12), genesLost);
    // Raised after dropCargo, so that the event carries life.cargo as it stands when the ship is
    // gone.
    raise(EVENT_SHIP_DIED, {entity->getHandle(), life.cargo});
}

// Genes on their way stay with the dying ship; their ghosts go.
void ShipScript::undoGeneTransfers() {
    Ship& s = *ship;
    Player* owner = playerOf(entity->getPlayer());
    // The index is advanced inside the loop, because removing a ghost moves the next gene into its
    // place and that one must not be skipped.
    for (int i = 0; i < s.genes->getSize();) {
        Gene* g = s.genes->getGene(i);
        if (!g) {
            ++i;
            continue;
        }
        if (g->state == GeneRecord::LEAVING) {
            // A gene on its way out returns to its full level and stays; the ghost that stood for
            // it at the receiver or in the gene pool is removed.
            g->currentLevel = g->level;
            g->state = GeneRecord::STABLE;
            if (g->transferKind == GeneRecord::TO_ENTITY) {
                if (Ship* to = Ship::of(resolve(g->otherShip))) {
                    --to->geneTransfer.incoming;
                    to->genes->removeGhostOfGene(g->id);
                    --s.geneTransfer.transit;
                }
            } else if (g->transferKind == GeneRecord::TO_GENE_POOL && owner) {
                owner->genePool->removeGhostOfGene(g->id);
                --s.geneTransfer.transit;
            }
        } else if (g->state == GeneRecord::ARRIVING) {
            g->currentLevel = g->level;
            g->state = GeneRecord::STABLE;
        } else if (g->state == GeneRecord::GHOST) {
            // If the sender no longer resolves, the ghost keeps this state and becomes a gene of
            // this ship. If it does, the ghost is removed and the sender's original is set to
            // ARRIVING.
            g->state = GeneRecord::STABLE;
            Ship* from = Ship::of(resolve(g->ghostSender));
            if (from) {
                if (Gene* origin = from->genes->getGeneById(g->ghostOf))
                    origin->state = GeneRecord::ARRIVING;
                s.genes->removeGene(i);
                continue;
            }
        }
        ++i;
    }
    if (s.geneTransfer.transit < 0)
        s.geneTransfer.transit = 0;
}
