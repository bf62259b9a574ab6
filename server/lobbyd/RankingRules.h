#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What lobbyd makes of a ranked match: the host's snapshot text read and
// checked, the rating change of every party, and the ranking page. No
// database here, so the rules are tested and fuzzed on their own.
namespace lobbyd {

// One human party of a snapshot.
struct SnapshotParty {
    int index = 0;
    uint32_t pid = 0;
    int team = 0;
    std::string faction;
    long long time = 0, ping = -1, kills = 0, deaths = 0, gdamage = 0, tdamage = 0, hdamage = 0;
    char status = 'F'; // V victorious, D defeated, F neither
};

struct Snapshot {
    std::string gamever, hostname, mapname;
    int maxplayers = 0;
    std::vector<SnapshotParty> parties; // by party index
};

enum { MAX_SNAPSHOT_TEXT = 64 * 1024, MAX_PARTIES = 256 };

// Reads the host's "\key\value" text: every party index 0-255 that has a
// "pid_N" must have all of its keys, numbers in range, a status of V, D or
// F, and "numplayers" must count the parties. false (with why) otherwise.
bool readSnapshot(const std::string& text, Snapshot& out, std::string& why);

// A profile's standing before a match.
struct Standing {
    int rating = 1500;
};

// The rating change of each party (same order as the snapshot's): Elo
// between every pair of teams, a team's rating the mean of its parties', a
// team winning when one of its parties is victorious; a pair where both or
// neither won is a draw. One team alone changes nothing.
std::vector<int> ratingChanges(const std::vector<SnapshotParty>& parties,
                               const std::vector<Standing>& before);

// The score one party earns in a ranked match, and the level a total score gives.
long long matchScore(const SnapshotParty& p);
int levelOf(long long score);

// One row of the ranking page.
struct PageRow {
    uint32_t pid = 0;
    int rating = 0;
    long long wins = 0, losses = 0, score = 0;
    int level = 0;
    std::string image, nick;
};

// The page's largest size: the game reads at most this many bytes.
enum { MAX_PAGE = 10239, MAX_LINE = 255 };

// A field as the page holds it: no ";", line break or other control
// character, never empty ("-" in place of nothing).
std::string pageField(const std::string& text);

// The page: "pid;rating;wins;losses;score;level;image;nick" lines ending in
// "\r\n", each at most MAX_LINE characters (the nick cut to fit), rows kept
// whole while the page stays within MAX_PAGE bytes.
std::string writePage(const std::vector<PageRow>& rows);

} // namespace lobbyd
