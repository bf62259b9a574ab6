// Jump gates from scripts: the flags, which ships passed, and arrivals and
// departures on their timings.
#include "ScriptShipFixture.h"

#include "entities/JumpGate.h"
#include "framework/Framework.h"
#include "strategist/Goal.h"
#include "strategist/Strategist.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the jump gate script functions and checks what they do to a real gate entity, to ships and
// to the posted events. SetUp() makes the gate, and departure() and arrival() build the call that
// load() puts at the head of a three-action sequence. The first s.update() starts the waiting
// action, and its own updates begin with the second, so test names count one less than the calls.
// The tests record passages themselves with addPassedShip(). In the log, "beside" marks the
// successor started alongside the wait and "through" the one started at its end.
enum { G_GATE = 1, G_SHIPS = 2, G_FLAG = 3, G_CAMERA = 4, G_CAMERA_ENTITY = 5 };

// Holds one gate in two ways: the script global G_GATE, which tests may redirect or clear, and the
// gate pointer, which keeps naming the original so its state can still be checked.
class JumpGateFunctionsTest : public ScriptShipTest {
protected:
    void SetUp() override {
        ScriptShipTest::SetUp();
        addGlobal(G_GATE, "gate", Type::ENTITY);
        addGlobal(G_SHIPS, "ships", Type::ENTITY, 1);
        addGlobal(G_FLAG, "flag", Type::BOOL);
        addGlobal(G_CAMERA, "camera", Type::CAMERA);
        addGlobal(G_CAMERA_ENTITY, "cameraEntity", Type::ENTITY);
        // Half a second a tick turns update counts into seconds; the time limit checked for
        // instant arrivals depends on it.
        Framework::framework->tickLength = 0.5f;
        EntityParams p;
        p.type = 16384;
        p.acceptsMessages = true;
        // The class name makes the new entity carry a JumpGate, which JumpGate::of() must find a
        // few lines further down.
        p.specificClass = "JumpGate";
        gateEntity = world->createEntity(&p, nullptr);
        ASSERT_NE(gateEntity, nullptr);
        gate = JumpGate::of(gateEntity);
        ASSERT_NE(gate, nullptr);
        setHandle(G_GATE, gateEntity);
        // The departure test expects this party in its camera event, even though the camera ship
        // there belongs to COMPUTER.
        state->activePlayer = HUMAN;
    }
    // The orders an entity holds, oldest first: (order word, target id).
    static std::vector<std::pair<int32_t, int32_t>> orders(Entity* e) {
        std::vector<std::pair<int32_t, int32_t>> out;
        // The message list runs from newest to oldest, so each order goes in at the front of the
        // result to give oldest first. Messages of other types are skipped.
        for (const Message* m = e->getMessages(); m; m = m->next)
            if (m->type == 3)
                out.insert(out.begin(), {m->parameters[1].getInt(), m->parameters[3].getInt()});
        return out;
    }
    // The camera events posted for the next tick: (party, camera id).
    std::vector<std::pair<int32_t, int32_t>> cameras() {
        Messenger* m = Framework::framework->messenger;
        // Events posted in this tick can be polled in the next one, so the tick count is raised
        // for the poll and put back afterwards. Without the restore, later updates would run a
        // tick ahead.
        ++Framework::framework->tickCount;
        std::vector<std::pair<int32_t, int32_t>> out;
        const int n = m->pollEvent(34);
        for (int i = 0; i < n; ++i)
            out.emplace_back(m->getEventCollection()[i]->parameters[0].getInt(),
                             m->getEventCollection()[i]->parameters[2].getInt());
        --Framework::framework->tickCount;
        return out;
    }
    // Action 0 makes the call, action 1 is its follower at the end and action 2 its parallel
    // successor. Check that the load succeeded before reading the log, since an empty log also
    // fits a script that did not load.
    void load(Sequence& s, const std::string& call) {
        ASSERT_TRUE(loadSequence(s, "gate.seq",
                                 std::string(header()) + act(Act(0).then(1).next(2), call) +
                                     act(Act(1), log("through")) + act(Act(2), log("beside"))));
    }
    std::string departure(bool camera) {
        return f("JG_DepartureShips", g(G_SHIPS) + g(G_GATE) + (camera ? yes() : no()) + g(G_CAMERA_ENTITY));
    }
    std::string arrival(bool camera, bool instant) {
        return f("JG_ArriveShips",
                 g(G_SHIPS) + g(G_GATE) + (camera ? yes() : no()) + g(G_CAMERA) + (instant ? yes() : no()));
    }

    Entity* gateEntity = nullptr;
    JumpGate* gate = nullptr;
};

TEST_F(JumpGateFunctionsTest, TheSettersActOnGatesOnly) {
    Entity* notAGate = ship();
    gate->flags = JumpGate::ENABLED | JumpGate::VISIBLE;
    // run() returns the error text, so an empty string means the call raised no error; -1 is
    // passed where there is no result variable to fill.
    EXPECT_EQ(run(-1, f("JG_SetEnable", g(G_GATE) + no())), "");
    EXPECT_FALSE(gate->isEnabled());
    EXPECT_EQ(run(-1, f("JG_SetClickable", g(G_GATE) + yes())), "");
    EXPECT_TRUE(gate->isClickable());
    EXPECT_EQ(run(-1, f("JG_SetVisible", g(G_GATE) + no())), "");
    // Traced through: ENABLED and VISIBLE at first, ENABLED cleared, CLICKABLE added, and then
    // VISIBLE still set although the script asked for it to be off.
    EXPECT_EQ(gate->flags, JumpGate::VISIBLE | JumpGate::CLICKABLE) << "visibility is data only";
    EXPECT_EQ(run(-1, f("JG_RemoveDockedShips", g(G_GATE) + yes())), "");
    EXPECT_TRUE(gate->removePassedShips);
    // With a plain ship in the gate's place the call raises no error, and the real gate must stay
    // disabled as the first call left it.
    setHandle(G_GATE, notAGate);
    EXPECT_EQ(run(-1, f("JG_SetEnable", g(G_GATE) + yes())), "");
    EXPECT_FALSE(gate->isEnabled());
}

TEST_F(JumpGateFunctionsTest, WhichShipsPassed) {
    Entity* a = ship();
    Entity* b = ship();
    EXPECT_EQ(run(G_FLAG, f("JG_ShipsPassedJumpGate", g(G_SHIPS) + g(G_GATE))), "");
    EXPECT_EQ(intOf(G_FLAG), 1) << "an empty collection";
    put(G_SHIPS, a);
    put(G_SHIPS, b);
    gate->addPassedShip(a->getHandle());
    run(G_FLAG, f("JG_ShipsPassedJumpGate", g(G_SHIPS) + g(G_GATE)));
    // One of two ships has passed, which is not enough: the answer turns true when the whole
    // collection is on the gate's list.
    EXPECT_EQ(intOf(G_FLAG), 0);
    gate->addPassedShip(b->getHandle());
    run(G_FLAG, f("JG_ShipsPassedJumpGate", g(G_SHIPS) + g(G_GATE)));
    EXPECT_EQ(intOf(G_FLAG), 1);
    // a ship that is gone counts by its handle
    const Handle gone(-1, 987654);
    // The null entry turns the answer back to false although a and b have both passed. It becomes
    // true again once the gone handle is recorded.
    put(G_SHIPS, nullptr);
    run(G_FLAG, f("JG_ShipsPassedJumpGate", g(G_SHIPS) + g(G_GATE)));
    EXPECT_EQ(intOf(G_FLAG), 0);
    gate->addPassedShip(gone);
    run(G_FLAG, f("JG_ShipsPassedJumpGate", g(G_SHIPS) + g(G_GATE)));
    EXPECT_EQ(intOf(G_FLAG), 1);

    // the passed ships that are still there, in the gate's order
    run(G_SHIPS, f("ShipsPassedThroughJumpGate", g(G_GATE)));
    // The gate now holds three passed handles, but the one without a living entity is left out of
    // the returned ships.
    EXPECT_EQ(ids(G_SHIPS), ids({a, b}));
    // G_SHIPS holds a and b from the call before, so the false answer comes from the lack of a
    // gate and not from the list.
    setHandle(G_GATE, nullptr);
    run(G_FLAG, f("JG_ShipsPassedJumpGate", g(G_SHIPS) + g(G_GATE)));
    EXPECT_EQ(intOf(G_FLAG), 0) << "no gate";
    run(G_SHIPS, f("ShipsPassedThroughJumpGate", g(G_GATE)));
    EXPECT_TRUE(ids(G_SHIPS).empty());
}

TEST_F(JumpGateFunctionsTest, DeparturesOrderOnTheSecondUpdateAndEndFromTheThird) {
    Entity* a = ship();
    Entity* dead = ship();
    of(dead)->isDead = true;
    put(G_SHIPS, a);
    put(G_SHIPS, dead);
    // A dead ship and a null entry travel in the list with the live one, so the action has to cope
    // with both while ordering and while waiting.
    put(G_SHIPS, nullptr);
    Entity* camera = ship(COMPUTER);
    setHandle(G_CAMERA_ENTITY, camera);
    // Flags are cleared and the ship set moving beforehand, so the checks after the first update
    // can pass only if the start of the action made the changes.
    gate->flags = 0;
    a->setMoving(true);
    Sequence s(nullptr);
    load(s, departure(true));
    s.update();
    EXPECT_FALSE(a->isMoving()) << "a ship starting its passage is not moving";
    EXPECT_EQ(logged, (std::vector<std::string>{"beside"}));
    EXPECT_TRUE(gate->isEnabled());
    EXPECT_TRUE(gate->isEjectGate());
    EXPECT_EQ(cameras(), (std::vector<std::pair<int32_t, int32_t>>{{HUMAN, camera->getHandle().getId()}}));
    EXPECT_TRUE(orders(a).empty());
    s.update();
    EXPECT_TRUE(orders(a).empty()) << "nothing on the first update";
    // Set again because the start already cleared it; otherwise the check below would not show
    // that the order step clears it too.
    a->setMoving(true);
    s.update();
    EXPECT_FALSE(a->isMoving()) << "cleared again with the departure order";
    const int32_t gateId = gateEntity->getHandle().getId();
    EXPECT_EQ(orders(a),
              (std::vector<std::pair<int32_t, int32_t>>{{JumpGate::ORDER_JUMP_FROM_GATE, gateId}}));
    // The dead ship is still sent an order. Being dead matters for the waiting, where its missing
    // passage is not counted.
    EXPECT_EQ(orders(dead).size(), 1u);
    // the dead ship does not hold it up
    gate->addPassedShip(a->getHandle());
    // Only a is on the passed list here; neither the dead ship nor the null entry is, and the
    // action still ends.
    s.update();
    EXPECT_FALSE(s.findAction(0)->active);
    EXPECT_EQ(logged, (std::vector<std::string>{"beside", "through"}));
}

TEST_F(JumpGateFunctionsTest, AnEmptyDepartureEndsOnItsThirdUpdateAndAMissingGateAtOnce) {
    Sequence s(nullptr);
    load(s, departure(false));
    s.update();
    EXPECT_TRUE(cameras().empty());
    s.update();
    s.update();
    // Three updates in, the action has had two of its own and is still active, even with no ship
    // to wait for. The fourth call is its third update and ends it.
    EXPECT_TRUE(s.findAction(0)->active);
    s.update();
    EXPECT_FALSE(s.findAction(0)->active);

    logged.clear();
    setHandle(G_GATE, nullptr);
    Sequence t(nullptr);
    load(t, arrival(false, false));
    t.update();
    EXPECT_FALSE(t.findAction(0)->active);
    // The order is reversed from the normal case: the action ends while it is being started, so
    // its follower logs before the parallel successor does.
    EXPECT_EQ(logged, (std::vector<std::string>{"through", "beside"}));
}

TEST_F(JumpGateFunctionsTest, ArrivalsByOrderEndWhenTheLiveShipsPassed) {
    Entity* a = ship();
    Entity* b = ship();
    Entity* dead = ship();
    of(dead)->isDead = true;
    for (Entity* e : {a, b, dead})
        put(G_SHIPS, e);
    // Starts as a disabled eject gate, the opposite of what an arrival needs, so both changes can
    // be seen when the second update makes them.
    gate->flags = JumpGate::EJECT_GATE;
    Sequence s(nullptr);
    load(s, arrival(false, false));
    s.update();
    EXPECT_FALSE(gate->isEnabled()) << "nothing at start";
    EXPECT_TRUE(orders(a).empty());
    s.update();
    EXPECT_TRUE(gate->isEnabled());
    EXPECT_FALSE(gate->isEjectGate());
    const int32_t gateId = gateEntity->getHandle().getId();
    for (Entity* e : {a, b})
        EXPECT_EQ(orders(e), (std::vector<std::pair<int32_t, int32_t>>{
                                 {JumpGate::ORDER_MOVE_TO_ENTITY_EXCLUSIVE, gateId}}));
    gate->addPassedShip(a->getHandle());
    // 50 updates of 0.5 seconds are 25 seconds, past the 20 after which an instant arrival gives
    // up.
    for (int i = 0; i < 50; ++i)
        s.update();
    EXPECT_TRUE(s.findAction(0)->active) << "no time limit without instant placement";
    gate->addPassedShip(b->getHandle());
    s.update();
    EXPECT_FALSE(s.findAction(0)->active);
}

TEST_F(JumpGateFunctionsTest, AnInstantArrivalPlacesTheShipsAndGivesUpAfterTwentySeconds) {
    Entity* a = ship(HUMAN, 5000.0f, body());
    Entity* b = ship(HUMAN, -5000.0f, body());
    put(G_SHIPS, a);
    put(G_SHIPS, b);
    // Growing and disabled at first, so the checks below show that placing a ship also completes
    // and enables it.
    of(a)->lifeState = Ship::GROWING;
    of(a)->disabled = true;
    Sequence s(nullptr);
    load(s, arrival(true, true));
    s.update();
    s.update();
    EXPECT_EQ(cameras().size(), 1u);
    EXPECT_TRUE(orders(a).empty()) << "placed, not ordered";
    EXPECT_EQ(of(a)->lifeState, Ship::COMPLETE) << "fresh";
    EXPECT_FALSE(of(a)->disabled);
    EXPECT_NE(a->getAIScript(), nullptr);
    float at[3], gateAt[3] = {0, 0, 0};
    gateEntity->getPosition(gateAt, 1);
    for (Entity* e : {a, b}) {
        e->getPosition(at, 1);
        const float dx = at[0] - gateAt[0], dz = at[2] - (gateAt[2] + 750.0f);
        // Squared lengths are compared, which needs no root, and height is left out. The ship must
        // lie within 300 units of a point 750 along z from the gate.
        EXPECT_LT(dx * dx + dz * dz, 300.0f * 300.0f) << "near the point in front of the gate";
    }
    // 0.5 seconds a tick: more than 20 seconds after 41 updates
    for (int i = 0; i < 40; ++i)
        s.update();
    // Forty updates make exactly 20.0 seconds, which is not yet over the limit; the next one makes
    // 20.5 and ends the wait although neither ship was recorded as passed.
    EXPECT_TRUE(s.findAction(0)->active);
    s.update();
    EXPECT_FALSE(s.findAction(0)->active);
}

} // namespace

// Runs the same departure against a controller in each of two modes. In STRATEGIST mode the ship
// moves from its goal's squad to awayShips; in TRADER mode the squad keeps it. One update is
// enough, so the transfer belongs to the start of the action.
TEST_F(JumpGateFunctionsTest, ADepartureTakesItsShipsFromAFullComputerPlayerOnly) {
    for (int mode : {Strategist::STRATEGIST, Strategist::TRADER}) {
        EntityParams params;
        params.type = EntityType::COMPUTER_AI;
        params.aiScriptClass = "Strategist";
        params.player = COMPUTER;
        params.acceptsMessages = true;
        SpecificParams specific;
        Entity* controller = world->createEntity(&params, &specific);
        ASSERT_NE(controller, nullptr);
        Strategist* st = dynamic_cast<Strategist*>(controller->getAIScript());
        ASSERT_NE(st, nullptr);
        st->mode = mode;
        // Links the player to the strategist made above, which is how the departure can get from a
        // ship's owner to the squads.
        state->players[COMPUTER].controller = controller->getHandle();
        Entity* a = ship(COMPUTER);
        Entity* b = ship(COMPUTER);
        Goal* g = new Goal(st, Goal::DESTROY_PARTY, false);
        st->appendGoal(g);
        g->squad.units.add(a->getHandle());
        g->squad.units.add(b->getHandle());
        // The second pass would otherwise still carry the ship of the first pass in the script's
        // list.
        list(G_SHIPS)->clear();
        put(G_SHIPS, a);
        Sequence s(nullptr);
        load(s, departure(false));
        s.update();
        const bool taken = mode == Strategist::STRATEGIST;
        EXPECT_EQ(st->awayShips.contains(a->getHandle()), taken) << mode;
        EXPECT_EQ(g->squad.units.contains(a->getHandle()), !taken) << mode;
        EXPECT_TRUE(g->squad.units.contains(b->getHandle())) << "only the departing ship";
        EXPECT_FALSE(st->awayShips.contains(b->getHandle()));
        // Unlinks and kills this pass's controller so that the next mode starts with its own
        // strategist alone.
        state->players[COMPUTER].controller = Handle();
        controller->setState(Entity::DEAD);
    }
}
