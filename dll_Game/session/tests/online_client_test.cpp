// The game's online client: what a hosted game reports, local games found by
// its discovery thread on 127.73.40.N (the search delay on the test clock,
// the kinds and their filters, hostile reports cut to their fields), joining
// players refused or handed to the relay, the online profile and the
// service's events for the screens.
#include "FlowFixture.h"

#include "LuaChecks.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/Timer.h"
#include "lua/LuaScript.h"
#include "interface/MGuiInfoCollector.h"
#include "session/lua/GameLua.h"
#include "framework/Framework.h"
#include "flow/EngineLuaFunctions.h"
#include "lua/EventReactor.h"
#include "net/Channel.h"
#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/Participant.h"
#include "net/Session.h"
#include "net/ServerSession.h"
#include "net/tests/NetFixture.h"
#include "session/GameSpyClient.h"
#include "core/ParticipantInfo.h"

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The discovery thread reads the clock too.
std::atomic<int64_t> clockCount{0};
// The clock is installed at 1000000 counts a second, so adding 3100000 to the count moves time on
// by 3.1 s. It stands still between such steps, however long a test polls.
int64_t testClock() {
    return clockCount.load();
}

// One line per event delivered, in order of delivery. Tests clear it to tell a new event from an
// earlier one.
std::vector<std::string> seen;
// A line in seen shows a table argument only as the word "table", so the value itself is kept
// here. Each further table replaces it: only the last one delivered can be looked into.
EventData lastTable;
// Serves every name in EVENTS: the pointer given at registration comes back as name and starts the
// line. onChatConnected(7), for example, gives "inet_chat_connected|7".
void record(const std::vector<EventData>& args, void* name) {
    std::string line = static_cast<const char*>(name);
    for (const EventData& a : args) {
        // An argument of type NONE leaves no trace, not even its separator. An empty text does
        // leave one, which is how a null channel shows as "inet_chat_msg||ilse|hi".
        if (a.getType() == EventData::NONE)
            continue;
        line += "|";
        if (a.getType() == EventData::TABLE)
            lastTable = a;
        if (a.getType() == EventData::STRING)
            line += static_cast<const char*>(a);
        else if (a.getType() == EventData::NUMBER)
            line += std::to_string(int(a));
        else if (a.getType() == EventData::TABLE)
            line += "table";
    }
    seen.push_back(line);
}

// SetUp and TearDown walk the same list, so each handler registered is taken out again. The
// strings also serve as the handlers' user pointers and must outlive the registration, which
// literals do.
const char* const EVENTS[] = {
    "serverlist_updated",        "inet_global_key_changed",  "inet_pm_disconnected", "inet_chat_msg",
    "inet_chat_action",          "inet_chat_notice",         "inet_chat_connected",  "inet_chat_disconnected",
    "inet_chat_channel_entered", "inet_chat_channel_parted", "inet_chat_userlist",   "inet_chat_userjoined",
    "inet_chat_userparted",      "inet_automatch_client",    "inet_automatch_host",  "inet_automatch_failed",
    "nat_detection_completed"};

class OnlineClient : public FlowTest {
protected:
    // The network check comes first and leaves SetUp when the test can't run, before anything has
    // been set up. TearDown makes the same check, since it runs for a skipped test too.
    void SetUp() override {
        VX_NEED_PRIVATE_NETWORK();
        FlowTest::SetUp();
        // Set before the clock is installed, so that no reading starts from the count an earlier
        // test ended with.
        clockCount = 1000000;
        Timer::setTestClock(testClock, 1000000);
        seen.clear();
        for (const char* e : EVENTS)
            gEventReactor.registerHandler(e, record, const_cast<char*>(e));
    }
    void TearDown() override {
        if (!testsupport::inPrivateNetwork())
            return;
        // The client goes first: it uses the game, and its discovery thread reads the clock, and
        // both are taken away below.
        client.reset();
        for (const char* e : EVENTS)
            gEventReactor.unregisterHandler(e, record);
        gEventReactor.ClearAll();
        // Takes the test clock out again, or later tests would run on a clock that stands still.
        Timer::setTestClock(nullptr, 0);
        FlowTest::TearDown();
    }
    // Builds the client directly, without the game's own start-up, and binds it to the address.
    // Each test uses addresses of its own, so that one test's hosts don't turn up in another's
    // list.
    void makeClient(const char* address) {
        client = std::make_unique<GameSpyClient>(game, nettest::TestSpy::settingsFor(address));
    }
    // Asks the client for one key as a remote query would and returns the text it wrote. A key it
    // has nothing to say about leaves the text empty.
    std::string reported(int key) {
        std::string out;
        GameSPY::QueryBuffer buffer(&out);
        client->reportServerKey(key, &buffer);
        return out;
    }
    // Pumps the client and the hosts until done holds, at most polls passes.
    bool pump(const std::vector<GameSPY*>& hosts, const std::function<bool()>& done, int polls = 2000) {
        // Hosts and client share this thread, so each pass has to give every one of them its turn;
        // a host left out would not answer.
        for (int i = 0; i < polls; ++i) {
            for (GameSPY* h : hosts)
                h->Think();
            client->Think();
            // Events are only queued when they are posted. Without this call the handlers would
            // not run and seen would stay empty, so it comes before done is asked.
            gEventReactor.ExecuteAll();
            if (done())
                return true;
            // Real time for the sockets and the discovery thread. The test clock does not move
            // with it, so polling alone never uses up a search delay.
            platform::sleepMillis(1);
        }
        // One last look, since something may have arrived during the final sleep.
        return done();
    }
    // The client's list as a map by address key, cut down to keys that begin with prefix. The
    // client must also report success in giving the list, even when the list is empty.
    std::map<std::string, GameFlow::GameServerInfo> listed(const char* prefix) {
        std::list<GameFlow::GameServerInfo> list;
        EXPECT_TRUE(client->getListOfGameServers(list));
        std::map<std::string, GameFlow::GameServerInfo> out;
        // Other machines of the loopback network may answer too.
        for (const GameFlow::GameServerInfo& i : list)
            if (std::string(i.addressKey).rfind(prefix, 0) == 0)
                out[i.addressKey] = i;
        return out;
    }
    // Empty in the OnlineLobby tests, which use the client that the game itself owns.
    std::unique_ptr<GameSpyClient> client;
};

} // namespace

// Fills the host settings, then asks for the keys one by one. Player, team and place counts are
// compared with what the game says at that moment, so the test does not depend on the fixture's
// world.
TEST_F(OnlineClient, ReportsTheHostedGame) {
    makeClient("127.73.41.1");
    HostSettings& h = *game->getHostSettings();
    std::strcpy(h.sessionName, "Ilse's game");
    std::strcpy(h.worldName, "first");
    h.worldVersion = 3;
    std::strcpy(h.sessionId, "0C293A5B7D1234");
    const std::map<int, std::string> expected = {
        {1, "Ilse's game"},
        {3, game->getBuildNumber()},
        {5, "first"},
        {6, "lan"},
        {8, std::to_string(game->countPlayers())},
        {9, std::to_string(game->countTeams())},
        {10, std::to_string(game->GetWorldMaxPlayers())},
        {11, "openwaiting"},
        {19, "0"},
        {51, "3"},
        {52, "0C293A5B7D1234"},
        {2, ""},
        {53, ""},
    };
    for (const auto& e : expected)
        EXPECT_EQ(reported(e.first), e.second) << "key " << e.first;

    // The game mode follows the flow, and the backup host of a running match
    // reports a migration.
    const struct {
        int state;
        // Makes a difference to the mode in PLAY: the same state gives "closedplaying" without it
        // and "migration" with it.
        bool backup;
        const char* mode;
    } modes[] = {{GameFlow::LOADING, false, "closedwaiting"},
                 {GameFlow::PLAY, false, "closedplaying"},
                 {GameFlow::PLAY, true, "migration"},
                 {GameFlow::REPLAY, false, "closedreplay"},
                 {GameFlow::SOUNDREPLAY, false, "closedsoundreplay"},
                 {9, false, "closed"}};
    // A session without a link, there only to carry isBackupHost.
    ClientSession session(int(sizeof(HostSettings)), 0, 80, false, nullptr, nullptr, nullptr);
    Framework::framework->session = &session;
    for (const auto& m : modes) {
        game->gameState = m.state;
        session.isBackupHost = m.backup;
        EXPECT_EQ(reported(11), m.mode) << m.state;
    }
    // The session is a local object. The framework must let go of it before the test returns, or
    // TearDown would find a pointer to a destroyed session.
    Framework::framework->session = nullptr;
    // The last row left state 9 behind, which is none of the named states used here; the game goes
    // back to the menu for the checks and the tear-down that follow.
    game->gameState = GameFlow::MENU;
    game->hostedParams.setPassword("pw");
    // The same key gave "0" above, while no password was set. Only the fact that there is one is
    // reported, not its text.
    EXPECT_EQ(reported(19), "1");

    std::vector<int> keys;
    GameSPY::KeyBuffer list(&keys);
    client->reportKeyList(0, &list);
    // The order counts as well as the content. Keys 2 and 53, which gave empty values above, are
    // not offered.
    EXPECT_EQ(keys, (std::vector<int>{52, 1, 3, 5, 51, 11, 6, 10, 8, 9, 19}));
    // The buffer still writes into the same vector, so the size staying at 11 shows that kind 1
    // adds no keys of its own.
    client->reportKeyList(1, &list);
    EXPECT_EQ(keys.size(), 11u);
    // The team count is not among the keys a search asks for, which is why a found game shows
    // numTeams 0 in the next test.
    EXPECT_EQ(client->getDiscoveryKeys(), std::string("\x01\x34\x06\x0b\x03\x13\x05\x33\x08\x0a"));
    EXPECT_EQ(client->reportCount(1), game->countPlayers());
    EXPECT_EQ(client->reportCount(2), game->countTeams());
    // Kind 1 counts players and kind 2 teams; kind 0 has nothing to count.
    EXPECT_EQ(client->reportCount(0), 0);
    EXPECT_EQ(GameSPY::keyName(52), "sessionid");
    EXPECT_EQ(GameSPY::keyName(51), "mapversion");
}

// Two hosts answer on the loopback network, one open with oversized and malformed values, one in
// migration. The test clock decides when a search starts, so the delay is checked without waiting
// for it.
TEST_F(OnlineClient, FindsLocalGamesAfterTheSearchDelayOfTheKindAskedFor) {
    makeClient("127.73.40.9");
    // Far longer than the 63 characters that the record's host name can hold.
    const std::string longName(200, 'n');
    nettest::TestSpy open("127.73.40.1"), migrating("127.73.40.2");
    open.keys = {{1, longName}, {3, "build 7"},      {5, ""},   {6, "lan"},  {8, "99999999999"}, {9, "3"},
                 {10, "-2"},    {11, "openwaiting"}, {19, "1"}, {51, "12x"}, {52, "s1"}};
    // Answers the same search as the open host but must stay out of its result: games in migration
    // are listed only when asked for.
    migrating.keys = {{1, "the match"}, {6, "lan"}, {11, "migration"}, {52, "s2"}};
    ASSERT_EQ(open.registerGame(false), IRES_OK);
    ASSERT_EQ(migrating.registerGame(false), IRES_OK);
    const std::vector<GameSPY*> hosts = {&open, &migrating};
    // The form of a list key: two addresses, here the same one twice, then the port.
    const std::string openKey = "127.73.40.1-127.73.40.1:7000";
    const std::string migratingKey = "127.73.40.2-127.73.40.2:7000";

    // Nothing is searched for until 3 s after the request.
    client->searchForGames(SFG_LAN);
    // Some 200 ms of polling with the clock standing still: no event may come, however long the
    // passes take in real time.
    EXPECT_FALSE(pump(
        hosts, [] { return !seen.empty(); }, 200));
    // Just past the 3 s delay, so the search becomes due on the next passes.
    clockCount += 3100000;
    // The event is posted after the list is published.
    ASSERT_TRUE(pump(hosts, [&] { return listed("127.73.40.").count(openKey) == 1 && !seen.empty(); }));
    EXPECT_EQ(seen.front(), "serverlist_updated");
    auto found = listed("127.73.40.");
    EXPECT_EQ(found.count(migratingKey), 0u);
    // A reference into found, which is filled anew further down. It must not be read after that.
    const GameFlow::GameServerInfo& g = found[openKey];
    // 200 characters came in and 63 are kept, with room for the closing zero.
    EXPECT_EQ(std::string(g.hostName), std::string(63, 'n'));
    EXPECT_STREQ(g.mapName, "");
    EXPECT_STREQ(g.gameVersion, "build 7");
    EXPECT_STREQ(g.sessionId, "s1");
    // "99999999999" does not fit an int and ends at the largest one instead of wrapping round.
    EXPECT_EQ(g.numPlayers, 2147483647);
    // The number of teams is not among the keys fetched.
    EXPECT_EQ(g.numTeams, 0);
    // A negative number is passed on as it came; whoever uses maxPlayers has to reckon with it.
    EXPECT_EQ(g.maxPlayers, -2);
    // Reading "12x" stops at the first character that is no digit.
    EXPECT_EQ(g.mapVersion, 12);
    EXPECT_EQ(g.gameMode, GameFlow::GameServerInfo::OPEN_WAITING);
    EXPECT_TRUE(g.passwordRequired);
    EXPECT_FALSE(g.online);
    EXPECT_TRUE(g.local);
    EXPECT_TRUE(g.hasPrivateAddress);
    EXPECT_STREQ(g.privateAddress, "127.73.40.1");
    GameFlow::GameServerInfo byKey;
    EXPECT_TRUE(client->findGameServer(openKey.c_str(), byKey));
    EXPECT_STREQ(byKey.sessionId, "s1");
    // An unknown key is told by the return value, so a caller has to look at that before using the
    // record.
    EXPECT_FALSE(client->findGameServer("nobody", byKey));

    // The list is refreshed about 3 s after each completed update.
    seen.clear();
    EXPECT_FALSE(pump(
        hosts, [] { return !seen.empty(); }, 200));
    // The 200 polls before this brought no refresh. With the clock 3.1 s further on, one is due
    // again.
    clockCount += 3100000;
    EXPECT_TRUE(pump(hosts, [] { return !seen.empty(); }));

    // A migration search lists only games in migration; a stopped host goes.
    client->searchForGames(SFG_MIGRATION_LAN);
    // With its name emptied the game must still be found, so a migration search does not depend on
    // a name.
    migrating.keys[1] = "";
    open.unregisterGame();
    clockCount += 3100000;
    // Waits for the migrating game itself, not for an event, since an event could also announce a
    // list without it.
    ASSERT_TRUE(pump(hosts, [&] { return listed("127.73.40.").count(migratingKey) == 1; }));
    // Fills the map anew, so the reference g taken above is no longer valid from here on.
    found = listed("127.73.40.");
    EXPECT_EQ(found.count(openKey), 0u);
    EXPECT_EQ(found[migratingKey].gameMode, GameFlow::GameServerInfo::MIGRATION);
    EXPECT_STREQ(found[migratingKey].sessionId, "s2");
    client->searchForGames(SFG_NONE);
    EXPECT_EQ(client->getDiscoveryState(), SFG_NONE);
}

// The same client answers a joiner twice, first with no relay in the game, then with one. Only
// game->relay differs, so it alone decides between refusal and hand-over.
TEST_F(OnlineClient, AJoinerIsRefusedUnlessThisGameHostsTheSession) {
    makeClient("127.73.42.1");
    client->listen(true);
    for (const bool hosting : {false, true}) {
        SCOPED_TRACE(hosting ? "hosting" : "not hosting");
        std::unique_ptr<ServerSession> relay;
        if (hosting) {
            // Gets the client as its last argument and must not outlive it. The unique_ptr inside
            // the loop ends it with the pass, well before TearDown.
            relay = std::make_unique<ServerSession>(int(sizeof(HostSettings)), 0, 80, game->getHostSettings(),
                                                    0, client.get());
            relay->receive(true);
            // A bare pointer, not ownership. From here on the client has a relay to hand joiners
            // to.
            game->relay = relay.get();
        }
        // A new address for each pass, so that the second guest can't be taken for the one refused
        // before.
        nettest::TestSpy guest(hosting ? "127.73.42.3" : "127.73.42.2");
        static const unsigned char none[1] = {0};
        auto* link = static_cast<nettest::RecordingLink*>(guest.connect("127.73.42.1", none, 0, 0, 0));
        ASSERT_NE(link, nullptr);
        // Either outcome ends the wait, and a time-out is not reported here: the checks below then
        // fail on the link's state.
        pump({&guest}, [&] { return link->isConnected() || link->isClosed(); });
        if (hosting) {
            EXPECT_TRUE(link->isConnected());
            // The joiner is connected but waits at the relay; being handed over is not yet being a
            // participant.
            EXPECT_EQ(relay->getPendingCount(), 1);
        } else {
            EXPECT_TRUE(link->isClosed());
            EXPECT_EQ(link->message, "can't join now");
        }
        // The test owns the link and deletes it while the guest that made it still exists.
        delete link;
        // The relay is destroyed at the end of this pass, so the game must not keep pointing to
        // it.
        game->relay = nullptr;
    }
}

// Calls the service's callbacks by hand, one after another, and then compares the whole list of
// events they became. Order, argument count and the text of each argument are all part of that
// comparison.
TEST_F(OnlineClient, TheOfflineProfileAndTheServicesEvents) {
    makeClient("127.73.43.1");
    PlayerProfile* offline = client->getOnlineProfile();
    ASSERT_NE(offline, nullptr);
    // The client keeps one profile and returns it each time; the caller does not own it.
    EXPECT_EQ(client->getOnlineProfile(), offline);
    EXPECT_FALSE(offline->save());
    EXPECT_FALSE(offline->load(1, nullptr));

    client->onGlobalKeyChanged("ilse", "b_flag", "1");
    client->onAccountDisconnected(3, "gone");
    // No channel here, and no user in the next call. Both must come out as empty fields, so that
    // the arguments after them keep their places.
    client->onChatMessage(nullptr, "ilse", "hi");
    client->onChatAction("#lobby", nullptr, "waves");
    client->onChatNotice("#lobby", "op", "note");
    client->onChatConnected(7);
    client->onChatDisconnected("bye");
    client->onRoomEntered("#lobby");
    client->onRoomLeft("#lobby");
    client->onUserList(0, "#lobby", {"a", "b"});
    client->onUserJoined("#lobby", "c");
    client->onUserLeft("#lobby", "c", "quit", "later");
    GameSPY::GameServer server({{"hostname", "auto"}, {"gamemode", "closed"}}, "1.2.3.4", "", 7000, false,
                               "status text");
    // "found" makes this machine the automatch client and files the server's record under the key
    // "automatching", which is read back below. "host" comes without a server and gives the host's
    // event.
    client->onGameStarted("found", &server);
    client->onGameStarted("host", nullptr);
    client->onAutoMatchFailed();
    GameSPY::NatRecord nat;
    std::strcpy(nat.brand, "acme");
    nat.natType = 3;
    // Outside the known values on purpose: the table must then carry a fixed text for an unknown
    // type.
    nat.promiscuity = 9;
    // The highest byte is the first part of the address: 0x0A020304 reads as 10.2.3.4.
    nat.mappings[1].publicIp = 0x0A020304u;
    nat.mappings[1].publicPort = 7001;
    client->onNatDetected(true, nat);
    // Delivers the callbacks' events in one go; up to here seen is still empty.
    gEventReactor.ExecuteAll();
    // The user list brought a table too, but the NAT event came last, so this is the NAT table.
    EventData& table = lastTable;
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "inet_global_key_changed|ilse|b_flag|1", "inet_pm_disconnected|3|gone",
                  "inet_chat_msg||ilse|hi", "inet_chat_action|#lobby||waves",
                  "inet_chat_notice|#lobby|op|note", "inet_chat_connected|7", "inet_chat_disconnected|bye",
                  "inet_chat_channel_entered|#lobby", "inet_chat_channel_parted|#lobby",
                  "inet_chat_userlist|0|#lobby|table", "inet_chat_userjoined|#lobby|c",
                  "inet_chat_userparted|#lobby|c|quit|later", "inet_automatch_client|found",
                  "inet_automatch_host|host", "inet_automatch_failed", "nat_detection_completed|1|table"}));
    GameFlow::GameServerInfo automatch;
    ASSERT_TRUE(client->findGameServer("automatching", automatch));
    EXPECT_STREQ(automatch.hostName, "auto");
    // The server has no "mapname" value, and its status text stands in for the map's name.
    EXPECT_STREQ(automatch.mapName, "status text");
    // "closed" is none of the modes with a value of their own, so the record says OTHER.
    EXPECT_EQ(automatch.gameMode, GameFlow::GameServerInfo::OTHER);
    EXPECT_STREQ(automatch.publicAddress, "1.2.3.4");
    EXPECT_FALSE(automatch.hasPrivateAddress);
    EXPECT_STREQ(static_cast<const char*>(table["BRAND"]), "acme");
    EXPECT_STREQ(static_cast<const char*>(table["NATTYPE"]), "restricted_cone");
    EXPECT_STREQ(static_cast<const char*>(table["PROMISCUITY"]),
                 "internal_problem_unknown_NatPromiscuity_type");
    // Lua tables count from 1, so mappings[1] of the record is entry 2 here.
    EXPECT_STREQ(static_cast<const char*>(table["MAPPINGS"][2]["PUBLICIP"]), "10.2.3.4");
    EXPECT_EQ(int(table["MAPPINGS"][2]["PUBLICPORT"]), 7001);
    // Entry 1 was never filled in; an address of zero is still written out in full.
    EXPECT_STREQ(static_cast<const char*>(table["MAPPINGS"][1]["PRIVATEIP"]), "0.0.0.0");
}

namespace {
// The game's own client and the game's Lua functions.
class OnlineLobby : public OnlineClient {
protected:
    // A skip in the base SetUp returns only from that function, so it has to be asked about here
    // before the game is touched.
    void SetUp() override {
        OnlineClient::SetUp();
        if (IsSkipped())
            return;
        // Drops worlds remembered from an earlier test. TearDown does the same for the tests that
        // follow.
        gamelua::clearWorldCache();
        // The qualified name calls GameFlow's own version, even where the game's class has one
        // that overrides it.
        static_cast<GameFlow*>(game)->GameFlow::initLuaStuff();
        gamelua::registerGameLua(GlobalScript, game);
        // Lua hands its error messages to _ALERT. Recording them lets the tests look for the exact
        // text a wrong call gives.
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        luachecks::alerts().clear();
    }
    // The game's client, bound to the address.
    GameSpyClient* startClient(const char* address) {
        // The address has to be in the configuration before gameSPYInit starts the client.
        fw->config->add(CfgVar("netBindAddress", address), false);
        game->gameSPYInit();
        return game->getOnlineClient();
    }
    void TearDown() override {
        if (!testsupport::inPrivateNetwork())
            return;
        // The session goes before the client whose links it uses, and both before the base class
        // takes the game down.
        game->closeSession();
        game->gameSPYCleanup();
        gamelua::clearWorldCache();
        OnlineClient::TearDown();
    }
};
} // namespace

// Four hosts are found, but only worlds installed here in a usable form reach the Lua list, and
// only one of those can be joined. The raw list and the Lua list are therefore checked separately.
TEST_F(OnlineLobby, FoundGamesOfInstalledWorldsAreListedAndJoined) {
    GameSpyClient* own = startClient("127.73.44.9");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(static_cast<GameSPY*>(own), game->gameSpy);
    struct Host {
        const char* address;
        const char* map;
        const char* mode;
        const char* version;
    };
    // One row for each outcome: joinable, a world not installed, an installed world of another
    // version in a running match, and a name that leads out of the worlds' folder.
    const Host table[] = {{"127.73.44.1", "crossing", "openwaiting", "1"},
                          {"127.73.44.2", "nowhere", "openwaiting", "1"},
                          {"127.73.44.3", "first", "closedplaying", "2"},
                          {"127.73.44.4", "../first", "openwaiting", "1"}};
    // Owns the hosts; pumped holds plain pointers to the same objects for the loop below.
    std::vector<std::unique_ptr<nettest::TestSpy>> hosts;
    std::vector<GameSPY*> pumped;
    for (const Host& h : table) {
        hosts.push_back(std::make_unique<nettest::TestSpy>(h.address));
        hosts.back()->keys = {
            {1, std::string("game at ") + h.address}, {5, h.map}, {6, "lan"}, {11, h.mode}, {51, h.version}};
        ASSERT_EQ(hosts.back()->registerGame(false), IRES_OK);
        // Needed for the join at the end: it has to reach the first host as an incoming
        // connection.
        hosts.back()->listen(true);
        pumped.push_back(hosts.back().get());
    }
    // Counts entries of the client's raw list, with nothing filtered out by world. Other addresses
    // of the network are left aside.
    auto ours = [&] {
        std::list<GameFlow::GameServerInfo> list;
        own->getListOfGameServers(list);
        int n = 0;
        for (const auto& i : list)
            n += std::string(i.addressKey).rfind("127.73.44.", 0) == 0;
        return n;
    };
    luachecks::run("mSearchForGames(SFG_LAN)");
    clockCount += 3100000;
    // Unlike pump, this steps the game through netStep, since the client belongs to the game here
    // and joining goes on in the game's net steps.
    auto pumpAll = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            for (GameSPY* h : pumped)
                h->Think();
            game->netStep();
            gEventReactor.ExecuteAll();
            platform::sleepMillis(1);
        }
        return done();
    };
    ASSERT_TRUE(pumpAll([&] { return ours() == 4; }));

    // The 1 at the end of strfind asks for a plain search; as a pattern, the dots in the address
    // would match other characters too.
    luachecks::run(
        "function ours(skip)\n"
        "  local out = '' local t = mGetListOfGames(skip)\n"
        "  for i = 1, getn(t) do\n"
        "    if strfind(t[i].KEY, '127.73.44.', 1, 1) == 1 then\n"
        "      out = out .. t[i].WORLDNAME .. ':' .. t[i].SESSIONNAME .. ':' .. t[i].STATE .. ':' ..\n"
        "        t[i].PEERWORLDVERSION .. ':' .. t[i].WORLDVERSION .. ';'\n"
        "    end\n"
        "  end\n"
        "  return out\n"
        "end\n");
    // The last three numbers are state, the host's world version and our own. "2:2:1" is thus a
    // closed game of version 2 where version 1 is installed: it is listed, but joining it is
    // refused below.
    EXPECT_EQ(luachecks::text("ours(nil)"),
              "crossing:game at 127.73.44.1:0:1:1;first:game at 127.73.44.3:2:2:1;");
    EXPECT_EQ(luachecks::text("ours(1)"), "crossing:game at 127.73.44.1:0:1:1;");

    // Not installed, unsafe, another version, unknown: no join.
    for (const char* key : {"127.73.44.2-127.73.44.2:7000", "127.73.44.4-127.73.44.4:7000",
                            "127.73.44.3-127.73.44.3:7000", "nobody"})
        EXPECT_EQ(luachecks::number(std::string("mJoinGame('") + key + "') or 0"), 0) << key;
    // Four refused joins have left no net step behind, so the next one starts from rest.
    EXPECT_STREQ(game->getNetStepName(), "none");
    // Success is only the start of the join. The connection itself is made by the later passes,
    // which wait for the first host to see it.
    EXPECT_EQ(luachecks::number("mJoinGame('127.73.44.1-127.73.44.1:7000', 'pw')"), 1);
    EXPECT_STREQ(game->getNetStepName(), "NetStepConnecting");
    EXPECT_TRUE(pumpAll([&] { return hosts[0]->incoming.size() == 1; }));

    for (const char* wrong : {"mGetListOfGames()", "mSearchForGames()", "mJoinGame()"})
        EXPECT_NE(GlobalScript.DoString(wrong), 0) << wrong;
    EXPECT_NE(luachecks::alerts().find("mGetListOfGames: invalid argument count; expected: skipClosed"),
              std::string::npos);
    EXPECT_NE(
        luachecks::alerts().find("mSearchForGames: invalid argument count; expected: SFG_INET or SFG_LAN"),
        std::string::npos);
    EXPECT_NE(luachecks::alerts().find("mJoinGame: invalid argument count; expected: hostKey [, password]"),
              std::string::npos);
}

// Hosts once for each row of options and reads the result back from three places: the host
// parameters, the Lua option table and the net step.
TEST_F(OnlineLobby, HostingWithEachOption) {
    ASSERT_NE(startClient("127.73.45.9"), nullptr);
    // Lists the options that are not nil. In Lua 0 counts as true, so AUTOMATCHING = 0 still
    // appears as set.
    luachecks::run("function hostOptions()\n"
                   "  local o = mGetHostOptions() local out = ''\n"
                   "  local keys = {'ALLOWASSISTANTS', 'ALLOWOBSERVERS', 'AUTOMATCHING', 'ALLOWCHEATS'}\n"
                   "  for i = 1, getn(keys) do if o[keys[i]] then out = out .. keys[i] .. ' ' end end\n"
                   "  return out\n"
                   "end\n");
    struct Case {
        const char* call;
        bool hosted;
        // Compared only when hosting succeeds; in the refused rows the value is not looked at.
        int gameType;
        // In the order of the Lua function's own key list, not that of the call: ALLOWASSISTANTS
        // comes first though the call names ALLOWOBSERVERS first.
        const char* options;
        const char* password;
    };
    const Case cases[] = {
        {"mHostMultiPlayerGame('first')", true, 1, "", ""},
        {"mHostMultiPlayerGame('first', {})", true, 1, "", ""},
        {"mHostMultiPlayerGame('first', { AUTOMATCHING = 0 })", true, 273, "AUTOMATCHING ", ""},
        {"mHostMultiPlayerGame('first', { ALLOWOBSERVERS = 1, ALLOWASSISTANTS = 0, ALLOWCHEATS = 1, "
         "PASSWORD = 'pw' })",
         true, 1, "ALLOWASSISTANTS ALLOWOBSERVERS ALLOWCHEATS ", "pw"},
        {"mHostMultiPlayerGame('first', { PASSWORD = 1234 })", true, 1, "", "1234"},
        // The internet game list comes with the online service.
        {"mHostMultiPlayerGame('first', { INTERNET = 1 })", false, 17, "", ""},
        {"mHostMultiPlayerGame('nowhere')", false, 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A refusal gives nil, which "or 0" turns into a number that can be compared.
        EXPECT_EQ(luachecks::number(std::string(c.call) + " or 0"), c.hosted ? 1 : 0);
        if (c.hosted) {
            EXPECT_EQ(game->hostedParams.gameType, c.gameType);
            EXPECT_STREQ(game->hostedParams.password, c.password);
            EXPECT_EQ(game->hostPasswordRequired(), c.password[0] != 0);
            EXPECT_EQ(luachecks::text("hostOptions()"), c.options);
            EXPECT_STREQ(game->getNetStepName(), "NetStepNegotiating");
            EXPECT_TRUE(game->relay != nullptr);
        }
        // Closed after refused calls too, so that each row starts without a session.
        game->closeSession();
    }
    EXPECT_NE(GlobalScript.DoString("mHostMultiPlayerGame()"), 0);
    EXPECT_NE(luachecks::alerts().find(
                  "mHostMultiPlayerGame: incorrect argument count; expected worldName [, options]"),
              std::string::npos);
}

TEST_F(OnlineLobby, ParticipantRecordsOfAHostedSession) {
    ASSERT_NE(startClient("127.73.46.9"), nullptr);
    ASSERT_EQ(luachecks::number("mHostMultiPlayerGame('first') or 0"), 1);
    ClientSession* session = Framework::framework->session;
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(game->getMyParticipantId(), 0);
    // A guest put in by hand, without a connection, so only the reading of its record is tested.
    Participant* guest = session->addParticipant(5);
    // The payload is 84 bytes: 4 ahead of the record and 80 for the record itself. A
    // ParticipantInfo larger than 80 bytes would make the copy below run past the end.
    guest->recordBlock = new DataBlock(-1, PARTICIPANT_INFO, 0, 0, 84, nullptr);
    ParticipantInfo record = {};
    std::strcpy(record.name, "Ada");
    record.slot = 1;
    std::memcpy(guest->recordBlock->payload + 4, &record, sizeof record);
    EXPECT_EQ(luachecks::text("mGetParticipantInfo(0).NAME"), "Ilse");
    EXPECT_EQ(luachecks::text("mGetParticipantInfo(5).NAME"), "Ada");
    // Slots count from 0 in the record and from 1 in Lua.
    EXPECT_EQ(luachecks::number("mGetParticipantInfo(5).SLOT"), 2);
    // An id the session does not know has no record.
    EXPECT_EQ(luachecks::number("mGetParticipantInfo(99) and 1 or 0"), 0);
    EXPECT_EQ(game->getParticipantInfo(99), nullptr);
}

namespace {
std::vector<std::string> chats;
// Writes sender, text and kind as "0|hello all|1". The kinds seen below are 1 for everybody, 2 for
// the team and 0 for one player or a local notice.
void recordChat(const std::vector<EventData>& args, void*) {
    if (args.size() >= 3)
        chats.push_back(std::to_string(int(args[0])) + "|" + static_cast<const char*>(args[1]) + "|" +
                        std::to_string(int(args[2])));
}
} // namespace

TEST_F(OnlineLobby, ChatOverAHostedSessionAndTheLatency) {
    ASSERT_NE(startClient("127.73.47.9"), nullptr);
    EXPECT_EQ(game->getParticipantLatency(0), -1) << "no session";
    ASSERT_EQ(luachecks::number("mHostMultiPlayerGame('first') or 0"), 1);
    chats.clear();
    gEventReactor.registerHandler("chat_message", recordChat, nullptr);
    // count is the total expected so far, not the number for this message. Waiting for it before
    // the next is sent keeps the order fixed; after 300 passes it gives up, and the comparison at
    // the end shows what is missing.
    auto say = [&](const char* text, size_t count) {
        game->sendChatMsg(text);
        for (int i = 0; i < 300 && chats.size() < count; ++i) {
            game->netStep();
            gEventReactor.ExecuteAll();
            platform::sleepMillis(1);
        }
    };
    say("hello all", 1);
    say("/t our team", 2);
    const std::string notice = std::string("Nobody: ") + GetGlobalText("TXT_GAME_CHAT_NO_PLAYER");
    say("/p Nobody psst", 3);
    // Ilse is the host's own name, so a private message to oneself is delivered as well.
    say("/p Ilse to me", 4);
    gEventReactor.unregisterHandler("chat_message", recordChat);
    // A name nobody has gives the local notice; the message reaches nobody.
    EXPECT_EQ(chats,
              (std::vector<std::string>{"0|hello all|1", "0|our team|2", "0|" + notice + "|0", "0|to me|0"}));
    EXPECT_EQ(game->getParticipantLatency(7), -1) << "nobody of that id";
}

TEST_F(OnlineLobby, ACheatGoesToTheHostWithWhatOnlyThisMachineKnowsAsNumbers) {
    ASSERT_NE(startClient("127.73.48.9"), nullptr);
    GameSPY::Connection *mine = nullptr, *relayEnd = nullptr;
    // Gives both ends of a connection inside this process: the session sends on one, and the test
    // reads from the other what the host would get.
    ASSERT_TRUE(game->getOnlineClient()->loopback(&mine, &relayEnd));
    ClientSession session(int(sizeof(HostSettings)), 0, 80, false, static_cast<DataLink*>(mine), nullptr,
                          game->getOnlineClient());
    Framework::framework->session = &session;
    // The player that "me" stands for. The host could not know this number, so it has to be put in
    // before sending.
    MsGUI::MGuiInfoCollector::Instance()->SetActivePlayerID(3);
    // Spaces at the ends, a double space and brackets, all of which must be gone from the text
    // that arrives.
    game->sendCheat("  setblood me  100 (blood) ");
    // The session is a local object, so the framework lets go of it before the test ends.
    Framework::framework->session = nullptr;
    std::unique_ptr<DataLink> relay(static_cast<DataLink*>(relayEnd));
    std::unique_ptr<DataBlock> got(relay->recvDataBlock());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->type, CHEAT);
    EXPECT_STREQ(reinterpret_cast<const char*>(got->payload), "setblood 3 100 blood");
    // The closing zero is sent too: 20 characters and 1 make 21.
    EXPECT_EQ(got->length, int(std::strlen("setblood 3 100 blood") + 1));
    // Nothing here steps the game, so the tick is still the one the cheat was given at. It is due
    // a fixed number of turns later.
    EXPECT_EQ(got->tick, Framework::framework->tickCount + Session::DELAY_IN_TURNS);
}

// Joins a guest over a real connection, then has it ask for records with values out of range. What
// counts is the host's copy after each request, not what the guest wrote into its own.
TEST_F(OnlineLobby, AGuestsRequestsAreCheckedByTheHost) {
    ASSERT_NE(startClient("127.73.49.9"), nullptr);
    ASSERT_EQ(luachecks::number("mHostMultiPlayerGame('crossing', { ALLOWASSISTANTS = 1 }) or 0"), 1);
    ASSERT_EQ(game->GetWorldMaxPlayers(), 3);
    // A guest as a bare session on its own wrapper.
    nettest::TestSpy spy("127.73.49.2");
    static const unsigned char none[1] = {0};
    auto* link = static_cast<DataLink*>(spy.connect("127.73.49.9", none, 0, 0, 0));
    ASSERT_NE(link, nullptr);
    ClientSession guest(int(sizeof(HostSettings)), 0, int(sizeof(ParticipantInfo)), false, link, nullptr,
                        &spy);
    // Both sides run in this thread: spy and guest are one machine, the game is the other. The
    // result is false when done does not hold within count passes.
    auto frames = [&](const std::function<bool()>& done, int count = 3000) {
        for (int i = 0; i < count && !done(); ++i) {
            spy.Think();
            game->netStep();
            guest.negotiate();
            gEventReactor.ExecuteAll();
            platform::sleepMillis(1);
        }
        return done();
    };
    ASSERT_TRUE(frames([&] { return link->isConnected(); }));
    Game::PreferredInfo preferred;
    // The structure is sent as raw bytes, so the parts not set below must be zero and not
    // leftovers of the stack.
    std::memset(&preferred, 0, sizeof preferred);
    std::strcpy(preferred.name, "Ada");
    preferred.faction = -1;
    guest.requestJoining(&preferred, int(sizeof preferred), "", game->getBuildNumber());
    char reason[256] = {};
    ClientSession::granted_t answer = ClientSession::WAITING;
    // Asks joiningGranted on each pass until there is an answer. Should none come, answer stays
    // WAITING and the check below fails.
    for (int i = 0; i < 3000 && answer == ClientSession::WAITING; ++i) {
        spy.Think();
        game->netStep();
        answer = guest.joiningGranted(reason, sizeof reason);
        platform::sleepMillis(1);
    }
    ASSERT_EQ(answer, ClientSession::GRANTED) << reason;
    const int id = guest.getMyParticipantId();
    ASSERT_TRUE(frames([&] { return game->getSlotInfos()[1].state == HostSettings::SLOT_HUMAN; }));
    EXPECT_STREQ(game->getSlotInfos()[1].name, "Ada");
    // Being granted is not enough: the guest can ask for changes only once its own record has
    // arrived.
    ASSERT_TRUE(frames([&] {
        Participant* me = guest.getParticipant(id);
        return me && me->recordBlock;
    })) << "the guest's own record";
    ASSERT_NE(game->getParticipantInfo(id), nullptr);
    EXPECT_EQ(game->getParticipantInfo(id)->slot, 1);

    // What the guest asks is its own word.
    auto ask = [&](const ParticipantInfo& wanted) {
        Participant* me = guest.getParticipant(id);
        ASSERT_TRUE(me && me->recordBlock);
        // Writes straight into the guest's own record, behind its 4 leading bytes, so that no
        // check on the guest's side can tidy the values first.
        std::memcpy(me->recordBlock->payload + 4, &wanted, sizeof wanted);
        // Without this, the answer to an earlier request would still be there and end the wait too
        // soon.
        guest.getEvents()->clear();
        guest.sendParticipantInfo(id);
        // The host answers every request with the record.
        frames([&] {
            Channel* ev = guest.getEvents();
            // Each pass reads the channel from its start; the answer may have come in after the
            // last look.
            ev->resetIterator();
            while (DataBlock* b = ev->getNextDataBlock())
                if (b->type == PARTICIPANT_INFO && b->length >= 4 && b->payload[0] == uint8_t(id))
                    return true;
            return false;
        });
    };
    ParticipantInfo wanted = *game->getParticipantInfo(id);
    wanted.slot = 99;
    ask(wanted);
    EXPECT_EQ(game->getParticipantInfo(id)->slot, 1) << "a slot outside the world's";
    wanted.type = 7;
    // The slot asked for exists; it is the type that is out of range here.
    wanted.slot = 2;
    ask(wanted);
    EXPECT_EQ(game->getParticipantInfo(id)->type, ParticipantInfo::PLAYER) << "a type outside the known";
    // Starts again from the host's copy, since wanted still holds the refused type and slot.
    wanted = *game->getParticipantInfo(id);
    wanted.type = ParticipantInfo::ASSISTANT;
    wanted.captainId = 0;
    wanted.faction = 99;
    wanted.team = -5;
    wanted.profileId = 12345;
    // Fills the name to its last byte, leaving no closing zero.
    std::memset(wanted.name, 'z', sizeof wanted.name);
    ask(wanted);
    const ParticipantInfo& now = *game->getParticipantInfo(id);
    EXPECT_EQ(now.type, ParticipantInfo::ASSISTANT);
    // An assistant sits in its captain's slot, whatever slot it asked for. Its team follows the
    // captain too, so the -5 is dropped.
    EXPECT_EQ(now.slot, 0);
    EXPECT_EQ(now.team, game->getParticipantInfo(0)->team);
    // 99 is no known faction and becomes -1, the value the guest joined with.
    EXPECT_EQ(now.faction, -1);
    EXPECT_EQ(now.profileId, 0u) << "the profile id of the join";
    // The host cuts the last character for a closing zero, so the name can be read as text.
    EXPECT_EQ(strnlen(now.name, sizeof now.name), sizeof now.name - 1);
    // Captain and assistant share slot 0, and the slot the guest held as a player is open again.
    EXPECT_EQ(game->getSlotInfos()[0].nofParticipants, 2);
    EXPECT_EQ(game->getSlotInfos()[1].state, HostSettings::SLOT_OPEN);

    // A participant index past the slot's list changes nothing; ready.
    game->RequestChangeSlot(0, 3);
    EXPECT_EQ(game->getParticipantInfo(id)->slot, 0);
    game->ReadyForStart(true);
    EXPECT_EQ(game->getSlotInfos()[0].ready, 1);
    // The captain goes: its assistant takes the slot.
    game->validateAssistantsOf(0);
    EXPECT_EQ(game->getParticipantInfo(id)->type, ParticipantInfo::ASSISTANT) << "the captain is still there";
}

// Changes slots through the Lua functions alone and reads them back the same way. Lua counts slots
// from 1, so its slot 2 is slots[1] in the host settings.
TEST_F(OnlineLobby, SlotOperationsOfTheHost) {
    ASSERT_NE(startClient("127.73.50.9"), nullptr);
    EXPECT_EQ(luachecks::number("mGetSlotInfo() and 1 or 0"), 0) << "no session";
    ASSERT_EQ(luachecks::number("mHostMultiPlayerGame('crossing') or 0"), 1);
    EXPECT_EQ(luachecks::text("mGetSlotInfo().PLAYERS[1].NAME"), "Ilse");
    EXPECT_EQ(luachecks::number("mGetSlotInfo().PLAYERS[1].STATUS"), HostSettings::SLOT_HUMAN);
    EXPECT_EQ(luachecks::number("getn(mGetSlotInfo().PLAYERS)"), 3);
    EXPECT_EQ(luachecks::number("getn(mGetSlotInfo().OBSERVERS)"), 0);
    EXPECT_EQ(luachecks::number("getn(mGetSlotInfo().PLAYERS[1].ASSISTANTS)"), 0);
    // Status cycling: open, closed, computer, open; a value sets it.
    const int first = int(luachecks::number("mGetSlotInfo().PLAYERS[2].STATUS"));
    std::vector<int> cycle;
    // Without a third argument, each call moves the status one step on.
    for (int i = 0; i < 3; ++i) {
        luachecks::run("mRequestChangeSlotData(2, CHANGESLOT_STATUS)");
        cycle.push_back(int(luachecks::number("mGetSlotInfo().PLAYERS[2].STATUS")));
    }
    EXPECT_EQ(first, HostSettings::SLOT_OPEN);
    EXPECT_EQ(cycle, (std::vector<int>{HostSettings::SLOT_CLOSED, HostSettings::SLOT_COMPUTER,
                                       HostSettings::SLOT_OPEN}));
    luachecks::run("mRequestChangeSlotData(2, CHANGESLOT_STATUS, 3)");
    EXPECT_EQ(luachecks::number("mGetSlotInfo().PLAYERS[2].STATUS"), HostSettings::SLOT_COMPUTER);
    // The Lua table and the settings sent to guests must agree, so the same change is looked up in
    // both.
    EXPECT_EQ(game->getHostSettings()->slots[1].status, HostSettings::SLOT_COMPUTER);
    // A colour another slot holds is not taken.
    const int computerColour = int(luachecks::number("mGetSlotInfo().PLAYERS[2].COLOR"));
    const int mine = int(luachecks::number("mGetSlotInfo().PLAYERS[1].COLOR"));
    luachecks::run("mRequestChangeSlotData(1, CHANGESLOT_COLOR, " + std::to_string(computerColour) + ")");
    EXPECT_EQ(luachecks::number("mGetSlotInfo().PLAYERS[1].COLOR"), mine);
    // With no colour named, the host picks one itself, which must differ from the one held.
    luachecks::run("mRequestChangeSlotData(1, CHANGESLOT_COLOR)");
    EXPECT_NE(luachecks::number("mGetSlotInfo().PLAYERS[1].COLOR"), mine) << "the next free colour";
    luachecks::run("mRequestChangeSlotData(1, CHANGESLOT_FACTION, 99)");
    // An unknown faction ends as -1, just as it does for a guest's request.
    EXPECT_EQ(luachecks::number("mGetSlotInfo().PLAYERS[1].FACTION"), -1);
    // Slot 5 is past the three of this world. The ready check below still finds the host in slot
    // 1.
    luachecks::run("mRequestChangeSlot(5, 2)");
    luachecks::run("mReadyForStart(1)");
    EXPECT_EQ(luachecks::number("mGetSlotInfo().PLAYERS[1].READY or 0"), 1);
    EXPECT_EQ(luachecks::number("mGetPlayersInfo() and 1 or 0"), 1) << "a table in a session";
    for (const char* wrong :
         {"mKickSlot()", "mRequestChangeSlot(1)", "mRequestChangeSlotData(1)", "mReadyForStart()"})
        EXPECT_NE(GlobalScript.DoString(wrong), 0) << wrong;
    // The texts are matched as they stand, the one without a leading m included.
    for (const char* message :
         {"mKickSlot: invalid argument count; expected: slotIndex",
          "mRequestChangeSlot: invalid argument count; expected: slotIndex, participantIndex",
          "RequestChangeSlotData: incorrect argument count; expected (slot_index, "
          "what_to_change [, preferred_value ])",
          "mReadyForStart: invalid argument count; expected: TRUE or FALSE"})
        EXPECT_NE(luachecks::alerts().find(message), std::string::npos) << message;
}

// Version 99 is not the installed one, and a game found by searching is refused for that. A record
// from the automatch service is joined all the same.
TEST_F(OnlineLobby, AnAutomatchedGameIsJoinedWhateverItsWorldVersion) {
    GameSpyClient* own = startClient("127.73.51.9");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(luachecks::number("mJoinGame('automatching') or 0"), 0) << "no world in the empty record";
    // Unlike the server in the earlier test, this one names its map, which the join needs to find
    // an installed world.
    GameSPY::GameServer server({{"mapname", "first"}, {"mapversion", "99"}, {"gametype", "online"}},
                               "127.73.51.1", "", 7000, false, "");
    // Puts the record under "automatching"; the same join failed before this call.
    own->onGameStarted("found", &server);
    EXPECT_EQ(luachecks::number("mJoinGame('automatching') or 0"), 1);
    EXPECT_STREQ(game->getNetStepName(), "NetStepConnecting");
}
