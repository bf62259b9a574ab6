// Our online screens against the stack: an account made, its profiles
// listed, a login and a profile edited, through the screens' own functions
// on the recording sink.
#include "FlowFixture.h"

#include "LuaChecks.h"
#include "StackEnv.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "gui/MGUIInterface.h"
#include "gui/tests/GuiFixtures.h"
#include "session/GameSpyClient.h"
#include "session/lua/GameLua.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
using namespace MsGUI;

// Fixture that drives the real screens without a display. Tests fill fields with type(), call a
// screen's Lua function with press(), and read the outcome back from the controls with caption()
// and visible(). SetUp copies the screens' files into the test's own tree before the GUI and the
// online service start, and TearDown takes these down before the fonts and the sink they use.
class OnlineScreens : public FlowTest {
protected:
    void SetUp() override {
        onlineruns::useStack();
        // useStack() has just run, so a variable that is still unset means there is no stack to
        // test against.
        if (!std::getenv("VEXTRAL_XMPP_HOST"))
            GTEST_SKIP() << "no online stack in " << VX_ONLINE_DIR;
        FlowTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path source(VX_SOURCE_DIR);
        // The recursive copy creates each target folder but not its missing parents, so those are
        // made first.
        fs::create_directories(tree.path("data/resources"));
        for (const char* folder : {"data/resources/gui", "data/resources/script"})
            fs::copy(source / folder, tree.path(folder), fs::copy_options::recursive);
        gamelua::clearWorldCache();
        fonts.reset(new guitest::FixedFontManager());
        sink.reset(new guitest::RecordingSink());
        // The interface is one shared instance, not owned by the fixture, so TearDown has to empty
        // it for the next test.
        gui = MGUIInterface::Instance();
        fw->config->add(CfgVar("netBindAddress", bindAddress), false);
        // A port of the system's choice: a running game holds the game's.
        fw->config->add(CfgVar("netPort", 0), false);
        game->gameSPYInit();
        game->initLuaStuff();
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        luachecks::alerts().clear();
        // Delivers events queued during the start, so that a test does not receive them in its
        // first pump.
        gEventReactor.ExecuteAll();
        started = true;
    }
    void TearDown() override {
        // The flag is set as the last step of SetUp, so a skipped test returns here before gui,
        // still null, is used.
        if (!started)
            return;
        // The controls go first, while the sink and the fonts released further down still exist.
        gui->KillGUI();
        gui->CollectGarbage();
        gEventReactor.ClearAll();
        game->gameSPYCleanup();
        sink.reset();
        fonts.reset();
        gamelua::clearWorldCache();
        FlowTest::TearDown();
    }
    // A missing control or a null text gives "(none)". A test that expects "" therefore also
    // proves that the control exists.
    std::string caption(const char* name) {
        MBaseControl* c = gui->GetControl(name);
        const char* s = c ? gui->GetValue(c->GetID()).GetString() : nullptr;
        return s ? s : "(none)";
    }
    // A missing control counts as not visible, so a false result does not prove that the control
    // exists.
    bool visible(const char* name) {
        MBaseControl* c = gui->GetControl(name);
        return c && gui->GetVisible(c->GetID());
    }
    // The text is pasted into Lua source between double quotes, so it must not contain a double
    // quote or a backslash.
    void type(const char* name, const std::string& text) {
        luachecks::run("mSetValue(mGetControlByName(\"" + std::string(name) + "\"), \"" + text + "\")");
    }
    // Alerts are cleared only in SetUp, so one left by an earlier direct run() also shows up here.
    // The assertion ends this function, not the test that called it.
    void press(const char* function) {
        luachecks::run(std::string(function) + "()");
        ASSERT_EQ(luachecks::alerts(), "") << function;
    }
    // Pumps the service and the events until done (a bound on passes).
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            game->gameSpy->Think();
            gEventReactor.ExecuteAll();
            usleep(2000);
        }
        return done();
    }
    const char* bindAddress = "127.0.0.1";
    bool started = false;
    std::unique_ptr<guitest::FixedFontManager> fonts;
    std::unique_ptr<guitest::RecordingSink> sink;
    MGUIInterface* gui = nullptr;
};

} // namespace

TEST_F(OnlineScreens, AnAccountIsMadeLoggedInAndEditedThroughTheScreens) {
    press("Online_Show");
    ASSERT_TRUE(visible("online_frame"));
    EXPECT_EQ(caption("online_status"), "");
    const std::string email = "screen." + std::to_string(getpid()) + "@example.org";
    type("online_email", email);
    type("online_password", "pw-screen");
    type("online_nick", "ace");
    press("Online_CreateAccount");
    EXPECT_EQ(caption("online_status"), "The account is made; log in with its profile.");
    // The fields are unchanged, so this second request repeats the same address and must be
    // refused.
    press("Online_CreateAccount");
    EXPECT_EQ(caption("online_status"), "This e-mail address already has an account.");
    type("online_nick", "deuce");
    press("Online_CreateProfile");
    EXPECT_EQ(caption("online_status"), "The profile is made.");

    press("Online_ListProfiles");
    EXPECT_EQ(caption("online_profile_1"), "ace");
    EXPECT_EQ(caption("online_profile_2"), "deuce");
    // The account has two profiles, so the third row has nothing to show.
    EXPECT_FALSE(visible("online_profile_3"));
    // Puts the first profile's name back into the field, which still held "deuce", so that the
    // login below is for "ace".
    luachecks::run("Online_Choose(1)");
    EXPECT_EQ(caption("online_nick"), "ace");

    type("online_password", "wrong");
    press("Online_Login");
    EXPECT_EQ(caption("online_status"), "Wrong password or profile.");
    type("online_password", "pw-screen");
    press("Online_Login");
    EXPECT_EQ(caption("online_status"), "Logged in as ace");
    EXPECT_EQ(game->getMyProfileId() > 9999, true);

    type("online_first", "Ace");
    type("online_home", "http://ace.example.org/");
    press("Online_SaveProfile");
    EXPECT_EQ(caption("online_status"), "The profile is saved.");
    // Emptied so that the "Ace" found after the next login can only come from the saved profile,
    // not from what was typed.
    type("online_first", "");
    press("Online_Login");
    EXPECT_EQ(caption("online_first"), "Ace");
    EXPECT_EQ(caption("online_home"), "http://ace.example.org/");
}

TEST_F(OnlineScreens, TheRankingScreenShowsTheTopOfThePage) {
    const std::string www = std::getenv("VEXTRAL_WWW") ? std::getenv("VEXTRAL_WWW") : "";
    // A page of its own, served beside the stack's (which other tests change).
    const std::string folder = "ranking_screen." + std::to_string(getpid());
    std::filesystem::create_directories(www + "/" + folder + "/helmora/web");
    std::string page;
    // Writes twelve rows, two more than one screen holds. The first is
    // 10001;1599;19;1;500;3;-;pilot1, which the screen shows as "1.  pilot1  1599  19-1  level 3".
    for (int i = 1; i <= 12; ++i)
        page += std::to_string(10000 + i) + ";" + std::to_string(1600 - i) + ";" + std::to_string(20 - i) +
                ";1;500;3;-;pilot" + std::to_string(i) + "\r\n";
    std::ofstream(www + "/" + folder + "/helmora/web/top100.csv") << page;
    // Gives all users read access, and entry to the folders, so a web server running under another
    // account can serve the page.
    std::system(("chmod -R a+rX '" + www + "/" + folder + "'").c_str());
    // Must be set before Ranking_Show, which fetches the page from below this address.
    setenv("VEXTRAL_STATS_HTTP", (std::string(std::getenv("VEXTRAL_HTTP")) + "/" + folder).c_str(), 1);
    press("Online_Show");
    press("Ranking_Show");
    EXPECT_TRUE(visible("ranking_frame"));
    EXPECT_EQ(caption("ranking_status"), "");
    EXPECT_EQ(caption("ranking_row_1"), "1.  pilot1  1599  19-1  level 3");
    EXPECT_TRUE(visible("ranking_row_10"));
    // The first page showed entries 1 to 10. Now rows 1 and 2 hold entries 11 and 12, so row 3 is
    // hidden.
    luachecks::run("Ranking_Page(1)");
    EXPECT_EQ(caption("ranking_row_1"), "11.  pilot11  1589  9-1  level 3");
    EXPECT_FALSE(visible("ranking_row_3"));
    // No page: the screen says so.
    setenv("VEXTRAL_STATS_HTTP", "http://127.77.0.1:1", 1);
    press("Ranking_Show");
    EXPECT_EQ(caption("ranking_status"), "The ranking cannot be fetched from the online service.");
    // Rows from the earlier successful fetch must not stay on screen beside the failure message.
    EXPECT_FALSE(visible("ranking_row_1"));
    // The environment belongs to the whole process, so the dead address would otherwise reach
    // later tests.
    unsetenv("VEXTRAL_STATS_HTTP");
}

namespace {
class OnlineLobbyScreen : public OnlineScreens {
protected:
    void SetUp() override {
        // Set before the base SetUp, which copies the address into the config and then starts the
        // service.
        bindAddress = "127.76.3.1";
        OnlineScreens::SetUp();
    }
};
} // namespace

TEST_F(OnlineLobbyScreen, TheLobbyChatsShowsUsersAndTestsTheRouter) {
    press("Online_Show");
    const std::string email = "lobby." + std::to_string(getpid()) + "@example.org";
    type("online_email", email);
    type("online_password", "pw-lobby");
    type("online_nick", "lobbyist");
    press("Online_CreateAccount");
    press("Chat_Show");
    ASSERT_TRUE(visible("chat_frame"));
    // The condition reads the screen itself, so it holds only once the user list has reached the
    // control.
    ASSERT_TRUE(pumpUntil([&] { return caption("chat_users").find("lobbyist") != std::string::npos; }));
    EXPECT_EQ(caption("chat_status"), "In the lobby.");
    type("chat_input", "hello there");
    press("Chat_Send");
    ASSERT_TRUE(
        pumpUntil([&] { return caption("chat_log").find("lobbyist: hello there") != std::string::npos; }));
    EXPECT_EQ(caption("chat_input"), "");
    press("Chat_RouterTest");
    // rfind with position 0 tests for a prefix. Until the result arrives the status has other
    // text, such as "In the lobby."; the full text is compared afterwards, so a different result
    // is printed in the failure.
    ASSERT_TRUE(pumpUntil([&] { return caption("chat_status").rfind("Router:", 0) == 0; }));
    EXPECT_EQ(caption("chat_status"), "Router: no_nat");
    press("Chat_Leave");
    EXPECT_TRUE(visible("online_frame"));
}
