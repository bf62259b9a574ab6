// lobbyd's ranking rules without a database: the host's snapshot text
// checked whole, Elo between teams, and a page no nick can break.
#include "AutoMatch.h"
#include "RankingRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives one party every key a snapshot needs, starting with a backslash and ending without one, so
// that calls can be chained: party(0, "10001", "1", "V") begins "\pid_0\10001\team_0\1". pid, team
// and status are texts so that a test can pass malformed ones.
std::string party(int n, const char* pid, const char* team, const char* status) {
    const std::string s = "_" + std::to_string(n) + "\\";
    return "\\pid" + s + pid + "\\team" + s + team + "\\faction" + s + "wardens\\time" + s + "600\\ping" + s +
           "-1\\kills" + s + "4\\deaths" + s + "1\\gdamage" + s + "700\\tdamage" + s + "0\\hdamage" + s +
           "300\\status" + s + status;
}

// The "^b" in the host name is an escaped backslash, which shows whether values are decoded after
// the text is split.
const std::string HEAD = "\\gamever\\1.0\\hostname\\Ilse^bs game\\mapname\\first\\maxplayers\\4";

} // namespace

// Indices 1 and 2 are left out on purpose: party 3 must land at position 1 of the vector and still
// carry index 3, and numplayers counts the two present, not the highest index.
TEST(RankingRules, ASnapshotReadsItsPartiesByTheirIndex) {
    lobbyd::Snapshot s;
    std::string why;
    ASSERT_TRUE(lobbyd::readSnapshot(
        HEAD + party(0, "10001", "1", "V") + party(3, "10002", "2", "D") + "\\numplayers\\2", s, why))
        << why;
    EXPECT_EQ(s.hostname, "Ilse\\s game");
    ASSERT_EQ(s.parties.size(), 2u);
    EXPECT_EQ(s.parties[1].index, 3);
    EXPECT_EQ(s.parties[1].pid, 10002u);
    EXPECT_EQ(s.parties[0].status, 'V');
    EXPECT_EQ(s.parties[0].time, 600);
}

// Each text must be refused with a reason. 4294967296 is 2^32, one more than a pid can hold. The
// "^x" lands at the end of the maxplayers value, and 300 exceeds MAX_PARTIES as well as the one
// party given.
TEST(RankingRules, BrokenSnapshotsAreRefused) {
    const std::string good = party(0, "10001", "1", "V");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a count that does not match", HEAD + good + "\\numplayers\\2"},
        {"no count", HEAD + good},
        {"a party without its status", HEAD + "\\pid_0\\10001\\team_0\\1\\numplayers\\1"},
        {"a status other than V, D or F", HEAD + party(0, "10001", "1", "X") + "\\numplayers\\1"},
        {"a profile id past 32 bits", HEAD + party(0, "4294967296", "1", "V") + "\\numplayers\\1"},
        {"a number with a tail", HEAD + party(0, "10001x", "1", "V") + "\\numplayers\\1"},
        {"a broken escape", HEAD + "^x" + good + "\\numplayers\\1"},
        {"more parties than there can be", HEAD + good + "\\numplayers\\300"},
    };
    for (const auto& c : cases) {
        lobbyd::Snapshot s;
        std::string why;
        EXPECT_FALSE(lobbyd::readSnapshot(c.text, s, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Party 1 has status F yet gains as much as party 0, because one victorious party makes the whole
// team win.
TEST(RankingRules, TeamsGainAndLoseByTheirResult) {
    std::vector<lobbyd::SnapshotParty> parties(3);
    parties[0].team = 1, parties[0].status = 'V';
    parties[1].team = 1, parties[1].status = 'F';
    parties[2].team = 2, parties[2].status = 'D';
    std::vector<lobbyd::Standing> before(3);
    // Equal teams: the winners take half of the factor, the losers give it.
    EXPECT_EQ(lobbyd::ratingChanges(parties, before), (std::vector<int>{16, 16, -16}));
    // A favourite that wins gains less.
    before[0].rating = before[1].rating = 1900;
    // The means are now 1900 and 1500. Elo expects a side 400 points ahead to score 10/11, so
    // winning adds little; the test fixes only the bounds and that both sides move by the same
    // amount.
    const std::vector<int> favourite = lobbyd::ratingChanges(parties, before);
    EXPECT_GT(favourite[0], 0);
    EXPECT_LT(favourite[0], 16);
    EXPECT_EQ(favourite[0], -favourite[2]);
    // Nobody won: equal teams draw.
    parties[0].status = 'F';
    // Back to equal ratings, since a draw between 1900 and 1500 would cost the favourite points.
    before.assign(3, lobbyd::Standing());
    EXPECT_EQ(lobbyd::ratingChanges(parties, before), (std::vector<int>{0, 0, 0}));
    // One team alone changes nothing.
    parties[2].team = 1;
    // A victory is set again so that the zeros come from the lack of an opposing team, not from a
    // draw.
    parties[0].status = 'V';
    EXPECT_EQ(lobbyd::ratingChanges(parties, before), (std::vector<int>{0, 0, 0}));
}

// The semicolon, the carriage return and the line feed each become one underscore, hence the two
// in a row before "split". Empty image and nick both turn into "-", keeping eight fields in the
// row.
TEST(RankingRules, NoNickBreaksThePage) {
    std::vector<lobbyd::PageRow> rows(2);
    rows[0].pid = 10001, rows[0].rating = 1516, rows[0].wins = 1, rows[0].level = 2;
    rows[0].nick = "semi;colon\r\nsplit";
    rows[1].pid = 10002, rows[1].rating = 1484, rows[1].losses = 1, rows[1].level = 1;
    rows[1].nick = "";
    rows[1].image = "";
    EXPECT_EQ(lobbyd::writePage(rows),
              "10001;1516;1;0;0;2;-;semi_colon__split\r\n10002;1484;0;1;0;1;-;-\r\n");
}

TEST(RankingRules, ThePageStaysWithinWhatTheGameReads) {
    std::vector<lobbyd::PageRow> rows(100);
    for (auto& r : rows) {
        r.pid = 4294967295u;
        r.nick = std::string(400, 'n');
        r.image = std::string(400, 'i');
    }
    const std::string page = lobbyd::writePage(rows);
    EXPECT_LE(page.size(), size_t(lobbyd::MAX_PAGE));
    EXPECT_GT(page.size(), size_t(lobbyd::MAX_PAGE) - 256);
    size_t start = 0, lines = 0;
    while (start < page.size()) {
        const size_t end = page.find("\r\n", start);
        // Has to end the test: with npos, end + 2 would wrap round to 1 and the loop would begin
        // again.
        ASSERT_NE(end, std::string::npos) << "every line is whole";
        EXPECT_LE(end - start, size_t(lobbyd::MAX_LINE));
        // The image alone is longer than a line, so it has to be cut as well for the nick to show
        // at the end.
        EXPECT_EQ(page[end - 1], 'n') << "the nick keeps a place";
        start = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 10u);
}

// The refused ones cover a missing port, port 0, a port above 65535, an octet above 255, a host
// name and a tail after the port.
TEST(RankingRules, HostAddressesAreNumericWithAPort) {
    EXPECT_TRUE(lobbyd::isHostAddress("127.77.0.1:7000"));
    for (const char* bad :
         {"", "127.77.0.1", "127.77.0.1:0", "256.1.1.1:7000", "host:7000", "1.2.3.4:7000x", "1.2.3.4:70000"})
        EXPECT_FALSE(lobbyd::isHostAddress(bad)) << bad;
}
