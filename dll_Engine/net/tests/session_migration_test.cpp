// A new host's relay during a migration, on 127.75.21-29.N: the backup
// host's own session over the loop-back link and re-attaching peers that
// send raw blocks, honest or not.
#include "SessionFixture.h"

#include <algorithm>

using namespace sessiontest;

namespace {

const char SESSION[] = "0A1B-2C3D";
const int NEW_HOST = 1;

// The new host's relay (participant 1 of a match of 0, 1 and 2, whose host
// 0 is gone) with its loop-back link, and raw peers linked to it.
struct NewRelay {
    explicit NewRelay(int group) : prefix("127.75." + std::to_string(group) + ".") {
        spy = std::make_unique<RelaySpy>((prefix + "1").c_str());
        relay = std::make_unique<ServerSession>(SETTINGS_SIZE, 0, RECORD_SIZE, settings, NEW_HOST, spy.get());
        spy->relay = relay.get();
        spy->listen(true);
        relay->initMigration();
        relay->expectMigration(SESSION, {0, 1, 2}, 50);
        own = relay->getLoopback(false);
    }
    ~NewRelay() {
        delete own;
        for (auto& p : peers)
            delete p.link;
        relay.reset();
    }

    struct Peer {
        std::unique_ptr<nettest::TestSpy> spy;
        DataLink* link = nullptr;
    };

    DataLink* connect() {
        Peer p;
        p.spy = std::make_unique<nettest::TestSpy>((prefix + std::to_string(peers.size() + 2)).c_str());
        static const unsigned char none[1] = {0};
        p.link = static_cast<DataLink*>(p.spy->connect((prefix + "1").c_str(), none, 0, 0, 0));
        peers.push_back(std::move(p));
        DataLink* link = peers.back().link;
        run([&] { return link->isConnected(); });
        return link;
    }

    void frame() {
        spy->Think();
        for (auto& p : peers)
            p.spy->Think();
        relay->receive(true);
    }
    bool run(const std::function<bool()>& done, int frames = 2000) {
        for (int i = 0; i < frames; ++i) {
            frame();
            if (done())
                return true;
            platform::sleepMillis(1);
        }
        return done();
    }
    // Frames until everything sent so far is handled: each peer's blocks by
    // the relay, and what the relay sent in answer by the peers' links. A
    // ping travels in order with its link's data: a peer's answer comes after
    // all the relay sent it before; twice, with a relay frame between.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            std::vector<int> before;
            for (auto& p : peers) {
                before.push_back(pongs(p.link));
                p.link->ping();
            }
            ASSERT_TRUE(run([&] {
                for (size_t i = 0; i < peers.size(); ++i)
                    if (pongs(peers[i].link) <= before[i])
                        return false;
                return true;
            }));
            frame();
        }
    }
    static int pongs(DataLink* link) { return static_cast<nettest::RecordingLink*>(link)->pings; }

    // REQUEST_CHALLENGE, then the migration request on the challenge; the
    // answer's accepted flag (-1: none came).
    int request(DataLink* link, int id, const char* session, int tick) {
        DataBlock ask(-1, REQUEST_CHALLENGE, 0, 0, 0, nullptr);
        link->sendDataBlock(&ask);
        int accepted = -1;
        run([&] {
            while (DataBlock* b = link->recvDataBlock()) {
                if (b->type == CHALLENGE) {
                    blockrec::MigrationRequest r;
                    r.participantId = id;
                    r.tickCount = tick;
                    std::strncpy(r.sessionId, session, sizeof r.sessionId - 1);
                    DataBlock req(-1, MIGRATION_REQUEST, 0, 0, 0, nullptr);
                    blockrec::write(req, r);
                    link->sendDataBlock(&req);
                } else if (b->type == MIGRATION_RESPONSE) {
                    blockrec::MigrationResponse resp;
                    if (blockrec::read(*b, resp)) {
                        EXPECT_EQ(resp.newHostId, NEW_HOST);
                        accepted = resp.accepted;
                    }
                }
                delete b;
            }
            return accepted != -1;
        });
        return accepted;
    }

    static void resend(DataLink* link, int type, int runningId, int tick) {
        DataBlock b(-1, NetType(type), runningId, tick, 0, nullptr);
        b.type |= DataBlock::RESEND_FLAG;
        link->sendDataBlock(&b);
    }

    // The new host's session hands over the participant list.
    void finalize() {
        DataBlock begin(-1, MIGRATION_INFO_BEGIN, 0, 0, 0, nullptr);
        own->sendDataBlock(&begin);
        for (int id = 0; id < 3; ++id) {
            DataBlock p(-1, MIGRATION_INFO_PARTICIPANT, 0, 0, blockrec::ParticipantRecord::SIZE, nullptr);
            wire::putInt(p.payload, id);
            own->sendDataBlock(&p);
        }
        DataBlock end(-1, MIGRATION_INFO_END, 0, 0, 0, nullptr);
        own->sendDataBlock(&end);
    }

    static std::vector<std::string> received(DataLink* link) {
        std::vector<std::string> out;
        while (DataBlock* b = link->recvDataBlock()) {
            out.push_back(std::string(b->typeToString()) + " " + std::to_string(b->tick) +
                          (b->type == PARTICIPANT_DISCONNECTED
                               ? " of " + std::to_string(wire::getInt(b->payload))
                               : ""));
            delete b;
        }
        return out;
    }

    std::string prefix;
    uint8_t settings[SETTINGS_SIZE] = {};
    std::unique_ptr<RelaySpy> spy;
    std::unique_ptr<ServerSession> relay;
    DataLink* own = nullptr;
    std::vector<Peer> peers;
};

} // namespace

// Only the match's participants, with the match's session id, once each;
// a stranger that read the session id off a report is refused.
TEST(SessionMigration, TheNewRelayTakesOnlyTheMatchsParticipantsOnce) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    NewRelay r(21);
    EXPECT_EQ(r.request(r.own, NEW_HOST, SESSION, 50), 1);
    struct Case {
        int id;
        const char* session;
        int accepted;
    };
    const Case cases[] = {
        {7, SESSION, 0},       // never in the match
        {2, "FFFF-0000", 0},   // another match
        {2, SESSION, 1},       // a participant re-attaching
        {2, SESSION, 0},       // the same one again, on another link
        {NEW_HOST, SESSION, 0} // someone claiming the new host's place
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.request(r.connect(), c.id, c.session, 49), c.accepted) << c.id << " " << c.session;
    EXPECT_TRUE(r.relay->isAdmitted(2));
    EXPECT_FALSE(r.relay->isAdmitted(7));
    EXPECT_EQ(r.relay->getParticipant(7), nullptr);
}

// A resume tick is the peer's word: one outside the turn window of the new
// host's tick (50) would have the merge send a turn for every tick up to it
// (once 2.4 GB); the peer is refused and its link closed.
TEST(SessionMigration, AResumeTickOutsideTheMatchIsRefused) {
    TestTime time;
    NewRelay r(26);
    ASSERT_EQ(r.request(r.own, NEW_HOST, SESSION, 50), 1);
    for (int tick : {2147483647, 50 + ServerSession::END_TURN_WINDOW + 1, -1, -2147483647 - 1,
                     50 - ServerSession::END_TURN_WINDOW - 1}) {
        DataLink* link = r.connect();
        EXPECT_EQ(r.request(link, 2, SESSION, tick), 0) << tick;
        r.run([&] { return !link->isConnected(); });
        EXPECT_FALSE(link->isConnected()) << tick;
        EXPECT_FALSE(r.relay->isAdmitted(2)) << tick;
    }
    EXPECT_EQ(r.request(r.connect(), 2, SESSION, 50 + ServerSession::END_TURN_WINDOW), 1);
    EXPECT_TRUE(r.relay->isAdmitted(2));
}

// The merge: each participant gets the blocks it missed (the others' re-sent
// histories, by running id), its resume tick moved past a later END_TURN,
// END_TURNs up to the resume base, and the old host announced as gone one
// tick after it. What no relay sends, more than a history, blocks out of
// order or beyond the history's window are dropped.
TEST(SessionMigration, TheMergeFillsTheGapsAndResumesAtOneTick) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    sessionHooks().createEmptyChecksum = nullptr;
    NewRelay r(22);
    ASSERT_EQ(r.request(r.own, NEW_HOST, SESSION, 50), 1);
    DataLink* guest = r.connect();
    ASSERT_EQ(r.request(guest, 2, SESSION, 49), 1);
    // The new host saw END_TURNs 48-52 (ids 10-14) and chat, the guest only
    // END_TURNs 48-50.
    for (int id = 10; id <= 14; ++id)
        NewRelay::resend(r.own, END_TURN, id, 38 + id);
    for (int id = 10; id <= 12; ++id)
        NewRelay::resend(guest, END_TURN, id, 38 + id);
    NewRelay::resend(guest, REQUEST_JOIN, 13, 0);   // no relay sends it in a match
    NewRelay::resend(guest, END_TURN, 12, 50);      // out of order
    NewRelay::resend(guest, MESSAGE, 10 + 500, 90); // beyond the window
    for (int id = 15; id < 15 + 70; ++id)           // more than a history
        NewRelay::resend(r.own, CHAT, id, 0);
    r.settle();
    NewRelay::received(r.own);
    NewRelay::received(guest);
    r.finalize();
    r.settle();

    // Resume base: the largest resume tick (50) plus the delay (4). The
    // chat the host saw, up to a history's worth, comes between.
    std::vector<std::string> got = NewRelay::received(guest);
    const long chats = std::count(got.begin(), got.end(), std::string("CHAT 0"));
    EXPECT_EQ(chats, ServerSession::MAX_RESENT - 5);
    got.erase(std::remove(got.begin(), got.end(), std::string("CHAT 0")), got.end());
    // The resume tick moves past each missed END_TURN above it (49 to 52,
    // then not past 52): the resume's END_TURNs begin with 52 again.
    EXPECT_EQ(got,
              (std::vector<std::string>{"MIGRATION_RESUME 0", "END_TURN 51", "END_TURN 52", "END_TURN 52",
                                        "END_TURN 53", "END_TURN 54", "PARTICIPANT_DISCONNECTED 55 of 0"}));
    std::vector<std::string> own = NewRelay::received(r.own);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front(), "MIGRATION_RESUME 0");
    EXPECT_EQ(own.back(), "PARTICIPANT_DISCONNECTED 55 of 0");
    EXPECT_EQ(r.relay->getParticipant(0), nullptr);
    EXPECT_EQ(r.relay->getLastAnnouncedTick(), 54);

    // The two went on from their own ticks: their turns up to the resume
    // base are done; the next one is announced once both ended it.
    for (int t = 53; t <= 55; ++t) {
        DataBlock e(-1, END_TURN, 0, t, 0, nullptr);
        r.own->sendDataBlock(&e);
    }
    for (int t = 54; t <= 55; ++t) {
        DataBlock e(-1, END_TURN, 0, t, 0, nullptr);
        guest->sendDataBlock(&e);
    }
    r.settle();
    EXPECT_EQ(NewRelay::received(guest), std::vector<std::string>{"END_TURN 55"});
    EXPECT_TRUE(r.relay->isAdmitted(2));
}

namespace {
class FirstByte : public SessionChecksum {
public:
    void read(const uint8_t* data, int length) override { value = length > 0 ? data[0] : 0; }
    uint32_t getValue() const override { return value; }
    void reportMismatch(const SessionChecksum&, int) override {}
    uint32_t value = 0;
};
SessionChecksum* makeFirstByte() {
    return new FirstByte;
}
} // namespace

// After a migration participant 0 is gone: the mismatch is addressed to the
// host participant, whom every machine has.
TEST(SessionMigration, AMismatchAfterTheMigrationGoesToTheHostParticipant) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    sessionHooks().createEmptyChecksum = makeFirstByte;
    NewRelay r(23);
    ASSERT_EQ(r.request(r.own, NEW_HOST, SESSION, 20), 1);
    DataLink* guest = r.connect();
    ASSERT_EQ(r.request(guest, 2, SESSION, 20), 1);
    r.finalize();
    r.settle();
    NewRelay::received(guest);
    const uint8_t mine[1] = {1}, theirs[1] = {2};
    DataBlock a(-1, END_TURN, 0, 25, 1, mine), b(-1, END_TURN, 0, 25, 1, theirs);
    r.own->sendDataBlock(&a);
    guest->sendDataBlock(&b);
    int addressed = -2;
    r.run([&] {
        while (DataBlock* got = guest->recvDataBlock()) {
            if (got->type == POVS_MISMATCH)
                addressed = got->participantId;
            delete got;
        }
        return addressed != -2;
    });
    EXPECT_EQ(addressed, NEW_HOST);
    sessionHooks().createEmptyChecksum = nullptr;
}

// A player accepts only the backup host it computed before the loss; a
// relay that names another host gets no history.
TEST(SessionMigration, APlayerRefusesARelayOfAnotherHost) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    for (int named : {3, NEW_HOST}) {
        nettest::TestSpy relaySpy(named == 3 ? "127.75.24.1" : "127.75.25.1");
        nettest::TestSpy playerSpy(named == 3 ? "127.75.24.2" : "127.75.25.2");
        relaySpy.listen(true);
        static const unsigned char none[1] = {0};
        auto* link = static_cast<DataLink*>(
            playerSpy.connect(named == 3 ? "127.75.24.1" : "127.75.25.1", none, 0, 0, 0));
        ClientSession s(SETTINGS_SIZE, 0, RECORD_SIZE, false, link, nullptr, &playerSpy);
        ASSERT_TRUE(nettest::pumpUntil({&relaySpy, &playerSpy},
                                       [&] { return link->isConnected() && !relaySpy.incoming.empty(); }));
        DataLink* far = relaySpy.incoming.front();
        // One block in the player's history.
        DataBlock seen(-1, END_TURN, 7, 30, 0, nullptr);
        far->sendDataBlock(&seen);
        ASSERT_TRUE(nettest::pumpUntil({&relaySpy, &playerSpy}, [&] {
            s.receive();
            return s.getHistorySize() == 1;
        }));
        s.expectMigrationHost(NEW_HOST);
        s.requestMigration(SESSION, 31);
        DataBlock challenge(-1, CHALLENGE, 0, 0, blockrec::Challenge::SIZE, nullptr);
        far->sendDataBlock(&challenge);
        DataBlock answer(-1, MIGRATION_RESPONSE, 0, 0, 0, nullptr);
        blockrec::write(answer, blockrec::MigrationResponse{named, 1});
        far->sendDataBlock(&answer);
        char reason[128] = {};
        ClientSession::granted_t g = ClientSession::WAITING;
        nettest::pumpUntil({&relaySpy, &playerSpy}, [&] {
            g = s.migrationGranted(reason, sizeof reason);
            return g != ClientSession::WAITING;
        });
        // The player answers a ping after everything it sent before: the
        // history it resent, or none.
        const int pongs = relaySpy.incoming.front()->pings;
        far->ping();
        std::vector<int> resent;
        EXPECT_TRUE(nettest::pumpUntil({&relaySpy, &playerSpy}, [&] {
            while (DataBlock* b = far->recvDataBlock()) {
                if (b->type & DataBlock::RESEND_FLAG)
                    resent.push_back(b->runningId);
                delete b;
            }
            return relaySpy.incoming.front()->pings > pongs;
        }));
        if (named == 3) {
            EXPECT_EQ(g, ClientSession::REFUSED);
            EXPECT_TRUE(s.migrationRefusedForHost());
            EXPECT_TRUE(resent.empty());
        } else {
            EXPECT_EQ(g, ClientSession::GRANTED);
            EXPECT_FALSE(s.migrationRefusedForHost());
            EXPECT_EQ(s.getHostParticipantId(), NEW_HOST);
            EXPECT_EQ(resent, std::vector<int>{7});
        }
    }
}
