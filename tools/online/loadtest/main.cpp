// The online service under load: N simulated players on the game's own
// XMPP client code, against a running stack (its env file). Each registers
// an account, logs in, makes its profile and joins the title room; then, for
// the set time, every player chats in the room every --chat seconds, sends
// requests at a set rate, one in ten hosts and publishes a
// changing state that another player watches, all list profiles, and some
// ask for automatic matches. Prints the percentiles of every latency, the
// errors, and the CPU time and memory of prosody, lobbyd and PostgreSQL.
//
//   loadtest --env D/env --pids D/pids [--clients 200] [--seconds 30] [--rate 1] [--chat 10]
#include "platform/AccountName.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using platform::XmppLink;

namespace {

// Passed to every lobby request as its namespace; the room chat uses a different one, given where
// its stanzas are collected and sent.
const char* const NS = "urn:vextral:lobby";

// Splits each line at its first '=', so a value may itself contain '='. Lines without one are
// skipped and a repeated key keeps its last value. A file that cannot be opened gives an empty
// map, which main answers with the usage text.
std::map<std::string, std::string> readEnv(const std::string& path) {
    std::map<std::string, std::string> env;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.find('=') != std::string::npos)
            env[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return env;
}

// One row of the report: the latencies of one kind of operation in milliseconds, and its failures.
// A failure adds no latency, so the percentiles describe successful operations alone.
struct Samples {
    std::vector<double> ms;
    int errors = 0;
    void add(double seconds) { ms.push_back(seconds * 1000.0); }
    // Nearest-rank lookup on the sorted samples. Ten samples at 0.50 give index 5, the sixth
    // smallest; three at 0.99 give int(2.97) = 2, the largest. The min keeps q = 1 inside the
    // vector, and no samples read as 0. Sorting happens in place, so arrival order is lost after
    // the first call.
    double at(double q) {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, size_t(double(ms.size()) * q))];
    }
};

// What the request in flight is for. The reply carries no such mark here, so this value, stored by
// send, decides which samples the reply feeds and which state it changes.
enum Kind { NONE, CREATE, MESSAGE, PUBLISH, WATCH, LIST, AM_START, AM_STATUS };

// One simulated player, driven as a small state machine by the main loop: login, profile, room
// join, then the timed load. Times are monotonic seconds, and other players are referred to by
// their index in the players vector.
struct Player {
    int index = 0;
    std::string email, nick, node;
    std::unique_ptr<XmppLink> link;
    double loginStart = 0;
    // online means the login step is over, and is set after a failed login too, so that the
    // failure is counted once. ready is set only when the profile was created, and it gates the
    // room and all load.
    bool online = false, ready = false;
    std::string profile;
    // Id of the request awaiting its reply, or negative for none: -1 normally, -2 after a failed
    // login. Only values from 0 up are looked up.
    int pending = -1;
    Kind kind = NONE;
    // sent belongs to the request in flight. The next... fields are the earliest times for each
    // kind of work, and are set again when that work is sent, so missed turns are not made up
    // later.
    double sent = 0, nextMessage = 0, nextList = 0, nextPublish = 0, nextAuto = 0;
    bool host = false, automatch = false, searching = false;
    double searchStart = 0;
    // A host's published value and when it went out; its watcher's index.
    int value = 0;
    // Holds the time the write request left, not when its reply came, so the visibility latency
    // includes the write itself.
    double publishedAt = 0;
    int watcher = -1;
    // The host this player watches, and the value it waits for.
    int watching = -1;
    // The title room: when the join went out, whether it is in, the
    // messages out and when each left.
    double joinSent = 0, nextChat = 0;
    bool inRoom = false;
    int chatSeq = 0;
    // Sequence number to send time for chat messages not yet echoed back. What remains at the end
    // is used to count lost messages.
    std::map<int, double> chatsOut;
};

// CPU seconds (user + system) and resident kilobytes of a process and its
// children that carry the same program name.
struct Usage {
    double cpu = 0;
    long rssKb = 0;
};

// Finds direct children by reading the parent pid of every process in /proc. Linux offers the data
// as text files, and a process that exits during the scan yields no text and is skipped.
std::vector<int> childrenOf(int pid) {
    std::vector<int> out;
    DIR* d = opendir("/proc");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        const int p = std::atoi(e->d_name);
        // Entries such as "self" or "meminfo" convert to 0 and are passed over; only numeric names
        // are processes.
        if (p <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
        std::string text;
        std::getline(stat, text);
        // The program name sits in parentheses and may hold spaces or parentheses itself, so the
        // split is at the last ')'. For "42 (a b) S 7 ..." the rest starts at "S", giving ppid 7.
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == pid)
            out.push_back(p);
    }
    closedir(d);
    return out;
}

// Sums a process and all its descendants, walking the tree with a stack. Each process visited
// costs a full /proc scan, so this is called only around the run and not inside the polling loop.
// Memory pages shared between processes are counted once for each of them.
Usage usageOf(int pid) {
    Usage u;
    const long tick = sysconf(_SC_CLK_TCK);
    std::vector<int> todo{pid};
    while (!todo.empty()) {
        const int p = todo.back();
        todo.pop_back();
        std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
        std::string text;
        std::getline(stat, text);
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::vector<std::string> f;
        std::string w;
        while (rest >> w)
            f.push_back(w);
        // Fields after the name: state(0) ... utime(11) stime(12) ... rss(21).
        if (f.size() > 21) {
            // utime and stime are in clock ticks: with 100 ticks a second, 150 + 50 ticks make 2.0
            // s. rss is in pages, so 4096-byte pages count 4 KiB each.
            u.cpu += double(std::atoll(f[11].c_str()) + std::atoll(f[12].c_str())) / double(tick);
            u.rssKb += std::atol(f[21].c_str()) * (sysconf(_SC_PAGESIZE) / 1024);
        }
        for (int c : childrenOf(p))
            todo.push_back(c);
    }
    return u;
}

// Reads whitespace-separated pairs of name and pid, and stops at the first pair that does not
// parse. The names matter later, since the report prints only three of them.
std::map<std::string, int> readPids(const std::string& path) {
    std::map<std::string, int> pids;
    std::ifstream in(path);
    std::string name;
    int pid;
    while (in >> name >> pid)
        pids[name] = pid;
    return pids;
}

} // namespace

// Runs in four phases: register accounts, start all logins, poll every player in one thread until
// the timed run ends, then report. Exits with 2 for a missing environment, 1 if anything failed or
// the run did not finish, and 0 otherwise.
int main(int argc, char** argv) {
    std::string envPath, pidsPath;
    int clients = 200;
    double seconds = 30, rate = 1, chatEvery = 10;
    // Arguments are taken in pairs of flag and value. An unknown pair is skipped, as is a last
    // flag without a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--env")
            envPath = v;
        else if (a == "--pids")
            pidsPath = v;
        else if (a == "--clients")
            clients = std::atoi(v.c_str());
        else if (a == "--seconds")
            seconds = std::atof(v.c_str());
        else if (a == "--rate")
            rate = std::atof(v.c_str());
        else if (a == "--chat")
            chatEvery = std::atof(v.c_str());
    }
    // Bounded in count and in time, whatever is asked.
    clients = std::max(2, std::min(clients, 1000));
    seconds = std::max(1.0, std::min(seconds, 600.0));
    rate = std::max(0.1, std::min(rate, 20.0));
    chatEvery = std::max(0.5, std::min(chatEvery, 600.0));
    std::map<std::string, std::string> env = readEnv(envPath);
    if (env.empty()) {
        std::fprintf(stderr, "usage: loadtest --env STACK/env --pids STACK/pids [--clients N] [--seconds S] "
                             "[--rate PER_SECOND]\n");
        return 2;
    }
    const std::string host = env["VEXTRAL_XMPP_HOST"], domain = env["VEXTRAL_XMPP_DOMAIN"];
    const int port = std::atoi(env["VEXTRAL_XMPP_PORT"].c_str());
    const std::string lobby = env.count("VEXTRAL_LOBBY_JID") ? env["VEXTRAL_LOBBY_JID"] : "lobby." + domain;
    // A fixed seed keeps the sequence of random draws the same from run to run, though which
    // player gets which draw can still depend on timing.
    std::mt19937 random(12345);
    std::vector<Player> players(static_cast<size_t>(clients));
    Samples login, message, publish, visible, list, matched, registration, roomJoin, chat;
    const std::string room = "gsp!vextral@rooms." + domain;
    // One deadline for registration, login and the run together, set before any of them starts. A
    // 30 s run has 150 s in total, so a stack that stalls cannot hang the tool.
    const double hardEnd = platform::monotonicSeconds() + seconds + 120;

    // Accounts, a bounded number of registrations at a time.
    const std::string run = std::to_string(getpid());
    for (int i = 0; i < clients; ++i) {
        Player& p = players[size_t(i)];
        p.index = i;
        p.email = "load" + std::to_string(i) + "." + run + "@example.org";
        p.nick = "load" + std::to_string(i);
        p.node = platform::accountNode(p.email);
        // Roles follow the last digit of the index and do not overlap: with 200 clients, 0, 10,
        // ... 190 give 20 hosts, and the indexes ending in 5 or 6 give 40 players asking for
        // matches.
        p.host = i % 10 == 0;
        p.automatch = i % 10 == 5 || i % 10 == 6;
    }
    {
        size_t next = 0;
        std::vector<std::pair<size_t, std::unique_ptr<XmppLink>>> inFlight;
        // Indexed by player rather than by place in inFlight, because registrations finish in any
        // order and finished ones are erased from the middle.
        std::vector<double> started(players.size());
        while ((next < players.size() || !inFlight.empty()) && platform::monotonicSeconds() < hardEnd) {
            // Tops the batch up to 50 whenever some have finished, so a slow registration holds
            // one slot and not the whole batch.
            while (next < players.size() && inFlight.size() < 50) {
                started[next] = platform::monotonicSeconds();
                inFlight.emplace_back(
                    next, XmppLink::registration(host, port, domain, players[next].node, "pw-load"));
                ++next;
            }
            for (auto it = inFlight.begin(); it != inFlight.end();) {
                it->second->poll(0);
                // -1 means still under way, 0 success and anything else a failure. A finished link
                // is erased at once, which destroys it and frees its slot. A player whose
                // registration failed still tries to log in below.
                const int r = it->second->registered();
                if (r == -1) {
                    ++it;
                    continue;
                }
                if (r == 0)
                    registration.add(platform::monotonicSeconds() - started[it->first]);
                else
                    ++registration.errors;
                it = inFlight.erase(it);
            }
            usleep(500);
        }
    }

    // Every player logs in at once.
    for (Player& p : players) {
        p.loginStart = platform::monotonicSeconds();
        p.link = XmppLink::login(host, port, p.node + "@" + domain, "pw-load");
    }
    std::map<std::string, int> pids = readPids(pidsPath);
    std::map<std::string, Usage> before;
    double runStart = 0, runEnd = 0;
    // Sends one lobby request and records what its reply will need. It overwrites pending, so it
    // may be called only when the player has no request in flight. data may be null for requests
    // without a body.
    auto send = [&](Player& p, Kind kind, const char* op, const std::map<std::string, std::string>& args,
                    const std::string* data) {
        p.pending = p.link->request(lobby, NS, op, args, data, true);
        p.kind = kind;
        p.sent = platform::monotonicSeconds();
    };
    bool running = false;
    while (platform::monotonicSeconds() < hardEnd) {
        // Read once per pass and shared by all players, so latencies are no finer than one pass
        // over them.
        const double now = platform::monotonicSeconds();
        // Counted afresh in each pass, unlike the error counters it is added to below, which
        // accumulate.
        int readyCount = 0;
        for (Player& p : players) {
            p.link->poll(0);
            if (!p.online) {
                if (p.link->state() == XmppLink::ONLINE) {
                    p.online = true;
                    login.add(now - p.loginStart);
                    send(p, CREATE, "create-profile", {{"email", p.email}, {"nick", p.nick}}, nullptr);
                } else if (p.link->state() == XmppLink::FAILED) {
                    ++login.errors;
                    // Takes the player out of the login branch for good. As ready stays false, it
                    // sends nothing more.
                    p.online = true;
                    p.ready = false;
                    p.pending = -2;
                }
                continue;
            }
            // The room: our own presence says we are in; our own messages
            // coming back give the round trip.
            if (p.ready)
                for (const XmppLink::Stanza& st : p.link->takeStanzas()) {
                    // The room sends each player everybody's stanzas; only those coming from the
                    // player's own room address are measured, the rest are dropped.
                    const std::string self = room + "/" + p.nick;
                    if (st.from != self)
                        continue;
                    if (st.presence && !p.inRoom && st.type != "error" && st.type != "unavailable") {
                        p.inRoom = true;
                        roomJoin.add(now - p.joinSent);
                    } else if (st.presence && st.type == "error") {
                        ++roomJoin.errors;
                    } else if (!st.presence && st.type == "groupchat") {
                        // Skips the three characters "lt " and reads the number: "lt 7 hello from
                        // load3" gives 7. The min stops at the end of a shorter body, which reads
                        // as 0 and matches nothing, since numbering starts at 1.
                        const int seq = std::atoi(st.body.c_str() + std::min<size_t>(st.body.size(), 3));
                        auto out = p.chatsOut.find(seq);
                        if (out != p.chatsOut.end()) {
                            if (running)
                                chat.add(now - out->second);
                            p.chatsOut.erase(out);
                        }
                    }
                }
            // Stands before the check for a pending request, so chat keeps its pace even while a
            // lobby reply is slow.
            if (running && p.inRoom && now >= p.nextChat) {
                p.nextChat = now + chatEvery;
                XmppLink::Stanza m;
                m.type = "groupchat";
                m.to = room;
                m.body = "lt " + std::to_string(++p.chatSeq) + " hello from " + p.nick;
                p.chatsOut[p.chatSeq] = now;
                p.link->send(m, "urn:vextral:chat");
            }
            if (p.ready && p.inRoom)
                ++readyCount;
            if (p.pending >= 0) {
                const XmppLink::Reply* r = p.link->reply(p.pending);
                // Without a finished reply the player does nothing further in this pass. Each
                // player thus has at most one request out, and the load eases off when the service
                // slows down.
                if (!r || !r->done)
                    continue;
                const double took = now - p.sent;
                auto code = r->attrs.find("code");
                const bool ok = !r->error && code != r->attrs.end() && code->second == "ok";
                // Copied out before forget gives the reply up; r is not used after that call.
                std::map<std::string, std::string> attrs = r->attrs;
                std::string data = r->data;
                p.link->forget(p.pending);
                p.pending = -1;
                // Only these three kinds are timed from request to reply. Watches and automatic
                // matches span several requests and keep their own times below, and a failed
                // profile creation is counted as a login error.
                Samples* s = p.kind == MESSAGE   ? &message
                             : p.kind == PUBLISH ? &publish
                             : p.kind == LIST    ? &list
                                                 : nullptr;
                if (running && s) {
                    if (ok)
                        s->add(took);
                    else
                        ++s->errors;
                }
                if (p.kind == CREATE) {
                    if (ok) {
                        p.profile = attrs["id"];
                        p.ready = true;
                        // Collecting is switched on before the join is sent, so that the presence
                        // confirming the join is among the stanzas taken later.
                        p.link->collectStanzas("urn:vextral:chat");
                        XmppLink::Stanza join;
                        join.presence = true;
                        join.join = true;
                        join.to = room + "/" + p.nick;
                        p.link->send(join, "urn:vextral:chat");
                        p.joinSent = now;
                    } else {
                        ++login.errors;
                    }
                } else if (p.kind == PUBLISH && ok && running) {
                    p.publishedAt = p.sent;
                    Player& w = players[size_t(p.watcher)];
                    // A watcher follows one host at a time. If it is still busy with another, this
                    // publish goes unmeasured.
                    if (w.watching < 0)
                        w.watching = p.index;
                } else if (p.kind == WATCH && running) {
                    Player& h = players[size_t(p.watching)];
                    if (!ok) {
                        ++visible.errors;
                    } else if (data.find("\\state\\" + std::to_string(h.value)) != std::string::npos) {
                        // Reached once the watcher reads the state it waits for. An older state or
                        // an error leaves watching set, so the next pass asks again.
                        visible.add(now - h.publishedAt);
                        p.watching = -1;
                    }
                } else if ((p.kind == AM_START || p.kind == AM_STATUS) && running) {
                    // A failed reply is treated as status 0, which ends the search and counts as
                    // an error. From 3 up the match is made; lower values leave the search going.
                    const int status = ok ? std::atoi(attrs["status"].c_str()) : 0;
                    if (status == 0) {
                        ++matched.errors;
                        p.searching = false;
                    } else if (status >= 3 && p.searching) {
                        // The searching flag makes each search count once: a later reply, such as
                        // the one to automatch-hosting, finds it false and adds no second sample.
                        matched.add(now - p.searchStart);
                        p.searching = false;
                        // The host reports its game; the others read it.
                        if (status == 4)
                            send(p, AM_STATUS, "automatch-hosting", {{"address", "127.77.9.1:7000"}},
                                 nullptr);
                        p.nextAuto = now + 1.0;
                    }
                }
                continue;
            }
            if (!p.ready || !running)
                continue;
            // One request at a time a player, the watch first.
            if (p.watching >= 0) {
                const Player& h = players[size_t(p.watching)];
                send(p, WATCH, "storage-get", {{"id", h.profile}, {"type", "3"}, {"index", "5"}}, nullptr);
            } else if (p.host && now >= p.nextPublish) {
                ++p.value;
                const std::string text = "\\state\\" + std::to_string(p.value);
                p.nextPublish = now + 2.0;
                send(p, PUBLISH, "storage-set", {{"id", p.profile}, {"type", "3"}, {"index", "5"}}, &text);
            } else if (p.automatch && p.searching) {
                if (now >= p.nextAuto) {
                    p.nextAuto = now + 0.5;
                    send(p, AM_STATUS, "automatch-status", {}, nullptr);
                }
            } else if (p.automatch && now >= p.nextAuto) {
                p.searching = true;
                p.searchStart = now;
                p.nextAuto = now + 0.5;
                send(p, AM_START, "automatch-start", {{"max", "2"}}, nullptr);
            } else if (now >= p.nextList) {
                p.nextList = now + 5.0;
                send(p, LIST, "search", {{"email", players[random() % players.size()].email}}, nullptr);
            } else if (now >= p.nextMessage) {
                // The rate is an upper limit: at 4 a second the next request is due 0.25 s after
                // this one, but it also waits for the reply and for the branches above.
                p.nextMessage = now + 1.0 / rate;
                send(p, MESSAGE, "storage-get", {{"id", p.profile}, {"type", "1"}, {"index", "0"}}, nullptr);
            }
        }
        // The run starts only when every player is either in the room or accounted for by an
        // error, so setup does not mix with the measured load.
        if (!running && readyCount + login.errors + roomJoin.errors >= clients) {
            running = true;
            runStart = now;
            for (Player& p : players) {
                // First turns are spread at random over about one period of each activity, so the
                // players do not all send in the same pass.
                p.nextMessage = now + double(random() % 1000) / 1000.0 / rate;
                p.nextList = now + double(random() % 5000) / 1000.0;
                p.nextPublish = now + double(random() % 2000) / 1000.0;
                p.nextAuto = now + double(random() % 1000) / 1000.0;
                // The lower bound of 0.5 on chatEvery keeps this modulus at 500 or more; a zero
                // modulus would be undefined.
                p.nextChat = now + double(random() % int(chatEvery * 1000)) / 1000.0;
                // The offset runs from 1 to clients - 1, so a host never watches itself: with 200
                // clients, host 190 and a draw of 15 give 206 % 200 = 6. The minimum of two
                // clients keeps the modulus above zero.
                if (p.host)
                    p.watcher = (p.index + 1 + int(random() % (players.size() - 1))) % clients;
            }
            // The baseline taken here leaves the CPU time of registration and login out of the
            // report.
            for (const auto& kv : pids)
                before[kv.first] = usageOf(kv.second);
        }
        if (running && now - runStart >= seconds) {
            runEnd = now;
            break;
        }
        // A short rest between passes, so that the loop does not spin on a core without pause.
        usleep(200);
    }
    const bool finished = runEnd > 0;
    int unanswered = 0;
    for (const Player& p : players)
        unanswered += int(p.chatsOut.size());
    // Forgives on average one message a player as still on its way when the run stopped: with 200
    // clients, 230 unanswered messages count as 30 errors.
    chat.errors += unanswered > clients ? unanswered - clients : 0;
    std::printf("clients %d, run %.1f s, rate %.1f requests/s and a message every %.0f s each, cores %ld%s\n",
                clients, finished ? runEnd - runStart : 0.0, rate, chatEvery, sysconf(_SC_NPROCESSORS_ONLN),
                finished ? "" : " (did not finish)");
    std::printf("%-26s %8s %8s %8s %8s %7s\n", "latency (ms)", "count", "p50", "p95", "p99", "errors");
    const std::pair<const char*, Samples*> rows[] = {
        {"registration", &registration},   {"login", &login},
        {"room join", &roomJoin},          {"chat round trip", &chat},
        {"request round trip", &message},  {"publish (write)", &publish},
        {"publish-to-visible", &visible},  {"list (profile search)", &list},
        {"automatch to matched", &matched}};
    int errors = 0;
    for (const auto& r : rows) {
        std::printf("%-26s %8zu %8.1f %8.1f %8.1f %7d\n", r.first, r.second->ms.size(), r.second->at(0.50),
                    r.second->at(0.95), r.second->at(0.99), r.second->errors);
        errors += r.second->errors;
    }
    std::printf("%-26s %10s %10s\n", "process", "cpu s", "rss MiB");
    for (const auto& kv : pids) {
        if (kv.first != "prosody" && kv.first != "lobbyd" && kv.first != "postgresql")
            continue;
        const Usage now = usageOf(kv.second);
        // CPU is the difference from the baseline, while memory is what is resident now. If the
        // run never started there is no baseline, and the zero default shows all CPU time the
        // processes have used.
        std::printf("%-26s %10.2f %10.1f\n", kv.first.c_str(), now.cpu - before[kv.first].cpu,
                    double(now.rssKb) / 1024.0);
    }
    // The tool's own share: a saturated generator inflates every figure.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    // Unlike the rows above, this covers setup as well, and ru_maxrss, in kilobytes on Linux, is
    // the peak and not the current size.
    std::printf("%-26s %10.2f %10.1f\n", "loadtest (this tool, whole run)",
                double(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                    double(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6,
                double(self.ru_maxrss) / 1024.0);
    for (Player& p : players)
        p.link->close();
    return errors == 0 && finished ? 0 : 1;
}
