/*
 * Checks how messages, orders and events travel through the messenger. A message lands in its
 * receiver's own list with the tick it is due; a synchronised order is accepted only in play and
 * is also stored in the order replay with the tick it was sent. Events are queued apart and become
 * visible after advance and a step of the tick count. Blocks of raw bytes pass size checks before
 * they join the same lists, and messages can be written as a text line and read back.
 */
#include "WorldFixture.h"

#include "TestGameFlow.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/OrderReplay.h"

#include <algorithm>
#include <cstring>

class MessengerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        addPrototype("ship", shipParams());
        const float at[3] = {0, 0, 0};
        a = spawn("ship", "a", at);
        b = spawn("ship", "b", at);
        tick();
        // The calls logged while the ships were set up are dropped, so a test sees just its own.
        calls().clear();
    }
    // The framework lets go of the flow before it is deleted, so the base TearDown does not meet a
    // dangling pointer.
    void TearDown() override {
        fw->gameFlow = nullptr;
        delete flow;
        WorldTest::TearDown();
    }
    // The flow is made on first use, so a test that does not call play runs with no game flow at
    // all. Later calls change the state of the same object.
    void play(int state) {
        if (!flow)
            flow = new TestGameFlow();
        flow->gameState = state;
        fw->gameFlow = flow;
    }
    Messenger* m() { return fw->messenger; }

    Entity* a = nullptr;
    Entity* b = nullptr;
    TestGameFlow* flow = nullptr;
};

TEST_F(MessengerTest, LocalMessageSentDuringBehaveIsSeenBeforeItIsCleared) {
    // b behaves after a; a message for a with delay 0 sent while b behaves
    // reaches a after a's list was cleared, so a sees it in the next tick.
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    // These are the stages of a tick run by hand up to behave, so that the send below falls after
    // a's list was cleared but before the world advances.
    world->flushMove();
    world->flushMoveSpecific();
    world->flushDetect();
    world->flushBehave();
    m()->send(b->getHandle(), a->getHandle(), 3, 0, words, -1);
    EXPECT_EQ(a->getMessageCount(), 1);
    EXPECT_EQ(a->getMessages()->tickNo, fw->tickCount);
    world->advance();
    // The tick count has not moved on: the message is still due "now".
    EXPECT_EQ(a->getNumMessages(0), 1);
    calls().clear();
    // A full flush lets a behave with the message still in its list and then empties the list.
    world->flush();
    EXPECT_NE(std::find(calls().begin(), calls().end(), "a:think1"), calls().end());
    EXPECT_EQ(a->getMessageCount(), 0);
    // Nothing for an unknown receiver, nothing for the null handle.
    const int alive = Message::recycler.getAlive();
    m()->send(a->getHandle(), Handle(9, 999), 3, 0, words, -1);
    m()->send(a->getHandle(), Handle(), 3, 0, words, -1);
    // The recycler's count of live messages is unchanged, so neither send left a message behind.
    EXPECT_EQ(Message::recycler.getAlive(), alive);
}

TEST_F(MessengerTest, SynchronisedOrdersOnlyInPlayAndRecorded) {
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setInt(11);
    // The last argument is a word count here, not the -1 of a local message, which makes this a
    // synchronised order. Without a game flow it is dropped, and in the menu as well.
    m()->send(Handle(), a->getHandle(), 3, 1, words, 3);
    EXPECT_EQ(a->getMessageCount(), 0);
    play(GameFlow::MENU);
    m()->send(Handle(), a->getHandle(), 3, 1, words, 3);
    EXPECT_EQ(a->getMessageCount(), 0);
    ASSERT_NE(fw->orderReplay, nullptr);
    OrderReplay& replay = *fw->orderReplay;
    EXPECT_EQ(replay.rewind(), nullptr);
    play(GameFlow::PLAY);
    fw->tickCount = 100;
    // A delay of 4 at tick 100 makes the message due at 104, while the replay stores the sending
    // tick, 100.
    m()->send(Handle(), a->getHandle(), 4, 4, words, 3);
    ASSERT_EQ(a->getMessageCount(), 1);
    EXPECT_EQ(a->getMessages()->tickNo, 104);
    ASSERT_NE(replay.rewind(), nullptr);
    EXPECT_EQ(replay.rewind()->tickNo, 100);
    EXPECT_EQ(replay.rewind()->type, 4);
    EXPECT_EQ(replay.rewind()->parameters[0].getInt(), 11);
    // A group sends in member order to the members that exist.
    Group g;
    g.add(b->getHandle());
    g.add(Handle(40, 4000));
    g.add(a->getHandle());
    // The middle handle resolves to nobody and is passed over, so the group adds two records to
    // the one already there.
    m()->send(Handle(), &g, 3, 1, words, 2);
    ASSERT_EQ(replay.getCount(), 3);
    EXPECT_EQ(replay.rewind()->next()->receiver.getId(), b->getHandle().getId());
    EXPECT_EQ(replay.rewind()->next()->next()->receiver.getId(), a->getHandle().getId());
    // Counts beyond the 150 words are refused.
    m()->send(Handle(), a->getHandle(), 3, 1, words, 151);
    EXPECT_EQ(replay.getCount(), 3);
}

TEST_F(MessengerTest, EventsAreSeenInTheNextTickOnlyAndPollsDoNotTakeThem) {
    // Without the event table an event's data is a whole parameter block.
    int32_t data[Message::NUM_PARAMETERS] = {5, 6};
    m()->generateEvent(7, data, false);
    m()->generateEvent(7, data, true); // no session: local
    EXPECT_EQ(m()->pollEvent(7), 0);
    // Both steps are needed, in this order: advance moves the queued events on, and the tick count
    // then reaches the tick they are meant for.
    m()->advance();
    ++fw->tickCount;
    EXPECT_EQ(m()->pollEvent(7), 2);
    // A second poll gives the same 2, so several readers can ask for one event in the same tick.
    EXPECT_EQ(m()->pollEvent(7), 2);
    EXPECT_EQ(m()->getEventCollection()[0]->parameters[1].getInt(), 6);
    const int alive = Message::recycler.getAlive();
    // This empties the list of poll results and no more. The messages stay alive and queued, as
    // the two checks after it show.
    m()->clearResultEvents();
    EXPECT_EQ(Message::recycler.getAlive(), alive);
    EXPECT_EQ(m()->getQueuedCount(7), 2);
    m()->advance();
    ++fw->tickCount;
    EXPECT_EQ(m()->getQueuedCount(7), 0);
    EXPECT_EQ(m()->pollEvent(7), 0);
    // The second advance hands both events back to the recycler.
    EXPECT_EQ(Message::recycler.getAlive(), alive - 2);
    for (int id : {-1, 81, 1000}) {
        m()->generateEvent(id, data, false);
        EXPECT_EQ(m()->pollEvent(id), 0) << id;
    }
}

TEST_F(MessengerTest, ListenersCountAndNeverGoNegative) {
    EXPECT_FALSE(m()->hasListeners(12));
    // Unregistering at zero must leave zero. At -1, the next registration would reach 0 and the
    // listener would not be noticed.
    m()->unregisterListener(12);
    m()->registerListener(12);
    EXPECT_TRUE(m()->hasListeners(12));
    m()->registerListener(12);
    // The count goes 2, 1, 0 and stays at 0 for the third call, so one new registration is enough
    // to have a listener again.
    m()->unregisterListener(12);
    m()->unregisterListener(12);
    m()->unregisterListener(12);
    EXPECT_FALSE(m()->hasListeners(12));
    m()->registerListener(12);
    EXPECT_TRUE(m()->hasListeners(12));
    for (int id : {-1, 81})
        m()->registerListener(id);
    EXPECT_FALSE(m()->hasListeners(81));
}

TEST_F(MessengerTest, CraftedBlocksAreRefused) {
    // The hook gives the data size for each event id in bytes: event 3 must bring exactly 12, or
    // three words. It is static, so it is set back to null at the end of the test.
    Messenger::eventDataSize = [](int id) { return id == 3 ? 12 : 0; };
    // The buffer is longer than the 600 bytes of 150 words, so the case with 151 words has enough
    // bytes and is refused for its count alone.
    uint8_t block[700];
    for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = uint8_t(i + 1);
    struct Case {
        const char* what;
        int count;
        int bytes;
        bool taken;
    } orders[] = {
        {"whole", 150, 600, true},     {"three words", 3, 12, true}, {"zero words", 0, 0, true},
        {"too many", 151, 700, false}, {"negative", -2, 600, false}, {"short", 10, 39, false},
    };
    // A word is 4 bytes. Ten words need 40, so 39 are refused; a refused block must leave the
    // receiver's list as it was.
    for (const Case& c : orders) {
        const int before = a->getMessageCount();
        EXPECT_EQ(
            m()->injectMessageBlock(Handle(), a->getHandle(), 3, fw->tickCount + 1, block, c.bytes, c.count),
            c.taken)
            << c.what;
        EXPECT_EQ(a->getMessageCount(), before + (c.taken ? 1 : 0)) << c.what;
    }
    // Only the words the block carried: the zero-word one copied nothing.
    Message* zero = a->getMessages();
    // The head of the list is the message taken last, the one with zero words. Had bytes been
    // copied, its first word would not be 0.
    EXPECT_EQ(zero->parameters[0].getInt(), 0);
    EXPECT_EQ(zero->party, -1) << "made on this machine";
    // A block from the network keeps the party that sent it, copies too.
    ASSERT_TRUE(m()->injectMessageBlock(Handle(), a->getHandle(), 3, fw->tickCount + 1, block, 12, 3, 5));
    Message* stamped = nullptr;
    for (Message* x = a->getMessages(); x; x = x->next)
        if (x->party == 5)
            stamped = x;
    ASSERT_NE(stamped, nullptr);
    EXPECT_EQ(Message(*stamped).party, 5);

    struct EventCase {
        const char* what;
        int id;
        int bytes;
        bool taken;
    } events[] = {
        {"exact", 3, 12, true},         {"short", 3, 8, false},      {"bad id", 81, 12, false},
        {"negative id", -1, 12, false}, {"big id", 5000, 12, false}, {"too long", 4, 601, false},
        {"empty", 4, 0, true},
    };
    for (const EventCase& c : events) {
        // The events are stamped with the current tick, so the polls below find them without an
        // advance.
        EXPECT_EQ(m()->injectEventBlock(c.id, block, c.bytes, fw->tickCount), c.taken) << c.what;
    }
    EXPECT_EQ(m()->pollEvent(3), 1);
    // The third word is made of the bytes 9, 10, 11 and 12 with the lowest first, which reads as
    // 0x0c0b0a09. The word after it lies beyond the 12 bytes and stays 0.
    EXPECT_EQ(m()->getEventCollection()[0]->parameters[2].getInt(), 0x0c0b0a09);
    EXPECT_EQ(m()->getEventCollection()[0]->parameters[3].getInt(), 0);
    EXPECT_EQ(m()->pollEvent(4), 1);
    EXPECT_EQ(m()->getEventCollection()[0]->parameters[0].getInt(), 0);
    Messenger::eventDataSize = nullptr;
}

TEST_F(MessengerTest, MessageTextFormAndNames) {
    int32_t words[Message::NUM_PARAMETERS] = {};
    words[0] = -5;
    // Setting the very last word makes sure that all 150 are written and read.
    words[149] = 77;
    Message msg(Handle(3, 42), 3, 120, words, 0);
    msg.tag = 7;
    char line[Message::SAVE_SIZE];
    msg.save(line);
    // Searching backwards from position 0 tests for a prefix: sender id, type name, tick, tag,
    // word count and then the words.
    EXPECT_EQ(std::string(line).rfind("42  MSG_Order  120  7   150  -5 ", 0), 0u);
    Message back(line);
    EXPECT_EQ(back.sender.getId(), 42);
    // The text carries the sender's id but not its slot index, so the index comes back as -1.
    EXPECT_EQ(back.sender.getIndex(), -1);
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.tickNo, 120);
    EXPECT_EQ(back.tag, 7);
    EXPECT_EQ(std::memcmp(back.parameters, msg.parameters, sizeof msg.parameters), 0);
    EXPECT_STREQ(msg.toString(), "(sender (3, 42), type MSG_Order, tickNo 120, tag 7)");
    EXPECT_EQ(back.party, -1);
    msg.party = 4; // a network order keeps its party
    msg.save(line);
    EXPECT_EQ(Message(line).party, 4);

    struct Name {
        int type;
        const char* name;
    } names[] = {{0, "MSG_Collision"}, {45, "MSG_DUMMY"}, {48, "MSG_HelpNear"}, {49, "MSG_DismissHelp"},
                 {46, nullptr},        {-1, nullptr},     {50, nullptr}};
    // Numbers outside the table and the gap at 46 have no name and answer null; a named type must
    // also be found again by its name.
    for (const Name& n : names) {
        if (n.name) {
            EXPECT_STREQ(Message::getTypeName(n.type), n.name);
            EXPECT_EQ(Message::findType(n.name), n.type);
        } else {
            EXPECT_EQ(Message::getTypeName(n.type), nullptr) << n.type;
        }
    }
    EXPECT_EQ(Message::findType("msg_order"), 3);
    // A type without a name is written and read as its number.
    Message odd(Handle(0, 1), 47, 3, nullptr, 0);
    odd.save(line);
    EXPECT_EQ(Message(line).type, 47);
    // A line that stops early or claims too many words stays in bounds.
    Message shortLine("5  MSG_Die  9");
    EXPECT_EQ(shortLine.type, 1);
    EXPECT_EQ(shortLine.tickNo, 9);
    Message many("5 MSG_Die 9 0 100000 1 2 3");
    // The line claims 100000 words but holds three. Those three are read and the rest stay 0.
    EXPECT_EQ(many.parameters[2].getInt(), 3);
    EXPECT_EQ(many.parameters[3].getInt(), 0);
}

TEST(OrderReplay, RecordsWithTheirTickInOrderAndBounded) {
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    Framework fw("../data/Demo.cfg");
    // There is room for three orders. The refused counts 151 and -1 below take up none of it, so
    // the third valid order still fits and the fourth does not.
    OrderReplay r(3);
    EXPECT_EQ(r.rewind(), nullptr);
    r.clear();
    EXPECT_EQ(r.rewind(), nullptr);
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    for (int i = 0; i < Message::NUM_PARAMETERS; ++i)
        words[i].setInt(i + 1);
    // store is not given the current tick; it takes it from the framework, so each record says 100
    // although 104 is passed as the due tick.
    fw.tickCount = 100;
    EXPECT_TRUE(r.store(Handle(), Handle(1, 2), 3, 104, words, 2));
    EXPECT_TRUE(r.store(Handle(), Handle(1, 3), 4, 104, words, 150, 2));
    EXPECT_FALSE(r.store(Handle(), Handle(1, 3), 4, 104, words, 151));
    EXPECT_FALSE(r.store(Handle(), Handle(1, 3), 4, 104, words, -1));
    EXPECT_TRUE(r.store(Handle(), Handle(1, 4), 3, 104, nullptr, 0));
    EXPECT_FALSE(r.store(Handle(), Handle(1, 5), 3, 104, words, 1));
    OrderReplay::Data* d = r.rewind();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->tickNo, 100);
    EXPECT_EQ(d->receiver.getId(), 2);
    EXPECT_EQ(d->parameters[1].getInt(), 2);
    // Two words were stored, so the third reads 0 and not the 3 in the caller's array.
    EXPECT_EQ(d->parameters[2].getInt(), 0);
    ASSERT_NE(d->next(), nullptr);
    EXPECT_EQ(d->next()->receiver.getId(), 3);
    EXPECT_EQ(d->next()->parameters[149].getInt(), 150);
    EXPECT_EQ(d->party, -1);
    EXPECT_EQ(d->next()->party, 2) << "the sender's party is kept";
    EXPECT_EQ(d->next()->next()->next(), nullptr);
    r.clear();
    EXPECT_EQ(r.rewind(), nullptr);
    // After clear the full replay takes orders again.
    EXPECT_TRUE(r.store(Handle(), Handle(1, 2), 3, 104, words, 2));
}
