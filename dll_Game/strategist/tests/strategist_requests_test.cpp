// The answers to the 53 script requests.
#include "StrategistFixture.h"

namespace {

using G = Goal;

// What the fill functions write; set by each test before a request.
Handle gEntity, gOther;
// The fill lambdas capture nothing, so whatever they write into a parameter block must reach them
// through these globals.
int32_t gInt = 0, gInt2 = 0;
float gFloat = 0.0f, gFloat2 = 0.0f;
std::vector<Handle> gShips, gRegions;

// Script requests are put to a started Strategist by code, and the tests check both the reply and
// the goals, policies, areas or ship sets that change. A helper stores its values in the globals,
// then request() has a fill lambda write them into the parameter block of that code's function and
// returns the reply. Creating requests reply with the goal's serial, which later requests use to
// name that goal. The fills here start at parameter 1 and leave parameter 0 alone.
class RequestTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        // Starting also creates the help-call goal, which several tests look up as a goal they did
        // not make themselves.
        s->start();
        // The globals outlive a test, so they are cleared to keep one test's values out of the
        // next.
        gEntity = gOther = Handle();
        gInt = gInt2 = 0;
        gFloat = gFloat2 = 0.0f;
        gShips.clear();
        gRegions.clear();
    }
    // An objective setting (codes 10 to 19): the serial, then the values.
    int32_t setting(int code, int32_t serial) {
        // From parameter 2 on, the declared type decides the source: floats take gFloat and then
        // gFloat2, the rest take gInt2. One helper thus serves settings with one value or two;
        // code 14, for example, gets 55 and 20 from the two floats.
        gInt = serial;
        return request(s, code, [](char* b, const Func* f) {
            set(b, f, 1, gInt);
            for (int i = 2; i < f->paramCount; ++i)
                if (f->params[i].typeId == Type::FLOAT)
                    set(b, f, i, i == 2 ? gFloat : gFloat2);
                else
                    set(b, f, i, gInt2);
        });
    }
    // The value goes into the last parameter, wherever that is, so the same helper fits policy
    // styles, plain switches and the prototype request.
    int32_t style(int code, int32_t value) {
        gInt = value;
        return request(s, code, [](char* b, const Func* f) { set(b, f, f->paramCount - 1, gInt); });
    }
    int32_t policy(int code, int32_t which, float v, float w = 0.0f) {
        gInt = which;
        gFloat = v;
        gFloat2 = w;
        // The second value is written only if the function declares a fourth parameter; otherwise
        // it would land outside the block.
        return request(s, code, [](char* b, const Func* f) {
            set(b, f, 1, gInt);
            set(b, f, 2, gFloat);
            if (f->paramCount > 3)
                set(b, f, 3, gFloat2);
        });
    }
    int32_t destroyParty(int32_t target) {
        gInt = target;
        return request(s, 9, [](char* b, const Func* f) { set(b, f, 1, gInt); });
    }
    int32_t withRegions(int code) {
        return request(s, code, [](char* b, const Func* f) { addTo(b, f, 1, gRegions); });
    }
    // With at equal to 2, the objective's serial from gInt fills parameter 1 and the ships follow
    // it. gInt2 carries the position into the lambda, so it holds no value of its own here.
    int32_t withShips(int code, int at = 1) {
        gInt2 = at;
        return request(s, code, [](char* b, const Func* f) {
            if (gInt2 == 2)
                set(b, f, 1, gInt);
            addTo(b, f, gInt2, gShips);
        });
    }
    Strategist* s = nullptr;
};

TEST_F(RequestTest, ObjectivesMakeGoalsAndReplyTheirSerial) {
    Entity* target = ship(ENEMY, Ship::FIGHTER, 100);
    Entity* area = region(2000, 300);
    gEntity = target->getHandle();
    gFloat = 650.0f;
    const int32_t a = request(s, 0, [](char* b, const Func* f) {
        set(b, f, 1, gEntity);
        set(b, f, 2, gFloat);
    });
    Goal* g = s->findGoal(a);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, G::DESTROY_OBJECT);
    EXPECT_EQ(static_cast<DestroyObjectGoal*>(g)->target, target->getHandle());
    EXPECT_FLOAT_EQ(static_cast<DestroyObjectGoal*>(g)->range, 650.0f);
    EXPECT_EQ(g->squad.mode, Squad::ATTACK_OBJECT);

    gInt = 1;
    const int32_t d = request(s, 1, [](char* b, const Func* f) {
        set(b, f, 1, gEntity);
        set(b, f, 2, 100.0f);
        set(b, f, 3, gInt);
    });
    ASSERT_NE(s->findGoal(d), nullptr);
    EXPECT_EQ(static_cast<DefendObjectGoal*>(s->findGoal(d))->style, 1);

    gEntity = area->getHandle();
    // The area comes from the region's own geometry: centre 2000 and radius 300, with no radius in
    // the request.
    const int32_t r = request(s, 2, [](char* b, const Func* f) { set(b, f, 1, gEntity); });
    Goal* rg = s->findGoal(r);
    ASSERT_NE(rg, nullptr);
    EXPECT_TRUE(rg->squad.areaValid);
    EXPECT_FLOAT_EQ(rg->squad.centre[0], 2000.0f);
    EXPECT_NEAR(rg->squad.radius, 300.0f, 1e-3f);

    // A base by its region; found again by the region, not by another one.
    const int32_t base = request(s, 3, [](char* b, const Func* f) { set(b, f, 1, gEntity); });
    EXPECT_EQ(s->findGoal(base)->type, G::DEFEND_BASE);
    // Code 4 replies with the serial of the base defence made for that region. It gives -1 for a
    // region without one, and for a handle that names nothing.
    EXPECT_EQ(request(s, 4, [](char* b, const Func* f) { set(b, f, 1, gEntity); }), base);
    gEntity = region(-5000, 100)->getHandle();
    EXPECT_EQ(request(s, 4, [](char* b, const Func* f) { set(b, f, 1, gEntity); }), -1);
    gEntity = Handle(-1, 987654);
    EXPECT_EQ(request(s, 4, [](char* b, const Func* f) { set(b, f, 1, gEntity); }), -1);
    EXPECT_EQ(request(s, 5, [](char* b, const Func* f) { set(b, f, 1, gEntity); }), -1);
    EXPECT_EQ(request(s, 5, [](char*, const Func*) {}), -1);

    // A base by its station: the first ship in the region.
    Entity* station = ship(OWN, Ship::STATION, 2000);
    gEntity = area->getHandle();
    // With parameter 2 set to 1 the goal is tied to a station rather than to the region. The ship
    // at 2000 stands at the region's centre, so it is the one found, and code 5 can then look the
    // goal up by that station.
    const int32_t byStation = request(s, 3, [](char* b, const Func* f) {
        set(b, f, 1, gEntity);
        set(b, f, 2, int32_t(1));
    });
    EXPECT_EQ(static_cast<DefendBaseGoal*>(s->findGoal(byStation))->station, station->getHandle());
    gEntity = station->getHandle();
    EXPECT_EQ(request(s, 5, [](char* b, const Func* f) { set(b, f, 1, gEntity); }), byStation);

    // The second handle names no entity and is dropped, so one region of two remains and the
    // patrol starts at index 0.
    gRegions = {area->getHandle(), Handle(-1, 99999)};
    const int32_t patrol = request(s, 6, [](char* b, const Func* f) {
        addTo(b, f, 1, gRegions);
        set(b, f, 2, 12.0f);
    });
    PatrolRegionsGoal* p = static_cast<PatrolRegionsGoal*>(s->findGoal(patrol));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->regions.getSize(), 1);
    EXPECT_EQ(p->currentRegionIndex, 0);

    Entity* mine = ship(OWN, Ship::FIGHTER, 10);
    s->registerShip(Ship::of(mine));
    gShips = {mine->getHandle()};
    const int32_t group = request(s, 7, [](char* b, const Func* f) {
        addTo(b, f, 1, gShips);
        addTo(b, f, 2, gRegions);
        set(b, f, 3, 400.0f);
        set(b, f, 4, 2.0f);
    });
    // The squad takes its centre from the first region but its radius from the request: 400, not
    // the region's 300.
    GroupPatrolRegionsGoal* gp = static_cast<GroupPatrolRegionsGoal*>(s->findGoal(group));
    ASSERT_NE(gp, nullptr);
    EXPECT_TRUE(gp->squad.units.contains(mine->getHandle()));
    EXPECT_FLOAT_EQ(gp->squad.centre[0], 2000.0f);
    EXPECT_FLOAT_EQ(gp->squad.radius, 400.0f);
    EXPECT_EQ(gp->squad.memberCategories, Ship::FIGHTER);
    // The serials are consecutive.
    EXPECT_EQ(d, a + 1);
}

TEST_F(RequestTest, MoveGroupToTakesShipsFromTheirGoal) {
    Entity* a = ship(OWN, Ship::FIGHTER, 0);
    Entity* b = ship(OWN, Ship::FIGHTER, 100);
    s->registerShip(Ship::of(a));
    s->registerShip(Ship::of(b));
    // The first ship is put into an existing goal so that the request has something to take it
    // from; the second belongs to no goal.
    Goal* old = s->findGoalOfType(G::ANSWER_HELP_CALL);
    old->addShip(a);
    gShips = {a->getHandle(), b->getHandle()};
    const int32_t serial = request(s, 8, [](char* blk, const Func* f) {
        addTo(blk, f, 1, gShips);
        const float to[3] = {500.0f, 0.0f, 700.0f};
        // The destination is a vector of three floats held in one parameter, so it is copied as a
        // whole to that parameter's offset.
        std::memcpy(blk + offsetOf(f, 2), to, sizeof to);
        set(blk, f, 3, 300.0f);
        set(blk, f, 4, 1.0f);
    });
    Goal* g = s->findGoal(serial);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(old->squad.units.contains(a->getHandle()));
    EXPECT_TRUE(g->squad.units.contains(a->getHandle()));
    EXPECT_TRUE(g->squad.units.contains(b->getHandle()));
    // Ships under a group move leave the Strategist's role sets and are listed as away, which
    // keeps them from being handed to other goals meanwhile.
    EXPECT_TRUE(s->awayShips.contains(a->getHandle()));
    EXPECT_FALSE(s->fighters.contains(b->getHandle()));
    EXPECT_FLOAT_EQ(static_cast<MoveGroupToWithAttackGoal*>(g)->destination[2], 700.0f);
    // The centre of the group: the first ship, then halfway to the next.
    EXPECT_FLOAT_EQ(static_cast<MoveGroupToWithAttackGoal*>(g)->groupCentre[0], 50.0f);
}

TEST_F(RequestTest, TwoDestroyPartyRequestsMakeOneGoal) {
    ship(ENEMY, Ship::STATION, 3000);
    ship(ENEMY, Ship::FIGHTER, 3000);
    const int32_t first = destroyParty(ENEMY);
    ASSERT_GE(first, 0);
    // Two enemy ships at the same place give one strategic area.
    EXPECT_EQ(s->strategicAreas.size(), 1u);
    Goal* g = s->findGoal(first);
    // Lowered so that the second request can be seen to act: it replies with the old serial and
    // puts both priorities back to 0.5.
    g->priority = g->basePriority = 0.2f;
    EXPECT_EQ(destroyParty(ENEMY), first);
    EXPECT_FLOAT_EQ(g->priority, 0.5f);
    EXPECT_FLOAT_EQ(g->basePriority, 0.5f);
    int count = 0;
    for (Goal* x : s->goals)
        count += x->type == G::DESTROY_PARTY;
    EXPECT_EQ(count, 1);
    // A party outside the table changes nothing.
    const std::size_t goals = s->goals.size();
    // A rejected party replies -1, and the goal count taken before the loop must still hold after
    // it.
    for (int32_t bad : {-1, 256, 1 << 30})
        EXPECT_EQ(destroyParty(bad), -1) << bad;
    EXPECT_EQ(s->goals.size(), goals);
}

TEST_F(RequestTest, ObjectiveSettingsTakeValuesAndPercentages) {
    const int32_t serial = destroyParty(ENEMY);
    Goal* g = s->findGoal(serial);
    DestroyPartyGoal* d = static_cast<DestroyPartyGoal*>(g);
    gFloat = 55.0f;
    gFloat2 = 20.0f;
    // Priority is stored as given, and so are the minimum resources. Endurance, engagement,
    // retreat ratio and focus are percentages divided by 100, so 55 becomes 0.55 and 20 becomes
    // 0.2.
    setting(12, serial);
    EXPECT_FLOAT_EQ(g->priority, 55.0f);
    EXPECT_FLOAT_EQ(g->basePriority, 55.0f);
    setting(11, serial);
    EXPECT_FLOAT_EQ(g->minResources, 55.0f);
    setting(13, serial);
    EXPECT_FLOAT_EQ(g->unitEndurance, 0.55f);
    setting(14, serial);
    EXPECT_FLOAT_EQ(g->engagement, 0.55f);
    EXPECT_FLOAT_EQ(g->retreatRatio, 0.2f);
    setting(16, serial);
    EXPECT_FLOAT_EQ(g->focus, 0.55f);
    gInt2 = 0;
    setting(15, serial);
    EXPECT_FALSE(g->alwaysEngaged);
    gInt2 = 30;
    // The same integer 30 ends up in two fields: code 17 stores it as the activity period, code 19
    // as the search countdown.
    setting(17, serial);
    EXPECT_FLOAT_EQ(d->activityPeriod, 30.0f);
    setting(19, serial);
    EXPECT_EQ(d->searchCountdown, 30);
    // Waves: engagements as percentages, minWaves and the delay as given.
    gInt = serial;
    // The delay of 45 goes into the activity period, replacing the 30 set by code 17 above.
    request(s, 18, [](char* b, const Func* f) {
        set(b, f, 1, gInt);
        set(b, f, 2, 40.0f);
        set(b, f, 3, 90.0f);
        set(b, f, 4, int32_t(6));
        set(b, f, 5, int32_t(45));
        set(b, f, 6, int32_t(1));
    });
    EXPECT_TRUE(d->wavesOn);
    EXPECT_FLOAT_EQ(d->minEngagement, 0.4f);
    EXPECT_FLOAT_EQ(d->maxEngagement, 0.9f);
    EXPECT_EQ(d->minWaves, 6);
    EXPECT_FLOAT_EQ(d->activityPeriod, 45.0f);
    // Settings of a destroy-party goal leave other goals alone; an unknown
    // serial changes nothing; removal deletes the goal.
    Goal* help = s->findGoalOfType(G::ANSWER_HELP_CALL);
    // The help goal is of another type and has no activity period of a destroy-party goal, so code
    // 17 must check the type before it writes.
    gInt2 = 7;
    setting(17, help->serial);
    setting(12, 424242);
    setting(10, serial);
    EXPECT_EQ(s->findGoal(serial), nullptr);
    EXPECT_NE(s->findGoal(help->serial), nullptr);
}

TEST_F(RequestTest, PolicyGoalsAndTheirRecords) {
    // NO without a goal changes nothing; YES twice makes one goal with the
    // second style.
    style(20, 0);
    EXPECT_EQ(s->findGoalOfType(G::COLLECT_RESOURCES), nullptr);
    style(20, 1);
    style(20, 2);
    CollectResourcesGoal* c = static_cast<CollectResourcesGoal*>(s->findGoalOfType(G::COLLECT_RESOURCES));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->style, 2);
    EXPECT_FLOAT_EQ(c->priority, 0.5f);
    EXPECT_FLOAT_EQ(c->unitEndurance, 0.2f);
    // Style 0 marks the goal as finished and does not delete it at once, which is why c can still
    // be read here.
    style(20, 0);
    EXPECT_TRUE(c->finished);
    // Each code makes its type.
    const struct {
        int code, type;
    } codes[] = {{21, G::PRODUCE_UNITS}, {22, G::UPGRADE_FLEET}, {23, G::SALVAGE_REMAINS}, {24, G::EXPAND},
                 {25, G::HELP_ALLIES},   {30, G::HEAL_FLEET},    {31, G::GENETIC_ENGINEER}};
    for (const auto& k : codes) {
        style(k.code, 1);
        EXPECT_NE(s->findGoalOfType(k.type), nullptr) << k.code;
    }
    // Helping allies and helping one party share a class; the goal type and helpAllies tell them
    // apart.
    HelpPartyGoal* allies = dynamic_cast<HelpPartyGoal*>(s->findGoalOfType(G::HELP_ALLIES));
    ASSERT_NE(allies, nullptr);
    EXPECT_TRUE(allies->helpAllies);
    EXPECT_FLOAT_EQ(s->findGoalOfType(G::HEAL_FLEET)->priority, 0.65f);
    // HelpParty names the party in need; one outside the table changes nothing.
    gInt2 = FRIEND;
    // Parameter 1 is the party in need and parameter 2 the style, here 1.
    auto helpParty = [&](int32_t party) {
        gInt2 = party;
        request(s, 26, [](char* b, const Func* f) {
            set(b, f, 1, gInt2);
            set(b, f, 2, int32_t(1));
        });
    };
    helpParty(999);
    EXPECT_EQ(s->findGoalOfType(G::HELP_PARTY), nullptr);
    helpParty(FRIEND);
    ASSERT_NE(s->findGoalOfType(G::HELP_PARTY), nullptr);
    EXPECT_EQ(static_cast<HelpPartyGoal*>(s->findGoalOfType(G::HELP_PARTY))->partyInNeed, FRIEND);
}

TEST_F(RequestTest, PolicyValuesBeforeAndAfterTheirGoal) {
    // ObjectivePriority stores 55; PolicyPriority stores 0.55.
    policy(33, 1, 55.0f);
    EXPECT_FLOAT_EQ(s->policies[1].values[Strategist::PRIORITY], 0.55f);
    // The flag records that a value was set on purpose, so a goal created later takes it in place
    // of its default.
    EXPECT_TRUE(s->policySet[1][Strategist::PRIORITY]);
    // These come before their goals exist and must wait in the table. Indices 0, 1, 8 and 9 belong
    // to the goals made by codes 20, 21, 30 and 31; the 250 is an amount and is not divided by
    // 100.
    policy(35, 9, 30.0f, 10.0f);
    policy(32, 0, 250.0f);
    policy(34, 8, 90.0f);
    policy(36, 4, 70.0f);
    // The goals made later keep the set values over their defaults.
    style(21, 3);
    Goal* produce = s->findGoalOfType(G::PRODUCE_UNITS);
    EXPECT_FLOAT_EQ(produce->priority, 0.55f);
    // Only the priority was set for this policy, so the engagement keeps its default.
    EXPECT_FLOAT_EQ(produce->engagement, 0.5f);
    style(31, 1);
    EXPECT_FLOAT_EQ(s->findGoalOfType(G::GENETIC_ENGINEER)->engagement, 0.3f);
    EXPECT_FLOAT_EQ(s->findGoalOfType(G::GENETIC_ENGINEER)->retreatRatio, 0.1f);
    style(20, 1);
    EXPECT_FLOAT_EQ(s->findGoalOfType(G::COLLECT_RESOURCES)->minResources, 250.0f);
    style(30, 1);
    EXPECT_FLOAT_EQ(s->findGoalOfType(G::HEAL_FLEET)->unitEndurance, 0.9f);
    // A value after the goal goes into the goal at once.
    policy(33, 8, 20.0f);
    EXPECT_FLOAT_EQ(s->findGoalOfType(G::HEAL_FLEET)->priority, 0.2f);
    // LIMIT_RELATIVE_STRENGTH and values outside the table change nothing.
    Strategist::Policy before[Strategist::NUM_POLICIES];
    // The whole table is compared byte for byte, so a write to a neighbouring policy would show as
    // well.
    std::memcpy(before, s->policies, sizeof before);
    // Index 7 lies inside the table and is still refused; -1 and 10 lie just outside it.
    for (int32_t which : {7, -1, 10})
        policy(35, which, 99.0f, 99.0f);
    EXPECT_EQ(std::memcmp(before, s->policies, sizeof before), 0);
}

TEST_F(RequestTest, StrengthLimits) {
    // The last argument is the ship's strength: 40 for the own party, 30 for the enemy and 5 for
    // the friend.
    ship(OWN, Ship::FIGHTER, 0, 40.0f);
    ship(ENEMY, Ship::FIGHTER, 0, 30.0f);
    ship(FRIEND, Ship::FIGHTER, 0, 5.0f);
    gFloat = 35.0f;
    request(s, 27, [](char* b, const Func* f) { set(b, f, 1, gFloat); });
    // The strengths must be brought up to date before the limit is tested. Own strength 40 is then
    // above the limit of 35.
    s->handleEvents();
    EXPECT_TRUE(s->strengthLimitReached());
    // Lifting the limit works at once, without another handleEvents().
    request(s, 29);
    EXPECT_FALSE(s->strengthLimitReached());
    // Relative: the limit times the strength of the limiting side.
    struct Case {
        int32_t style, party;
        float limit;
        bool reached;
        float bound;
    } cases[] = {{0, ENEMY, 1.5f, false, 45.0f},
                 {0, ENEMY, 1.0f, true, 30.0f},
                 {1, OWN, 1.0f, false, 45.0f},
                 {2, FRIEND, 1.0f, true, 30.0f},
                 {2, ENEMY, 0.5f, true, 45.0f / 2.0f}};
    for (const Case& c : cases) {
        gInt = c.style;
        gInt2 = c.party;
        gFloat = c.limit;
        request(s, 28, [](char* b, const Func* f) {
            set(b, f, 1, gInt);
            set(b, f, 2, gInt2);
            set(b, f, 3, gFloat);
        });
        s->handleEvents();
        EXPECT_FLOAT_EQ(s->relativeStrengthBound, c.bound) << c.style << " " << c.party;
        EXPECT_EQ(s->strengthLimitReached(), c.reached) << c.style << " " << c.party;
    }
    // A limiting party outside the table changes nothing.
    gInt2 = 300;
    request(s, 28, [](char* b, const Func* f) {
        set(b, f, 2, gInt2);
        set(b, f, 3, 9.0f);
    });
    // The enemy is still the limiting party from the last case, so the refused request has not
    // overwritten it.
    EXPECT_EQ(s->limitingParty, ENEMY);
}

TEST_F(RequestTest, AreasAndSwitches) {
    Entity* r1 = region(0, 500);
    Entity* r2 = region(5000, 200);
    // Two rocks lie in the first region, at 300 and 100, but the one made with true is not counted
    // as a resource. The rock at 5100 falls in the second region and the one at 9000 in neither.
    Entity* near = rock(300, false);
    rock(100, true);
    rock(5100, false);
    rock(9000, false);
    // The third handle names no region, so three are sent and two arrive in every list below.
    gRegions = {r1->getHandle(), r2->getHandle(), Handle(-1, 55555)};
    for (int code : {37, 38, 39, 40, 41, 42, 43})
        withRegions(code);
    // This list belongs to the player; the others checked here are the Strategist's own.
    EXPECT_EQ(match->players[OWN].forbiddenEntities->getSize(), 2);
    EXPECT_EQ(s->forbiddenFiringAreas.getSize(), 2);
    EXPECT_EQ(s->forbiddenTargetingAreas.getSize(), 2);
    EXPECT_EQ(s->healingAreas.getSize(), 2);
    ASSERT_EQ(s->retreatAreas.size(), 2u);
    EXPECT_EQ(s->retreatAreas[0]->kind, StrategicArea::REGION);
    EXPECT_EQ(s->retreatAreas[0]->flag, 1);
    EXPECT_EQ(s->strategicAreas.size(), 2u);
    ASSERT_EQ(s->resourceAreas.size(), 2u);
    EXPECT_EQ(s->resourceAreas[0]->solids.getSize(), 1);
    EXPECT_TRUE(s->resourceAreas[0]->solids.contains(near->getHandle()));
    EXPECT_EQ(s->resourceAreas[1]->solids.getSize(), 1);
    // Again with one region: the lists are replaced.
    gRegions = {r2->getHandle()};
    withRegions(41);
    EXPECT_EQ(s->retreatAreas.size(), 1u);
    for (int code : {47, 50}) {
        // 0 clears the switch, 1 sets it and other values leave it as it is. The order of the
        // cases matters: 7 follows 0 and finds false, -3 follows 1 and finds true.
        bool& flag = code == 47 ? s->useDefaultStrategicAreas : s->useResourcesOutsideResourceAreas;
        for (const auto& c :
             std::vector<std::pair<int, bool>>{{0, false}, {7, false}, {1, true}, {-3, true}}) {
            style(code, c.first);
            EXPECT_EQ(flag, c.second) << code << " " << c.first;
        }
    }
    style(52, 1);
    EXPECT_TRUE(s->respondToLongRangeAttacks);
    style(52, 0);
    EXPECT_FALSE(s->respondToLongRangeAttacks);
}

TEST_F(RequestTest, GroupsMovedBetweenGoals) {
    Entity* a = ship(OWN, Ship::FIGHTER, 0);
    Entity* b = ship(OWN, Ship::FIGHTER, 0);
    s->registerShip(Ship::of(a));
    s->registerShip(Ship::of(b));
    Goal* from = s->findGoalOfType(G::ANSWER_HELP_CALL);
    from->addShip(a);
    const int32_t serial = destroyParty(ENEMY);
    // One ship comes from another goal, one is free and the last handle is stale, so two of the
    // three are assigned. Both leave the set of free fighters.
    gShips = {a->getHandle(), b->getHandle(), Handle(-1, 77777)};
    gInt = serial;
    withShips(44, 2);
    Goal* to = s->findGoal(serial);
    EXPECT_FALSE(from->squad.units.contains(a->getHandle()));
    EXPECT_TRUE(to->assigned.contains(a->getHandle()));
    EXPECT_TRUE(to->squad.units.contains(b->getHandle()));
    EXPECT_EQ(to->assigned.getSize(), 2);
    EXPECT_EQ(s->fighters.getSize(), 0);
    // An unknown objective moves nothing.
    gInt = 31337;
    withShips(44, 2);
    EXPECT_TRUE(to->assigned.contains(a->getHandle()));
    // Exempt, then dispose: out of the Strategist's hands and back.
    gShips = {a->getHandle()};
    // Exempting takes the ship out of its goal and lists it as away; code 46 undoes the second
    // part and returns it to the fighters, but not to its old goal.
    withShips(45);
    EXPECT_FALSE(to->squad.units.contains(a->getHandle()));
    EXPECT_TRUE(s->awayShips.contains(a->getHandle()));
    withShips(46);
    EXPECT_FALSE(s->awayShips.contains(a->getHandle()));
    EXPECT_TRUE(s->fighters.contains(a->getHandle()));
    // Empty and stale groups change nothing.
    gShips = {Handle(-1, 88888)};
    withShips(45);
    EXPECT_EQ(s->awayShips.getSize(), 0);
}

TEST_F(RequestTest, EveryCodeIsTakenAndOnlyObjectivesReply) {
    // Runs past the last request, 52, to show that unknown codes are taken as well. Code 9 has
    // tests of its own above.
    for (int code = 0; code < 60; ++code) {
        if (code == 9)
            continue;
        bool taken = false;
        // The function of a request is found at 245 plus its code. Codes from 53 on have none, so
        // they borrow the parameters of code 0.
        const Func* f = Func::getFunc(245 + (code < 53 ? code : 0));
        AIRequest r(Handle(), code);
        // The block holds default values, since no fill runs. It must be released with the same
        // parameter description that built it.
        void* params = Type::newStructure(f->params, f->paramCount, nullptr);
        r.params = params;
        r.paramsSize = Type::calcStructureSize(f->params, f->paramCount);
        AIReply reply{Handle()};
        // A mark that no serial here reaches: if it is still there afterwards, the request did not
        // write a reply.
        reply.result1 = 12345;
        taken = s->handleRequest(&r, &reply);
        Type::deleteStructure(f->params, f->paramCount, params);
        EXPECT_TRUE(taken) << code;
        if (code >= 10) {
            // Codes below 10 reply with a serial, except the lookups 4 and 5, which may find no
            // goal for the default values.
            EXPECT_EQ(reply.result1, 12345) << code;
        } else if (code != 4 && code != 5) {
            EXPECT_GE(reply.result1, 0) << code;
        }
    }
    // Without parameters, and without a reply record.
    AIRequest bare(Handle(), 0);
    AIReply reply{Handle()};
    // A creating request without parameters is still taken, but makes no goal and replies -1.
    EXPECT_TRUE(s->handleRequest(&bare, &reply));
    EXPECT_EQ(reply.result1, -1);
    EXPECT_TRUE(s->handleRequest(&bare, nullptr));
    EXPECT_TRUE(s->handleRequest(nullptr, nullptr));
}

TEST_F(RequestTest, StopProducingPrototypeFindsTheTypeByName) {
    Type* t = Type::getType(Type::PROTOTYPE);
    ASSERT_NE(t, nullptr);
    // The request carries a number from the prototype enumeration, which has to be turned into a
    // name. The folder and the capital letter in "ships/Ship" must not matter, because the unit's
    // prototype reads "ship".
    t->addElementToEnumeration(41, "ships/Ship", EnumElement::DATA, "ent");
    Entity* e = ship(OWN, Ship::FIGHTER, 0);
    UnitInfo* u = new UnitInfo(e);
    s->unitTypes.push_back(u);
    EXPECT_EQ(u->prototype, "ship");
    // Number 40 does not lead to this unit's name, so the unit stays producible; 41 does, and sets
    // producible to 0.
    style(51, 40);
    EXPECT_EQ(u->producible, 1);
    style(51, 41);
    EXPECT_EQ(u->producible, 0);
}

} // namespace
