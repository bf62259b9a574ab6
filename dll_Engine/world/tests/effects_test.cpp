/*
 * Checks what an entity does with the things attached to it: effects, the body's graphics and
 * sounds. The effect used here counts the calls it gets and reports its own deletion through a
 * counter that belongs to the test, so ownership can be checked after the effect is gone.
 */
#include "WorldFixture.h"

#include "sound/SilentSoundManager.h"
#include "graphics/Effect.h"
#include "graphics/body/Body.h"

namespace {
// An effect that finishes after a number of steps and counts its deletions.
class CountdownEffect : public Effect {
public:
    // moves is the number of simulate calls until the effect is finished; 1 finishes in the first.
    // The counter must outlive the effect, whose destructor writes to it.
    CountdownEffect(int moves, int* deleted) : left(moves), deleted(deleted) {}
    ~CountdownEffect() override { ++*deleted; }
    void simulate() override {
        if (--left <= 0)
            state = FINISHED;
    }
    void move() override { ++moved; }
    void advance() override { ++advanced; }
    // Only notes the request and leaves the state alone, so the entity still holds the effect
    // after shutDownAllEffects.
    void shutDown() override { shutDownAsked = true; }
    int left;
    int* deleted;
    int moved = 0;
    int advanced = 0;
    bool shutDownAsked = false;
};

// Static, because the hooks that fill it are lambdas without captures and could not reach a local
// list.
std::vector<int>& signals() {
    static std::vector<int> s;
    return s;
}
} // namespace

TEST_F(WorldTest, EffectsAreNumberedSteppedAndDeletedWhenFinished) {
    EntityParams p = shipParams();
    Entity* e = world->createEntity(&p, nullptr);
    tick();
    int deleted = 0;
    CountdownEffect* shortOne = new CountdownEffect(1, &deleted);
    CountdownEffect* longOne = new CountdownEffect(100, &deleted);
    EXPECT_EQ(e->addEffect(shortOne), 0);
    EXPECT_EQ(e->addEffect(longOne), 1);
    EXPECT_EQ(shortOne->owner, e);
    EXPECT_EQ(e->getEffect(1), longOne);
    EXPECT_EQ(e->getEffect(2), nullptr);
    tick();
    // The short one finished in its rules' step and is gone before the
    // presentation's.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(e->getEffects().getSize(), 1);
    EXPECT_EQ(longOne->moved, 1);
    EXPECT_EQ(longOne->advanced, 1);
    e->shutDownAllEffects();
    EXPECT_TRUE(longOne->shutDownAsked);
    EXPECT_EQ(e->getEffects().getSize(), 1);
    // The argument is the number given by addEffect, not a place in the list: one effect is left,
    // and it is still number 1.
    e->removeEffect(1);
    EXPECT_EQ(deleted, 2);
    // Numbers are not used again: 0 and 1 are both gone, yet the next is 2.
    EXPECT_EQ(e->addEffect(new CountdownEffect(5, &deleted)), 2);
    e->setState(Entity::DEAD);
    tick();
    EXPECT_EQ(deleted, 3);
}

TEST_F(WorldTest, ObjectiveEffectsSignalTheInterface) {
    signals().clear();
    Entity::addObjectiveSignal = [](const Handle&, int n) { signals().push_back(n); };
    // Removals are stored as -1 - n so that they differ from additions even for number 0; removing
    // 1 gives -2.
    Entity::removeObjectiveSignal = [](int n) { signals().push_back(-1 - n); };
    EntityParams p = shipParams();
    Entity* e = world->createEntity(&p, nullptr);
    int deleted = 0;
    CountdownEffect* plain = new CountdownEffect(10, &deleted);
    CountdownEffect* objective = new CountdownEffect(10, &deleted);
    objective->objective = true;
    e->addEffect(plain);
    e->addEffect(objective);
    e->removeAllEffects();
    fw->editMode = true;
    CountdownEffect* edited = new CountdownEffect(10, &deleted);
    edited->objective = true;
    e->addEffect(edited);
    e->removeAllEffects();
    fw->editMode = false;
    // The hooks are static and would otherwise outlast this test.
    Entity::addObjectiveSignal = nullptr;
    Entity::removeObjectiveSignal = nullptr;
    // Only the objective effect, number 1, signals. The plain one sends nothing, nor does an
    // objective effect in edit mode.
    EXPECT_EQ(signals(), (std::vector<int>{1, -2}));
    EXPECT_EQ(deleted, 3);
}

TEST_F(WorldTest, CloneLoadsThePrototypesGraphicsFirst) {
    addPrototype("ship", shipParams());
    Entity* proto = world->getPrototype("ship", false);
    ASSERT_TRUE(proto->hasBody());
    EXPECT_FALSE(proto->getBody()->isGraphicsLoaded());
    const float at[3] = {0, 0, 0};
    Entity* e = spawn("ship", "a", at);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(proto->getBody()->isGraphicsLoaded());
    // The instance has a body of its own, although spawning it loaded the prototype's graphics.
    EXPECT_NE(e->getBody(), proto->getBody());
}

TEST_F(WorldTest, SoundsFollowTheEntityUntilTheyEnd) {
    SilentSoundManager sounds;
    fw->soundManager = &sounds;
    const float at[3] = {5, 6, 7}, v[3] = {15, 0, 0};
    EntityParams p = shipParams();
    p.position = at;
    p.velocity = v;
    Entity* e = world->createEntity(&p, nullptr);
    const int boom = sounds.getPrototype("boom", 1);
    ASSERT_GE(boom, 0);
    const Handle h = e->playSound(boom);
    const Handle other = e->playSound(boom);
    ASSERT_FALSE(h.isDummy());
    EXPECT_EQ(e->getSounds().getSize(), 2);
    tick();
    tick();
    // Still playing: it sits where the entity is now.
    ASSERT_EQ(e->getSounds().getSize(), 2);
    float now[3];
    e->getPosition(now, 1);
    ASSERT_NE(sounds.getPosition(h), nullptr);
    EXPECT_FLOAT_EQ(sounds.getPosition(h)[0], now[0]);
    // Stopping takes effect at once, without a tick, and leaves the other sound from the same
    // prototype alone.
    e->stopSound(other);
    EXPECT_EQ(e->getSounds().getSize(), 1);
    // Ended: the entity lets go of it at its next advance.
    sounds.advance();
    sounds.advance();
    tick();
    EXPECT_EQ(e->getSounds().getSize(), 0);
    EXPECT_TRUE(e->playSound(9999).isDummy());
    // The entity goes while the manager still exists; the framework's pointer is then cleared
    // because the manager is a local.
    e->setState(Entity::DEAD);
    tick();
    fw->soundManager = nullptr;
}
