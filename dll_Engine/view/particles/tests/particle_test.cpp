/*
 * Checks how a single particle changes with age: opacity, texture, size, spin and the three ways
 * of moving. The simpler rules are tested on a bare Particle, whose fields are set by hand before
 * one update function is called and its next state read. Movement and spin go through a loaded
 * burst, since they need the spawn and the rotation of states between ticks. There, current is the
 * state that was next a tick earlier. The last tests cover bounds, copying and repeatable runs.
 */
#include "ParticleTestSupport.h"

#include "foundation/FloatBits.h"
#include "graphics/Bounds.h"

#include <cmath>
#include <vector>

namespace {

// Catches the nan or infinity that dividing by a zero length or a zero sum would leave.
bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

ParticleInfo infoAt(float age, float lifetime) {
    ParticleInfo info;
    info.age = age;
    info.lifetime = lifetime;
    return info;
}

} // namespace

TEST_F(BurstTest, OpacityFadesInHoldsAndFadesOutOverTheLifetime) {
    struct Case {
        float fading, age, opacity;
    };
    // With a lifetime of 2 s the moments fall at 0.5, 1 and 1.5 s, so age 0.75 is halfway through
    // the fade-in. fading acts as a root: with 2, age 0.625 is a quarter of the way and gives
    // sqrt(0.25) = 0.5, and 1.875 is three quarters through the fade-out and gives 1 - sqrt(0.75).
    // With 0 there is no gradual change.
    const Case cases[] = {{1, 0.0f, 0.0f},
                          {1, 0.5f, 0.0f},
                          {1, 0.75f, 0.5f},
                          {1, 1.0f, 1.0f},
                          {1, 1.5f, 1.0f},
                          {1, 1.75f, 0.5f},
                          {1, 2.0f, 0.0f},
                          {1, 3.0f, 0.0f},
                          {2, 0.625f, std::sqrt(0.25f)},
                          {2, 1.875f, 1.0f - std::sqrt(0.75f)},
                          {0, 0.75f, 1.0f},
                          {0, 1.9f, 1.0f}};
    for (const Case& c : cases) {
        Particle p;
        p.fullOpacity = 1.0f;
        p.fadeInMoment = 0.25f;
        p.fullOpacityMoment = 0.5f;
        p.fadeOutMoment = 0.75f;
        p.fading = c.fading;
        p.updateOpacity(infoAt(c.age, 2.0f));
        EXPECT_NEAR(p.next->opacity, c.opacity, 1e-5f) << "fading " << c.fading << " age " << c.age;
    }
}

// With lifetime 0 there is nothing to take fractions of, so the moments are seconds: at age 2 the
// fade-in is (2 - 1) / (3 - 1) = 0.5, times 0.8 is 0.4. There is no fade-out either, as 10 s
// shows.
TEST_F(BurstTest, OpacityWithoutLifetimeCountsSeconds) {
    Particle p;
    p.fullOpacity = 0.8f;
    p.fadeInMoment = 1.0f;
    p.fullOpacityMoment = 3.0f;
    p.fadeOutMoment = 3.0f;
    p.fading = 1.0f;
    const float ages[] = {0.5f, 2.0f, 10.0f}, expected[] = {0.0f, 0.4f, 0.8f};
    for (int i = 0; i < 3; ++i) {
        p.updateOpacity(infoAt(ages[i], 0.0f));
        EXPECT_NEAR(p.next->opacity, expected[i], 1e-5f) << ages[i];
    }
}

TEST_F(BurstTest, TextureFramesFollowTheLifetimeOrTheSpeed) {
    struct Case {
        int frames;
        float texSpeed, age, lifetime, offset;
    };
    // With texSpeed 0 the frames are spread over the lifetime: 0.75 / 2 x 4 = 1.5 is frame 1,
    // offset 0.25, and past the end the last frame stays. Otherwise texSpeed counts rounds per
    // second: 0.3 x 2 x 4 = 2.4 is frame 2, offset 0.5. A single frame scrolls smoothly backwards,
    // -0.5 x 3 = -1.5.
    const Case cases[] = {{4, 0, 0.25f, 2, 0.0f},  {4, 0, 0.75f, 2, 0.25f},   {4, 0, 1.25f, 2, 0.5f},
                          {4, 0, 1.75f, 2, 0.75f}, {4, 0, 2.5f, 2, 0.75f},    {4, 2, 0.3f, 2, 0.5f},
                          {4, 2, 0.3f, 0, 0.5f},   {1, 0.5f, 3.0f, 2, -1.5f}, {0, 0, 3.0f, 2, 0.0f}};
    for (const Case& c : cases) {
        Particle p;
        p.texNumFrames = c.frames;
        p.texSpeed = c.texSpeed;
        p.updateTexCoords(infoAt(c.age, c.lifetime));
        EXPECT_FLOAT_EQ(p.next->texOffset, c.offset) << c.frames << " frames at " << c.age;
    }
}

TEST_F(BurstTest, SizeAndLengthGrowWithAgeAndShrinkingToNothingKills) {
    struct Case {
        float scaling, lengthenSpeed, age, size, length;
        bool alive;
    };
    // Both grow linearly from the spawn state: 1 + 0.5 x 0.5 = 1.25 for size and 1 + 2 x 0.5 = 2
    // for length. A size of exactly 0 already kills, and a negative result is stored without being
    // cut to 0.
    const Case cases[] = {{0.5f, 0, 2, 2, 1, true},
                          {0.5f, 2, 0.5f, 1.25f, 2, true},
                          {-1, 0, 0.5f, 0.5f, 1, true},
                          {-1, 0, 1, 0, 1, false},
                          {-1, -1, 1.5f, -0.5f, -0.5f, false}};
    for (const Case& c : cases) {
        Particle p;
        p.spawnState.size = 1.0f;
        p.spawnState.length = 1.0f;
        p.scaling = c.scaling;
        p.lengthenSpeed = c.lengthenSpeed;
        p.updateSize(infoAt(c.age, 0));
        EXPECT_FLOAT_EQ(p.next->size, c.size) << c.scaling << " at " << c.age;
        EXPECT_FLOAT_EQ(p.next->length, c.length) << c.scaling << " at " << c.age;
        EXPECT_EQ(p.alive, c.alive) << c.scaling << " at " << c.age;
    }
}

TEST_F(BurstTest, SpinTurnsByRotSpeedAndAcceleration) {
    define("spawnTime 0\nspawnFreq 1\nstartAngle 90 0\nrotSpeed 1.5 0\nrotAcceleration 3 0\n"
           "facing 10\nupVector 6\n");
    owner.tick();
    ASSERT_EQ(owner.particles.size(), 1u);
    const Particle& p = *owner.particles[0];
    // Two updates at spawn: each adds tick x acceleration to the speed, then the speed x tick.
    const float dt = tickLength();
    // The speed is raised before it turns the particle. With a tick of 1/15 s the speeds are 1.7
    // and 1.9, which add 0.24 to the start angle; that angle is given in degrees, the speed in
    // radians.
    const float speed1 = 1.5f + dt * 3.0f, speed2 = speed1 + dt * 3.0f;
    EXPECT_NEAR(p.rotSpeed, speed2, 1e-5f);
    EXPECT_NEAR(p.spinAngle, 3.14159265f / 2 + speed1 * dt + speed2 * dt, 1e-5f);
    EXPECT_EQ(FloatBits::of(p.rotSpeed) & 3u, 0u);
}

TEST_F(BurstTest, StraightParticleGainsItsAccelerationEveryTick) {
    define("spawnTime 0\nspawnFreq 1\nfireDirection 10\nfireSpeed 1 0\nacceleration 0.5 0\nlifetime 100 0\n");
    owner.tick();
    ASSERT_EQ(owner.particles.size(), 1u);
    const Particle& p = *owner.particles[0];
    float lastSpeed = p.current->velocity[1];
    float lastY = p.current->position[1];
    for (int t = 0; t < 15; ++t) {
        owner.tick();
        // Acceleration is added whole on each tick, not scaled by the tick length, so 0.5 comes to
        // 7.5 per second.
        EXPECT_NEAR(p.current->velocity[1] - lastSpeed, 0.5f, 1e-5f);
        // The position moves by the new velocity, so the velocity has to be updated first.
        EXPECT_NEAR(p.current->position[1] - lastY, p.current->velocity[1] * tickLength(), 1e-5f);
        EXPECT_EQ(p.current->velocity[0], 0.0f);
        lastSpeed = p.current->velocity[1];
        lastY = p.current->position[1];
    }
}

TEST_F(BurstTest, InheritVelocityWithNoWeightsInheritsNothing) {
    define("spawnTime 0\nspawnFreq 3\ninheritVelocity 0\nfireDirection 1\nfireSpeed 2 0\n");
    owner.tick();
    ASSERT_EQ(owner.particles.size(), 3u);
    for (const Particle* p : owner.particles) {
        EXPECT_TRUE(finite3(p->spawnState.velocity));
        EXPECT_TRUE(finite3(p->current->position));
        // The test doesn't fix the direction, so it checks the length: all the speed must come
        // from fireSpeed.
        EXPECT_NEAR(std::sqrt(p->spawnState.velocity[0] * p->spawnState.velocity[0] +
                              p->spawnState.velocity[1] * p->spawnState.velocity[1] +
                              p->spawnState.velocity[2] * p->spawnState.velocity[2]),
                    2.0f, 1e-5f);
    }
}

// A zero velocity can't be normalised, so the direction has to stay finite without a division by
// its length.
TEST_F(BurstTest, StillStraightParticleKeepsAZeroDirection) {
    define("spawnTime 0\nspawnFreq 1\nfireSpeed 0 0\n");
    runTicks(3);
    const Particle& p = *owner.particles[0];
    EXPECT_TRUE(finite3(p.fireDirection));
    EXPECT_TRUE(finite3(p.current->position));
    EXPECT_EQ(p.current->position[0], 0.0f);
}

TEST_F(BurstTest, HomingParticleClosesOnItsTarget) {
    define("spawnTime 0\nspawnFreq 1\ntranslationMethod 1\nsrcLocation 2\ndstLocation 5\nfireDirection 10\n"
           "fireSpeed 1 0\nacceleration 20 0\nhomingAccuracy 10\nlifetime 100 0\n");
    owner.burst.params.targetPoint[0] = 10.0f;
    owner.tick();
    const Particle& p = *owner.particles[0];
    float nearest = 10.0f;
    for (int t = 0; t < 45; ++t) {
        owner.tick();
        const float dx = 10.0f - p.current->position[0], dy = p.current->position[1];
        // The particle may fly past the target and turn back, so its closest approach counts, not
        // where it ends.
        nearest = std::fmin(nearest, std::sqrt(dx * dx + dy * dy));
    }
    EXPECT_LT(nearest, 1.0f);
    EXPECT_EQ(p.translationMethod, Particle::HOMING);
}

// The target is 10 away and the range is 5. Outside it the particle doesn't even move by its
// fireSpeed, so the position is exactly 0.
TEST_F(BurstTest, HomingParticleOutsideItsRangeStandsStill) {
    define("spawnTime 0\nspawnFreq 1\ntranslationMethod 1\nsrcLocation 2\ndstLocation 5\nfireDirection 10\n"
           "fireSpeed 1 0\nacceleration 20 0\nhomingDistanceRange 5\n");
    owner.burst.params.targetPoint[0] = 10.0f;
    runTicks(5);
    const Particle& p = *owner.particles[0];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.current->position[i], 0.0f);
}

TEST_F(BurstTest, HomingParticleWithoutDestinationGoesStraightForGood) {
    struct Case {
        float fireSpeed, acceleration;
    };
    // When it turns straight, the acceleration of 7 from the definition is replaced: the slow
    // particle gets 1 so that it picks up speed, and the one already at 3 gets 0.
    for (Case c : {Case{0.5f, 1.0f}, Case{3.0f, 0.0f}}) {
        BurstOwner o;
        define(o, "spawnTime 0\nspawnFreq 1\ntranslationMethod 1\ndstLocation 5\nfireSpeed " +
                      std::to_string(c.fireSpeed) + " 0\nacceleration 7 0\n");
        // A target tag names the destination and the firing direction: with no
        // world there is none, so the particle fires along +z.
        o.burst.params.targetTag = 0;
        o.tick();
        const Particle& p = *o.particles[0];
        EXPECT_EQ(p.translationMethod, Particle::STRAIGHT);
        EXPECT_EQ(p.acceleration, c.acceleration);
        EXPECT_FLOAT_EQ(p.fireDirection[2], 1.0f);
        const float before = p.current->velocity[2];
        o.tick();
        EXPECT_NEAR(p.current->velocity[2] - before, c.acceleration, 1e-5f);
    }
}

// Source and target are the same point, so the direction to the target has no length and must not
// be normalised blindly.
TEST_F(BurstTest, HomingOntoItsOwnPositionStaysDefined) {
    define("spawnTime 0\nspawnFreq 1\ntranslationMethod 1\nsrcLocation 2\ndstLocation 5\nacceleration 5 0\n");
    runTicks(10);
    const Particle& p = *owner.particles[0];
    EXPECT_TRUE(finite3(p.current->position));
    EXPECT_TRUE(finite3(p.current->velocity));
    EXPECT_EQ(p.current->position[0], 0.0f);
}

TEST_F(BurstTest, PointBoundVelocityIsTheDisplacementOverTheTick) {
    define("spawnTime 0\nspawnFreq 1\nsrcLocation 2\ntranslationMethod 2\nfireDirection 10\nfireSpeed 3 0\n"
           "lifetime 100 0\n");
    owner.burst.params.parentPoint[0] = 4.0f;
    runTicks(6);
    const Particle& p = *owner.particles[0];
    // The velocity comes from a difference of positions divided by 1/15 s, which magnifies
    // rounding fifteenfold; hence the wider tolerance.
    EXPECT_NEAR(p.current->velocity[1], 3.0f, 1e-3f);
    EXPECT_NEAR(p.current->position[0], 4.0f, 1e-6f);
    // The offset follows the age: one tick behind.
    EXPECT_NEAR(p.next->position[1], 3.0f * (owner.infos[0].age - tickLength()), 1e-4f);
}

TEST_F(BurstTest, PointBoundOrbitKeepsItsDistanceFromTheSource) {
    define("spawnTime 0\nspawnFreq 2\nsrcLocation 2\ntranslationMethod 2\nspawnDistance 2 0\norbitSpeed 3 0\n"
           "orbitAxisType 1\nlifetime 100 0\n");
    runTicks(20);
    for (const Particle* p : owner.particles) {
        const float* q = p->current->position;
        // The source stays at the origin, so the length of the position is the distance; turning
        // around an axis must not change it.
        EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), 2.0f, 1e-4f);
    }
}

TEST_F(BurstTest, TextureVariantsStepAndNoVariantsStayDefined) {
    define("spawnTime 0\nspawnFreq 4\ntexNumVariants 3\n");
    owner.tick();
    // Each spawn takes the next of the three variants, and the fourth wraps round to the first.
    const float expected[] = {0.0f, 1.0f / 3, 2.0f / 3, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(owner.particles[(size_t)i]->texVariant, expected[i]);

    BurstOwner none;
    define(none, "spawnTime 0\nspawnFreq 2\ntexNumVariants 0\n");
    none.tick();
    ASSERT_EQ(none.particles.size(), 2u);
    // With no variants there is nothing to divide or wrap by, so the value and the counter must
    // both stay 0.
    EXPECT_EQ(none.particles[1]->texVariant, 0.0f);
    EXPECT_EQ(none.burst.variantCounter, 0);
}

TEST_F(BurstTest, BoundsGrowByEachLivingParticle) {
    define("spawnTime 0\nspawnFreq 1\nfireDirection 10\nfireSpeed 15 0\nsize 0.5 0\nlifetime 100 0\n");
    owner.tick();
    for (Particle* p : owner.particles)
        p->advance();
    Bounds b;
    owner.burst.update(1, owner.particles.data(), owner.infos.data(), Burst::MOVE_AND_LOOKS,
                       Burst::REMOVE_DYING, false, 1, nullptr, nullptr, &b);
    const float y = owner.particles[0]->current->position[1];
    // The box is the current position widened by the size on each side. The particle flies along
    // y, so x runs from -0.5.
    EXPECT_FLOAT_EQ(b.max[1], y + 0.5f);
    EXPECT_FLOAT_EQ(b.min[0], -0.5f);
}

TEST_F(BurstTest, CopyPointsAtItsOwnStates) {
    define("spawnTime 0\nspawnFreq 1\nfireDirection 10\nfireSpeed 1 0\n");
    runTicks(2);
    Particle copy(*owner.particles[0]);
    // Copying the state pointers as they are would leave them in the other particle's records. The
    // copy must use the same slot, but in its own array.
    EXPECT_EQ(copy.current - copy.states, owner.particles[0]->current - owner.particles[0]->states);
    EXPECT_EQ(std::memcmp(copy.current, owner.particles[0]->current, sizeof(ParticleState)), 0);
    copy.advance();
    EXPECT_NE(copy.current, owner.particles[0]->current);
}

TEST_F(BurstTest, TwoRunsFromOneSeedGiveTheSameBits) {
    const std::string def = "spawnTime 3\nspawnFreq 40\ndelay 0 0.2\nprobability 0.7\nfireDirection 1\n"
                            "fireSpeed 5 2\nfireAngle 20 10\nspawnDistance 1 0.5\nelevation 0 0.3\n"
                            "size 1 0.5\nscaling 0.2 0.1\nlifetime 1.5 0.5\nstartAngle 0 180\nrotSpeed 1 1\n"
                            "acceleration 0.1 0.05\nfullOpacity 1 0.2\nfadeInMoment 0.1 0\n"
                            "fullOpacityMoment 0.3 0\nfadeOutMoment 0.7 0\nfading 2 0\ntexNumFrames 4\n"
                            "texSpeed 0.5 0.25\nfacing 1\nupVector 10\ncolor 2\ncolorR 0.5 0.5\n";
    auto run = [&](std::vector<unsigned char>& out) {
        // The seed is set before loading because the load already draws the delays.
        sim.fw().random->setSeed(1234567);
        BurstOwner o;
        define(o, def);
        // 60 ticks are 4 s, so the runs cover the 3 s spawn window and the time after it closes.
        for (int t = 0; t < 60; ++t) {
            o.tick();
            for (const Particle* p : o.particles) {
                const unsigned char* b = reinterpret_cast<const unsigned char*>(p->current);
                // The raw bytes are collected, so the slightest difference in rounding or in the
                // order of draws shows up.
                out.insert(out.end(), b, b + sizeof(ParticleState));
            }
        }
    };
    std::vector<unsigned char> a, b;
    run(a);
    run(b);
    // Two empty runs would be equal as well, so enough states must have been recorded.
    ASSERT_GT(a.size(), 100 * sizeof(ParticleState));
    EXPECT_EQ(a, b);
}
