// The game events about the party's ships, help calls, the default goals of
// a multiplayer match and the answers to long-range attacks.
#include "StrategistFixture.h"

#include "TestGameFlow.h"

namespace {

using G = Goal;

// Lets a test choose what IsMultiplayer answers. Creating one in the middle of a test is what
// turns single play into a multiplayer match, so the same Strategist can be checked on both sides
// of the switch.
class MultiplayerFlow : public TestGameFlow {
public:
    bool multiplayer = true;
    bool IsMultiplayer() override { return multiplayer; }
};

// Each test gets one started Strategist. flow stays null until a test creates it, and the tests
// that never do run as single play.
class EventTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        s->start();
    }
    // Deleting a null flow does nothing, so tests without one need no check. The framework's
    // pointer is cleared as well because it would otherwise outlast the deleted object and reach
    // the next test.
    void TearDown() override {
        delete flow;
        sim.fw().gameFlow = nullptr;
    }
    // Events queued for this tick, then the Strategist's bookkeeping.
    void handle() { s->handleEvents(); }
    // Words 0 and 1 carry the ship's handle, index first. The production event in the first test
    // differs: its handle sits in words 5 and 6 and names the commander, not a ship.
    void shipEvent(int id, Entity* e) {
        event(id, {e->getHandle().getIndex(), e->getHandle().getId()}, now());
    }
    // Only words 1 to 3 are set and the rest stay zero. The sender is an empty handle, so the
    // calling party is known from word 1 alone, while fromParty tells which party's machine sent
    // it.
    void helpMessage(int type, int calling, Handle place, int fromParty) {
        Message::Parameter w[Message::NUM_PARAMETERS] = {};
        w[1].setInt(calling);
        w[2].setInt(place.getIndex());
        w[3].setInt(place.getId());
        messenger()->injectMessage(Handle(), controllers[0]->getHandle(), type, now(), w, fromParty);
    }
    Strategist* s = nullptr;
    MultiplayerFlow* flow = nullptr;
};

// The cases share one UnitInfo, so the expected numbers run on from row to row. The first four
// each spoil one field (status, commander, code, waiter) and leave 1 and 3. The fifth matches and
// gives 0 and 2. The sixth matches again: ordered stops at zero, yet count still falls to 1.
TEST_F(EventTest, OrderDoneOfAFailedProductionLowersTheCounts) {
    UnitInfo* u = new UnitInfo();
    u->ordered = 1;
    u->count = 3;
    s->unitTypes.push_back(u);
    const Handle self = controllers[0]->getHandle();
    struct Case {
        int code, status, waiter;
        Handle commander;
        int ordered, count;
    } cases[] = {{31, 3, u->unitId, self, 1, 3}, {31, 1, u->unitId, Handle(5, 5), 1, 3},
                 {24, 1, u->unitId, self, 1, 3}, {31, 1, u->unitId + 1, self, 1, 3},
                 {31, 1, u->unitId, self, 0, 2}, {31, 1, u->unitId, self, 0, 1}};
    for (const Case& c : cases) {
        // Every case has a tick of its own, and the messenger is advanced after the checks. An
        // event handled twice would lower the shared counts again and upset all later rows.
        tickTo(now() + 1);
        event(7, {c.code, c.status, c.waiter, 0, 0, c.commander.getIndex(), c.commander.getId()}, now());
        handle();
        EXPECT_EQ(u->ordered, c.ordered) << c.code << " " << c.status;
        EXPECT_EQ(u->count, c.count);
        messenger()->advance();
    }
}

// The steps build on each other: count goes from 4 to 3 on production, then to 1 on the abort, and
// ordered from 2 to 1. Reordering them changes the expected values.
TEST_F(EventTest, ProducedCapturedAbortedAndDead) {
    Entity* mine = ship(OWN, Ship::FIGHTER, 0);
    Entity* theirs = ship(ENEMY, Ship::FIGHTER, 0);
    Entity* creating = ship(OWN, Ship::FIGHTER, 0);
    Ship::of(creating)->lifeState = Ship::BEING_CREATED;
    UnitInfo* u = new UnitInfo();
    u->ships.add(mine->getHandle());
    u->ships.add(creating->getHandle());
    u->reserved.add(mine->getHandle());
    u->count = 4;
    u->ordered = 2;
    s->unitTypes.push_back(u);
    // Both ships report as produced, but only the party's own may join the fighters and lower the
    // count, hence 3 and not 2.
    shipEvent(2, mine);
    shipEvent(2, theirs);
    handle();
    EXPECT_TRUE(s->fighters.contains(mine->getHandle()));
    EXPECT_FALSE(s->fighters.contains(theirs->getHandle()));
    EXPECT_EQ(u->count, 3);
    messenger()->advance();
    tickTo(now() + 1);
    // Captured: now the party's.
    theirs->setPlayer(OWN);
    // The owner is changed before the event is sent, since it is the ship's present owner that
    // decides. The same ship was turned away above while it was still the enemy's.
    shipEvent(1, theirs);
    handle();
    EXPECT_TRUE(s->fighters.contains(theirs->getHandle()));
    messenger()->advance();
    tickTo(now() + 1);
    // Aborted: one fewer ordered, the count those still being created.
    Entity* another = ship(OWN, Ship::FIGHTER, 0);
    Ship::of(another)->lifeState = Ship::BEING_CREATED;
    u->ships.add(another->getHandle());
    // Two ships of the type are being created when one is aborted. The count is taken afresh from
    // those left, which gives 1; merely subtracting one from 3 would give 2.
    shipEvent(24, creating);
    handle();
    EXPECT_EQ(u->ordered, 1);
    EXPECT_EQ(u->count, 1);
    EXPECT_FALSE(u->ships.contains(creating->getHandle()));
    messenger()->advance();
    tickTo(now() + 1);
    // Died: out of the type's ships and reserve.
    shipEvent(0, mine);
    handle();
    EXPECT_FALSE(u->ships.contains(mine->getHandle()));
    EXPECT_FALSE(u->reserved.contains(mine->getHandle()));
}

// The strengths 7 and 3 add up to 10 and the blood 10 and 30 to 40, so the station counts as well
// as the fighter.
TEST_F(EventTest, BloodAndStrengthOfTheTick) {
    match->players[OWN].bloodAmount = 321.0f;
    Entity* a = ship(OWN, Ship::FIGHTER, 0, 7.0f);
    Entity* b = ship(OWN, Ship::STATION, 0, 3.0f);
    Ship::of(a)->blood = 10.0f;
    Ship::of(b)->blood = 30.0f;
    // An index one off from now() % 16 can never match this tick, so turnFleetStrength must stay
    // at zero while the other totals are already filled in. Setting the matching index below makes
    // the same tick the Strategist's turn.
    s->instanceIndex = (now() + 1) % 16;
    handle();
    EXPECT_FLOAT_EQ(s->resources, 321.0f);
    EXPECT_FLOAT_EQ(s->shipBlood, 40.0f);
    EXPECT_FLOAT_EQ(s->fleetStrength, 10.0f);
    EXPECT_FLOAT_EQ(s->turnFleetStrength, 0.0f);
    s->instanceIndex = now() % 16;
    handle();
    EXPECT_FLOAT_EQ(s->turnFleetStrength, 10.0f);
}

// In the table 48 is a call and 49 its end. State 0 is free to answer, 1 is answering and 2 is
// reloading, when new calls are refused.
TEST_F(EventTest, HelpCalls) {
    AnswerHelpCallGoal* g = static_cast<AnswerHelpCallGoal*>(s->findGoalOfType(G::ANSWER_HELP_CALL));
    Entity* place = ship(FRIEND, Ship::STATION, 1234);
    struct Case {
        int type, calling, fromParty;
        bool placeExists;
        int stateBefore;
        int state, party;
    } cases[] = {
        {48, FRIEND, -1, true, 0, 1, FRIEND},     // answered
        {49, ENEMY, -1, true, 1, 1, FRIEND},      // another party's end: ignored
        {49, FRIEND, -1, true, 1, 2, FRIEND},     // ended: dismissed, reloading
        {48, FRIEND, -1, true, 2, 2, -1},         // the goal is busy
        {48, FRIEND, -1, false, 0, 0, -1},        // no place
        {48, 300, -1, true, 0, 0, -1},            // a party outside the table
        {48, -5, -1, true, 0, 0, -1},             //
        {48, FRIEND, ENEMY, true, 0, 0, -1},      // another machine speaks for a party not its own
        {48, FRIEND, FRIEND, true, 0, 1, FRIEND}, // from the calling party's machine
    };
    for (const Case& c : cases) {
        g->state = c.stateBefore;
        // Rows that start in state 1 keep the party left by the row before. Rows two and three
        // therefore rely on the first having set FRIEND, and must stay behind it.
        if (c.stateBefore != 1) {
            g->party = -1;
        }
        tickTo(now() + 1);
        // The made-up handle belongs to no entity, which is how a row describes a place that no
        // longer exists.
        helpMessage(c.type, c.calling, c.placeExists ? place->getHandle() : Handle(-1, 424242), c.fromParty);
        handle();
        EXPECT_EQ(g->state, c.state) << c.type << " " << c.calling << " " << c.fromParty;
        EXPECT_EQ(g->party, c.party);
        // The message stays in the controller's list and is flagged even when the call was
        // ignored. Clearing the list at the end of the round makes sure the next row looks at its
        // own message.
        ASSERT_NE(controllers[0]->getMessages(), nullptr);
        EXPECT_EQ(controllers[0]->getMessages()->tag, 1) << "flagged as handled";
        if (c.state == 1) {
            EXPECT_FLOAT_EQ(g->point[0], 1234.0f);
        }
        controllers[0]->clearMessages();
    }
}

TEST_F(EventTest, DefaultGoalsOfAMultiplayerMatch) {
    // Party 4 has the state of a human but the slot of a computer. The engagement of 1.0 expected
    // further down shows that the slot kind is what counts.
    for (int p : {0, 2, 3, 4})
        match->players[p].state = Player::HUMAN;
    match->players[OWN].state = Player::COMPUTER;
    match->players[OWN].slotKind = Player::SLOT_COMPUTER;
    match->players[0].slotKind = Player::SLOT_NONE;
    match->players[ENEMY].slotKind = Player::SLOT_HUMAN;
    match->players[FRIEND].slotKind = Player::SLOT_HUMAN;
    match->players[4].slotKind = Player::SLOT_COMPUTER;
    ship(4, Ship::STATION, 800);
    const int before = int(s->goals.size());
    // This goal is there before the defaults are created. ENEMY must still appear only once among
    // the targets, so an existing goal for a party keeps a second from being added.
    s->appendGoal(new DestroyPartyGoal(s, ENEMY));
    // In single play nothing but the strategic areas.
    s->refreshGoals();
    EXPECT_FALSE(s->defaultGoalsCreated);
    EXPECT_EQ(int(s->goals.size()), before + 1);
    flow = new MultiplayerFlow();
    s->refreshGoals();
    EXPECT_TRUE(s->defaultGoalsCreated);
    EXPECT_TRUE(s->respondToLongRangeAttacks);
    std::vector<int> targets;
    for (Goal* g : s->goals)
        if (g->type == G::DESTROY_PARTY)
            targets.push_back(static_cast<DestroyPartyGoal*>(g)->targetParty);
    EXPECT_EQ(targets, (std::vector<int>{ENEMY, 4}));
    // The cast is unchecked and relies on party 4's goal being the last one appended.
    DestroyPartyGoal* last = static_cast<DestroyPartyGoal*>(s->goals.back());
    EXPECT_FLOAT_EQ(last->retreatRatio, 0.75f);
    EXPECT_FLOAT_EQ(last->engagement, 1.0f) << "a computer party's";
    for (int type : {G::COLLECT_RESOURCES, G::GENETIC_ENGINEER, G::PRODUCE_UNITS, G::UPGRADE_FLEET,
                     G::HEAL_FLEET, G::HELP_ALLIES})
        EXPECT_NE(s->findGoalOfType(type), nullptr) << G::KINDS[type].name;
    EXPECT_EQ(static_cast<CollectResourcesGoal*>(s->findGoalOfType(G::COLLECT_RESOURCES))->style, 1);
    EXPECT_EQ(static_cast<ProduceUnitsGoal*>(s->findGoalOfType(G::PRODUCE_UNITS))->style, 3);
    HelpPartyGoal* allies = static_cast<HelpPartyGoal*>(s->findGoalOfType(G::HELP_ALLIES));
    EXPECT_TRUE(allies->helpAllies);
    EXPECT_FLOAT_EQ(allies->priority, 0.55f);
    EXPECT_FLOAT_EQ(allies->unitEndurance, 0.5f);
    EXPECT_TRUE(allies->alwaysEngaged);
    // The enemy station is a strategic area once.
    EXPECT_EQ(s->strategicAreas.size(), 1u);
    // With defaultGoalsCreated set, another refresh must add neither goals nor a second area for
    // the same station.
    const std::size_t goals = s->goals.size();
    s->refreshGoals();
    EXPECT_EQ(s->goals.size(), goals);
    EXPECT_EQ(s->strategicAreas.size(), 1u);
    // A target turned friendly ends its goal.
    match->players[ENEMY].attitude[OWN] = Player::FRIENDLY;
    // It is the target's attitude towards this party that was changed, not the other way round.
    s->refreshGoals();
    for (Goal* g : s->goals)
        if (g->type == G::DESTROY_PARTY && static_cast<DestroyPartyGoal*>(g)->targetParty == ENEMY) {
            EXPECT_TRUE(g->finished);
        }
    // A human enemy is attacked whatever the odds; think creates the goals
    // once in a multiplayer match.
    Strategist* other = strategist(4);
    match->players[4].state = Player::COMPUTER;
    other->start();
    keepStrengths();
    other->think();
    EXPECT_TRUE(other->defaultGoalsCreated);
    EXPECT_FLOAT_EQ(other->harvestTarget, 1000.0f);
    bool found = false;
    for (Goal* g : other->goals)
        if (g->type == G::DESTROY_PARTY && static_cast<DestroyPartyGoal*>(g)->targetParty == ENEMY) {
            found = true;
            EXPECT_FLOAT_EQ(g->engagement, 0.0f);
        }
    EXPECT_TRUE(found);
}

// The victim's player keeps one record per attacking party. A ship as attacker is answered by
// hunting it down, a station by guarding a region.
TEST_F(EventTest, LongRangeAttacksAreAnsweredByAGoal) {
    Entity* station = ship(OWN, Ship::STATION, 0);
    s->registerShip(Ship::of(station));
    s->respondToLongRangeAttacks = true;
    s->instanceIndex = now() % 16;
    s->myTurn = true;
    Entity* gunship = ship(ENEMY, Ship::FIGHTER, 4000);
    Entity* tower = ship(FRIEND + 1, Ship::STATION, -4000);
    Player::LongRangeRecord& byShip = match->players[OWN].longRangeAttacks[ENEMY];
    byShip.attacker = gunship->getHandle();
    byShip.noticed = true;
    byShip.accumulated = 1.0f;
    Player::LongRangeRecord& byStation = match->players[OWN].longRangeAttacks[FRIEND + 1];
    byStation.attacker = tower->getHandle();
    byStation.noticed = true;
    byStation.position[0] = -4000.0f;
    byStation.position[2] = 250.0f;
    s->respondToAttacks();
    // The record's state holds the serial of the answering goal, or -1 when there is none.
    Goal* hunt = s->findGoal(byShip.state);
    ASSERT_NE(hunt, nullptr);
    EXPECT_EQ(hunt->type, G::DESTROY_OBJECT);
    EXPECT_EQ(static_cast<DestroyObjectGoal*>(hunt)->target, gunship->getHandle());
    EXPECT_FLOAT_EQ(hunt->priority, 0.55f);
    EXPECT_FLOAT_EQ(hunt->basePriority, 0.5f);
    EXPECT_TRUE(hunt->abandonable);
    EXPECT_FLOAT_EQ(hunt->engagement, 0.8f);
    Goal* watch = s->findGoal(byStation.state);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->type, G::DEFEND_REGION);
    DefendRegionGoal* d = static_cast<DefendRegionGoal*>(watch);
    // The region is an entity of its own, owned by the defending party and reached through a
    // handle. Its centre comes from the position in the record, as the 250 below shows.
    Entity* r = strategist::resolve(d->region);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->getProtoScaling(), 720.0f);
    EXPECT_EQ(r->getPlayer(), OWN);
    EXPECT_FLOAT_EQ(d->squad.centre[2], 250.0f);
    EXPECT_FLOAT_EQ(d->counter, d->factor);
    EXPECT_EQ(d->style, 1);
    // One goal at a time; its end closes the report.
    const std::size_t goals = s->goals.size();
    s->respondToAttacks();
    EXPECT_EQ(s->goals.size(), goals);
    // Once the goal is gone, the serial in the record finds nothing. The next call then resets the
    // record instead of creating another goal, so a new answer needs a new report.
    s->removeGoal(hunt->serial);
    s->respondToAttacks();
    EXPECT_EQ(byShip.state, -1);
    EXPECT_FALSE(byShip.noticed);
    EXPECT_FLOAT_EQ(byShip.accumulated, 0.0f);
    // Off its turn, or without the switch, nothing is answered.
    byShip.noticed = true;
    // The report is open again and respondToLongRangeAttacks is still on, so the missing turn
    // alone holds the answer back.
    s->myTurn = false;
    s->respondToAttacks();
    EXPECT_EQ(byShip.state, -1);
}

} // namespace
