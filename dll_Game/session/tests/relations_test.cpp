/*
 * Pins down how attitudes between four parties change, with Ann as party 0 and Bob as party 1 in
 * the notices. Attitudes run 0 hostile, 1 neutral, 2 friendly; a positive tension is a grievance,
 * a negative one gratitude. Some tests call changeRelationTo directly, others feed increaseTension
 * and let processTensions or the ticks turn the total into a change, a notice or a price. All of
 * them read the outcome from the shared state and from notices(), which depends on the party that
 * is active.
 */
#include "PartiesFixture.h"

#include "core/Party.h"
#include "core/WorldDef.h"

#include <array>

namespace {

using Matrix = std::array<std::array<int, 4>, 4>;

class Relations : public PartiesTest {
protected:
    // Loads a starting point in which every pair carries tension 7 and tick 3. Neither is a value
    // that a reset leaves, so a reset pair (0 and -1) can be told from one that was not touched.
    void setMatrix(const Matrix& m) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // The diagonal is written as 2 whatever the matrix holds, since the expected
                // results also have a party friendly to itself.
                state->players[i].attitude[j] = i == j ? 2 : m[i][j];
                state->players[i].tension[j] = 7.0f;
                state->players[i].tensionTick[j] = 3;
            }
    }
    // Reads the diagonal back as it stands, so a change that wrongly reached a party's attitude to
    // itself would show in the comparison.
    Matrix matrix() {
        Matrix m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = state->players[i].attitude[j];
        return m;
    }
};

// One call of changeRelationTo: party changes toward other, and both matrices are indexed
// [from][toward]. The attitude and the cause are plain ints, cast at the call. An empty told means
// that none of the four hears anything.
struct Change {
    const char* what;
    Matrix before;
    int party, other, to, cause;
    Matrix after;
    // What each of the four parties is told, in order.
    std::array<std::vector<std::string>, 4> told;
};

TEST_F(Relations, ChangesPropagateWithTheirNoticesAndStaySymmetric) {
    // In the first case Bob's row goes from 0,2,0,2 to 1,2,1,1. Peace with Ann also ends his war
    // with party 2, her friend, and cools his friendship with party 3, who is only neutral to her.
    const Change cases[] = {
        {"hostile Bob makes peace with Ann: Ann's friend and Bob's friend turn neutral",
         {{{2, 0, 2, 1}, {0, 2, 0, 2}, {2, 0, 2, 1}, {1, 2, 1, 2}}},
         1,
         0,
         1,
         2,
         {{{2, 1, 2, 1}, {1, 2, 1, 1}, {2, 1, 2, 1}, {1, 1, 1, 2}}},
         {{{"party_converts_to_neutral_from_enemy:Bob"},
           {},
           {"party_converts_to_neutral_from_enemy:Bob"},
           {"party_converts_to_neutral_from_ally:Bob"}}}},
        {"the same by a trigger script tells nobody",
         {{{2, 0, 2, 1}, {0, 2, 0, 2}, {2, 0, 2, 1}, {1, 2, 1, 2}}},
         1,
         0,
         1,
         0,
         {{{2, 1, 2, 1}, {1, 2, 1, 1}, {2, 1, 2, 1}, {1, 1, 1, 2}}},
         {}},
        {"Bob allies with Ann: friends of Ann become friends, her enemies enemies",
         {{{2, 1, 2, 0}, {1, 2, 1, 1}, {2, 1, 2, 1}, {0, 1, 1, 2}}},
         1,
         0,
         2,
         2,
         {{{2, 2, 2, 0}, {2, 2, 2, 0}, {2, 2, 2, 1}, {0, 0, 1, 2}}},
         {{{"party_converts_to_ally:Bob"},
           {},
           {"party_converts_to_ally:Bob"},
           {"party_converts_to_enemy:Bob"}}}},
        {"Bob, damaged by an ally, leaves the whole alliance for war",
         {{{2, 2, 1, 1}, {2, 2, 2, 1}, {1, 2, 2, 1}, {1, 1, 1, 2}}},
         1,
         0,
         0,
         1,
         {{{2, 0, 1, 1}, {0, 2, 0, 1}, {1, 0, 2, 1}, {1, 1, 1, 2}}},
         {{{"party_took_damage_declares_war:Bob"}, {}, {"party_took_damage_declares_war:Bob"}, {}}}},
        {"Bob breaks a pact with Ann",
         {{{2, 2, 1, 1}, {2, 2, 2, 1}, {1, 2, 2, 1}, {1, 1, 1, 2}}},
         1,
         0,
         1,
         1,
         {{{2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}}},
         {{{"party_took_damage_breaks_pact:Bob"}, {}, {"party_took_damage_breaks_pact:Bob"}, {}}}},
        {"Bob grateful to Ann becomes her ally",
         {{{2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}}},
         1,
         0,
         2,
         1,
         {{{2, 2, 1, 1}, {2, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}}},
         {{{"party_grateful_becomes_ally:Bob"}, {}, {}, {}}}},
        {"human Ann buys Bob's friendship: she is told too",
         {{{2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}}},
         0,
         1,
         2,
         2,
         {{{2, 2, 1, 1}, {2, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}}},
         {{{"you_convert_to_ally:Bob"}, {"party_converts_to_ally:Ann"}, {}, {}}}},
        {"human Ann makes peace with hostile Bob",
         {{{2, 0, 1, 1}, {0, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}}},
         0,
         1,
         1,
         2,
         {{{2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2}}},
         {{{"you_convert_to_neutral:Bob"}, {"party_converts_to_neutral_from_enemy:Ann"}, {}, {}}}},
    };
    // Each case runs once for each observer, from a fresh matrix, because a notice goes to the
    // active party and one run shows a single party's view.
    for (const Change& c : cases)
        for (int observer = 0; observer < 4; ++observer) {
            SCOPED_TRACE(std::string(c.what) + ", told to " + std::to_string(observer));
            setMatrix(c.before);
            state->activePlayer = observer;
            state->players[c.party].changeRelationTo(c.other, Player::Attitude(c.to), false,
                                                     Player::AttitudeChangeCause(c.cause));
            EXPECT_EQ(matrix(), c.after);
            expectSymmetric();
            // Nothing here clears the notices between runs, so the exact comparison relies on
            // notices() returning only those since the call before.
            EXPECT_EQ(notices(), c.told[std::size_t(observer)]);
            for (int i = 0; i < 4; ++i) {
                // Only pairs that involve the changing party move in these cases, so its own row
                // tells which pairs must have been reset.
                const bool changed = c.before[std::size_t(c.party)][std::size_t(i)] !=
                                     c.after[std::size_t(c.party)][std::size_t(i)];
                // Tension is checked from the changing party outward and the tick in the opposite
                // direction, so the two lines together touch both sides of a pair. In the first
                // case parties 0, 2 and 3 expect 0 and -1, while Bob's entry for himself keeps 7
                // and 3.
                EXPECT_EQ(state->players[c.party].tension[i], changed ? 0.0f : 7.0f) << i;
                EXPECT_EQ(state->players[i].tensionTick[c.party], changed ? -1 : 3) << i;
            }
        }
}

TEST_F(Relations, APartyOutsideTheTablesOrItselfChangesNothing) {
    // Starting hostile makes a friendly change that slipped through visible in attitude[0].
    relate(1, 0, 0);
    // The indexes lie below and above the tables, and the last is the party itself. 256 would
    // become 0, Ann's index, if cut to eight bits. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int.
    for (int other : {-1, 256, 1000000, -2147483647 - 1, 1}) {
        state->players[1].changeRelationTo(other, Player::FRIENDLY, false, Player::CAUSE_TRADE);
        state->players[1].increaseTension(other, 1000.0f);
    }
    EXPECT_EQ(state->players[1].attitude[0], 0);
    EXPECT_EQ(state->players[1].attitude[1], 2);
    EXPECT_TRUE(notices().empty());
}

TEST_F(Relations, InactiveAndAbsentPartiesAreSkipped) {
    state->players[2].active = false;
    state->players[3].state = Player::CLOSED;
    // Both are friends of Ann, so an alliance with her would normally carry Bob over to them as
    // well. One is inactive and the other closed, so only his attitude to Ann may move.
    relate(0, 2, 2);
    relate(0, 3, 2);
    state->players[1].changeRelationTo(0, Player::FRIENDLY, false, Player::CAUSE_TRADE);
    EXPECT_EQ(state->players[1].attitude[0], 2);
    EXPECT_EQ(state->players[1].attitude[2], 1);
    EXPECT_EQ(state->players[1].attitude[3], 1);
}

// The amounts are added one after another: positive for damage, negative for gratitude. The
// tension is the total expected at the end.
struct TensionCase {
    const char* what;
    bool improvable, degradable;
    int attitude;
    std::vector<float> amounts;
    float tension;
    int tick; // the gratitude tick, -1 none
    std::vector<std::string> told;
};

TEST_F(Relations, TensionAndGratitudeFollowTheConstraints) {
    // The limit is 100, so a threat is due on crossing 50. With 40, 20, 20 the total goes 40, 60,
    // 80: the second step threatens and the third stays silent. A single 120 passes the whole
    // limit at once and gives no threat. The last case expects tick 0 because no tick has run yet.
    const TensionCase cases[] = {
        {"never degradable: no tension, no threat", false, false, 1, {40, 40}, 0, -1, {}},
        {"threat to declare war once half the limit is crossed",
         false,
         true,
         1,
         {40, 20, 20},
         80,
         -1,
         {"party_took_damage_threatens_to_declare_war:Bob"}},
        {"threat to break a pact",
         false,
         true,
         2,
         {60},
         60,
         -1,
         {"party_took_damage_threatens_to_break_pact:Bob"}},
        {"no threat when jumping past the limit", false, true, 1, {120}, 120, -1, {}},
        {"no threat when already hostile", false, true, 0, {60}, 60, -1, {}},
        {"gratitude only when improvable", false, true, 1, {-10}, 0, -1, {}},
        {"gratitude from a hostile party is ignored", true, true, 0, {-10}, 0, -1, {}},
        {"gratitude is counted with its tick", true, false, 1, {-10, -5}, -15, 0, {}},
    };
    for (const TensionCase& c : cases) {
        SCOPED_TRACE(c.what);
        constraints(1, c.improvable, c.degradable);
        relate(1, 0, c.attitude);
        // Amounts add up, so what the previous case left would shift the point where the threat
        // falls.
        state->players[1].tension[0] = 0.0f;
        state->players[1].tensionTick[0] = -1;
        for (float a : c.amounts)
            state->players[1].increaseTension(0, a);
        EXPECT_FLOAT_EQ(state->players[1].tension[0], c.tension);
        EXPECT_EQ(state->players[1].tensionTick[0], c.tick);
        EXPECT_EQ(notices(), c.told);
    }
}

// Unlike the tension cases, the total is set directly and one processTensions call must act on it.
struct RuleCase {
    const char* what;
    bool improvable, degradable;
    int attitude;
    float tension;
    int after;
    std::vector<std::string> told;
};

TEST_F(Relations, PastTheLimitsAComputerPartyChangesSides) {
    // The comparison with the limit is strict: 100 changes nothing, 101 turns a neutral hostile,
    // and -101 makes an ally. Toward an ally the size matters too, as 150 drops one step to
    // neutral and 250 drops two.
    const RuleCase cases[] = {
        {"tension 150 toward an ally: neutral",
         false,
         true,
         2,
         150,
         1,
         {"party_took_damage_breaks_pact:Bob"}},
        {"tension 250 toward an ally: hostile at once",
         false,
         true,
         2,
         250,
         0,
         {"party_took_damage_declares_war:Bob"}},
        {"tension past the limit toward a neutral: hostile",
         false,
         true,
         1,
         101,
         0,
         {"party_took_damage_declares_war:Bob"}},
        {"not degradable: stays", false, false, 2, 250, 2, {}},
        {"tension at the limit is not past it", false, true, 1, 100.0f, 1, {}},
        {"gratitude past the limit: ally", true, false, 1, -101, 2, {"party_grateful_becomes_ally:Bob"}},
        {"not improvable: stays", false, false, 1, -150, 1, {}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        constraints(1, c.improvable, c.degradable);
        relate(1, 0, c.attitude);
        state->players[1].tension[0] = c.tension;
        // With no gratitude tick pending, a delayed thanks cannot mix into the expected notices.
        state->players[1].tensionTick[0] = -1;
        state->players[1].processTensions();
        EXPECT_EQ(state->players[1].attitude[0], c.after);
        // The other side must follow, though only party 1 processed its tensions.
        EXPECT_EQ(state->players[0].attitude[1], c.after);
        if (c.after != c.attitude) {
            EXPECT_EQ(state->players[1].tension[0], 0.0f) << "a change starts from zero";
        }
        EXPECT_EQ(notices(), c.told);
    }
}

TEST_F(Relations, TensionCoolsOverWholeSecondsAndHumansKeepTheirs) {
    state->players[1].tension[0] = 10.0f;
    state->players[1].tension[2] = -1.0f;
    state->players[0].tension[1] = 10.0f;
    // Ten points survive 9.5 seconds and are gone after 10.1, about one point a second. Gratitude
    // of 1 takes just as long, so it fades about ten times slower. Both must end at exactly 0 and
    // not pass it.
    tick(ticksFor(9.5f));
    EXPECT_GT(state->players[1].tension[0], 0.0f);
    EXPECT_LT(state->players[1].tension[2], 0.0f);
    tick(ticksFor(0.6f));
    EXPECT_EQ(state->players[1].tension[0], 0.0f);
    EXPECT_EQ(state->players[1].tension[2], 0.0f);
    EXPECT_EQ(state->players[0].tension[1], 10.0f) << "only computer parties cool";
}

TEST_F(Relations, ThanksComeTwentySecondsAfterTheLastGratitude) {
    constraints(1, true, true);
    tick();
    for (int attitude : {1, 2}) {
        SCOPED_TRACE(attitude);
        relate(1, 0, attitude);
        state->players[1].increaseTension(0, -3.0f);
        // Stops one tick short of twenty seconds, where silence is still required; the two ticks
        // after it step over the boundary.
        tick(ticksFor(20.0f) - 1);
        EXPECT_EQ(notices(), std::vector<std::string>{});
        tick(2);
        EXPECT_EQ(notices(), std::vector<std::string>{attitude == 1 ? "party_grateful_pact_cheaper:Bob"
                                                                    : "party_grateful_pact_stronger:Bob"});
        // The tick is cleared with the thanks, so one gratitude is thanked for once and the next
        // round starts anew.
        EXPECT_EQ(state->players[1].tensionTick[0], -1);
    }
    // No thanks while tension is 5 or more.
    state->players[1].increaseTension(0, -1.0f);
    // Set after the gratitude so that its tick stays pending. Cooling by about a point a second
    // leaves some 19 after 21 seconds, still above 5: the thanks is dropped and the tick cleared
    // all the same.
    state->players[1].tension[0] = 40.0f;
    tick(ticksFor(21.0f));
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(state->players[1].tensionTick[0], -1);
}

TEST_F(Relations, PriceFactorsByAttitude) {
    struct Row {
        // The factor depends on the direction: Bob toward Ann goes from 1.5 down to 1 as they grow
        // friendlier, Ann toward Bob from 0.6 up to 1. Between parties 1 and 2 it is 1 even in
        // hostility.
        int from, to, attitude;
        float factor;
    } rows[] = {{1, 0, 0, 1.5f}, {1, 0, 1, 1.25f}, {1, 0, 2, 1.0f}, {0, 1, 0, 0.6f},
                {0, 1, 1, 0.8f}, {0, 1, 2, 1.0f},  {1, 2, 0, 1.0f}, {0, 300, 0, 1.0f}};
    for (const Row& r : rows) {
        // Index 300 has no party to relate, so only the price query sees it, and it must answer
        // the neutral factor 1.
        if (r.to < 4)
            relate(r.from, r.to, r.attitude);
        EXPECT_EQ(state->players[r.from].getPriceFactor(r.to), r.factor) << r.from << " " << r.to;
    }
}

TEST_F(Relations, ThePriceOfFriendship) {
    relate(1, 0, 0);
    state->players[1].tension[0] = 10.0f;
    EXPECT_EQ(state->players[1].getPriceOfFriendship(0), 1040) << "peace: 1000 plus 4 a point of tension";
    relate(1, 0, 1);
    state->players[1].tension[0] = -10.0f;
    EXPECT_EQ(state->players[1].getPriceOfFriendship(0), 1350) << "pact: 1500 less 15 a point of gratitude";
    EXPECT_EQ(state->players[0].getPriceOfFriendship(1), 0) << "humans sell nothing";
    // A friendly hidden party changes nothing; a shown one sets the price
    // from the largest gratitude toward an ally.
    relate(1, 2, 2);
    // While party 2 is hidden its 20 points count for nothing, and the price stays 1500 - 15 * 10
    // = 1350.
    state->players[1].tension[2] = -20.0f;
    EXPECT_EQ(state->players[1].getPriceOfFriendship(0), 1350);
    // Being shown is set in the world definition, not on the player. The new price of 1800 agrees
    // with 1500 + 15 * 20, with Bob's gratitude to Ann no longer taken off.
    state->worldDef->parties[2].type = Party::SHOWN;
    EXPECT_EQ(state->players[1].getPriceOfFriendship(0), 1800);
}

} // namespace
