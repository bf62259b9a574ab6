/*
 * Runs short scripts against a world of two prototypes and checks what the calls that spawn,
 * remove, show and move entities leave behind. A test writes data files into the fixture's tree,
 * puts handles and indices into typed globals, builds script text from act, f, g and c, and loads
 * it into a Sequence. It ticks the sequence by hand, then compares the log, whose entries read
 * "text@tick", the error text and the world. Log, error count and tick count are shared state, so
 * looped cases reset what they check. The last test replays one script and compares digests tick
 * by tick.
 */
#include "BuiltinFixture.h"
#include "LockstepDigest.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/Random.h"
#include "world/EngineClasses.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Group.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// At namespace scope because the catalogue's create function captures nothing and hands out their
// addresses. SetUp fills them again for each test.
EntityParams sequenceKind, rockKind;

// A world of two prototypes: "sequence" and a bodied "rock".
class EntityActions : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        // The body file refers by name to the skeleton and physics files written next, so the
        // three have to keep matching names.
        tree.write("data/bodies/rock/rock.body", "rock.skel\nrock.phys\nnone\nnone\nnone\n");
        tree.write("data/bodies/rock/rock.skel",
                   "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n1\n1 0 0 1 0 0 0 \"front\"\n}\n");
        tree.write("data/bodies/rock/rock.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        // Assigning a fresh EntityParams drops whatever an earlier test left in these shared
        // objects.
        sequenceKind = EntityParams();
        sequenceKind.type = EntityType::SEQUENCE;
        sequenceKind.specificClass = "Sequence";
        rockKind = EntityParams();
        rockKind.type = 1;
        rockKind.protoName = "rock";
        rockKind.bodyPath = "../data/bodies/rock";
        // The three functions have to agree on the numbering: 0 is the sequence and 1 the rock.
        World::catalog.count = [] { return 2; };
        World::catalog.name = [](int i) { return i == 0 ? "sequence" : "rock"; };
        World::catalog.create = [](World* w, int i, const char*) {
            return w->createPrototype(i == 0 ? &sequenceKind : &rockKind, nullptr);
        };
        Framework::framework->tickCount = 0;
    }

    // Builds the text of a set of count rocks, which serves for .set and .blp files alike. The
    // third line has to equal the number of entries that follow. setText(2) gives r0 with number
    // 50 and r1 with number 51, both with a stored velocity of 0.5 along x, the value the spawn
    // test expects back.
    static std::string setText(int count) {
        std::string s = "no\nno\n" + std::to_string(count) + "\n\n";
        for (int i = 0; i < count; ++i)
            s += "rock  r" + std::to_string(i) + "  " + std::to_string(50 + i) +
                 "  1  1 0 0   1 0 0 0  0.5 0 0  0 0 0  1\n0\n\n";
        return s;
    }
    // Gives the script text of a vector made of three constants. %f writes a decimal point even
    // for whole numbers, so 10 becomes "10.000000". A component has to fit in 31 characters, or
    // snprintf cuts it off.
    static std::string point(float x, float y, float z) {
        char t[3][32];
        std::snprintf(t[0], 32, "%f", double(x));
        std::snprintf(t[1], 32, "%f", double(y));
        std::snprintf(t[2], 32, "%f", double(z));
        return f("VectorFromComponents", c(t[0]) + c(t[1]) + c(t[2]));
    }
    void runTicks(Sequence& s, int n) {
        for (int i = 0; i < n; ++i)
            tick(s);
    }
    // Looks up the group's handles in the world and leaves out those that no longer name an
    // entity. A size check on the result therefore also proves that the handles are live.
    std::vector<Entity*> spawnedRocks() {
        std::vector<Entity*> out;
        for (int i = 0; i < group()->getSize(); ++i)
            if (Entity* e = steps::entityAt(group()->element(i)))
                out.push_back(e);
        return out;
    }
};

// Action 0 spawns. Its next action 3 logs in the same tick, while its then action 1 starts a tick
// later, copies the last spawned set into the group global and goes on to action 2, which logs
// "then".
TEST_F(EntityActions, SpawnsHandTheirSetOnATickLater) {
    tree.write("worlds/w/sets/pair.blp", setText(2));
    addGlobal(19, "bp", Type::SET_BLUEPRINT);
    setGlobal<int32_t>(19, elementValue(Type::SET_BLUEPRINT, "pair"));
    struct Case {
        std::string spawn;
        float velocityX;
    };
    // The expected x velocity is the stored 0.5 plus the given speed along the unit direction from
    // the spawn point to the target. From (0, 0, 0) to (10, 0, 0) the direction is (1, 0, 0), so
    // speed 2 gives 0.5 + 2 = 2.5.
    const Case cases[] = {
        {f("SpawnBlueprint", g(19) + point(0, 0, 0)), 0.5f},
        // Speed 2 towards the target is added to the stored velocity.
        {f("SpawnBlueprintMoving", g(19) + point(0, 0, 0) + point(10, 0, 0) + c("2.0")), 2.5f},
        // No distance to the target: nothing is added, and nothing divides by 0.
        {f("SpawnBlueprintMoving", g(19) + point(3, 3, 3) + point(3, 3, 3) + c("2.0")), 0.5f},
    };
    for (const Case& k : cases) {
        logged.clear();
        // Both groups are emptied so that the two rocks counted below can come from this case
        // alone.
        group()->clear();
        world->getLastSpawnedGroup()->clear();
        Framework::framework->tickCount = 0;
        Sequence s(nullptr);
        ASSERT_TRUE(loadSequence(s, "spawn.seq",
                                 header() + act(Act(0).then(1).next(3), k.spawn) +
                                     act(Act(1).then(2).toGlobal(GROUP), f("LastSpawnedSet", "")) +
                                     act(Act(2), log("then")) + act(Act(3), log("next"))))
            << Action::compileError;
        // Tick 0 spawns, tick 1 runs the then chain, and the third tick shows that nothing is
        // logged twice.
        runTicks(s, 3);
        EXPECT_EQ(logged, (std::vector<std::string>{"next@0", "then@1"})) << k.spawn;
        std::vector<Entity*> rocks = spawnedRocks();
        ASSERT_EQ(rocks.size(), 2u) << k.spawn;
        // -1 is none of the expected x velocities, so a getVelocity that wrote nothing would fail
        // the comparison.
        float v[3] = {-1, -1, -1};
        rocks[0]->getVelocity(v, 1);
        EXPECT_FLOAT_EQ(v[0], k.velocityX) << k.spawn;
        EXPECT_TRUE(std::isfinite(v[1]) && std::isfinite(v[2]));
        // The rocks are killed and the world advanced before the next case, so that one case does
        // not hand its live rocks to another.
        for (Entity* e : rocks)
            e->setState(Entity::DEAD);
        world->advance();
    }
}

// Checks two limits that work separately: scriptSpawnLimit, counted per script and tick, and
// entityLimit, counted over the whole world.
TEST_F(EntityActions, SpawningIsCappedPerScriptATickAndByTheWorld) {
    // A loop spawning a set each time would make 10,000 entities a tick.
    tree.write("worlds/w/sets/one.set", setText(1));
    addGlobal(18, "one", Type::SET);
    setGlobal<int32_t>(18, elementValue(Type::SET, "one"));
    // Action 0 loops while COUNT is below 100000. Each round spawns a set of one rock and then
    // adds 1 to COUNT, so a round asks for exactly one entity.
    const std::string loop = header() +
                             act(Act(0).then(1), f("While", f("IntLesser", g(COUNT) + c("100000")))) +
                             act(Act(1).next(2), f("SpawnSet", g(18))) +
                             act(Act(2).toGlobal(COUNT), f("IntSum", g(COUNT) + c("1")));
    Config& config = *Framework::framework->config;
    config.add(CfgVar("scriptSpawnLimit", 50), false);
    Action::numErrors = 0;
    setGlobal(COUNT, 0);
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(s, "spawner.seq", loop));
    tick(s);
    // The count of 50 equals the script limit because a set holds one rock. The spawns refused
    // after that report an error and add nothing.
    EXPECT_EQ(world->getCount(), 50);
    EXPECT_NE(errors().find("more than 50 entities spawned in one tick; refused"), std::string::npos)
        << errors();
    // The loop is still running and its allowance starts afresh with the new tick: 50 + 50 = 100.
    tick(s);
    EXPECT_EQ(world->getCount(), 100);

    // The world refuses entities past its own limit, whoever asks.
    config.add(CfgVar("entityLimit", 120), false);
    // Three ticks would allow 150 more rocks by the script limit, but the world has room for 20:
    // 100 + 20 = 120.
    for (int t = 0; t < 3; ++t)
        tick(s);
    EXPECT_EQ(world->getCount(), 120);
    // This request comes from the test and not from a script, and the world's limit refuses it as
    // well.
    EXPECT_EQ(spawnEntity(), nullptr);
    // Both settings leave the framework's config again, so that the low limits do not outlast this
    // test.
    config.remove("entityLimit");
    config.remove("scriptSpawnLimit");
}

// Saved groups are looked up by plain name in temp. One file lies outside that folder and two
// inside it, so both a wrongly accepted name and a wrongly deleted file would show.
TEST_F(EntityActions, SavedGroupNamesStayInsideTheTempFolder) {
    tree.write("temp/grp.blp", setText(1));
    tree.write("victim.blp", setText(1));
    tree.write("temp/keep.blp", setText(1));
    // Covers a parent folder, a subfolder with either separator, a drive prefix, a control
    // character and the bare "..". In "g\x01rp" the hex escape ends before the r, which is not a
    // hex digit.
    const char* const refused[] = {"../victim", "sub/grp", "sub\\grp", "c:grp", "g\x01rp", ".."};
    for (const char* name : refused) {
        Action::numErrors = 0;
        logged.clear();
        Sequence s(nullptr);
        ASSERT_TRUE(loadSequence(
            s, "group.seq",
            header() +
                act(Act(0).then(1), f("SpawnGroup", c("\"" + std::string(name) + "\"") + point(0, 0, 0) +
                                                        c("true") + c("true"))) +
                act(Act(1).then(2), f("DeleteSavedGroup", c("\"" + std::string(name) + "\""))) +
                act(Act(2), log("done"))));
        // One tick is enough: a refused spawn finishes at once, so the delete and the log follow
        // in the same tick.
        tick(s);
        EXPECT_EQ(logged.size(), 1u) << name;
        EXPECT_NE(errors().find("SpawnGroup: CANNOT_SPAWN_GROUP"), std::string::npos) << name;
        // SpawnGroup adds two errors, the refusal of the name and CANNOT_SPAWN_GROUP, and
        // DeleteSavedGroup adds one for its own refusal: 2 + 1 = 3.
        EXPECT_EQ(Action::numErrors, 3) << name; // the refusal of each, the spawn's code
    }
    // Checked after all six names have gone through both calls. That grp.blp survives too shows
    // that "sub/grp" or "c:grp" was not shortened to "grp".
    EXPECT_TRUE(File::exists("../victim.blp"));
    EXPECT_TRUE(File::exists("../temp/grp.blp"));

    // A plain name spawns, and deleteFile removes the file after the spawn.
    Action::numErrors = 0;
    // The delete hangs on next and not on then, so it runs in the same tick as the spawn and a
    // single tick covers both. It works on keep.blp, a file that was never spawned.
    Sequence ok(nullptr);
    ASSERT_TRUE(loadSequence(
        ok, "ok.seq",
        header() +
            act(Act(0).next(1), f("SpawnGroup", c("\"grp\"") + point(0, 0, 0) + c("true") + c("true"))) +
            act(Act(1), f("DeleteSavedGroup", c("\"keep\"")))));
    tick(ok);
    EXPECT_EQ(Action::numErrors, 0) << errors();
    EXPECT_FALSE(File::exists("../temp/grp.blp"));
    EXPECT_FALSE(File::exists("../temp/keep.blp"));
}

// Each script has one call followed by a log, so the case shows both the error text and that the
// chain goes on after a missing entity.
TEST_F(EntityActions, RemovingAndShowingReportMissingEntities) {
    Entity* rock =
        world->createEntity("rock", -1, 1, nullptr, nullptr, nullptr, nullptr, 1.0f, "r", nullptr, nullptr);
    ASSERT_NE(rock, nullptr);
    const Handle h = rock->getHandle();
    setHandle(ENTITY, h.getIndex(), h.getId());
    // No entity has this handle, so it stands for one that is gone.
    setHandle(ENTITY2, -1, 9999);
    struct Case {
        std::string body;
        const char* error;
    };
    // The order matters: the live rock is removed in the last case because the first one still
    // needs it.
    const Case cases[] = {
        {f("SetVisibility", g(ENTITY) + c("false")), ""},
        {f("SetVisibility", g(ENTITY2) + c("false")), "act 0, SetVisibility: NONEXISTANT_ENTITY;"},
        {f("RemoveEntity", g(ENTITY2)), "act 0, RemoveEntity: NONEXISTANT_ENTITY;"},
        {f("SetGroupVisibility", g(GROUP) + c("true")), ""},
        {f("RemoveEntity", g(ENTITY)), ""},
    };
    for (const Case& k : cases) {
        Action::numErrors = 0;
        logged.clear();
        Sequence s(nullptr);
        ASSERT_TRUE(
            loadSequence(s, "show.seq", header() + act(Act(0).then(1), k.body) + act(Act(1), log("done"))));
        tick(s);
        EXPECT_EQ(errors(), k.error) << k.body;
        EXPECT_EQ(logged.size(), 1u) << k.body;
    }
    // Looked up by id, the removed rock is no longer found once its script has ticked.
    EXPECT_EQ(world->getEntity(h.getId()), nullptr);
}

// Runs the same move three ways: to its end, refused, and stopped half-way.
TEST_F(EntityActions, MovesAlongATrajectoryUntilItsEnd) {
    registerEngineClasses();
    // Two keys: 0 s at the origin, 2 s at (2, 0, 0).
    tree.write("worlds/w/trajectories/path.trj",
               "no\n1\nno\n2\n0\n0 0 0\n1 0 0 0\n0\n2\n2 0 0\n1 0 0 0\n7\n");
    // The index has to be valid before it goes into the global that the script passes as the path.
    const int path = elementValue(Type::TRAJECTORY, "path");
    ASSERT_GE(path, 0);
    addGlobal(20, "position", Type::TRAVEL_POSITION);
    addGlobal(21, "orientation", Type::TRAVEL_ORIENTATION);
    addGlobal(22, "path", Type::TRAJECTORY);
    setGlobal<int32_t>(22, path);
    const std::string move =
        f("MoveAlongTrajectory", g(GROUP) + g(22) + g(20) + g(21) + g(ENTITY) + g(ENTITY2));
    Entity* rock =
        world->createEntity("rock", -1, 1, nullptr, nullptr, nullptr, nullptr, 1.0f, "r", nullptr, nullptr);
    ASSERT_NE(rock, nullptr);
    const Handle h = rock->getHandle();
    addToGroup(h.getIndex(), h.getId());
    // ENTITY holds the same rock as the group. That is what makes a position relative to it
    // refusable in the second case, while ENTITY2 stays an empty handle.
    setHandle(ENTITY, h.getIndex(), h.getId());
    setHandle(ENTITY2, -1, -1);

    struct Case {
        int32_t travelPosition;
        bool stop;
        std::vector<std::string> expected;
        const char* error;
    };
    const Case cases[] = {
        // 30 ticks are 2.0000001 s in double: more than the 2 s of the path.
        {0, false, {"moved@30"}, ""},
        // Relative to one of the travellers: refused, nothing moves.
        {1, false, {"moved@0"}, "act 0, MoveAlongTrajectory: CANNOT_MOVE_RELATIVE_ENTITY;"},
        // Stopped: the path ends and the traveller is let go, nothing starts.
        {0, true, {}, ""},
    };
    for (const Case& k : cases) {
        logged.clear();
        Action::numErrors = 0;
        Framework::framework->tickCount = 0;
        // Set before the sequence is loaded and ticked, so the move reads this case's choice when
        // it starts.
        setGlobal<int32_t>(20, k.travelPosition);
        Sequence s(nullptr);
        ASSERT_TRUE(
            loadSequence(s, "move.seq", header() + act(Act(0).then(1), move) + act(Act(1), log("moved"))));
        tick(s);
        Action* a = s.findAction(0);
        // Read after the first tick, when the action has started. The trajectory's index and id
        // are the second and third int of the action's locals, so this test depends on that
        // layout.
        const int32_t* locals = static_cast<const int32_t*>(a->locals);
        Handle trajectory(locals[1], locals[2]);
        if (k.stop) {
            // With the first tick this makes 6 of the 30 ticks the path needs, so the trajectory
            // still exists when the sequence is stopped.
            runTicks(s, 5);
            ASSERT_NE(world->getEntity(trajectory), nullptr);
            s.shutDownAllActions();
            // The world has not advanced since the stop, so the dead trajectory can still be
            // looked up here.
            EXPECT_EQ(world->getEntity(trajectory)->getState(), Entity::DEAD);
            EXPECT_TRUE(rock->getTrajectory().isDummy());
        } else {
            // 40 ticks are more than the path takes, so a move that never finished would end in a
            // failed comparison and not in an endless loop. A refused move is already inactive and
            // skips the loop.
            for (int i = 0; i < 40 && a->active; ++i)
                tick(s);
        }
        EXPECT_EQ(logged, k.expected) << k.travelPosition;
        EXPECT_EQ(errors(), k.error);
        world->advance();
    }
    unregisterEngineClasses();
}

TEST_F(EntityActions, AFailedGroupSpawnFinishesAtOnceAndAnAnimationWithoutClipsNextTick) {
    world->getLastSpawnedGroup()->add(Handle(3, 41));
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(
        s, "missing.seq",
        header() +
            act(Act(0).then(1), f("SpawnGroup", c("\"nothing\"") + point(0, 0, 0) + c("false") + c("true"))) +
            act(Act(1), log("then"))));
    tick(s);
    // A spawn that works starts its then action a tick later. A failed one has nothing to wait for
    // and starts it in tick 0.
    EXPECT_EQ(logged, (std::vector<std::string>{"then@0"}));
    EXPECT_EQ(errors(), "act 0, SpawnGroup: CANNOT_SPAWN_GROUP;");
    EXPECT_EQ(world->getLastSpawnedGroup()->getSize(), 1);

    // Nothing plays: the animation counts as done on its next call.
    logged.clear();
    Framework::framework->tickCount = 0;
    Entity* rock =
        world->createEntity("rock", -1, 1, nullptr, nullptr, nullptr, nullptr, 1.0f, "r", nullptr, nullptr);
    ASSERT_NE(rock, nullptr);
    // The group gets a rock, so the animation has an entity to play on and what is missing is the
    // clips: global 23 is never given a value.
    addToGroup(rock->getHandle().getIndex(), rock->getHandle().getId());
    addGlobal(23, "animation", Type::MESH_ANIMATION);
    Sequence anim(nullptr);
    ASSERT_TRUE(loadSequence(anim, "anim.seq",
                             header() + act(Act(0).then(1), f("MeshAnimation", g(23) + g(GROUP))) +
                                 act(Act(1), log("then"))));
    tick(anim);
    tick(anim);
    EXPECT_EQ(logged, (std::vector<std::string>{"then@1"}));
}

} // namespace

namespace {

// Three rocks that drift and turn, each its own way.
const char* DRIFTING_SET = "no\nno\n3\n\n"
                           "rock  a  1  1  1 0 0   1 0 0 0  0.5 0 0.25  0 0.3 0  1\n0\n\n"
                           "rock  b  2  2  -4 2 1   0.8 0.6 0 0  -0.75 0.1 0  0.2 0 0.1  1.5\n0\n\n"
                           "rock  c  3  1  0 -3 6   0.6 0 0.8 0  0 0 -1.25  0 0 0.7  0.75\n0\n\n";

} // namespace

// A script that spawns a moving blueprint again and again gives the same
// state every tick as the recorded run, whatever the compiler and its
// optimisation.
TEST_F(EntityActions, AScriptedRunGivesTheRecordedStateEveryTick) {
    tree.write("worlds/w/sets/drift.blp", DRIFTING_SET);
    addGlobal(19, "bp", Type::SET_BLUEPRINT);
    // The first action starts the loop: spawn, count, sum, wait, again.
    const std::string script =
        header() + act(Act(0).then(1), log("started")) +
        act(Act(1).then(2), f("SpawnBlueprintMoving", g(19) + point(0, 0, 0) + point(10, 0, 5) + c("2.0"))) +
        act(Act(2).then(3).toGlobal(COUNT), f("IntSum", g(COUNT) + c("1"))) +
        act(Act(3).then(4).toGlobal(NUMBER), f("Sum", g(NUMBER) + c("0.1"))) +
        act(Act(4).then(1), f("Delay", c("0.3")));
    // A round takes a tick for the spawn and about five for the 0.3 s delay, which is 4.5 ticks at
    // 15 a second. Sixty ticks therefore hold about ten rounds, the least the check on COUNT
    // accepts.
    const int ticks = 60;
    // One digest a tick of the world, the script's globals and its log; the
    // state at tick dumpAt into state.
    auto run = [&](int dumpAt, std::string* state) {
        // Each run builds its own world so that it starts from the same state. The framework lets
        // go of the old world before it is deleted and knows the new one before init runs. The
        // fixture's own pointer is replaced too, so its helpers work on the new world.
        Framework::framework->world = nullptr;
        delete world;
        world = new World();
        Framework::framework->world = world;
        world->init();
        Framework::framework->tickCount = 0;
        // The same seed each time, so that random draws cannot make two runs differ.
        Framework::framework->random->setSeed(Framework::RANDOM_SEED);
        setGlobal<int32_t>(19, elementValue(Type::SET_BLUEPRINT, "drift"));
        setGlobal<int32_t>(COUNT, 0);
        setGlobal<float>(NUMBER, 0.0f);
        logged.clear();
        std::vector<uint64_t> digests;
        Sequence s(nullptr);
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and this
        // lambda has to return its digests.
        EXPECT_TRUE(loadSequence(s, "drift.seq", script)) << Action::compileError;
        for (int t = 0; t < ticks; ++t) {
            // The driver's update goes before the script's tick and the digest follows both. The
            // recording holds for this order.
            TickDriver::update(0.0);
            tick(s);
            uint64_t h = lockstep::digest(world);
            h = lockstep::mix(h, uint32_t(global<int32_t>(COUNT)));
            // Takes the float's bits, not its rounded value. Adding 0.1 again and again builds up
            // rounding error, so a difference in the last bit shows up in the digest.
            h = lockstep::mix(h, global<uint32_t>(NUMBER));
            // Narrowed to 32 bits so that the digest does not depend on the width of size_t.
            h = lockstep::mix(h, uint32_t(logged.size()));
            digests.push_back(h);
            // A dumpAt of -1 matches no tick, so plain runs skip the text dump.
            if (t == dumpAt && state)
                *state = lockstep::dump(world) + "count " + std::to_string(global<int32_t>(COUNT)) + "\n";
        }
        // The script loops without end, so it is stopped here, while the world it works on still
        // exists.
        s.shutDownAllActions();
        return digests;
    };
    const std::vector<uint64_t> first = run(-1, nullptr);
    // The run spawned again and again, and the rocks moved.
    EXPECT_GE(global<int32_t>(COUNT), 10);
    // Action 0 lies outside the loop, which returns to action 1, so it logs once however many
    // rounds follow.
    EXPECT_EQ(logged, (std::vector<std::string>{"started@0"}));
    const std::vector<uint64_t> second = run(-1, nullptr);
    // Replays the whole script to get the state at one tick. The run number is ignored because
    // each run starts from the same state.
    auto stateAt = [&](int, int tick) {
        std::string state;
        run(tick, &state);
        return state;
    };
    // Comparing two runs in one process finds state carried over from one to the next. The
    // recorded digests find a change that affects both alike.
    lockstep::expectSame(first, second, stateAt);
    lockstep::expectRecorded(first,
                             std::string(VX_SOURCE_DIR) +
                                 "/dll_Engine/script/builtins/tests/fixtures/scripted_run_digests.txt",
                             [&](int tick) { return stateAt(0, tick); });
}
