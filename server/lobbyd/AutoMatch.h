#pragma once

#include "Db.h"
#include "Request.h"

#include <string>

namespace lobbyd {

// Automatic matching: players asking for a match of N players are queued in
// the database; a pass groups N of them and chooses the first queued as the
// host. The clients ask for their status; nothing lives in the process, so
// any number of lobbyd processes may serve the queue.
class AutoMatch {
public:
    explicit AutoMatch(PGconn* db, int staleSeconds = 30) : db(db), staleSeconds(staleSeconds) {}
    // false when the operation is not one of this module's.
    bool handle(const Request& r, Reply& out);
    // One matching pass for the size: true when it made a match.
    bool pass(int maxPlayers);
    // Whether the player was sent to that host by a match lately (its NAT
    // cookie may go there).
    bool mayReach(const std::string& jid, const std::string& host);

    enum { MIN_PLAYERS = 2, MAX_PLAYERS = 16 };

private:
    void start(const Request& r, Reply& out);
    void status(const Request& r, Reply& out);
    void stop(const Request& r, Reply& out);
    void hosting(const Request& r, Reply& out);

    PGconn* db;
    int staleSeconds;
};

// A host's address as the matched players reach it: "a.b.c.d:port".
bool isHostAddress(const std::string& text);

} // namespace lobbyd
