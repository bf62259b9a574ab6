/*
 * Keeps the matchmaking queue as rows of the automatch table, each moved on by its status: 2
 * waiting, 3 grouped as a guest, 4 grouped as the host, 5 ready to join. start() queues the
 * sender; status() marks the row as alive and, while it still waits, runs pass() to form a group.
 * The host then calls hosting(), which writes its address into the guests' rows, and a guest's
 * next status() collects it, deletes the row and leaves a record for mayReach(). Every step goes
 * back to the tables, since no queue state is held between requests.
 */
#include "AutoMatch.h"

#include <cstdio>
#include <cstdlib>

namespace lobbyd {
bool isHostAddress(const std::string& text) {
    unsigned a, b, c, d, port;
    char tail;
    // The longest valid text is 15 characters of address, a colon and 5 digits of port, 21 in all.
    // The closing %c would count any trailing character as a sixth conversion, so exactly 5 means
    // the text ended with the port.
    if (text.size() > 21 ||
        std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u:%5u%c", &a, &b, &c, &d, &port, &tail) != 5)
        return false;
    return a < 256 && b < 256 && c < 256 && d < 256 && port > 0 && port < 65536;
}

bool AutoMatch::handle(const Request& r, Reply& out) {
    if (r.op == "automatch-start")
        start(r, out);
    else if (r.op == "automatch-status")
        status(r, out);
    else if (r.op == "automatch-stop")
        stop(r, out);
    else if (r.op == "automatch-hosting")
        hosting(r, out);
    else
        return false;
    return true;
}

void AutoMatch::start(const Request& r, Reply& out) {
    long long max = 0;
    if (!numberArg(r, "max", MIN_PLAYERS, MAX_PLAYERS, max) || r.from.empty()) {
        out.code = "bad-request";
        return;
    }
    // There is one row per jid. Asking again turns the old row into a fresh search: its group,
    // host and address are cleared and its queue time starts over.
    Result put(
        exec(db,
             "insert into automatch (jid, account, maxplayers) values ($1, $2, $3) on conflict (jid) do "
             "update set account = excluded.account, maxplayers = excluded.maxplayers, status = 2, "
             "grp = null, host = null, address = '', queued = now(), seen = now()",
             {r.from, r.fromBare, std::to_string(max)}));
    if (!put.ok()) {
        out.code = "server-error";
        return;
    }
    // The newcomer may complete a group, so a pass runs at once and status() answers with whatever
    // came of it.
    pass(int(max));
    status(r, out);
}

void AutoMatch::status(const Request& r, Reply& out) {
    // The statement that reads the row also refreshes seen, so a client that keeps asking escapes
    // the stale deletion in pass().
    Result row(exec(
        db, "update automatch set seen = now() where jid = $1 returning status, maxplayers, address, host",
        {r.from}));
    if (!row.ok()) {
        out.code = "server-error";
        return;
    }
    if (row.rows() == 0) {
        // Dropped from the queue (a lost host, a stale search).
        out.attrs["status"] = "0";
        return;
    }
    int status = std::atoi(row.at(0, 0).c_str());
    // The pass may have taken this very player as guest or host, or grouped others only, so its
    // status has to be read again.
    if (status == 2 && pass(std::atoi(row.at(0, 1).c_str()))) {
        Result again(
            exec(db, "select status, maxplayers, address, host from automatch where jid = $1", {r.from}));
        if (again.ok() && again.rows() == 1)
            status = std::atoi(again.at(0, 0).c_str());
    }
    out.attrs["status"] = std::to_string(status);
    if (status == 5) {
        out.attrs["address"] = row.at(0, 2);
        out.attrs["host"] = row.at(0, 3);
        out.attrs["maxplayers"] = row.at(0, 1);
        // The player has what it needs: its search is over. Its join may
        // negotiate with the host through us for a while.
        Result done(exec(db, "delete from automatch where jid = $1", {r.from}));
        Result joins(exec(db,
                          "insert into automatch_joins (jid, host) values ($1, $2) on conflict (jid) do "
                          "update set host = excluded.host, made = now()",
                          {r.from, row.at(0, 3)}));
        Result old(exec(db, "delete from automatch_joins where made < now() - interval '10 minutes'", {}));
    }
}

bool AutoMatch::mayReach(const std::string& jid, const std::string& host) {
    Result found(exec(db,
                      "select 1 from automatch_joins where jid = $1 and host = $2 and "
                      "made > now() - interval '10 minutes'",
                      {jid, host}));
    return found.ok() && found.rows() == 1;
}

void AutoMatch::stop(const Request& r, Reply& out) {
    // Returning the old row from the delete itself tells whether the leaver was a host, without a
    // separate read that could be out of date.
    Result gone(exec(db, "delete from automatch where jid = $1 returning status, grp", {r.from}));
    if (!gone.ok()) {
        out.code = "server-error";
        return;
    }
    // A host that leaves before its game is up sends its group back to the queue.
    if (gone.rows() == 1 && gone.at(0, 0) == "4") {
        // The guests get a new queue time, so they stand behind the players already waiting.
        Result back(exec(
            db, "update automatch set status = 2, grp = null, host = null, queued = now() where grp = $1",
            {gone.at(0, 1)}));
    }
    out.attrs["status"] = "5";
}

void AutoMatch::hosting(const Request& r, Reply& out) {
    auto it = r.args.find("address");
    const std::string address = it == r.args.end() ? std::string() : it->second;
    // No address: the host is reached through NAT negotiation by its JID.
    if (!address.empty() && !isHostAddress(address)) {
        out.code = "bad-request";
        return;
    }
    // Only a row in status 4 matches, so a guest or a waiting player gets "forbidden". The host's
    // own row goes here, which leaves just the guests for the update below.
    Result host(exec(db, "delete from automatch where jid = $1 and status = 4 returning grp", {r.from}));
    if (!host.ok() || host.rows() != 1) {
        out.code = host.ok() ? "forbidden" : "server-error";
        return;
    }
    Result up(
        exec(db, "update automatch set status = 5, address = $2 where grp = $1", {host.at(0, 0), address}));
    out.attrs["status"] = "5";
}

bool AutoMatch::pass(int maxPlayers) {
    // Stale rows go first, so that no group is built around a player who stopped asking.
    Result stale(exec(db, "delete from automatch where seen < now() - make_interval(secs => $1)",
                      {std::to_string(staleSeconds)}));
    Result begin(exec(db, "begin", {}));
    // The rows stay locked until the transaction ends, and skip locked makes a simultaneous pass
    // in another process take different players instead of waiting for these.
    Result waiting(exec(db,
                        "select jid from automatch where grp is null and status = 2 and maxplayers = $1 "
                        "order by queued, jid limit $1 for update skip locked",
                        {std::to_string(maxPlayers)}));
    const std::string group = randomHex(12);
    if (!waiting.ok() || waiting.rows() < maxPlayers || group.empty()) {
        Result rollback(exec(db, "rollback", {}));
        return false;
    }
    const std::string host = waiting.at(0, 0);
    for (int i = 0; i < waiting.rows(); ++i) {
        const std::string jid = waiting.at(i, 0);
        // For a match of 4, row 0 gets status 4 and rows 1 to 3 get status 3; all share one grp,
        // and host names row 0.
        Result claim(exec(db, "update automatch set grp = $2, host = $3, status = $4 where jid = $1",
                          {jid, group, host, i == 0 ? "4" : "3"}));
        if (!claim.ok()) {
            // This undoes the claims already made, so no partial group remains, and closes the
            // transaction before the connection's next statement.
            Result rollback(exec(db, "rollback", {}));
            return false;
        }
    }
    Result commit(exec(db, "commit", {}));
    return commit.ok();
}

} // namespace lobbyd
