// Target choice, the stances, attack and guard orders, automatic fire and
// special weapons on test ships of two hostile parties.
#include "ShipCombatFixture.h"
#include "SavedBehaviour.h"
#include "ShipScriptInside.h"

#include "core/ExactState.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using S = ShipScript;

// Puts armed ships of two hostile parties near each other, switches on an action or sends an
// order, runs ticks, and checks the actions running, the shots and the positions. fighter makes
// ships with chosen weapon mounts, while unit makes plain targets. To begin in a given state, a
// test edits the saved behaviour and loads it into the entity; it must go on with the pointer
// loadInto returns, and switch actions on only after that. The last two tests check that equal
// fights run alike and that the state digest covers each ship's behaviour.
class ShipFightTest : public ShipCombatTest {
protected:
    // The play area is itself an entity, so it can be made only here, after the base constructor
    // has created the world.
    ShipFightTest() { withPlayArea(); }
    // A ship with the laser on one mount of each kind given: (type, size).
    S* fighter(int party, const float* at, std::vector<std::pair<int, int>> mounts = {{0, 1}},
               const float* velocity = nullptr) {
        // unit runs two ticks and arms the laser before it returns, so the mounts below are put in
        // place after the ship's first update and are not overwritten by it.
        S* s = unit(party, at, {laser()}, velocity);
        Ship* sh = shipOf(s);
        sh->weaponTags.resize(mounts.size());
        for (std::size_t i = 0; i < mounts.size(); ++i) {
            // Resets the mount first, so that nothing from the prototype's own mounts is left
            // beside the type and size set here.
            sh->weaponTags[i] = WeaponTag();
            sh->weaponTags[i].category = mounts[i].first;
            sh->weaponTags[i].carrier = mounts[i].second;
        }
        return s;
    }
    // Word 0 is fixed at 1, word 1 is the order code, and the arguments follow from word 2, so at
    // most NUM_PARAMETERS less two of them fit. The order takes effect in a following tick, not at
    // the call.
    void order(S* s, int code, std::vector<int32_t> args = {}) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setInt(1);
        words[1].setInt(code);
        for (std::size_t i = 0; i < args.size(); ++i)
            words[2 + i].setInt(args[i]);
        of(s)->receiveMessage(new Message(Handle(), S::MSG_ORDER, sim.fw().tickCount, words, 0));
    }
    // Orders name a ship by two words, index then id.
    static std::vector<int32_t> handle(S* s) {
        return {of(s)->getHandle().getIndex(), of(s)->getHandle().getId()};
    }
    // The code at the front of the queue, or -1 when it is empty; 0 cannot mean empty because it
    // is the attack order.
    static int code(S* s) { return s->getQueuedOrder(0) ? s->getQueuedOrder(0)->code : -1; }
    int now() { return sim.fw().tickCount; }
};

TEST_F(ShipFightTest, FindTargetPrefersTheNearestAndIgnoresWhatItOutruns) {
    const float at[3] = {0, 0, 0}, near[3] = {100, 0, 0}, far[3] = {200, 0, 0}, friendAt[3] = {50, 0, 0};
    S* s = fighter(0, at);
    S* a = unit(1, far);
    // The nearest hostile is made after the farther one, and a friend stands nearer still, so
    // neither the order of creation nor distance alone gives the right answer.
    S* b = unit(1, near);
    S* mate = unit(0, friendAt);
    EXPECT_TRUE(s->findTarget(500.0f, nullptr, true));
    EXPECT_EQ(shipOf(s)->rememberedEnemy, of(b)->getHandle()) << "the nearest hostile";
    EXPECT_FALSE(ExactBehaviour(s).inGroup("nearby", of(mate)->getHandle())) << "friends are not scanned";
    EXPECT_EQ(shipOf(s)->rememberedEnemy, SavedBehaviour(s).target());
    // Moving fast (speed squared 50 above theirs) the ship takes none.
    const float fast[3] = {10, 0, 0};
    // Writes the velocity into all three records, so the check sees it whichever one it reads.
    // Speed squared is 100 against 0 for the resting enemies, above the margin of 50.
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i)
            of(s)->getBody()->getPhysicsObject(0)->getRecord(r)->velocity[i] = fast[i];
    EXPECT_FALSE(s->findTarget(500.0f, nullptr, true));
    EXPECT_EQ(SavedBehaviour(s).targetState(), -1);
    (void)a;
}

TEST_F(ShipFightTest, ExplicitAttackChoosesItsMountAndFiresOnlyInItsBand) {
    const float at[3] = {0, 0, 0}, close[3] = {0, 0, 150};
    // (mounts, the slot that fires)
    struct Row {
        // Each pair is type and size; a type of -1 takes any type, and -1 as the firing slot means
        // that no shot may come.
        std::vector<std::pair<int, int>> mounts;
        int fires;
    } rows[] = {
        {{{0, 1}}, 0},          // type and size
        {{{0, 3}, {0, 1}}, 1},  // exact after a size-3 slot
        {{{0, 3}, {-1, 3}}, 0}, // a remembered size-3 slot before a free one
        {{{-1, 1}}, 0},         // any type of its size
        {{{2, 1}, {0, 2}}, -1}, // neither
    };
    for (const Row& r : rows) {
        S* s = fighter(0, at, r.mounts);
        S* enemy = unit(1, close);
        Ship* sh = shipOf(s);
        sh->weaponTags[0].user = Handle();
        s->setTarget(of(enemy)->getHandle());
        // Loads attack state 4 directly, so the two ticks below test the choice of mount and not
        // the approach.
        s = SavedBehaviour(s).set("state", 10, 4).loadInto(of(s));
        s->switchOn(S::EXPLICIT_ATTACK, false);
        tick(2);
        // The ticks just run are the window; a last shot from before them does not count.
        const bool fired = sh->lastFireTick >= now() - 2 && sh->lastFireTick <= now();
        EXPECT_EQ(fired, r.fires >= 0) << r.mounts.size() << " " << r.fires;
        // The next row uses the same two points, so both ships are removed and a tick passes
        // before it begins.
        of(s)->setState(Entity::DEAD);
        of(enemy)->setState(Entity::DEAD);
        tick();
    }
    // Pursuing (state 5) outside the band: no shot.
    S* s = fighter(0, at);
    const float far[3] = {3000, 0, 0};
    S* enemy = unit(1, far);
    s->setTarget(of(enemy)->getHandle());
    s = SavedBehaviour(s).set("state", 10, 5).loadInto(of(s));
    // Compares with the value before the attack, so the test does not depend on what the field
    // holds in a ship that has never fired.
    const int before = shipOf(s)->lastFireTick;
    s->switchOn(S::EXPLICIT_ATTACK, false);
    tick(2);
    EXPECT_EQ(shipOf(s)->lastFireTick, before);
}

TEST_F(ShipFightTest, FireAtWillKeepsItsTargetTenSeconds) {
    const float at[3] = {0, 0, 0}, first[3] = {300, 0, 0}, better[3] = {60, 0, 0};
    S* s = fighter(0, at);
    S* a = unit(1, first);
    s->switchOn(S::FIRE_AT_WILL, false);
    tick(20);
    ASSERT_EQ(shipOf(s)->rememberedEnemy, of(a)->getHandle());
    EXPECT_TRUE(s->isActionRunning(S::EXPLICIT_ATTACK));
    S* b = unit(1, better);
    // Only 52 ticks have passed since the switch: 20, then 2 inside unit, then these 30. At 15
    // ticks a second that is about 3.5 seconds, well within the ten for which the target is kept.
    tick(30);
    EXPECT_EQ(shipOf(s)->rememberedEnemy, of(a)->getHandle()) << "kept although a nearer one came";
    of(a)->setState(Entity::DEAD);
    tick(150); // once it has slowed below the speed rule
    EXPECT_EQ(shipOf(s)->rememberedEnemy, of(b)->getHandle()) << "a lost target is replaced at once";
}

TEST_F(ShipFightTest, AttackEndsWhenItsTargetDies) {
    const float at[3] = {0, 0, 0}, there[3] = {200, 0, 0};
    S* s = fighter(0, at);
    S* enemy = unit(1, there);
    order(s, 0, handle(enemy));
    tick();
    EXPECT_EQ(code(s), 0);
    EXPECT_TRUE(s->isActionRunning(S::ATTACK));
    tick(10);
    // Sets only the ship's own death flag; the entity stays in the world, so the order has to end
    // by that flag and not by a handle that no longer resolves.
    shipOf(enemy)->isDead = true;
    tick(2);
    EXPECT_EQ(code(s), -1);
}

TEST_F(ShipFightTest, GuardingEndsWhenTheGuardedShipChangesOwner) {
    const float at[3] = {0, 0, 0}, there[3] = {100, 0, 0};
    S* s = fighter(0, at);
    S* mate = unit(0, there);
    order(s, 12, handle(mate));
    tick(3);
    EXPECT_EQ(code(s), 12);
    // Party 1 is hostile to party 0, so the guarded friend becomes an enemy while it is still
    // alive and in place.
    of(mate)->setPlayer(1);
    tick(2);
    EXPECT_EQ(code(s), -1);
}

TEST_F(ShipFightTest, AGuardChasesOnlyToItsLeashAndReturns) {
    const float at[3] = {0, 0, 0}, intruder[3] = {250, 0, 0};
    S* s = fighter(0, at);
    s = SavedBehaviour(s).set("state", 1, S::GUARD_POINT).loadInto(of(s));
    s->switchOn(S::GUARD_POINT, false);
    tick(40);
    // The guard must have settled into phase 2 before the intruder is made, or the later phases
    // would not show a chase.
    EXPECT_EQ(SavedBehaviour(s).guardPhase(), 2);
    // the intruder flees away from the guard point
    S* e = unit(1, intruder);
    float farthest = 0.0f;
    bool chased = false, returned = false;
    for (int i = 0; i < 900; ++i) {
        // The intruder is steered again in each tick, at half thrust along X, so that it keeps
        // leaving instead of following its own behaviour.
        if (Thrust_Heading* th = dynamic_cast<Thrust_Heading*>(of(e)->getPhysicsScript())) {
            const MMath::MVector3 away(5000, 0, 0);
            th->setTargetPoint(&away);
            th->thrust(0.5f, nullptr);
        }
        tick();
        float p[3];
        position(s, p);
        const SavedBehaviour saved(s);
        // Measures in the horizontal plane from the guard point, which the saved behaviour holds
        // as its destination; height is left out.
        farthest = std::max(farthest, std::hypot(p[0] - saved.destination(0), p[2] - saved.destination(2)));
        // Phase 0 counts as a return only once phase 3 or higher has been seen, so a guard that
        // never left its point does not pass.
        returned = returned || (chased && saved.guardPhase() == 0);
        chased = chased || saved.guardPhase() >= 3;
    }
    EXPECT_TRUE(chased);
    // Past 140 it chases on only while the intruder is within the leash,
    // then turns back: what it overshoots is its braking way.
    EXPECT_LT(farthest, SavedBehaviour(s).guardLeash() + 120.0f);
    EXPECT_TRUE(returned) << "it went back toward its point";
}

TEST_F(ShipFightTest, BerserkAttacksTheLastFoundOrStandsDown) {
    const float at[3] = {0, 0, 0}, a[3] = {100, 0, 0}, b[3] = {150, 0, 0};
    S* s = fighter(0, at);
    s->switchOn(S::BERSERK, false);
    tick(3);
    tick();
    EXPECT_FALSE(s->isActionRunning(S::EXPLICIT_ATTACK)) << "nobody around";
    EXPECT_TRUE(s->isActionRunning(S::HALTING));
    unit(0, a);
    S* last = unit(1, b);
    // unit ticks while it makes each ship, so a target may have been taken already; clearing it
    // forces a fresh choice with both ships present.
    s->setTarget(Handle::dummy());
    tick();
    EXPECT_EQ(SavedBehaviour(s).target(), of(last)->getHandle()) << "the last of its group";
    EXPECT_TRUE(s->isActionRunning(S::EXPLICIT_ATTACK));
    EXPECT_TRUE(s->isActionRunning(S::CHASE));
}

TEST_F(ShipFightTest, ASpecialWeaponFiredOnceEndsItsOrderAndAHostileActIsRaised) {
    const int curse = addWeapon("zcurse", "Curse",
                                {{"weaponType", "1"},
                                 {"applicableToEnemy", "yes"},
                                 {"onEnemyEffect", "-5"},
                                 {"onFriendEffect", "-5"},
                                 {"maxRange", "900"}});
    ASSERT_GE(curse, 0);
    const float at[3] = {0, 0, 0}, there[3] = {0, 0, 100};
    S* s = fighter(0, at);
    S* enemy = unit(1, there);
    Ship* sh = shipOf(s);
    arm(sh, curse);
    Messenger* m = sim.fw().messenger;
    m->registerListener(27);
    m->registerListener(9);
    // The arguments of order 15 are the weapon index, then the target's index and id.
    order(s, 15, {curse, of(enemy)->getHandle().getIndex(), of(enemy)->getHandle().getId()});
    int hostile = 0, fired = 0;
    for (int i = 0; i < 30; ++i) {
        // Does the work of one tick by hand, because the events must be polled between flush and
        // advance. The results are cleared after each poll to keep the two counts apart, and the
        // tick count has to be raised here as well.
        TickDriver::flush();
        hostile += m->pollEvent(27);
        m->clearResultEvents();
        fired += m->pollEvent(9);
        m->clearResultEvents();
        TickDriver::advance();
        ++sim.fw().tickCount;
    }
    EXPECT_EQ(code(s), -1) << "a one-shot weapon ends its order when it fires";
    EXPECT_EQ(fired, 1);
    EXPECT_GE(hostile, 1) << "the shot, and the hit when it does damage";
    m->unregisterListener(27);
    m->unregisterListener(9);
}

TEST_F(ShipFightTest, HoldPositionReturnsToThePlaneAndTurnsInPlace) {
    const float high[3] = {0, 60, 0};
    S* s = fighter(0, high);
    s->switchOn(S::HOLD_POSITION, false);
    tick();
    EXPECT_TRUE(s->isActionRunning(S::MOVE_TO)) << "more than 10 off the plane";
    EXPECT_EQ(SavedBehaviour(s).destination(1), 0.0f);
    float p[3] = {0, 60, 0};
    // Gives the ship up to 900 ticks, 60 seconds, and stops early once it only turns; if it never
    // does, the check below fails.
    for (int i = 0; i < 900 && !s->isActionRunning(S::TURNING_ONLY); ++i)
        tick();
    position(s, p);
    EXPECT_TRUE(s->isActionRunning(S::TURNING_ONLY));
    // 10 is the same distance from the plane beyond which the ship set out, so within it there is
    // no reason to move again.
    EXPECT_LE(std::fabs(p[1]), 10.0f);
}

TEST_F(ShipFightTest, AutomaticWeaponsShootIntoACrowdAhead) {
    const int flak = addWeapon("zflak", "Flak",
                               {{"weaponType", "1"},
                                {"applicableToEnemy", "yes"},
                                {"onEnemyEffect", "5"},
                                {"maxRange", "600"},
                                {"cooldown", "1"}});
    ASSERT_GE(flak, 0);
    const float at[3] = {0, 0, 0};
    S* s = fighter(0, at, {{-1, 3}});
    std::vector<S*> crowd;
    // Six ships from -15 to 10 across and from 200 to 250 ahead, well inside the weapon's range of
    // 600.
    for (int i = 0; i < 6; ++i) {
        const float p[3] = {float(i - 3) * 5.0f, 0, 200.0f + 10.0f * float(i)};
        crowd.push_back(unit(1, p));
    }
    Ship* sh = shipOf(s);
    // fighter armed the laser too; taking it away leaves the flak as the only weapon that can
    // account for a shot.
    sh->weaponRecords[laser()].present = 0;
    arm(sh, flak);
    const int before = sh->lastFireTick;
    s->switchOn(S::FIRE_SECONDARY, false);
    tick(20);
    EXPECT_NE(sh->lastFireTick, before) << "fired at the crowd";
    EXPECT_EQ(ExactBehaviour(s).group("nearby").size(), 6u);
    // Holding fire, nothing more is fired.
    sh->holdFire = true;
    // Lets a shot already under way finish before the last fire tick is noted; from then on it
    // must stay the same for 40 ticks.
    tick(20);
    const int held = sh->lastFireTick;
    tick(40);
    EXPECT_EQ(sh->lastFireTick, held);
}

TEST_F(ShipFightTest, TwoGroupsFightAlikeTwice) {
    // One whole fight from making the ships to removing them, so the second run starts at the same
    // places without ships left from the first.
    auto run = [&]() {
        std::vector<float> trace;
        std::vector<S*> ships;
        for (int i = 0; i < 4; ++i) {
            const float a[3] = {float(i) * 40.0f, 0, 0}, b[3] = {float(i) * 40.0f, 0, 400};
            ships.push_back(fighter(0, a));
            ships.push_back(fighter(1, b));
        }
        // Taken by reference because loadInto gives a new pointer that must replace the one in the
        // list. The loop comes after all eight ships exist, since making one runs ticks, so they
        // begin to fight in the same tick.
        for (S*& s : ships) {
            s = SavedBehaviour(s).set("state", 1, S::FIRE_AT_WILL).loadInto(of(s));
            s->switchOn(S::FIRE_AT_WILL, false);
        }
        for (int t = 0; t < 150; ++t) {
            tick();
            for (S* s : ships) {
                float p[3];
                position(s, p);
                // Four values for each of eight ships over 150 ticks make 4800 floats, so a
                // difference in movement, damage or targeting shows in the tick where it begins.
                trace.insert(trace.end(),
                             {p[0], p[2], shipOf(s)->hitPoints, float(SavedBehaviour(s).targetState())});
            }
        }
        for (S* s : ships)
            of(s)->setState(Entity::DEAD);
        tick(2);
        return trace;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    // The sizes must agree before the comparison below, which reads the first run's length from
    // both.
    ASSERT_EQ(first.size(), second.size());
    // Compares bytes, so the runs must agree to the last bit and not merely closely.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

// Two ships alike write their behaviour blocks alike, but each one's block
// is in the digest: a word of either's orders, steering window, order
// bytes, fire flags or flight model changes it, and its value back gives
// the digest back.
TEST_F(ShipFightTest, TheDigestCoversEachShipsBehaviourWhereShipsAreAlike) {
    const float a[3] = {0, 0, 0}, b[3] = {0, 300, 0};
    S* one = fighter(0, a);
    S* two = fighter(0, b);
    tick();
    const uint64_t before = ExactState::digest();
    // Taking the digest twice without a tick between shows that reading it changes nothing; the
    // comparisons below rest on that.
    EXPECT_EQ(ExactState::digest(), before);
    for (S* s : {one, two}) {
        // Holds references into the living behaviour, so a write through them changes the ship
        // itself and not a copy.
        ShipScriptInside in = insideOf(s);
        Thrust_Heading* model = Thrust_Heading::of(in.flightModel);
        ASSERT_NE(model, nullptr);
        struct Word {
            const char* what;
            void* at;
            std::size_t size;
        };
        const Word words[] = {
            {"an order count", &in.orders.idleCount, sizeof in.orders.idleCount},
            {"a steering window's value", &in.flight.steerPidA.values[3], sizeof(float)},
            {"a held order's argument byte", &in.orders.held.args[7], 1},
            {"a weapon's automatic fire", &shipOf(s)->autoFire[1], sizeof(bool)},
            {"the flight model's top speed", &model->topSpeed, sizeof model->topSpeed},
        };
        for (const Word& w : words) {
            SCOPED_TRACE(w.what);
            // Room for four bytes, so a word added to the list may not be wider than that.
            uint8_t kept[4];
            std::memcpy(kept, w.at, w.size);
            // the lowest byte's lowest bit: a flag stays a flag
            *static_cast<uint8_t*>(w.at) ^= 1;
            EXPECT_NE(ExactState::digest(), before);
            // Puts the value back before the next word is tried, so each change is tested alone;
            // no tick runs in between, and nothing else can move the digest.
            std::memcpy(w.at, kept, w.size);
            EXPECT_EQ(ExactState::digest(), before);
        }
    }
}

} // namespace
