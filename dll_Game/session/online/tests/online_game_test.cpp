// The game's online functions and its online profile against the stack the
// "online" fixture starts.
#include "FlowFixture.h"

#include "LuaChecks.h"
#include "StackEnv.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "flow/CreateGameParams.h"
#include "net/OfflineGameSPY.h"
#include "session/GameSpyClient.h"
#include "core/GameState.h"
#include "session/OnlineProfile.h"
#include "session/lua/GameLua.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using onlineruns::stackEnv;

std::string freshEmail(const char* who) {
    static std::atomic<int> n{0};
    return std::string(who) + ".g" + std::to_string(getpid()) + "." + std::to_string(++n) + "@example.org";
}

// Filled by recordProgress, one "first/second" text per event in order of arrival. It is shared by
// the whole process, so a test clears it before it starts.
std::vector<std::string> progress;
// Reads two arguments without looking at how many there are, so it suits only events that carry at
// least two numbers.
void recordProgress(const std::vector<EventData>& args, void*) {
    progress.push_back(std::to_string(int(args[0])) + "/" + std::to_string(int(args[1])));
}

// Fixture that joins three things: the stack's environment, a game with its Lua functions
// registered, and the game's online service. Tests mostly run a Lua function by name and then
// expect the recorded alerts to be empty. An empty env marks a skipped test for both SetUp and
// TearDown.
class OnlineGame : public FlowTest {
protected:
    void SetUp() override {
        env = stackEnv();
        if (env.empty())
            GTEST_SKIP() << "no online stack in " << VX_ONLINE_DIR;
        // Set before the game is built, so whatever reads the environment from here on sees the
        // stack's values. The last argument makes them replace values that are already set.
        for (const auto& kv : env)
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        FlowTest::SetUp();
        gamelua::clearWorldCache();
        // The qualified name bypasses virtual dispatch: GameFlow's own version runs even if the
        // object's class overrides it.
        static_cast<GameFlow*>(game)->GameFlow::initLuaStuff();
        gamelua::registerGameLua(GlobalScript, game);
        // Comes before the scripts are loaded, so an alert raised during loading is already
        // recorded.
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        luachecks::alerts().clear();
        ASSERT_TRUE(luachecks::loadScripts(VX_SOURCE_DIR "/testsupport/lua/checks.lua", VX_SOURCE_DIR
                                           "/dll_Game/session/online/tests/online_game_test.lua"));
        // The address and the port must be in the config before gameSPYInit starts the service.
        fw->config->add(CfgVar("netBindAddress", "127.0.0.1"), false);
        // A port of the system's choice: a running game holds the game's.
        fw->config->add(CfgVar("netPort", 0), false);
        game->gameSPYInit();
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skipped SetUp too. In that case FlowTest::SetUp never
        // ran, so there is nothing to take down.
        if (env.empty())
            return;
        game->gameSPYCleanup();
        gamelua::clearWorldCache();
        FlowTest::TearDown();
    }
    std::map<std::string, std::string> env;
};

} // namespace

TEST_F(OnlineGame, AccountsAndProfilesFromLua) {
    const std::string email = freshEmail("lua");
    // The arguments are pasted into Lua source between single quotes, so they must not contain a
    // quote themselves.
    luachecks::run("test_accounts('" + email + "')");
    EXPECT_EQ(luachecks::alerts(), "");
}

TEST_F(OnlineGame, ThePatchCheckAndADownloadFromLua) {
    const std::string root = env["VEXTRAL_WWW"];
    // The temporary stream closes at the end of this statement, so all 70000 bytes are on disk
    // before the download asks for them.
    std::ofstream(root + "/online_game.bin") << std::string(70000, 'g');
    gEventReactor.registerHandler("dl_progress", recordProgress, nullptr);
    progress.clear();
    luachecks::run("test_patch_and_download('" + env["VEXTRAL_HTTP"] + "')");
    // Delivers events that are still queued, so that progress is complete when it is examined.
    gEventReactor.ExecuteAll();
    ASSERT_FALSE(progress.empty());
    // The last report must have both numbers equal to the size of the file written above.
    EXPECT_EQ(progress.back(), "70000/70000");
    std::remove("online_game_dl.bin");
}

TEST_F(OnlineGame, TheLobbyChatFromLua) {
    luachecks::run("test_chat_connect('" + freshEmail("chat") + "')");
    // The three handlers only store their arguments in chat_events, which the checks below read.
    // They are defined as globals first because the registrations refer to them by name.
    luachecks::run(
        "function on_connected(r) chat_events.connected = r end "
        "function on_entered(r) chat_events.entered = r end "
        "function on_users(r, room, list) chat_events.users_room = room; chat_events.users = list end");
    gEventReactor.registerHandler("inet_chat_connected", "on_connected");
    gEventReactor.registerHandler("inet_chat_channel_entered", "on_entered");
    gEventReactor.registerHandler("inet_chat_userlist", "on_users");
    // Checks done before each pass and once more after the last one. With 5000 passes of 2 ms
    // sleep it gives up after 10 seconds or somewhat more, instead of hanging.
    auto pumpUntil = [this](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            game->gameSpy->Think();
            gEventReactor.ExecuteAll();
            usleep(2000);
        }
        return done();
    };
    ASSERT_TRUE(pumpUntil([this] { return game->gameSpy->isChatConnected(); }));
    // If the chat is already connected, the pump makes no pass at all, so the queue is emptied
    // here before Lua looks at what on_connected stored.
    gEventReactor.ExecuteAll();
    luachecks::run("test_chat_connected()");
    // The Lua expression stays 0 while users is nil and becomes 1 once on_users has stored a list.
    ASSERT_TRUE(pumpUntil([] { return luachecks::number("chat_events.users and 1 or 0") == 1; }));
    luachecks::run("test_chat_listed()");
    EXPECT_EQ(luachecks::alerts(), "");
}

namespace {
// A host in migration on the internet list, bound to its own address.
class MigratingHost : public OfflineGameSPY {
public:
    // settings() has to be static, because it is called for the base's argument before any part of
    // this object is constructed.
    MigratingHost() : OfflineGameSPY("vextral", "secret", 0, 1, "1.0.0", 1318, settings()) {}
    // Unregisters here and not in the base, because the overrides below are still in effect while
    // this destructor runs.
    ~MigratingHost() override { unregisterGame(); }
    static Settings settings() {
        Settings s;
        s.bindAddress = "127.76.5.1";
        return s;
    }
    // Announces the extra keys for kind 0 only; for other kinds the buffer is left as it came.
    void reportKeyList(int kind, KeyBuffer* buffer) override {
        if (kind == 0)
            for (int key : {1, 5, 6, 11})
                buffer->Add(key);
    }
    // Key 1 carries the host name that the test searches for. A key other than 1, 5 or 6 gets the
    // last text, which is how 11 is answered.
    void reportServerKey(int key, QueryBuffer* buffer) override {
        buffer->Add(key == 1 ? "moving on" : key == 5 ? "crossing" : key == 6 ? "online" : "migration");
    }
    void idle(int) override { Think(); }
};
} // namespace

// The migration search on the internet (kind 3) lists a game in migration
// and drops it when its host is gone; the normal search never lists it.
TEST_F(OnlineGame, TheInternetMigrationSearchFindsAHostAndLosesIt) {
    auto host = std::make_unique<MigratingHost>();
    ASSERT_EQ(host->registerGame(true), IRES_OK);
    auto listed = [this] {
        std::list<GameFlow::GameServerInfo> games;
        game->getListOfGameServers(games);
        for (const auto& g : games)
            if (std::string(g.hostName) == "moving on")
                return true;
        return false;
    };
    // Each search starts a few seconds after its request: bounded passes.
    auto pumpUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 6000 && !done(); ++i) {
            // Host and searcher share this thread, so both must be pumped. After host.reset() the
            // pointer is null and only the searcher goes on.
            if (host)
                host->Think();
            game->gameSpy->Think();
            usleep(2000);
        }
        return done();
    };
    game->searchForGames(SFG_MIGRATION_INTERNET);
    ASSERT_TRUE(pumpUntil(listed));
    // Destroying the host unregisters its game, which is what the next search result has to
    // reflect.
    host.reset();
    EXPECT_TRUE(pumpUntil([&] { return !listed(); })) << "its host went";
    game->searchForGames(SFG_NONE);
}

TEST_F(OnlineGame, TheOnlineProfileLoadsAndSavesWithoutItsPassword) {
    const std::string email = freshEmail("prof");
    GameSPY* spy = game->gameSpy;
    ASSERT_EQ(spy->inetCreateAccount(email.c_str(), "pw-secret-77", "pilot"), IRES_OK);
    std::vector<GameSPY::ProfileInfo> p;
    ASSERT_EQ(spy->inetGetProfiles(email.c_str(), p, false), IRES_OK);
    // The address is new, so the first entry is the profile that was made with the account.
    const unsigned id = p[0].profileId;
    // The refused attempt comes first, so the next call also shows that it does not block a
    // correct one.
    EXPECT_EQ(game->setMyProfileId(id, "wrong"), IRES_WRONG_PASSWORD);
    ASSERT_EQ(game->setMyProfileId(id, "pw-secret-77"), IRES_OK);
    PlayerProfile* profile = game->getProfile();
    ASSERT_TRUE(profile->isValid());
    EXPECT_EQ(profile->getId(), id);
    EXPECT_STREQ(profile->getString("name"), "pilot");
    EXPECT_STREQ(profile->getString("email"), email.c_str());
    EXPECT_STREQ(profile->getString("totalWins"), "0");
    profile->setString("image", "captain");
    profile->setString("firstname", "Ada");
    // Saving still succeeds with this local change, but the fresh load below must give "0" again.
    profile->setString("totalWins", "99");
    ASSERT_TRUE(profile->save());
    // Searches inside each value, so the password would also be found as part of a longer text.
    for (const auto& kv : profile->getData())
        EXPECT_EQ(kv.second.find("pw-secret-77"), std::string::npos) << kv.first;

    // A fresh profile object reads back what was saved; statistics stay the
    // service's.
    OnlineProfile fresh(game->getOnlineClient(), id);
    PlayerProfile* again = &fresh;
    ASSERT_TRUE(again->load(id, "pw-secret-77"));
    EXPECT_STREQ(again->getString("image"), "captain");
    EXPECT_STREQ(again->getString("firstname"), "Ada");
    EXPECT_STREQ(again->getString("totalWins"), "0");
    // A failed load leaves the object invalid although it had loaded before, and that is why the
    // save after it must refuse.
    EXPECT_FALSE(again->load(id, "wrong"));
    EXPECT_FALSE(again->save()) << "an invalid profile saves nothing";
    // Nothing with the password went into the run tree's profiles.
    EXPECT_FALSE(std::ifstream("../users/" + std::to_string(id) + ".profile").good());
}

TEST_F(OnlineGame, ATestMatchOfTheLoggedInProfileShowsOnTheRankingPage) {
    const std::string email = freshEmail("rank");
    GameSPY* spy = game->gameSpy;
    // The process id in the name lets the Lua check tell this run's row from those of earlier
    // runs.
    const std::string nick = "ace" + std::to_string(getpid());
    ASSERT_EQ(spy->inetCreateAccount(email.c_str(), "pw-rank", nick.c_str()), IRES_OK);
    ASSERT_EQ(spy->inetConnectPM(email.c_str(), "pw-rank", nick.c_str()), IRES_OK);
    std::vector<GameSPY::ProfileInfo> p;
    ASSERT_EQ(spy->inetGetProfiles(email.c_str(), p, false), IRES_OK);
    ASSERT_EQ(game->setMyProfileId(p[0].profileId, "pw-rank"), IRES_OK);
    ASSERT_TRUE(hostAndLaunch("first"));
    luachecks::run("test_ranking_page('" + std::to_string(p[0].profileId) + "', '" + nick + "')");
    EXPECT_EQ(luachecks::alerts(), "");
}

TEST_F(OnlineGame, ASinglePlayerMatchKeepsNoStatisticsRecord) {
    ASSERT_TRUE(hostAndLaunch("first"));
    game->beginGameStats();
    EXPECT_EQ(game->getOnlineClient()->statistics, nullptr) << "no session, not public, one party";
    // Updating and ending must both cope with statistics being null, since no record was begun.
    game->updateGameStats(true);
    game->endGameStats();
}

namespace {
// Two human parties on two teams (or one), the host's own and a guest.
void twoHumans(GameState* state, Game* game, int secondTeam) {
    // Closes every slot first, so that only the two filled in below count as parties.
    for (Player& p : state->players)
        p.state = Player::CLOSED;
    for (int n : {0, 1}) {
        Player& p = state->players[n];
        p.state = Player::HUMAN;
        p.passive = false;
        // With secondTeam 2 the parties are on teams 1 and 2; with secondTeam 1 both are on team
        // 1.
        p.team = n == 0 ? 1 : secondTeam;
        p.nofParticipants = 1;
        // The host's slot uses the real local participant id. The guest's 7 is just a number, as
        // no second machine joins.
        p.participants[0] = n == 0 ? game->getMyParticipantId() : 7;
        p.stats.assign(Player::MSTAT_COUNT, 0);
    }
}
} // namespace

TEST_F(OnlineGame, OnlyAPublicMatchOfTwoTeamsKeepsAStatisticsRecord) {
    // An address of this test's own.
    game->gameSPYCleanup();
    fw->config->add(CfgVar("netBindAddress", "127.77.2.1"), false);
    game->gameSPYInit();
    GameSpyClient* client = game->getOnlineClient();
    // Only the first row meets both conditions. The second fails on the team count and the third
    // on the game type, so each condition is tested alone.
    const struct {
        const char* what;
        int gameType, secondTeam;
        bool counts;
    } cases[] = {
        {"an internet game of two teams", 17, 2, true},
        {"an internet game of one team", 17, 1, false},
        {"a local-network game", 1, 2, false},
    };
    for (const auto& c : cases) {
        CreateGameParams params;
        params.setWorldName("crossing");
        params.gameType = c.gameType;
        ASSERT_TRUE(game->HostMultiPlayerGame(params)) << c.what;
        twoHumans(state, game, c.secondTeam);
        game->beginGameStats();
        EXPECT_EQ(client->statistics != nullptr, c.counts) << c.what;
        // In the rows that do not count the pointer is null and must not be followed.
        if (client->statistics) {
            game->updateGameStats(true);
            EXPECT_EQ(client->statistics->lastResult, IRES_OK) << c.what;
            EXPECT_FALSE(client->statistics->ranked) << "the guest never proved its profile";
        }
        game->endGameStats();
        EXPECT_EQ(client->statistics, nullptr) << c.what;
        // Drops this round's network game so that the next row can host its own.
        game->resetNetwork();
    }
}
