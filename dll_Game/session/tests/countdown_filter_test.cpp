// The countdown of the local party and the match's entity filters.
#include "MatchFixture.h"

#include "core/Solid.h"
#include "foundation/File.h"
#include "lua/EventReactor.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/MUiOrderProcessor.h"
#include "script/Type.h"
#include "interface/Countdown.h"
#include "core/MatchFilters.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Collects one line for each countdown event that reaches recordShow. SetUp clears it and frame()
// swaps it empty, so a test sees only the lines of the frame it asked for.
std::vector<std::string> shown;
// One handler serves both events, because the pointer registered with it is the event's own name.
// A first argument is appended as text, a number cut to an int: 1.0 gives "countdown_show 1". An
// event without arguments gives the bare name, which is how a stop is recognised.
void recordShow(const std::vector<EventData>& args, void* name) {
    std::string line = static_cast<const char*>(name);
    if (!args.empty() && args[0].getType() == EventData::NUMBER)
        line += " " + std::to_string((int)(double)args[0]);
    else if (!args.empty() && args[0].getType() == EventData::STRING)
        line += " " + std::string((const char*)args[0]);
    shown.push_back(line);
}

class CountdownTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        write("data/texts/countdown/time_left.txt", "Time left: %t\n\n");
        // Element 901 is what the tests pass as the fourth word of a countdown event. Its text is
        // the file written above, where %t becomes the time.
        Type::getType(Type::TEXT)
            ->addElementToEnumeration(901, "countdown/time_left", EnumElement::DATA, "txt");
        // The handler only reads the name back as const char*, so the cast away from const is
        // harmless, and the literals outlive the loop that registers them.
        for (const char* name : {"countdown_show", "countdown_update"})
            gEventReactor.registerHandler(name, recordShow, const_cast<char*>(name));
        shown.clear();
        MsGUI::MGuiInfoCollector::Instance()->SetActivePlayerID(2);
        fw->messenger->registerListener(MUiOrderProcessor::ORDER_DONE_EVENT);
        countdown = Countdown::Instance();
        // The instance is shared between tests, and one of them ends with its countdown still
        // running, so each test starts by stopping it.
        countdown->stop();
        fw->messenger->registerListener(Countdown::EVENT_ID);
    }
    // The handlers go before the base fixture does, so that later tests do not record into shown.
    void TearDown() override {
        for (const char* name : {"countdown_show", "countdown_update"})
            gEventReactor.unregisterHandler(name, recordShow);
        MatchTest::TearDown();
    }
    // The "OrderDone" events the last frames generated (seen one tick later).
    std::vector<std::array<int, 3>> done() {
        tick();
        std::vector<std::array<int, 3>> out;
        // pollEvent gives the number of events, and the collection read below holds them. Only the
        // first three words are kept; the third is the countdown's action id.
        const int n = fw->messenger->pollEvent(MUiOrderProcessor::ORDER_DONE_EVENT);
        for (int k = 0; k < n; ++k) {
            const Message::Parameter* w = fw->messenger->getEventCollection()[k]->parameters;
            out.push_back({w[0].getInt(), w[1].getInt(), w[2].getInt()});
        }
        return out;
    }
    // Plays one frame: a waiting countdown event is taken first, then the time is updated, and
    // ExecuteAll runs the handlers for what both steps posted. Without that last call shown would
    // stay empty.
    std::vector<std::string> frame() {
        countdown->processMessages();
        countdown->update();
        gEventReactor.ExecuteAll();
        std::vector<std::string> out;
        out.swap(shown);
        return out;
    }
    Countdown* countdown = nullptr;
};

} // namespace

// 125 seconds are 2 * 60 + 5, so 02:05. Both parts are padded to two digits, and a negative time
// reads as zero.
TEST(CountdownText, MinutesAndSeconds) {
    EXPECT_EQ(Countdown::timeText(125), "02:05");
    EXPECT_EQ(Countdown::timeText(9), "00:09");
    EXPECT_EQ(Countdown::timeText(600), "10:00");
    EXPECT_EQ(Countdown::timeText(-3), "00:00");
}

TEST_F(CountdownTest, RunsForTheLocalPartyAndReportsItsEnd) {
    // Runs and drops whatever set-up left queued, such as the events of its stop().
    gEventReactor.ExecuteAll();
    shown.clear();
    // The words are action id, party, seconds and text element. SetUp made party 2 the local one,
    // so party 5's countdown must start nothing.
    event(Countdown::EVENT_ID, {31, 5, 125, 901});
    EXPECT_TRUE(frame().empty()) << "another party's countdown";
    EXPECT_FALSE(countdown->active);

    tick();
    event(Countdown::EVENT_ID, {31, 2, 2, 901});
    // Two seconds of float ticks are a hair less than 30 ticks: the end tick
    // is truncated to 29 ticks on, and the first frame shows 00:01 at once.
    std::vector<std::string> seen = frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"countdown_update Time left: 00:02", "countdown_show 1",
                                              "countdown_update Time left: 00:01"}));
    EXPECT_TRUE(countdown->active);
    EXPECT_EQ(countdown->endTick, countdown->startTick + 29);
    EXPECT_EQ(countdown->actionId, 31);

    // At 15 ticks a second, 29 - 14 leaves 15 ticks, still one second, so the text does not
    // change. The done() below runs one more tick itself, which leaves 14, and the next frame ends
    // the countdown.
    tick(14);
    EXPECT_TRUE(frame().empty()) << "still a second";
    EXPECT_TRUE(done().empty());
    // Less than a second left shows as none: the end.
    seen = frame();
    EXPECT_FALSE(countdown->active);
    EXPECT_EQ(done(), (std::vector<std::array<int, 3>>{{48, 0, 31}}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "countdown_show") << "stopped";
}

// Zero seconds start and end within a single frame. INT_MAX seconds would overflow the end tick if
// it were not held at INT_MAX, so the countdown has to stay active after an update too.
TEST_F(CountdownTest, ZeroSecondsEndAtOnceAndHugeOnesSaturate) {
    tick();
    event(Countdown::EVENT_ID, {7, 2, 0, 901});
    frame();
    EXPECT_FALSE(countdown->active);
    EXPECT_EQ(done(), (std::vector<std::array<int, 3>>{{48, 0, 7}}));

    tick();
    event(Countdown::EVENT_ID, {8, 2, INT_MAX, 901});
    countdown->processMessages();
    EXPECT_TRUE(countdown->active);
    EXPECT_EQ(countdown->endTick, INT_MAX) << "the end tick saturates";
    countdown->update();
    EXPECT_TRUE(countdown->active);
}

class FilterTest : public MatchTest {};

// Builds ten entities that differ in owner, category and flags, then runs each filter over all of
// them and compares the list that passes. A new filter needs one add() line; a new entity must be
// put in the expected list of each filter that accepts it.
TEST_F(FilterTest, EveryFilterOnATableOfEntities) {
    party(0, Player::HUMAN);
    party(1, Player::COMPUTER);
    party(2, Player::COMPUTER);
    state->players[0].attitude[0] = Player::FRIENDLY;
    state->players[0].attitude[1] = Player::NEUTRAL;
    state->players[0].attitude[2] = Player::HOSTILE;
    const float at[3] = {0, 0, 0};
    Entity* mine = ship(0, Ship::FIGHTER, at);
    // The last argument is the life state: 4 here and 2 for the enemy, the two bits the mask 2 | 4
    // selects further down.
    Entity* neutral = ship(1, Ship::STATION, at, 4);
    Entity* enemy = ship(2, Ship::MOTHERSHIP, at, 2);
    Entity* lab = ship(2, Ship::LABORATORY, at);
    Entity* reservoir = ship(1, Ship::RESERVOIR, at);
    Entity* carcass = ship(2, Ship::FIGHTER, at);
    Entity* ghost = spawn("sentinel", 0, at);
    Entity* rock = spawn("solid", -1, at);
    Entity* planet = spawn("solid", -1, at);
    Entity* ice = spawn("solid", -1, at);
    // A solid without a definition is one restored from a state.
    File state;
    SpecificParams params;
    params.stateFile = &state;
    for (Entity* e : {rock, planet, ice}) {
        params.entity = e;
        ASSERT_TRUE(e->setSpecific("Solid", &params));
    }
    // Planet and ice each differ from the rock in one trait, so the carvable asteroid filter has
    // to refuse them for that trait alone.
    Solid::of(planet)->isPlanet = true;
    Solid::of(ice)->material = Solid::ICE;
    Ship::of(carcass)->isDead = true;
    // Dead but not organic: passes the dead filter and fails the carcass filter, while the carcass
    // ship passes both.
    Ship::of(neutral)->isDead = true;
    Ship::of(neutral)->isOrganic = false;
    Ship::of(enemy)->invasion.invadable = false;
    Ship::of(enemy)->technology = Ship::METAL;
    Ship::of(lab)->invasion.beingInvaded = true;
    Ship::of(mine)->invasion.invading = true;
    // The sentinel gets a station's category, yet the category filter is expected to refuse it:
    // the value alone does not make it count as a ship.
    Ship::of(ghost)->category = Ship::STATION;
    // Results are gathered in this order and compared as vectors, so the expected lists must name
    // their entities in the same order.
    const std::vector<Entity*> all = {mine,    neutral, enemy, lab,    reservoir,
                                      carcass, ghost,   rock,  planet, ice};

    struct Case {
        const char* what;
        std::unique_ptr<Filter> filter;
        std::vector<Entity*> passes;
    };
    std::vector<Case> cases;
    // Takes ownership of the filter; the case's unique_ptr frees it when the table goes.
    auto add = [&cases](const char* what, Filter* f, std::vector<Entity*> passes) {
        cases.push_back({what, std::unique_ptr<Filter>(f), std::move(passes)});
    };
    add("friendly", new FriendlyFilter(0), {mine, ghost});
    add("neutral", new NeutralFilter(0), {neutral, reservoir});
    add("hostile: also no owner", new HostileFilter(0), {enemy, lab, carcass, rock, planet, ice});
    add("carcass", new CarcassFilter, {carcass});
    add("dead", new DeadFilter, {neutral, carcass});
    add("life state", new LifeStateFilter(2 | 4), {neutral, enemy});
    add("material", new MaterialFilter(Ship::METAL), {enemy});
    add("category", new CategoryFilter(Ship::STATION | Ship::LABORATORY), {neutral, lab});
    add("invadable", new InvadableFilter, {mine, neutral, lab, reservoir, carcass});
    add("being invaded", new BeingInvadedFilter, {lab});
    add("invading", new InvadingFilter, {mine});
    add("carvable asteroid", new CarvableAsteroidFilter, {rock});
    add("blood storage: no harvest upgrade yet", new BloodStorageFilter, {neutral, enemy, reservoir});
    // Unnegated, 6 would match the station and the mothership. Negation passes all the rest, also
    // the sentinel and the solids.
    CategoryFilter* notStations = new CategoryFilter(6);
    notStations->negate();
    add("negated category 6", notStations, {mine, lab, reservoir, carcass, ghost, rock, planet, ice});
    for (Case& c : cases) {
        std::vector<Entity*> got;
        for (Entity* e : all)
            if (c.filter->applyTo(e))
                got.push_back(e);
        EXPECT_EQ(got, c.passes) << c.what;
    }
    Ship::of(lab)->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    BloodStorageFilter storage;
    EXPECT_TRUE(storage.applyTo(lab)) << "a laboratory with its harvest upgrade";
    HostileFilter hostile(0);
    // A null entity counts as hostile, like one without an owner.
    EXPECT_TRUE(hostile.applyTo(nullptr));
}
