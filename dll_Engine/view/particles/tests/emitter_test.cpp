/*
 * Runs bursts through loading, ticking and stopping without a world, and checks how many particles
 * they spawn, how long these live and which values they take. A definition text is loaded into an
 * owner, each tick spawns and updates, and the test then reads the burst's state, particles and
 * infos. The lists of particles and infos are parallel, so one index names the same particle in
 * both. Where a test needs arguments or results that the owner's tick doesn't offer, it calls the
 * burst directly and tidies the lists itself.
 */
#include "ParticleTestSupport.h"
#include "foundation/FloatBits.h"

#include "foundation/File.h"

#include <cmath>
#include <cstring>
#include <vector>

// With spawnTime 0, spawnFreq is a plain count, not a rate. The burst is finished in the tick that
// spawns, while its particles live on.
TEST_F(BurstTest, OneShotSpawnsItsCountOnceAndFinishes) {
    define("spawnTime 0\nspawnFreq 5\nsrcLocation 2\n");
    owner.tick();
    EXPECT_EQ(owner.spawnedLastTick, 5);
    EXPECT_EQ(owner.burst.state, Burst::FINISHED);
    owner.tick();
    EXPECT_EQ(owner.spawnedLastTick, 0);
    EXPECT_EQ(owner.particles.size(), 5u);
}

TEST_F(BurstTest, DelayedOneShotWaitsForItsDelay) {
    define("spawnTime 0\nspawnFreq 3\ndelay 0.25 0\n");
    int firstTick = -1;
    for (int t = 1; t <= 10; ++t) {
        owner.tick();
        if (owner.spawnedLastTick > 0 && firstTick < 0) {
            firstTick = t;
            EXPECT_EQ(owner.spawnedLastTick, 3);
        } else {
            EXPECT_EQ(owner.spawnedLastTick, 0) << "tick " << t;
        }
    }
    // 0.25 s lies inside the fourth tick of 1/15 s: the first at or after it.
    EXPECT_EQ(firstTick, 4);
    EXPECT_EQ(owner.burst.state, Burst::FINISHED);
}

// Here spawnFreq is a rate: 10 per second is 2/3 a tick, and the part below a whole particle is
// carried on. The first tick has 1.67, spawns one and keeps 0.67; the second has 1.33, spawns one
// and keeps 0.33. The third lands on 1.0 give or take rounding, so just two digits are pinned.
TEST_F(BurstTest, SpawnWindowCarriesFractionsAndCloses) {
    define("spawnTime 2\nspawnFreq 10\nlifetime 100 0\n");
    std::string pattern;
    int total = 0;
    for (int t = 0; t < 45; ++t) {
        owner.tick();
        if (t < 6)
            pattern += char('0' + owner.spawnedLastTick);
        total += owner.spawnedLastTick;
        if (t == 28) {
            EXPECT_NE(owner.burst.state, Burst::FINISHED);
        }
    }
    // The carry of 1.0 makes the first tick spawn; then 2/3 per tick.
    EXPECT_EQ(pattern.substr(0, 2), "11");
    // Two ticks in a row add 4/3, so they can't both be empty; six ticks have at most 1 + 6 x 2/3
    // = 5 particles to give, so one must be.
    EXPECT_EQ(pattern.find("00"), std::string::npos) << pattern;
    EXPECT_NE(pattern.find('0'), std::string::npos) << pattern;
    // Two thirds a tick over 30 ticks plus the first carry.
    EXPECT_GE(total, 20);
    EXPECT_LE(total, 21);
    EXPECT_EQ(owner.burst.state, Burst::FINISHED);
}

// A negative spawnTime has no window to close; 15 per second is one per tick.
TEST_F(BurstTest, EndlessBurstNeverFinishes) {
    define("spawnTime -1\nspawnFreq 15\n");
    runTicks(100);
    EXPECT_EQ(owner.burst.state, Burst::RUNNING);
    EXPECT_EQ(owner.spawnedLastTick, 1);
}

// An additional draw would shift the values later users of the generator get, so the count is
// pinned. If two of the four planned spawns pass at 0.5, the draws are 4 + 2 x 4 = 12.
TEST_F(BurstTest, ProbabilityDrawsOncePerPlannedSpawnOnlyBelowOne) {
    struct Case {
        const char* probability;
        int drawsPerSpawn;
    };
    for (Case c : {Case{"1", 0}, Case{"0.5", 1}}) {
        BurstOwner o;
        define(o, std::string("spawnTime 0\nspawnFreq 4\nprobability ") + c.probability + "\n");
        const int before = sim.fw().random->getUsageF();
        // Called directly, so the new particles are still in the burst's own list and the loop
        // below frees them.
        o.burst.advance(nullptr);
        const int spawned = (int)o.burst.particles.size();
        // Each particle spawned draws its direction vector (three) and its orbit phase (one).
        EXPECT_EQ(sim.fw().random->getUsageF() - before, 4 * c.drawsPerSpawn + spawned * 4) << c.probability;
        for (Particle* p : o.burst.particles)
            delete p;
    }
}

TEST_F(BurstTest, FractionalLevelIsAppliedEveryAdvance) {
    define("spawnTime -1\nspawnFreq 15\nsize 2 0 additive 1 0\n");
    owner.burst.params.level = 2.5f;
    owner.tick();
    // Additive growth counts from level 1: 2 + 1 x (2.5 - 1) = 3.5.
    EXPECT_FLOAT_EQ(owner.particles.back()->spawnState.size, 3.5f);
    // The owner's bonus is applied at the next levelling, which a fraction forces.
    owner.burst.fields[Burst::SIZE].range.modAddMin = 1.0f;
    owner.tick();
    EXPECT_FLOAT_EQ(owner.particles.back()->spawnState.size, 4.5f);
    EXPECT_EQ(owner.burst.appliedLevel, 2);
}

TEST_F(BurstTest, InvalidSpatialParamsFinishWithTheError) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Source 2 and destination 5 are points held in params and need no world. Sources 0 and 6 need
    // a parent entity, which isn't set here, so the burst finishes before it spawns.
    for (Case c :
         {Case{"srcLocation 2\n", true}, Case{"srcLocation 0\n", false}, Case{"dstLocation 3\n", false},
          Case{"srcLocation 6\n", false}, Case{"dstLocation 5\n", true}}) {
        BurstOwner o;
        define(o, std::string("spawnTime -1\nspawnFreq 15\n") + c.text);
        o.tick();
        EXPECT_EQ(o.burst.state, c.valid ? Burst::RUNNING : Burst::FINISHED) << c.text;
        EXPECT_STREQ(o.burst.errorText, c.valid ? "" : "invalid spatial params") << c.text;
        // The first tick of a valid burst spawns with the carry of 1.0 too.
        EXPECT_EQ(o.spawnedLastTick, c.valid ? 2 : 0) << c.text;
    }
}

// Moments are kept within 0 to 1 and in order: -0.5 is raised to 0 and 3 is cut to 1.
TEST_F(BurstTest, LoadOrdersTheMomentsAndDrawsTheDelays) {
    define("fadeInMoment -0.5 0\nfullOpacityMoment 0.25 0\nfadeOutMoment 3 0\ndelay 1 0.5\n");
    const Burst& b = owner.burst;
    EXPECT_EQ(b.fields[Burst::FADE_IN_MOMENT].range.min, 0.0f);
    EXPECT_EQ(b.fields[Burst::FULL_OPACITY_MOMENT].range.min, 0.25f);
    EXPECT_EQ(b.fields[Burst::FADE_OUT_MOMENT].range.min, 1.0f);
    bool varied = false;
    for (float d : b.delays) {
        EXPECT_GE(d, 0.5f);
        EXPECT_LE(d, 1.5f);
        varied = varied || d != b.delays[0];
    }
    EXPECT_TRUE(varied);

    // A later moment is pushed up to an earlier one, here from 0.5 to 0.75. fadeOutMoment stood at
    // 1 after the first load, so 0.75 also shows that loading again doesn't keep the old value.
    define("fullOpacityMoment 0.5 0\nfadeInMoment 0.75 0\n");
    EXPECT_EQ(b.fields[Burst::FULL_OPACITY_MOMENT].range.min, 0.75f);
    EXPECT_EQ(b.fields[Burst::FADE_OUT_MOMENT].range.min, 0.75f);
}

TEST_F(BurstTest, LoadStopsAtAnUnknownNameWithTheLineGivenBack) {
    sim.tree().write("data/burst.txt", "size 3 0\n}\nlifetime 9 0\n");
    File file("../data/burst.txt", File::READ, File::TEXT);
    Burst b;
    EXPECT_EQ(b.load(&file, LOAD_VALUES), 1);
    // The line that stopped the load can still be read, so the caller can go on parsing from it.
    EXPECT_STREQ(file.getLine(false), "}");
    EXPECT_EQ(b.fields[Burst::SIZE].range.min, 3.0f);
    EXPECT_EQ(b.fields[Burst::LIFETIME].range.min, 0.0f);
}

TEST_F(BurstTest, DefaultsFollowTheTable) {
    const Burst b;
    // The name table has an entry for NUM_FIELDS too: a name added to just the enum or just the
    // table shifts it, and this check fails.
    EXPECT_STREQ(Burst::fieldNames[Burst::NUM_FIELDS], "NUM_FIELDS");
    EXPECT_STREQ(Burst::fieldNames[Burst::TEX_NUM_VARIANTS], "texNumVariants");
    EXPECT_EQ(b.fields[Burst::INHERIT_VELOCITY].kind, Field::INT);
    EXPECT_EQ(b.fields[Burst::INHERIT_VELOCITY].integer.base, 100);
    EXPECT_EQ(b.fields[Burst::SRC_LOCATION].flags, -1);
    EXPECT_EQ(b.fields[Burst::UP_VECTOR].flags, 10);
    EXPECT_EQ(b.fields[Burst::HOMING_ANGLE_RANGE].real.base, 180.0f);
    EXPECT_TRUE(b.fields[Burst::SPREAD_FADING].yesNo);
    EXPECT_EQ(b.fields[Burst::DIETIME].range.min, -1.0f);
    EXPECT_EQ(b.spawnCarry, 1.0f);
    EXPECT_EQ(b.appliedLevel, -1);
}

TEST_F(BurstTest, LifetimeExpiresAndUpdateCompactsInOrder) {
    define("spawnTime -1\nspawnFreq 15\nlifetime 0.2 0\n");
    runTicks(10);
    // One a tick, each living three ticks: the ages 2, 1 and 0 ticks, oldest first.
    ASSERT_EQ(owner.particles.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(owner.infos[i].age, float(2 - i) * tickLength(), 1e-5f);
}

// 0.1 s is one and a half ticks, so both particles are soon past their lifetime, yet KEEP_ALL
// removes neither.
TEST_F(BurstTest, RemovalModeZeroKeepsTheDying) {
    define("spawnTime 0\nspawnFreq 2\nlifetime 0.1 0\n");
    owner.tick();
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(owner.tick(Burst::KEEP_ALL), 0);
    EXPECT_EQ(owner.particles.size(), 2u);
    EXPECT_EQ(owner.tick(), 2);
    EXPECT_TRUE(owner.particles.empty());
}

TEST_F(BurstTest, KeepOneLeavesTheYoungestDyingParticleOfEachSource) {
    define("geometry 1\nspawnTime -1\nspawnFreq 15\nlifetime 100 0\n");
    runTicks(3);
    // Two in the first tick (the carry of 1.0), then one a tick.
    ASSERT_EQ(owner.particles.size(), 4u);
    // All four are past their lifetime now.
    for (ParticleInfo& info : owner.infos)
        info.lifetime = 0.01f;
    const float youngest = owner.infos.back().age;
    // update writes the next state, so the states have to be rotated first.
    for (Particle* p : owner.particles)
        p->advance();
    int removedPerSource[1] = {0};
    const int removed =
        owner.burst.update(4, owner.particles.data(), owner.infos.data(), Burst::MOVE_AND_LOOKS,
                           Burst::REMOVE_DYING, false, 1, removedPerSource, nullptr, nullptr);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(removedPerSource[0], 3);
    EXPECT_FLOAT_EQ(owner.infos[0].age, youngest + tickLength());
    // update gets bare pointers and can't shorten the vectors, so the slots behind the survivor
    // are dropped here.
    owner.particles.resize(1);
    owner.infos.resize(1);
}

TEST_F(BurstTest, StopFadesOutOrLetsLifetimesRun) {
    struct Case {
        const char* text;
        float lifetimeAfterStop; // below 0: the age plus this
        bool changed;
    };
    // With dietime below 0, a set lifetime runs on. A particle with lifetime 0 would stay for
    // good, so it gets its age plus 0.01 s, less than a tick, and goes at the next update. A
    // dietime of 0.5 gives the age plus 0.51 s.
    for (Case c : {Case{"lifetime 3 0\ndietime -1 0\n", 3.0f, false},
                   Case{"lifetime 0 0\ndietime -1 0\n", -0.01f, true},
                   Case{"lifetime 3 0\ndietime 0.5 0\nfading 1 0\n", -0.51f, true}}) {
        BurstOwner o;
        define(o, std::string("spawnTime -1\nspawnFreq 15\n") + c.text);
        for (int t = 0; t < 4; ++t)
            o.tick();
        o.burst.stop((int)o.particles.size(), o.particles.data(), o.infos.data());
        EXPECT_EQ(o.burst.state, Burst::FINISHED);
        for (size_t i = 0; i < o.infos.size(); ++i) {
            const ParticleInfo& info = o.infos[i];
            // The stored number is negative in the changed cases, so the subtraction adds: age 0.2
            // gives 0.2 + 0.51 = 0.71.
            const float expected = c.changed ? info.age - c.lifetimeAfterStop : c.lifetimeAfterStop;
            EXPECT_FLOAT_EQ(info.lifetime, expected) << c.text;
            if (c.changed) {
                // Moments are fractions of the lifetime, so 0.2 / 0.71 = 0.28 starts the fade at
                // the particle's present age.
                EXPECT_FLOAT_EQ(o.particles[i]->fadeOutMoment, info.age / info.lifetime);
            }
        }
        const size_t before = o.particles.size();
        std::vector<float> opacityBefore;
        for (const Particle* p : o.particles)
            opacityBefore.push_back(p->next->opacity);
        o.tick();
        if (std::strstr(c.text, "dietime 0.5")) {
            // Fading from where each particle stood, not vanishing at once.
            for (size_t i = 0; i < o.particles.size(); ++i) {
                EXPECT_GT(o.particles[i]->next->opacity, 0.0f);
                EXPECT_LT(o.particles[i]->next->opacity, opacityBefore[i]);
            }
        }
        EXPECT_EQ(o.spawnedLastTick, 0);
        if (!std::strstr(c.text, "dietime 0.5")) {
            EXPECT_EQ(o.particles.size(), c.changed ? 0u : before) << c.text;
        }
    }
}

TEST_F(BurstTest, MaxLocRadiusCoversSpeedSpawnAndSize) {
    define("spawnTime 0\nspawnFreq 1\nlifetime 2 1\nfireSpeed 4 1\nspawnDistance 1 0\nelevation 0.5 0\n"
           "size 1 0\nscaling 0.5 0\n");
    owner.tick();
    // 3 s at 5 per second, 1.5 of spawn offset, 3 x 0.5 + 1 of size.
    EXPECT_FLOAT_EQ(owner.burst.maxLocRadius, 15.0f + 1.5f + 2.5f);

    // Without a lifetime nothing limits how far a particle flies, and -1 stands for no radius.
    BurstOwner endless;
    define(endless, "spawnTime 0\nspawnFreq 1\nfireSpeed 4 0\n");
    endless.tick();
    EXPECT_EQ(endless.burst.maxLocRadius, -1.0f);
}

TEST_F(BurstTest, SamplesClearTheTwoLowestBitsAndDropTinyValues) {
    Field f;
    // range.max is the spread around the base: 1.0 with 0.5 gives 0.5 to 1.5.
    f.init(Field::RANGE, 1.0f);
    f.range.max = 0.5f;
    f.levelAndModify(1.0f);
    for (int i = 0; i < 50; ++i) {
        const float v = Burst::sample(f);
        EXPECT_EQ(FloatBits::of(v) & 3u, 0u);
        EXPECT_GE(v, 0.5f);
        EXPECT_LE(v, 1.5f);
    }
    f.init(Field::RANGE, 0.0000001f);
    f.range.max = 0.0000001f;
    f.levelAndModify(1.0f);
    EXPECT_EQ(Burst::sample(f), 0.0f);
    // No spread: the base itself, with no draw.
    f.init(Field::RANGE, 0.3f);
    f.levelAndModify(1.0f);
    const int before = sim.fw().random->getUsage();
    // 0.3f has one of its two lowest bits set, so this also shows that a value without spread
    // keeps its bits.
    EXPECT_EQ(Burst::sample(f), 0.3f);
    EXPECT_EQ(sim.fw().random->getUsage(), before);
}

TEST_F(BurstTest, CarrierParticlesSpawnChildrenWhereTheyFly) {
    define("spawnTime 0\nspawnFreq 3\nfireDirection 1\nfireSpeed 30 0\nlifetime 5 0\n");
    runTicks(5);
    ASSERT_EQ(owner.particles.size(), 3u);
    // Each carrier launches a child burst from its position, moving with it.
    for (const Particle* carrier : owner.particles) {
        BurstOwner child;
        define(child, "spawnTime 0\nspawnFreq 2\nsrcLocation 2\ntranslationMethod 2\nspawnDistance 0.5 0\n");
        // srcLocation 2 reads parentPoint, so the child takes the carrier as a moving point; the
        // default inheritVelocity of 100 passes on its velocity.
        std::memcpy(child.burst.params.parentPoint, carrier->current->position, sizeof(float) * 3);
        std::memcpy(child.burst.params.parentPointVelocity, carrier->current->velocity, sizeof(float) * 3);
        child.tick();
        ASSERT_EQ(child.particles.size(), 2u);
        for (const Particle* p : child.particles) {
            float d2 = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float d = p->spawnState.position[i] - carrier->current->position[i];
                d2 += d * d;
                EXPECT_FLOAT_EQ(p->spawnState.velocity[i], carrier->current->velocity[i]);
            }
            EXPECT_NEAR(std::sqrt(d2), 0.5f, 1e-5f);
        }
    }
}

TEST_F(BurstTest, SpawnCountsBeyondAnIntAreCutToTheMostPerTick) {
    struct Case {
        const char* text;
        int spawned;
    };
    // Converting a float that doesn't fit an int, or a nan, is undefined in C++, so the count has
    // to be limited before it becomes an int.
    for (Case c : {Case{"spawnTime 0\nspawnFreq 1e12\n", Burst::MAX_SPAWN},
                   Case{"spawnTime -1\nspawnFreq 1e30\n", Burst::MAX_SPAWN},
                   Case{"spawnTime 0\nspawnFreq -1e12\n", 0}, Case{"spawnTime 0\nspawnFreq nan\n", 0}}) {
        BurstOwner o;
        define(o, c.text);
        o.tick();
        EXPECT_EQ(o.spawnedLastTick, c.spawned) << c.text;
    }
}
