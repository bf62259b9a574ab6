/*
 * Holds the parts of ranking that need no database: checking a snapshot's text, working out rating
 * changes, scores and levels, and laying out the ranking page. A snapshot goes through
 * readSnapshot() first, and the later steps count on its limits, such as a status of V, D or F and
 * counters that fit in 32 bits. ratingChanges() needs the whole match with the ratings from before
 * it, while matchScore() looks at one party alone. The functions share no changing state, so they
 * can be called in any order.
 */
#include "RankingRules.h"

#include "Request.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace lobbyd {
namespace {

// A missing key fails just like a value out of range.
bool number(const std::map<std::string, std::string>& m, const std::string& key, long long lo, long long hi,
            long long& out) {
    auto it = m.find(key);
    return it != m.end() && numberText(it->second, lo, hi, out);
}

const long long BIG = 2147483647LL;

} // namespace

// out is cleared first but filled along the way, so after false it may hold some of the parties
// and must not be used. Each failure sets why.
bool readSnapshot(const std::string& text, Snapshot& out, std::string& why) {
    out = Snapshot();
    std::map<std::string, std::string> m;
    if (text.size() > MAX_SNAPSHOT_TEXT) {
        why = "snapshot too long";
        return false;
    }
    if (!readStorageText(text, m)) {
        why = "broken snapshot text";
        return false;
    }
    // These three may be missing and then read as empty, unlike the numbers below.
    out.gamever = m["gamever"];
    out.hostname = m["hostname"];
    out.mapname = m["mapname"];
    long long v = 0, count = 0;
    if (!number(m, "maxplayers", 0, MAX_PARTIES, v) || !number(m, "numplayers", 0, MAX_PARTIES, count)) {
        why = "maxplayers or numplayers missing or out of range";
        return false;
    }
    out.maxplayers = int(v);
    for (int n = 0; n < MAX_PARTIES; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        // Slots may have gaps: pid_0 and pid_3 make two parties with index 0 and 3. Other keys of
        // a slot without a pid are ignored.
        if (!m.count("pid" + suffix))
            continue;
        SnapshotParty p;
        p.index = n;
        long long pid = 0, team = 0;
        bool ok = number(m, "pid" + suffix, 0, 4294967295LL, pid) &&
                  number(m, "team" + suffix, -BIG, BIG, team) && number(m, "time" + suffix, 0, BIG, p.time) &&
                  number(m, "ping" + suffix, -1, BIG, p.ping);
        static const char* const COUNTERS[] = {"kills", "deaths", "gdamage", "tdamage", "hdamage"};
        long long* const fields[] = {&p.kills, &p.deaths, &p.gdamage, &p.tdamage, &p.hdamage};
        for (int k = 0; ok && k < 5; ++k)
            ok = number(m, COUNTERS[k] + suffix, -BIG - 1, BIG, *fields[k]);
        const auto status = m.find("status" + suffix);
        const auto faction = m.find("faction" + suffix);
        // The order matters: the iterators are tested before they are used, and the length before
        // the first character is read.
        if (!ok || status == m.end() || status->second.size() != 1 ||
            std::string("VDF").find(status->second[0]) == std::string::npos || faction == m.end() ||
            faction->second.size() > 255) {
            why = "party " + std::to_string(n) + " incomplete or out of range";
            return false;
        }
        p.pid = uint32_t(pid);
        p.team = int(team);
        p.faction = faction->second;
        p.status = status->second[0];
        out.parties.push_back(p);
    }
    // Catches a lost or extra party: pid_0 and pid_1 with numplayers 3 are refused.
    if ((long long)out.parties.size() != count) {
        why = "numplayers does not count the parties";
        return false;
    }
    return true;
}

// Sets each team against the others as in the Elo system, with its members' average as its rating,
// and gives them all the same change. At 1600 against 1200 the stronger team is expected to score
// 0.91, so its win moves 3 points, while a win of the weaker team moves 29.
std::vector<int> ratingChanges(const std::vector<SnapshotParty>& parties,
                               const std::vector<Standing>& before) {
    std::vector<int> out(parties.size(), 0);
    if (before.size() != parties.size())
        return out;
    struct Team {
        double sum = 0;
        int members = 0;
        bool won = false;
        double change = 0;
    };
    std::map<int, Team> teams;
    for (size_t i = 0; i < parties.size(); ++i) {
        Team& t = teams[parties[i].team];
        t.sum += before[i].rating;
        ++t.members;
        t.won = t.won || parties[i].status == 'V';
    }
    // A lone team has no opponent, and teams.size() - 1 would make the division below one by zero.
    if (teams.size() < 2)
        return out;
    const double K = 32;
    for (auto& a : teams) {
        const double ra = a.second.sum / a.second.members;
        for (const auto& b : teams) {
            if (a.first == b.first)
                continue;
            const double rb = b.second.sum / b.second.members;
            const double expected = 1.0 / (1.0 + std::pow(10.0, (rb - ra) / 400.0));
            // Two teams that both won, or both did not, count as a draw.
            const double score = a.second.won == b.second.won ? 0.5 : a.second.won ? 1.0 : 0.0;
            a.second.change += K * (score - expected);
        }
        // Averaging keeps a match of many teams from moving more points than one of two. With
        // three equal teams and one winner, the winner gets (16 + 16) / 2 = 16 and each other team
        // (-16 + 0) / 2 = -8.
        a.second.change /= double(teams.size() - 1);
    }
    for (size_t i = 0; i < parties.size(); ++i)
        out[i] = int(std::lround(teams[parties[i].team].change));
    return out;
}

long long matchScore(const SnapshotParty& p) {
    const auto plus = [](long long v) { return v > 0 ? v : 0; };
    // Negative counters count as 0, and the damages are added before the division. A win with 3
    // kills and damages 250, -50 and 80 gives 100 + 30 + 330 / 100 = 133.
    return (p.status == 'V' ? 100 : 0) + 10 * plus(p.kills) +
           (plus(p.gdamage) + plus(p.tdamage) + plus(p.hdamage)) / 100;
}

int levelOf(long long score) {
    if (score <= 0)
        return 1;
    // Each level needs more score than the last: 99 is level 1, 100 is level 2, 400 is level 3 and
    // 2500 is level 6.
    return 1 + int(std::sqrt(double(score) / 100.0));
}

std::string pageField(const std::string& text) {
    std::string out;
    // A semicolon or line break in a nick would otherwise start a new field or row.
    for (unsigned char c : text)
        out += c == ';' || c < 0x20 || c == 0x7f ? '_' : char(c);
    return out.empty() ? "-" : out;
}

std::string writePage(const std::vector<PageRow>& rows) {
    std::string page;
    for (const PageRow& r : rows) {
        std::string line = std::to_string(r.pid) + ";" + std::to_string(r.rating) + ";" +
                           std::to_string(r.wins) + ";" + std::to_string(r.losses) + ";" +
                           std::to_string(r.score) + ";" + std::to_string(r.level) + ";";
        std::string image = pageField(r.image);
        // The image and the nick share what the line has left; the nick
        // keeps at least a character.
        if (line.size() + image.size() + 2 > MAX_LINE)
            image = image.substr(0, MAX_LINE > line.size() + 2 ? MAX_LINE - line.size() - 2 : 1);
        line += image + ";";
        std::string nick = pageField(r.nick);
        if (line.size() + nick.size() > MAX_LINE)
            nick = nick.substr(0, MAX_LINE - line.size());
        line += nick + "\r\n";
        // Stops at the first row that does not fit, so the page ends on a whole line and skips no
        // rank.
        if (page.size() + line.size() > MAX_PAGE)
            break;
        page += line;
    }
    return page;
}

} // namespace lobbyd
