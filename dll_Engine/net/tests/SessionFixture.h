#pragma once

// A host (relay and the host's own session over the loop-back pair) and
// guests, each on its own wrapper bound to 127.73.T.N, pumped in one process.
#include "NetFixture.h"

#include "foundation/EngineHooks.h"
#include "foundation/Timer.h"
#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/Participant.h"
#include "net/ServerSession.h"
#include "net/SessionHooks.h"
#include "net/WireBytes.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sessiontest {

// The sessions' clock and tick count, moved by the test.
struct TestTime {
    static int64_t micros;
    static int tick;
    static int64_t now() { return micros; }
    static int tickCount() { return tick; }
    TestTime() {
        micros = 0;
        tick = 0;
        Timer::setTestClock(now, 1000000);
        savedTick = engineHooks().tickCount;
        engineHooks().tickCount = tickCount;
    }
    ~TestTime() {
        Timer::setTestClock(nullptr, 0);
        engineHooks().tickCount = savedTick;
    }
    static void advance(double seconds) { micros += int64_t(seconds * 1e6); }
    int (*savedTick)() = nullptr;
};

// A wrapper that hands incoming connections to its relay.
class RelaySpy : public nettest::TestSpy {
public:
    using TestSpy::TestSpy;
    void onConnectAttempt(Connection* connection, unsigned ip, unsigned short port, int latency,
                          const unsigned char* data, int length) override {
        if (relay)
            relay->onConnectAttempt(static_cast<DataLink*>(connection), ip, port, latency, data,
                                    unsigned(length));
        else
            TestSpy::onConnectAttempt(connection, ip, port, latency, data, length);
    }
    ServerSession* relay = nullptr;
};

enum { SETTINGS_SIZE = 16, RECORD_SIZE = 80 };

struct Guest {
    std::unique_ptr<nettest::TestSpy> spy;
    std::unique_ptr<ClientSession> session;
    uint8_t settings[SETTINGS_SIZE] = {};
};

// The host's lobby: the relay and the host's own session, guests added by
// join(). The host's side grants every join request (as the game flow would).
class Lobby {
public:
    explicit Lobby(int group) : prefix("127.73." + std::to_string(group) + ".") {
        hostSpy = std::make_unique<RelaySpy>((prefix + "1").c_str());
        relay =
            std::make_unique<ServerSession>(SETTINGS_SIZE, 0, RECORD_SIZE, hostSettings, 0, hostSpy.get());
        hostSpy->relay = relay.get();
        host = std::make_unique<ClientSession>(SETTINGS_SIZE, 0, RECORD_SIZE, true, relay->getLoopback(true),
                                               hostSettings, hostSpy.get());
        hostSpy->listen(true);
    }
    ~Lobby() {
        guests.clear();
        host.reset();
        relay.reset();
    }

    std::vector<GameSPY*> spies() {
        std::vector<GameSPY*> out{hostSpy.get()};
        for (auto& g : guests)
            out.push_back(g->spy.get());
        return out;
    }

    // One frame on every side: pumps, the relay, the host's grants.
    void frame(bool lobby = true) {
        for (GameSPY* s : spies())
            s->Think();
        relay->receive(acceptNew);
        if (lobby) {
            host->negotiate();
            grantRequests();
        }
    }

    bool run(const std::function<bool()>& done, int frames = 3000) {
        for (int i = 0; i < frames; ++i) {
            frame(lobbyFrames);
            if (done())
                return true;
            platform::sleepMillis(1);
        }
        return done();
    }

    // Frames until everything sent so far is handled: each guest's blocks by
    // the relay and the host, and what they sent in answer by the guests'
    // links; each runs after every frame (a guest's session reading). A ping
    // travels in order with its link's data, so a guest's answer comes after
    // all the relay sent it before; twice, with the relay's frames between,
    // for what the relay and the host forward in answer.
    bool sync(const std::function<void()>& each = {}) {
        for (int round = 0; round < 2; ++round) {
            std::vector<int> before;
            for (auto& g : guests) {
                before.push_back(pongs(*g));
                g->session->getLink()->ping();
            }
            const bool answered = run([&] {
                if (each)
                    each();
                // A guest the relay dropped answers no more.
                for (size_t i = 0; i < guests.size(); ++i)
                    if (pongs(*guests[i]) <= before[i] && guests[i]->session->getLink()->isConnected())
                        return false;
                return true;
            });
            if (!answered)
                return false;
            for (int i = 0; i < 2; ++i) {
                frame(lobbyFrames);
                if (each)
                    each();
            }
        }
        return true;
    }
    static int pongs(Guest& g) { return static_cast<nettest::RecordingLink*>(g.session->getLink())->pings; }

    // The host's answer to each join request, then the event kept for the test.
    void grantRequests() {
        Channel* ev = host->getEvents();
        ev->resetIterator();
        while (DataBlock* b = ev->getNextDataBlock()) {
            if (b->type != REQUEST_JOIN || hold)
                continue;
            DataBlock* req = ev->removeCurrentDataBlock();
            int id = wire::getInt(req->payload);
            if (refuseCode) {
                DataBlock r(-1, JOINING_REFUSED, 0, 0, 0, nullptr);
                blockrec::JoiningRefused jr;
                jr.participantId = id;
                jr.code = refuseCode;
                std::strcpy(jr.reason, "wrong password");
                blockrec::write(r, jr);
                host->sendToServer(-1, &r);
            } else {
                Participant* p = host->addParticipant(id);
                p->recordBlock =
                    new DataBlock(-1, PARTICIPANT_INFO, 0, 0, blockrec::ParticipantRecord::SIZE, nullptr);
                wire::putInt(p->recordBlock->payload, id);
                p->recordBlock->payload[4] = uint8_t(id + 100);
                DataBlock grant(*p->recordBlock);
                grant.type = JOINING_GRANTED;
                host->sendToServer(-1, &grant);
            }
            requests.push_back(std::string(reinterpret_cast<char*>(req->payload + 4)));
            delete req;
        }
    }

    // A guest on 127.73.G.(n + 2), connected and asking to join.
    Guest& connect(const char* password = "") {
        auto g = std::make_unique<Guest>();
        const std::string address = prefix + std::to_string(guests.size() + 2);
        g->spy = std::make_unique<nettest::TestSpy>(address.c_str());
        static const unsigned char none[1] = {0};
        auto* link = static_cast<DataLink*>(g->spy->connect((prefix + "1").c_str(), none, 0, 0, 0));
        if (!link)
            throw std::runtime_error("cannot connect " + address + " to " + prefix + "1");
        g->session = std::make_unique<ClientSession>(SETTINGS_SIZE, 0, RECORD_SIZE, false, link, g->settings,
                                                     g->spy.get());
        guests.push_back(std::move(g));
        Guest& out = *guests.back();
        run([&] { return out.session->getLink()->isConnected(); });
        const char data[4] = {1, 2, 3, 4};
        out.session->requestJoining(data, 4, password, "1");
        return out;
    }

    // connect, then frames until the guest has all lobby information.
    Guest& join(const char* password = "") {
        Guest& g = connect(password);
        char reason[256] = {};
        ClientSession::granted_t answer = ClientSession::WAITING;
        run([&] {
            if (answer == ClientSession::WAITING)
                answer = g.session->joiningGranted(reason, sizeof reason);
            return answer != ClientSession::WAITING;
        });
        EXPECT_EQ(answer, ClientSession::GRANTED) << reason;
        run([&] {
            g.session->negotiate();
            return hasEvent(*g.session, JOINING_INFO_END);
        });
        return g;
    }

    static bool hasEvent(ClientSession& s, int type) {
        Channel* ev = s.getEvents();
        ev->resetIterator();
        while (DataBlock* b = ev->getNextDataBlock())
            if (b->type == type)
                return true;
        return false;
    }
    static int countEvents(ClientSession& s, int type) {
        int n = 0;
        Channel* ev = s.getEvents();
        ev->resetIterator();
        while (DataBlock* b = ev->getNextDataBlock())
            n += b->type == type;
        return n;
    }

    std::string prefix;
    uint8_t hostSettings[SETTINGS_SIZE] = {};
    std::unique_ptr<RelaySpy> hostSpy;
    std::unique_ptr<ServerSession> relay;
    std::unique_ptr<ClientSession> host;
    std::vector<std::unique_ptr<Guest>> guests;
    std::vector<std::string> requests;
    bool acceptNew = true;
    bool lobbyFrames = true;
    int refuseCode = 0;
    // Leaves join requests unanswered.
    bool hold = false;
};

} // namespace sessiontest
