// Ship instances: the instance lines written and read back, hit points and
// their display, blood, safety, ignored damage, armour and trade.
#include "GeneticsFixture.h"

#include "foundation/TextBuffer.h"
#include "core/Solid.h"
#include "foundation/File.h"
#include "platform/MessageBox.h"
#include "shipai/GhostScript.h"
#include "core/DNA.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each text is cut to LINE_CHARS including its end mark. The "%s" format keeps a percent sign in a
// text from being read as a format.
TextBuffer lines(const std::vector<std::string>& texts) {
    TextBuffer b;
    for (const std::string& t : texts)
        std::snprintf(b.allocateLine(), std::size_t(TextBuffer::LINE_CHARS), "%s", t.c_str());
    return b;
}

// Plain strings let two buffers be compared as a whole and printed when a test fails.
std::vector<std::string> text(const TextBuffer& b) {
    std::vector<std::string> out;
    for (int i = 0; i < b.getNumLines(); ++i)
        out.push_back(b.getLine(i));
    return out;
}

class ShipInstanceTest : public GeneticsFixture {
protected:
    // The test world is a member, so it is built on the framework before this body runs and
    // destroyed before the base fixture goes.
    ShipInstanceTest() : testWorld(sim.fw()) {
        writeArsenal();
        loadTables();
        // The tests' arithmetic rests on these two values: a tick lasts 0.1 s and the present is
        // tick 100, so an event at tick 71 lies 2.9 s back.
        sim.fw().tickLength = 0.1f;
        sim.fw().tickCount = 100;
        match->players[0].state = Player::HUMAN;
        match->players[1].state = Player::COMPUTER;
    }
    // Category and hit points are set by hand after spawning. The current hit points are left as
    // the spawn made them, so a test that needs a certain value sets it itself.
    Ship* ship(int category = Ship::FIGHTER, float base = 200.0f, int party = 0) {
        Entity* e = testWorld.spawn("ship", party);
        Ship* s = Ship::of(e);
        s->category = category;
        s->baseHitPoints = base;
        s->maxHitPoints = base;
        return s;
    }
    TestWorld testWorld;
};

// Writes a ship, reads the lines into a fresh one and compares. The optional parts, such as trade
// and shipments, are filled just for the station.
TEST_F(ShipInstanceTest, InstanceLinesWriteAndReadBackForEachCategory) {
    struct Case {
        int category;
        bool dead;
        float blood;
        int upgrades;
        int genes;
    } cases[] = {{Ship::FIGHTER, false, 0, 0, 0},
                 {Ship::FIGHTER, true, 12.5f, 0, 2},
                 {Ship::STATION, false, 5000, Ship::UPGRADE_PRODUCE_HEAVY, 1},
                 {Ship::MOTHERSHIP, false, 0, Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 0},
                 {Ship::LABORATORY, false, 0, Ship::UPGRADE_LAB_HARVEST | Ship::UPGRADE_PRODUCE_HEAVY, 3},
                 {Ship::RESERVOIR, true, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        Ship* a = ship(c.category);
        a->isDead = c.dead;
        a->additionalBlood = c.blood;
        a->upgradeFlags = c.upgrades;
        a->canCarryGoods = true;
        for (int g = 0; g < c.genes; ++g)
            a->genes->addGene(new Gene(ATTRIBUTE_WEAPON, 0, 1 + g));
        // the genes the computer player asked for go with the ship
        for (int g = 0; g < c.genes; ++g)
            a->requestedGenes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::HARVESTING, 2 + g));
        // A negative start time stands for no fixed start. With a cycle of 30 it is written as 30,
        // so the reading ship does not get the -1 back.
        if (c.category == Ship::STATION) {
            a->trade.maxGenes = 3;
            Ship::Shipment s;
            std::snprintf(s.name, sizeof s.name, "%s", "supply");
            s.startTime = -1.0f;
            s.cycle = 30.0f;
            s.numCycles = 4;
            a->shipments.push_back(s);
            a->inventory = new DNA(-1);
            a->inventory->addGene(new Gene(ATTRIBUTE_WEAPON, 1, -2));
        }
        // The maximum follows from the genes, so it has to be computed after they are added and
        // before the hit points are set to it.
        a->updateAttributes(true);
        a->hitPoints = c.dead ? 50.0f : a->maxHitPoints;
        TextBuffer out;
        a->formInstanceParams(&out);
        Ship* b = ship(c.category);
        // A result of -1 means that the whole block was read. Any other number is the index of the
        // line that failed.
        ASSERT_EQ(b->initInstance(&out), -1) << testing::PrintToString(text(out));
        EXPECT_EQ(b->isDead, c.dead);
        EXPECT_FLOAT_EQ(b->additionalBlood, c.blood);
        EXPECT_EQ(b->upgradeFlags, c.upgrades);
        EXPECT_TRUE(b->canCarryGoods);
        EXPECT_EQ(b->genes->getSize(), c.genes);
        EXPECT_EQ(b->requestedGenes->getSize(), c.genes);
        EXPECT_FLOAT_EQ(b->hitPoints, a->hitPoints);
        if (c.category == Ship::STATION) {
            EXPECT_EQ(b->trade.maxGenes, 3);
            // The blood limit was not set on the first ship, so the value without a limit, -1, has
            // to survive the trip too.
            EXPECT_FLOAT_EQ(b->trade.maxBlood, -1.0f);
            ASSERT_EQ(b->shipments.size(), 1u);
            EXPECT_STREQ(b->shipments[0].name, "supply");
            EXPECT_FLOAT_EQ(b->shipments[0].startTime, 30.0f); // -1 is written as the cycle
            ASSERT_NE(b->inventory, nullptr);
            EXPECT_EQ(b->inventory->getSize(), 1);
        }
        // Writing the second ship again catches differences in fields that are not compared one by
        // one above.
        TextBuffer again;
        b->formInstanceParams(&again);
        EXPECT_EQ(text(again), text(out));
    }
}

TEST_F(ShipInstanceTest, HitPointRulesWithAndWithoutAPercentage) {
    Ship* s = ship(Ship::FIGHTER, 200.0f);
    s->genes->addGene(new Gene(ATTRIBUTE_WEAPON, 0, 2)); // 200 + 2 x 50 = 300
    // For a live ship the percentage runs from half the base to the maximum: 100 + 50% of (300 -
    // 100) = 200. The display leaves the lower half out and shows 100 of 200.
    TextBuffer live = lines({"isDead no", "stays yes", "currentHP 50", "dockedIn -1", "forSale no",
                             "canCarryGoods no", "additionalBlood 0", "numGenes 1", "gene w laser 2"});
    ASSERT_EQ(s->initInstance(&live), -1);
    EXPECT_FLOAT_EQ(s->maxHitPoints, 300.0f);
    EXPECT_FLOAT_EQ(s->hitPoints, 200.0f);
    EXPECT_EQ(s->getDisplayHP(), 100);
    EXPECT_EQ(s->getDisplayMaxHP(), 200);
    Ship* d = ship(Ship::FIGHTER, 200.0f);
    d->isOrganic = false;
    // Without instance lines a ship starts with full hit points, here its base of 200.
    ASSERT_EQ(d->initInstance(nullptr), -1);
    EXPECT_FLOAT_EQ(d->hitPoints, 200.0f);
    // The second line of a dead ship is "wreckageStays" in place of "stays". A carcass counts from
    // 0 up to half the base, so it shows 40 of 100.
    TextBuffer dead = lines({"isDead yes", "wreckageStays yes", "currentHP 40", "dockedIn -1", "forSale no",
                             "canCarryGoods no", "additionalBlood 0", "numGenes 0"});
    ASSERT_EQ(d->initInstance(&dead), -1);
    EXPECT_TRUE(d->wreckageStays);
    EXPECT_FLOAT_EQ(d->hitPoints, 40.0f);
    EXPECT_EQ(d->getDisplayHP(), 40);
    EXPECT_EQ(d->getDisplayMaxHP(), 100);
    // bases 101 and 100 both show 49 of a live ship with 99.5 and 99 hit points
    Ship* odd = ship(Ship::FIGHTER, 101.0f);
    // Half of 101 is 50.5, and 100 - 50.5 = 49.5 is cut to 49, not rounded to 50.
    odd->maxHitPoints = 150.0f;
    odd->hitPoints = 100.0f;
    EXPECT_EQ(odd->getDisplayHP(), 49);
}

TEST_F(ShipInstanceTest, SmallBaseHitPointsWriteZeroAndReadBack) {
    // With so small a base the maximum equals the lower end of the live range, so a percentage of
    // that range would divide by 0.
    for (float base : {0.0f, 1.0f}) {
        Ship* s = ship(Ship::FIGHTER, base);
        s->isOrganic = false;
        // For base 1 the half is cut to 0, for base 0 it is 0 anyway; both leave a range without
        // length.
        s->maxHitPoints = float(int(0.5f * base)); // maximum == h
        s->hitPoints = s->maxHitPoints;
        for (bool dead : {false, true}) {
            s->isDead = dead;
            TextBuffer out;
            s->formInstanceParams(&out);
            // The hit points stand in the third line of the block, for live and dead ships alike.
            EXPECT_EQ(std::string(out.getLine(2)), "currentHP 0");
            Ship* b = ship(Ship::FIGHTER, base);
            b->isOrganic = false;
            EXPECT_EQ(b->initInstance(&out), -1);
            // A division by 0 would show up here as infinity or as not a number.
            EXPECT_TRUE(std::isfinite(b->hitPoints));
        }
    }
}

TEST_F(ShipInstanceTest, ABadLineReportsItsIndexAndNothingIsApplied) {
    // The position in this list is the line index that initInstance() reports, from 0 for isDead
    // to 8 for the gene.
    std::vector<std::string> good = {"isDead no",         "stays no",    "currentHP 10",
                                     "dockedIn 7",        "forSale yes", "canCarryGoods yes",
                                     "additionalBlood 3", "numGenes 1",  "gene w laser 1"};
    // One line is replaced at a time, and the reported index must be that of the replaced line.
    struct Case {
        int line;
        std::string replacement;
    } cases[] = {
        {0, "isAlive no"}, {2, "hp 10"}, {6, "blood 3"}, {7, "numGenes 21"}, {8, "gene x nothing 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        std::vector<std::string> bad = good;
        bad[std::size_t(c.line)] = c.replacement;
        TextBuffer in = lines(bad);
        Ship* s = ship();
        EXPECT_EQ(s->initInstance(&in), c.line);
        EXPECT_FALSE(s->trade.forSale);
        EXPECT_FLOAT_EQ(s->additionalBlood, 0.0f);
        EXPECT_EQ(s->genes->getSize(), 0);
    }
    // more than 20 genes, or fewer lines than announced: the count line fails
    std::vector<std::string> many(good.begin(), good.begin() + 7);
    many.push_back("numGenes 21");
    for (int i = 0; i < 21; ++i)
        many.push_back("gene w laser 1");
    TextBuffer tooMany = lines(many);
    EXPECT_EQ(ship()->initInstance(&tooMany), 7);
    std::vector<std::string> shortBlock(good.begin(), good.begin() + 7);
    // Three genes are announced and one follows. The count line is blamed, not the place where the
    // lines run out.
    shortBlock.push_back("numGenes 3");
    shortBlock.push_back("gene w laser 1");
    TextBuffer cut = lines(shortBlock);
    EXPECT_EQ(ship()->initInstance(&cut), 7);
    std::vector<std::string> inv = good;
    // The inventory count comes after the gene, at index 9. Its failure must also hold back the
    // gene read before it.
    inv.push_back("numInventoryGenes 25");
    TextBuffer badInventory = lines(inv);
    Ship* s = ship();
    EXPECT_EQ(s->initInstance(&badInventory), 9);
    EXPECT_EQ(s->genes->getSize(), 0);
    std::vector<std::string> requested = good;
    requested.push_back("numRequestedGenes 2");
    requested.push_back("gene a Harvesting 1");
    TextBuffer badRequested = lines(requested);
    EXPECT_EQ(s->initInstance(&badRequested), 9);
    EXPECT_EQ(s->requestedGenes->getSize(), 0);
    // the local user's ships are never docked
    match->activePlayer = 0;
    TextBuffer in = lines(good);
    Ship* local = ship();
    EXPECT_EQ(local->initInstance(&in), -1);
    EXPECT_EQ(local->docking.dockedIn, -1);
    Ship* other = ship(Ship::FIGHTER, 200.0f, 1);
    EXPECT_EQ(other->initInstance(&in), -1);
    EXPECT_EQ(other->docking.dockedIn, 7);
}

TEST_F(ShipInstanceTest, UnderAttackForThreeSeconds) {
    Ship* s = ship();
    s->lastDamageTick = 71; // 29 ticks of 0.1 s
    EXPECT_TRUE(s->isUnderAttack());
    // 30 ticks are exactly 3 s, and the limit itself no longer counts as under attack.
    s->lastDamageTick = 70;
    EXPECT_FALSE(s->isUnderAttack());
    // 450 ticks are 45 s, and 15 s are left, so the whole wait is 60 s.
    s->readyTick = 100 - 450;
    EXPECT_NEAR(s->getTimeUntilReady(), 15.0f, 1e-3f);
    // -1 means that there is nothing to wait for. Taken as a tick it would lie 10.1 s back and
    // leave 49.9 s.
    s->readyTick = -1;
    EXPECT_FLOAT_EQ(s->getTimeUntilReady(), 0.0f);
}

TEST_F(ShipInstanceTest, BloodDrainedAndStoredOnEachCategory) {
    Player& party = match->players[0];
    party.bloodAmount = 30.0f;
    // A mothership has no store of its own here: it takes from and adds to the blood of its party.
    // The second drain finds 30 - 20 = 10 and returns that.
    Ship* mother = ship(Ship::MOTHERSHIP);
    EXPECT_FLOAT_EQ(mother->drainBlood(20.0f), 20.0f);
    EXPECT_FLOAT_EQ(mother->drainBlood(20.0f), 10.0f);
    EXPECT_FLOAT_EQ(party.bloodAmount, 0.0f);
    // The return value is not the amount stored; the party's 15 on the next line shows what was
    // added.
    EXPECT_FLOAT_EQ(mother->storeBlood(15.0f), 20000.0f);
    EXPECT_FLOAT_EQ(party.bloodAmount, 15.0f);
    Ship* lab = ship(Ship::LABORATORY);
    lab->additionalBlood = 5.0f;
    EXPECT_FLOAT_EQ(lab->drainBlood(8.0f), 5.0f); // without the harvest upgrade: its own blood
    lab->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    // With the upgrade the laboratory draws on the party: 15 - 8 = 7.
    EXPECT_FLOAT_EQ(lab->drainBlood(8.0f), 8.0f);
    EXPECT_FLOAT_EQ(party.bloodAmount, 7.0f);

    Ship* fighter = ship(Ship::FIGHTER);
    fighter->bloodCapacity = 100.0f;
    fighter->additionalBlood = 80.0f;
    // 80 + 30 exceeds the capacity of 100 by 10, and the excess comes back as a negative number.
    EXPECT_FLOAT_EQ(fighter->storeBlood(30.0f), -10.0f);
    // a carcass pays with its hit points, unless its wreck stays
    Ship* carcass = ship(Ship::FIGHTER);
    carcass->isDead = true;
    carcass->hitPoints = 60.0f;
    // The first drain leaves 30 blood and 40 hit points. The second asks for 40, gets the
    // remaining 30 and uses up the hit points.
    carcass->additionalBlood = 50.0f;
    EXPECT_FLOAT_EQ(carcass->drainBlood(20.0f), 20.0f);
    EXPECT_FLOAT_EQ(carcass->hitPoints, 40.0f);
    EXPECT_FLOAT_EQ(carcass->drainBlood(40.0f), 30.0f);
    EXPECT_FLOAT_EQ(carcass->hitPoints, 0.0f);
    // A negative request must not turn into a gift of blood.
    EXPECT_FLOAT_EQ(carcass->drainBlood(-3.0f), 0.0f);

    // a station announces its blood falling below 4000 and reaching 0
    match->initAnnouncements();
    Ship* station = ship(Ship::STATION);
    station->additionalBlood = 4100.0f;
    EXPECT_FLOAT_EQ(station->drainBlood(200.0f), 200.0f);
    EXPECT_FLOAT_EQ(station->drainBlood(5000.0f), 3900.0f);
    EXPECT_FLOAT_EQ(station->additionalBlood, 0.0f);
}

TEST_F(ShipInstanceTest, SafetyEntriesCountDownAndPartiesOutsideTheTableChangeNothing) {
    Ship* s = ship();
    // The second argument makes the new value replace the old one. Without it, as in the next
    // call, an entry that is already set keeps the shorter time.
    s->setSafety(0.25f, true, 3, false);
    s->setSafety(1.0f, false, 3, false); // keeps the smaller
    EXPECT_FALSE(s->safetyFrom(3).flag);
    // An amount of 0 given without replacing marks the entry as lasting, which is what the flag
    // records.
    s->setSafety(0.0f, false, 4, false); // set for good
    EXPECT_TRUE(s->safetyFrom(4).flag);
    s->setSafety(1.0f, false, 4, false); // a set entry of 0 keeps 0
    // Parties -1 and 256 lie just outside the table on both sides. These calls and the next two
    // must leave the neighbouring entries alone.
    s->setSafety(1.0f, true, -1, true);
    s->setSafety(1.0f, true, 256, true);
    s->ignoreDamageFromParty(300);
    s->ignoreDamageFromParty(-5);
    s->ignoreDamageFromParty(33);
    // Party 33 is checked beside 32 to show that the mark goes to one party and does not spill
    // over.
    EXPECT_TRUE(s->ignoresDamageFrom(33));
    EXPECT_FALSE(s->ignoresDamageFrom(32));
    s->stopIgnoreDamageFromParty(256);
    EXPECT_TRUE(s->ignoresDamageFrom(33));
    s->stopIgnoreDamageFromParty(33);
    EXPECT_FALSE(s->ignoresDamageFrom(33));
    EXPECT_TRUE(s->isSafeFrom(3));
    // An update takes one tick of 0.1 s off: 0.25 falls to 0.15 and 0.05, and the third update
    // ends it. The lasting entry of party 4 does not count down.
    s->update();
    s->update();
    EXPECT_TRUE(s->isSafeFrom(3));
    s->update();
    EXPECT_FALSE(s->isSafeFrom(3));
    EXPECT_TRUE(s->isSafeFrom(4));
    // A negative amount that replaces is the way to end a lasting safety; it clears the flag too.
    s->setSafety(-1.0f, true, 4, false);
    EXPECT_FALSE(s->isSafeFrom(4));
    EXPECT_FALSE(s->safetyFrom(4).flag);
}

TEST_F(ShipInstanceTest, SpreadSafetyReachesThePartiesFriendlyTowardThatParty) {
    Ship* s = ship();
    for (int p = 0; p < 4; ++p)
        match->players[p].state = Player::COMPUTER;
    // The attitude that counts is that of the other party toward party 2, not the other way round.
    // Party 1 is friendly and is included, party 3 is neutral and is not.
    match->players[1].attitude[2] = Player::FRIENDLY;
    match->players[3].attitude[2] = Player::NEUTRAL;
    match->players[5].attitude[2] = Player::FRIENDLY; // no party plays slot 5
    match->players[5].state = Player::OPEN;
    // The last argument asks for the spreading. The parties reached get the same 30 s as party 2.
    s->setSafety(30.0f, false, 2, true);
    EXPECT_TRUE(s->isSafeFrom(2));
    EXPECT_TRUE(s->isSafeFrom(1));
    EXPECT_FLOAT_EQ(s->safetyFrom(1).amount, 30.0f);
    EXPECT_FALSE(s->isSafeFrom(3));
    EXPECT_FALSE(s->isSafeFrom(5));
    EXPECT_FALSE(s->isSafeFrom(0));
}

TEST_F(ShipInstanceTest, ArmorFactorOnEachBranch) {
    Ship* s = ship();
    // No armour or less leaves the damage whole. Up to small values the cut is a tenth of the
    // armour, 0.05 for 0.5. The arctangent branches then flatten out: about 0.41 of the damage
    // remains at 10 and 0.11 at 40.
    struct Case {
        float armor, factor;
    } cases[] = {{-1.0f, 1.0f},
                 {0.0f, 1.0f},
                 {0.5f, 0.95f},
                 {10.0f, 1.0f - (std::atan(10.0f) * 1.0f / 3.0f + 0.1f)},
                 {40.0f, 1.0f - (std::atan(39.0f) * 0.8f / (float(M_PI) / 2.0f) + 0.1f)}};
    for (const Case& c : cases) {
        // The effective value is set directly, so genes and modifiers play no part in the result.
        s->abilityRecords[Attribute::ARMOR].effectiveValue = c.armor;
        EXPECT_FLOAT_EQ(s->calcArmorFactor(), c.factor) << c.armor;
    }
}

TEST_F(ShipInstanceTest, Tradability) {
    Ship* s = ship();
    EXPECT_TRUE(s->isTradable());
    // Hit one tick ago, the ship is under attack and cannot be traded. The value -1000 below puts
    // the hit far enough back.
    s->lastDamageTick = 99;
    EXPECT_FALSE(s->isTradable());
    s->lastDamageTick = -1000;
    // A STONE ship has to be grown to the end before it can be traded, so the same ship is tried
    // in both life states.
    s->technology = Ship::STONE;
    s->lifeState = Ship::GROWING;
    EXPECT_FALSE(s->isTradable());
    s->lifeState = Ship::COMPLETE;
    EXPECT_TRUE(s->isTradable());
    EXPECT_FALSE(ship(Ship::STATION)->isTradable());
    EXPECT_FALSE(ship(Ship::MOTHERSHIP)->isTradable());
}

TEST_F(ShipInstanceTest, ACloneIsIndependentOfItsPrototype) {
    Ship* proto = ship();
    proto->genes->addGene(new Gene(ATTRIBUTE_WEAPON, 0, 2));
    proto->modifierStates[0].active = true;
    proto->modifierStates[0].runState = ModifierState::RUNNING;
    proto->modifierStates[0].elapsedTime = 3.0f;
    Entity* e = testWorld.spawn("ship", 1);
    // The entity already has a ship of its own and the copy is not handed to it, so the test owns
    // the copy and deletes it at the end.
    Ship* copy = static_cast<Ship*>(proto->clone(e));
    EXPECT_EQ(copy->getEntity(), e);
    ASSERT_EQ(copy->genes->getSize(), 1);
    // Equal genes at different addresses: the copy has its own Gene objects, and clearing them
    // later must not touch the prototype.
    EXPECT_NE(copy->genes->getGene(0), proto->genes->getGene(0));
    // A running modifier is not carried on in the middle. The copy has it waiting to be activated,
    // with its elapsed time back at 0.
    EXPECT_EQ(copy->modifierStates[0].runState, ModifierState::TO_ACTIVATE);
    EXPECT_FLOAT_EQ(copy->modifierStates[0].elapsedTime, 0.0f);
    copy->genes->clear();
    EXPECT_EQ(proto->genes->getSize(), 1);
    delete copy;
}

} // namespace

namespace {

TEST_F(ShipInstanceTest, ABareShipTakesOverTheGivenGenes) {
    DNA* dna = new DNA(-1);
    dna->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::PERCEPTION, 3));
    SpecificParams params;
    params.entity = testWorld.spawn("ship", 0);
    // The address of the pointer is passed, not the DNA itself, so that create() can take the
    // genes over and set the caller's pointer to null.
    params.extra = &dna;
    Ship* bare = static_cast<Ship*>(Ship::create(&params));
    ASSERT_NE(bare, nullptr);
    // Null tells the caller that the genes now belong to the ship, so the test must not delete
    // them.
    EXPECT_EQ(dna, nullptr);
    EXPECT_TRUE(bare->isOrganic);
    EXPECT_FLOAT_EQ(bare->abilityRecords[Attribute::PERCEPTION].level, 3.0f);
    delete bare;
}

} // namespace

namespace {

TEST_F(ShipInstanceTest, ASentinelSeesAsFarAsTheShipForTwoSeconds) {
    namespace fs = std::filesystem;
    Ship* s = ship(Ship::FIGHTER, 200.0f, 1);
    EXPECT_EQ(s->createSentinel(), nullptr) << "no default body to make it of";
    const fs::path defaults = fs::path(VX_SOURCE_DIR) / "data/resources/bodies/default";
    // The three files are copied from the source tree. The temporary stream lives until the end of
    // the whole write() call, long enough for the iterator to read from it.
    for (const char* file : {"default.skel", "default.phys", "default.graph"})
        write(std::string("data/resources/bodies/default/") + file,
              std::string(std::istreambuf_iterator<char>(std::ifstream(defaults / file).rdbuf()), {}));
    write("data/resources/bodies/default/default/default.body", "default\ndefault\nnone\ndefault\nnone\n");
    // The gene takes whole levels, so 4.7 becomes 4 in the check at the end.
    s->abilityRecords[Attribute::PERCEPTION].effectiveValue = 4.7f;
    Entity* e = s->createSentinel();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getType(), EntityType::GHOST);
    EXPECT_EQ(e->getPlayer(), 1);
    EXPECT_TRUE(e->acceptsMessages());
    EXPECT_STREQ(e->getAiScriptClass(), "GhostScript");
    EXPECT_STREQ(e->getPhysicsScriptClass(), "Thrust_Heading");
    // The cast gives null if the script is of another class, which the assertion catches before
    // its fields are read.
    GhostScript* ghost = dynamic_cast<GhostScript*>(e->getAIScript());
    ASSERT_NE(ghost, nullptr);
    EXPECT_FLOAT_EQ(ghost->lifetime, 2.0f);
    Ship* sentinel = Ship::of(e);
    ASSERT_NE(sentinel, nullptr);
    // The ghost script watches the sentinel's own ship, not the one that created it.
    EXPECT_EQ(ghost->ship, sentinel);
    // The sentinel carries a single gene, Perception, and so gets its range of sight and no
    // weapon.
    ASSERT_EQ(sentinel->genes->getSize(), 1);
    EXPECT_EQ(sentinel->genes->getGene(0)->type, ATTRIBUTE_ABILITY);
    EXPECT_FLOAT_EQ(sentinel->abilityRecords[Attribute::PERCEPTION].level, 4.0f);
}

TEST_F(ShipInstanceTest, APartnerSolidKnowsItsCarverAndKeepsItsSizeWhenLetGo) {
    Ship* s = ship();
    Ship* other = ship();
    EntityParams p;
    p.type = EntityType::SOLID;
    p.specificClass = "Solid";
    // a solid without a definition is one restored from a state
    File state;
    SpecificParams sp;
    sp.stateFile = &state;
    Entity* rock = testWorld.world->createEntity(&p, &sp);
    Solid* solid = Solid::of(rock);
    ASSERT_NE(solid, nullptr);
    // The size that counts is the product of the two values, 2 x 0.5 = 1. It must be the same
    // after the solid is let go.
    solid->baseScale = 2.0f;
    solid->sizeFactor = 0.5f;
    EXPECT_TRUE(s->setPartner(rock->getHandle()));
    EXPECT_EQ(s->partner, rock->getHandle());
    EXPECT_EQ(solid->carvingShip, s->getEntity()->getHandle());
    // a ship the solid does not record lets it be
    EXPECT_TRUE(other->setPartner(rock->getHandle()));
    // Sets the carver back to the first ship, so that the second one is a partner the solid does
    // not record.
    solid->carvingShip = s->getEntity()->getHandle();
    other->clearPartner();
    EXPECT_TRUE(other->partner.isDummy());
    // Letting go by the wrong ship must not fold the size factor into the scale.
    EXPECT_FLOAT_EQ(solid->baseScale, 2.0f);
    s->clearPartner();
    EXPECT_TRUE(s->partner.isDummy());
    EXPECT_TRUE(solid->carvingShip.isDummy());
    // The factor has moved into the scale, 2 x 0.5 = 1, and is itself back at 1, so the solid
    // neither jumps in size nor shrinks twice.
    EXPECT_FLOAT_EQ(solid->baseScale, 1.0f);
    EXPECT_FLOAT_EQ(solid->sizeFactor, 1.0f);
    // a partner that is gone
    EXPECT_TRUE(s->setPartner(other->getEntity()->getHandle()));
    // A handle that leads to no entity is refused, and the partner set just before is dropped as
    // well.
    EXPECT_FALSE(s->setPartner(Handle(40, 12345)));
    EXPECT_TRUE(s->partner.isDummy());
}

TEST_F(ShipInstanceTest, ShipsComeFromTheirOwnPool) {
    EXPECT_STREQ(Ship::recycler.getFolderName(), "Game");
    EXPECT_STREQ(Ship::recycler.getClassName(), "Ship");
    Entity* e = testWorld.spawn("ship", 0);
    // Held through the base class, so the deletion depends on the virtual destructor to find the
    // pool of Ship.
    SpecificEntity* a = new Ship(e);
    // Counted after the construction, so the deletion has to lower the number by exactly one.
    const int alive = Ship::recycler.getAlive();
    delete a; // through the base, as the entity deletes its kind
    EXPECT_EQ(Ship::recycler.getAlive(), alive - 1);
    const int recycled = Ship::recycler.getRecycled();
    // The ship deleted above left a free place in the pool. The new one takes it, which the
    // recycling counter shows.
    delete new Ship(e);
    EXPECT_EQ(Ship::recycler.getRecycled(), recycled + 1);
}

} // namespace
