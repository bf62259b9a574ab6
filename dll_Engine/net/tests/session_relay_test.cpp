// The relay and client sessions over real links on 127.73.T.N, the host's own
// session over the loop-back pair.
#include "SessionFixture.h"

#include <cerrno>
#include <cstring>

using namespace sessiontest;

// The one definition of the test clock's two static members, shared by the sessions in the
// process. Tests write tick directly before a send, because a session takes its stamps from it; a
// value left over from an earlier send therefore decides the stamp of the next one.
int64_t TestTime::micros = 0;
int TestTime::tick = 0;

namespace {
// Takes each waiting block out of the session's event channel, in channel order, and leaves the
// channel empty. The channel gives the blocks up, so the caller must delete what it gets.
std::vector<DataBlock*> drainEvents(ClientSession& s) {
    std::vector<DataBlock*> out;
    Channel* ev = s.getEvents();
    // The iterator is part of the channel, so an earlier walk may have left it at the end; without
    // the reset those blocks would be missed.
    ev->resetIterator();
    while (ev->getNextDataBlock())
        out.push_back(ev->removeCurrentDataBlock());
    return out;
}
} // namespace

TEST(SessionRelay, AGuestJoinsAndGetsTheLobby) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(1);
    // Set before the join and never sent explicitly, so a 42 at the guest can only have come with
    // the join itself.
    lobby.hostSettings[0] = 42;
    Guest& g = lobby.join("pw");
    ASSERT_EQ(lobby.requests, std::vector<std::string>{"pw"});
    EXPECT_EQ(g.session->getMyParticipantId(), 1);
    EXPECT_EQ(g.settings[0], 42);
    ASSERT_NE(g.session->getParticipant(0), nullptr);
    ASSERT_NE(g.session->getParticipant(1), nullptr);
    // The payload starts with the participant id as a four-byte integer; index 4 is the first byte
    // of the record after it.
    EXPECT_EQ(g.session->getParticipant(1)->recordBlock->payload[4], 101);
    EXPECT_TRUE(lobby.relay->isAdmitted(1));
    EXPECT_EQ(g.session->getBackupHostParticipantId(), 1);
}

namespace {
// Until every block sent so far is handled, the guests' sessions negotiating.
void settle(Lobby& lobby) {
    // An ASSERT in a helper leaves only the helper: when the sync fails, the failure is recorded,
    // but the calling test runs on with its next line.
    ASSERT_TRUE(lobby.sync([&] {
        for (auto& g : lobby.guests)
            g->session->negotiate();
    }));
}
} // namespace

TEST(SessionRelay, ThreeGuestsSettingsRecordsAndChangeRequests) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(2);
    Guest& a = lobby.join();
    Guest& b = lobby.join();
    Guest& c = lobby.join();
    // Each guest joined before the later ones were there, so a has yet to hear of b and c. This
    // lets that news arrive before the participants are counted.
    settle(lobby);
    for (Guest* g : {&a, &b, &c}) {
        // The host is participant 0 and the guests are 1 to 3 in the order they joined, which
        // makes four.
        EXPECT_EQ(g->session->getNofParticipants(), 4);
        for (int id = 0; id < 4; ++id)
            ASSERT_NE(g->session->getParticipant(id), nullptr) << id;
    }
    EXPECT_EQ(c.session->getMyParticipantId(), 3);

    // Host settings and a record from the host reach every guest.
    lobby.hostSettings[3] = 7;
    lobby.host->sendHostSettings();
    // Changes only the host's own copy; the guests see the 55 once sendParticipantInfo has carried
    // the record over.
    lobby.host->getParticipant(2)->recordBlock->payload[4] = 55;
    lobby.host->sendParticipantInfo(2);
    settle(lobby);
    for (Guest* g : {&a, &b, &c}) {
        EXPECT_EQ(g->settings[3], 7);
        EXPECT_EQ(g->session->getParticipant(2)->recordBlock->payload[4], 55);
    }

    // A guest's own change request goes to the host; one for someone else is dropped.
    lobby.host->getEvents()->clear();
    // b joined second and is participant 2, so the request for 2 is its own and the one for 3 is
    // about c. The host must end up with exactly one event, the one carrying the 9.
    b.session->getParticipant(2)->recordBlock->payload[4] = 9;
    b.session->sendParticipantInfo(2);
    b.session->sendParticipantInfo(3);
    settle(lobby);
    std::vector<DataBlock*> ev = drainEvents(*lobby.host);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0]->type, REQUEST_PARTICIPANT_INFO_CHANGE);
    EXPECT_EQ(wire::getInt(ev[0]->payload), 2);
    EXPECT_EQ(ev[0]->payload[4], 9);
    for (DataBlock* e : ev)
        delete e;
}

TEST(SessionRelay, ChatByModeAndRecipientsWithTheRealSender) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(3);
    Guest& a = lobby.join();
    Guest& b = lobby.join();
    Guest& c = lobby.join();
    settle(lobby);
    // Blocks left from joining are thrown away, so the counts below cover only what this test
    // sends.
    for (Guest* g : {&a, &b, &c})
        g->session->getEvents()->clear();

    blockrec::Chat chat;
    chat.senderId = 2; // a lie: a is participant 1
    // Mode 0 delivers to the listed ids alone: 3 is c, and -1 follows the last id. The sender gets
    // no copy either, since a is not on the list.
    chat.mode = 0;
    chat.recipients[0] = 3;
    chat.recipients[1] = -1;
    std::strcpy(chat.text, "to three");
    DataBlock block(-1, CHAT, 0, 0, 0, nullptr);
    blockrec::write(block, chat);
    a.session->sendToServer(-1, &block);
    settle(lobby);
    EXPECT_EQ(Lobby::countEvents(*a.session, CHAT), 0);
    EXPECT_EQ(Lobby::countEvents(*b.session, CHAT), 0);
    std::vector<DataBlock*> got = drainEvents(*c.session);
    ASSERT_EQ(got.size(), 1u);
    blockrec::Chat read;
    ASSERT_TRUE(blockrec::read(*got[0], read));
    EXPECT_EQ(read.senderId, 1);
    EXPECT_STREQ(read.text, "to three");
    delete got[0];

    // Mode 1 reaches everyone, the sender and the host included.
    chat.mode = 1;
    blockrec::write(block, chat);
    b.session->sendToServer(-1, &block);
    // A text without its terminator is dropped.
    DataBlock broken(block);
    broken.length = blockrec::Chat::TEXT_AT + 3;
    std::memset(broken.payload + blockrec::Chat::TEXT_AT, 'x', 3);
    b.session->sendData(&broken);
    settle(lobby);
    // One chat each shows both results at once: the valid one reached all four sessions, and the
    // broken one sent right after it added nothing.
    for (ClientSession* s : {lobby.host.get(), a.session.get(), b.session.get(), c.session.get()})
        EXPECT_EQ(Lobby::countEvents(*s, CHAT), 1);
}

TEST(SessionRelay, KicksFromTheHostOnly) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(4);
    Guest& a = lobby.join();
    Guest& b = lobby.join();
    settle(lobby);
    // Participant 1 tries to remove another guest and then the host. The relay's own list is
    // checked afterwards, since it decides who is in the session.
    a.session->kickParticipant(2, "go");
    a.session->kickParticipant(0, "go");
    settle(lobby);
    EXPECT_NE(lobby.relay->getParticipant(2), nullptr);
    EXPECT_NE(lobby.relay->getParticipant(0), nullptr);

    lobby.host->kickParticipant(2, "bye");
    settle(lobby);
    EXPECT_EQ(lobby.relay->getParticipant(2), nullptr);
    EXPECT_EQ(a.session->getParticipant(2), nullptr);
    // b is no longer a participant and learns of it from its own session, as an event. Its
    // negotiate has to be called on each pass for that event to appear.
    ASSERT_TRUE(lobby.run([&] {
        b.session->negotiate();
        return Lobby::hasEvent(*b.session, SERVER_DISCONNECTED);
    }));
}

TEST(SessionRelay, PrepareReadinessAndTheStartSignal) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(5);
    Guest& a = lobby.join();
    Guest& b = lobby.join();
    settle(lobby);
    for (Guest* g : {&a, &b})
        g->session->getEvents()->clear();
    lobby.host->getEvents()->clear();

    // A guest may not prepare the start; the host may.
    a.session->beginSession(1);
    lobby.host->beginSession(0x1122334455667788ull);
    settle(lobby);
    for (ClientSession* s : {lobby.host.get(), a.session.get(), b.session.get()}) {
        std::vector<DataBlock*> ev = drainEvents(*s);
        ASSERT_EQ(ev.size(), 1u);
        blockrec::RandomSeed seed;
        ASSERT_TRUE(blockrec::read(*ev[0], seed));
        EXPECT_EQ(seed.seed, 0x1122334455667788ull);
        delete ev[0];
    }

    // The lobby stage ends here; from now on the test itself asks the sessions for the start
    // signal.
    lobby.lobbyFrames = false;
    lobby.host->readyForStart();
    a.session->readyForStart();
    bool started[3] = {};
    // Both readinesses handled, the relay still waits for b's.
    ASSERT_TRUE(lobby.sync());
    EXPECT_FALSE(lobby.relay->isStarted());
    b.session->readyForStart();
    ASSERT_TRUE(lobby.run([&] {
        ClientSession* all[3] = {lobby.host.get(), a.session.get(), b.session.get()};
        // The signal may reach the sessions in different passes, so each flag stays set once it is
        // true, and the short circuit stops asking a session that has already said yes.
        for (int i = 0; i < 3; ++i)
            started[i] = started[i] || all[i]->receivedStartSignal();
        return started[0] && started[1] && started[2];
    }));
    EXPECT_TRUE(lobby.relay->isStarted());
    EXPECT_TRUE(a.session->isStarted());
}

TEST(SessionRelay, RefusalReachesTheJoinerWithItsReason) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(6);
    lobby.refuseCode = 1;
    // connect instead of join, because this guest is never admitted. The refusal code must be set
    // before it, so that it is in place when the request is answered.
    Guest& g = lobby.connect("bad");
    char reason[6] = {};
    ClientSession::granted_t answer = ClientSession::WAITING;
    // The result is not checked here: if no answer comes, answer is still WAITING and the
    // comparison below fails.
    lobby.run([&] {
        answer = g.session->joiningGranted(reason, sizeof reason);
        return answer != ClientSession::WAITING;
    });
    EXPECT_EQ(answer, ClientSession::REFUSED);
    // Six bytes hold the five letters of "wrong" and the terminating zero.
    EXPECT_STREQ(reason, "wrong"); // cut to the buffer
    EXPECT_EQ(lobby.relay->getParticipant(1), nullptr);
}

TEST(SessionRelay, AWaitingJoinerCannotGrantItselfOrSpeakForTheHost) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(7);
    // While hold is set, a request stays unanswered: the relay already lists the guest as
    // participant 1 but has not admitted it. A non-null getParticipant is therefore no proof of
    // admission; isAdmitted is.
    lobby.hold = true;
    Guest& g = lobby.connect();
    char reason[64];
    ASSERT_TRUE(lobby.run([&] {
        g.session->joiningGranted(reason, sizeof reason);
        return lobby.relay->getParticipant(1) != nullptr;
    }));
    DataBlock grant(-1, JOINING_GRANTED, 0, 0, blockrec::ParticipantRecord::SIZE, nullptr);
    wire::putInt(grant.payload, 1);
    // sendData passes the block on as it was built, which lets a guest send types that its session
    // would not produce by itself.
    g.session->sendData(&grant);
    uint8_t forged[SETTINGS_SIZE] = {99};
    DataBlock settings(-1, HOST_SETTINGS, 0, 0, SETTINGS_SIZE, forged);
    g.session->sendData(&settings);
    settle(lobby);
    EXPECT_FALSE(lobby.relay->isAdmitted(1));
    EXPECT_EQ(lobby.hostSettings[0], 0);
    EXPECT_EQ(g.session->joiningGranted(reason, sizeof reason), ClientSession::WAITING);

    // Admitted, it still may not send what only the host says.
    lobby.hold = false;
    ASSERT_TRUE(lobby.run([&] { return lobby.relay->isAdmitted(1); }));
    // The same settings block again, now from an admitted guest: it is turned away because of who
    // sends it, not because the sender is still waiting.
    g.session->sendData(&settings);
    DataBlock abort(-1, ABORT_NEGOTIATIONS, 0, 0, 0, nullptr);
    g.session->sendData(&abort);
    settle(lobby);
    EXPECT_EQ(lobby.hostSettings[0], 0);
    EXPECT_EQ(Lobby::countEvents(*lobby.host, ABORT_NEGOTIATIONS), 0);
}

TEST(SessionRelay, TimeOutsOfSilentParticipantsAndOfLinksThatNeverAsk) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(8);
    Guest& quiet = lobby.join();
    Guest& beating = lobby.join();
    lobby.hold = true;
    Guest& idle = lobby.connect();
    settle(lobby);
    (void)idle;
    // Turned on only after both joins are settled, so the silence that counts starts here.
    lobby.relay->enableTimeouts(true);
    DataBlock beat(-1, BEAT, 0, 0, 0, nullptr);
    // Six steps of three seconds make 18 seconds of test time. One guest sends a beat in each step
    // and is never silent for longer than 3; the other is silent for all 18 and is dropped. A
    // single jump of 18 would have silenced both.
    for (int s = 0; s < 6; ++s) {
        TestTime::advance(3.0);
        beating.session->sendToServer(-1, &beat);
        settle(lobby);
    }
    EXPECT_EQ(lobby.relay->getParticipant(1), nullptr);
    ASSERT_NE(lobby.relay->getParticipant(2), nullptr);
    // Announced before the start with participant id -1 and tick -1.
    bool seen = false;
    Channel* ev = beating.session->getEvents();
    ev->resetIterator();
    while (DataBlock* b = ev->getNextDataBlock())
        if (b->type == PARTICIPANT_DISCONNECTED && wire::getInt(b->payload) == 1)
            seen = b->participantId == -1 && b->tick == -1;
    EXPECT_TRUE(seen);
    (void)quiet;

    // A link that never sends its request is closed after the join time-out.
    Lobby other(9);
    other.hold = true;
    auto spy = std::make_unique<nettest::TestSpy>("127.73.9.5");
    static const unsigned char none[1] = {0};
    // A bare link with no ClientSession on top, so nothing ever sends a join request over it. It
    // is declared after the spy and is thus destroyed before it.
    std::unique_ptr<DataLink> link(static_cast<DataLink*>(spy->connect("127.73.9.1", none, 0, 0, 0)));
    // This spy does not belong to the lobby, so it must be driven here on each pass. It returns
    // false so that the || below goes on to check the pending count.
    auto both = [&] {
        spy->Think();
        return false;
    };
    other.run([&] { return both() || other.relay->getPendingCount() == 1; });
    EXPECT_EQ(other.relay->getPendingCount(), 1);
    // One second past the limit, after which a single frame must close the link. The test makes no
    // enableTimeouts call on this relay.
    TestTime::advance(ServerSession::joinTimeout + 1.0);
    other.frame();
    EXPECT_EQ(other.relay->getPendingCount(), 0);
}

TEST(SessionRelay, EndTurnAgreementOverQueuesOfDifferentLengths) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(10);
    Guest& a = lobby.join();
    Guest& b = lobby.join();
    settle(lobby);
    lobby.lobbyFrames = false;
    // An END_TURN is stamped the delay ahead of the current tick.
    auto endTurn = [](ClientSession& s, int tick) {
        TestTime::tick = tick - Session::DELAY_IN_TURNS;
        DataBlock e(-1, END_TURN, 0, 0, 0, nullptr);
        s.sendToServer(-1, &e);
    };
    // Lets the given session alone receive, then returns the ticks of its END_TURN events and
    // deletes all it drained. What the relay sent to the others stays unread until their turn.
    auto announced = [&](ClientSession& s) {
        std::vector<int> ticks;
        EXPECT_TRUE(lobby.sync([&] { s.receive(); }));
        for (DataBlock* e : drainEvents(s)) {
            if (e->type == END_TURN)
                ticks.push_back(e->tick);
            delete e;
        }
        return ticks;
    };
    // The relay now holds 5 from the host, 5 and 6 from a, and 5 from b. Tick 5 is complete and is
    // announced; 6 has come from a alone and must wait.
    endTurn(*lobby.host, 5);
    endTurn(*a.session, 5);
    endTurn(*a.session, 6);
    endTurn(*b.session, 5);
    // Not b's next tick: dropped.
    endTurn(*b.session, -1);
    // After 5 the relay expects 6 from b, so 9 is dropped too. The dropped ones leave that
    // expectation as it was, and b's 6 below is still accepted.
    endTurn(*b.session, 9);
    EXPECT_EQ(announced(*a.session), std::vector<int>{5});
    EXPECT_EQ(a.session->getLastEndTurnTick(), 5);
    EXPECT_TRUE(a.session->isTickReady(5));
    EXPECT_FALSE(a.session->isTickReady(6));
    endTurn(*lobby.host, 6);
    endTurn(*b.session, 6);
    // b did not receive during the first call, so both announcements are still waiting for it and
    // come out in order.
    EXPECT_EQ(announced(*b.session), (std::vector<int>{5, 6}));
}

namespace {
// Sums the bytes it reads.
class ByteSum : public SessionChecksum {
public:
    // Static because the checksum objects are made through the hook, out of the test's reach; the
    // count covers all of them and must be set to zero before use.
    static int mismatches;
    void read(const uint8_t* data, int length) override {
        // Starts afresh on each read, so an object that is read twice does not add up both blocks.
        value = 0;
        for (int i = 0; i < length; ++i)
            value += data[i];
    }
    uint32_t getValue() const override { return value; }
    void reportMismatch(const SessionChecksum&, int) override { ++mismatches; }
    uint32_t value = 0;
};
int ByteSum::mismatches = 0;
SessionChecksum* makeByteSum() {
    return new ByteSum;
}
} // namespace

TEST(SessionRelay, AForcedChecksumMismatchResetsAndContinues) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    // The hook is global and is installed before the lobby exists, so the relay finds it in place.
    // The test sets it back to null at its end, or later tests in the process would use ByteSum as
    // well.
    sessionHooks().createEmptyChecksum = makeByteSum;
    ByteSum::mismatches = 0;
    Lobby lobby(11);
    Guest& a = lobby.join();
    settle(lobby);
    lobby.lobbyFrames = false;
    ClientSession* all[2] = {lobby.host.get(), a.session.get()};
    auto frames = [&] {
        EXPECT_TRUE(lobby.sync([&] {
            for (ClientSession* s : all)
                s->receive();
        }));
    };
    // Lists the types of the waiting blocks and empties both places they can be in: first the
    // events, then what came in from participant 0. The order of the list is thus not the order of
    // arrival across the two.
    auto types = [&](ClientSession& s) {
        std::vector<int> out;
        for (DataBlock* e : drainEvents(s)) {
            out.push_back(e->type);
            delete e;
        }
        Channel* in = s.getParticipant(0) ? &s.getParticipant(0)->incoming : nullptr;
        if (in) {
            in->resetIterator();
            while (DataBlock* e = in->getNextDataBlock())
                out.push_back(e->type);
            in->clear();
        }
        return out;
    };
    // Called only to throw away what joining left behind.
    for (ClientSession* s : all)
        types(*s);
    // Both sessions send the same four bytes below, so their sums agree at 10; only this call
    // makes the relay find a difference.
    lobby.relay->forceChecksumMismatch();
    for (ClientSession* s : all) {
        TestTime::tick = 3 - Session::DELAY_IN_TURNS;
        uint8_t sum[4] = {1, 2, 3, 4};
        DataBlock e(-1, END_TURN, 0, 0, 4, sum);
        s->sendToServer(-1, &e);
    }
    frames();
    EXPECT_EQ(lobby.relay->getResetTick(), 3);
    EXPECT_EQ(ByteSum::mismatches, 1);
    EXPECT_EQ(types(*a.session), (std::vector<int>{END_TURN, POVS_MISMATCH}));

    // The reset goes in steps, each waiting for the sessions: the mismatch is announced, they
    // report ready, the seed and the reset follow, they report ready to continue, and the ticks go
    // on.
    for (ClientSession* s : all) {
        DataBlock r(-1, POVS_READY_FOR_RESET, 0, 0, 0, nullptr);
        s->sendToServer(-1, &r);
    }
    frames();
    EXPECT_EQ(types(*a.session), (std::vector<int>{RESET_RANDOM_SEED, POVS_RESET, POVS_RESET_END}));
    for (ClientSession* s : all) {
        DataBlock r(-1, POVS_READY_TO_CONTINUE, 0, 0, 0, nullptr);
        s->sendToServer(-1, &r);
    }
    frames();
    // The ticks announced are 4 up to 3 + delay + 1, which is delay + 1 of them; with a delay of 2
    // they would be 4, 5 and 6. The round brackets matter: braces would make a vector of two
    // elements.
    std::vector<int> ends(size_t(Session::DELAY_IN_TURNS + 1), int(END_TURN));
    EXPECT_EQ(types(*a.session), ends);
    EXPECT_EQ(lobby.relay->getResetTick(), -1);
    EXPECT_EQ(lobby.relay->getLastAnnouncedTick(), 3 + Session::DELAY_IN_TURNS + 1);

    // The reset announced ticks nobody ended: an order stamped for one of them
    // could reach some machines after they passed it, so it goes nowhere. One
    // for a later tick passes; one beyond the turn window does not.
    auto order = [&](int tick) {
        TestTime::tick = tick - Session::DELAY_IN_TURNS;
        // An order carries its tick a second time in the four bytes from offset 20, so 24 is the
        // least length that holds it.
        DataBlock m(-1, MESSAGE, 0, 0, 24, nullptr);
        // After an END_TURN a session stamps its orders one tick later. Without opening the turn,
        // the order meant for the last announced tick would be stamped with the next one and pass.
        a.session->openTurn();
        a.session->sendToServer(a.session->getMyParticipantId(), &m);
        frames();
        types(*a.session);
        // Read at the host, under the sender's participant, because the question is whether the
        // relay passed the order on.
        Channel& in = lobby.host->getParticipant(a.session->getMyParticipantId())->incoming;
        std::vector<int> ticks;
        in.resetIterator();
        while (DataBlock* e = in.getNextDataBlock())
            if (e->type == MESSAGE)
                ticks.push_back(e->tick);
        in.clear();
        return ticks;
    };
    const int last = lobby.relay->getLastAnnouncedTick();
    EXPECT_EQ(order(last), std::vector<int>{});
    EXPECT_EQ(order(last + 1), std::vector<int>{last + 1});
    EXPECT_EQ(order(last + ServerSession::END_TURN_WINDOW + 1), std::vector<int>{});

    // The first tick compared after the reset still differs: the reset did not
    // help, so none follows; the ticks go on, the difference reported once.
    lobby.relay->forceChecksumMismatch();
    for (ClientSession* s : all) {
        TestTime::tick = 4 - Session::DELAY_IN_TURNS;
        uint8_t sum[4] = {1, 2, 3, 4};
        DataBlock e(-1, END_TURN, 0, 0, 4, sum);
        s->sendToServer(-1, &e);
    }
    frames();
    EXPECT_EQ(lobby.relay->getResetTick(), -1);
    EXPECT_EQ(ByteSum::mismatches, 1);
    EXPECT_EQ(types(*a.session), std::vector<int>{END_TURN});
    sessionHooks().createEmptyChecksum = nullptr;
}

TEST(SessionRelay, AHostilePeerIsRewrittenBoundedAndDropped) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(12);
    Guest& liar = lobby.join();
    Guest& other = lobby.join();
    settle(lobby);
    lobby.lobbyFrames = false;
    other.session->getEvents()->clear();

    // A MESSAGE claiming to come from participant 2 arrives as participant 1's.
    DataBlock order(2, MESSAGE, 0, 0, 24, nullptr);
    liar.session->sendData(&order);
    ASSERT_TRUE(lobby.sync([&] { other.session->receive(); }));
    Participant* p1 = other.session->getParticipant(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->incoming.size(), 1);
    EXPECT_EQ(other.session->getParticipant(2)->incoming.size(), 0);

    // A flood of END_TURNs of any tick: a few are breaks, many drop the sender.
    for (int i = 0; i < 40; ++i) {
        // The ticks run from -1 down to -40, so none can be the next one expected. sendData keeps
        // them; sendToServer would stamp its own tick over them.
        DataBlock e(-1, END_TURN, 0, -1 - i, 0, nullptr);
        liar.session->sendData(&e);
    }
    ASSERT_TRUE(lobby.run([&] { return lobby.relay->getParticipant(1) == nullptr; }, 500));
    EXPECT_NE(lobby.relay->getParticipant(2), nullptr);
}

TEST(SessionRelay, EveryWaitingBlockIsTakenInOneReceive) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    Lobby lobby(13);
    Guest& a = lobby.join();
    settle(lobby);
    lobby.lobbyFrames = false;
    a.session->getEvents()->clear();
    for (int i = 0; i < 50; ++i) {
        blockrec::Chat chat;
        chat.mode = 1;
        std::strcpy(chat.text, "x");
        DataBlock b(-1, CHAT, 0, 0, 0, nullptr);
        blockrec::write(b, chat);
        lobby.host->sendToServer(-1, &b);
    }
    // The relay and the links run; the guest's session reads once.
    ASSERT_TRUE(lobby.sync());
    a.session->receive();
    EXPECT_EQ(Lobby::countEvents(*a.session, CHAT), 50);
}

TEST(SessionRelay, AJoinWithANonsenseDelayIsRefused) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    nettest::TestSpy spy("127.73.14.1");
    GameSPY::Connection *a = nullptr, *b = nullptr;
    ASSERT_TRUE(spy.loopback(&a, &b));
    // The test plays the relay on one end of the loop-back pair. The other end goes to the joiner,
    // so only this one is deleted at the end.
    auto* relayEnd = static_cast<DataLink*>(a);
    ClientSession joiner(SETTINGS_SIZE, 0, RECORD_SIZE, false, static_cast<DataLink*>(b), nullptr, &spy);
    // The delay is one static value for all sessions in the process; a refused one must not be
    // stored, or it would shift the stamps of the others.
    const int before = Session::DELAY_IN_TURNS;
    for (int delay : {0, -3, 100000}) {
        DataBlock begin(-1, JOINING_INFO_BEGIN, 0, 0, 0, nullptr);
        blockrec::write(begin, blockrec::JoiningInfoBegin{1, delay});
        // The loop-back pair delivers inside the send, so the first joiningGranted call already
        // finds the block and nothing has to be pumped.
        relayEnd->sendDataBlock(&begin);
        char reason[64] = {};
        EXPECT_EQ(joiner.joiningGranted(reason, sizeof reason), ClientSession::REFUSED) << delay;
        EXPECT_STREQ(reason, "invalid delay in turns");
        EXPECT_EQ(Session::DELAY_IN_TURNS, before);
    }
    delete relayEnd;
}

// A fixture whose address another socket holds ends the test with the address
// and the system's error instead of using a link it never got.
TEST(SessionRelay, AFixtureOnATakenAddressSaysWhichAndWhy) {
    VX_NEED_PRIVATE_NETWORK();
    TestTime time;
    // The wording is taken from the system, so the comparison does not depend on the platform's
    // text.
    const std::string inUse = std::strerror(EADDRINUSE);
    Lobby lobby(15);
    // Takes the address that the first guest of lobby 15 would open.
    nettest::TestSpy holder("127.73.15.2");
    try {
        lobby.connect();
        ADD_FAILURE() << "a guest on a taken address";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open the network port 127.73.15.2:7000: " + inUse);
    }
    // The failed guest must not stay in the list, where later frames would run its session.
    EXPECT_TRUE(lobby.guests.empty());
    try {
        Lobby second(15);
        ADD_FAILURE() << "a host on a taken address";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open the network port 127.73.15.1:7000: " + inUse);
    }
}
