// The chat lobby against the stack: three players in the game's rooms,
// messages, user lists, global keys, nick refusals and the start signal.
#include "OnlineFixture.h"

#include "platform/XmppLink.h"

#include <algorithm>
#include <functional>
#include <memory>

using onlinetest::freshEmail;
using onlinetest::OnlineTest;

namespace {

// One player's wrapper recording the chat events as text lines.
class ChatSpy : public OfflineGameSPY {
public:
    // Static, so the constructor can call it while the base class is still being built. Each
    // ChatSpy binds to this one loopback address, which is why the start signal test expects it as
    // the host's address and as " local".
    static Settings transport() {
        Settings s;
        s.bindAddress = "127.76.0.1";
        return s;
    }
    explicit ChatSpy(const std::string& game)
        : OfflineGameSPY(game.c_str(), "secret", 0, 1, "1.0.0", 1318, transport()) {}
    void idle(int) override { Think(); }
    void onChatConnected(inetres_t r) override { add("connected " + std::to_string(r)); }
    void onChatDisconnected(const char* reason) override { add(std::string("disconnected ") + reason); }
    void onRoomEntered(const char* room) override { add(std::string("entered ") + room); }
    void onRoomLeft(const char* room) override { add(std::string("left ") + room); }
    void onUserJoined(const char* room, const char* nick) override {
        add(std::string("joined ") + room + " " + nick);
    }
    // The line ends with the reason, and the last argument is dropped. Tests that do not fix the
    // reason look for the line with hasPrefix instead of has.
    void onUserLeft(const char* room, const char* nick, const char* reason, const char*) override {
        add(std::string("parted ") + room + " " + nick + " " + reason);
    }
    // A null room marks a private message and is written as "-", so ann's whisper to bob becomes
    // "msg - ann psst" and cannot be mistaken for a room line.
    void onChatMessage(const char* room, const char* nick, const char* text) override {
        add(std::string("msg ") + (room ? room : "-") + " " + nick + " " + text);
    }
    void onChatAction(const char* room, const char* nick, const char* text) override {
        add(std::string("action ") + (room ? room : "-") + " " + nick + " " + text);
    }
    // The line is "users", the result code, the room and then the nicks in the order they were
    // delivered. Tests compare the whole line, so "users 0 <room> ann bob" fails if a nick is
    // missing, extra or out of order.
    void onUserList(inetres_t r, const char* room, const std::vector<std::string>& nicks) override {
        std::string line = "users " + std::to_string(r) + " " + room;
        for (const std::string& n : nicks)
            line += " " + n;
        add(line);
    }
    void onGlobalKeyChanged(const char* nick, const char* key, const char* value) override {
        add(std::string("key ") + nick + " " + key + "=" + value);
    }
    // Without a server the address is written as "none". The word " local" is added only when
    // there is a server and it reports itself as being on the local network.
    void onGameStarted(const char* message, GameServer* server) override {
        add(std::string("started ") + message + " " + (server ? server->getPublicAddress() : "none") +
            (server && server->isLocalLAN() ? " local" : ""));
    }
    void add(const std::string& line) { events.push_back(line); }
    bool has(const std::string& line) const {
        return std::find(events.begin(), events.end(), line) != events.end();
    }
    // rfind with position 0 can match only at the start of the line, so this is a "starts with"
    // test and not a search inside the line.
    bool hasPrefix(const std::string& start) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.rfind(start, 0) == 0; });
    }
    std::vector<std::string> events;
};

class OnlineChat : public OnlineTest {
protected:
    // The name is "vx", the process id and the test's name, all in lower case. Lower case matters
    // because holdNick puts it into a room address as it stands, and has() compares room names
    // letter by letter. The cast keeps tolower within the range it is defined for.
    void SetUp() override {
        OnlineTest::SetUp();
        // Rooms of their own: tests run side by side on one server.
        game =
            "vx" + std::to_string(getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : game)
            c = char(std::tolower((unsigned char)c));
    }
    // Creating the account is finished on return, but the chat connect is only begun: callers must
    // pump until isChatConnected() or a first event. The reference stays valid when more players
    // are added, since the vector moves its pointers and not the spies.
    ChatSpy& player(const std::string& nick) {
        spies.push_back(std::make_unique<ChatSpy>(game));
        ChatSpy& s = *spies.back();
        const std::string email = freshEmail(nick.c_str());
        EXPECT_EQ(s.inetCreateAccount(email.c_str(), "pw", nick.c_str()), IRES_OK);
        s.inetChatConnect(email.c_str(), "pw", nick.c_str());
        return s;
    }
    // Pumps every player until done (a bound on passes, not on time).
    bool pumpUntil(const std::function<bool()>& done) {
        // The condition is tested before each pass, so one that already holds costs nothing, and
        // once more after the last pass. With 2 ms of sleep a pass, 5000 passes give up after ten
        // seconds at the earliest.
        for (int i = 0; i < 5000; ++i) {
            if (done())
                return true;
            for (auto& s : spies)
                s->Think();
            // The bare links have no Think of their own. Without this poll their logins and room
            // entries would not move on, and holdNick would wait in vain.
            for (auto& h : holders)
                h->poll();
            usleep(2000);
        }
        return done();
    }
    // A bare connection holding a nick in the title room.
    void holdNick(const std::string& nick,
                  const std::vector<std::pair<std::string, std::string>>& keys = {}) {
        // The ASSERT macros below return from this function only; the calling test carries on
        // after a failure here. The link logs in to the anonymous domain with an empty password,
        // so no account is needed to occupy a nick.
        const ServiceSettings s = ServiceSettings::fromConfiguration();
        holders.push_back(platform::XmppLink::login(s.xmppHost, s.xmppPort, s.anonymousDomain(), ""));
        platform::XmppLink& h = *holders.back();
        ASSERT_TRUE(pumpUntil([&h] { return h.state() != platform::XmppLink::CONNECTING; }));
        ASSERT_EQ(h.state(), platform::XmppLink::ONLINE);
        // Asked for before the join goes out, so that the room's answer is among the stanzas read
        // below.
        h.collectStanzas("urn:vextral:chat");
        platform::XmppLink::Stanza p;
        p.presence = true;
        p.join = true;
        p.payload = "keys";
        p.pairs = keys;
        // This is the address of the room that players call "#GSP!" plus the game, written without
        // the "#" and in lower case. The part after the slash is the nick being occupied.
        p.to = "gsp!" + game + "@rooms." + s.domain + "/" + nick;
        h.send(p, "urn:vextral:chat");
        // Our own presence comes back once the room has us.
        bool in = false;
        // A presence with an empty type whose sender ends in the nick counts as the room's
        // confirmation. The size test comes first because the subtraction in compare would wrap
        // around for a sender shorter than the nick.
        ASSERT_TRUE(pumpUntil([&] {
            for (const auto& st : h.takeStanzas())
                in = in || (st.presence && st.type.empty() && st.from.size() > nick.size() &&
                            st.from.compare(st.from.size() - nick.size(), nick.size(), nick) == 0);
            return in;
        }));
    }
    std::string game;
    std::vector<std::unique_ptr<ChatSpy>> spies;
    // A link holds its nick only as long as it lives here. Clearing the vector is how a test makes
    // these players leave.
    std::vector<std::unique_ptr<platform::XmppLink>> holders;
};

} // namespace

TEST_F(OnlineChat, ThreePlayersTalkInTheRoomsAndToEachOther) {
    ChatSpy& a = player("ann");
    ChatSpy& b = player("bob");
    ChatSpy& c = player("cy");
    ASSERT_TRUE(pumpUntil([&] { return a.isChatConnected() && b.isChatConnected() && c.isChatConnected(); }));
    EXPECT_TRUE(a.has("connected 0"));
    const std::string title = "#GSP!" + game;
    const std::string group = title + "!game";
    for (ChatSpy* s : {&a, &b, &c})
        s->inetChatJoin(title.c_str());
    ASSERT_TRUE(pumpUntil(
        [&] { return a.has("entered " + title) && b.has("entered " + title) && c.has("entered " + title); }));

    // Everyone sees everyone before the talking starts.
    ASSERT_TRUE(pumpUntil([&] {
        // A list can be answered before all three have been noticed, so every round throws away
        // the old lines and asks again. The twenty short passes give the answers time to arrive
        // within the round. Clearing also removes the "entered" lines, so nothing after this may
        // rely on them.
        for (ChatSpy* s : {&a, &b, &c}) {
            s->events.clear();
            s->inetChatListUsers(title.c_str());
        }
        for (int i = 0; i < 20; ++i) {
            for (auto& s : spies)
                s->Think();
            usleep(1000);
        }
        return a.has("users 0 " + title + " ann bob cy") && b.has("users 0 " + title + " ann bob cy") &&
               c.has("users 0 " + title + " ann bob cy");
    }));
    // A room with a null nick addresses everyone in the room; a null room with a nick addresses
    // that one player.
    a.inetChatSendMsg(title.c_str(), nullptr, "hello all");
    a.inetChatSendAction(title.c_str(), nullptr, "waves");
    a.inetChatSendMsg(nullptr, "bob", "psst");
    ASSERT_TRUE(pumpUntil([&] {
        return b.has("msg " + title + " ann hello all") && c.has("msg " + title + " ann hello all") &&
               b.has("action " + title + " ann waves") && b.has("msg - ann psst");
    }));
    EXPECT_FALSE(c.has("msg - ann psst")) << "a private message reaches its player only";

    // A room name in other letters names the same room; other "#" names none.
    EXPECT_EQ(a.chatRoomKind("#gsp!VEXTRAL!GAME"), -1) << "another game's room";
    std::string upperGroup = group;
    for (char& ch : upperGroup)
        ch = char(std::toupper((unsigned char)ch));
    EXPECT_EQ(a.chatRoomKind(upperGroup.c_str()), 1);
    // ann joins by the upper case name and bob by the lower case one. Both must be told of the
    // same room in the lower case spelling, which shows that the reported name does not depend on
    // how it was typed.
    a.inetChatJoin(upperGroup.c_str());
    b.inetChatJoin(group.c_str());
    ASSERT_TRUE(pumpUntil([&] { return a.has("entered " + group) && b.has("entered " + group); }));
    // The list is what a has heard of the room: b's arrival can reach a
    // after b's own entry, so a asks until it has.
    ASSERT_TRUE(pumpUntil([&] {
        a.events.clear();
        a.inetChatListUsers(title.c_str());
        a.inetChatListUsers(group.c_str());
        for (int i = 0; i < 20; ++i) {
            for (auto& s : spies)
                s->Think();
            usleep(1000);
        }
        return a.has("users 0 " + title + " ann bob cy") && a.has("users 0 " + group + " ann bob");
    }));

    c.inetChatPart(title.c_str(), "bye");
    ASSERT_TRUE(pumpUntil([&] { return a.has("parted " + title + " cy bye") && c.has("left " + title); }));
    c.inetChatSendMsg(title.c_str(), nullptr, "not in the room");
    c.inetChatSendRaw("QUIT");
    // Sent after cy's message from outside the room. Its arrival at bob limits the wait before the
    // absence of cy's line is checked.
    a.inetChatSendMsg(title.c_str(), nullptr, "after");
    ASSERT_TRUE(pumpUntil([&] { return b.has("msg " + title + " ann after"); }));
    EXPECT_FALSE(a.has("msg " + title + " cy not in the room"));

    a.inetChatDisconnect();
    // The disconnect is reported within the call itself, so no pumping is needed here. bob hears
    // of it through the server and has to be pumped.
    EXPECT_TRUE(a.has("disconnected user disconnect"));
    EXPECT_FALSE(a.isChatConnected());
    EXPECT_TRUE(pumpUntil([&] { return b.hasPrefix("parted " + title + " ann"); }));
}

TEST_F(OnlineChat, WatchedGlobalKeysArriveAndAreReadInKeyOrder) {
    ChatSpy& a = player("kay");
    ChatSpy& b = player("lee");
    ASSERT_TRUE(pumpUntil([&] { return a.isChatConnected() && b.isChatConnected(); }));
    const std::string title = "#GSP!" + game;
    const char* watch[] = {"b_status", "a_rank", "c_flag"};
    // The watch is set before kay publishes anything. The names are deliberately unsorted here and
    // in the call below, so the sorted order read back cannot come from either list.
    b.inetWatchGlobalKeys(watch, 3);
    const char* keys[] = {"c_flag", "a_rank", "b_status", "unwatched"};
    const char* values[] = {"3", "1", "away", "x"};
    a.inetSetGlobalKeys(keys, values, 4);
    ASSERT_TRUE(pumpUntil([&] { return b.has("key kay b_status=away") && b.has("key kay c_flag=3"); }));
    // "unwatched" was set in the same call as the keys that have arrived, so its absence is not
    // just a matter of waiting longer.
    EXPECT_FALSE(b.has("key kay unwatched=x"));

    const char* gotKeys[2];
    const char* gotValues[2];
    // Three watched keys are known but there is room for two. In key order these are a_rank and
    // b_status, c_flag is left out, and the result is the number written. An unknown nick gives 0.
    ASSERT_EQ(b.inetGetGlobalKeys("kay", gotKeys, gotValues, 2), 2);
    EXPECT_STREQ(gotKeys[0], "a_rank");
    EXPECT_STREQ(gotValues[0], "1");
    EXPECT_STREQ(gotKeys[1], "b_status");
    EXPECT_EQ(b.inetGetGlobalKeys("nobody", gotKeys, gotValues, 2), 0);

    // A change is reported once; an unchanged value again is not.
    const char* change[] = {"b_status"};
    const char* now[] = {"playing"};
    a.inetSetGlobalKeys(change, now, 1);
    ASSERT_TRUE(pumpUntil([&] { return b.has("key kay b_status=playing"); }));
    // Changing b_status from "away" to "playing" must not report a_rank a second time, so its line
    // is still there exactly once.
    EXPECT_EQ(std::count(b.events.begin(), b.events.end(), "key kay a_rank=1"), 1);

    // The keys of a player who left are forgotten.
    a.inetChatDisconnect();
    ASSERT_TRUE(pumpUntil([&] { return b.inetGetGlobalKeys("kay", gotKeys, gotValues, 2) == 0; }));
}

TEST_F(OnlineChat, ANickInUseIsRetriedUpToTheEleventhRefusal) {
    // Nine holders: "dup" and "dup_1" .. "dup_8".
    holdNick("dup");
    for (int i = 1; i <= 8; ++i)
        holdNick("dup_" + std::to_string(i));
    // The nine held names cost this player nine refusals: "dup", then "dup_1" to "dup_8". The
    // tenth try, "dup_9", is free. The player must stay connected, because the second half counts
    // on "dup_9" being taken.
    ChatSpy& a = player("dup");
    ASSERT_TRUE(pumpUntil([&] { return !a.events.empty(); }));
    EXPECT_EQ(a.events[0], "connected 0");
    EXPECT_STREQ(a.chatNick(), "dup_9");

    holdNick("dup_10");
    // Now "dup" and "dup_1" to "dup_10" are all taken, "dup_9" by the first player. That makes
    // eleven refusals, and the connect ends with the nick error instead of trying "dup_11".
    ChatSpy& b = player("dup");
    ASSERT_TRUE(pumpUntil([&] { return !b.events.empty(); }));
    EXPECT_EQ(b.events[0], "connected " + std::to_string(IRES_CHAT_NICK)) << "the eleventh refusal";
    EXPECT_FALSE(b.isChatConnected());
}

TEST_F(OnlineChat, TheStagingRoomsStartSignalReachesTheOthers) {
    ChatSpy& host = player("hoster");
    ChatSpy& guest = player("guest");
    ASSERT_TRUE(pumpUntil([&] { return host.isChatConnected() && guest.isChatConnected(); }));
    const std::string staging = "#GSP!" + game + "!game!staging";
    host.inetChatJoin(staging.c_str());
    guest.inetChatJoin(staging.c_str());
    ASSERT_TRUE(pumpUntil([&] { return host.has("entered " + staging) && guest.has("entered " + staging); }));
    // The signal names no room: it goes to the staging room both have entered. The guest gets the
    // text and a server at the host's address, while the host gets no start event for its own
    // signal.
    host.inetGameStartSignal("go now");
    // Both run on one machine: the host's address is the guest's own.
    ASSERT_TRUE(pumpUntil([&] { return guest.has("started go now 127.76.0.1 local"); }));
    EXPECT_FALSE(host.hasPrefix("started"));
}

TEST_F(OnlineChat, AWrongPasswordEndsTheConnectWithItsCode) {
    // Built by hand because player() connects with the same password it registers, and here the
    // two must differ.
    spies.push_back(std::make_unique<ChatSpy>(game));
    ChatSpy& a = *spies.back();
    const std::string email = freshEmail("pat");
    ASSERT_EQ(a.inetCreateAccount(email.c_str(), "right", "pat"), IRES_OK);
    a.inetChatConnect(email.c_str(), "wrong", "pat");
    ASSERT_TRUE(pumpUntil([&] { return !a.events.empty(); }));
    EXPECT_EQ(a.events[0], "connected " + std::to_string(IRES_WRONG_PASSWORD));
    // Operations without a connection do nothing.
    a.inetChatJoin(("#GSP!" + game).c_str());
    a.inetChatListUsers(("#GSP!" + game).c_str());
    // Only the failed connect is on record: neither the join nor the list request added a line of
    // its own.
    EXPECT_EQ(a.events.size(), 1u);
}

TEST_F(OnlineChat, OtherPlayersKeysAreBoundAndGoWithThem) {
    ChatSpy& b = player("keeper");
    ASSERT_TRUE(pumpUntil([&] { return b.isChatConnected(); }));
    const char* watch[] = {"big", "ok"};
    b.inetWatchGlobalKeys(watch, 2);
    // Sent over a bare link, so the keys do not pass through a ChatSpy on the sending side and the
    // limit is tested where they are received. Of the three, "big" is too long and "other" is not
    // watched, which leaves one.
    holdNick("flooder", {{"big", std::string(1000, 'x')}, {"ok", "1"}, {"other", "2"}});
    // All three keys travel in one presence. Once "ok" is reported, the others have arrived too
    // and the count below is final.
    ASSERT_TRUE(pumpUntil([&] { return b.has("key flooder ok=1"); }));
    const char* keys[4];
    const char* values[4];
    EXPECT_EQ(b.inetGetGlobalKeys("flooder", keys, values, 4), 1)
        << "an overlong value and unwatched keys are not kept";
    holders.clear();
    ASSERT_TRUE(pumpUntil([&] { return b.inetGetGlobalKeys("flooder", keys, values, 4) == 0; }));
}

TEST(ChatRooms, NamesResolveToRoomKindsWithoutRegardToCase) {
    OfflineGameSPY spy("vextral", "secret", 0, 1, "1.0.0", 1318, ChatSpy::transport());
    // 0, 1 and 2 are the title, game and staging rooms. -1 stands for null or a "#" name that is
    // not one of this game's rooms, and -2 for a name without "#", such as a nick.
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {nullptr, -1},
        {"ann", -2},
        {"#GSP!vextral", 0},
        {"#gsp!VEXTRAL", 0},
        {"#GSP!vextral!game", 1},
        {"#Gsp!Vextral!Game!Staging", 2},
        {"#GSP!other", -1},
        {"#", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spy.chatRoomKind(c.name), c.kind) << (c.name ? c.name : "null");
    EXPECT_STREQ(spy.chatRoomName(2), "#GSP!vextral!game!staging");
    // A kind outside the known rooms gives a fixed text and not null, so the result can be used as
    // a string.
    EXPECT_STREQ(spy.chatRoomName(7), "#unknown");
    // Without a service nothing connects and nothing is reported.
    spy.inetChatJoin("#GSP!vextral");
    EXPECT_FALSE(spy.isChatConnected());
}

TEST(ChatRooms, RefusedNicksAreRetriedWithACountOrCut) {
    GameSPY::Internal::ChatClient chat;
    chat.nick = "pilot";
    EXPECT_EQ(chat.nextNick(1, ""), "pilot_1");
    EXPECT_EQ(chat.nextNick(1, ""), "pilot_2");
    // With code 6 the suggested nick is taken over, cut to 18 characters, and characters such as
    // the space and "@" become "_". These two calls do not use up the count of numbered tries.
    EXPECT_EQ(chat.nextNick(6, "a_very_long_nick_of_thirty_chars"), "a_very_long_nick_o");
    EXPECT_EQ(chat.nextNick(6, "bad nick@x"), "bad_nick_x");
    // Two numbered nicks were handed out above and eight more follow here, which makes ten. The
    // next call is the eleventh refusal, and its empty result means giving up.
    for (int i = 3; i <= 10; ++i)
        EXPECT_FALSE(chat.nextNick(1, "").empty());
    EXPECT_TRUE(chat.nextNick(1, "").empty()) << "the eleventh refusal";
}
