// Quakers, props and effect carriers: a quaker grows and ends, a prop
// animates and fires on its third update, a carrier fires, stops and
// restarts; the prop's animations leave the simulation's generator alone.
#include "SceneryFixture.h"

#include "GraphicsFixtures.h"
#include "entities/EffectEntity.h"
#include "entities/Prop.h"
#include "entities/Quaker.h"
#include "foundation/Random.h"
#include "graphics/AnimationController.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/meshanim/AnimationLoader.h"
#include "world/TagLink.h"

#include <string>
#include <vector>

namespace {

using namespace scenery;

// Fixture for scenery driven one update at a time. Effects are checked partly by the quakers they
// spawn, so quakers() is read before and after a firing and the difference compared.
class ScenerySmallTest : public SceneryTest {
protected:
    // The loader is a static member and outlives a test, so it is emptied here; otherwise
    // animations loaded from one test's files could be found by the next.
    ~ScenerySmallTest() override { AnimationController::loader.clear(); }
    // Counts the quakers still alive. New entities are admitted first, so that a quaker spawned by
    // an effect in the update just made is included, and DEAD ones still in the world's list are
    // passed over.
    int quakers() {
        world->admitNewEntities();
        int n = 0;
        // The iterator is an open slot of the world, known by this number, and has to be closed
        // again after the loop.
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it))
            if (Quaker::of(e) && e->getState() != Entity::DEAD)
                ++n;
        world->closeIterator(it);
        return n;
    }
    // A graphics object with two mesh animations of its own.
    GraphicsObject* animated() {
        const std::vector<ManimAttribute> decl = {{0, 3, 512}, {2, 3, 512}};
        // One key frame: three vertices of six floats, position then normal, matching the mesh
        // written below. k shifts each x, so key(1) is the whole triangle moved one unit along x.
        auto key = [](float k) {
            return std::vector<float>{0 + k, 0, 0, 0, 1, 0, 1 + k, 0, 0, 0, 1, 0, 0 + k, 2, 0, 0, 1, 0};
        };
        write("data/m/organ.geomb",
              makeGeomb(3, {{"pos", {0, 0, 0, 1, 0, 0, 0, 2, 0}}, {"nrml", {0, 1, 0, 0, 1, 0, 0, 1, 0}}},
                        {0, 1, 2}));
        // The two animations are mirror images over 0.2 s: this one goes from key(0) to key(1),
        // the next from key(1) back to key(0).
        write("data/m/organ_open.manim", makeManim("organ", 7, 3, decl, {0, 0.2f}, {key(0), key(1)}));
        write("data/m/organ_shut.manim", makeManim("organ", 7, 3, decl, {0, 0.2f}, {key(1), key(0)}));
        // The mesh is named with the leading "../" that create() also takes, while write() gets
        // the same path without it.
        write("data/m/organ.gobj", "gobj 11\norgan\n0 0 0 1 1 1\n\t../data/m/organ.geomb\n0 0 0 1\n1 1 1 "
                                   "1\n0 0 0 1\n0 0 0 1\n34\nnone\n0\n");
        return GraphicsObject::create("../data/m/organ.gobj");
    }
};

// Drives the quaker by calling update() directly, then checks that its instance lines survive a
// round trip and that a bad line changes nothing.
TEST_F(ScenerySmallTest, AQuakerGrowsOverItsLifetimeAndEnds) {
    TextBuffer in = lines({"strength 2", "radius 100", "scaling 50"});
    Entity* e = spawn("quaker", &in);
    Quaker* q = Quaker::of(e);
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(q->lifetime, 3.0f) << "set files carry no lifetime";
    EXPECT_TRUE(world->getPrototype("quaker", false)->isPrototypePinned());
    int ticks = 0;
    // The limit of 100 ends the loop if the quaker fails to die, so the test fails on the tick
    // count instead of hanging.
    while (e->getState() != Entity::DEAD && ticks < 100) {
        q->update();
        ++ticks;
    }
    // 45 ticks of 1/15 s, or one more where the sum of the steps falls short of 3
    EXPECT_GE(ticks, 45);
    EXPECT_LE(ticks, 46);
    EXPECT_GE(q->age, 3.0f);
    // The radius grows by scaling units a second from its start value: 45 ticks give 100 + 50 * 3
    // = 250, 46 give about 253.3.
    EXPECT_NEAR(q->radius, 100.0f + 50.0f * float(ticks) / 15.0f, 0.01f);

    TextBuffer out;
    q->formInstanceParams(&out);
    ASSERT_EQ(out.getNumLines(), 3);
    EXPECT_STREQ(out.getLine(0), "strength                  2.000000");
    // A clone takes over the running age, and initInstance sets it back to 0, so a copy of an old
    // quaker still gets a full lifetime.
    Quaker* copy = static_cast<Quaker*>(q->clone(e));
    EXPECT_FLOAT_EQ(copy->age, q->age);
    EXPECT_EQ(copy->initInstance(&out), -1);
    EXPECT_FLOAT_EQ(copy->age, 0.0f);
    // The third key is "scale" where "scaling" is expected. The result is the index of the failing
    // line, 2, while -1 means all lines were read. The good "strength 9" before it is not kept
    // either.
    TextBuffer bad = lines({"strength 9", "radius 1", "scale 3"});
    EXPECT_EQ(copy->initInstance(&bad), 2);
    EXPECT_FLOAT_EQ(copy->strength, 2.0f) << "nothing stored";
    delete copy;
}

// The delay starts at 3 and drops with each update; the effect fires when it runs out, and -1
// afterwards means that no firing is pending.
TEST_F(ScenerySmallTest, APropTagsItsOrgansAndFiresOnItsThirdUpdate) {
    Entity* e = spawn("altar");
    Prop* p = Prop::of(e);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->effect.effectIndex, effectIndex("prop/altar_smoke"));
    ASSERT_EQ(e->getTagLinkCount(), 2);
    EXPECT_EQ(e->getTagLink(0)->tagSet, int(Prop::VALVE_TAG));
    EXPECT_EQ(e->getTagLink(1)->tagSet, int(Prop::ALTAR_SMOKE_TAG));
    EXPECT_EQ(p->fireDelay, 3);
    const int before = quakers();
    p->update();
    p->update();
    EXPECT_FALSE(p->effect.isRunning());
    p->update();
    EXPECT_TRUE(p->effect.isRunning());
    EXPECT_EQ(p->fireDelay, -1);
    EXPECT_EQ(quakers(), before + 1) << "the smoke's swell";
    // Starting while a batch is running adds nothing, so repeated calls cannot pile up effects.
    p->startEffect(nullptr, -1, nullptr);
    EXPECT_EQ(p->effect.running.size(), 1u) << "one batch at a time";
    p->stopEffects();
    EXPECT_FALSE(p->effect.isRunning());

    // without "effectFile" a prop never fires
    Entity* plain = define("plain_prop", "8192\n1\n1.0\nno\n0\nProp\nnone\nglobal altar\nnone none\n");
    ASSERT_NE(plain, nullptr);
    Prop* q = Prop::of(plain);
    EXPECT_EQ(q->effect.effectIndex, -1);
    q->initInstance(nullptr);
    // Five updates go past the three that a prop with an effect needs, so a firing would have
    // shown by now.
    for (int i = 0; i < 5; ++i)
        q->update();
    EXPECT_FALSE(q->effect.isRunning());
    plain->setState(Entity::DEAD);
    delete plain;
}

// The scene advances a mesh animation only where it draws the prop, so a
// machine that draws and one that does not must still draw the same
// numbers of the simulation's generator.
TEST_F(ScenerySmallTest, APropsAnimationsDrawFromAGeneratorOfTheirOwn) {
    Entity* e = spawn("altar");
    Prop* p = Prop::of(e);
    GraphicsObject* g = animated();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->hasAnimCtrl());
    ASSERT_EQ(g->getAnimCtrl()->getNumAnimations(), 2);
    e->getBody()->addGraphicsObject(g);
    // The graphics object was attached after the spawn, so initInstance runs once more to let the
    // prop find its animations and start one.
    p->initInstance(nullptr);
    AnimationController* c = g->getAnimCtrl();
    EXPECT_EQ(c->getState(), AnimationController::PLAYING) << "placed, it starts an animation";
    // Both generators count their draws. Comparing the counts around the loop shows which of them
    // the prop used, without depending on the numbers drawn.
    const int32_t simulation = sim.fw().random->getUsage();
    const int32_t own = Prop::animationRandom().getUsage();
    bool restarted = false;
    for (int t = 0; t < 400; ++t) {
        // update() is called by hand here, so the clock has to be moved by hand as well.
        sim.fw().tickCount += 1;
        g->update(); // the scene drawing it
        p->update();
        // The first animation lasts 0.2 s, about three ticks of 1/15 s, so one still playing after
        // t = 10 must be a later one. The next start is left to chance, hence the long loop.
        restarted |= c->getState() == AnimationController::PLAYING && t > 10;
    }
    EXPECT_TRUE(restarted) << "an ended animation is followed by another now and then";
    EXPECT_GT(Prop::animationRandom().getUsage(), own);
    EXPECT_EQ(sim.fw().random->getUsage(), simulation);
}

// Follows one carrier through firing, stopping and restarting, then checks that it writes back the
// line it was made from.
TEST_F(ScenerySmallTest, ACarrierFiresStopsAndRestarts) {
    const int beacon = effectValue("prop/beacon");
    ASSERT_GE(beacon, 0);
    const std::string line = std::to_string(beacon) + " //prop/beacon";
    TextBuffer in = lines({line.c_str()});
    Entity* e = spawn("effect_carrier", &in);
    EffectEntity* c = EffectEntity::of(e);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->effectValue, beacon);
    EXPECT_EQ(c->fireDelay, 3);
    const int before = quakers();
    c->update();
    c->update();
    EXPECT_FALSE(c->records[0].active);
    c->update();
    EXPECT_TRUE(c->records[0].active);
    EXPECT_EQ(c->records[0].eventMask, 1) << "the entries' own mask";
    EXPECT_EQ(quakers(), before + 1);
    c->stopEffects();
    EXPECT_FALSE(c->records[0].active);
    // A restart sets the delay back to 3 and does not fire at once, so the effect returns on the
    // third update, as after a spawn.
    c->restartEffects();
    EXPECT_EQ(c->fireDelay, 3);
    for (int i = 0; i < 3; ++i)
        c->update();
    EXPECT_TRUE(c->records[0].active) << "fired again three updates later";

    TextBuffer out;
    c->formInstanceParams(&out);
    ASSERT_EQ(out.getNumLines(), 1);
    EXPECT_EQ(std::string(out.getLine(0)), line);

    // a carrier without an effect does nothing when restarted
    EffectEntity* none = EffectEntity::of(spawn("effect_carrier"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->effectValue, -1);
    // With effectValue -1 there is nothing to fire, so the delay stays at -1 and later updates
    // stay idle.
    none->restartEffects();
    EXPECT_EQ(none->fireDelay, -1);
    TextBuffer empty;
    none->formInstanceParams(&empty);
    // Even without an effect one line is written, an empty one, which initInstance accepts as a
    // blank line.
    ASSERT_EQ(empty.getNumLines(), 1);
    EXPECT_STREQ(empty.getLine(0), "");
}

TEST_F(ScenerySmallTest, CarrierLinesSelectAnElementByItsValue) {
    EffectEntity* proto = EffectEntity::of(world->getPrototype("effect_carrier", false));
    ASSERT_NE(proto, nullptr);
    // a value that no effect definition has
    const int KEPT = 424242;
    const int beacon = effectValue("prop/beacon");
    const std::string valued = std::to_string(beacon) + " // a comment";
    struct Case {
        TextBuffer in;
        int result;
        int value;
    } cases[] = {{lines({valued.c_str()}), -1, beacon},
                 {lines({"99999 //nothing"}), 0, -1},
                 {lines({"   "}), -1, KEPT}, // a blank line keeps the prototype's effect
                 {TextBuffer(), 0, KEPT}};
    for (Case& k : cases) {
        EffectEntity* c = static_cast<EffectEntity*>(proto->clone(proto->getEntity()));
        c->effectValue = KEPT;
        EXPECT_EQ(c->initInstance(&k.in), k.result) << (k.in.getNumLines() ? k.in.getLine(0) : "none");
        EXPECT_EQ(c->effectValue, k.value);
        // The list goes in with a single null entry. For a line naming a known effect it comes
        // back with two, 44 and the effect's value, both integers carried in pointers.
        std::vector<void*> needed = {nullptr};
        EffectEntity* d = static_cast<EffectEntity*>(proto->clone(proto->getEntity()));
        d->effectValue = KEPT;
        EXPECT_EQ(d->checkInstanceParams(&k.in, &needed), k.result);
        if (k.result == -1 && k.value == beacon) {
            ASSERT_EQ(needed.size(), 2u);
            EXPECT_EQ(reinterpret_cast<intptr_t>(needed[0]), 44);
            EXPECT_EQ(reinterpret_cast<intptr_t>(needed[1]), beacon);
        }
        delete c;
        delete d;
    }
    // No buffer at all counts as success, unlike the empty buffer above, which fails at 0.
    EXPECT_EQ(proto->initInstance(nullptr), -1);
    EXPECT_EQ(proto->effectValue, -1);
}

} // namespace
