// Ranked matches. A host's snapshots count only from the account that sent
// the match's first one, once final, and only with parties that are the
// host's own profiles or proved themselves to the service for the host's
// challenge: a host cannot rank whom it likes. Test matches (the game's
// one-off snapshot) are kept unranked unless the service runs for tests.
#include "Ranking.h"

#include "RankingRules.h"

#include <cstdio>
#include <fstream>
#include <set>

namespace lobbyd {
namespace {

// A missing argument reads as an empty string, so callers treat "not sent" and "sent empty" alike.
std::string arg(const Request& r, const char* name) {
    auto it = r.args.find(name);
    return it == r.args.end() ? std::string() : it->second;
}

// Both bounds are inclusive. The cast below is needed because std::isalnum is undefined for the
// negative values a plain char can hold.
bool isToken(const std::string& s, size_t lo, size_t hi) {
    if (s.size() < lo || s.size() > hi)
        return false;
    for (char c : s)
        if (!std::isalnum((unsigned char)c))
            return false;
    return true;
}

} // namespace

// True means the operation was one of these three, even if it failed; a failure shows in out.code.
bool Ranking::handle(const Request& r, Reply& out) {
    if (r.op == "snapshot")
        snapshot(r, out);
    else if (r.op == "join-proof")
        joinProof(r, out);
    else if (r.op == "check-proof")
        checkProof(r, out);
    else
        return false;
    return true;
}

// Handles one snapshot in a single transaction: the match row is made or found, the text is
// stored, and a final snapshot is ranked if it may be and closes the match. A closed match takes
// no more snapshots, so its ratings are not applied twice.
void Ranking::snapshot(const Request& r, Reply& out) {
    const std::string token = arg(r, "match"), challenge = arg(r, "challenge");
    const bool final = arg(r, "final") == "1", fake = arg(r, "fake") == "1";
    Snapshot s;
    std::string why;
    // The challenge may be left out. readSnapshot() runs last, so a bad token leaves why empty and
    // nothing is logged for it.
    if (!isToken(token, 16, 40) || (!challenge.empty() && !isToken(challenge, 1, 16)) ||
        !readSnapshot(r.data, s, why)) {
        if (!why.empty())
            std::fprintf(stderr, "lobbyd: snapshot from %s refused: %s\n", r.fromBare.c_str(), why.c_str());
        out.code = "bad-request";
        return;
    }
    Result begin(exec(db, "begin", {}));
    // The first snapshot makes the row and fixes its owner, challenge and fake flag. For a later
    // one the insert does nothing, so a host cannot change these halfway through a match.
    Result inserted(exec(db,
                         "insert into matches (token, owner, challenge, fake) values ($1, $2, $3, $4) "
                         "on conflict do nothing",
                         {token, r.fromBare, challenge, fake ? "true" : "false"}));
    // Reads back what the row holds, not what this request sent. The row lock makes snapshots of
    // one match take turns: of two final ones, the second waits, then finds final set and is
    // turned away.
    Result match(
        exec(db, "select owner, challenge, fake, final from matches where token = $1 for update", {token}));
    if (!match.ok() || match.rows() != 1) {
        Result rollback(exec(db, "rollback", {}));
        out.code = "server-error";
        return;
    }
    // Columns are owner 0, challenge 1, fake 2 and final 3; PostgreSQL writes true as "t".
    if (match.at(0, 0) != r.fromBare || match.at(0, 3) == "t") {
        Result rollback(exec(db, "rollback", {}));
        out.code = "forbidden";
        return;
    }
    // The text is kept as it was sent, for snapshots before the final one too.
    Result stored(exec(db, "insert into snapshots (match, final, body) values ($1, $2, $3)",
                       {token, final ? "true" : "false", r.data}));
    bool ranked = false;
    if (final) {
        const bool isFake = match.at(0, 2) == "t";
        // A test match goes by the service's setting alone and skips verified(), since its parties
        // need not have profiles.
        ranked = isFake ? rankFake : verified(r.fromBare, match.at(0, 1), s);
        if (ranked && !rank(s)) {
            // This undoes the stored snapshot along with any ratings already changed, so the match
            // stays open and the host can send its final snapshot again.
            Result rollback(exec(db, "rollback", {}));
            out.code = "server-error";
            return;
        }
        // Closes the match even when it was not ranked, so a proof that a joiner asks for later
        // does not help.
        Result closed(exec(db, "update matches set final = true, ranked = $2 where token = $1",
                           {token, ranked ? "true" : "false"}));
    }
    Result commit(exec(db, "commit", {}));
    if (!commit.ok()) {
        out.code = "server-error";
        return;
    }
    // Done after the commit, because the page must not show ratings that could still be rolled
    // back. A page that could not be written does not change the reply.
    if (ranked)
        writePageFile();
    out.attrs["ranked"] = ranked ? "1" : "0";
}

// One party that fails is enough to leave the whole match unranked.
bool Ranking::verified(const std::string& owner, const std::string& challenge, const Snapshot& s) {
    std::set<uint32_t> seen;
    for (const SnapshotParty& p : s.parties) {
        // A profile listed twice would otherwise be rated twice for one match.
        if (!seen.insert(p.pid).second)
            return false;
        // The test that $3 is not empty keeps a match without a challenge from matching a proof,
        // so such a match ranks only when its parties are all the owner's own profiles.
        Result own(exec(db,
                        "select 1 from profiles where id = $1 and (account = $2 or exists (select 1 from "
                        "join_proofs where challenge = $3 and $3 <> '' and profile = $1))",
                        {std::to_string(p.pid), owner, challenge}));
        if (!own.ok() || own.rows() != 1)
            return false;
    }
    // An empty list passes through the loop untouched, so it is refused here.
    return !s.parties.empty();
}

// Works in two passes: the first locks and reads the ratings, the second writes them. The changes
// must all come from the ratings before the match, so no update may run before ratingChanges().
// False can leave some parties updated and others not, so the caller must roll back.
bool Ranking::rank(const Snapshot& all) {
    // Parties without a profile of the service (a test match's) are left out.
    Snapshot s = all;
    s.parties.clear();
    std::vector<Standing> before;
    for (const SnapshotParty& p : all.parties) {
        const std::string id = std::to_string(p.pid);
        // Gives a profile its ratings row if it has none yet. Selecting from profiles means an
        // unknown id inserts nothing, so the read below finds no row and the party is skipped.
        Result make(exec(
            db, "insert into ratings (profile) select id from profiles where id = $1 on conflict do nothing",
            {id}));
        Result row(exec(db, "select rating from ratings where profile = $1 for update", {id}));
        if (!row.ok())
            return false;
        if (row.rows() != 1)
            continue;
        Standing st;
        st.rating = std::atoi(row.at(0, 0).c_str());
        // Both lists grow together, since ratingChanges() pairs them by position.
        before.push_back(st);
        s.parties.push_back(p);
    }
    const std::vector<int> change = ratingChanges(s.parties, before);
    for (size_t i = 0; i < s.parties.size(); ++i) {
        const SnapshotParty& p = s.parties[i];
        const std::string id = std::to_string(p.pid);
        const long long score = matchScore(p);
        // A party with status F adds to matches but to neither wins nor losses. The returning
        // clause sees the updated row, so matches already counts this one when the average is
        // taken.
        Result up(exec(db,
                       "update ratings set rating = rating + $2, wins = wins + $3, losses = losses + $4, "
                       "matches = matches + 1, score = score + $5, total_time = total_time + $6, "
                       "max_time = greatest(max_time, $6), kills = kills + $7, deaths = deaths + $8, "
                       "gdamage = gdamage + $9, tdamage = tdamage + $10, hdamage = hdamage + $11 "
                       "where profile = $1 returning total_time, kills, deaths, gdamage, tdamage, hdamage, "
                       "max_time, total_time / matches, wins, losses, rating, score",
                       {id, std::to_string(change[i]), p.status == 'V' ? "1" : "0",
                        p.status == 'D' ? "1" : "0", std::to_string(score), std::to_string(p.time),
                        std::to_string(p.kills), std::to_string(p.deaths), std::to_string(p.gdamage),
                        std::to_string(p.tdamage), std::to_string(p.hdamage)}));
        if (!up.ok() || up.rows() != 1)
            return false;
        // The profile's public read-only statistics, as the game reads them.
        static const char* const KEYS[] = {"totalTime",    "totalKills",   "totalDeaths",  "totalGDamage",
                                           "totalTDamage", "totalHDamage", "maxTime",      "averageTime",
                                           "totalWins",    "totalLosses",  "totalRanking", "totalScore"};
        // KEYS[k] names column k of the returning list above, so the two must change together: key
        // 7, averageTime, is total_time / matches.
        for (int k = 0; k < 12; ++k) {
            Result set(
                exec(db,
                     "insert into storage values ($1, 2, 0, $2, $3) on conflict (profile, type, idx, key) "
                     "do update set value = excluded.value",
                     {id, KEYS[k], up.at(0, k)}));
            if (!set.ok())
                return false;
        }
        // Column 11 is the new total score, so the level follows the profile's sum and not this
        // match alone.
        const std::string level = std::to_string(levelOf(std::atoll(up.at(0, 11).c_str())));
        Result set(
            exec(db,
                 "insert into storage values ($1, 2, 0, 'totalLevel', $2) on conflict (profile, type, idx, "
                 "key) do update set value = excluded.value",
                 {id, level}));
        if (!set.ok())
            return false;
    }
    return true;
}

bool Ranking::writePageFile() {
    // Without a file name there is no page to write, which counts as success.
    if (page.empty())
        return true;
    // Equal ratings are ordered by wins, then by the lower profile id, so the order is the same on
    // each run. A profile without an image gives an empty string, which writePage() shows as "-".
    Result top(
        exec(db,
             "select r.profile, r.rating, r.wins, r.losses, r.score, p.nick, coalesce((select value from "
             "storage where profile = r.profile and type = 3 and idx = 1 and key = 'image'), '') from "
             "ratings r join profiles p on p.id = r.profile order by r.rating desc, r.wins desc, "
             "r.profile limit 100",
             {}));
    if (!top.ok())
        return false;
    std::vector<PageRow> rows;
    for (int i = 0; i < top.rows(); ++i) {
        PageRow row;
        row.pid = uint32_t(std::strtoul(top.at(i, 0).c_str(), nullptr, 10));
        row.rating = std::atoi(top.at(i, 1).c_str());
        row.wins = std::atoll(top.at(i, 2).c_str());
        row.losses = std::atoll(top.at(i, 3).c_str());
        row.score = std::atoll(top.at(i, 4).c_str());
        row.level = levelOf(row.score);
        row.nick = top.at(i, 5);
        row.image = top.at(i, 6);
        rows.push_back(row);
    }
    // Readers see the old page or the new one, never a part.
    const std::string temporary = page + ".new";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f << writePage(rows);
        // A file that did not open fails this test too, and the old page stays in place. The block
        // around the stream closes it before the rename.
        if (!f.flush())
            return false;
    }
    if (std::rename(temporary.c_str(), page.c_str()) != 0) {
        std::perror("lobbyd: ranking page");
        return false;
    }
    return true;
}

// Hands the sender a proof that ties one of its own profiles to a challenge. verified() later
// looks just for the stored row, while checkProof() compares the proof itself.
void Ranking::joinProof(const Request& r, Reply& out) {
    long long id = 0;
    const std::string challenge = arg(r, "challenge");
    if (!numberArg(r, "id", 10000, 4294967295LL, id) || !isToken(challenge, 1, 16)) {
        out.code = "bad-request";
        return;
    }
    Result own(
        exec(db, "select 1 from profiles where id = $1 and account = $2", {std::to_string(id), r.fromBare}));
    if (!own.ok() || own.rows() != 1) {
        out.code = own.ok() ? "forbidden" : "server-error";
        return;
    }
    const std::string proof = randomHex(16);
    // There is one row for a challenge and profile: asking again replaces the proof, and the
    // earlier one no longer passes checkProof().
    Result put(exec(db,
                    "insert into join_proofs (challenge, profile, proof) values ($1, $2, $3) on conflict "
                    "(challenge, profile) do update set proof = excluded.proof, created = now()",
                    {challenge, std::to_string(id), proof}));
    if (proof.empty() || !put.ok()) {
        out.code = "server-error";
        return;
    }
    out.attrs["proof"] = proof;
}

// Success is shown by leaving out.code as it was. The row is only read here, so a check does not
// use the proof up.
void Ranking::checkProof(const Request& r, Reply& out) {
    long long id = 0;
    const std::string challenge = arg(r, "challenge"), proof = arg(r, "proof");
    if (!numberArg(r, "id", 10000, 4294967295LL, id) || !isToken(challenge, 1, 16) ||
        !isToken(proof, 32, 32)) {
        out.code = "bad-request";
        return;
    }
    Result found(exec(db, "select 1 from join_proofs where challenge = $1 and profile = $2 and proof = $3",
                      {challenge, std::to_string(id), proof}));
    if (!found.ok())
        out.code = "server-error";
    else if (found.rows() != 1)
        out.code = "forbidden";
}

} // namespace lobbyd
