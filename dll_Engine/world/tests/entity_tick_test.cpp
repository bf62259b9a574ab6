/*
 * Checks an entity's life over the ticks: when its components are called, how it moves, and how it
 * handles messages, visibility and owners. The recording kind and brain write to one shared log,
 * and take empties it, so a comparison covers only the calls since the last take. A spawned entity
 * is new during its first tick and live afterwards, which is why the tests run one tick more than
 * the effect they look for needs.
 */
#include "WorldFixture.h"

#include "graphics/body/Body.h"
#include "platform/MessageBox.h"
#include "world/Message.h"

#include <cstring>

TEST_F(WorldTest, ComponentsAreCalledAtTheirPointsOfTheTick) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    Entity* e = spawn("ship", "a", at);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->getSpecific(), nullptr);
    ASSERT_NE(e->getAIScript(), nullptr);
    EXPECT_EQ(e->getState(), Entity::NEW);

    // New: no phase visits it; the advance that turns it live advances it.
    tick();
    EXPECT_EQ(take(), (std::vector<std::string>{"a:advance"}));
    EXPECT_EQ(e->getState(), Entity::LIVE);

    tick();
    // The kind moves and detects first, then its update runs just before the brain, and advance
    // closes the tick. The 0 in think0 is the entity's message count.
    EXPECT_EQ(take(), (std::vector<std::string>{"a:moveSpecific", "a:detect", "a:update", "a:start",
                                                "a:think0", "a:advance"}));
    // start runs once only.
    tick();
    EXPECT_EQ(take(),
              (std::vector<std::string>{"a:moveSpecific", "a:detect", "a:update", "a:think0", "a:advance"}));
}

TEST_F(WorldTest, PhasesVisitKindByKindWithSequencesLast) {
    EntityParams seq = shipParams();
    seq.type = EntityType::SEQUENCE;
    seq.bodyPath = nullptr;
    EntityParams prop = shipParams();
    prop.type = EntityType::PROP;
    addPrototype("seq", seq);
    addPrototype("prop", prop);
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    spawn("seq", "s", at);
    spawn("prop", "p", at);
    spawn("ship", "a", at);
    spawn("ship", "b", at);
    tick();
    take();
    // Runs only the behave phase, so no move or detect calls show up. The take before it has
    // dropped the advance calls of the first tick.
    world->flushBehave();
    // Types decide the order, not spawning: s was spawned first and comes last. Within one type, a
    // and b keep the order in which they were spawned.
    EXPECT_EQ(take(), (std::vector<std::string>{"a:update", "a:start", "a:think0", "b:update", "b:start",
                                                "b:think0", "p:update", "p:start", "p:think0", "s:update",
                                                "s:start", "s:think0"}));
}

TEST_F(WorldTest, BudgetSpreadsPhasesOverFramesAndEachEntityRunsOncePerTick) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    for (int i = 0; i < 25; ++i)
        spawn("ship", ("e" + std::to_string(i)).c_str(), at);
    tick();
    take();
    // No time at all: the first ten entities move, then the phase stops.
    world->update(0.0);
    world->update(-1.0);
    // Neither update had any time to spend, and the log shows that no component ran.
    EXPECT_TRUE(take().empty());
    world->flush();
    std::vector<std::string> seen = take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "e7:moveSpecific"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "e24:update"), 1);
    // Five calls for each of the 25 entities: moveSpecific, detect, update, start and think. flush
    // finishes the phases but does not advance, so no advance call is counted.
    EXPECT_EQ(seen.size(), 25u * 5);
}

TEST_F(WorldTest, RefusedComponentOrBodyLeavesNoEntity) {
    // A null brain means that none is wanted, while an unknown class name is a failure. Each row
    // has one bad part, so a refusal can be traced to it.
    struct Case {
        const char* what;
        const char* specific;
        const char* brain;
        const char* body;
    } cases[] = {
        {"kind refuses", "RefusingKind", nullptr, "../data/bodies/ship"},
        {"unknown kind", "NoSuchKind", nullptr, "../data/bodies/ship"},
        {"unknown brain", "RecordingKind", "NoSuchBrain", "../data/bodies/ship"},
        {"body missing", "RecordingKind", nullptr, "../data/bodies/none"},
        {"body broken", "RecordingKind", nullptr, "../data/bodies/broken"},
    };
    for (const Case& c : cases) {
        EntityParams p = shipParams();
        p.specificClass = c.specific;
        p.aiScriptClass = c.brain;
        p.bodyPath = c.body;
        // The free id is noted before the call and looked up afterwards, to see that the failed
        // entity left nothing there.
        const int freeBefore = world->getFreeId();
        EXPECT_EQ(world->createEntity(&p, nullptr), nullptr) << c.what;
        EXPECT_EQ(world->getEntity(freeBefore), nullptr) << c.what;
        // Holds only because this test has made no other entity so far.
        EXPECT_EQ(Entity::recycler.getAlive(), 0) << c.what;
    }
    EntityParams good = shipParams();
    Entity* e = world->createEntity(&good, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->hasBody());
}

TEST_F(WorldTest, DefaultMotionIntegratesVelocityAndRotation) {
    addPrototype("ship", shipParams());
    const float at[3] = {1, 2, 3}, v[3] = {15, 0, -30};
    Entity* e = spawn("ship", "a", at, v);
    ASSERT_NE(e, nullptr);
    float p[3];
    e->getPosition(p, 1);
    EXPECT_FLOAT_EQ(p[0], 1);
    for (int i = 0; i < 3; ++i)
        tick();
    // One tick is 1/15 s; the first tick only turned it live.
    e->getPosition(p, 1);
    // Three ticks give two moves: x = 1 + 2 x 15/15 = 3 and z = 3 - 2 x 30/15 = -1.
    EXPECT_NEAR(p[0], 3, 1e-4);
    EXPECT_NEAR(p[1], 2, 1e-4);
    EXPECT_NEAR(p[2], -1, 1e-4);
    float next[3];
    e->getPosition(next, 2);
    // Bodiless queries leave their output alone.
    EntityParams bodiless = shipParams();
    bodiless.bodyPath = nullptr;
    Entity* b = world->createEntity(&bodiless, nullptr);
    float untouched[3] = {7, 7, 7};
    b->getPosition(untouched, 1);
    e->getPosition(untouched, 3);
    // Neither the entity without a body nor the state index 3 writes to the output, so the 7
    // stays.
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(b->getOrientation(1), nullptr);
}

TEST_F(WorldTest, DeadTrajectoryLinkFallsBackToOwnMotion) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0}, v[3] = {15, 0, 0};
    Entity* path = spawn("ship", "path", at);
    Entity* e = spawn("ship", "a", at, v);
    // Static, because the hook is a lambda without captures. It is set to 0 separately, since the
    // initializer runs only once even if the test is repeated in the same process.
    static int placed = 0;
    placed = 0;
    Entity::followTrajectory = [](Entity*, Entity*, const float*, const Quaternion&) { ++placed; };
    e->setTrajectory(path->getHandle(), nullptr);
    tick();
    tick();
    // The hook ran once in two ticks, as the first only turned the entity live.
    EXPECT_EQ(placed, 1);
    float before[3];
    e->getPosition(before, 1);
    path->setState(Entity::DEAD);
    tick();
    tick();
    Entity::followTrajectory = nullptr;
    // In the first of these ticks the dead path still counts, and the hook runs once more. In the
    // second it is gone, and the entity moves by its own velocity.
    EXPECT_EQ(placed, 2);
    float after[3];
    e->getPosition(after, 1);
    // One tick of own motion: 15/15 = 1. The hook itself only counts and moves nothing.
    EXPECT_NEAR(after[0] - before[0], 1, 1e-4);
}

TEST_F(WorldTest, MessagesOfEqualTickNewestFirstAndClearedUpToNow) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    Entity* e = spawn("ship", "a", at);
    fw->tickCount = 10;
    auto msg = [](int type, int tickNo) { return new Message(Handle(), type, tickNo, nullptr, 0); };
    e->receiveMessage(msg(1, 12));
    e->receiveMessage(msg(2, 10));
    e->receiveMessage(msg(3, 12));
    e->receiveMessage(msg(4, 9));
    e->receiveMessage(msg(5, 11));
    std::vector<int> order;
    for (Message* m = e->getMessages(); m; m = m->next)
        order.push_back(m->type);
    // Sorted by tick: 9, 10, 11, 12, 12. Types 1 and 3 share tick 12, and 3 stands first because
    // it came later.
    EXPECT_EQ(order, (std::vector<int>{4, 2, 5, 3, 1}));
    // The argument is how many ticks to look ahead of now, which is 10. 0 counts tick 10 alone, 1
    // adds tick 11, and 5 takes in both messages of tick 12. The overdue one of tick 9 is not
    // counted.
    EXPECT_EQ(e->getNumMessages(0), 1);
    EXPECT_EQ(e->getNumMessages(1), 2);
    EXPECT_EQ(e->getNumMessages(5), 4);
    // Removes the messages of ticks 9 and 10, so the current tick is included and later ones stay.
    e->clearMessages();
    order.clear();
    for (Message* m = e->getMessages(); m; m = m->next)
        order.push_back(m->type);
    EXPECT_EQ(order, (std::vector<int>{5, 3, 1}));
    EXPECT_EQ(e->getMessageCount(), 3);

    EntityParams deaf = shipParams();
    deaf.acceptsMessages = false;
    Entity* d = world->createEntity(&deaf, nullptr);
    // Counted before the message is made. receiveMessage takes it over even when the entity
    // accepts none, so the number must be the same afterwards.
    const int alive = Message::recycler.getAlive();
    d->receiveMessage(msg(1, 10));
    EXPECT_EQ(d->getMessages(), nullptr);
    EXPECT_EQ(Message::recycler.getAlive(), alive);
}

TEST_F(WorldTest, VisibilityPerPlayerAndOutOfRangePlayers) {
    EntityParams p = shipParams();
    Entity* e = world->createEntity(&p, nullptr);
    for (int player : {0, 7, 255})
        EXPECT_EQ(e->getVisibility(player), 1.0f);
    e->setVisibility(7, 0.25f);
    // Players run from 0 to 255. Setting -1 or 256 changes nothing, and reading them gives 0.
    e->setVisibility(-1, 0.5f);
    e->setVisibility(256, 0.5f);
    EXPECT_EQ(e->getVisibility(7), 0.25f);
    EXPECT_EQ(e->getVisibility(6), 1.0f);
    EXPECT_EQ(e->getVisibility(8), 1.0f);
    EXPECT_EQ(e->getVisibility(-1), 0.0f);
    EXPECT_EQ(e->getVisibility(256), 0.0f);
    // Instances keep their prototype's visibility.
    addPrototype("ship", shipParams());
    Entity* proto = world->getPrototype("ship", false);
    // Set before the spawn, since the instance takes over the values its prototype has at that
    // time.
    proto->setVisibility(3, 0.0f);
    const float at[3] = {0, 0, 0};
    Entity* i = spawn("ship", "a", at);
    EXPECT_EQ(i->getVisibility(3), 0.0f);
    EXPECT_EQ(i->getVisibility(4), 1.0f);
}

TEST_F(WorldTest, OwnerChangeStampsTheTickAndRaisesGoalsEventOnce) {
    EntityParams p = shipParams();
    Entity* e = world->createEntity(&p, nullptr);
    fw->tickCount = 5;
    // Setting the player it already has is no change: the stamp stays 0 although the tick is 5.
    e->setPlayer(p.player);
    EXPECT_EQ(e->getLastOwnerChangeTick(), 0);
    tick();
    EXPECT_EQ(fw->messenger->getQueuedCount(76), 0);
    e->setPlayer(3);
    // The tick above raised the count from 5 to 6, and the stamp is the tick of the change.
    EXPECT_EQ(e->getLastOwnerChangeTick(), 6);
    // The tick is run here in separate steps, so that the event can be seen in the queue before
    // the messenger advances and delivers it.
    world->flush();
    world->advance();
    EXPECT_EQ(fw->messenger->getQueuedCount(76), 1);
    fw->messenger->advance();
    ++fw->tickCount;
    EXPECT_EQ(fw->messenger->pollEvent(76), 1);
    tick();
    // One change raises one event; the following tick adds no second.
    EXPECT_EQ(fw->messenger->getQueuedCount(76), 0);
}

namespace {
// Answers its realm as the initInstance result.
class PickyKind : public RecordingKind {
public:
    using RecordingKind::RecordingKind;
    // Needed because the inherited clone would make a plain RecordingKind, and the spawned
    // instance would lose the initInstance below.
    SpecificEntity* clone(Entity* e) override { return new PickyKind(e); }
    int initInstance(const TextBuffer*) override { return entity->getRealm(); }
    static void* create(void* p) { return new PickyKind(static_cast<SpecificParams*>(p)->entity); }
};

// Static for the same reason as the counter above: the handler captures nothing.
std::vector<std::string>& boxes() {
    static std::vector<std::string> b;
    return b;
}
} // namespace

TEST_F(WorldTest, RejectedInstanceParametersAreReportedAndTheInstanceStays) {
    ObjectFactory::instance()->registerClass("PickyKind", "SpecificEntity", &PickyKind::create);
    const platform::MessageBoxHandler old =
        platform::setMessageBoxHandler([](const char* text, const char* caption, int) {
            boxes().push_back(std::string(caption) + ": " + text);
            return 1;
        });
    boxes().clear();
    // The realm carries the wanted result into initInstance. Adding 2 keeps the minus sign out of
    // the prototype names: picky1, picky0, picky2 and picky5.
    for (int result : {-1, -2, 0, 3}) {
        EntityParams p = shipParams();
        p.specificClass = "PickyKind";
        p.realm = result;
        const std::string name = "picky" + std::to_string(result + 2);
        addPrototype(name, p);
        const float at[3] = {0, 0, 0};
        EXPECT_NE(spawn(name.c_str(), ("i" + std::to_string(result)).c_str(), at), nullptr) << result;
    }
    // The handler is shared by the whole process, so the old one is put back before the results
    // are compared.
    platform::setMessageBoxHandler(old);
    // Results 0 and 3 are reported while -1 and -2 pass silently, and spawn returned an entity in
    // all four cases.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Error spawning entity: Couldn't initialize instance i0",
                                                 "Error spawning entity: Couldn't initialize instance i3"}));
}
