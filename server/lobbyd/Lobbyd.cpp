// vextral-lobbyd: the online service's XMPP component. It keeps profiles
// and their stored data in PostgreSQL and answers the game's requests. The
// sender address is the XMPP server's stamp, so it is the only identity it
// trusts: an account owns the profiles it made, and every write and every
// private view is for the owner alone; public views are for anyone.
#include "AutoMatch.h"
#include "Db.h"
#include "Games.h"
#include "Ranking.h"
#include "Request.h"
#include "platform/Digest.h"

#include <libpq-fe.h>
#include <strophe.h>

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// How long a session's relay credentials hold (seconds).
const long long RELAY_SESSION = 6 * 3600;

using lobbyd::Request;

// Filled once by readSettings(). A port of 0 stands for one not given, which readSettings()
// refuses.
struct Settings {
    std::string host, componentJid, secret, domain, database;
    unsigned short port = 0;
    // The further modules' keys (ranking_page, rank_test_matches, ...).
    std::map<std::string, std::string> more;
};

// Written by the signal handler and polled by the loops in main(), hence the volatile
// sig_atomic_t.
volatile std::sig_atomic_t stopping = 0;

// Reads lines of the form key=value; empty lines, lines starting with # and lines without = are
// skipped. Spaces are kept as part of the key or value, and a later line replaces an earlier one
// with the same key.
bool readSettings(const char* path, Settings& s) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first = splits the line, so a value may hold more of them: "database=dbname=x
        // user=y" gives the key "database" and the value "dbname=x user=y".
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "xmpp_host")
            s.host = value;
        else if (key == "component_port")
            s.port = (unsigned short)std::atoi(value.c_str());
        else if (key == "component_jid")
            s.componentJid = value;
        else if (key == "component_secret")
            s.secret = value;
        else if (key == "domain")
            s.domain = value;
        else if (key == "database")
            s.database = value;
        else
            s.more[key] = value;
    }
    // True only when the values needed to reach the XMPP server and the database are present.
    return !s.host.empty() && s.port && !s.componentJid.empty() && !s.secret.empty() && !s.database.empty();
}

// Answers the game's requests and tracks which hosted games the online list may show. It never
// touches the XMPP connection: a handler fills an Answer and queues NodeChange entries, and the
// stanza callbacks below send both. The public presence methods are called by those callbacks too,
// so the sets and the list change only between stanzas.
class Lobby {
public:
    // Members are initialised in the order of their declaration, so ranking and automatch come
    // before settings and db; their arguments therefore use the parameters. Settings is kept by
    // reference and must outlive the Lobby.
    Lobby(const Settings& s, PGconn* db)
        : ranking(db, moreOf(s, "ranking_page"), moreOf(s, "rank_test_matches") == "1"), automatch(db),
          settings(s), db(db) {}

    // The answer's attributes and children, built by a handler.
    struct Answer {
        // Success is the default; a handler sets the code only when something fails.
        std::string code = "ok";
        std::map<std::string, std::string> attrs;
        std::vector<std::map<std::string, std::string>> profiles;
        // A message to relay: (to, attributes of its <cookie/>).
        std::string relayTo;
        std::map<std::string, std::string> relay;
        // Kept apart from hasData, so that an empty stored view is still sent as a data element.
        std::string data;
        bool hasData = false;
    };

    // Dispatches on the operation's name. What is not known here goes to the modules, which answer
    // "bad-request" if none of them takes it. A retract answers "ok" even when the sender had no
    // game listed.
    void handle(const Request& r, Answer& a) {
        if (r.op == "account")
            account(r, a);
        else if (r.op == "create-profile")
            createProfile(r, a);
        else if (r.op == "delete-profile")
            deleteProfile(r, a);
        else if (r.op == "search")
            search(r, a);
        else if (r.op == "info")
            info(r, a);
        else if (r.op == "set-info")
            setInfo(r, a);
        else if (r.op == "storage-get")
            storageGet(r, a);
        else if (r.op == "storage-set")
            storageSet(r, a);
        else if (r.op == "game-publish")
            gamePublish(r, a);
        else if (r.op == "game-retract")
            retractGame(r.from);
        else if (r.op == "cookie")
            cookie(r, a);
        else if (r.op == "relay")
            relayCredentials(r, a);
        else
            handleModules(r, a);
    }

    lobbyd::Ranking ranking;
    lobbyd::AutoMatch automatch;

    // A change of the games node for the component to send: an item
    // published (or retracted) for its host, a follower's subscription
    // dropped, a former host asked to publish again.
    struct NodeChange {
        enum Kind { PUBLISH, RETRACT, UNSUBSCRIBE, ASK_AGAIN } kind;
        lobbyd::GameItem item;
    };
    // Filled while a stanza is handled and emptied by sendChanges() at the end of the callback.
    // The order matters: a publish followed by a retract must reach the node in that order.
    std::vector<NodeChange> changes;

    // A host's presence went: so does its game. Only an address whose
    // presence we have may publish, so no game outlives its host. Whoever
    // followed the node from that address follows it no more.
    void hostGone(const std::string& host) {
        // Whether or not a game was listed, the unsubscription below is queued, since an address
        // may follow the node without hosting.
        retractGame(host);
        present.erase(host);
        change(NodeChange::UNSUBSCRIBE, host);
    }
    void hostHere(const std::string& host) {
        // Caps the memory spent on presences. Beyond it a new address is not remembered, and its
        // publish is refused for lack of presence.
        if (present.size() < 65536)
            present.insert(host);
    }

    // The node's items when we (re)start: kept from a run before ours, so
    // their hosts' presence went to that run. Each host is asked to publish
    // again; its answer vouches for it, a bounce or its going retracts it.
    void nodeItemsFound(const std::vector<std::string>& hosts) {
        // A host already listed is vouched for by this process, which matters after a reconnect
        // because the list outlives the connection. The insert comes last in the condition: it
        // both records the host and, through its second, ensures that it is asked only once.
        for (const std::string& h : hosts)
            if (!list.games().count(h) && unvouched.size() < lobbyd::GameList::MAX_GAMES &&
                unvouched.insert(h).second)
                change(NodeChange::ASK_AGAIN, h);
    }
    // The node's followers when we (re)start: those that went while no
    // component heard of it are found by a message that bounces.
    void subscribersFound(const std::vector<std::string>& jids) {
        // Needs nodeItemsFound() to have run first: hosts in unvouched have been asked already and
        // would otherwise get a second message. Known presences need no test.
        for (const std::string& j : jids)
            if (!present.count(j) && !unvouched.count(j) && !list.games().count(j))
                change(NodeChange::ASK_AGAIN, j);
    }
    // A stanza to the address came back: no one is there.
    void bounced(const std::string& host) {
        // A listed or unvouched host loses its game as well as its subscription; anyone else was
        // only a follower.
        if (unvouched.count(host) || list.games().count(host))
            hostGone(host);
        else
            change(NodeChange::UNSUBSCRIBE, host);
    }

private:
    // What we vouch for of the games node: the items we published for hosts
    // whose presence we have. Items of a run before ours wait in unvouched.
    lobbyd::GameList list;
    // present holds addresses whose available presence came in or who answered as an earlier run's
    // host. unvouched holds hosts of items found on the node and not yet confirmed. A host is
    // never in unvouched and in the list at once: publishing takes it out, and nodeItemsFound()
    // skips listed hosts.
    std::set<std::string> present, unvouched;

    // Queues a change that needs only the address. A PUBLISH carries the whole item and is queued
    // by gamePublish() itself.
    void change(NodeChange::Kind kind, const std::string& host) {
        lobbyd::GameItem item;
        item.host = host;
        changes.push_back({kind, item});
    }

    void retractGame(const std::string& host) {
        // A host known in neither place has no item to remove, so repeated retracts send nothing.
        // For an unvouched host the test itself removes the entry and the retract still goes out,
        // which clears the item left on the node.
        if (!list.games().count(host) && !unvouched.erase(host))
            return;
        list.retract(host);
        change(NodeChange::RETRACT, host);
    }

    // The order of the checks is presence, report, room on the list. Until all three pass nothing
    // is published, and an unvouched item stays as it was.
    void gamePublish(const Request& r, Answer& a) {
        lobbyd::GameItem item;
        std::string why;
        // An earlier run's host answering: its request shows it is there,
        // and the server still tells us when it goes.
        if (unvouched.count(r.from))
            hostHere(r.from);
        // Without this, a game could be listed for an address whose leaving would never be
        // reported, and it would stay on the list.
        if (!present.count(r.from)) {
            a.code = "forbidden";
            a.attrs["why"] = "no presence";
            return;
        }
        if (!lobbyd::readGameItem(r, item, why)) {
            a.code = "bad-request";
            a.attrs["why"] = why;
            return;
        }
        if (!list.publish(item)) {
            a.code = "server-error";
            return;
        }
        // From here the list vouches for the host, so it must leave unvouched to keep the two
        // apart.
        unvouched.erase(r.from);
        changes.push_back({NodeChange::PUBLISH, item});
    }

    // A joiner's NAT cookie goes to a listed host, or to the host a match
    // sent the joiner to, with the joiner's addresses as it declares them;
    // the host checks them itself.
    void cookie(const Request& r, Answer& a) {
        auto host = r.args.find("host");
        long long value = 0;
        // The cookie must fit a signed 32-bit integer, so the bounds are -2147483648 and
        // 2147483647.
        if (host == r.args.end() || !lobbyd::numberArg(r, "cookie", -2147483648ll, 2147483647ll, value)) {
            a.code = "bad-request";
            return;
        }
        // The two lookups in memory come first, and the database is asked only when both fail. An
        // unvouched host counts as listed, because players can still see its old item on the node.
        if (!list.games().count(host->second) && !unvouched.count(host->second) &&
            !automatch.mayReach(r.from, host->second)) {
            a.code = "not-found";
            return;
        }
        a.relayTo = host->second;
        a.relay["cookie"] = std::to_string(value);
        // The sender comes from the request's stamped address and not from an argument, so the
        // host learns who really asked.
        a.relay["from"] = r.from;
        // Only the addresses given are passed on; a missing one leaves its attribute out instead
        // of sending it empty.
        for (const char* key : {"public", "private", "relay"})
            if (auto it = r.args.find(key); it != r.args.end())
                a.relay[key] = it->second;
    }

    // The relay's address and credentials for one session of the asker:
    // a name with its expiry and the keyed digest of it that the relay
    // checks with the shared secret. The secret never leaves the component.
    void relayCredentials(const Request& r, Answer& a) {
        // All three settings are needed. When one is missing the relay counts as not configured,
        // and the asker gets "not-found".
        const std::string secret = moreOf(settings, "turn_secret"), host = moreOf(settings, "turn_host"),
                          port = moreOf(settings, "turn_port");
        if (secret.empty() || host.empty() || port.empty()) {
            a.code = "not-found";
            return;
        }
        // The name begins with the time the credentials end. At time 1000000 the expiry is 1000000
        // + 21600 = 1021600, which gives "1021600:" followed by the account's node.
        const std::string user = std::to_string(static_cast<long long>(std::time(nullptr)) + RELAY_SESSION) +
                                 ":" + lobbyd::accountNode(r.from);
        a.attrs["host"] = host;
        a.attrs["port"] = port;
        a.attrs["user"] = user;
        // The digest covers the whole name, so changing the expiry or the account in it makes the
        // password wrong. Nothing needs to be stored per session.
        a.attrs["password"] = platform::base64(
            platform::hmacSha1(secret, reinterpret_cast<const uint8_t*>(user.data()), user.size()));
    }

private:
    using Result = lobbyd::Result;
    // The caller owns the returned result, so wrap each call in a Result, even when the outcome is
    // not looked at.
    PGresult* exec(const char* sql, const std::vector<std::string>& params) {
        return lobbyd::exec(db, sql, params);
    }

    // Static because the constructor calls it while members are still being initialised. A missing
    // key gives an empty string, the same as a key set to nothing.
    static std::string moreOf(const Settings& s, const char* key) {
        auto it = s.more.find(key);
        return it == s.more.end() ? std::string() : it->second;
    }

    void handleModules(const Request& r, Answer& a) {
        lobbyd::Reply reply;
        // The first module that knows the operation fills the reply and the second is then not
        // asked. If both decline, the reply holds only the code set here.
        if (!ranking.handle(r, reply) && !automatch.handle(r, reply))
            reply.code = "bad-request";
        a.code = reply.code;
        a.attrs = reply.attrs;
    }

    // A missing argument reads as empty, so handlers using this cannot tell the two apart;
    // setInfo() looks in the map itself because it must.
    static std::string arg(const Request& r, const char* name) {
        auto it = r.args.find(name);
        return it == r.args.end() ? std::string() : it->second;
    }

    // The account address an e-mail address logs in with.
    std::string accountOf(const std::string& email) const {
        return lobbyd::accountNode(email) + "@" + settings.domain;
    }

    // The account owning a profile, empty when there is none.
    std::string ownerOf(long long id) {
        // A failed query also gives an empty owner, which view() reports as "not-found".
        Result res(exec("select account from profiles where id = $1", {std::to_string(id)}));
        return res.ok() && res.rows() == 1 ? res.at(0, 0) : std::string();
    }

    // Open to any sender; it tells only whether the account exists. Having no such account is an
    // ordinary "0" and not an error.
    void account(const Request& r, Answer& a) {
        const std::string email = arg(r, "email");
        Result res(exec("select 1 from accounts where jid = $1", {accountOf(email)}));
        if (!res.ok()) {
            a.code = "server-error";
            return;
        }
        a.attrs["exists"] = res.rows() > 0 ? "1" : "0";
    }

    // Only the account itself makes its profiles: the first one also
    // records the account.
    void createProfile(const Request& r, Answer& a) {
        const std::string email = arg(r, "email"), nick = arg(r, "nick");
        if (nick.empty() || email.empty()) {
            a.code = "bad-request";
            return;
        }
        // The e-mail is turned into its account address and compared with the sender, so nobody
        // can make profiles under another account's e-mail.
        if (r.fromBare != accountOf(email)) {
            a.code = "forbidden";
            return;
        }
        // For a second profile the account row is already there and the insert does nothing.
        Result acc(exec("insert into accounts (jid, email) values ($1, $2) on conflict do nothing",
                        {r.fromBare, email}));
        // With "on conflict do nothing" a nick already taken is no database error: the statement
        // succeeds but returns no id, which is how "exists" is told from "server-error" below.
        Result res(exec("insert into profiles (account, nick, email) values ($1, $2, $3) "
                        "on conflict do nothing returning id",
                        {r.fromBare, nick, email}));
        if (!res.ok()) {
            a.code = "server-error";
            return;
        }
        if (res.rows() == 0) {
            a.code = "exists";
            return;
        }
        const std::string id = res.at(0, 0);
        // The public statistics start at zero.
        static const char* const STATS[] = {"totalTime",    "totalKills",   "totalDeaths",  "totalGDamage",
                                            "totalTDamage", "totalHDamage", "maxTime",      "averageTime",
                                            "totalWins",    "totalLosses",  "totalRanking", "totalScore",
                                            "totalLevel"};
        // Each statistic is a storage row of type 2, index 0. allowed() lets anyone read type 2
        // and refuses writes to it through storage-set, so a player cannot set them by that
        // request.
        for (const char* key : STATS)
            Result s(
                exec("insert into storage values ($1, 2, 0, $2, '0') on conflict do nothing", {id, key}));
        a.attrs["id"] = id;
    }

    void deleteProfile(const Request& r, Answer& a) {
        // The sender's account in the condition is the ownership check: another account's profile
        // does not match and gives "not-found". Nicks are compared without regard to case.
        Result res(exec("delete from profiles where account = $1 and lower(nick) = lower($2) returning id",
                        {r.fromBare, arg(r, "nick")}));
        if (!res.ok())
            a.code = "server-error";
        else if (res.rows() == 0)
            a.code = "not-found";
    }

    // An empty nick lists all of the account's profiles, oldest id first. No match is still "ok",
    // with no profiles in the answer.
    void search(const Request& r, Answer& a) {
        const std::string email = arg(r, "email"), nick = arg(r, "nick");
        Result res(exec("select id, nick, email, firstname, lastname from profiles where account = $1 "
                        "and ($2 = '' or lower(nick) = lower($2)) order by id",
                        {accountOf(email), nick}));
        if (!res.ok()) {
            a.code = "server-error";
            return;
        }
        for (int i = 0; i < res.rows(); ++i)
            a.profiles.push_back({{"id", res.at(i, 0)},
                                  {"nick", res.at(i, 1)},
                                  {"email", res.at(i, 2)},
                                  {"firstname", res.at(i, 3)},
                                  {"lastname", res.at(i, 4)}});
    }

    void info(const Request& r, Answer& a) {
        long long id = 0;
        // Ids run from 1 to 4294967295, the largest unsigned 32-bit value, so 0 is refused before
        // any query.
        if (!lobbyd::numberArg(r, "id", 1, 4294967295LL, id)) {
            a.code = "bad-request";
            return;
        }
        Result res(exec("select id, nick, email, firstname, lastname, homepage, uniquenick from profiles "
                        "where id = $1",
                        {std::to_string(id)}));
        if (!res.ok() || res.rows() == 0) {
            a.code = res.ok() ? "not-found" : "server-error";
            return;
        }
        // Adds the homepage and uniquenick to what search() gives. There is at most one entry, as
        // the query is by id.
        a.profiles.push_back({{"id", res.at(0, 0)},
                              {"nick", res.at(0, 1)},
                              {"email", res.at(0, 2)},
                              {"firstname", res.at(0, 3)},
                              {"lastname", res.at(0, 4)},
                              {"homepage", res.at(0, 5)},
                              {"uniquenick", res.at(0, 6)}});
    }

    void setInfo(const Request& r, Answer& a) {
        long long id = 0;
        if (!lobbyd::numberArg(r, "id", 1, 4294967295LL, id)) {
            a.code = "bad-request";
            return;
        }
        // The owner is looked up before any field is written, so a refused request changes
        // nothing.
        if (ownerOf(id) != r.fromBare) {
            a.code = "forbidden";
            return;
        }
        // The column name is pasted into the SQL text because a parameter cannot stand for one. It
        // must come only from this fixed list; the value still travels as a parameter.
        static const char* const FIELDS[] = {"nick", "email", "firstname", "lastname", "homepage"};
        for (const char* f : FIELDS) {
            auto it = r.args.find(f);
            // An absent field keeps its value. An empty one clears its column, except the nick,
            // which is left alone because a profile must have one.
            if (it == r.args.end() || (std::string(f) == "nick" && it->second.empty()))
                continue;
            const std::string sql = std::string("update profiles set ") + f + " = $1 where id = $2";
            // Each field is a statement of its own, so fields before a failure stay changed. The
            // nick comes first in the list, so a refused nick leaves the others untouched.
            Result res(exec(sql.c_str(), {it->second, std::to_string(id)}));
            if (!res.ok()) {
                // A nick the account already has.
                a.code = "exists";
                return;
            }
        }
    }

    // Whether the sender may read (write false) or write the view.
    bool allowed(const Request& r, long long id, long long type, bool write) {
        // The four types are: 0 private and read-only, 1 private and writable, 2 public and
        // read-only, 3 public and writable.
        const bool isPublic = type >= 2;
        const bool writable = type == 1 || type == 3;
        // Refused even to the owner: a type 0 or 2 view cannot be written by a request.
        if (write && !writable)
            return false;
        // Public reads need no owner lookup. What remains, private reads and all permitted writes,
        // is for the owner.
        if (!write && isPublic)
            return true;
        return ownerOf(id) == r.fromBare;
    }

    // Reads the view's three numbers and checks that the profile exists. On false the answer's
    // code is set and the numbers must not be used, since callers leave them uninitialised.
    bool view(const Request& r, Answer& a, long long& id, long long& type, long long& index) {
        if (!lobbyd::numberArg(r, "id", 1, 4294967295LL, id) || !lobbyd::numberArg(r, "type", 0, 3, type) ||
            !lobbyd::numberArg(r, "index", 0, 0x7fffffff, index)) {
            a.code = "bad-request";
            return false;
        }
        // Tested apart from allowed() so that an unknown profile gives "not-found" and not
        // "forbidden".
        if (ownerOf(id).empty()) {
            a.code = "not-found";
            return false;
        }
        return true;
    }

    void storageGet(const Request& r, Answer& a) {
        long long id, type, index;
        if (!view(r, a, id, type, index))
            return;
        if (!allowed(r, id, type, false)) {
            a.code = "forbidden";
            return;
        }
        Result res(exec("select key, value from storage where profile = $1 and type = $2 and idx = $3",
                        {std::to_string(id), std::to_string(type), std::to_string(index)}));
        if (!res.ok()) {
            a.code = "server-error";
            return;
        }
        std::map<std::string, std::string> values;
        for (int i = 0; i < res.rows(); ++i)
            values[res.at(i, 0)] = res.at(i, 1);
        // A view without rows is written from an empty map and still answers "ok".
        a.data = lobbyd::writeStorageText(values);
        a.hasData = true;
    }

    // Keys with an empty value are removed.
    void storageSet(const Request& r, Answer& a) {
        long long id, type, index;
        if (!view(r, a, id, type, index))
            return;
        if (!allowed(r, id, type, true)) {
            a.code = "forbidden";
            return;
        }
        std::map<std::string, std::string> values;
        // The whole text is parsed before the transaction opens, so malformed data leaves the
        // database untouched.
        if (!lobbyd::readStorageText(r.data, values)) {
            a.code = "bad-request";
            return;
        }
        // The keys are written in one transaction, so a refused insert undoes the keys before it.
        Result begin(exec("begin", {}));
        // The three parameters that each key's statement starts with; every key works on its own
        // copy, to which it adds its name and, for an insert, its value.
        const std::vector<std::string> view{std::to_string(id), std::to_string(type), std::to_string(index)};
        for (const auto& kv : values) {
            std::vector<std::string> p = view;
            p.push_back(kv.first);
            if (kv.second.empty()) {
                Result res(exec(
                    "delete from storage where profile = $1 and type = $2 and idx = $3 and key = $4", p));
            } else {
                p.push_back(kv.second);
                Result res(exec(
                    "insert into storage values ($1, $2, $3, $4, $5) on conflict (profile, type, idx, key) "
                    "do update set value = excluded.value",
                    p));
                if (!res.ok()) {
                    // PostgreSQL refuses further statements in a failed transaction until it is
                    // ended. The connection serves all requests, so leaving without this would
                    // make the next ones fail too.
                    Result rollback(exec("rollback", {}));
                    a.code = "server-error";
                    return;
                }
            }
        }
        Result commit(exec("commit", {}));
        // Success is reported only once the commit itself went through.
        if (!commit.ok())
            a.code = "server-error";
    }

    const Settings& settings;
    PGconn* db;
};

// What every libstrophe callback receives as its user pointer. It does not own the lobby, which
// lives in main().
struct Component {
    Settings settings;
    PGconn* db = nullptr;
    Lobby* lobby = nullptr;
    xmpp_ctx_t* ctx = nullptr;
    bool connected = false;
    // The publish-subscribe service holding the internet list's node.
    std::string games;
    // Numbers the node changes sent, so that each iq has an id of its own.
    unsigned nextId = 0;
};

const char* const PUBSUB = "http://jabber.org/protocol/pubsub";
const char* const PUBSUB_OWNER = "http://jabber.org/protocol/pubsub#owner";
const char* const GAMES_NODE = "games";

// The parent keeps its own reference to the child, so releasing ours right away leaves the parent
// as the owner. The returned pointer is good for as long as the parent lives, and must not be
// released by the caller.
xmpp_stanza_t* element(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const char* name, const char* ns = nullptr) {
    xmpp_stanza_t* e = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(e, name);
    if (ns)
        xmpp_stanza_set_ns(e, ns);
    xmpp_stanza_add_child(parent, e);
    xmpp_stanza_release(e);
    return e;
}

// An iq of ours to the games service; its pubsub element is returned.
xmpp_stanza_t* gamesIq(Component& c, const char* type, const std::string& id, xmpp_stanza_t*& pubsub,
                       const char* ns = PUBSUB) {
    // The caller owns the iq and passes it to sendAndRelease(); pubsub belongs to the iq.
    xmpp_stanza_t* iq = xmpp_iq_new(c.ctx, type, id.c_str());
    xmpp_stanza_set_to(iq, c.games.c_str());
    xmpp_stanza_set_from(iq, c.settings.componentJid.c_str());
    pubsub = element(c.ctx, iq, "pubsub", ns);
    return iq;
}

// Sending does not take over the stanza, so our reference has to be given up here. Neither s nor
// any of its children may be used afterwards.
void sendAndRelease(xmpp_conn_t* conn, xmpp_stanza_t* s) {
    xmpp_send(conn, s);
    xmpp_stanza_release(s);
}

// The list's changes go out to the node (or to the former host asked).
void sendChanges(Component& c, xmpp_conn_t* conn) {
    std::vector<Lobby::NodeChange> changes;
    // Taking the whole queue leaves it empty, so a change is sent once even though every callback
    // calls this.
    changes.swap(c.lobby->changes);
    for (const Lobby::NodeChange& ch : changes) {
        const char* host = ch.item.host.c_str();
        // A living host answers this with a new game-publish. If no one is there the message comes
        // back as an error, which onMessage() passes to bounced().
        if (ch.kind == Lobby::NodeChange::ASK_AGAIN) {
            xmpp_stanza_t* m = xmpp_message_new(c.ctx, nullptr, host, nullptr);
            xmpp_stanza_set_from(m, c.settings.componentJid.c_str());
            element(c.ctx, m, "again", lobbyd::NAMESPACE);
            sendAndRelease(conn, m);
            continue;
        }
        const bool unsubscribe = ch.kind == Lobby::NodeChange::UNSUBSCRIBE;
        // The prefix matters: onIq() logs refusals of ids starting with "node". An unsubscription
        // gets "unsub", so a refusal of one is not logged. Both share the counter, as in "node1",
        // "unsub2", "node3".
        const std::string id = std::string(unsubscribe ? "unsub" : "node") + std::to_string(++c.nextId);
        xmpp_stanza_t* p = nullptr;
        // Changing someone else's subscription is an owner's request and has a namespace of its
        // own.
        xmpp_stanza_t* iq = gamesIq(c, "set", id, p, unsubscribe ? PUBSUB_OWNER : PUBSUB);
        if (unsubscribe) {
            xmpp_stanza_t* subs = element(c.ctx, p, "subscriptions");
            xmpp_stanza_set_attribute(subs, "node", GAMES_NODE);
            xmpp_stanza_t* sub = element(c.ctx, subs, "subscription");
            xmpp_stanza_set_attribute(sub, "jid", host);
            // Setting the state to "none" is how an owner ends a subscription.
            xmpp_stanza_set_attribute(sub, "subscription", "none");
        } else {
            const bool publish = ch.kind == Lobby::NodeChange::PUBLISH;
            xmpp_stanza_t* op = element(c.ctx, p, publish ? "publish" : "retract");
            xmpp_stanza_set_attribute(op, "node", GAMES_NODE);
            // Asks the service to tell the followers, so that the game disappears from their lists
            // too.
            if (!publish)
                xmpp_stanza_set_attribute(op, "notify", "1");
            xmpp_stanza_t* item = element(c.ctx, op, "item");
            // The host's address is the item's id, so publishing again replaces the host's former
            // item, and a retract needs nothing but the address.
            xmpp_stanza_set_attribute(item, "id", host);
            if (publish) {
                xmpp_stanza_t* g = element(c.ctx, item, "game", lobbyd::NAMESPACE);
                xmpp_stanza_set_attribute(g, "public", ch.item.publicAddress.c_str());
                xmpp_stanza_set_attribute(g, "private", ch.item.privateAddress.c_str());
                // The keys were limited to the known ones by readGameItem(), so they are sent as
                // they stand.
                for (const auto& kv : ch.item.keys) {
                    xmpp_stanza_t* k = element(c.ctx, g, "k");
                    xmpp_stanza_set_attribute(k, "n", kv.first.c_str());
                    xmpp_stanza_set_attribute(k, "v", kv.second.c_str());
                }
            }
        }
        sendAndRelease(conn, iq);
    }
}

// The node's followers, read after its items.
int onNodeSubscribers(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* user) {
    Component& c = *static_cast<Component*>(user);
    std::vector<std::string> jids;
    // An unreadable answer is passed over: no follower is asked, and the service goes on.
    if (lobbyd::readNodeSubscribers(stanza, jids))
        c.lobby->subscribersFound(jids);
    sendChanges(c, conn);
    // Returning 0 removes the handler, as it waits for a single answer; the handlers that return 1
    // stay.
    return 0;
}

// The node's items, read once we are connected: they may be an earlier run's.
int onNodeItems(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* user) {
    Component& c = *static_cast<Component*>(user);
    std::vector<std::string> hosts;
    // When the answer cannot be read, unvouched stays as it is and the start continues, because
    // new games can still be published.
    if (lobbyd::readNodeItemIds(stanza, hosts))
        c.lobby->nodeItemsFound(hosts);
    else
        std::fprintf(stderr, "lobbyd: cannot read the games node\n");
    sendChanges(c, conn);
    xmpp_stanza_t* p = nullptr;
    // Asked only now, after unvouched has been filled, because subscribersFound() relies on it to
    // skip the hosts already asked.
    xmpp_stanza_t* iq = gamesIq(c, "get", "games-subscribers", p, PUBSUB_OWNER);
    xmpp_stanza_set_attribute(element(c.ctx, p, "subscriptions"), "node", GAMES_NODE);
    // The handler is in place before the request goes out, so the answer finds it.
    xmpp_id_handler_add(conn, onNodeSubscribers, "games-subscribers", &c);
    sendAndRelease(conn, iq);
    std::printf("lobbyd: ready as %s\n", c.settings.componentJid.c_str());
    // Output to a pipe or file is buffered, so without the flush the ready line might not be seen
    // while the service runs.
    std::fflush(stdout);
    return 0;
}

// The node is made once (a conflict: it is there); then its items are read.
int onNodeMade(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* user) {
    Component& c = *static_cast<Component*>(user);
    const char* type = xmpp_stanza_get_type(stanza);
    xmpp_stanza_t* e = xmpp_stanza_get_child_by_name(stanza, "error");
    // A conflict is the usual answer after the first run. Any other refusal is logged, yet the
    // items are still asked for, since the chain of handlers must go on to reach the ready line.
    if (type && std::strcmp(type, "result") != 0 && !(e && xmpp_stanza_get_child_by_name(e, "conflict")))
        std::fprintf(stderr, "lobbyd: cannot make the games node on %s\n", c.games.c_str());
    xmpp_stanza_t* p = nullptr;
    xmpp_stanza_t* iq = gamesIq(c, "get", "games-items", p);
    xmpp_stanza_set_attribute(element(c.ctx, p, "items"), "node", GAMES_NODE);
    xmpp_id_handler_add(conn, onNodeItems, "games-items", &c);
    sendAndRelease(conn, iq);
    return 0;
}

// Starts the chain that runs on each connection: create the node, read its items, then read its
// subscribers. Each step is begun by the handler of the answer before it.
void makeNode(Component& c, xmpp_conn_t* conn) {
    xmpp_stanza_t* p = nullptr;
    xmpp_stanza_t* iq = gamesIq(c, "set", "games-create", p);
    xmpp_stanza_set_attribute(element(c.ctx, p, "create"), "node", GAMES_NODE);
    // The configuration is a submitted data form: one field per option, each with a value element
    // holding its text. The limit of 1024 items equals GameList::MAX_GAMES.
    xmpp_stanza_t* x = element(c.ctx, element(c.ctx, p, "configure"), "x", "jabber:x:data");
    xmpp_stanza_set_type(x, "submit");
    const std::pair<const char*, const char*> fields[] = {
        {"FORM_TYPE", "http://jabber.org/protocol/pubsub#node_config"},
        {"pubsub#max_items", "1024"},
        {"pubsub#persist_items", "1"},
        {"pubsub#notify_retract", "1"},
        {"pubsub#access_model", "open"},
        {"pubsub#publish_model", "publishers"}};
    for (const auto& f : fields) {
        xmpp_stanza_t* field = element(c.ctx, x, "field");
        xmpp_stanza_set_attribute(field, "var", f.first);
        // A text node has no name, so element() cannot make it. The order is the same: add it to
        // the parent, then drop our reference.
        xmpp_stanza_t* text = xmpp_stanza_new(c.ctx);
        xmpp_stanza_set_text(text, f.second);
        xmpp_stanza_add_child(element(c.ctx, field, "value"), text);
        xmpp_stanza_release(text);
    }
    xmpp_id_handler_add(conn, onNodeMade, "games-create", &c);
    sendAndRelease(conn, iq);
}

// Answers every get or set that has a sender and an id, then sends what the request caused. It
// stays installed for the life of the connection, so each path returns 1.
int onIq(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* user) {
    Component& c = *static_cast<Component*>(user);
    Request r;
    std::string why;
    const char* type = xmpp_stanza_get_type(stanza);
    const char* sid = xmpp_stanza_get_id(stanza);
    if (type && std::strcmp(type, "error") == 0 && sid && std::strncmp(sid, "node", 4) == 0)
        std::fprintf(stderr, "lobbyd: the games node refused %s\n", sid);
    // Results and errors are answers to our own requests. Answering them would break the protocol,
    // in which only get and set expect a reply.
    if (!type || (std::strcmp(type, "get") && std::strcmp(type, "set")))
        return 1;
    // A request that cannot be read is still answered below, with "bad-request", so the asker does
    // not wait for nothing.
    const bool ours = lobbyd::readRequest(stanza, r, why);
    const char* from = xmpp_stanza_get_from(stanza);
    const char* id = xmpp_stanza_get_id(stanza);
    // Without a sender there is nowhere to reply, and without an id the asker could not match the
    // reply.
    if (!from || !id)
        return 1;
    // The iq is a "result" even when the request fails; clients must look at the code attribute of
    // q.
    xmpp_stanza_t* reply = xmpp_iq_new(c.ctx, "result", id);
    xmpp_stanza_set_to(reply, from);
    xmpp_stanza_set_from(reply, c.settings.componentJid.c_str());
    xmpp_stanza_t* q = xmpp_stanza_new(c.ctx);
    xmpp_stanza_set_name(q, "q");
    xmpp_stanza_set_ns(q, lobbyd::NAMESPACE);
    Lobby::Answer a;
    if (!ours)
        a.code = "bad-request";
    else
        c.lobby->handle(r, a);
    // A lost connection is noticed after the request that met it. That request keeps its failure
    // and is not repeated; the reset is for the requests that follow.
    if (PQstatus(c.db) != CONNECTION_OK)
        PQreset(c.db);
    xmpp_stanza_set_attribute(q, "code", a.code.c_str());
    for (const auto& kv : a.attrs)
        xmpp_stanza_set_attribute(q, kv.first.c_str(), kv.second.c_str());
    for (const auto& p : a.profiles) {
        xmpp_stanza_t* child = xmpp_stanza_new(c.ctx);
        xmpp_stanza_set_name(child, "profile");
        for (const auto& kv : p)
            xmpp_stanza_set_attribute(child, kv.first.c_str(), kv.second.c_str());
        xmpp_stanza_add_child(q, child);
        xmpp_stanza_release(child);
    }
    // Tested by the flag and not by the text, so a reader of an empty view still gets a data
    // element.
    if (a.hasData) {
        xmpp_stanza_t* d = xmpp_stanza_new(c.ctx);
        xmpp_stanza_set_name(d, "data");
        xmpp_stanza_t* text = xmpp_stanza_new(c.ctx);
        xmpp_stanza_set_text(text, a.data.c_str());
        xmpp_stanza_add_child(d, text);
        xmpp_stanza_release(text);
        xmpp_stanza_add_child(q, d);
        xmpp_stanza_release(d);
    }
    xmpp_stanza_add_child(reply, q);
    xmpp_stanza_release(q);
    // The asker's reply goes out before the cookie message and the node changes that its request
    // led to.
    xmpp_send(conn, reply);
    xmpp_stanza_release(reply);
    if (!a.relayTo.empty()) {
        // Filled only by cookie(). The message comes from the component's address, so the joiner's
        // own address travels in the "from" attribute of the cookie element.
        xmpp_stanza_t* m = xmpp_message_new(c.ctx, nullptr, a.relayTo.c_str(), nullptr);
        xmpp_stanza_set_from(m, c.settings.componentJid.c_str());
        xmpp_stanza_t* k = xmpp_stanza_new(c.ctx);
        xmpp_stanza_set_name(k, "cookie");
        xmpp_stanza_set_ns(k, lobbyd::NAMESPACE);
        for (const auto& kv : a.relay)
            xmpp_stanza_set_attribute(k, kv.first.c_str(), kv.second.c_str());
        xmpp_stanza_add_child(m, k);
        xmpp_stanza_release(k);
        xmpp_send(conn, m);
        xmpp_stanza_release(m);
    }
    sendChanges(c, conn);
    return 1;
}

int onPresence(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* user) {
    Component& c = *static_cast<Component*>(user);
    const char* type = xmpp_stanza_get_type(stanza);
    const char* from = xmpp_stanza_get_from(stanza);
    // An error presence counts as leaving too. A presence without a type means available; other
    // types, such as subscription requests, change nothing.
    if (from && type && (std::strcmp(type, "unavailable") == 0 || std::strcmp(type, "error") == 0))
        c.lobby->hostGone(from);
    else if (from && !type)
        c.lobby->hostHere(from);
    sendChanges(c, conn);
    return 1;
}

// A message that came back: its address has no one.
int onMessage(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* user) {
    Component& c = *static_cast<Component*>(user);
    const char* type = xmpp_stanza_get_type(stanza);
    const char* from = xmpp_stanza_get_from(stanza);
    // Only errors matter here, and they carry the unreachable address as their sender. Ordinary
    // messages are ignored.
    if (from && type && std::strcmp(type, "error") == 0)
        c.lobby->bounced(from);
    sendChanges(c, conn);
    return 1;
}

void onConnection(xmpp_conn_t* conn, xmpp_conn_event_t status, int, xmpp_stream_error_t*, void* user) {
    Component& c = *static_cast<Component*>(user);
    // Runs after every successful connection, so a standby that takes over and a service that
    // reconnects read the node anew.
    if (status == XMPP_CONN_CONNECT) {
        c.connected = true;
        // Ready once the node is there and its items are asked after.
        makeNode(c, conn);
    } else if (c.connected) {
        std::fprintf(stderr, "lobbyd: disconnected from the XMPP server\n");
    }
}

// Does nothing but set the flag, because little else is allowed inside a signal handler; the loops
// in main() do the rest.
void onSignal(int) {
    stopping = 1;
}

} // namespace

// Exit codes: 2 for missing or incomplete settings, 1 when the database or the XMPP server cannot
// be reached or the connection is lost, 0 when a signal ends a running session.
int main(int argc, char** argv) {
    const char* config = nullptr;
    bool standby = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc)
            config = argv[i + 1];
        else if (std::strcmp(argv[i], "--standby") == 0)
            standby = true;
    Component c;
    if (!config || !readSettings(config, c.settings)) {
        std::fprintf(stderr, "usage: vextral-lobbyd --config FILE [--standby] (xmpp_host, component_port, "
                             "component_jid, component_secret, domain, database)\n");
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    // A closed server stream ends the run with its message, not SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onSignal);
    c.db = PQconnectdb(c.settings.database.c_str());
    // A failed attempt still gives a connection object, which holds the message printed here, so
    // the status has to be checked.
    if (PQstatus(c.db) != CONNECTION_OK) {
        std::fprintf(stderr, "lobbyd: cannot reach the database: %s", PQerrorMessage(c.db));
        return 1;
    }
    // Made outside the loop, so the list of games and the known presences survive a reconnect.
    Lobby lobby(c.settings, c.db);
    auto games = c.settings.more.find("games_service");
    // Without a games_service setting, the service's address is "games." in front of the domain.
    c.games = games != c.settings.more.end() ? games->second : "games." + c.settings.domain;
    c.lobby = &lobby;
    xmpp_initialize();
    c.ctx = xmpp_ctx_new(nullptr,
                         std::getenv("LOBBYD_DEBUG") ? xmpp_get_default_logger(XMPP_LEVEL_DEBUG) : nullptr);
    // A standby (--standby) keeps trying while another process holds the
    // component's address, and takes over when it goes: all state is in the
    // database.
    int rc = 0;
    // True while the standing-by message has been printed and no session has come since, so that
    // repeated attempts do not fill the log.
    bool waiting = false;
    do {
        xmpp_conn_t* conn = xmpp_conn_new(c.ctx);
        xmpp_conn_set_jid(conn, c.settings.componentJid.c_str());
        xmpp_conn_set_pass(conn, c.settings.secret.c_str());
        xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_DISABLE_SM);
        // Handlers belong to a connection object, so they are added again on each round. The null
        // filters make each one see every stanza of its name.
        xmpp_handler_add(conn, onIq, nullptr, "iq", nullptr, &c);
        xmpp_handler_add(conn, onPresence, nullptr, "presence", nullptr, &c);
        xmpp_handler_add(conn, onMessage, nullptr, "message", nullptr, &c);
        // libstrophe 0.12.2 counts every received stanza in a state that only
        // client connections make; a component connection would crash on its
        // first stanza. A client connection's state is lent to it.
        xmpp_conn_t* donor = xmpp_conn_new(c.ctx);
        xmpp_conn_set_jid(donor, "donor@localhost");
        // The attempt is not meant to succeed; it only has to make the state, so nothing needs to
        // listen there and the callback is empty.
        xmpp_connect_client(
            donor, "127.0.0.1", 1, [](xmpp_conn_t*, xmpp_conn_event_t, int, xmpp_stream_error_t*, void*) {},
            nullptr);
        // The state is handed over once the donor is disconnected, so wait for its attempt to end,
        // but for at most 50 turns of up to 10 ms, about half a second.
        for (int i = 0; i < 50 && (xmpp_conn_is_connecting(donor) || xmpp_conn_is_connected(donor)); ++i)
            xmpp_run_once(c.ctx, 10);
        // The state moves to the component's connection, and this must happen before that
        // connection is opened below.
        if (xmpp_sm_state_t* sm = xmpp_conn_get_sm_state(donor))
            xmpp_conn_set_sm_state(conn, sm);
        xmpp_conn_release(donor);
        // Cleared before each attempt, so the test after the loop speaks of this attempt alone.
        c.connected = false;
        if (xmpp_connect_component(conn, c.settings.host.c_str(), c.settings.port, onConnection, &c) !=
            XMPP_EOK) {
            std::fprintf(stderr, "lobbyd: cannot connect to %s:%u\n", c.settings.host.c_str(),
                         c.settings.port);
            rc = 1;
        } else {
            rc = 0;
            // Each turn lasts at most about 100 ms when nothing arrives, so a stop signal is
            // noticed soon.
            while (!stopping) {
                xmpp_run_once(c.ctx, 100);
                // Neither connecting nor connected means the attempt failed or the session ended.
                // rc becomes 1 here, while leaving through the stop flag keeps it at 0.
                if (!xmpp_conn_is_connecting(conn) && !xmpp_conn_is_connected(conn)) {
                    rc = 1;
                    break;
                }
            }
        }
        xmpp_conn_release(conn);
        if (standby && !stopping) {
            // The first failed attempt prints the message and later ones stay silent. A session
            // that came up and was lost resets waiting, so the next failure is announced again.
            if (!waiting && !c.connected)
                std::fprintf(stderr, "lobbyd: standing by for %s\n", c.settings.componentJid.c_str());
            waiting = !c.connected;
            // Ten naps of 100 ms make a pause of one second between attempts, short enough each
            // for a stop signal to cut it off.
            for (int i = 0; i < 10 && !stopping; ++i)
                usleep(100 * 1000);
        }
    } while (standby && !stopping);
    // The connections were released in the loop, so the context can go now, and the library after
    // it. The lobby still holds the database pointer but is not used past this point.
    xmpp_ctx_free(c.ctx);
    xmpp_shutdown();
    PQfinish(c.db);
    return rc;
}
