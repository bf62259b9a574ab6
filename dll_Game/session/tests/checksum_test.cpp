// The sync checksum: what it sums over the world, the generator's state, the
// record's bytes and text form, and a mismatch.
#include "MatchFixture.h"
#include "foundation/FloatBits.h"

#include "foundation/Random.h"
#include "foundation/math/Quaternion.h"
#include "foundation/File.h"
#include "graphics/body/Body.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "lua/EventReactor.h"
#include "core/ExactState.h"
#include "core/GameChecksum.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Checksum = MatchTest;

const float AT[3] = {1.5f, 2.0f, -3.0f};

// A file's text with the end line a save writes: the FNV-1a hash of every
// byte before it.
std::string sealed(const std::string& body) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : body)
        h = (h ^ c) * 1099511628211ull;
    char end[32];
    std::snprintf(end, sizeof end, "end %016llx\n", (unsigned long long)h);
    return body + end;
}

GameChecksum computed() {
    GameChecksum c;
    c.computeFromWorld(0);
    return c;
}

TEST_F(Checksum, AnEntityNotYetInTheWorldsMapIsNotSummedButTheGeneratorIs) {
    fw->random->setSeed(0x100000005ull);
    fw->random->genLong(3);
    spawn("ship", 2, AT); // joins the world's map at the next tick
    GameChecksum c = computed();
    const GameChecksum::Record& r = c.record();
    EXPECT_EQ(r.entities, 0u);
    EXPECT_EQ(r.position + r.orientation + r.velocity + r.handles + r.radius + r.state + r.type + r.owner +
                  r.collision + uint32_t(r.blood) + r.genes,
              0u);
    EXPECT_EQ(c.seed(), fw->random->getSeed());
    EXPECT_EQ(r.usage, 1u);
    EXPECT_EQ(r.total, r.seedLow + 1u);
    EXPECT_EQ(c.value, r.total);
}

TEST_F(Checksum, LiveEntitiesShotsOrientationAndUnitsBloodAndGenes) {
    Entity* unit = spawn("ship", 2, AT);
    Entity* shot = spawn("shot", 1, AT);
    tick();
    Ship* s = Ship::of(unit);
    ASSERT_NE(s, nullptr);
    s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 1));
    s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1));
    s->additionalBlood = 0.7f;
    GameChecksum c = computed();
    const GameChecksum::Record& r = c.record();
    EXPECT_EQ(r.entities, 2u);
    EXPECT_EQ(r.type, 1u + 16u);
    EXPECT_EQ(r.owner, 3u);
    EXPECT_EQ(r.genes, 2u);
    EXPECT_EQ(r.blood, 0) << "0 + 0.7 truncates to 0";
    EXPECT_EQ(r.handles, uint32_t(unit->getHandle().getIndex() + unit->getHandle().getId() +
                                  shot->getHandle().getIndex() + shot->getHandle().getId()));
    // The shot's orientation is left out: only the unit's identity counts.
    const uint32_t one = 0x3F800000u;
    EXPECT_EQ(r.orientation, one);

    // Two units of 1.5 each: 0 + 1.5 -> 1, 1 + 1.5 -> 2.
    s->additionalBlood = 1.5f;
    Entity* second = spawn("ship", 2, AT);
    tick();
    Ship::of(second)->additionalBlood = 1.5f;
    EXPECT_EQ(computed().record().blood, 2);
    // Saturated, never undefined.
    s->additionalBlood = 3e9f;
    EXPECT_EQ(computed().record().blood, INT32_MAX);
}

// Raw bit patterns: the last bit of one coordinate changes the total.
TEST_F(Checksum, PositionsAreSummedAsTheirBits) {
    const float near[3] = {AT[0], AT[1], std::nextafter(AT[2], 0.0f)};
    Entity* unit = spawn("ship", 2, near);
    tick();
    float at[3];
    unit->getPosition(at, 1);
    uint32_t sum = 0;
    for (float f : at)
        sum += FloatBits::of(f);
    EXPECT_EQ(computed().record().position, sum);
    EXPECT_EQ(at[2], near[2]);
}

TEST_F(Checksum, BytesTextAndAdd) {
    GameChecksum c;
    char text[GameChecksum::TEXT_SIZE];
    c.format(text, sizeof text);
    EXPECT_STREQ(text, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");

    c.record().entities = 3;
    c.record().blood = -7;
    c.setSeed(0xFFFFFFFFFFFFFFFEull);
    c.record().usage = 9;
    c.format(text, sizeof text);
    EXPECT_STREQ(text, "3 0 0 0 0 0 0 0 0 0 -7 0 -2 9 ");
    GameChecksum back;
    EXPECT_TRUE(back.parse(text));
    EXPECT_EQ(back.seed(), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(back.record().blood, -7);
    EXPECT_EQ(back.value, 3u - 7u + 0xFFFFFFFEu + 9u);
    EXPECT_TRUE(back.parse("3\t0 0 0 0 0 0 0 0 0 -7 0\n-2 9"));
    EXPECT_FALSE(back.parse("1 2 3")) << "fewer than fourteen numbers";
    EXPECT_FALSE(back.parse(""));
    EXPECT_EQ(back.record().entities, 3u) << "a failed parse keeps the record";

    uint8_t bytes[70] = {};
    EXPECT_EQ(back.write(bytes), 68);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[52], 0xFE) << "little-endian seed";
    GameChecksum other;
    other.read(bytes, 67);
    other.read(bytes, 69);
    EXPECT_EQ(other.record().entities, 0u);
    other.read(bytes, 68);
    EXPECT_EQ(std::memcmp(&other.record(), &back.record(), 68), 0);
    EXPECT_EQ(other.value, back.value);

    // The seed carries into its high word.
    GameChecksum a, b;
    a.setSeed(0xFFFFFFFFull);
    b.setSeed(1);
    a.record().entities = 0xFFFFFFFFu;
    b.record().entities = 2;
    a.add(b);
    EXPECT_EQ(a.seed(), 0x100000000ull);
    EXPECT_EQ(a.record().entities, 1u);
}

TEST_F(Checksum, AMismatchPostsTheDisconnection) {
    int posted = 0;
    EventReactor::Handler count = [](const std::vector<EventData>&, void* n) { ++*static_cast<int*>(n); };
    gEventReactor.registerHandler("XXX_DISCONNECTED", count, &posted);
    GameChecksum recorded, fresh;
    fresh.record().entities = 1;
    recorded.reportMismatch(&fresh, 4);
    gEventReactor.ExecuteAll();
    gEventReactor.unregisterHandler("XXX_DISCONNECTED", count);
    EXPECT_EQ(posted, 1);
}

} // namespace

// What a save restores beyond the record's own words (a unit's turn, its
// previous pose, what a party sees of it) changes the total through the
// exact word, and reads back from the save's exact file as it was.
TEST_F(Checksum, TheExactWordCoversTheTurnAndThePreviousPoseAndReadsBack) {
    Entity* unit = spawn("ship", 2, AT);
    tick();
    const GameChecksum before = computed();
    PhysicsObject& current = *unit->getBody()->getPhysicsObject(0)->getRecord(1);
    const float turn = current.rotation[1];
    current.rotation[1] = 0.25f;
    GameChecksum turned = computed();
    EXPECT_NE(turned.record().exact, before.record().exact);
    EXPECT_EQ(turned.record().orientation, before.record().orientation);
    EXPECT_NE(turned.value, before.value);
    unit->getBody()->getPhysicsObject(0)->getRecord(0)->position[0] += 1.0f;
    unit->setVisibility(3, 0.5f);
    const GameChecksum changed = computed();
    EXPECT_NE(changed.record().exact, turned.record().exact);

    const std::string dir = ::testing::TempDir() + "exact_state_check";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ExactState::save(dir.c_str()));
    const std::string saved = ExactState::dump();
    current.rotation[1] = turn;
    unit->setVisibility(3, 1.0f);
    EXPECT_NE(ExactState::dump(), saved);
    ASSERT_TRUE(ExactState::load(dir.c_str()));
    EXPECT_EQ(ExactState::dump(), saved);
    EXPECT_EQ(computed().value, changed.value);

    // A file cut short, one changed digit, a line that does not read, a
    // version of none or of a later build, or a version line changed under
    // the hash is the load error, refused before anything of it is taken.
    const std::string path = dir + "/exact_state.txt";
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(text.size(), 100u);
    const size_t digit = text.find_first_of("123456789", text.size() / 2);
    ASSERT_NE(digit, std::string::npos);
    std::string flipped = text;
    flipped[digit] = flipped[digit] == '9' ? '8' : char(flipped[digit] + 1);
    current.rotation[1] = turn;
    const std::string kept = ExactState::dump();
    const std::string version = text.substr(0, text.find('\n') + 1);
    ASSERT_EQ(version.compare(0, 8, "version "), 0) << version;
    const std::string records = text.substr(version.size());
    const std::string body = records.substr(0, records.rfind("end "));
    auto write = [&](const std::string& what) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << what;
    };
    for (const std::string& bad :
         {text.substr(0, text.size() / 2), text.substr(0, text.size() - 3), flipped, std::string(),
          version + "record random 0\nseed 1 x\n", sealed(version + "record random 0\nseed 1 x\n"),
          sealed("version 0\n" + body), sealed("version 99\n" + body), sealed("version one\n" + body),
          "version 1" + text.substr(version.size() - 1)}) {
        write(bad);
        EXPECT_FALSE(ExactState::load(dir.c_str())) << bad.substr(0, 40);
        EXPECT_EQ(ExactState::dump(), kept);
    }
    // A save of an older version, one of before the versions (its first
    // line a record) and one without the file load their units alone:
    // nothing of the file is taken.
    for (const std::string& older : {sealed("version 1\n" + body), sealed("version 6\n" + body),
                                     sealed("version 12\n" + body), records}) {
        write(older);
        EXPECT_TRUE(ExactState::load(dir.c_str())) << older.substr(0, 40);
        EXPECT_EQ(ExactState::dump(), kept);
    }
    std::filesystem::remove(path);
    EXPECT_TRUE(ExactState::load(dir.c_str()));
    EXPECT_EQ(ExactState::dump(), kept);
    // The sound file still reads.
    write(text);
    EXPECT_TRUE(ExactState::load(dir.c_str()));
    EXPECT_EQ(ExactState::dump(), saved);
}

// The game events queued for later ticks are in the exact word; a load
// takes the saved ones in place of any queued by then (the load's own).
TEST_F(Checksum, TheExactWordCoversTheQueuedEventsAndALoadPutsTheSavedOnesBack) {
    spawn("ship", 2, AT);
    tick();
    Messenger& m = *Framework::framework->messenger;
    const uint32_t fresh = computed().record().exact;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setInt(41);
    words[Message::NUM_PARAMETERS - 1].setInt(-7);
    const int due = SimClock::tickCount() + 3;
    ASSERT_TRUE(m.injectEvent(12, words, due));
    const uint32_t queued = computed().record().exact;
    EXPECT_NE(queued, fresh);
    words[0].setInt(42);
    ASSERT_TRUE(m.injectEvent(12, words, due));
    const uint32_t two = computed().record().exact;
    EXPECT_NE(two, queued);

    const std::string dir = ::testing::TempDir() + "exact_state_events";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ExactState::save(dir.c_str()));
    m.clearQueues();
    EXPECT_EQ(computed().record().exact, fresh);
    ASSERT_TRUE(m.injectEvent(30, words, due + 1));
    ASSERT_TRUE(ExactState::load(dir.c_str()));
    EXPECT_EQ(m.getQueuedCount(30), 0);
    ASSERT_EQ(m.getQueuedCount(12), 2);
    const Collection<Message*>& q = *m.getQueue(12);
    EXPECT_EQ(q[0]->tickNo, due);
    EXPECT_EQ(q[0]->parameters[0].getInt(), 41);
    EXPECT_EQ(q[1]->parameters[0].getInt(), 42);
    EXPECT_EQ(computed().record().exact, two);
    m.clearQueues();
}

// An entity keeps the grades of its first parties only: the exact word and
// a load read the grades, whatever of them is kept, the last party's too.
TEST_F(Checksum, TheExactWordReadsEachPartysGradeHoweverFewAreKept) {
    Entity* unit = spawn("ship", 2, AT);
    tick();
    const uint32_t fresh = computed().record().exact;
    // a grade set back to full keeps a longer list that reads the same
    unit->setVisibility(7, 0.5f);
    EXPECT_NE(computed().record().exact, fresh);
    unit->setVisibility(7, 1.0f);
    EXPECT_EQ(computed().record().exact, fresh);
    struct Case {
        int party;
        float grade;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{6, 0.25f}, Case{Entity::MAX_PLAYERS - 1, 0.0f}}) {
        SCOPED_TRACE(c.party);
        unit->setVisibility(c.party, c.grade);
        const uint32_t seen = computed().record().exact;
        EXPECT_NE(seen, fresh);
        const std::string dir = ::testing::TempDir() + "exact_state_grades";
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(ExactState::save(dir.c_str()));
        unit->setVisibility(c.party, 1.0f);
        ASSERT_TRUE(ExactState::load(dir.c_str()));
        EXPECT_FLOAT_EQ(unit->getVisibility(c.party), c.grade);
        EXPECT_FLOAT_EQ(unit->getVisibility(c.party == 6 ? 5 : 6), 1.0f);
        EXPECT_EQ(computed().record().exact, seen);
        unit->setVisibility(c.party, 1.0f);
    }
    EXPECT_EQ(computed().record().exact, fresh);
    EXPECT_FLOAT_EQ(unit->getVisibility(Entity::MAX_PLAYERS), 0.0f);
    EXPECT_FLOAT_EQ(unit->getVisibility(-1), 0.0f);
}

// The moving flag, the shots that sit on a ship, its exclusion filter and
// its invasion resistance are in the exact word and come back with a load.
TEST_F(Checksum, TheExactWordCoversTheMovingFlagTheShipsShotsFilterResistanceAndNextEffectNumber) {
    Entity* unit = spawn("ship", 2, AT);
    Entity* other = spawn("ship", 1, AT);
    tick();
    Ship* s = Ship::of(unit);
    ASSERT_TRUE(s);
    uint32_t last = computed().record().exact;
    auto changes = [&](const char* what) {
        const uint32_t now = computed().record().exact;
        EXPECT_NE(now, last) << what;
        last = now;
    };
    unit->setMoving(true);
    changes("the moving flag");
    s->attachedShots.add(other->getHandle());
    changes("a shot on the ship");
    s->exclusionFilter.add(other->getHandle());
    changes("the exclusion filter");
    s->invasion.resistance = 25.0f;
    changes("the invasion resistance");
    unit->setNextEffectNumber(unit->getNextEffectNumber() + 3);
    changes("the next effect's number");
    const int32_t effectNumber = unit->getNextEffectNumber();

    const std::string dir = ::testing::TempDir() + "exact_state_ship";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ExactState::save(dir.c_str()));
    unit->setMoving(false);
    s->attachedShots.clear();
    s->exclusionFilter.clear();
    s->invasion.resistance = 0.0f;
    unit->setNextEffectNumber(0);
    ASSERT_TRUE(ExactState::load(dir.c_str()));
    EXPECT_EQ(unit->getNextEffectNumber(), effectNumber);
    EXPECT_TRUE(unit->isMoving());
    EXPECT_TRUE(s->attachedShots.isMember(other->getHandle()));
    EXPECT_TRUE(s->exclusionFilter.contains(other->getHandle()));
    EXPECT_FLOAT_EQ(s->invasion.resistance, 25.0f);
    EXPECT_EQ(computed().record().exact, last);
}
