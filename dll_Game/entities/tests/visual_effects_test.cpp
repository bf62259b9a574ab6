// The visual effects of effect definitions: particle bursts within the
// particle mesh's budget, their visibility, shader swaps put back, and
// signal lights by distance and blinking.
#include "SceneryFixture.h"
#include "GraphicsFixtures.h"
#include "SimFramework.h"
#include "StubShader.h"

#include "effects/ParticleBurst.h"
#include "entities/Beam.h"
#include "effects/ReplaceShader.h"
#include "effects/SignalLights.h"
#include "foundation/File.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "core/FiredWeaponEffect.h"
#include "world/TagLink.h"
#include "world/World.h"
#include "view/particles/Particle.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "core/StateFields.h"

#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A tick of the looks where someone watches: the rules' part, then what the
// presentation shows of it.
void watchedTick(Ship* s) {
    // This order matters: updateLooks() works out the organ values and presentLooks() puts them on
    // the body's objects. The other way round, a tick would show the values of the tick before.
    s->updateLooks();
    s->presentLooks();
}

// A burst prototype read from a visual entry's block.
std::unique_ptr<ParticleBurst> burstOf(SimFramework& sim, const std::string& block) {
    // The block comes without its closing brace, which is added here. The file is written in the
    // simulated tree and then opened by its path relative to the working directory; that path also
    // turns up in the burst's name.
    sim.tree().write("data/burst.eff", block + "}\n");
    File file("../data/burst.eff", File::READ, File::TEXT);
    std::unique_ptr<ParticleBurst> b(
        static_cast<ParticleBurst*>(static_cast<Effect*>(ParticleBurst::create(&file))));
    // create() has to stop right before the brace, because the entry that holds the block reads it
    // next. A burst that read one line too many would show up here for every block used in these
    // tests.
    const char* rest = file.getLine(false);
    EXPECT_STREQ(rest ? rest : "", "}") << "the closing brace is left to the entry";
    return b;
}

std::unique_ptr<ParticleBurst> running(ParticleBurst& prototype) {
    // Cloned with no entity and no tag, so the burst belongs to the caller alone. The prototype
    // itself is not run and can serve for further copies.
    return std::unique_ptr<ParticleBurst>(static_cast<ParticleBurst*>(prototype.clone(nullptr, nullptr)));
}

// What the tick shows, then the rules' step, and the clock moves on.
void tick(ParticleBurst& b) {
    b.advance();
    b.move();
    b.simulate();
    if (Framework::framework)
        ++Framework::framework->tickCount;
}

TEST(ParticleBurstBudget, NewParticlesFitTheMeshsVerticesAndTriangles) {
    // A mesh holds 8000 vertices and 16000 triangles, and the scarcer of the two decides: 10
    // vertices and 30 triangles allow 800 and 533, so 533. Each live particle counts twice, so 500
    // live quads leave 2000 - 1000 = 1000. The result stops at 0, also for a shape with no
    // vertices.
    struct Case {
        int live, vertices, triangles, room;
    } cases[] = {
        {0, 4, 2, 2000},  {1000, 4, 2, 0},  {500, 4, 2, 1000}, {1200, 4, 2, 0},
        {0, 40, 20, 200}, {0, 10, 30, 533}, {100, 40, 20, 0},  {0, 0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParticleBurst::room(c.live, c.vertices, c.triangles), c.room)
            << c.live << " live, " << c.vertices << "/" << c.triangles;
}

TEST(ParticleBurstBudget, AFloodingBurstStopsAddingAndFinishesWhenStopped) {
    SimFramework sim;
    // At 15 ticks a second, 9000 particles a second are 600 a tick. The first tick gives 601. That
    // leaves room for 2000 - 1202 = 798, so 600 more fit and make 1201; now twice the live count
    // is above 2000 and nothing more is added.
    auto proto = burstOf(sim, "onBirthEvent sparks\nshape spark\nspawnTime -1\nspawnFreq 9000\nlifetime 1 0\n"
                              "srcLocation 2\n");
    EXPECT_TRUE(proto->onBirthEvent);
    EXPECT_STREQ(proto->birthEvent, "sparks");
    EXPECT_STREQ(proto->name, "../data/burst.eff___spark");
    auto b = running(*proto);
    tick(*b);
    EXPECT_EQ(b->particles.size(), 601u) << "the first tick carries one more";
    tick(*b);
    EXPECT_EQ(b->particles.size(), 1201u) << "room for 798 more";
    // Seven ticks have passed after this loop, less than half of the one-second lifetime, so no
    // particle has died and an unchanged count means that none was added.
    for (int i = 0; i < 5; ++i)
        tick(*b);
    EXPECT_EQ(b->particles.size(), 1201u) << "no room left";
    // The two lists run in parallel, one info for each particle, so whatever adds or removes a
    // particle has to do it in both.
    EXPECT_EQ(b->particleInfos.size(), b->particles.size());
    EXPECT_EQ(b->peakCount, 1201);
    b->shutDown();
    // A stopped burst is not finished at once: it adds no more particles and waits until those it
    // has are gone. The limit of 200 ticks keeps a burst that never finishes from hanging the
    // test.
    for (int i = 0; i < 200 && b->state != Effect::FINISHED; ++i)
        tick(*b);
    EXPECT_EQ(b->state, Effect::FINISHED);
    EXPECT_TRUE(b->particles.empty());
}

TEST(ParticleBurstVisibility, SpreadAlwaysDrawsOthersNeedParticlesRadiusAndSize) {
    SimFramework sim;
    const float camera[3] = {0, 0, 0};
    auto spread = burstOf(sim, "shape dust\nspread 100\n");
    auto s = running(*spread);
    s->isVisible(camera);
    EXPECT_TRUE(s->drawn) << "a spread cloud is drawn without particles";

    auto plain = burstOf(sim, "shape dust\nspawnTime -1\nspawnFreq 15\nlifetime 100 0\nsrcLocation 2\n"
                              "distanceCutoff 0.01\n");
    auto p = running(*plain);
    p->isVisible(camera);
    EXPECT_FALSE(p->drawn) << "no particles";
    tick(*p);
    ASSERT_FALSE(p->particles.empty());
    // The camera stands at the origin, so the centre's z is the distance. The square of the
    // cutoff, 0.01 * 0.01 = 0.0001, is compared with radius squared over distance squared: a
    // radius of 5 gives 0.0025 at 100 and 0.000025 at 1000.
    struct Case {
        float centre, radius;
        bool drawn;
    } cases[] = {
        {100, 0, false},  // a radius of exactly 0
        {100, -1, true},  // no radius: no tests
        {100, 5, true},   // 0.0001 < 25 / 10000
        {1000, 5, false}, // 0.0001 > 25 / 1000000: too small on screen
    };
    for (const Case& c : cases) {
        p->bounds.centre[2] = c.centre;
        p->bounds.radius = c.radius;
        // The burst notes the tick from which it is visible, so each case needs a tick of its own
        // to be told apart afterwards.
        sim.fw().tickCount += 1;
        p->isVisible(camera);
        EXPECT_EQ(p->drawn, c.drawn) << c.centre << " " << c.radius;
    }
    // The second, third and fourth cases ran on consecutive ticks, so the second lies two ticks
    // back. The third did not move the mark, and the fourth, which hides the burst, left it in
    // place.
    EXPECT_EQ(p->visibleSinceTick, sim.fw().tickCount - 2) << "visible from the second case on";
}

// Shaders by name; the replacements carry technique 1 to be told apart.
class NamedShaders : public IShaderManager {
public:
    // Knows a single name and returns null for any other, so a swap that asked for a wrong name
    // would not bring technique 1 onto the objects.
    IShader* createShader(const char* name, GraphicsObject*) override {
        return std::string(name) == "glow" ? new StubShader(1) : nullptr;
    }
};

class VisualEffectsTest : public scenery::SceneryTest {};

// The data's ray: its beam carries one streak of the beam picture, lying
// flat, pointed at the target and as long as the way to it, for as long as
// the beam lives.
TEST_F(VisualEffectsTest, ARaysBeamIsAStreakFromItsShipToItsTarget) {
    // The offset of 40 in z keeps the direction off the axes, so a streak that was merely laid
    // along x would have the wrong height and direction. The way between the two ships is about
    // 302.7.
    const float at[3] = {0, 0, 0}, there[3] = {300, 0, 40};
    Entity* shooter = spawn("warden", nullptr, at, 1.0f, 0);
    Entity* target = spawn("warden", nullptr, there, 1.0f, 1);
    ASSERT_TRUE(shooter && target);
    const int ray = Attribute::getWeaponIndex("ray");
    ASSERT_GE(ray, 0);
    Ship* s = Ship::of(shooter);
    // Once its genes have given it the weapon.
    bool fired = false;
    // The weapon is not there on the first tick, so firing is tried again after each tick until it
    // works, for at most 30 ticks.
    for (int t = 0; t < 30 && !fired; ++t) {
        tick();
        fired = s->fireWeapon(ray, -1, -1, nullptr, target->getHandle(), nullptr);
    }
    ASSERT_TRUE(fired);
    // Looks the beam up anew on each call, since a pointer kept over several ticks could outlive
    // the beam. The iterator runs to its end even after a hit and is then closed, and the first
    // beam found is the one returned.
    auto beamOf = [&]() -> Entity* {
        const int it = world->openIterator(nullptr);
        Entity* found = nullptr;
        while (Entity* e = world->nextEntity(it))
            if (!found && dynamic_cast<Beam*>(e->getSpecific()))
                found = e;
        world->closeIterator(it);
        return found;
    };
    // Accepts null, so it can be called right after beamOf() while no beam exists yet; the loop's
    // condition then fails before the entity is touched.
    auto streakOf = [](Entity* e) -> ParticleBurst* {
        for (int i = 0; e && i < e->getEffects().getSize(); ++i)
            if (ParticleBurst* b = dynamic_cast<ParticleBurst*>(e->getEffects()[i]))
                return b;
        return nullptr;
    };
    ParticleBurst* streak = nullptr;
    Entity* beam = nullptr;
    // Beam and streak need not appear on the tick of the shot, so a few ticks are allowed for both
    // to turn up.
    for (int t = 0; t < 8 && !streak; ++t) {
        tick();
        beam = beamOf();
        streak = streakOf(beam);
    }
    ASSERT_TRUE(beam) << "the ray's shot";
    ASSERT_TRUE(streak) << "the beam shows nothing";
    EXPECT_EQ(streak->burst.flagsValue(Burst::GEOMETRY), 3) << "a streak";
    EXPECT_NE(std::string(streak->name).find("beam"), std::string::npos) << streak->name;
    tick(2);
    ASSERT_EQ(streak->particles.size(), 1u);
    const Particle& p = *streak->particles[0];
    float from[3], to[3];
    beam->getPosition(from, 1);
    target->getPosition(to, 1);
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float way = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    EXPECT_NEAR(p.current->length, way, 20.0f) << "as long as the way to the target";
    EXPECT_NEAR(p.current->position[0], from[0], 1.0f) << "from the beam's own point";
    EXPECT_NEAR(p.current->position[2], from[2], 1.0f);
    // Its length runs along the particle's z: towards the target.
    float axis[3] = {0, 0, 1};
    // Turning the unit z axis by the particle's orientation gives its direction in the world. The
    // product with d over the length of the way is the cosine of the angle between them; more than
    // 0.99 means less than about 8 degrees off.
    p.current->orientation.rotateVector(axis);
    EXPECT_GT((axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2]) / way, 0.99f) << "pointed at the target";
    // It lives with the beam, and goes with it.
    for (int t = 0; t < 60 && beamOf(); ++t)
        tick();
    EXPECT_EQ(beamOf(), nullptr) << "the beam ends";
}

TEST_F(VisualEffectsTest, AShaderSwapPutsEveryObjectsOwnShaderBack) {
    NamedShaders shaders;
    IShaderManager* before = IShaderManager::manager;
    // The manager is a global pointer and this one lives on the stack, so the previous manager has
    // to be put back before the test returns.
    IShaderManager::manager = &shaders;
    sim.tree().write("data/swap.eff", "shader glow\n}\n");
    File file("../data/swap.eff", File::READ, File::TEXT);
    std::unique_ptr<Effect> proto(static_cast<Effect*>(ReplaceShader::create(&file)));
    EXPECT_STREQ(static_cast<ReplaceShader*>(proto.get())->shaderName, "glow");

    Entity* e = spawn("dart", nullptr, nullptr, 1.0f, 0);
    ASSERT_NE(e, nullptr);
    Body* body = e->getBody();
    // The dart already has objects of its own. The index of the first added one is taken before
    // the loop, and the expectations below address the three new objects from there.
    const int first = body->getNumGraphObjs();
    // The middle object gets no shader. It shows that the swap neither gives it one nor loses step
    // when it puts the others back.
    StubShader* own[3] = {new StubShader, nullptr, new StubShader};
    for (StubShader* s : own) {
        GraphicsObject* g = GraphicsObject::create();
        if (s)
            g->setShader(s);
        body->addGraphicsObject(g);
    }
    Effect* swap = proto->clone(e, nullptr);
    e->addEffect(swap);
    for (int i = 0; i < 3; ++i) {
        IShader* now = body->getGraphicsObject(first + i)->shader();
        if (own[i])
            EXPECT_EQ(now->currentTechnique, 1) << "object " << i << " is swapped";
        else
            EXPECT_EQ(now, nullptr) << "an object without a shader keeps none";
    }
    // A null camera will do, because the swap has nothing of its own to draw and is not drawn
    // whatever the view.
    swap->isVisible(nullptr);
    EXPECT_FALSE(swap->drawn);
    // Putting the shaders back and finishing happen in the same call; there is no fading to wait
    // for. The objects have to end up with the very same shader pointers they started with.
    swap->shutDown();
    EXPECT_EQ(swap->state, Effect::FINISHED);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(body->getGraphicsObject(first + i)->shader(), own[i]) << "object " << i;
    swap->shutDown(); // a second stop changes nothing
    EXPECT_EQ(body->getGraphicsObject(first)->shader(), own[0]);
    IShaderManager::manager = before;
}

TEST(SignalLightBlink, RisesStaysFallsAndRestsAfterItsDelay) {
    SignalLightTag l;
    l.delay = 1.0f;
    l.fadeInTime = 0.2f;
    l.stayTime = 0.4f;
    l.fadeOutTime = 0.4f;
    l.quietTime = 0.3f;
    // After the delay of 1 a cycle lasts 0.2 + 0.4 + 0.4 + 0.3 = 1.3. At 1.1 the light is 0.1 into
    // a rise of 0.2, so 0.5; at 1.8 it is 0.2 into a fall of 0.4, again 0.5; at 2.2 it rests. At
    // 2.4 it is 1.4 in, which wraps to 0.1 and gives 0.5 once more.
    struct Case {
        float growthTime, opacity;
    } cases[] = {{0.5f, 0}, {1.1f, 0.5f}, {1.4f, 1}, {1.8f, 0.5f}, {2.2f, 0}, {2.4f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(SignalLights::blink(l, c.growthTime), c.opacity, 1e-4f) << c.growthTime;
}

TEST_F(VisualEffectsTest, SignalLightsAreFarAt50RadiiAndFadeBeyond60) {
    sim.tree().write("data/lights.eff", "}\n");
    File file("../data/lights.eff", File::READ, File::TEXT);
    std::unique_ptr<Effect> proto(static_cast<Effect*>(SignalLights::create(&file)));
    Entity* e = spawn("dart", nullptr, nullptr, 1.0f, 0);
    ASSERT_NE(e, nullptr);
    SignalLights* lights = static_cast<SignalLights*>(proto->clone(e, nullptr));
    e->addEffect(lights);
    ASSERT_EQ(lights->ship, Ship::of(e));
    // Distances are measured in ship radii, but a radius below 20 counts as 20, so a small ship's
    // lights do not vanish too near. The camera positions have to use the same floor to hit the
    // limits.
    const float r = std::max(e->getRadius(), 20.0f);
    // One set of lights goes through all the rows, so the order counts. At 70 radii they are still
    // drawn because they were visible before and are now fading out; the last row shows that
    // coming near again clears both marks.
    struct Case {
        float radii;
        bool drawn, far, fading;
    } cases[] = {
        {10, true, false, false},
        {50, true, true, false},
        {70, true, true, true},
        {10, true, false, false},
    };
    for (const Case& c : cases) {
        sim.fw().tickCount += 1;
        const float camera[3] = {0, 0, c.radii * r};
        lights->isVisible(camera);
        EXPECT_EQ(lights->drawn, c.drawn) << c.radii;
        EXPECT_EQ(lights->far, c.far) << c.radii;
        EXPECT_EQ(lights->fading, c.fading) << c.radii;
    }
    // first seen from far beyond: hidden at once while fading
    SignalLights* fresh = static_cast<SignalLights*>(proto->clone(e, nullptr));
    e->addEffect(fresh);
    const float away[3] = {0, 0, 70 * r};
    fresh->isVisible(away);
    EXPECT_FALSE(fresh->drawn);
    EXPECT_TRUE(fresh->forceHidden);
}

} // namespace

namespace {

// The objects a test adds lie behind the dart's own. The member first holds where they begin, and
// looks() adds it to its index. Each call of shipWith() sets it anew, so after a second ship it
// also fits the earlier one only if both bodies began with the same number of objects.
class ShipLooksTest : public scenery::SceneryTest {
protected:
    // A ship whose body gains blank objects of these names.
    Ship* shipWith(std::initializer_list<const char*> names) {
        Entity* e = spawn("dart", nullptr, nullptr, 1.0f, 0);
        first = e->getBody()->getNumGraphObjs();
        for (const char* n : names) {
            GraphicsObject* g = GraphicsObject::create();
            g->setName(n);
            e->getBody()->addGraphicsObject(g);
        }
        return Ship::of(e);
    }
    // The organ states are indexed like the body's graphics objects, one state for each, so the
    // same offset serves both.
    const ShipLooks::ObjectState& looks(Ship* s, int i) { return s->organStates()[(size_t)(first + i)]; }
    int first = 0;
};

TEST_F(ShipLooksTest, OrgansShowGeneticWeaponsAndBloodTanks) {
    Ship* s = shipWith({"artillery", "mehur", "short"});
    const int mortar = Attribute::getWeaponIndex("mortar");
    ASSERT_GE(mortar, 0);
    // A weapon organ shows level / 7, at most 1: 3.5 gives 0.5 and 9 gives 1. Additional blood of
    // 300 fills the tank organ by half. The rows share one ship, and the last relies on that: a
    // level of 5 would show 5/7, but as a fixed weapon it leaves the 1 of the row before.
    struct Case {
        float level;
        bool fixed;
        float blood, artillery, tank;
        bool shown;
    } cases[] = {
        {3.5f, false, 300.0f, 0.5f, 0.5f, true},
        {7.0f, false, 0.0f, 1.0f, 0.0f, true},
        {9.0f, false, 0.0f, 1.0f, 0.0f, true},
        {5.0f, true, 0.0f, 1.0f, 0.0f, true}, // a fixed weapon adds nothing: the organ keeps its value
    };
    for (const Case& c : cases) {
        Attribute& w = s->weaponRecords[mortar];
        w.present = 1;
        w.fixed = c.fixed;
        w.level = c.level;
        s->additionalBlood = c.blood;
        watchedTick(s);
        EXPECT_NEAR(looks(s, 0).value, c.artillery, 1e-5f) << c.level;
        EXPECT_NEAR(looks(s, 1).value, c.tank, 1e-5f) << c.blood;
        EXPECT_EQ(s->getEntity()->getBody()->getGraphicsObject(first)->isDrawable(), c.shown);
    }
    // An object is tied to its organ by name, so the plain object "short" has to hold the entry
    // that find() gives for that name.
    EXPECT_EQ(looks(s, 2).organ, ShipLooks::find("short"));
}

TEST_F(ShipLooksTest, AMothershipsBayOpensOverTwoSecondsAndCloses) {
    Ship* s = shipWith({"mil_mothership"});
    watchedTick(s);
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::CLOSED);
    EXPECT_EQ(s->getGarageState(ShipLooks::GARAGE), ShipLooks::CLOSED) << "no garage: closed";
    // The second argument is the direction: false opens the bay, true closes it. The state changes
    // at once, while the value needs later ticks to follow.
    s->playGarageAnimation(ShipLooks::OPEN, false);
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::OPENING);
    // The opening takes two seconds, or 30 ticks at 15 a second. These 15 bring the value to 0.5,
    // and the next 15 complete it.
    for (int t = 0; t < 15; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(s);
    }
    EXPECT_NEAR(looks(s, 0).value, 0.5f, 1e-4f) << "half open after a second";
    for (int t = 0; t < 15; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(s);
    }
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::OPENED);
    s->playGarageAnimation(ShipLooks::OPEN, true);
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::CLOSING);
    // Sets state and value directly, without running an animation. The bay was closing from fully
    // open and is shut at once, with its value at 0.
    s->setBayGraphicsState(ShipLooks::OPEN, ShipLooks::CLOSED, 0.0f);
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::CLOSED);
    EXPECT_FLOAT_EQ(looks(s, 0).value, 0.0f);
}

// The words of a field walk, played back in the same order.
struct Tape : StateFields {
    // While recording, values are appended here. While playing, they are read from position at
    // onwards, so one walk over the fields serves for saving and loading as long as it visits them
    // in the same order.
    std::vector<int32_t> words;
    size_t at = 0;
    bool playing = false;
    void record(const char*, int32_t) override {}
    // A tape that runs out reports fail() and leaves the value untouched. The test can then tell
    // by good() that the loading walk asked for more words than the saving walk wrote.
    void ints(const char*, int32_t* v, int n) override {
        for (int i = 0; i < n; ++i)
            if (!playing)
                words.push_back(v[i]);
            else if (at < words.size())
                v[i] = words[at++];
            else
                fail();
    }
    void floats(const char* name, float* v, int n) override {
        for (int i = 0; i < n; ++i) {
            // The float travels as its 32 bits, not as a converted number, so it comes back
            // exactly equal. When recording, ints() leaves w alone and the copy back changes
            // nothing; when playing, w holds the word from the tape.
            int32_t w;
            std::memcpy(&w, v + i, 4);
            ints(name, &w, 1);
            std::memcpy(v + i, &w, 4);
        }
    }
    bool reading() const override { return playing; }
};

TEST_F(ShipLooksTest, ALoadedShipShowsItsOrgansAsTheSavedOneDid) {
    // no mortar: the artillery organ stands at 0 and is hidden
    Ship* saved = shipWith({"artillery", "mil_mothership"});
    watchedTick(saved);
    // The save is taken in the middle of the opening, so the state, the value and what was last
    // applied to the mesh are all away from their defaults and a field left out of the walk can
    // show.
    saved->playGarageAnimation(ShipLooks::OPEN, false);
    for (int t = 0; t < 15; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(saved);
    }
    Body* body = saved->getEntity()->getBody();
    ASSERT_FALSE(body->getGraphicsObject(first)->isDrawable());
    ASSERT_TRUE(body->getGraphicsObject(first + 1)->isDrawable());
    Tape tape;
    saved->looksFields(tape);

    Ship* loaded = shipWith({"artillery", "mil_mothership"});
    // The switch has to come before the second walk, or the new ship's fields would be appended to
    // the tape instead of being filled from it. The read position is still at 0.
    tape.playing = true;
    loaded->looksFields(tape);
    ASSERT_TRUE(tape.good());
    // All words have to be used up; some left over would mean that loading visits fewer fields
    // than saving.
    EXPECT_EQ(tape.at, tape.words.size());
    // the first frame after the load
    loaded->presentLooks();
    Body* made = loaded->getEntity()->getBody();
    EXPECT_FALSE(made->getGraphicsObject(first)->isDrawable()) << "a fresh body draws every object";
    EXPECT_TRUE(made->getGraphicsObject(first + 1)->isDrawable());
    EXPECT_EQ(loaded->getGarageState(ShipLooks::OPEN), ShipLooks::OPENING);
    EXPECT_FLOAT_EQ(looks(loaded, 1).value, looks(saved, 1).value);
    EXPECT_FLOAT_EQ(looks(loaded, 1).applied, looks(saved, 1).applied);
}

TEST_F(ShipLooksTest, AWreckWearsTheDamagedTextureAndALiveShipItsOwn) {
    Ship* s = shipWith({"hull", "short"});
    Body* body = s->getEntity()->getBody();
    StubShader* shaders[2] = {new StubShader, new StubShader};
    for (int i = 0; i < 2; ++i)
        body->getGraphicsObject(first + i)->setShader(shaders[i]);
    watchedTick(s);
    // Taken by value before the ship dies. The graphics object keeps its own texture all along and
    // only the shader's parameter changes, which is why a ship that lives again can be given its
    // own texture back from the object.
    const ResourceHandle<ITexture> own = body->getGraphicsObject(first)->getTexHandle();
    EXPECT_EQ(shaders[0]->texture.getTexture(), own);
    ASSERT_NE(ITextureManager::manager, nullptr);
    // The file has to exist before the texture is loaded for the first time, just below and later
    // by the wreck itself.
    sim.tree().write("data/resources/textures/shaders/damaged.dds",
                     makeDds(2, 2, 1, {0x41, "", 32}, std::string(16, '\x40')));
    const ResourceHandle<ITexture> damaged =
        ITextureManager::manager->load(Ship::DAMAGED_TEXTURE, true, true);
    // If both handles were equal, the expectations for the wreck would hold even if nothing had
    // been swapped.
    EXPECT_FALSE(damaged == own) << "the damaged texture is another";
    s->isDead = true;
    watchedTick(s);
    for (StubShader* sh : shaders)
        EXPECT_EQ(sh->texture.getTexture(), damaged);
    s->isDead = false;
    watchedTick(s);
    EXPECT_EQ(shaders[1]->texture.getTexture(), body->getGraphicsObject(first + 1)->getTexHandle());
}

// A hull shader with the fleet colour beside its texture.
class HullShader : public StubShader {
public:
    HullShader() : fleet(PT_VECTOR, 4) {}
    // Every name other than "fleetColor" gets the texture parameter, so texture updates on this
    // shader work as on the plain stub.
    Parameter* getParameter(const char* name) override {
        return std::string(name) == "fleetColor" ? &fleet : &texture;
    }
    Parameter fleet;
};

TEST_F(ShipLooksTest, TheHullTakesItsPartysColourWhenItChanges) {
    Ship* s = shipWith({"hull"});
    HullShader* hull = new HullShader;
    s->getEntity()->getBody()->getGraphicsObject(first)->setShader(hull);
    // A player holds an index into the match's colour table, not a colour. The ship belongs to
    // party 0, so its hull has to show row 3 now, and row 4 once the index changes.
    match->players[0].color = 3;
    match->colors[3][0] = 0.2f;
    match->colors[3][1] = 0.4f;
    match->colors[3][2] = 0.6f;
    match->colors[4][0] = 0.9f;
    watchedTick(s);
    float rgba[4];
    hull->fleet.getFloat(rgba, 4);
    EXPECT_FLOAT_EQ(rgba[0], 0.2f);
    EXPECT_FLOAT_EQ(rgba[2], 0.6f);
    // The table's rows are given three components here; the fourth, the opacity, has to be filled
    // in as 1 on the way to the shader.
    EXPECT_FLOAT_EQ(rgba[3], 1.0f);
    match->players[0].color = 4;
    watchedTick(s);
    hull->fleet.getFloat(rgba, 4);
    EXPECT_FLOAT_EQ(rgba[0], 0.9f);
}

} // namespace

namespace {

// A ship being made grows from a fifth of its size, the entity's radius with
// it, on every machine alike: the growth reads only the rules' state, and
// a headless body (no graphics objects) grows too.
TEST_F(ShipLooksTest, AGrowingShipIsScaledAndItsRadiusFollows) {
    Entity* e = spawn("dart", nullptr, nullptr, 1.0f, 0);
    Ship* s = Ship::of(e);
    ASSERT_NE(s, nullptr);
    watchedTick(s);
    // Measured before the ship begins to grow, because the radii below are expected as shares of
    // the full one.
    const float full = e->getRadius();
    ASSERT_GT(full, 0.0f);
    // In this state the ship grows to a fifth over the duration: 5 of 10 gives 0.2 * 0.5 = 0.1. In
    // the next, from duration 10 to limit 20, it grows by the other four fifths: 15 is halfway, so
    // 0.2 + 0.8 * 0.5 = 0.6. In the last it has its full size.
    s->lifeState = 2;
    s->creation.duration = 10.0f;
    s->creation.limit = 20.0f;
    s->creation.growthTime = 5.0f;
    watchedTick(s);
    EXPECT_NEAR(s->looks.growthScale, 0.1f, 1e-5f);
    EXPECT_NEAR(e->getRadius(), full * 0.1f, full * 1e-4f);
    s->lifeState = 4;
    s->creation.growthTime = 15.0f;
    watchedTick(s);
    EXPECT_NEAR(e->getRadius(), full * 0.6f, full * 1e-4f);
    s->lifeState = 8;
    watchedTick(s);
    EXPECT_NEAR(e->getRadius(), full, full * 1e-4f);
}

TEST_F(ShipLooksTest, SmokeFlickersFromTheLooksOwnGenerator) {
    // Both generators count the numbers drawn from them. The flicker may raise the count of the
    // looks but not that of the rules, which would otherwise depend on whether anyone watches.
    const int32_t rules = sim.fw().random->getUsage();
    const int32_t own = ShipLooks::looksRandom().getUsage();
    // The flicker stays within 0.1 of the share passed in, so twenty draws at 0.5 have to lie
    // between 0.4 and 0.6.
    for (int i = 0; i < 20; ++i) {
        const float v = ShipLooks::smokeShare(0.5f);
        EXPECT_GE(v, 0.4f);
        EXPECT_LE(v, 0.6f);
    }
    EXPECT_GT(ShipLooks::looksRandom().getUsage(), own);
    EXPECT_EQ(sim.fw().random->getUsage(), rules);
}

} // namespace

namespace {

// A ship whose turret bone (1) carries an organ object of that name.
class OrganTagsTest : public ShipLooksTest {
protected:
    Ship* shipWithOrganOnBone(const char* organ, int bone) {
        Entity* e = spawn("dart", nullptr, nullptr, 1.0f, 0);
        // The organ is recognised by the name inside the object file, so its geometry line can
        // point to a file these tests never write. The second file ties the object to the bone.
        const std::string gobj = std::string("data/organs/") + organ + ".gobj";
        sim.tree().write(gobj, std::string("gobj 10\n") + organ +
                                   "\n\t../data/organs/none.geomb\n-\nship\n"
                                   "-1 -1 -1 1 1 1\n");
        sim.tree().write("data/organs/lines.graph", "../" + gobj + "\n1\n" + std::to_string(bone) + "\n");
        File lines("../data/organs/lines.graph", File::READ, File::TEXT);
        // Takes the body as well, because the bone number in the lines has to be looked up there.
        // The object is then added to the same body.
        GraphicsObject* g = GraphicsObject::create(&lines, e->getBody());
        EXPECT_NE(g, nullptr);
        if (g)
            e->getBody()->addGraphicsObject(g);
        return Ship::of(e);
    }
    // The ship's first weapon tag on that bone.
    int weaponTagOn(Ship* s, int bone) {
        // Records without a tag are passed over, as they have no bone to ask for. The result is an
        // index into weaponTags, or -1, which the callers rule out before they use it.
        for (int i = 0; i < int(s->weaponTags.size()); ++i)
            if (s->weaponTags[i].tag && s->weaponTags[i].tag->getBone()->getId() == bone)
                return i;
        return -1;
    }
};

TEST_F(OrganTagsTest, TagsAppearWhenTheirOrganHasGrownEnough) {
    Ship* s = shipWithOrganOnBone("artillery", 1);
    const int mount = weaponTagOn(s, 1);
    ASSERT_GE(mount, 0);
    Entity* e = s->getEntity();
    TagLink link;
    // The link shares the tag of the weapon mount, so the same organ governs both. Its reserved
    // number of 7 asks for the fully grown organ.
    link.tag = s->weaponTags[mount].tag;
    link.tagSet = 4;
    link.reserved = 7;
    ASSERT_TRUE(e->addTagLink(link));
    // The entity's own link is fetched again, since the ticks switch that one and not necessarily
    // the local variable filled in above.
    TagLink* added = e->getTagLink(e->getTagLinkCount() - 1);
    // a light on the hull's bone, which carries no organ: it stays as it is
    ASSERT_GT(int(s->signalLights.size()), 0);
    s->signalLights[0].activatesOn = 7;
    const int mortar = Attribute::getWeaponIndex("mortar");
    ASSERT_GE(mortar, 0);
    struct Case {
        float level;
        int32_t activatesOn;
        bool active;
    } cases[] = {
        {3.5f, 7, false}, // the organ at 0.5
        {4.0f, 4, true},  // 4/7
        {3.5f, 4, false}, // 0.5 < 4/7
        {7.0f, 7, true},  // fully grown
        {0.5f, 1, false}, // 1/14 < 1/7
    };
    for (const Case& c : cases) {
        Attribute& w = s->weaponRecords[mortar];
        w.present = c.level > 0.0f;
        w.fixed = false;
        w.level = c.level;
        s->weaponTags[mount].activatesOn = c.activatesOn;
        watchedTick(s);
        // The rule is organ value at least activatesOn / 7, with the value being level / 7.
        // Equality is enough: level 4 with a threshold of 4 switches the tag on, and 3.5 against
        // the same threshold switches it off again.
        EXPECT_EQ(s->weaponTags[mount].active, c.active) << c.level << " " << c.activatesOn;
        EXPECT_EQ(s->organValueOnBone(s->weaponTags[mount].tag), std::min(c.level / 7.0f, 1.0f)) << c.level;
        EXPECT_EQ(added->enabled != 0, c.level >= 7.0f) << c.level;
        EXPECT_TRUE(s->signalLights[0].on);
    }
}

// The rules switch the tags a ship's organs carry, drawn or not; what the
// organs look like and the signal lights they switch wait for the
// presentation, which a headless match never runs.
TEST_F(OrganTagsTest, TheRulesSwitchTheTagsAndThePresentationShowsTheOrgans) {
    Ship* s = shipWithOrganOnBone("artillery", 1);
    const int mount = weaponTagOn(s, 1);
    ASSERT_GE(mount, 0);
    ASSERT_FALSE(s->signalLights.empty());
    s->weaponTags[mount].activatesOn = 4;
    // The light is moved onto the mount's tag, so that the artillery organ decides about it too;
    // it starts switched off so that a change can be seen.
    s->signalLights[0].tag = s->weaponTags[mount].tag;
    s->signalLights[0].activatesOn = 4;
    s->signalLights[0].on = false;
    const int mortar = Attribute::getWeaponIndex("mortar");
    ASSERT_GE(mortar, 0);
    Attribute& w = s->weaponRecords[mortar];
    w.present = 1;
    w.fixed = false;
    w.level = 7.0f;
    GraphicsObject* organ = nullptr;
    Body* body = s->getEntity()->getBody();
    for (int i = 0; i < body->getNumGraphObjs(); ++i)
        if (std::string(body->getGraphicsObject(i)->getName()) == "artillery")
            organ = body->getGraphicsObject(i);
    ASSERT_NE(organ, nullptr);
    // Hidden by hand first. If updateLooks() touched the drawn state, a fully grown organ would
    // become visible in the loop below, where no presentation runs.
    organ->setDrawable(false);
    for (int t = 0; t < 3; ++t) {
        sim.fw().tickCount += 1;
        s->updateLooks();
    }
    EXPECT_TRUE(s->weaponTags[mount].active) << "the rules' tag";
    EXPECT_FALSE(s->signalLights[0].on) << "no one watched";
    EXPECT_FALSE(organ->isDrawable()) << "no one watched";
    s->presentLooks();
    EXPECT_TRUE(s->signalLights[0].on);
    EXPECT_TRUE(organ->isDrawable());
    // With the level at 0 the organ's value falls to 0 in updateLooks(), but the light and the
    // mesh keep what was last shown until presentLooks() runs again.
    w.level = 0.0f;
    sim.fw().tickCount += 1;
    s->updateLooks();
    EXPECT_TRUE(s->signalLights[0].on) << "shown as the last presentation left it";
    s->presentLooks();
    EXPECT_FALSE(s->signalLights[0].on);
    EXPECT_FALSE(organ->isDrawable()) << "an organ at 0 is hidden";
    EXPECT_FALSE(s->weaponTags[mount].active);
}

TEST_F(OrganTagsTest, OrganValuesAreReadOnTheTagsBone) {
    Ship* s = shipWithOrganOnBone("artillery", 1);
    const int mount = weaponTagOn(s, 1);
    ASSERT_GE(mount, 0);
    s->weaponTags[mount].activatesOn = 7;
    watchedTick(s);
    EXPECT_FALSE(s->weaponTags[mount].active);
    // 0 and -1 mean different things: 0 is an organ that is there but has not grown, and it holds
    // its tags shut; -1 says that the bone carries no organ, in which case its tags are left as
    // they are.
    EXPECT_EQ(s->organValueOnBone(s->weaponTags[mount].tag), 0.0f);
    EXPECT_EQ(s->organValueOnBone(s->signalLights[0].tag), -1.0f) << "no organ on the hull's bone";
}

// A burst smoking at the ship's smoke tags.
ParticleBurst* smokeOn(SimFramework& sim, Entity* e) {
    // The prototype is kept in a static so that it outlives this function while its copies run.
    // Another call replaces it.
    static std::unique_ptr<ParticleBurst> proto;
    proto =
        burstOf(sim, "shape spark\nspawnTime -1\nspawnFreq 10\nlifetime 1 0\nsrcLocation 6\ntagsType 4\n");
    ParticleBurst* b = static_cast<ParticleBurst*>(proto->clone(e, nullptr));
    // From here on the entity owns the burst; the returned pointer is just for looking at it.
    e->addEffect(b);
    return b;
}

TEST_F(OrganTagsTest, ABaySmokesAsFarAsItIsOpenAndClosingStopsItsEffects) {
    Ship* s = shipWithOrganOnBone("mil_mothership", 1);
    ParticleBurst* smoke = smokeOn(sim, s->getEntity());
    // The bay scales the smoke by way of the burst's tag sources, so a burst without them would
    // make the expectations below meaningless.
    ASSERT_TRUE(smoke->burst.tagSources);
    watchedTick(s);
    EXPECT_FLOAT_EQ(smoke->burst.spawnScale, 0.0f) << "a closed bay does not smoke";
    s->playGarageAnimation(ShipLooks::OPEN, false);
    for (int t = 0; t < 15; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(s);
    }
    // The spawn scale is ten times the bay's value: 0.5 after 15 of the 30 ticks gives 5, and a
    // bay that is wide open gives 10.
    EXPECT_NEAR(smoke->burst.spawnScale, 5.0f, 1e-3f) << "half open";
    FiredWeaponEffect running;
    running.active = false;
    // One inactive record each is put under event 6, which goes with the open bay, and under event
    // 1, which does not. Closing may clear the first list only, and not before the bay is shut.
    s->tagEffectRecords[6].push_back(running);
    s->tagEffectRecords[1].push_back(running);
    s->playGarageAnimation(ShipLooks::OPEN, true);
    sim.fw().tickCount += 1;
    watchedTick(s);
    EXPECT_EQ(s->tagEffectRecords[6].size(), 1u) << "still closing";
    // From half open the bay is shut again in about 15 ticks, so 30 are ample.
    for (int t = 0; t < 30; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(s);
    }
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::CLOSED);
    EXPECT_TRUE(s->tagEffectRecords[6].empty()) << "closed: the open effects stop";
    EXPECT_EQ(s->tagEffectRecords[1].size(), 1u) << "other events go on";
    EXPECT_FLOAT_EQ(smoke->burst.spawnScale, 0.0f);
}

TEST_F(OrganTagsTest, AnOpeningBayStartsItsOpenEffectsAndClosingStopsThem) {
    Ship* s = shipWithOrganOnBone("mil_mothership", 1);
    // The ship is given an effect for the opening event by hand, and the check below makes sure
    // the name was found; with a negative value nothing would start.
    s->tagEffects[Ship::OPEN_EVENT] = effectValue("ship/mothership");
    ASSERT_GE(s->tagEffects[Ship::OPEN_EVENT], 0);
    watchedTick(s);
    EXPECT_FALSE(s->tagEffectsRunning(Ship::OPEN_EVENT)) << "a closed bay";
    s->playGarageAnimation(ShipLooks::OPEN, false);
    sim.fw().tickCount += 1;
    watchedTick(s);
    EXPECT_TRUE(s->tagEffectsRunning(Ship::OPEN_EVENT)) << "the bay began to open";
    // The number of records right after the start is the measure for the next 40 ticks. These go
    // past the end of the opening, so a second start while the bay opens or once it stands open
    // would raise it.
    const size_t running = s->tagEffectRecords[Ship::OPEN_EVENT].size();
    for (int t = 0; t < 40; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(s);
    }
    EXPECT_EQ(s->tagEffectRecords[Ship::OPEN_EVENT].size(), running) << "started once";
    s->playGarageAnimation(ShipLooks::OPEN, true);
    for (int t = 0; t < 40; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(s);
    }
    EXPECT_FALSE(s->tagEffectsRunning(Ship::OPEN_EVENT)) << "closed";
}

// What a burst does depends on the camera, so it leaves the rules'
// generator alone whether it is drawn or not.
TEST_F(OrganTagsTest, BurstsDrawFromTheirOwnGenerator) {
    // Frequency, lifetime and size have a spread and the probability is one half, so the burst has
    // plenty of reasons to draw random numbers.
    auto proto = burstOf(sim, "shape spark\nspawnTime -1\nspawnFreq 20 5\nlifetime 1 0.5\nsize 2 1\n"
                              "fireDirection 1\nprobability 0.5\nsrcLocation 2\n");
    auto b = running(*proto);
    const int32_t rules = sim.fw().random->getUsage();
    for (int i = 0; i < 10; ++i) {
        // Every other step counts as drawn, so that both ways through the burst are covered in one
        // run.
        b->drawn = i % 2 == 0;
        b->advance();
        b->move();
    }
    // Had no particle been made, the unchanged count below would prove nothing.
    EXPECT_GT(b->particles.size(), 0u);
    EXPECT_EQ(sim.fw().random->getUsage(), rules);
}

// A watched match after another one in the process draws the particles'
// lives a fresh process would.
TEST(ParticleBurstWorlds, EachWorldDrawsTheSameLivesFromTheStart) {
    SimFramework sim;
    auto proto = burstOf(sim, "shape spark\nspawnTime -1\nspawnFreq 20 5\nlifetime 1 0.5\ndietime 2 1\n"
                              "srcLocation 2\n");
    // Runs a new copy for five ticks and returns the dying times of its particles, which were
    // drawn with a spread. Equal lists mean that the generator went through the same numbers.
    auto lives = [&] {
        auto b = running(*proto);
        for (int i = 0; i < 5; ++i)
            tick(*b);
        std::vector<float> d;
        for (const Particle* p : b->particles)
            d.push_back(p->dietime);
        return d;
    };
    World first;
    sim.fw().world = &first;
    const std::vector<float> a = lives();
    // A second run in the same world. That it differs from the first shows that the lists depend
    // on the generator's state, so the match with the second world's list is no accident.
    const std::vector<float> later = lives();
    World second;
    sim.fw().world = &second;
    const std::vector<float> b = lives();
    // Both worlds are local and go before the framework does, so it must not keep a pointer to one
    // of them.
    sim.fw().world = nullptr;
    ASSERT_FALSE(a.empty());
    EXPECT_NE(later, a) << "within one world the generator goes on";
    EXPECT_EQ(b, a) << "a new world starts it again";
}

// The rules wait for a stopped burst by its values alone: it ends on the
// same tick whether its particles run (a watched game's presentation pass)
// or not (headless, where it has none), and only after the last of them.
TEST_F(OrganTagsTest, AStoppedBurstEndsOnTheSameTickWatchedOrNotAfterItsLastParticle) {
    auto proto = burstOf(sim, "shape spark\nspawnTime -1\nspawnFreq 20 5\nlifetime 1 0.5\ndietime 0.5 0.5\n"
                              "srcLocation 2\n");
    struct Run {
        // All of these are counted within the run. In particular fadeEnd is the distance from the
        // tick of the stop, because the second run begins at a later clock and absolute ticks
        // would differ. The value -1 stands for something that did not happen.
        int end = -1, lastParticles = -1, fadeEnd = -1;
        size_t most = 0;
    };
    auto play = [&](bool watched) {
        Run r;
        Entity* e = spawn("dart", nullptr, nullptr, 1.0f, 0);
        ParticleBurst* b = static_cast<ParticleBurst*>(proto->clone(e, nullptr));
        const int number = e->addEffect(b);
        const int32_t rules = sim.fw().random->getUsage();
        for (int t = 0; t < 200 && e->getEffect(number); ++t) {
            sim.fw().tickCount += 1;
            // Stopping at tick 10 leaves time for particles to gather first, so there is something
            // to fade afterwards.
            if (t == 10) {
                e->shutDownAllEffects();
                // the owner waits for it, also in a loaded match
                r.fadeEnd = e->getFadeEnd() - sim.fw().tickCount;
                EXPECT_EQ(e->getFadeEnd(), b->endTick());
                EXPECT_FALSE(e->effectsEnded());
            }
            e->moveSpecific();
            // moveSpecific() may take the ended effect off the entity. The loop has to leave here,
            // before b is used again below, as the burst may be gone by then.
            if (!e->getEffect(number)) {
                r.end = t;
                break;
            }
            if (watched)
                e->present();
            e->advance();
            if (!b->particles.empty())
                r.lastParticles = t;
            r.most = std::max(r.most, b->particles.size());
        }
        EXPECT_EQ(sim.fw().random->getUsage(), rules) << "the particles never draw from the rules' generator";
        return r;
    };
    // The same steps are played twice and differ only in the call of present(), so any difference
    // in the ending would come from the particles.
    const Run seen = play(true), headless = play(false);
    EXPECT_GT(seen.most, 0u);
    EXPECT_EQ(headless.most, 0u) << "headless, a burst has no particles";
    ASSERT_GT(seen.end, 10);
    EXPECT_EQ(headless.end, seen.end);
    // A loaded match has this tick but no particles, so it must not depend on whether the burst
    // was watched.
    EXPECT_EQ(headless.fadeEnd, seen.fadeEnd);
    EXPECT_GT(seen.end, seen.lastParticles) << "the last particle went first";
    EXPECT_GT(seen.lastParticles, 10) << "particles fade after the stop";
}

TEST_F(OrganTagsTest, ATurretsMeshTurnsWithItsAimAndItsTagsStay) {
    Ship* s = shipWithOrganOnBone("turret", 1);
    ASSERT_GT(s->numTurrets, 0);
    TurretTag& t = s->turrets[0];
    ASSERT_NE(t.object, nullptr);
    float before[3];
    ASSERT_TRUE(t.tag->transform(before, nullptr, 1));
    // Equal lower and upper limits pin both angles, so that aimTurrets() cannot turn the turret
    // away from the aim the expected rotation is built from.
    t.yaw = 0.5f;
    t.pitch = 0.25f;
    t.thetaMin = t.thetaMax = 0.5f;
    t.phiMin = t.phiMax = 0.25f;
    // A copy, not a reference: getRotation() gives access to the object's own value, which would
    // change along with the mesh.
    const Quaternion rest = t.object->getRotation();
    s->aimTurrets(0.1f);
    // the tick turns the angles only; the mesh turns where someone watches
    EXPECT_FLOAT_EQ(t.object->getRotation().w, rest.w);
    EXPECT_FLOAT_EQ(t.object->getRotation().y, rest.y);
    s->present();
    // The first number is the angle and the other three are the axis: the yaw turns about y, the
    // pitch about negative x. The yaw is multiplied by the pitch in this order; swapped, the
    // result would be another rotation.
    const float yawAxis[4] = {0.5f, 0, 1, 0}, pitchAxis[4] = {0.25f, -1, 0, 0};
    Quaternion yaw, pitch;
    yaw.fromAngleAndAxis(yawAxis);
    pitch.fromAngleAndAxis(pitchAxis);
    yaw.mul(pitch);
    const Quaternion& r = t.object->getRotation();
    EXPECT_NEAR(r.w, yaw.w, 1e-6f);
    EXPECT_NEAR(r.x, yaw.x, 1e-6f);
    EXPECT_NEAR(r.y, yaw.y, 1e-6f);
    EXPECT_NEAR(r.z, yaw.z, 1e-6f);
    float after[3];
    // Shots leave from the tag, so its place must not follow the mesh, which turns only where
    // someone watches.
    ASSERT_TRUE(t.tag->transform(after, nullptr, 1));
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(after[k], before[k]);
}

} // namespace

namespace {

// A headless machine loads no geometry and no mesh animations, yet the
// mothership's bay opens and its bay smoke tag appears on the same ticks:
// the rules read organ values from the body's object names alone.
TEST_F(OrganTagsTest, AHeadlessMothershipOpensItsBayAndActivatesItsTagsAlike) {
    ITextureManager* textures = ITextureManager::manager;
    GeomDataManager* geometry = GeomDataManager::manager;
    IShaderManager* shaders = IShaderManager::manager;
    // The three managers are gone just for the spawn, which is when a body would load its parts.
    // They are put back before the first assertion, since a failed one leaves the function at
    // once.
    ITextureManager::manager = nullptr;
    GeomDataManager::manager = nullptr;
    IShaderManager::manager = nullptr;
    Entity* e = spawn("ark", nullptr, nullptr, 1.0f, 0);
    ITextureManager::manager = textures;
    GeomDataManager::manager = geometry;
    IShaderManager::manager = shaders;
    ASSERT_NE(e, nullptr);
    Ship* s = Ship::of(e);
    ASSERT_NE(s, nullptr);
    Body* body = e->getBody();
    // The index of the bay's object is found by name, which works without geometry.
    int bay = -1;
    for (int i = 0; i < body->getNumGraphObjs(); ++i)
        if (std::string(body->getGraphicsObject(i)->getName()) == "mil_mothership")
            bay = i;
    ASSERT_GE(bay, 0) << "the organ's object, named by its file";
    EXPECT_FALSE(body->getGraphicsObject(bay)->hasAnimCtrl()) << "no mesh animations headless";
    // The smoke's link is the one with a threshold of 1, so it is enabled once the bay's value
    // reaches 1/7, about 0.143.
    TagLink* smoke = nullptr;
    for (int i = 0; i < e->getTagLinkCount(); ++i)
        if (e->getTagLink(i)->reserved == 1)
            smoke = e->getTagLink(i);
    ASSERT_NE(smoke, nullptr) << "the bay's smoke tag";
    watchedTick(s);
    EXPECT_EQ(smoke->enabled, 0) << "shut";
    s->playGarageAnimation(ShipLooks::OPEN, false);
    // Takes the first tick on which the link is enabled and no later one, and stays empty if that
    // never happens. The value grows by 1/30 a tick: 4/30 is 0.133 and still too little, 5/30 is
    // 0.167 and enough.
    std::vector<int> opened;
    for (int t = 1; t <= 30; ++t) {
        sim.fw().tickCount += 1;
        watchedTick(s);
        if (smoke->enabled && opened.empty())
            opened.push_back(t);
    }
    // 1/7 of a two-second opening at 15 ticks a second: the fifth tick
    EXPECT_EQ(opened, std::vector<int>{5});
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::OPENED);
}

} // namespace

namespace {

// A mothership in play wears its lights and its bay smoke from its start;
// the smoke waits for the bay to open.
TEST_F(OrganTagsTest, AnArkStartsWithItsLightsAndABaySmokeThatWaitsForTheBay) {
    Entity* e = spawn("ark", nullptr, nullptr, 1.0f, 0);
    Ship* s = Ship::of(e);
    ASSERT_NE(s, nullptr);
    tick(2);
    SignalLights* lights = nullptr;
    ParticleBurst* smoke = nullptr;
    // Both effects come from the ship's own definition, so they have to be searched for. The smoke
    // is told from other bursts by its tag kind, 4, the same that smokeOn() writes into its block.
    Collection<Effect*>& effects = e->getEffects();
    for (int i = 0; i < effects.getSize(); ++i) {
        if (auto* l = dynamic_cast<SignalLights*>(effects[i]))
            lights = l;
        if (auto* b = dynamic_cast<ParticleBurst*>(effects[i]))
            if (b->burst.flagsValue(Burst::TAGS_TYPE) == 4)
                smoke = b;
    }
    ASSERT_NE(lights, nullptr) << "its decoration";
    EXPECT_EQ(lights->ship, s);
    ASSERT_NE(smoke, nullptr);
    EXPECT_FLOAT_EQ(smoke->burst.spawnScale, 0.0f) << "the bay is shut";
    s->playGarageAnimation(ShipLooks::OPEN, false);
    // The opening takes 30 ticks, so after 40 the bay stands open and the scale is at its full 10.
    tick(40);
    EXPECT_FLOAT_EQ(smoke->burst.spawnScale, 10.0f) << "wide open";
}

// A laboratory whose heavy production is already made starts with its
// garages standing at full value.
TEST_F(OrganTagsTest, ALaboratoryStartsWithTheGarageOfItsUpgrade) {
    Entity* e = spawn("hive", nullptr, nullptr, 1.0f, 0);
    Ship* s = Ship::of(e);
    ASSERT_NE(s, nullptr);
    // Set before the ship's first tick, so the ship finds the upgrade already made and has nothing
    // to animate: the garages are at 1 after a single tick.
    s->upgradeFlags |= Ship::UPGRADE_PRODUCE_HEAVY;
    tick(1);
    int garages = 0;
    for (size_t i = 0; i < s->organStates().size(); ++i)
        if (std::string(e->getBody()->getGraphicsObject(int(i))->getName()).find("garage") !=
            std::string::npos) {
            EXPECT_FLOAT_EQ(s->organStates()[i].value, 1.0f);
            ++garages;
        }
    EXPECT_EQ(garages, 2);
    // The garages have their own state; standing ones must not make the ship's main bay count as
    // open.
    EXPECT_EQ(s->getGarageState(ShipLooks::OPEN), ShipLooks::CLOSED);
}

} // namespace

namespace {

// A burst of geometry 2 throws copies of its shape mesh: each particle
// takes the mesh's vertices and triangles out of the mesh's budget.
TEST_F(OrganTagsTest, AMeshBurstCopiesItsShapeAndSpendsTheBudgetByIt) {
    // a chip of eight corners and four triangles
    std::vector<float> corners, normals, uv;
    // The three low bits of c are the corner's coordinates: 5 is binary 101 and gives (1, 0, 1).
    // The texture coordinates use the two lowest bits.
    for (int c = 0; c < 8; ++c) {
        corners.insert(corners.end(), {float(c & 1), float(c >> 1 & 1), float(c >> 2 & 1)});
        normals.insert(normals.end(), {0, 0, 1});
        uv.insert(uv.end(), {float(c & 1), float(c >> 1 & 1)});
    }
    sim.tree().write("data/resources/bodies/chip.geomb",
                     makeGeomb(8, {{"pos", corners}, {"nrml", normals}, {"tex0", uv}},
                               {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    sim.tree().write("data/resources/bodies/chip.gobj",
                     "gobj 10\nchip\n\t../data/resources/bodies/chip.geomb\n-\nshot\n0 0 0 1 1 1\n");
    auto proto =
        burstOf(sim, "shape chip\ngeometry 2\nspawnTime -1\nspawnFreq 9000\nlifetime 1 0\nsrcLocation 2\n");
    ASSERT_NE(proto->shapeMesh, nullptr) << "the chip's mesh read";
    EXPECT_EQ(proto->verticesEach(), 8);
    EXPECT_EQ(proto->trianglesEach(), 4);
    // Two numbers for each corner, so index 7 is the second one of corner 3, whose bits give (1,
    // 1). The index list has 4 * 3 = 12 entries, so 11 is its last.
    EXPECT_FLOAT_EQ(proto->shapeMesh->texCoords[7], 1.0f);
    EXPECT_EQ(proto->shapeMesh->indices[11], 6);
    auto b = running(*proto);
    EXPECT_EQ(b->shapeMesh, proto->shapeMesh) << "copies share it";
    // The first step adds 601 chips, as with quads. Twice that is above the 1000 that fit, so the
    // other steps add nothing.
    for (int i = 0; i < 6; ++i) {
        b->advance();
        b->move();
    }
    // 8000 / 8 vertices: room for 1000 chips, half of them for the next tick (quads: 1201)
    EXPECT_EQ(b->particles.size(), 601u);
    // a shape without geometry draws quads
    auto flat = burstOf(sim, "shape missing\ngeometry 2\nspawnFreq 1\nsrcLocation 2\n");
    // Without a mesh the burst falls back to the cost of a quad, 4 vertices and 2 triangles, and
    // the budget is reckoned with these.
    EXPECT_EQ(flat->shapeMesh, nullptr);
    EXPECT_EQ(flat->verticesEach(), 4);
    EXPECT_EQ(flat->trianglesEach(), 2);
}

} // namespace

namespace {

// The burst's kind words are flags of the definition: the blend mode picks
// the Effect shader's technique, the geometry the shape.
TEST_F(OrganTagsTest, TheBlendModeAndTheGeometryAreTheDefinitionsFlags) {
    // Modes 0 and 1 are used as the technique's number directly. A mode with no technique of that
    // number falls back to 0, so 7 ends there and not at an index the shader does not have.
    struct Case {
        const char* lines;
        int technique;
    } cases[] = {
        {"blendMode 0\n", 0},
        {"blendMode 1\n", 1},
        {"blendMode 7\n", 0}, // beyond the shader's two techniques
    };
    for (const Case& c : cases) {
        auto b =
            burstOf(sim, std::string("shape particles/spark\n") + c.lines + "spawnFreq 1\nsrcLocation 2\n");
        ASSERT_NE(b->shader, nullptr) << c.lines;
        EXPECT_EQ(b->shader->currentTechnique, c.technique) << c.lines;
    }
    auto ribbon = burstOf(sim, "shape particles/spark\ngeometry 1\nsrcLocation 2\n");
    EXPECT_EQ(ribbon->burst.flagsValue(Burst::GEOMETRY), 1);
}

} // namespace
