#pragma once

#include "Db.h"
#include "Request.h"

#include <string>

namespace lobbyd {

struct Snapshot;

// Ranked matches: the host's snapshots, the joiners' proofs, the ratings,
// the profiles' public statistics and the ranking page.
class Ranking {
public:
    // page: the ranking page's file (written whole, then renamed into
    // place); rankFake: snapshots of test matches count (test stacks only).
    Ranking(PGconn* db, std::string page, bool rankFake)
        : db(db), page(std::move(page)), rankFake(rankFake) {}

    // false when the operation is not one of this module's.
    bool handle(const Request& r, Reply& out);
    // Writes the page from the database; false when it could not.
    bool writePageFile();

private:
    void snapshot(const Request& r, Reply& out);
    void joinProof(const Request& r, Reply& out);
    void checkProof(const Request& r, Reply& out);
    // Whether every party is a profile of the host's account or one that
    // proved itself for the match's challenge, each once.
    bool verified(const std::string& owner, const std::string& challenge, const Snapshot& s);
    bool rank(const Snapshot& s);

    PGconn* db;
    std::string page;
    bool rankFake;
};

} // namespace lobbyd
