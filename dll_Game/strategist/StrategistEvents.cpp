// What the Strategist reads every tick: its turn, help calls, the party's
// blood and strength, the game events about its ships; the default goals of
// a multiplayer match and the answers to long-range attacks.
#include "strategist/Strategist.h"

#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "strategist/Goals.h"
#include "strategist/StrategicArea.h"
#include "strategist/GoalSupport.h"
#include "strategist/StrategistCommon.h"
#include "strategist/UnitInfo.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <vector>

namespace {

// Three kinds of number share this enum: event ids handed to eventsOf, the message types HELP_CALL
// and HELP_CALL_END, and the order code and result found inside an ORDER_DONE event.
enum {
    SHIP_DIED = 0,
    SHIP_CAPTURED = 1,
    SHIP_PRODUCED = 2,
    ORDER_DONE = 7,
    SHIP_PRODUCTION_ABORTED = 24,
    HELP_CALL = 48,
    HELP_CALL_END = 49,
    CREATE_UNIT_FROM_TARGET = 31,
    FAILED = 1
};

using strategist::eventsOf;

bool multiplayer() {
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    return flow && flow->IsMultiplayer();
}

// The cast relies on findGoalOfType matching the type field; null passes through, so callers test
// the result.
AnswerHelpCallGoal* helpGoal(Strategist* s) {
    return static_cast<AnswerHelpCallGoal*>(s->findGoalOfType(Goal::ANSWER_HELP_CALL));
}

} // namespace

// Walks the entity's message list for help calls of the current tick. A call hands the goal a
// position, the calling entity and its party; an end closes the call again.
void Strategist::answerHelpMessages() {
    const int now = strategist::tick();
    for (Message* m = entity ? entity->getMessages() : nullptr; m; m = m->next) {
        if (m->tickNo != now || m->tag != 0 || (m->type != HELP_CALL && m->type != HELP_CALL_END))
            continue;
        // Tagged before the remaining checks, so a rejected call is used up as well and a second
        // walk in the same tick skips it.
        m->tag = 1;
        const int calling = m->parameters[1].getInt();
        // The call names a party of the table, and a player's machine speaks
        // only for its own party.
        if (calling < 0 || calling >= GameState::MAX_PARTIES || (m->party != -1 && m->party != calling))
            continue;
        AnswerHelpCallGoal* g = helpGoal(this);
        if (!g || g->state == 2)
            continue;
        if (m->type == HELP_CALL) {
            Entity* place = strategist::resolve(Handle(m->parameters[2].getInt(), m->parameters[3].getInt()));
            if (!place)
                continue;
            float at[3];
            place->getPosition(at, 1);
            g->answerCall(at, place->getHandle(), calling);
        } else if (g->party == calling) {
            g->endCall();
        }
    }
}

// Rebuilds the per-tick figures, then applies the ship events to the unit types, and last measures
// the fleet and clears dead ships from the role sets. The events come first so that the sets are
// swept after new ships are registered.
void Strategist::handleEvents() {
    const int now = strategist::tick();
    // Instances take turns by tick: if NUM_TURNS were 10, instance 3 would act on ticks 3, 13 and
    // 23. An index outside 0 to NUM_TURNS - 1 would get no turn.
    myTurn = now % NUM_TURNS == instanceIndex;
    answerHelpMessages();
    Player* p = player();
    const int own = party();
    resources = p ? p->bloodAmount : 0.0f;
    // Both sums restart from zero each tick. Blood is added up on every tick, strength only on a
    // turn tick, so turnFleetStrength reads 0 in between.
    shipBlood = 0.0f;
    turnFleetStrength = 0.0f;
    if (p)
        for (int i = 0; i < p->shipsList.getSize(); ++i)
            if (Ship* s = strategist::shipOf(p->shipsList[i])) {
                shipBlood += s->blood;
                if (myTurn)
                    turnFleetStrength += s->getStrength();
            }
    const int selfId = entity ? entity->getHandle().getId() : -1;
    // Word 6 is matched with this strategist's own id, words 0 and 1 hold the order code and its
    // result, and word 2 leads to the unit type. A failed creation takes back what was counted for
    // it, with ordered held at zero or above.
    for (const std::vector<int32_t>& w : eventsOf(ORDER_DONE, 7))
        if (w[6] == selfId && w[0] == CREATE_UNIT_FROM_TARGET && w[1] == FAILED)
            if (UnitInfo* u = findUnitInfo(w[2])) {
                if (u->ordered > 0)
                    --u->ordered;
                --u->count;
            }
    for (const std::vector<int32_t>& w : eventsOf(SHIP_PRODUCED, 2)) {
        Entity* e = strategist::resolve(Handle(w[0], w[1]));
        Ship* s = e ? Ship::of(e) : nullptr;
        // The owner is read now, not taken from the event, so a ship that belongs to another party
        // by this time is ignored.
        if (!s || e->getPlayer() != own)
            continue;
        registerShip(s);
        if (UnitInfo* u = findUnitInfoOfShip(e->getHandle()))
            --u->count;
    }
    // The first unit type that held the aborted ship gives it up, and the search ends there. Its
    // count is then rebuilt from the ships still being created rather than lowered by one: with
    // three ships left, one of them BEING_CREATED, count becomes 1.
    for (const std::vector<int32_t>& w : eventsOf(SHIP_PRODUCTION_ABORTED, 2)) {
        const Handle h(w[0], w[1]);
        for (UnitInfo* u : unitTypes)
            if (u->ships.remove(h, false)) {
                if (u->ordered > 0)
                    --u->ordered;
                int creating = 0;
                for (int i = 0; i < u->ships.getSize(); ++i)
                    if (Ship* s = strategist::shipOf(u->ships.getMember(i)))
                        creating += s->lifeState == Ship::BEING_CREATED ? 1 : 0;
                u->count = creating;
                break;
            }
    }
    for (const std::vector<int32_t>& w : eventsOf(SHIP_CAPTURED, 2)) {
        Entity* e = strategist::resolve(Handle(w[0], w[1]));
        Ship* s = e ? Ship::of(e) : nullptr;
        // Captures by other parties fall through here; only a ship that is now ours is registered.
        if (s && e->getPlayer() == own)
            registerShip(s);
    }
    // The dead ship is removed by handle, without resolving it, because its entity may already be
    // gone. The type's reserved group has to lose it too, or it would stay set aside there.
    for (const std::vector<int32_t>& w : eventsOf(SHIP_DIED, 2)) {
        const Handle h(w[0], w[1]);
        for (UnitInfo* u : unitTypes)
            if (u->ships.remove(h, false)) {
                u->reserved.remove(h, false);
                break;
            }
        for (int i = 0; i < 6; ++i)
            roleSet(i)->validate();
        producingShips.validate();
    }
    if (Messenger* m = strategist::messenger())
        for (int id = 50; id <= 55; ++id)
            m->pollEvent(id);
    fleetStrength = strategist::partyFleetStrength(own);
    // With a relativeLimit of 1.5 and a limiting strength of 200 the bound is 300. A negative
    // limitingParty means there is no party to measure against, and the bound is 0.
    relativeStrengthBound = limitingParty >= 0 ? relativeLimit * limitingStrength() : 0.0f;
    for (int i = 0; i < 6; ++i) {
        Group* set = roleSet(i);
        set->validate();
        // A ship can be flagged dead while its entity still resolves, so validate alone is not
        // enough. Such ships move from the role set to fallenShips, and addOnce keeps a ship found
        // in two sets from being listed twice.
        keepMembers(*set, [&](const Handle& h, int) {
            Ship* s = strategist::shipOf(h);
            if (s && s->isDead)
                strategist::addOnce(fallenShips, h);
            return !(s && s->isDead);
        });
    }
}

// Gives the targets of destroy goals their station areas, then, for a computer player in
// multiplayer, fills in the default goals that are missing and adds a destroy goal for each enemy
// without one. Goals already present are kept, so it can run again during a match.
void Strategist::refreshGoals() {
    if (useDefaultStrategicAreas)
        for (Goal* g : std::vector<Goal*>(goals))
            if (g->type == Goal::DESTROY_PARTY)
                addStationAreas(static_cast<DestroyPartyGoal*>(g)->targetParty, true);
    GameState* match = GameState::current();
    Player* p = player();
    const int own = party();
    if (!match || !p || !multiplayer() || mode != STRATEGIST || p->slotKind != Player::SLOT_COMPUTER)
        return;
    defaultGoalsCreated = true;
    respondToLongRangeAttacks = true;
    std::vector<bool> enemy(GameState::MAX_PARTIES, false);
    for (int j = 0; j < GameState::MAX_PARTIES; ++j) {
        const Player& q = match->players[j];
        // What counts is the other party's attitude towards us, not ours towards them: a party we
        // favour is still an enemy here unless it is FRIENDLY to us.
        enemy[std::size_t(j)] = q.slotKind != Player::SLOT_NONE &&
                                (q.state == Player::HUMAN || q.state == Player::COMPUTER) && j != own &&
                                q.attitude[own] != Player::FRIENDLY;
    }
    bool present[Goal::NUM_TYPES] = {};
    for (Goal* g : goals) {
        if (g->type >= 0 && g->type < Goal::NUM_TYPES)
            present[g->type] = true;
        if (g->type == Goal::DESTROY_PARTY) {
            const int t = static_cast<DestroyPartyGoal*>(g)->targetParty;
            if (t >= 0 && t < GameState::MAX_PARTIES) {
                // A party that already has a destroy goal is struck off, so the last loop does not
                // create a second one. The goal is finished if its target has become friendly.
                enemy[std::size_t(t)] = false;
                if (match->players[t].attitude[own] == Player::FRIENDLY)
                    g->finished = true;
            }
        }
    }
    // Takes ownership of g, which is either deleted or handed to appendGoal. present is a snapshot
    // that is not updated here, so two calls for one missing type would append both goals.
    auto add = [&](int type, Goal* g) {
        if (present[type])
            delete g;
        else {
            applyPolicy(g, type);
            appendGoal(g);
        }
    };
    if (!present[Goal::COLLECT_RESOURCES])
        add(Goal::COLLECT_RESOURCES, new CollectResourcesGoal(this, 1));
    if (!present[Goal::GENETIC_ENGINEER])
        add(Goal::GENETIC_ENGINEER, new GeneticEngineerGoal(this, 2));
    if (!present[Goal::PRODUCE_UNITS])
        add(Goal::PRODUCE_UNITS, new ProduceUnitsGoal(this, 3));
    if (!present[Goal::UPGRADE_FLEET])
        add(Goal::UPGRADE_FLEET, new UpgradeFleetGoal(this, 2));
    if (!present[Goal::HEAL_FLEET])
        add(Goal::HEAL_FLEET, new HealFleetGoal(this, 1));
    HelpPartyGoal* allies = static_cast<HelpPartyGoal*>(findGoalOfType(Goal::HELP_ALLIES));
    if (!allies) {
        allies = new HelpPartyGoal(this, 1);
        // The type is replaced before appending because findGoalOfType must find this goal as
        // HELP_ALLIES on the next call; otherwise another would be created each time.
        allies->type = Goal::HELP_ALLIES;
        appendGoal(allies);
    }
    allies->helpAllies = true;
    // Policies are stored from COLLECT_RESOURCES on, so that type has index 0 and the others are
    // offset by it.
    const Policy& record = policies[Goal::HELP_ALLIES - Goal::COLLECT_RESOURCES];
    allies->minResources = record.values[MIN_RESOURCES];
    allies->priority = record.values[PRIORITY];
    allies->engagement = record.values[ENGAGEMENT];
    allies->retreatRatio = record.values[RETREAT];
    allies->focus = record.values[FOCUS];
    // Overrides the priority just copied from the policy, as engagement is overridden below;
    // minResources, retreatRatio and focus keep the policy's values. All of this is applied again
    // on each call, also to a goal that existed before.
    allies->priority = allies->basePriority = 0.55f;
    allies->unitEndurance = 0.5f;
    allies->engagement = 0.5f;
    allies->alwaysEngaged = true;
    for (int j = 0; j < GameState::MAX_PARTIES; ++j) {
        if (!enemy[std::size_t(j)])
            continue;
        DestroyPartyGoal* g = new DestroyPartyGoal(this, j);
        g->retreatRatio = 0.75f;
        if (match->players[j].slotKind == Player::SLOT_HUMAN)
            g->engagement = 0.0f;
        appendGoal(g);
        // The loop at the top ran before this goal existed, so its areas are added here, whatever
        // useDefaultStrategicAreas says.
        addStationAreas(j, true);
    }
}

// Runs on turn ticks and needs a DEFEND_BASE goal. Each record's state is -1 while unanswered and
// otherwise holds the serial of the goal that answers it, which limits a record to one goal at a
// time.
void Strategist::respondToAttacks() {
    Player* p = player();
    if (!myTurn || mode != STRATEGIST || !p || !respondToLongRangeAttacks ||
        !findGoalOfType(Goal::DEFEND_BASE))
        return;
    World* world = World::current();
    for (Player::LongRangeRecord& r : p->longRangeAttacks) {
        if (r.state == -1 && r.noticed) {
            Entity* attacker = strategist::resolve(r.attacker);
            Ship* s = attacker ? Ship::of(attacker) : nullptr;
            Goal* g = nullptr;
            // An attacker that is a ship other than a station is hunted down. If it is gone, is a
            // station or is no ship at all, a region is created at the recorded position and
            // defended instead.
            if (s && attacker->getType() == EntityType::SHIP && s->category != Ship::STATION) {
                g = new DestroyObjectGoal(this, attacker->getHandle(), 800.0f, true, true);
            } else {
                Entity* region = world ? world->createEntity("region", -1, party(), r.position, nullptr,
                                                             nullptr, nullptr, 1.0f, "", nullptr, nullptr)
                                       : nullptr;
                // The state stays -1 here, so the record is tried again on the next turn.
                if (!region)
                    continue;
                region->setProtoScaling(720.0f);
                DefendRegionGoal* d = new DefendRegionGoal(this, region->getHandle(), 1, true, true);
                d->counter = d->factor;
                g = d;
            }
            g->priority = 0.55f;
            g->alwaysEngaged = true;
            g->engagement = 0.8f;
            g->retreatRatio = 0.5f;
            appendGoal(g);
            r.state = g->serial;
        } else if (r.state != -1 && !findGoal(r.state)) {
            r.state = -1;
            r.accumulated = 0.0f;
            r.noticed = false;
        }
    }
}
