// The engine's real start-up on a headless run tree: afterwards the class
// registry makes every class the engine registers, and the world makes a
// "Sequence" entity, with no test installing anything of its own.
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "flow/GameFlow.h"
#include "graphics/memory/MemoryRenderer.h"
#include "platform/MessageBox.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "world/CameraEntity.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/LightEntity.h"
#include "world/SpecificParams.h"
#include "world/Trajectory.h"
#include "world/TrajectoryParams.h"
#include "world/World.h"

#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The object arrives as void*, so it is first read back as the SpecificEntity* it must have been
// stored as; dynamic_cast then checks its real class at run time. A null object gives false.
template <class T> bool isA(void* object) {
    return dynamic_cast<T*>(static_cast<SpecificEntity*>(object)) != nullptr;
}

// Pairs a registered class name with the check that its product must pass. A function pointer lets
// one loop test unrelated types.
struct EngineClass {
    const char* name;
    bool (*rightClass)(void* object);
};
// Every class the engine registers, and what each must make.
const EngineClass ENGINE_CLASSES[] = {
    {"CameraEntity", isA<CameraEntity>},
    {"LightEntity", isA<LightEntity>},
    {"Sequence", isA<Sequence>},
    {"Trajectory", isA<Trajectory>},
};

void* makeRenderer(void*) {
    return new MemoryRenderer;
}

class EngineStartup : public ::testing::Test {
protected:
    // The renderer class is registered before any configuration names it. The flow is made but not
    // initialised: each test calls init itself, so it can first write more files into the tree.
    void SetUp() override {
        setenv("VX_MSGBOX_HEADLESS", "1", 1);
        ObjectFactory::instance()->registerClass("StartupRenderer", "IRenderer", makeRenderer);
        tree.write("data/Demo.cfg", testConfig("StartupRenderer"));
        tree.write("worlds/w/trajectories/swoop.trj",
                   "no\n1\nno\n2\n0\n0 0 0\n1 0 0 0\n0\n10\n10 0 0\n1 0 0 0\n0\n");
        // The result isn't kept because the new object is reached through Framework::framework.
        // The path climbs one level: "../data/Demo.cfg" is the tree's "data/Demo.cfg".
        new Framework("../data/Demo.cfg");
        // The framework's own system is freed before the test's takes its place, otherwise it
        // would leak.
        delete Framework::framework->system;
        Framework::framework->system = new TestSystem;
        flow = new TestGameFlow;
    }
    // The framework lets go of the world before the world is deleted, so nothing can follow that
    // pointer to a dead object. A test that made no world just deletes null. The file caches
    // outlive the fixture and are emptied, since the next test uses the same relative paths.
    void TearDown() override {
        if (Framework::framework)
            Framework::framework->world = nullptr;
        delete world;
        delete flow;
        delete Framework::framework;
        FileServer::clear();
        CacheFile::clearCache();
    }

    RunTree tree;
    TestGameFlow* flow = nullptr;
    World* world = nullptr;
};

} // namespace

TEST_F(EngineStartup, EveryEngineClassAndASequenceEntityExistAfterTheRealStartUp) {
    ASSERT_TRUE(flow->init());
    world = new World();
    Framework::framework->world = world;
    ASSERT_TRUE(world->init());

    // A plain entity to own the objects made below: each factory call gets it through
    // SpecificParams.
    EntityParams ownerParams;
    Entity* owner = world->createEntity(&ownerParams, nullptr);
    ASSERT_NE(owner, nullptr);
    TrajectoryParams path;
    std::snprintf(path.path, sizeof path.path, "../worlds/w/trajectories/swoop.trj");

    ObjectFactory* f = ObjectFactory::instance();
    // Names go into sets, so the order of registration doesn't matter.
    std::set<std::string> registered;
    for (int i = 0; i < f->queryNumber("SpecificEntity"); ++i)
        registered.insert(f->queryName("SpecificEntity", i));
    std::set<std::string> expected;
    for (const EngineClass& c : ENGINE_CLASSES) {
        expected.insert(c.name);
        SpecificParams params;
        params.entity = owner;
        // Of the four classes, Trajectory is the one handed extra parameters here: the path of the
        // file that SetUp wrote.
        params.extra = std::string(c.name) == "Trajectory" ? &path : nullptr;
        void* object = f->create(c.name, &params);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_TRUE(c.rightClass(object)) << c.name;
        // The test owns what the factory returned and frees it while its owner entity still
        // exists.
        delete static_cast<SpecificEntity*>(object);
    }
    // Equality works both ways: a class missing from the registry fails, and so does a registered
    // one without a row in ENGINE_CLASSES. A newly registered SpecificEntity class therefore needs
    // a row there.
    EXPECT_EQ(registered, expected);

    // The same class once more, this time made by the world from an entity's type and class name
    // instead of directly by the factory.
    EntityParams sequenceParams;
    sequenceParams.type = EntityType::SEQUENCE;
    sequenceParams.specificClass = "Sequence";
    Entity* sequence = world->createEntity(&sequenceParams, nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_TRUE(isA<Sequence>(sequence->getSpecific()));
    EXPECT_STREQ(sequence->getSpecificClass(), "Sequence");
}

TEST_F(EngineStartup, TheWorldsPrototypesAreTheEntityDefinitionsOfTheDataAndTheWorld) {
    // The files are empty because the test compares names and paths alone. A name is the path
    // below objects/entities without its extension, so the subfolder stays in "rocks/boulder".
    tree.write("data/objects/entities/scout.ent", "");
    tree.write("data/objects/entities/rocks/boulder.ent", "");
    tree.write("worlds/w/objects/entities/beacon.ent", "");
    ASSERT_TRUE(flow->init());
    // No world is loaded here, so its folder is set by hand, before the enumeration that has to
    // find beacon.ent in it.
    std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "../worlds/w");
    const int prototype = Type::PROTOTYPE;
    ASSERT_TRUE(Type::initEnumerations(false, 1, &prototype));

    // count is a function pointer, so it is checked before the loop calls through it.
    ASSERT_NE(World::catalog.count, nullptr);
    std::map<std::string, std::string> files;
    for (int i = 0; i < World::catalog.count(); ++i)
        files[World::catalog.name(i)] = World::catalog.definitionFile(i);
    const std::map<std::string, std::string> expected = {
        {"beacon", "../worlds/w/objects/entities/beacon.ent"},
        {"rocks/boulder", "../data/objects/entities/rocks/boulder.ent"},
        {"scout", "../data/objects/entities/scout.ent"},
    };
    EXPECT_EQ(files, expected);
    // Valid indexes run from 0 to count - 1. With three definitions, index 3 and index -1 must
    // both give null.
    EXPECT_EQ(World::catalog.name(World::catalog.count()), nullptr);
    EXPECT_EQ(World::catalog.definitionFile(-1), nullptr);
}

namespace {

// The box handler is a plain function with no state of its own, so it shares this list with the
// test through a static.
std::vector<std::string>& startBoxes() {
    static std::vector<std::string> shown;
    return shown;
}

int recordStartBox(const char* text, const char* caption, int) {
    startBoxes().push_back(std::string(caption) + ": " + text);
    return 1;
}

} // namespace

// The window's size, depth and refresh rate from the settings: a value no
// display has (a window of no width divides the GUI's scale by zero, one
// past the platform's limits fails in the driver) stops the start with the
// setting's file, line and value before any window or renderer is made;
// the limits start.
TEST(EngineStartupSettings, DisplayValuesOutsideTheirRangesStopTheStart) {
    setenv("VX_MSGBOX_HEADLESS", "1", 1);
    ObjectFactory::instance()->registerClass("StartupRenderer", "IRenderer", makeRenderer);
    // A message is matched as a part of the box's text: rows starting with "Demo.cfg(1)" also
    // check the file and line, the others just the setting, value and range.
    const struct {
        const char* setting;
        const char* value;
        const char* message; // null: starts
    } cases[] = {
        {"width", "0", "Demo.cfg(1): width 0 is outside 320..16384"},
        {"width", "-1280", "width -1280 is outside 320..16384"},
        {"width", "16385", "width 16385 is outside 320..16384"},
        {"height", "2147483647", "Demo.cfg(2): height 2147483647 is outside 240..16384"},
        {"height", "239", "height 239 is outside 240..16384"},
        {"bpp", "64", "Demo.cfg(3): bpp 64 is outside 8..32"},
        {"bpp", "-32", "bpp -32 is outside 8..32"},
        {"frequency", "-60", "Demo.cfg(4): frequency -60 is outside 0..1000"},
        {"frequency", "100000", "frequency 100000 is outside 0..1000"},
        // Past the int's range the setting is left out, and the start
        // misses it instead of a wrapped 1280.
        {"width", "4294968576", "width 4294968576 is outside -2147483648..2147483647"},
        {"width", "320", nullptr},
        {"height", "16384", nullptr},
        {"frequency", "0", nullptr},
    };
    platform::MessageBoxHandler kept = platform::setMessageBoxHandler(recordStartBox);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.value);
        // Boxes of the previous case must not satisfy this one.
        startBoxes().clear();
        RunTree tree;
        std::string config = testConfig("StartupRenderer");
        const std::size_t at = config.find(std::string(c.setting) + " = ");
        ASSERT_NE(at, std::string::npos);
        // Replaces the text from the setting's name up to, but not including, the line break. The
        // other settings keep their line numbers, which the expected messages quote.
        config.replace(at, config.find('\n', at) - at, std::string(c.setting) + " = " + c.value);
        tree.write("data/Demo.cfg", config);
        new Framework("../data/Demo.cfg");
        delete Framework::framework->system;
        Framework::framework->system = new TestSystem;
        TestGameFlow* flow = new TestGameFlow;
        // A null message means that init must succeed; any other row expects it to fail.
        EXPECT_EQ(flow->init(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(Framework::framework->renderer, nullptr) << "nothing is made";
            bool shown = false;
            for (const std::string& b : startBoxes())
                shown = shown || b.find(c.message) != std::string::npos;
            // On a failure the first box that did appear is printed, if there was one.
            EXPECT_TRUE(shown) << c.message << (startBoxes().empty() ? "" : "; shown: " + startBoxes()[0]);
        }
        delete flow;
        delete Framework::framework;
        // Every case writes different text to the same data/Demo.cfg, so cached content must not
        // reach the next one.
        FileServer::clear();
        CacheFile::clearCache();
    }
    platform::setMessageBoxHandler(kept);
}
