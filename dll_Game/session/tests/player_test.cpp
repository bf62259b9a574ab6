// The party record: clear, the ship queries and defeat, blueprints and the
// local user's notice, production and quick-sale, statistics and scores,
// the maintenance limit and the station rule of a multiplayer match.
#include "MatchFixture.h"

#include "core/PlayerObjective.h"
#include "core/WorldDef.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Group.h"

namespace {

const float AT[3] = {0, 0, 0};
const int SPEED = Attribute::SPEED;
const int ARMOR = Attribute::ARMOR;

using PlayerTest = MatchTest;

// The smart pointer owns the gene, and as a temporary it lives until the end of the full
// expression. A call such as addBlueprint(gene(SPEED, 3).get()) therefore has a valid pointer for
// its whole length, but not after it.
MCore::MSmartPtr<Gene> gene(int index, int level) {
    return MCore::MSmartPtr<Gene>(new Gene(ATTRIBUTE_ABILITY, index, level));
}

// Gives fields of both groups a value that clear would not leave, then checks the split: lobby
// choices and counters stay, everything that belongs to one match goes back to its start.
TEST_F(PlayerTest, ClearKeepsTheLobbyFieldsAndTheCounters) {
    Player& p = state->players[4];
    EXPECT_EQ(p.state, Player::CLOSED);
    EXPECT_EQ(p.stats.size(), 27u);
    p.state = Player::HUMAN;
    p.team = 3;
    p.partyIndex = 4;
    p.passive = true;
    p.startPos = 2;
    p.slotKind = Player::SLOT_HUMAN;
    p.IncStatField(Player::MSTAT_KILLS, 5);
    p.IncWeaponField(7, 2.5f);
    p.bloodAmount = 900;
    p.victoryStatus = Player::DEFEATED;
    p.active = false;
    p.upgradeFlags = 0;
    p.attitude[9] = Player::FRIENDLY;
    p.tension[9] = 40;
    p.tensionTick[9] = 3;
    p.addObjective(-1);
    p.genePool->addGene(new Gene(ATTRIBUTE_ABILITY, SPEED, 2));
    p.offers[9].blood = 50;
    p.clear();
    EXPECT_EQ(p.state, Player::HUMAN);
    EXPECT_EQ(p.team, 3);
    EXPECT_TRUE(p.passive);
    EXPECT_EQ(p.startPos, 2);
    EXPECT_EQ(p.slotKind, Player::SLOT_HUMAN);
    EXPECT_EQ(p.stats[Player::MSTAT_KILLS], 5);
    EXPECT_FLOAT_EQ(p.GetWeaponDamage(7), 2.5f);
    EXPECT_EQ(p.bloodAmount, 0.0f);
    // The displayed amount restarts at -1, not 0, so it differs from the real amount of 0. The
    // tick of a tension and the cell of an offer use -1 as well.
    EXPECT_EQ(p.displayedBlood, -1.0f);
    EXPECT_EQ(p.victoryStatus, Player::UNDECIDED);
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.upgradeFlags, 255);
    EXPECT_EQ(p.attitude[9], 0);
    EXPECT_EQ(p.tension[9], 0.0f);
    EXPECT_EQ(p.tensionTick[9], -1);
    EXPECT_TRUE(p.objectives.empty());
    EXPECT_EQ(p.genePool->getSize(), 0);
    EXPECT_EQ(p.offers[9].blood, 0);
    EXPECT_EQ(p.offers[9].cell, -1);
    // The counters outlive clear and are emptied only by this separate call, which resets the
    // weapon damage too.
    p.ResetStatFields();
    EXPECT_EQ(p.stats[Player::MSTAT_KILLS], 0);
    EXPECT_EQ(p.GetWeaponDamage(7), 0.0f);
}

TEST_F(PlayerTest, ShipQueriesAndDefeat) {
    party(2, Player::HUMAN);
    Player& p = state->players[2];
    ship(2, Ship::STATION, AT);
    // A party's ship list is gathered during a tick, so a new ship is not counted before one has
    // run.
    tick();
    EXPECT_EQ(p.getNumShips(), 1);
    EXPECT_EQ(p.getNumShips(Ship::STATION), 1);
    EXPECT_TRUE(p.isDefeated()) << "one station and nothing else";
    ASSERT_EQ(p.stationPositions.size(), 1u);

    Entity* fighter = ship(2, Ship::FIGHTER, AT);
    Entity* young = ship(2, Ship::STATION, AT, Ship::BEING_CREATED);
    // A ship of party 3, to show that the count of party 2 leaves it out: the 3 below are the
    // station, the fighter and the young station.
    ship(3, Ship::FIGHTER, AT);
    tick();
    EXPECT_EQ(p.getNumShips(), 3);
    EXPECT_EQ(p.getNumShips(Ship::STATION), 1) << "a station being made is no station, yet a ship";
    EXPECT_FALSE(p.isDefeated());
    // No tick is needed for this change. The count by kind looks at the life state when asked,
    // while membership in the list only changes with a tick.
    shipOf(young)->lifeState = Ship::GROWN;
    EXPECT_EQ(p.getNumShips(Ship::STATION), 2);

    // Dead ships leave the list at the next tick.
    shipOf(fighter)->isDead = true;
    EXPECT_EQ(p.getNumShips(), 3);
    tick();
    EXPECT_EQ(p.getNumShips(), 2);
    // The counter holds the highest number reached, so it stays at 3 after the count has dropped
    // to 2.
    EXPECT_EQ(p.stats[Player::MSTAT_MAX_SHIPS], 3);
}

TEST_F(PlayerTest, MaintenanceLimit) {
    party(1, Player::HUMAN);
    Player& p = state->players[1];
    // The limit the other numbers build on. The heavy upgrade adds 4 and so does a second station,
    // both giving 14; maintenance is the plain sum over the ships, 3 + 2 = 5.
    p.startMaintenanceLimit = 10;
    Entity* a = ship(1, Ship::STATION, AT);
    shipOf(a)->maintenance = 3;
    Entity* b = ship(1, Ship::FIGHTER, AT);
    shipOf(b)->maintenance = 2;
    tick(2);
    EXPECT_EQ(p.maintenance, 5);
    EXPECT_EQ(p.maintenanceLimit, 10) << "one station adds nothing";
    shipOf(a)->upgradeFlags = Ship::UPGRADE_PRODUCE_HEAVY;
    tick();
    EXPECT_EQ(p.maintenanceLimit, 14);
    shipOf(a)->upgradeFlags = 0;
    ship(1, Ship::STATION, AT);
    tick();
    EXPECT_EQ(p.maintenanceLimit, 14) << "two stations";
    // The lock drops the bonus although both stations are still there, leaving the starting limit
    // of 10.
    p.isMaintenanceLocked = true;
    tick();
    EXPECT_EQ(p.maintenanceLimit, 10);
}

TEST_F(PlayerTest, BlueprintsAndTheLocalUsersNotice) {
    party(1, Player::HUMAN);
    Player& p = state->players[1];
    // Only the party of the local user causes a notice, so it must be set before the first
    // blueprint is added.
    state->activePlayer = 1;
    EXPECT_TRUE(p.addBlueprint(gene(SPEED, 3).get()));
    EXPECT_FALSE(p.addBlueprint(gene(SPEED, 3).get())) << "an equal gene is known";
    EXPECT_TRUE(p.addBlueprint(gene(SPEED, 2).get())) << "a weaker one is added silently";
    EXPECT_EQ(p.blueprints->getSize(), 2);
    // Reading the posted events also takes them away, which is why later checks can expect an
    // empty list. Three calls left one event: the duplicate was refused and the weaker gene added
    // without a word.
    std::vector<std::string> events = posted();
    ASSERT_EQ(events.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the text. The next check finds the level among the arguments.
    EXPECT_EQ(events[0].rfind("show_announce(New blueprint: ", 0), 0u) << events[0];
    EXPECT_NE(events[0].find(" 3,"), std::string::npos) << events[0];

    // Another party's blueprints tell the local user nothing.
    party(2, Player::HUMAN);
    EXPECT_TRUE(state->players[2].addBlueprint(gene(ARMOR, 5).get()));
    EXPECT_TRUE(posted().empty());

    DNA pool;
    pool.addGene(new Gene(ATTRIBUTE_ABILITY, SPEED, 3));
    pool.addGene(new Gene(ATTRIBUTE_ABILITY, ARMOR, 1));
    pool.addGene(new Gene(ATTRIBUTE_ABILITY, ARMOR, -1));
    // One of three is added: Speed 3 is already known, Armor 1 is new, and Armor at level -1 is
    // not taken. Adding a whole pool posts no notice, even for the new one.
    EXPECT_EQ(p.addBlueprints(&pool), 1);
    EXPECT_TRUE(posted().empty());

    EXPECT_EQ(p.findStrongestGeneInBlueprints(gene(SPEED, 2).get())->level, 3.0f);
    // The gene found must be strictly stronger than the one given. Level 3 is the highest known,
    // so asking with level 3 finds nothing, while asking with level 2 finds it.
    EXPECT_EQ(p.findStrongestGeneInBlueprints(gene(SPEED, 3).get()), nullptr);
}

TEST_F(PlayerTest, SpyingAddsTheEnemysStrongerBlueprints) {
    party(1, Player::HUMAN);
    party(2, Player::COMPUTER);
    state->players[1].addBlueprint(gene(SPEED, 1).get());
    state->players[2].addBlueprint(gene(SPEED, 2).get());
    state->players[2].addBlueprint(gene(SPEED, 4).get());
    // The first number is the party that spies, the second the one spied on. The event takes
    // effect in the tick that follows.
    event(78, {1, 2});
    tick();
    // 2 beats 1 and is added; visited in turn, 4 beats 2.
    EXPECT_EQ(state->players[1].blueprints->getSize(), 3);
    EXPECT_EQ(state->players[1].blueprints->findMaxLevel(ATTRIBUTE_ABILITY, SPEED), 4);
}

TEST_F(PlayerTest, GeneProductionNeedsALaboratoryAndBlood) {
    party(1, Player::HUMAN);
    Player& p = state->players[1];
    state->activePlayer = 1;
    p.addBlueprint(gene(SPEED, 2).get());
    // Production is asked for by the id of the blueprint gene, not by its place in the list, so
    // the id is read from the gene itself.
    const int blueprint = p.blueprints->getGene(0)->id;
    p.bloodAmount = 1000;
    event(58, {1, blueprint});
    tick();
    EXPECT_EQ(p.genePool->getSize(), 0) << "no laboratory";

    ship(1, Ship::LABORATORY, AT);
    // The laboratory counts only once a tick has put it into the ship list, so this tick has to
    // come before the next order.
    tick();
    event(58, {1, blueprint + 1000});
    tick();
    EXPECT_EQ(p.genePool->getSize(), 0) << "no such blueprint";
    event(58, {1, blueprint});
    tick();
    ASSERT_EQ(p.genePool->getSize(), 1);
    Gene* made = p.genePool->getGene(0);
    // The produced gene is a separate one with its own id, and the blueprint stays available for
    // another order.
    EXPECT_NE(made->id, blueprint);
    // A level 2 gene costs 600, which leaves 400 of the 1000. That is why the same order fails at
    // the end of the test.
    EXPECT_EQ(p.bloodAmount, 400.0f);
    EXPECT_EQ(p.stats[Player::MSTAT_GENES_PRODUCED], 1);
    EXPECT_EQ(p.stats[Player::MSTAT_BLOOD_ON_GENES], 600);
    EXPECT_EQ(sound->playing("interface/morphing"), 1);
    // It is produced over the following ticks, one tick length at a time.
    EXPECT_EQ(made->state, Gene::PRODUCED);
    tick();
    EXPECT_EQ(made->state, Gene::PRODUCED);
    tick(4);
    EXPECT_EQ(made->state, Gene::STABLE);

    event(58, {1, blueprint});
    tick();
    EXPECT_EQ(p.genePool->getSize(), 1) << "too little blood";
}

TEST_F(PlayerTest, QuickSaleAndGhosts) {
    party(1, Player::HUMAN);
    party(9, Player::COMPUTER);
    Player& p = state->players[1];
    p.genePool->addGene(new Gene(ATTRIBUTE_ABILITY, SPEED, 2));
    const int plain = p.genePool->getGene(0)->id;
    event(59, {1, plain});
    tick();
    EXPECT_EQ(p.genePool->getSize(), 0);
    EXPECT_EQ(p.bloodAmount, 600.0f) << "no trader: full value";
    EXPECT_EQ(p.stats[Player::MSTAT_GENES_SOLD], 1);
    EXPECT_EQ(p.stats[Player::MSTAT_BLOOD_FOR_GENES_SOLD], 600);

    // Sold to a hostile trader, a human's gene fetches 0.6 of its value.
    p.bestTrader = 9;
    p.genePool->addGene(new Gene(ATTRIBUTE_ABILITY, SPEED, 1));
    // Called directly instead of through event 59, because a tick chooses bestTrader anew and
    // could replace the one set by hand. A level 1 gene is worth 300, so 0.6 of it is 180.
    p.sellGene(p.genePool->getGene(0)->id);
    EXPECT_FLOAT_EQ(p.bloodAmount, 600.0f + 180.0f);
    // An id that is not in the pool is ignored and the blood stays the same.
    p.sellGene(12345);
    EXPECT_FLOAT_EQ(p.bloodAmount, 780.0f);

    // Two ghosts of one gene: selling one sends the real gene off, and the
    // pool loses only that ghost.
    Entity* carrier = ship(1, Ship::FIGHTER, AT);
    Ship* s = shipOf(carrier);
    s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, ARMOR, 3));
    Gene* real = s->genes->getGene(0);
    // Both ghosts name the same sender and the same real gene, so the pool can tell them apart
    // only by their own ids. They are marked as kept, so the ticks do not remove them.
    for (int i = 0; i < 2; ++i) {
        Gene* ghost = new Gene(ATTRIBUTE_ABILITY, ARMOR, 3);
        ghost->state = Gene::GHOST;
        ghost->ghostKeep = 1;
        ghost->ghostSender = carrier->getHandle();
        ghost->ghostOf = real->id;
        p.genePool->addGene(ghost);
    }
    tick();
    event(59, {1, p.genePool->getGene(0)->id});
    tick();
    EXPECT_EQ(real->transferKind, 2);
    EXPECT_EQ(p.genePool->getSize(), 1);
    EXPECT_FLOAT_EQ(p.bloodAmount, 780.0f) << "the ghost itself is not sold";

    // A ghost whose sender is gone and that is not kept leaves the pool.
    p.genePool->getGene(0)->ghostKeep = 0;
    // The sender still lives, so the ghost stays even though it is no longer kept. Both conditions
    // have to hold before it is dropped, which the carrier's death brings about.
    tick();
    EXPECT_EQ(p.genePool->getSize(), 1);
    carrier->setState(Entity::DEAD);
    tick(2);
    EXPECT_EQ(p.genePool->getSize(), 0);
}

TEST_F(PlayerTest, BestTraderIsAnActiveHiddenComputerParty) {
    party(1, Player::HUMAN);
    // Three candidates that differ in attitude and activity. With equal attitudes the lowest
    // number wins; then 7 as neutral beats 5, and 8 would beat both as friendly but is inactive.
    for (int k : {5, 7, 8}) {
        party(k, Player::COMPUTER);
        state->worldDef->parties[k].type = Party::HIDDEN;
    }
    state->players[8].active = false;
    tick();
    EXPECT_EQ(state->players[1].bestTrader, 5) << "the first, though hostile";
    state->players[1].attitude[7] = Player::NEUTRAL;
    state->players[1].attitude[8] = Player::FRIENDLY;
    tick();
    EXPECT_EQ(state->players[1].bestTrader, 7) << "an inactive one is never chosen";
}

TEST_F(PlayerTest, ForbiddenSpheresStandStill) {
    Player& p = state->players[3];
    const float at[3] = {4, 5, 6};
    Entity* e = spawn("solid", -1, at);
    tick();
    p.forbiddenEntities->add(e->getHandle());
    // A handle that belongs to no entity. It must be passed over, so the two entries give one
    // sphere.
    p.forbiddenEntities->add(Handle(999, 999));
    p.updateForbiddenMovingSpheres();
    ASSERT_EQ(p.forbiddenSpheres.size(), 1u) << "entities that are gone are skipped";
    EXPECT_EQ(p.forbiddenSpheres[0].id, e->getHandle().getId());
    EXPECT_FLOAT_EQ(p.forbiddenSpheres[0].position[2], 6.0f);
    EXPECT_FLOAT_EQ(p.forbiddenSpheres[0].velocity[0], 0.0f);
    // With a collision tree the list is left alone.
    event(77, {e->getHandle().getIndex(), e->getHandle().getId()});
    tick();
    // With the list empty, an update that ran in full would leave no spheres. The one still there
    // shows that it stopped early because of the collision tree.
    p.forbiddenEntities->clear();
    p.updateForbiddenMovingSpheres();
    EXPECT_EQ(p.forbiddenSpheres.size(), 1u);
}

TEST_F(PlayerTest, ScoresFromTheCounters) {
    Player& p = state->players[0];
    EXPECT_EQ(p.GetTotalScore(), 0);
    EXPECT_EQ(p.GetBloodHarvested() + p.GetBloodSpent(), 0);
    // Field i gets the value i + 1, so each number in the sums below names its field: 16 is field
    // 15. Since all values differ, a score that read the wrong field would give another sum.
    for (int i = 0; i < Player::MSTAT_COUNT; ++i)
        p.IncStatField(Player::MSTAT_FIELDS(i), i + 1);
    EXPECT_EQ(p.GetBloodHarvested(), 16 + 21 + 25);
    EXPECT_EQ(p.GetBloodSpent(), 23 + 19 + 22 + 27);
    // Worked out, this is 50 * 79 + 120 * 4 = 4430. The third field is subtracted, as the 13 is in
    // the genetic score of 50 * 44 = 2200.
    EXPECT_EQ(p.GetUnitScore(), 50 * (2 * 1 + 5 * 2 - 3 + 14 * 5) + 120 * 4);
    EXPECT_EQ(p.GetGeneticScore(), 50 * (3 * 11 + 2 * 12 - 13));
    EXPECT_EQ(p.GetResourceScore(), 16 + 17 + 22 + 23);
    EXPECT_EQ(p.GetTotalScore(), p.GetUnitScore() + p.GetGeneticScore() + p.GetResourceScore());
    // Field 8 already holds 9, so a maximum of 3 changes nothing. Then 30 raises it, and taking
    // off 5 leaves 25.
    p.SetMaxStatField(Player::MSTAT_MAX_SHIPS, 3);
    EXPECT_EQ(p.stats[8], 9);
    p.SetMaxStatField(Player::MSTAT_MAX_SHIPS, 30);
    p.DecStatField(Player::MSTAT_MAX_SHIPS, 5);
    EXPECT_EQ(p.stats[8], 25);
    // The first two numbers are folded into one weapon index: 1 and 3 land at 35, which is 1 * 32
    // + 3. The damage of 7 is read back from there.
    p.AddGeneDamage(1, 3, 7);
    EXPECT_FLOAT_EQ(p.GetWeaponDamage(35), 7.0f);
}

TEST_F(PlayerTest, ObjectivesInsertBeforeOrAppend) {
    Player& p = state->players[0];
    p.addObjective(10);
    p.addObjective(20);
    // The first id is the objective to insert before, the second the new one, so 10, 20 becomes
    // 10, 15, 20. An unknown first id still succeeds and puts the new one last.
    EXPECT_TRUE(p.insertObjective(20, 15));
    EXPECT_TRUE(p.insertObjective(99, 30)) << "no such objective: appended";
    std::vector<int> ids;
    for (PlayerObjective* o : p.objectives)
        ids.push_back(o->id);
    EXPECT_EQ(ids, (std::vector<int>{10, 15, 20, 30}));
    EXPECT_FALSE(p.markObjectiveFailed(99));
    EXPECT_FALSE(p.removeObjective(99));
    EXPECT_EQ(p.getObjectiveByID(99), nullptr);
    // An objective without a text still gets a title object, which simply has no lines, so it can
    // be read without a null check.
    EXPECT_EQ(p.getObjectiveByID(15)->title->getNumLines(), 0) << "no text of that id";
}

} // namespace
