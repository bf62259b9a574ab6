/*
 * Tests the list of world signals that the GUI shows, run against a real world with ships. Signals
 * arrive by a direct call or through two static hooks that entities call when an objective effect
 * is added or removed. Each update ages timed signals by the elapsed seconds and moves objective
 * signals to where their entity now is. The event object is a singleton bound to one world, so it
 * has to be bound before use and unbound before that world goes.
 */
#include "world/tests/WorldFixture.h"

#include "graphics/Effect.h"
#include "gui/MGameEvent.h"

namespace {

using MsGUI::MGameEvent;
using MsGUI::MGameSignal;

// An effect that carries the objective flag, as the world's definitions set it.
class ObjectiveEffect : public Effect {
public:
    explicit ObjectiveEffect(int n) {
        objective = true;
        number = n;
    }
};

// The order matters: the world exists before the event list is bound to it, and the list is
// unbound and the hooks are removed before the base class takes the world down. Otherwise the
// singleton would keep a pointer into a finished test.
class GameEventTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MGameEvent::InstallEntityHooks();
        events()->Initialize(world);
    }
    void TearDown() override {
        events()->Initialize(nullptr);
        MGameEvent::RemoveEntityHooks();
        WorldTest::TearDown();
    }
    static MGameEvent* events() { return MGameEvent::Instance(); }
    static std::vector<MGameSignal>& list() { return *events()->GetAllEvents(); }
    // A ship at (x, 0, z) moving along x by vx a second (one unit a tick
    // at 15).
    Entity* shipAt(float x, float z, float vx = 0) {
        // The prototype is added once, so a test can spawn several ships from it.
        if (prototypes().empty())
            addPrototype("ship", shipParams());
        const float at[3] = {x, 0, z}, v[3] = {vx, 0, 0};
        Entity* e = spawn("ship", "s", at, v);
        tick();
        return e;
    }
};

TEST_F(GameEventTest, PlaceholderGoesAtTheFirstUpdateAndTimedSignalsExpireByDt) {
    // Initialize leaves one placeholder entry with objective -1, which the first update drops even
    // when no time passes. That is why other tests call UpdateGameEvents(0) before they count
    // entries.
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].objective, -1);
    EXPECT_EQ(list()[0].position.x, 0.0f);
    events()->UpdateGameEvents(0);
    EXPECT_TRUE(list().empty());

    events()->AddEvent(MMath::MVector3(1, 0, 2), MsGUI::MSIGNAL_TIMED, 15.0f, Handle(), -1);
    events()->AddEvent(MMath::MVector3(3, 0, 4), MsGUI::MSIGNAL_TIMED, 1.0f, Handle(), -1);
    for (int i = 0; i < 149; ++i)
        events()->UpdateGameEvents(0.1f);
    ASSERT_EQ(list().size(), 1u) << "the short one went, the long one is still there after 14.9 s";
    EXPECT_EQ(list()[0].position.z, 2.0f);
    // The 149 steps add up to about 14.9 seconds; a last step of 0.2 passes 15 with room for the
    // rounding error of the summed floats.
    events()->UpdateGameEvents(0.2f);
    EXPECT_TRUE(list().empty());
}

TEST_F(GameEventTest, ObjectiveSignalsFollowTheirEntityThroughTheHooks) {
    Entity* ship = shipAt(10, 20, 15);
    events()->UpdateGameEvents(0);
    int number = ship->addEffect(new ObjectiveEffect(0));
    ASSERT_EQ(list().size(), 1u) << "the entity's hook added it";
    // A copy, not a reference, because the updates below change the list while the first position
    // is still needed for comparison.
    MGameSignal s = list()[0];
    EXPECT_EQ(s.kind, MsGUI::MSIGNAL_OBJECTIVE);
    EXPECT_EQ(s.objective, number);
    float p[3];
    ship->getPosition(p, 1);
    EXPECT_EQ(s.position.x, p[0]);
    EXPECT_EQ(s.position.z, 20.0f);

    for (int i = 0; i < 5; ++i)
        tick();
    events()->UpdateGameEvents(100.0f);
    ASSERT_EQ(list().size(), 1u) << "objective signals never expire";
    ship->getPosition(p, 1);
    // At 15 units a second and 15 ticks a second, five ticks move the ship by 5.
    EXPECT_NEAR(list()[0].position.x, s.position.x + 5, 1e-3);
    EXPECT_EQ(list()[0].position.x, p[0]);
    EXPECT_LT(list()[0].lifetime, 0.0f);

    // A dead entity's effects take their signals away; one added by hand
    // stays where it was.
    const float last = list()[0].position.x;
    // Number 100 belongs to no effect on the ship, so nothing removes this signal when the ship's
    // effects go.
    events()->AddEvent(list()[0].position, MsGUI::MSIGNAL_OBJECTIVE, 0.0f, s.entity, 100);
    ship->setState(Entity::DEAD);
    for (int i = 0; i < 3; ++i)
        tick();
    // The test is meaningful only once the handle has stopped resolving; the update then has no
    // entity to follow and leaves the position alone.
    ASSERT_EQ(world->getEntity(s.entity), nullptr);
    events()->UpdateGameEvents(0.1f);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].objective, 100);
    EXPECT_EQ(list()[0].position.x, last);
    events()->AddObjectiveEvent(s.entity, 8);
    EXPECT_EQ(list().size(), 1u) << "a handle that no longer resolves adds nothing";
}

TEST_F(GameEventTest, RemovalTakesTheFirstMatchAndTheEffectsLeavingCallsIt) {
    Entity* a = shipAt(1, 1);
    Entity* b = shipAt(2, 2);
    events()->UpdateGameEvents(0);
    events()->AddObjectiveEvent(a->getHandle(), 3);
    events()->AddObjectiveEvent(b->getHandle(), 3);
    // Both signals carry number 3. The one for the ship at x = 1 was added first and goes; the one
    // at x = 2 stays.
    events()->RemoveObjectiveEvent(3);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].position.x, 2.0f);
    events()->RemoveObjectiveEvent(99);
    EXPECT_EQ(list().size(), 1u);

    int n = a->addEffect(new ObjectiveEffect(4));
    EXPECT_EQ(list().size(), 2u);
    a->removeEffect(n);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].objective, 3);
}

TEST_F(GameEventTest, WithoutAWorldNothingIsAddedAndNothingMoves) {
    Entity* ship = shipAt(5, 5, 15);
    events()->UpdateGameEvents(0);
    events()->AddObjectiveEvent(ship->getHandle(), 1);
    ASSERT_EQ(list().size(), 1u);
    // Play ends: the binding goes with a fresh list.
    events()->Initialize(nullptr);
    events()->UpdateGameEvents(0);
    events()->AddObjectiveEvent(ship->getHandle(), 2);
    ship->addEffect(new ObjectiveEffect(9));
    // With no world bound, neither a direct call nor the entity's hook can add an objective
    // signal.
    EXPECT_TRUE(list().empty());
    // AddEvent is given its position, so it works without a world, while AddObjectiveEvent has to
    // look the entity up.
    events()->AddEvent(MMath::MVector3(4, 0, 4), MsGUI::MSIGNAL_OBJECTIVE, 0.0f, ship->getHandle(), 5);
    tick();
    tick();
    events()->UpdateGameEvents(1.0f);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].position.x, 4.0f) << "no world: the signal stays";
}

TEST(GameEventHooks, InstalledAndClearedWithoutTouchingOthers) {
    MGameEvent::InstallEntityHooks();
    EXPECT_NE(Entity::addObjectiveSignal, nullptr);
    EXPECT_NE(Entity::removeObjectiveSignal, nullptr);
    MGameEvent::RemoveEntityHooks();
    EXPECT_EQ(Entity::addObjectiveSignal, nullptr);
    EXPECT_EQ(Entity::removeObjectiveSignal, nullptr);
    // A lambda without captures converts to the plain function pointer that the hook holds.
    auto other = [](int) {};
    Entity::removeObjectiveSignal = other;
    MGameEvent::RemoveEntityHooks();
    EXPECT_NE(Entity::removeObjectiveSignal, nullptr) << "another's hook stays";
    // The hook is a static member, so it is put back to null for the tests that follow.
    Entity::removeObjectiveSignal = nullptr;
}

} // namespace
