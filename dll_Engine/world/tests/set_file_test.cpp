/*
 * Writes small set files into a test tree, has the world spawn or refuse them, and compares the
 * resulting entities, ids and saved text with what the files say. The fixture class supplies the
 * prototypes that the set lines name, and its helpers place entities from a pose and clear the
 * world between rounds. Round trips run in both directions: text to entities to text, and entities
 * to text to entities. The later tests feed in odd names, out-of-range values and excessive
 * counts. Names given to spawnSet start from the world's folder or the data folder, while the
 * saveSet paths here start from the data folder.
 */
#include "WorldFixture.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/TextBuffer.h"
#include "world/EngineClasses.h"
#include "world/Group.h"
#include "world/InstanceInfo.h"
#include "world/LightEntity.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {
// Twelve lines, which is the number written above them in the fixture's lamp entry. Adding or
// dropping a parameter means changing that 12 as well.
const char* const LAMP_PARAMS = "castsShadows yes\ncolor 1.00 0.50 0.25\ndiffuseIntensity 0.75\n"
                                "specularIntensity 0.00\nambientIntensity 0.30\nconstantAttenuation 1.00\n"
                                "linearAttenuation 2.00\nquadraticAttenuation 0.00\nspotAngle 45.00\n"
                                "spotSoftness 0.00\nshadowMapNear 15.00\nshadowMapFar 1500.00\n";

// A set as saveSet writes it: floats that read back to the same bits.
const std::string FIXTURE =
    std::string("no\t// pause for load\n"
                "no\t// background\n"
                "2\t// num entities\n"
                "\n"
                "ship  alpha  7  1  1.5 -2.25 0.100000001   1 0 0 0  0.5 0 -4  0 0 0  2\n"
                "0\n"
                "\n"
                "lamp  beacon  9  2  -0.5 300 0   0 0 1 0  0 0 0  0 0.25 0  1\n"
                "12\n") +
    LAMP_PARAMS + "\n";

// Tests fill this with braces, so the member order matters: position, velocity, rotation, scaling,
// orientation. A line of a set file has another order, with the orientation straight after the
// position and the scaling last.
struct Pose {
    float position[3], velocity[3], rotation[3], scaling;
    Quaternion orientation;
};

// Passes the same index, 1, to each getter that takes one, so poses taken before a save and after
// a spawn are read the same way.
Pose poseOf(Entity* e) {
    Pose p;
    e->getPosition(p.position, 1);
    e->getVelocity(p.velocity, 1);
    e->getRotation(p.rotation, 1);
    p.orientation = *e->getOrientation(1);
    p.scaling = e->getInstScaling();
    return p;
}

// Compares bytes because == is too lenient here: it takes -0.0f and 0.0f as equal, and one test
// pose holds a -0.0f that has to survive. The quaternion goes component by component, so nothing
// else in its object can affect the result.
bool sameBits(const Pose& a, const Pose& b) {
    return std::memcmp(a.position, b.position, sizeof a.position) == 0 &&
           std::memcmp(a.velocity, b.velocity, sizeof a.velocity) == 0 &&
           std::memcmp(a.rotation, b.rotation, sizeof a.rotation) == 0 &&
           std::memcmp(&a.scaling, &b.scaling, sizeof a.scaling) == 0 &&
           std::memcmp(&a.orientation.w, &b.orientation.w, sizeof(float)) == 0 &&
           std::memcmp(&a.orientation.x, &b.orientation.x, sizeof(float)) == 0 &&
           std::memcmp(&a.orientation.y, &b.orientation.y, sizeof(float)) == 0 &&
           std::memcmp(&a.orientation.z, &b.orientation.z, sizeof(float)) == 0;
}
} // namespace

// Gives a test a Config with no settings in it, so the built-in limits apply until the test adds
// its own. With it the set limit reads as 5000, the number expected in the message for the crowded
// set.
struct ConfigTestAccess {
    static std::unique_ptr<Config> empty() { return std::unique_ptr<Config>(new Config(nullptr)); }
};

// Prepares a world with three prototypes: a plain ship, a lamp whose light parameters travel with
// the set, and a ghost that saveSet leaves out.
class SetFileTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        registerEngineClasses();
        // Local names such as "sets/pair.set" are resolved against this folder, which is itself
        // relative to the data folder; hence the leading "..".
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "../worlds/w");
        // Writing the readme also makes the sets folder. Tests that save before they write any set
        // depend on it, since saveSet fails when the folder is absent.
        tree.write("worlds/w/sets/readme.txt", "sets of the test world\n");
        EntityParams ship = shipParams();
        ship.protoName = "ship";
        addPrototype("ship", ship);
        EntityParams lamp = shipParams();
        lamp.protoName = "lamp";
        lamp.type = EntityType::LIGHT;
        lamp.specificClass = "LightEntity";
        lamp.aiScriptClass = nullptr;
        addPrototype("lamp", lamp);
        // Starts from default parameters, not from shipParams like the other two, so it gets none
        // of the ship's settings.
        EntityParams ghost;
        ghost.type = EntityType::GHOST;
        ghost.protoName = "ghost";
        addPrototype("ghost", ghost);
    }
    // Undoes SetUp in reverse: the engine classes were registered after the base set-up, so they
    // go before the base tear-down.
    void TearDown() override {
        unregisterEngineClasses();
        WorldTest::TearDown();
    }

    // The id of -1 asks for a fresh one, and the player is 1. Returns null when the world refuses
    // the entity, for instance once the ids are used up.
    Entity* place(const char* proto, const char* name, const Pose& p) {
        return world->createEntity(proto, -1, 1, p.position, &p.orientation, p.velocity, p.rotation,
                                   p.scaling, name, nullptr, nullptr);
    }

    // Entities are new until their first tick, so one tick runs before the group is filled and its
    // members are marked dead. The second tick makes the deaths take effect, after which the world
    // counts no entities.
    void killAll() {
        tick();
        Group all;
        world->fillGroup(&all, nullptr);
        for (int i = 0; i < all.getSize(); ++i)
            all.getEntity(i)->setState(Entity::DEAD);
        tick();
    }
};

// The comparison is of the whole text, so member order, spacing, header remarks and number forms
// all have to match. The 0.100000001 is the nine-digit form of 0.1f, while the lamp's parameters
// keep two decimals.
TEST_F(SetFileTest, AFixtureReadAndWrittenBackIsIdentical) {
    tree.write("worlds/w/sets/pair.set", FIXTURE);
    Group group;
    // After the group come: whether the name is local to the world, the name, whether to give
    // fresh ids, and a player to use instead of the file's, with -1 for none. The last three are a
    // position offset, a rotation and a velocity offset, each of which may be null.
    ASSERT_TRUE(world->spawnSet(&group, true, "sets/pair.set", false, -1, nullptr, nullptr, nullptr));
    ASSERT_EQ(group.getSize(), 2);
    Entity* lamp = group.getEntity(1);
    EXPECT_EQ(lamp->getHandle().getId(), 9);
    EXPECT_EQ(lamp->getPlayer(), 2);
    ASSERT_NE(dynamic_cast<LightEntity*>(lamp->getSpecific()), nullptr);
    EXPECT_FLOAT_EQ(static_cast<LightEntity*>(lamp->getSpecific())->linearAttenuation, 2.0f);
    ASSERT_TRUE(world->saveSet(&group, "../worlds/w/sets/again.set", false, nullptr));
    EXPECT_EQ(tree.read("worlds/w/sets/again.set"), FIXTURE);
}

TEST_F(SetFileTest, SetNamesLeavingTheGameAreRefused) {
    // A name from the world's "sets.ids" climbing above the game's folder
    // and back in still reads nothing, from the world or from the data.
    tree.write("worlds/w/sets/pair.set", FIXTURE);
    // The name of the game's own folder is needed to climb out and come back in. Each refused name
    // below therefore leads to a file that exists, so a refusal cannot come from a missing file.
    const std::string root = std::filesystem::path(tree.root()).filename().string();
    // From worlds/w two steps up reach the game's folder and the third leaves it. From the data
    // folder, used by the next call, two steps are enough.
    const std::string far = "../../../" + root + "/worlds/w/sets/pair.set";
    Group group;
    EXPECT_FALSE(world->spawnSet(&group, true, far.c_str(), false, -1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(world->spawnSet(&group, false, ("../../" + root + "/worlds/w/sets/pair.set").c_str(), false,
                                 -1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(world->spawnSet(&group, true, (tree.root() + "/worlds/w/sets/pair.set").c_str(), false, -1,
                                 nullptr, nullptr, nullptr));
    EXPECT_EQ(group.getSize(), 0);
    // One step up from the data folder stays inside the game's folder, so this is accepted: ".."
    // by itself is no reason to refuse a name.
    EXPECT_TRUE(
        world->spawnSet(&group, false, "../worlds/w/sets/pair.set", false, -1, nullptr, nullptr, nullptr));
}

TEST_F(SetFileTest, ASavedSetSpawnsAgainToTheSameBits) {
    // The poses use values that a short decimal form would damage: a third has no finite decimal
    // form, 1e-7 would become 0.00 with two decimals, and -0.0f could lose its sign.
    const float third = 1.0f / 3.0f;
    Quaternion turn(0.9f, 0.1f, -0.3f, 0.2f);
    // The four components give a length of about 0.975, so they are scaled to a unit quaternion
    // before use as an orientation.
    turn.normalize();
    const Pose poses[] = {
        {{third, 1234.5678f, -0.0f}, {1e-7f, -3.14159274f, 2.7182817f}, {0.001f, 0, -0.017f}, 1.25f, turn},
        {{-98765.43f, 0.3f, 7.77f}, {0, 0, 0}, {0.2f, 0.4f, 0.6f}, 0.8f, Quaternion()},
    };
    Group group;
    group.add(place("ship", "first", poses[0])->getHandle());
    group.add(place("ship", "second", poses[1])->getHandle());
    // Taken from the living entities, not from the array above, so any change made when an entity
    // is created does not count as a fault of the file.
    const Pose before[] = {poseOf(group.getEntity(0)), poseOf(group.getEntity(1))};
    ASSERT_TRUE(world->saveSet(&group, "../worlds/w/sets/fleet.set", false, nullptr));
    killAll();
    ASSERT_EQ(world->getNumEntities(nullptr), 0);

    Group back;
    ASSERT_TRUE(world->spawnSet(&back, true, "sets/fleet.set", false, -1, nullptr, nullptr, nullptr));
    ASSERT_EQ(back.getSize(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(sameBits(poseOf(back.getEntity(i)), before[i])) << i;
    EXPECT_STREQ(back.getEntity(1)->getInstanceName(), "second");

    // A name with blanks stays one field of the line.
    back.getEntity(0)->setInstanceName("two words");
    ASSERT_TRUE(world->saveSet(&back, "../worlds/w/sets/renamed.set", false, nullptr));
    killAll();
    ASSERT_TRUE(world->spawnSet(&back, true, "sets/renamed.set", false, -1, nullptr, nullptr, nullptr));
    ASSERT_EQ(back.getSize(), 2);
    // The blank is written as an underscore and stays one after reading, so such a name does not
    // return as it was. The other entity has now been through two saves and still has its first
    // bits.
    EXPECT_STREQ(back.getEntity(0)->getInstanceName(), "two_words");
    EXPECT_TRUE(sameBits(poseOf(back.getEntity(1)), before[1]));
}

// The reader goes by value, not by width: two decimals for places and six for the orientation
// parse like the longer form. The "yes" on the second line puts the spawned entity in the
// background.
TEST_F(SetFileTest, TheOldTwoDecimalFormStillReads) {
    tree.write("worlds/w/sets/old.set",
               "no\t// pause for load\nyes\t// background\n1\t// num entities\n\n"
               "ship  old  3  2  1.50 -2.00 0.33   1.000000 0.000000 0.000000 0.000000"
               "  0.10 0.00 0.00  0.00 0.00 0.00  1.00\n0\n\n");
    Group group;
    ASSERT_TRUE(world->spawnSet(&group, true, "sets/old.set", false, -1, nullptr, nullptr, nullptr));
    ASSERT_EQ(group.getSize(), 1);
    const Pose p = poseOf(group.getEntity(0));
    EXPECT_FLOAT_EQ(p.position[2], 0.33f);
    EXPECT_FLOAT_EQ(p.velocity[0], 0.1f);
    EXPECT_TRUE(group.getEntity(0)->inBackground());
}

// Of four members only one may be written. The count in the header must match, because the reader
// takes it as the number of entries that follow.
TEST_F(SetFileTest, DeadAndBodilessMembersAreLeftOutOfTheCount) {
    const Pose p = {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}, 1.0f, Quaternion()};
    Group group;
    Entity* gone = place("ship", "gone", p);
    group.add(gone->getHandle());
    group.add(place("ship", "kept", p)->getHandle());
    Entity* dying = place("ship", "dying", p);
    group.add(dying->getHandle());
    group.add(place("ghost", "bodiless", p)->getHandle());
    gone->setState(Entity::DEAD);
    // This tick separates the two kinds of dead member: "gone" has been through a tick since it
    // died, while "dying" is marked afterwards and is still in the world when the set is saved.
    tick();
    dying->setState(Entity::DEAD);
    ASSERT_TRUE(world->saveSet(&group, "../worlds/w/sets/survivors.set", false, nullptr));
    const std::string text = tree.read("worlds/w/sets/survivors.set");
    EXPECT_NE(text.find("1\t// num entities"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone"), std::string::npos);
    EXPECT_EQ(text.find("bodiless"), std::string::npos);
    killAll();
    Group back;
    ASSERT_TRUE(world->spawnSet(&back, true, "sets/survivors.set", false, -1, nullptr, nullptr, nullptr));
    ASSERT_EQ(back.getSize(), 1);
    EXPECT_STREQ(back.getEntity(0)->getInstanceName(), "kept");
    EXPECT_FALSE(world->saveSet(&group, "../worlds/w/no/such/folder/x.set", false, nullptr));
}

TEST_F(SetFileTest, SpawnRules) {
    // Both entries have the same length, so half of the string is exactly the first one. The
    // substr calls below rely on that; an edit to one entry must keep the lengths equal.
    const std::string entries = "ship  a  40  5  10 0 0   1 0 0 0  1 0 0  0 0 0  1\n0\n"
                                "ship  b  41  6  0 0 10   1 0 0 0  0 0 0  0 0 0  1\n0\n";
    tree.write("worlds/w/sets/two.blp", "no\nno\n2\n" + entries);
    tree.write("worlds/w/sets/two.set", "no\nno\n2\n" + entries);
    tree.write("worlds/w/sets/TWO.SET", "no\nno\n2\n" + entries);
    tree.write("worlds/w/sets/none.set", "no\nno\n0\n");
    tree.write("worlds/w/sets/unknown.set", "no\nno\n2\n" + entries.substr(0, entries.size() / 2) +
                                                "nothing  c  42  5  0 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n");
    tree.write("data/sets/global.set", "no\nno\n1\n" + entries.substr(0, entries.size() / 2));
    // The size is separate from the result because a failed spawn can still leave entities: the
    // set with an unknown prototype returns false after its first ship has been made.
    struct Case {
        const char* name;
        bool local, newIds;
        int player;
        bool result;
        int size, firstId, firstPlayer;
    };
    const Case cases[] = {
        {"sets/two.set", true, true, 3, true, 2, 40, 5},   // a set keeps ids and players
        {"sets/two.blp", true, false, -1, true, 2, 40, 5}, // blueprint without overrides
        {"sets/two.blp", true, true, 3, true, 2, 100, 3},  // fresh ids, one player
        {"sets/TWO.SET", true, false, -1, false, 0, 0, 0}, // the extension is exact
        {"sets/two", true, false, -1, false, 0, 0, 0},     // no extension
        {"sets/missing.set", true, false, -1, false, 0, 0, 0},
        {"sets/none.set", true, false, -1, true, 0, 0, 0},
        {"sets/unknown.set", true, false, -1, false, 1, 40, 5}, // stops, keeps what it spawned
        {"sets/global.set", false, false, -1, true, 1, 40, 5},
    };
    for (const Case& c : cases) {
        killAll();
        // Makes fresh ids predictable: the blueprint spawned with new ids must start at 100, where
        // the file says 40.
        world->setFreeId(100);
        Group group;
        // A handle of no entity in this world, put in to show that spawnSet replaces the group's
        // contents. Two spawned ships must give a size of 2, not 3.
        group.add(Handle(3, 999));
        EXPECT_EQ(world->spawnSet(&group, c.local, c.name, c.newIds, c.player, nullptr, nullptr, nullptr),
                  c.result)
            << c.name;
        // When a name is refused before anything spawns, the group's contents are left unchecked;
        // it may still hold the handle added above.
        if (c.result || c.size > 0) {
            ASSERT_EQ(group.getSize(), c.size) << c.name;
        }
        if (c.size > 0) {
            EXPECT_EQ(group.getEntity(0)->getHandle().getId(), c.firstId) << c.name;
            EXPECT_EQ(group.getEntity(0)->getPlayer(), c.firstPlayer) << c.name;
        }
    }
}

TEST_F(SetFileTest, OffsetsRotationsAndVelocities) {
    const Pose p = {{3, 4, 5}, {1, 0, 0}, {0, 0, 0}, 1.0f, Quaternion()};
    Group group;
    group.add(place("ship", "one", p)->getHandle());
    const float origin[3] = {1, 1, 1};
    ASSERT_TRUE(world->saveSet(&group, "../worlds/w/sets/moved.blp", false, origin));
    // Saving subtracts the origin: (3, 4, 5) less (1, 1, 1) is written as 2 3 4. Spawning with the
    // same origin adds it back, exactly, since such small whole numbers have no rounding in a
    // float.
    EXPECT_NE(tree.read("worlds/w/sets/moved.blp").find("one  0  1  2 3 4"), std::string::npos);

    Group back;
    ASSERT_TRUE(world->spawnSet(&back, true, "sets/moved.blp", true, -1, origin, nullptr, nullptr));
    Pose q = poseOf(back.getEntity(0));
    EXPECT_EQ(q.position[0], 3.0f);
    EXPECT_EQ(q.position[1], 4.0f);
    EXPECT_EQ(q.position[2], 5.0f);

    // A quarter turn about y takes +x to -z and +z to +x; the velocity offset is added.
    Quaternion quarter;
    const float angleAxis[4] = {float(M_PI / 2), 0, 1, 0};
    quarter.fromAngleAndAxis(angleAxis);
    const float at[3] = {0, 0, 0}, push[3] = {0, 0, 7};
    // The stored place (2, 3, 4) turns to (4, 3, -2). The stored velocity (1, 0, 0) is not turned
    // with it: adding the push gives (1, 0, 7).
    ASSERT_TRUE(world->spawnSet(&back, true, "sets/moved.blp", true, -1, at, &quarter, push));
    q = poseOf(back.getEntity(0));
    EXPECT_NEAR(q.position[0], 4.0f, 1e-5f);
    EXPECT_NEAR(q.position[1], 3.0f, 1e-5f);
    EXPECT_NEAR(q.position[2], -2.0f, 1e-5f);
    EXPECT_NEAR(q.orientation.y, quarter.y, 1e-6f);
    EXPECT_EQ(q.velocity[0], 1.0f);
    EXPECT_EQ(q.velocity[2], 7.0f);
}

TEST_F(SetFileTest, CheckingASetSpawnsNothing) {
    tree.write("worlds/w/sets/pair.set", FIXTURE);
    // Three entries and a true flag are wrong on purpose: the call must replace both, leaving two
    // entries and false.
    std::vector<InstanceInfo> infos(3);
    bool background = true;
    ASSERT_TRUE(world->dontSpawnSet(&infos, &background, true, "sets/pair.set"));
    EXPECT_FALSE(background);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_STREQ(infos[1].protoName, "lamp");
    EXPECT_STREQ(infos[1].instanceName, "beacon");
    EXPECT_EQ(infos[1].id, 9);
    EXPECT_EQ(infos[1].player, 2);
    EXPECT_EQ(world->getNumEntities(nullptr), 0);
    EXPECT_FALSE(world->dontSpawnSet(&infos, &background, true, "sets/absent.set"));
    EXPECT_TRUE(world->precacheSet(true, "sets/pair.set"));
    EXPECT_NE(world->findPrototype("lamp"), nullptr);
}

// Values a hostile set gives: an id at the end of the ids (which wrapped the
// free id negative), places that are not numbers or far outside any world,
// and counts past the limits. Each is refused; no id wraps.
TEST_F(SetFileTest, HostileValuesAreRefused) {
    // The part of the line shared by the cases, from the orientation to the parameter count, so
    // that a refusal depends on the id, player or place alone.
    const std::string tail = "   1 0 0 0  0 0 0  0 0 0  1\n0\n";
    struct Case {
        const char* what;
        std::string line;
        bool spawns;
    } cases[] = {
        {"the largest id", "ship  a  2147483647  1  0 0 0" + tail, false},
        {"an id past the int", "ship  a  4294967297  1  0 0 0" + tail, false},
        {"an id below -1", "ship  a  -2  1  0 0 0" + tail, false},
        {"a place not a number", "ship  a  5  1  nan 0 0" + tail, false},
        {"an infinite place", "ship  a  5  1  0 inf 0" + tail, false},
        {"a place far outside", "ship  a  5  1  0 0 1e30" + tail, false},
        {"a player past the int", "ship  a  5  4294967297  0 0 0" + tail, false},
        {"the last id an entity may have", "ship  a  2147483646  1  0 0 0" + tail, true},
    };
    // The accepted case has to stay last. Its id 2147483646 moves the free id to 2147483647, the
    // largest int, and the check after the loop needs that state. An id of 4294967297 would become
    // 1 if cut to 32 bits.
    for (const Case& c : cases) {
        killAll();
        world->setFreeId(100);
        tree.write("worlds/w/sets/one.set", "no\nno\n1\n" + c.line);
        Group group;
        EXPECT_EQ(world->spawnSet(&group, true, "sets/one.set", false, -1, nullptr, nullptr, nullptr),
                  c.spawns)
            << c.what;
        EXPECT_GE(world->getFreeId(), 0) << c.what;
    }
    // After the last id the ids are used up: a new entity is refused, the
    // free id never wraps.
    const Pose still{};
    EXPECT_EQ(place("ship", "late", still), nullptr);
    EXPECT_GT(world->getFreeId(), 0);
}

TEST_F(SetFileTest, CountsPastTheLimitsAreRefusedBeforeAnyEntity) {
    // The old settings are put back on the last line, because the framework only borrows the new
    // ones and they are destroyed when the test returns.
    Config* before = fw->config;
    std::unique_ptr<Config> limits = ConfigTestAccess::empty();
    fw->config = limits.get();
    killAll();
    // 20,000 ships once took the memory of the machine: refused on the count.
    tree.write("worlds/w/sets/crowd.set",
               "no\nno\n20000\nship  a  5  1  0 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n");
    Group group;
    testing::internal::CaptureStderr();
    // The file announces 20000 entities but holds one entry. The message and the placed count of 0
    // show that the header alone decides, before any entry is used.
    EXPECT_FALSE(world->spawnSet(&group, true, "sets/crowd.set", false, -1, nullptr, nullptr, nullptr));
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(world->getPlacedCount(), 0);
    EXPECT_TRUE(world->overLimit);
    EXPECT_NE(shown.find("20000 entities, more than the setting setEntityLimit (5000)"), std::string::npos)
        << shown;

    // A thousand ships, as a big match saves them, are far inside the limits.
    world->overLimit = false;
    // The flag was cleared by hand because it stays set after a refusal. Ids run from 1000 to 1999
    // and the ships stand 10 apart, so none share an id or a place.
    std::string thousand = "no\nno\n1000\n";
    for (int i = 0; i < 1000; ++i)
        thousand += "ship  s  " + std::to_string(1000 + i) + "  1  " + std::to_string(i * 10) +
                    " 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n";
    tree.write("worlds/w/sets/thousand.set", thousand);
    ASSERT_TRUE(world->spawnSet(&group, true, "sets/thousand.set", false, -1, nullptr, nullptr, nullptr));
    EXPECT_EQ(world->getPlacedCount(), 1000);
    EXPECT_FALSE(world->overLimit);
    killAll();

    // The world's limit counts what the world holds already.
    world->overLimit = false;
    // The thousand ships had to be killed first, as they would count towards this limit. Three
    // ships exactly fill it and are accepted; the pair would make 5 and is refused whole, leaving
    // 3.
    limits->add(CfgVar("worldEntityLimit", 3), false);
    std::string three = "no\nno\n3\n";
    for (int i = 0; i < 3; ++i)
        three += "ship  s" + std::to_string(i) + "  " + std::to_string(200 + i) +
                 "  1  0 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n";
    tree.write("worlds/w/sets/three.set", three);
    tree.write("worlds/w/sets/pair.set", FIXTURE);
    ASSERT_TRUE(world->spawnSet(&group, true, "sets/three.set", false, -1, nullptr, nullptr, nullptr));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(world->spawnSet(&group, true, "sets/pair.set", false, -1, nullptr, nullptr, nullptr));
    shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(world->getPlacedCount(), 3);
    EXPECT_TRUE(world->overLimit);
    EXPECT_NE(
        shown.find("2 entities with the 3 the world holds are more than the setting worldEntityLimit (3)"),
        std::string::npos)
        << shown;
    fw->config = before;
}
