// The host migration's steps: when the host of a running match goes, the
// backup host turns its standby relay into the session's relay, the others
// find it, re-attach and re-send their histories, and the match resumes at
// a tick every machine reaches.
#include "flow/GameFlow.h"

#include "framework/Framework.h"
#include "flow/GameServerInfo.h"
#include "flow/NetSteps.h"
#include "lua/EventReactor.h"
#include "net/ClientSession.h"
#include "net/DataLink.h"
#include "net/GameSPY.h"
#include "net/Participant.h"
#include "net/ServerSession.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace {
using Info = GameFlow::GameServerInfo;

ClientSession* session() {
    return Framework::framework ? Framework::framework->session : nullptr;
}

// The host's settings come from another machine: the id may fill its field.
std::string matchSessionId(GameFlow& flow) {
    const char* id = flow.getSessionId();
    return id ? std::string(id, strnlen(id, sizeof Info::sessionId)) : std::string();
}

// Every failure of the migration ends the steps with the server gone.
void migrationFailed(GameFlow& flow) {
    gEventReactor.postEvent("server_disconnected");
    flow.setNetStepStage(nullptr);
}

// What a player carries from step to step: whom it expects as the new host,
// where it searched and the relays it already tried.
struct Search {
    bool internet = false;
    int backupHost = -1;
    std::vector<std::string> tried;
    // Relays that closed the link at once: a backup host that has not yet
    // noticed the host gone takes nobody, so it is asked again, this often.
    int closedLinks = 0;
};

class NetStepMigrationWait : public GameFlow::NetStep {
public:
    explicit NetStepMigrationWait(GameFlow& flow) : flow(flow) { timer.reset(); }
    void step() override {
        ClientSession* s = session();
        if (!s) {
            migrationFailed(flow);
            return;
        }
        if (s->isHosting() && flow.relay)
            flow.relay->receive(false);
        if (s->migrationDone()) {
            s->getOrders()->clear();
            s->getEvents()->clear();
            gEventReactor.postEvent("migration_end");
            // Paused when the host was lost: the match goes on.
            if (flow.isPaused())
                flow.resume();
            flow.setNetStepStage(netsteps::newSession(flow));
        } else if (timer.getTime() > double(netsteps::RESUME_TIMEOUT) || !s->isConnectedToServer()) {
            migrationFailed(flow);
        }
    }
    const char* name() override { return "NetStepMigrationWait"; }

    GameFlow& flow;
    Timer timer;
};

class NetStepMigrationNegotiate : public GameFlow::NetStep {
public:
    // Without a link this player is the backup host and takes the relay over.
    NetStepMigrationNegotiate(GameFlow& flow, DataLink* link, const Search& search)
        : flow(flow), search(search) {
        ClientSession* s = session();
        if (!s)
            return;
        if (link) {
            s->setHosting(false);
        } else {
            s->setHosting(true);
            if (flow.relay) {
                link = flow.relay->getLoopback(false);
                s->setHostParticipantId(s->getMyParticipantId());
                flow.relay->initMigration();
                std::set<int> roster = {s->getMyParticipantId()};
                s->resetParticipantIterator();
                while (Participant* p = s->getNextParticipant())
                    if (p->inGame)
                        roster.insert(p->id);
                flow.relay->expectMigration(matchSessionId(flow), roster, Framework::framework->tickCount);
            }
            this->search.backupHost = s->getMyParticipantId();
        }
        linked = link != nullptr;
        s->expectMigrationHost(this->search.backupHost);
        s->setLinkToServer(link);
        s->requestMigration(matchSessionId(flow).c_str(), Framework::framework->tickCount);
        timer.reset();
    }
    void step() override;
    const char* name() override { return "NetStepMigrationNegotiate"; }

    GameFlow& flow;
    Search search;
    Timer timer;
    int grant = ClientSession::WAITING;
    bool linked = false;
};

class NetStepMigrationConnect : public GameFlow::NetStep {
public:
    NetStepMigrationConnect(GameFlow& flow, const Info& candidate, const Search& search)
        : flow(flow), search(search) {
        this->search.tried.push_back(candidate.addressKey);
        if (flow.relay)
            flow.relay->closeLinks();
        if (ClientSession* s = session()) {
            s->closeLink();
            s->setHosting(false);
        }
        const char* address = candidate.publicAddress;
        unsigned short port = candidate.queryPort;
        if (candidate.local) {
            port = 0;
            if (candidate.hasPrivateAddress)
                address = candidate.privateAddress;
        }
        static const unsigned char empty[1] = {0};
        GameSPY::Connection* c = flow.gameSpy ? flow.gameSpy->connect(address, empty, -1, 0, port) : nullptr;
        link = dynamic_cast<DataLink*>(c);
        if (c && !link)
            delete c;
        timer.reset();
    }
    ~NetStepMigrationConnect() override { delete link; }
    void step() override;
    void whileOpen() {
        GameFlow& f = flow;
        if (link->isConnected()) {
            gEventReactor.dprintf("Link to migration server established");
            DataLink* handed = link;
            link = nullptr;
            f.setNetStepStage(new NetStepMigrationNegotiate(f, handed, search));
        } else if (timer.getTime() > double(netsteps::CONNECT_TIMEOUT)) {
            gEventReactor.dprintf("Link to migration server timed out");
            migrationFailed(f);
        }
    }
    const char* name() override { return "NetStepMigrationConnect"; }

    GameFlow& flow;
    Search search;
    DataLink* link = nullptr;
    Timer timer;
};

class NetStepMigrationSearch : public GameFlow::NetStep {
public:
    NetStepMigrationSearch(GameFlow& flow, const Search& search) : flow(flow), search(search) {
        gEventReactor.registerHandler("serverlist_updated", onListUpdated, this);
        flow.searchForGames(search.internet ? SFG_MIGRATION_INTERNET : SFG_MIGRATION_LAN);
        timer.reset();
    }
    ~NetStepMigrationSearch() override {
        flow.searchForGames(SFG_NONE);
        gEventReactor.unregisterHandler("serverlist_updated", onListUpdated);
    }
    static void onListUpdated(const std::vector<EventData>&, void* user) {
        static_cast<NetStepMigrationSearch*>(user)->updateCandidates();
    }
    // The games in migration with this match's session id, in the list's
    // order; a relay already tried (it named another host) is not again.
    void updateCandidates() {
        std::list<Info> found;
        flow.getListOfGameServers(found);
        const std::string id = matchSessionId(flow);
        candidates.clear();
        for (const Info& info : found)
            if (info.gameMode == Info::MIGRATION && id == info.sessionId &&
                std::find(search.tried.begin(), search.tried.end(), info.addressKey) == search.tried.end())
                candidates.push_back(info);
    }
    void step() override {
        GameFlow& f = flow;
        if (timer.getTime() > double(netsteps::SEARCH_DUMP_PERIOD)) {
            gEventReactor.dprintf("migration _peer dump begin");
            for (const Info& c : candidates)
                gEventReactor.dprintf("migration _peer key: %s", c.addressKey);
            gEventReactor.dprintf("migration _peer dump end");
            ++dumps;
            timer.reset();
        }
        if (dumps > netsteps::SEARCH_DUMPS)
            migrationFailed(f);
        else if (!candidates.empty())
            f.setNetStepStage(new NetStepMigrationConnect(f, candidates.front(), search));
    }
    const char* name() override { return "NetStepMigrationSearch"; }

    GameFlow& flow;
    Search search;
    Timer timer;
    std::list<Info> candidates;
    int dumps = 0;
};

void NetStepMigrationConnect::step() {
    GameFlow& f = flow;
    if (link && !link->isClosed()) {
        whileOpen();
        return;
    }
    gEventReactor.dprintf("Link to migration server is closed");
    // Closed at once: the backup host may not yet have noticed the host gone
    // (players notice it each in its own time). The search goes on, and asks
    // that relay again, a bounded number of times.
    if (link && search.closedLinks < netsteps::SEARCH_DUMPS) {
        Search again = search;
        ++again.closedLinks;
        again.tried.pop_back();
        f.setNetStepStage(new NetStepMigrationSearch(f, again));
        return;
    }
    migrationFailed(f);
}

void NetStepMigrationNegotiate::step() {
    GameFlow& f = flow;
    ClientSession* s = session();
    if (!s || !linked) {
        migrationFailed(f);
        return;
    }
    char reason[128] = {};
    if (grant == ClientSession::WAITING)
        grant = s->migrationGranted(reason, sizeof reason);
    if (s->isHosting()) {
        f.relay->receive(true);
        if (grant != ClientSession::WAITING)
            s->negotiateMigration();
        f.processMigrationEvents();
        // The others need the time to find this relay and re-attach.
        if (grant == ClientSession::WAITING || timer.getTime() <= double(netsteps::FINALIZE_AFTER))
            return;
        s->finalizeMigration();
        f.setNetStepStage(new NetStepMigrationWait(f));
        return;
    }
    if (grant == ClientSession::GRANTED) {
        gEventReactor.dprintf("Client migration join to new server accepted");
        f.setNetStepStage(new NetStepMigrationWait(f));
    } else if (grant == ClientSession::REFUSED) {
        gEventReactor.dprintf("Client migration join to new server refused");
        if (s->migrationRefusedForHost())
            f.setNetStepStage(new NetStepMigrationSearch(f, search));
        else
            migrationFailed(f);
    }
}
} // namespace

GameFlow::NetStep* netsteps::newMigrationNegotiate(GameFlow& flow) {
    return new NetStepMigrationNegotiate(flow, nullptr, Search());
}

GameFlow::NetStep* netsteps::newMigrationSearch(GameFlow& flow, bool internet, int backupHost) {
    Search search;
    search.internet = internet;
    search.backupHost = backupHost;
    return new NetStepMigrationSearch(flow, search);
}

void GameFlow::processMigrationEvents() {
    ClientSession* s = session();
    if (!s)
        return;
    Channel* ev = s->getEvents();
    ev->resetIterator();
    while (ev->getNextDataBlock())
        delete ev->removeCurrentDataBlock();
    ev->clear();
}
