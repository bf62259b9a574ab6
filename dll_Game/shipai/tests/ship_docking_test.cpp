// Docking flown in the collision regime: at an attachment point, into a
// bay, through a linked entrance, by the ship's own tags; the launch that
// comes before a move, a launch whose carrier dies, jump gates, a carrier
// holding still, and blood taken from a carcass and stored.
#include "BoxRecorder.h"
#include "foundation/FloatBits.h"
#include "ShipCombatFixture.h"
#include "SavedBehaviour.h"
#include "ShipScriptInside.h"

#include "entities/JumpGate.h"
#include "foundation/File.h"
#include "foundation/MSmartPtr.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "core/AIRequest.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "strategist/Strategist.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"
#include "world/TagLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using S = ShipScript;

// Message codes that order() writes into word 1 and that code() reads back from the head of the
// queue. What a ship is doing is asked with S:: action ids instead, so sending MOVE_ORDER is
// checked through action(S::MOVING).
enum {
    DOCK_ORDER = 28,
    MOVE_ORDER = 5,
    LAUNCHING_ORDER = 45,
    JUMP_TO_GATE_ORDER = 8,
    JUMP_FROM_GATE_ORDER = 9
};

// Adds two prototypes to the combat fixture, and helpers that send orders and tick until something
// holds. The tests edit a Ship's docking table directly, send an order, wait on docking.state,
// then read the script's inner phases through SavedBehaviour. In these tests docking.state 1 is
// the docked end state and 5 the free one.
class ShipDockingTest : public ShipCombatTest {
protected:
    ShipDockingTest() {
        ObjectFactory::instance()->registerClass("Speed_Heading", "PhysicsScript", Speed_Heading::create);
        // A fourth prototype: the jump gate; a fifth: a unit whose body
        // carries a docking pipe in its tags' own words.
        write("data/bodies/piped/piped.body", "piped.skel\npiped.phys\nnone\nnone\nnone\n");
        // One bone carries both tags on its z axis, the root at -2.6 and the mouth at -3.6, so the
        // pipe is 1.0 long. The piped test expects that length from tagDistance(), so moving
        // either tag changes its expected number.
        write("data/bodies/piped/piped.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n2\n"
                                              "0 0 -2.6 1 0 0 0 \"pipe_root Type:PipakStart\"\n"
                                              "0 0 -3.6 1 0 0 0 \"pipe_mouth Type:PipakEnd\"\n}\n");
        write("data/bodies/piped/piped.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        // The lambdas below capture nothing and can name this copy only because it is static.
        // World::catalog must hold the base fixture's functions when it is copied here: if it
        // still held these lambdas, ships.name(0) would call itself without end.
        static World::PrototypeCatalog ships;
        ships = World::catalog;
        // Indices 0 to 2 go through to the base catalogue, 3 is the gate and 4 the piped unit. The
        // count has to cover both additions, and name and create must agree on the same indices.
        World::catalog.count = [] { return 5; };
        World::catalog.name = [](int i) { return i == 3 ? "gate" : i == 4 ? "piped" : ships.name(i); };
        World::catalog.create = [](World* w, int i, const char* n) {
            if (i == 4) {
                // Static, so the address handed to createPrototype stays valid after this function
                // returns.
                static EntityParams piped;
                piped.type = EntityType::SHIP | EntityType::REGION;
                piped.collisionType = Entity::SPHERE;
                piped.acceptsMessages = true;
                piped.specificClass = "Ship";
                piped.aiScriptClass = "ShipScript";
                piped.bodyPath = "../data/bodies/piped";
                piped.realm = -1;
                // a prototype without a definition file reads its body's tags here
                Entity* e = w->createPrototype(&piped, nullptr);
                if (Ship* s = e ? Ship::of(e) : nullptr)
                    s->loadTags();
                return e;
            }
            if (i != 3)
                return ships.create(w, i, n);
            static EntityParams gate;
            gate.type = EntityType::JUMPGATE;
            gate.collisionType = Entity::NOT_COLLIDABLE;
            gate.specificClass = "JumpGate";
            gate.bodyPath = "../data/bodies/ship";
            gate.realm = -1;
            return w->createPrototype(&gate, nullptr);
        };
        withPlayArea();
        for (int p = 0; p < 2; ++p)
            match->players[p].state = Player::HUMAN;
        // The computer players of the test are made by hand.
        match->allowInitialAISpawn = false;
    }

    // Builds the order by position: word 0 is -1, word 1 the code, and the arguments follow from
    // word 2. Docking at a handle with index 7 and id 3 thus sends -1, 28, 7, 3. Nothing checks
    // the length, so args must hold at most NUM_PARAMETERS - 2 values. The message goes straight
    // to the ship's entity, stamped with the current tick.
    void order(S* s, int code, std::vector<int32_t> args = {}) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setInt(-1);
        words[1].setInt(code);
        for (std::size_t i = 0; i < args.size(); ++i)
            words[2 + i].setInt(args[i]);
        of(s)->receiveMessage(new Message(Handle(), S::MSG_ORDER, sim.fw().tickCount, words, 0));
    }
    // Message words are set as integers, so a coordinate travels as the bits of its float instead
    // of being converted to a whole number.
    static int32_t f(float v) { return FloatBits::signedOf(v); }
    // Index first, then id: an order that names a target expects them in this sequence, with any
    // coordinates after them.
    static std::vector<int32_t> handle(Entity* e) {
        return {e->getHandle().getIndex(), e->getHandle().getId()};
    }
    // Looks only at the body's first bone, and i must be a tag that bone really has. Slots are
    // filled with tags of the very entity that owns the table, so that a slot's place moves with
    // its ship.
    static Tag* bodyTag(Entity* e, int i) { return e->getBody()->getBones()[0]->getTag(i); }
    // A carrier whose first body tag is one slot of that kind and place.
    S* carrier(const float* at, int category, int location, int kind = DockingTag::DOCKING) {
        // Replaces whatever the unit's docking table held with a single slot 0. The two place
        // flags follow from the kind, so a WAYPOINT slot leaves both false and a caller that adds
        // a real bay must set hasDockingPlaces itself.
        S* c = unit(0, at);
        Ship* cs = shipOf(c);
        cs->category = category;
        cs->numDockingTags = 1;
        cs->dockingTags[0] = DockingTag();
        cs->dockingTags[0].tag = bodyTag(of(c), 0);
        cs->dockingTags[0].kind = kind;
        cs->dockingTags[0].location = location;
        cs->hasDockingPlaces = kind == DockingTag::DOCKING;
        cs->hasHarvestingPlaces = kind == DockingTag::HARVESTING;
        return c;
    }
    // Ticks until the condition holds; false after the limit.
    template <class F> bool until(F done, int limit = 3000) {
        // The condition is tested before each tick and once more after the last, so a limit of 5
        // means up to six checks and five ticks. A condition that already holds costs no tick,
        // which is why tests first assert that an action has begun before they wait for it to end.
        // Conditions may also gather flags, since they run at every step.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }
    // Gives -1 when the queue is empty, which the tests wait for as the sign that the last order
    // has finished.
    int code(S* s) { return s->getQueuedOrder(0) ? s->getQueuedOrder(0)->code : -1; }
    JumpGate* gate(const float* at) {
        Entity* e =
            world->createEntity("gate", -1, 0, at, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
        EXPECT_NE(e, nullptr);
        tick(2);
        return JumpGate::of(e);
    }
    // The party's computer player.
    Strategist* computerPlayer(int party) {
        // The unit starts as an ordinary ship and then has its script replaced by a Strategist, so
        // the S* that unit() returned is dropped and only the entity is kept. The player's
        // controller handle is what ties the party to it. It stands more than 2000 from the
        // origin, well away from the gate and its ships.
        const float far[3] = {1500, 0, -1500};
        Entity* e = of(unit(party, far));
        EXPECT_TRUE(e->setAiScript("Strategist", nullptr));
        match->players[party].controller = e->getHandle();
        return dynamic_cast<Strategist*>(e->getAIScript());
    }
    static float speed(S* s) {
        float v[3] = {};
        of(s)->getVelocity(v, TickPhysicsObject::NEXT);
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
};

// The full round trip through an INNER slot. Docking hides the ship, takes its flight model away
// and enters it in both the carrier's slot and its dockedShips; launching has to undo each of
// these before the waiting move may run.
TEST_F(ShipDockingTest, AShipDocksAtAnAttachmentPointHiddenAndAttached) {
    const float at[3] = {0, 0, 0}, away[3] = {150, 0, 0};
    S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::INNER);
    S* s = unit(0, away);
    Ship* sh = shipOf(s);
    order(s, DOCK_ORDER, handle(of(c)));
    ASSERT_TRUE(until([&] { return sh->docking.state == 1; })) << "phase " << SavedBehaviour(s).dockPhase();
    EXPECT_TRUE(sh->docking.docked);
    // An INNER slot ends with flightModel 1, no flight model object and docked set. The OUTER bay
    // of the next test ends with flightModel 2 and docked unset, and free flight is 0.
    EXPECT_EQ(sh->flightModel, 1);
    EXPECT_EQ(insideOf(s).flightModel, nullptr);
    EXPECT_FALSE(of(s)->isDrawable());
    EXPECT_FALSE(of(s)->isCollidable());
    EXPECT_EQ(SavedBehaviour(s).dockPhase(), 5);
    EXPECT_TRUE(shipOf(c)->docking.dockedShips.isMember(of(s)->getHandle()))
        << "request 18 reached the carrier";
    // attachedShips and dockedShips are separate sets, and a ship that has finished docking must
    // stand in the second only. A ship left in attachedShips would keep the carrier holding still.
    EXPECT_FALSE(shipOf(c)->docking.attachedShips.isMember(of(s)->getHandle()));
    EXPECT_EQ(shipOf(c)->dockingTags[0].occupant, of(s)->getHandle());
    EXPECT_EQ(SavedBehaviour(s).carrierSlot().index, 0);

    // A move order launches first; the move runs once the ship is out.
    const float there[3] = {-300, 0, 200};
    order(s, MOVE_ORDER, {f(there[0]), f(there[1]), f(there[2])});
    tick(2);
    EXPECT_TRUE(s->action(S::LAUNCHING).active);
    // The move is not lost while the ship is still inside: it is parked as the pending action and
    // taken up when the launch ends.
    EXPECT_EQ(SavedBehaviour(s).pendingAction(), int(S::MOVING));
    ASSERT_TRUE(until([&] { return !s->action(S::LAUNCHING).active; }))
        << "launch phase " << SavedBehaviour(s).launchPhase();
    EXPECT_TRUE(of(s)->isDrawable());
    EXPECT_FALSE(sh->docking.docked);
    EXPECT_FALSE(shipOf(c)->docking.dockedShips.isMember(of(s)->getHandle()));
    EXPECT_TRUE(shipOf(c)->dockingTags[0].occupant.isDummy()) << "the slot is free again";
    ASSERT_TRUE(until([&] { return code(s) == -1; }));
    float p[3];
    position(s, p);
    // Height is ignored and the ship may stop within 80 of the point. Stopping at (-250, 150) for
    // a target of (-300, 200) gives hypot(50, -50), about 70.7, and passes.
    EXPECT_LT(std::hypot(p[0] - there[0], p[2] - there[2]), 80.0f) << "the move ran after the launch";
}

// The carrier's table holds a two-step route: slot 0 is a waypoint at the entrance and slot 1 the
// bay behind it. The ship must hold the entrance, pass on to the bay and free the entrance, then
// take the same way back when it launches.
TEST_F(ShipDockingTest, AShipFliesIntoABayThroughALinkedEntrance) {
    const float at[3] = {0, 0, 0}, away[3] = {0, 0, 200};
    S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::OUTER, DockingTag::WAYPOINT);
    Ship* cs = shipOf(c);
    // The entrance leads on to the bay.
    cs->numDockingTags = 2;
    // nextIn leads from slot 0 to slot 1 on the way in, and nextOut of slot 1 leads back to 0 on
    // the way out. Both are indices into this table, so numDockingTags must already cover them.
    cs->dockingTags[0].nextIn = 1;
    cs->dockingTags[1].tag = bodyTag(of(c), 1);
    cs->dockingTags[1].kind = DockingTag::DOCKING;
    cs->dockingTags[1].location = DockingTag::OUTER;
    cs->dockingTags[1].nextOut = 0;
    cs->hasDockingPlaces = true;
    S* s = unit(0, away);
    Ship* sh = shipOf(s);
    // The permission names the entrance.
    s = SavedBehaviour(s).set("state", 18, -1).set("state", 19, -1).loadInto(of(s));
    s->setTarget(of(c)->getHandle());
    s->switchOn(S::DOCKING, false);
    tick();
    // One tick has started the docking action; now the slot binding and a granted request are
    // planted together, as if the carrier had answered with slot 0. The ship then has to find the
    // bay by itself through nextIn.
    s = SavedBehaviour(s)
            .bindSlot(false, of(c)->getHandle(), 0)
            .pendingRequest(S::MSG_REQUEST_DOCKING_PERMISSION, of(c)->getHandle(), false, true)
            .loadInto(of(s));
    ASSERT_TRUE(until([&] { return sh->docking.state == 1; })) << "phase " << SavedBehaviour(s).dockPhase();
    EXPECT_EQ(SavedBehaviour(s).carrierSlot().index, 1) << "on from the entrance into the bay";
    EXPECT_TRUE(cs->dockingTags[0].occupant.isDummy()) << "the entrance is left";
    EXPECT_EQ(cs->dockingTags[1].occupant, of(s)->getHandle());
    EXPECT_FALSE(sh->docking.docked) << "inside a bay the ship stays in sight";
    EXPECT_TRUE(of(s)->isDrawable());
    EXPECT_EQ(SavedBehaviour(s).dockPhase(), 5);
    EXPECT_EQ(sh->flightModel, 2);
    EXPECT_TRUE(cs->docking.dockedShips.isMember(of(s)->getHandle()));

    // Out again through the entrance it came by, then on to the move.
    const float there[3] = {0, 0, 400};
    order(s, MOVE_ORDER, {f(there[0]), f(there[1]), f(there[2])});
    tick();
    // The passage lasts only part of the launch, and both slots are empty at the end, so it has to
    // be watched for on every tick. Launch phase 0 with the ship's own slot at index 0 is the
    // moment it flies out by the entrance.
    bool throughEntrance = false;
    ASSERT_TRUE(until([&] {
        throughEntrance |= SavedBehaviour(s).launchPhase() == 0 && SavedBehaviour(s).slot().index == 0;
        return code(s) == -1;
    })) << "launch phase "
        << SavedBehaviour(s).launchPhase() << " slot " << SavedBehaviour(s).slot().index;
    EXPECT_TRUE(throughEntrance) << "the bay's way out leads through the entrance";
    EXPECT_TRUE(cs->dockingTags[0].occupant.isDummy());
    EXPECT_TRUE(cs->dockingTags[1].occupant.isDummy());
    EXPECT_FALSE(cs->docking.dockedShips.isMember(of(s)->getHandle()));
    EXPECT_EQ(sh->flightModel, 0);
    float p[3];
    position(s, p);
    EXPECT_LT(std::hypot(p[0] - there[0], p[2] - there[2]), 80.0f);
}

// The mothership is given no slot here, so the ship must use the pipe in its own table: it flies
// up, then turns until the pipe points at the partner. The result is recorded in dockedTo, while
// carrierSlot stays unbound.
TEST_F(ShipDockingTest, AShipWithoutASlotDocksByItsOwnTags) {
    const float at[3] = {0, 0, 0}, away[3] = {200, 0, 80};
    S* c = unit(0, at);
    shipOf(c)->category = Ship::MOTHERSHIP;
    S* s = unit(0, away);
    Ship* sh = shipOf(s);
    sh->numDockingTags = 2;
    sh->dockingTags[0].tag = bodyTag(of(s), 0);
    sh->dockingTags[0].kind = DockingTag::PIPAK_START;
    sh->dockingTags[1].tag = bodyTag(of(s), 1);
    sh->dockingTags[1].kind = DockingTag::PIPAK_END;
    // A loaded ship looks for its pipe in its docking table again.
    s = SavedBehaviour(s).loadInto(of(s));
    EXPECT_GT(s->tagDistance(), 0.0f);
    order(s, DOCK_ORDER, handle(of(c)));
    ASSERT_TRUE(until([&] { return sh->docking.state == 1; })) << "phase " << SavedBehaviour(s).dockPhase();
    // Docking by a pipe ends in phase 3, not in the phase 5 of a slot. The turning flag is still
    // set once docked, so docking.state is what tells a finished turn from one under way.
    EXPECT_EQ(SavedBehaviour(s).dockPhase(), 3);
    EXPECT_TRUE(SavedBehaviour(s).turning());
    EXPECT_EQ(sh->docking.dockedTo, of(c)->getHandle());
    EXPECT_FALSE(SavedBehaviour(s).carrierSlot().bound());
    EXPECT_LT(of(s)->getPhysicsScript()->getHeadingErrorDegrees(), 2.0f);
}

// A unit finds the pipe its body's tags name (no tags put in by hand),
// docks at a mothership by it, and a save taken while it turns its pipe
// onto the partner keeps that docking: the loaded ship turns on.
TEST_F(ShipDockingTest, AUnitDocksByThePipeItsBodyNamesAndASaveKeepsTheTurn) {
    const float at[3] = {0, 0, 0}, away[3] = {200, 0, 80};
    S* c = unit(0, at);
    shipOf(c)->category = Ship::MOTHERSHIP;
    S* s = unit(0, away, {}, nullptr, "piped");
    Ship* sh = shipOf(s);
    ASSERT_EQ(sh->numDockingTags, 2);
    EXPECT_EQ(sh->dockingTags[0].kind, DockingTag::PIPAK_START) << "the body's pipe root";
    EXPECT_EQ(sh->dockingTags[1].kind, DockingTag::PIPAK_END) << "the body's pipe mouth";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(sh->dockingTags[i].tag->getBone(), of(s)->getBody()->getBone(0)) << "tags of its own body";
    EXPECT_NEAR(s->tagDistance(), 1.0f, 0.05f) << "the behaviour found the pipe's root and mouth";
    order(s, DOCK_ORDER, handle(of(c)));
    // Stops in the middle of the turn: the phase and flag alone would also fit a ship already
    // docked, hence the check on docking.state that follows.
    ASSERT_TRUE(until([&] { return SavedBehaviour(s).dockPhase() == 3 && SavedBehaviour(s).turning(); }))
        << "phase " << SavedBehaviour(s).dockPhase();
    EXPECT_NE(sh->docking.state, 1) << "still turning";

    // mkstemp fills in the X's in place, so path must be a writable array. It also opens the file,
    // and that descriptor is closed because File opens the path again by name.
    char path[] = "/tmp/vx_docking_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The block ends the writer's life before the reader opens the same path, so that nothing
        // is left unwritten. The closing brace line is added by hand after save().
        File out(path, File::WRITE, File::TEXT);
        ASSERT_TRUE(s->save(&out));
        out.putLine("\t}");
    }
    File in(path, File::READ, File::TEXT);
    // The state is loaded for a second entity, so the ship that was saved can go on turning
    // undisturbed and be checked to the end.
    Entity* twin =
        world->createEntity("piped", -1, 0, away, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    ASSERT_NE(twin, nullptr);
    AIScriptParams p;
    p.entity = twin;
    p.stateFile = &in;
    S* loaded = static_cast<S*>(static_cast<AIScript*>(S::create(&p)));
    ASSERT_NE(loaded, nullptr);
    // Getting exactly the closing line here shows that loading consumed the lines save() wrote, no
    // fewer and no more. A field added to one side alone would shift this line.
    EXPECT_STREQ(in.getLine(), "\t}") << "the engine reads the closing line";
    loaded->start();
    EXPECT_EQ(SavedBehaviour(loaded).dockPhase(), 3);
    EXPECT_TRUE(SavedBehaviour(loaded).turning());
    // No tick has run since the save, so the saved ship still holds the values that were written
    // and can serve as the expected ones.
    EXPECT_EQ(SavedBehaviour(loaded).dockSteerFlag(), SavedBehaviour(s).dockSteerFlag());
    EXPECT_EQ(SavedBehaviour(loaded).nearDistance(), SavedBehaviour(s).nearDistance());
    EXPECT_EQ(SavedBehaviour(loaded).farDistance(), SavedBehaviour(s).farDistance());
    EXPECT_NEAR(loaded->tagDistance(), 1.0f, 0.05f) << "the loaded ship finds its pipe again";
    // This script was made directly by S::create and not through the entity, so the test deletes
    // it itself.
    delete loaded;
    std::remove(path);

    // The saved one ends its turn docked, its pipe's mouth on the partner.
    ASSERT_TRUE(until([&] { return sh->docking.state == 1; })) << "phase " << SavedBehaviour(s).dockPhase();
    EXPECT_EQ(sh->docking.dockedTo, of(c)->getHandle());
    EXPECT_LT(of(s)->getPhysicsScript()->getHeadingErrorDegrees(), 2.0f);
}

// The target is a living reservoir of the other party with no blood. After 30 ticks the ship must
// still be free and in phase 0 with the refusal recorded: it neither docks without leave nor
// leaves the phase.
TEST_F(ShipDockingTest, ARefusedHarvestWaitsInPhaseZero) {
    const float at[3] = {0, 0, 0}, away[3] = {100, 0, 0};
    S* worker = unit(1, at);
    shipOf(worker)->category = Ship::RESERVOIR;
    shipOf(worker)->blood = 0.0f;
    S* s = unit(0, away);
    s = SavedBehaviour(s)
            .set("state", 18, S::MSG_REQUEST_HARVESTING_PERMISSION)
            .set("state", 19, -1)
            .loadInto(of(s));
    s->setTarget(of(worker)->getHandle());
    s->switchOn(S::DOCKING, false);
    tick(30);
    EXPECT_EQ(SavedBehaviour(s).dockPhase(), 0);
    EXPECT_TRUE(SavedBehaviour(s).pendingRequest().refused);
    EXPECT_FALSE(SavedBehaviour(s).pendingRequest().granted);
    EXPECT_EQ(shipOf(s)->docking.state, 5);
}

TEST_F(ShipDockingTest, ALaunchWhoseCarrierDiesEndsFree) {
    const float at[3] = {0, 0, 0}, away[3] = {150, 0, 0};
    S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::INNER);
    S* s = unit(0, away);
    Ship* sh = shipOf(s);
    order(s, DOCK_ORDER, handle(of(c)));
    ASSERT_TRUE(until([&] { return sh->docking.state == 1; }));
    order(s, MOVE_ORDER, {f(-200.0f), f(0.0f), f(0.0f)});
    // A single tick, so that the launch has begun but is still waiting for the carrier's answer in
    // phase 2. With more ticks the carrier might already have let the ship out and its death would
    // test nothing.
    tick();
    ASSERT_TRUE(s->action(S::LAUNCHING).active);
    ASSERT_EQ(SavedBehaviour(s).launchPhase(), 2) << "still asking the carrier";
    of(c)->setState(Entity::DEAD);
    // Only five ticks are allowed: the ship must notice the dead carrier at once, not wait out an
    // answer that cannot come. It was hidden and without a flight model, so both have to be
    // restored on this path too.
    ASSERT_TRUE(until([&] { return !s->action(S::LAUNCHING).active; }, 5));
    tick();
    EXPECT_EQ(sh->docking.state, 5) << "free at once";
    EXPECT_EQ(sh->flightModel, 0);
    EXPECT_NE(insideOf(s).flightModel, nullptr);
    EXPECT_TRUE(of(s)->isDrawable());
    EXPECT_TRUE(s->action(S::MOVING).active) << "the move goes on";
}

// Both ships get their order before the same tick and want the same gate. The first takes slot 0
// while the second holds in jump phase 2, and both end inside, hidden and listed as away. Then
// only the first is called out, which shows that leaving changes one ship's state and not the
// other's.
TEST_F(ShipDockingTest, TwoShipsPassOneGateInTurnAndComeOutAgain) {
    const float at[3] = {0, 0, 0}, a0[3] = {0, 0, 600}, b0[3] = {60, 0, 640};
    JumpGate* g = gate(at);
    ASSERT_NE(g, nullptr);
    Strategist* cp = computerPlayer(0);
    S* a = unit(0, a0);
    S* b = unit(0, b0);
    const std::vector<int32_t> gh = handle(g->getEntity());
    order(a, JUMP_TO_GATE_ORDER, gh);
    order(b, JUMP_TO_GATE_ORDER, gh);
    bool bWaited = false;
    ASSERT_TRUE(until([&] {
        // Seen only while the ships are on their way, so it is gathered at each check: b still in
        // phase 2 while a has gone on to 3 or later.
        bWaited |= SavedBehaviour(b).jumpPhase() == 2 && SavedBehaviour(a).jumpPhase() >= 3;
        return a->action(S::DOCKED_INSIDE_JUMP_GATE).active && b->action(S::DOCKED_INSIDE_JUMP_GATE).active;
    })) << SavedBehaviour(a).jumpPhase()
        << " " << SavedBehaviour(b).jumpPhase();
    EXPECT_TRUE(bWaited) << "the second waits for slot 0";
    EXPECT_TRUE(g->hasShipPassed(of(a)->getHandle()));
    EXPECT_TRUE(g->hasShipPassed(of(b)->getHandle()));
    EXPECT_FALSE(of(a)->isDrawable());
    EXPECT_EQ(shipOf(a)->docking.state, 1);
    EXPECT_TRUE(shipOf(a)->docking.inside);
    EXPECT_TRUE(cp->awayShips.isMember(of(a)->getHandle())) << "away from the computer player's plans";
    // A slot is held for the passage only, so the gate is free for others although both ships are
    // still inside.
    EXPECT_TRUE(g->isSlotFree(0) && g->isSlotFree(1));

    // Out again toward a point of the group.
    std::vector<int32_t> from = gh;
    // The leave order carries the gate's handle in words 2 and 3 and the destination's three
    // coordinates in words 4 to 6.
    for (float v : {-300.0f, 0.0f, 500.0f})
        from.push_back(f(v));
    order(a, JUMP_FROM_GATE_ORDER, from);
    ASSERT_TRUE(until([&] { return code(a) == -1; }))
        << code(a) << " phase " << SavedBehaviour(a).jumpPhase() << " dock " << shipOf(a)->docking.state
        << " 48:" << a->action(S::JUMP_FROM_GATE).active << " 6:" << a->action(S::MOVING).active
        << " 3:" << a->action(S::LAUNCHING).active;
    float p[3];
    position(a, p);
    EXPECT_LT(std::hypot(p[0] + 300.0f, p[2] - 500.0f), 80.0f);
    EXPECT_TRUE(of(a)->isDrawable());
    EXPECT_TRUE(of(a)->isCollidable());
    EXPECT_EQ(shipOf(a)->docking.state, 5);
    EXPECT_FALSE(cp->awayShips.isMember(of(a)->getHandle())) << "back with the computer player";
    EXPECT_TRUE(cp->awayShips.isMember(of(b)->getHandle()));
}

TEST_F(ShipDockingTest, AShipFacingAwayTurnsBeforeItEntersTheGate) {
    const float at[3] = {0, 0, 0}, exit[3] = {30, 0, 250};
    JumpGate* g = gate(at);
    S* s = unit(0, exit);
    order(s, JUMP_TO_GATE_ORDER, handle(g->getEntity()));
    bool turned = false;
    ASSERT_TRUE(until([&] {
        // Jump phase 4 without the formation hold is the turn. The ship starts at z 250, so
        // staying above 200 allows less than 50 of drift toward the gate. The turned flag matters:
        // if the phase never came, the position check would never have run and the test would pass
        // emptily.
        if (SavedBehaviour(s).jumpPhase() == 4 && !SavedBehaviour(s).formationHold()) {
            float p[3];
            position(s, p);
            turned = true;
            EXPECT_GT(p[2], 200.0f) << "it turns on the spot";
        }
        return s->action(S::DOCKED_INSIDE_JUMP_GATE).active;
    }));
    EXPECT_TRUE(turned);
}

TEST_F(ShipDockingTest, ACarrierBrakesWhileAGuestIsNearOrUsesItsGarage) {
    const float at[3] = {0, 0, 0}, moving[3] = {0, 0, 30}, near[3] = {30, 0, 0};
    S* c = unit(0, at, {}, moving);
    shipOf(c)->category = Ship::MOTHERSHIP;
    c->switchOn(S::FLIGHT_CONTROL, true);
    S* guest = unit(0, near);
    // The guest is entered by hand instead of flying a docking, so the carrier's hold depends on
    // this set alone and ends when it is cleared.
    shipOf(c)->docking.attachedShips.add(of(guest)->getHandle());
    const float before = speed(c);
    tick(20);
    EXPECT_TRUE(SavedBehaviour(c).holdForDocking());
    EXPECT_LT(speed(c), before);
    order(c, 5, {f(300), f(0), f(0)});
    tick();
    // The order is accepted but its move stays in the starting state, with MOVE_TO not yet active,
    // for as long as the hold lasts.
    EXPECT_TRUE(c->action(S::MOVING).starting) << "its own moves wait";
    EXPECT_FALSE(c->action(S::MOVE_TO).active) << "its own moves wait";
    shipOf(c)->docking.attachedShips.clear();
    tick();
    EXPECT_FALSE(SavedBehaviour(c).holdForDocking());

    // Visitors counted with nobody attached are forgotten.
    c = SavedBehaviour(c).add("visitor", {-1, -1, 0, 0, 0}).set("requests", 23, 1).loadInto(of(c));
    // Confirms that the planted visitor really arrived with the load; without this the zero counts
    // after the next tick would prove nothing.
    ASSERT_EQ(SavedBehaviour(c).visitors(), 1u);
    tick();
    EXPECT_TRUE(SavedBehaviour(c).visitors() == 0);
    EXPECT_EQ(SavedBehaviour(c).garageVisitorCount(0), 0);
    EXPECT_FALSE(SavedBehaviour(c).holdForDocking());
}

// Follows 50 units of blood from a carcass into a ship and from there into the party's account,
// which starts at zero so that the final sum is exact. The docked flags are set by hand, so only
// the transfer itself is at work.
TEST_F(ShipDockingTest, BloodAndGenesFromACarcassAndBloodIntoALaboratory) {
    match->players[0].bloodAmount = 0.0f;
    const float at[3] = {0, 0, 0}, near[3] = {40, 0, 0};
    S* carcass = unit(1, at);
    Ship* cs = shipOf(carcass);
    cs->isDead = true;
    cs->additionalBlood = 50.0f;
    for (int i = 0; i < 2; ++i) {
        Gene* g = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 1 + i);
        g->cloningDuration = 2.0f;
        cs->genes->addGene(g);
    }
    S* s = unit(0, near);
    Ship* sh = shipOf(s);
    sh->bloodTransferRate = 15.0f;
    // Room for 100 against the 50 on offer, so the carcass runs empty before the store is full,
    // and the ship ends with exactly 50.
    sh->bloodCapacity = sh->baseBloodCapacity = 100.0f;
    sh->additionalBlood = 0.0f;
    sh->docking.docked = true;
    s->setTarget(of(carcass)->getHandle());
    s->switchOn(S::RECEIVING_BLOOD, false);
    ASSERT_TRUE(until([&] { return s->transferDone(); }, 600));
    EXPECT_FLOAT_EQ(sh->additionalBlood, 50.0f);
    EXPECT_FLOAT_EQ(cs->additionalBlood, 0.0f);
    EXPECT_EQ(cs->genes->getSize(), 0);
    EXPECT_EQ(match->players[0].genePool->getSize(), 2) << "the carcass's genes are harvested";
    EXPECT_EQ(match->players[0].stats[10], 2);
    EXPECT_FALSE(sh->receiving);

    // A full store with no genes to come ends at once.
    S* full = unit(0, near);
    // Capacity and content are both 10, which leaves no room, and the wreck is given no genes.
    // With nothing to wait for, two ticks are enough.
    shipOf(full)->bloodCapacity = shipOf(full)->baseBloodCapacity = shipOf(full)->additionalBlood = 10.0f;
    shipOf(full)->docking.docked = true;
    S* dry = unit(1, at);
    shipOf(dry)->isDead = true;
    full->setTarget(of(dry)->getHandle());
    full->switchOn(S::RECEIVING_BLOOD, false);
    tick(2);
    EXPECT_TRUE(full->transferDone());

    // Stored into a laboratory that harvests: the party's blood grows.
    S* lab = unit(0, at);
    shipOf(lab)->category = Ship::LABORATORY;
    shipOf(lab)->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    s->switchOff(S::RECEIVING_BLOOD, true);
    // Clears the finished transfer from the saved state. The assertion after it is needed because
    // a transferDone() left true would end the next wait on its first check.
    s = SavedBehaviour(s).set("docking", 10, 1).set("docking", 13, 0).loadInto(of(s));
    ASSERT_FALSE(s->transferDone());
    s->setTarget(of(lab)->getHandle());
    s->switchOn(S::GIVING_BLOOD, false);
    ASSERT_TRUE(until([&] { return s->transferDone(); }, 600));
    EXPECT_FLOAT_EQ(sh->additionalBlood, 0.0f);
    // The blood goes to the party's account: 0 at the start plus the 50 carried over, while the
    // ship's own store drops to 0.
    EXPECT_FLOAT_EQ(match->players[0].bloodAmount, 50.0f);
    EXPECT_FALSE(sh->giving);
}

// A reservoir without a pipe of its own, ordered to harvest a carcass from
// farther off than the carcass looks for a tag near it, flies there, docks
// at one of the carcass's tags and takes its blood; once done it lets the
// carcass go.
TEST_F(ShipDockingTest, APipelessHarvesterFromFarOffDocksAtTheCarcassAndTakesItsBlood) {
    enum { HARVEST_ORDER = 19 };
    const float at[3] = {0, 0, 0}, far[3] = {1500, 0, 200};
    S* carcass = unit(1, at);
    Ship* cs = shipOf(carcass);
    cs->isDead = true;
    cs->additionalBlood = 40.0f;
    // Its hull's surface tag, where a harvester without a pipe docks.
    TagLink surface;
    surface.tag = bodyTag(of(carcass), 0);
    surface.tagSet = 0;
    of(carcass)->addTagLink(surface);
    // A ship of the party beside the carcass keeps it in sight.
    const float beside[3] = {-80, 0, -80};
    unit(0, beside);
    S* s = unit(0, far);
    Ship* sh = shipOf(s);
    sh->category = Ship::RESERVOIR;
    sh->bloodTransferRate = 15.0f;
    sh->bloodCapacity = sh->baseBloodCapacity = 100.0f;
    sh->additionalBlood = 0.0f;
    // A distance of 0 means that no pipe was found. With a pipe the ship would dock by its own
    // tags and the carcass's surface tag would go untested.
    ASSERT_EQ(s->tagDistance(), 0.0f) << "no pipe";
    order(s, HARVEST_ORDER, handle(of(carcass)));
    ASSERT_TRUE(until([&] { return sh->additionalBlood > 0.0f; }, 4000))
        << "phase " << SavedBehaviour(s).dockPhase() << ", dock state " << sh->docking.state
        << ", slot bound " << SavedBehaviour(s).slot().bound() << ", granted "
        << SavedBehaviour(s).pendingRequest().granted << ", harvesters "
        << SavedBehaviour(carcass).harvesterCount();
    EXPECT_EQ(sh->docking.dockedTo, of(carcass)->getHandle());
    ASSERT_TRUE(until([&] { return code(s) == -1; }, 2000)) << "the harvest ends";
    EXPECT_FLOAT_EQ(sh->additionalBlood, 40.0f);
    EXPECT_EQ(SavedBehaviour(carcass).harvesterCount(), 0) << "the carcass is free for the next";
}

TEST_F(ShipDockingTest, ASlotWithoutATagIsToldOnceWithTheTargetsHandle) {
    BoxRecorder recorder;
    // Bound as a reference before anything is shown, so the checks at the end see the text
    // gathered in both rounds.
    const std::string& boxes = BoxRecorder::shown();
    const float at[3] = {0, 0, 0}, near[3] = {60, 0, 0};
    S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::INNER, DockingTag::WAYPOINT);
    shipOf(c)->dockingTags[0].tag = nullptr;
    S* s = unit(0, near);
    Ship* sh = shipOf(s);
    // The second round repeats the same failure on the same ship. The launch must give up both
    // times and let the order finish, but only the first may show a box.
    for (int round = 0; round < 2; ++round) {
        // It sits in the carrier's slot: set here, since a load would
        // start the ship's record of errors shown afresh.
        s->bindSlot(insideOf(s).dock.carrierSlot, 0, of(c)->getHandle(), false);
        s->setSlotOccupant(insideOf(s).dock.carrierSlot, of(s)->getHandle());
        sh->docking.state = 1;
        s->setTarget(of(c)->getHandle());
        order(s, MOVE_ORDER, {f(300.0f), f(0.0f), f(0.0f)});
        tick(2);
        EXPECT_TRUE(s->action(S::LAUNCHING).active);
        ASSERT_TRUE(until([&] { return !s->action(S::LAUNCHING).active && code(s) == -1; }, 50));
    }
    EXPECT_EQ(boxes.find("Error!: current tick:"), 0u) << boxes;
    EXPECT_NE(boxes.find("ship->hTarget: (-1, -1), ship->target: (-1, -1)"), std::string::npos)
        << "the target as its handle, alike on every machine: " << boxes;
    // The text starts with one error, so searching again from position 1 finds any second one.
    // Together the two checks mean exactly one box.
    EXPECT_EQ(boxes.find("Error!", 1), std::string::npos) << "told once, then only logged";
    EXPECT_EQ(sh->docking.state, 3) << "let go of the carrier";
}

TEST_F(ShipDockingTest, ThePreparationAsksThenOpensTheBaysOfAShipNotDocked) {
    const float at[3] = {0, 0, 0}, near[3] = {40, 0, 0}, other[3] = {-40, 0, 0};
    S* m = unit(0, at);
    shipOf(m)->category = Ship::MOTHERSHIP;
    // Both rounds ask the same mothership. A docked ship goes on to receiving one tick after its
    // request; one that is not docked first spends time opening the bays.
    for (bool docked : {true, false}) {
        S* s = unit(0, docked ? near : other);
        Ship* sh = shipOf(s);
        sh->docking.state = 1;
        sh->docking.docked = docked;
        s->setTarget(of(m)->getHandle());
        s = SavedBehaviour(s).set("state", 10, 4).loadInto(of(s));
        s->switchOn(S::PREPARING_BLOOD_TRANSFER, false);
        tick();
        EXPECT_EQ(SavedBehaviour(s).pendingRequest().type, int(S::MSG_REQUEST_HARVESTING_PERMISSION))
            << docked;
        EXPECT_TRUE(SavedBehaviour(s).pendingRequest().granted) << docked;
        EXPECT_EQ(SavedBehaviour(m).harvester(), of(s)->getHandle());
        if (!docked) {
            EXPECT_TRUE(s->action(S::PREPARING_BLOOD_TRANSFER).active) << "the bays open first";
            // The cast cuts the fraction off, and the extra tick makes sure that at least 2.0 of
            // time passes. A tick length of 0.3 gives int(6.67) + 1 = 7 ticks, or 2.1.
            tick(int(2.0f / sim.fw().tickLength) + 1);
        }
        tick();
        EXPECT_FALSE(s->action(S::PREPARING_BLOOD_TRANSFER).active) << docked;
        EXPECT_TRUE(s->action(S::RECEIVING_BLOOD).active) << docked;
        // The order's end releases the partner.
        s->finishOrder(S::SUCCESS, false);
        EXPECT_EQ(SavedBehaviour(m).harvesterCount(), 0) << docked;
        EXPECT_EQ(SavedBehaviour(s).pendingRequest().type, -1);
    }
}

// Plays the same scene twice in one world and compares it tick by tick. Handles and tick numbers
// differ between the runs, so the record holds only phases, positions, blood and the gene count.
TEST_F(ShipDockingTest, TheSameDockingAndTransferTwiceGiveTheSameTicks) {
    auto run = [&]() {
        const float at[3] = {0, 0, 0}, away[3] = {120, 0, 60};
        S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::INNER);
        S* s = unit(0, away);
        order(s, DOCK_ORDER, handle(of(c)));
        // Beside it, blood and genes taken from a carcass.
        const float wreckAt[3] = {-300, 0, 0}, by[3] = {-260, 0, 0};
        S* wreck = unit(1, wreckAt);
        shipOf(wreck)->isDead = true;
        shipOf(wreck)->additionalBlood = 40.0f;
        for (int i = 0; i < 3; ++i) {
            Gene* g = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 1 + i);
            g->cloningDuration = 1.0f + float(i);
            shipOf(wreck)->genes->addGene(g);
        }
        S* h = unit(0, by);
        shipOf(h)->bloodTransferRate = 20.0f;
        shipOf(h)->bloodCapacity = shipOf(h)->baseBloodCapacity = 100.0f;
        shipOf(h)->docking.docked = true;
        h->setTarget(of(wreck)->getHandle());
        h->switchOn(S::RECEIVING_BLOOD, false);
        std::vector<std::string> seen;
        for (int i = 0; i < 400; ++i) {
            tick();
            float p[3];
            position(s, p);
            char line[160];
            // %a prints a float exactly in hexadecimal, so a difference in the last bit shows up,
            // where rounded decimals could hide it.
            std::snprintf(line, sizeof line, "%d %d %a %a %a %a %d", SavedBehaviour(s).dockPhase(),
                          shipOf(s)->docking.state, p[0], p[1], p[2], shipOf(h)->additionalBlood,
                          match->players[0].genePool->getSize());
            seen.push_back(line);
        }
        EXPECT_TRUE(h->transferDone());
        // The second run must start from the same state: the units of this one are killed, its
        // harvested genes are cleared so the count begins at 0 again, and two ticks let the deaths
        // take effect.
        for (S* x : {c, s, wreck, h})
            of(x)->setState(Entity::DEAD);
        match->players[0].genePool->clear();
        tick(2);
        return seen;
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(run(), first);
}

} // namespace
