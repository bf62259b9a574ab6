// The global messages, the registry values, unlocked worlds, the chat parser
// and the console commands.
#include "FlowFixture.h"

#include "foundation/FormattedLine.h"
#include "foundation/RegKey.h"
#include "foundation/TextScrambler.h"
#include "flow/EngineLuaFunctions.h"
#include "lua/EventReactor.h"
#include "interface/MGuiInfoCollector.h"
#include "core/ChatMessage.h"
#include "core/GlobalMessages.h"
#include "core/GlobalTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Counts the deliveries of refresh_world_list. The handler is a plain function, so the count lives
// outside the test, which must set it to 0 before it starts.
int refreshes = 0;
void countRefresh(const std::vector<EventData>&, void*) {
    ++refreshes;
}

// Points XDG_CONFIG_HOME into the test's own tree, so that values written by a test don't land in
// the user's real configuration. The variable belongs to the whole process, so it has to be put
// back for the tests that follow.
class RegistryTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The value is copied before setenv runs, since the pointer from getenv may no longer be
        // valid once the variable changes.
        if (const char* o = std::getenv("XDG_CONFIG_HOME"))
            old = o;
        setenv("XDG_CONFIG_HOME", tree.path("config").c_str(), 1);
    }
    void TearDown() override {
        // An empty copy stands for a variable that was unset or empty. Both end up unset, which
        // the XDG rules treat alike.
        if (old.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", old.c_str(), 1);
        FlowTest::TearDown();
    }
    std::string old;
};

} // namespace

// The 118 messages in their order, each with its template and sound.
TEST_F(FlowTest, TheGlobalMessagesInTheirOrder) {
    ASSERT_TRUE(game->initWorldDependentGameTables());
    ASSERT_EQ(globalTextCount(), GM_COUNT);
    EXPECT_EQ(GM_COUNT, 118);
    // With every template present, a message's index equals its position in the enumeration. The
    // removal further down breaks exactly this.
    for (int i = 0; i < GM_COUNT; ++i)
        ASSERT_EQ(gGlobalMessages[i], i) << globalMessageName(i);
    EXPECT_STREQ(globalMessageName(0),
                 "global_messages/common/cannot_follow_order/cannot_carve_asteroid_too_small");
    EXPECT_STREQ(globalMessageName(GM_COUNT - 1),
                 "global_messages/common/trading/party_invites_you_to_trade");
    EXPECT_EQ(globalMessageName(GM_COUNT), nullptr);
    // A party's name goes in at 'p'.
    InsertedText insert[2] = {{'p', "The Drifters"}, {0, nullptr}};
    char text[600];
    // The list of inserts ends at the entry with key 0.
    state->formatAnnouncement(text, gGlobalMessages[GM_PARTY_LEFT], insert);
    EXPECT_EQ(std::string(text), "The Drifters has left the match.");
    EXPECT_STREQ(FormattedLine::get(globalTextTemplate(0))->secondLine, "interface/message");

    // A message without a template has none and takes no index.
    std::filesystem::remove(
        tree.path("data/texts/global_messages/common/cannot_follow_order/cannot_clone_lack_maintenance.txt"));
    // The tables are built a second time, now without that file. The build still succeeds: the
    // message gets -1, those after it move down by one, and 117 texts are left.
    ASSERT_TRUE(game->initWorldDependentGameTables());
    EXPECT_EQ(gGlobalMessages[GM_CANNOT_CLONE_LACK_MAINTENANCE], -1);
    EXPECT_EQ(gGlobalMessages[GM_CANNOT_CLONE_LACK_RESOURCES], GM_CANNOT_CLONE_LACK_RESOURCES - 1);
    EXPECT_EQ(globalTextCount(), GM_COUNT - 1);
}

TEST_F(RegistryTest, RegistryValuesAndTheDistributionId) {
    // A value that can't occur, to show that a failed read leaves the caller's string alone.
    std::string text = "untouched";
    EXPECT_FALSE(game->getRegistryKey("lastWorld", text));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(game->setRegistryKey("lastWorld", "first"));
    EXPECT_TRUE(game->getRegistryKey("lastWorld", text));
    EXPECT_EQ(text, "first");

    EXPECT_EQ(Game::getDistributionId(1318), 1318) << "a missing value takes the default";
    RegKey machine(HKEY_LOCAL_MACHINE, Game::REGISTRY_KEY, RegKey::READ);
    // The default was not only returned but also stored, so the key opened afterwards finds it.
    EXPECT_STREQ((const char*)machine["DistributionID"], "1318");
    RegKey writable(HKEY_LOCAL_MACHINE, Game::REGISTRY_KEY, RegKey::CREATE);
    writable["DistributionID"] = "0";
    EXPECT_EQ(Game::getDistributionId(1318), 1318) << "0 is replaced";
    EXPECT_STREQ((const char*)machine["DistributionID"], "1318");
    writable["DistributionID"] = "42";
    // A stored value other than 0 wins over the default passed in.
    EXPECT_EQ(Game::getDistributionId(1318), 42);
    // The user's values and the machine's are apart.
    EXPECT_FALSE(game->getRegistryKey("DistributionID", text));
}

TEST_F(FlowTest, UnlockingWorlds) {
    gEventReactor.registerHandler("refresh_world_list", countRefresh, nullptr);
    refreshes = 0;
    // Reads the profile anew on each call, so the checks see what was stored. The plain list is
    // separated by semicolons.
    auto list = [this] {
        std::string plain;
        ezDecrypt(profile->getString("show_worlds"), plain);
        return plain;
    };
    game->unLockWorld("first");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(list(), "first");
    EXPECT_EQ(refreshes, 1);
    game->unLockWorld("crossing");
    EXPECT_EQ(list(), "first;crossing");
    const std::string scrambled = profile->getString("show_worlds");
    EXPECT_EQ(scrambled.find("first"), std::string::npos) << "kept scrambled";
    // Names are compared without regard to case. The refresh for "crossing" hasn't been run yet,
    // so the two calls together raise the count from 1 to 2.
    game->unLockWorld("CROSSING");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(profile->getString("show_worlds"), scrambled) << "already unlocked: nothing changes";
    EXPECT_EQ(refreshes, 2);
    // The reactor is shared, so a handler left behind would also be called in later tests.
    gEventReactor.unregisterHandler("refresh_world_list", countRefresh);
}

TEST(ChatParser, KindsRecipientsAndLimits) {
    // An id, a name and a team. The sender is 0, of team 1, so a team message goes to 0, 2 and 3,
    // the sender included. Two names differ only in case, and a message to that name reaches both.
    const std::vector<ChatMessage::Participant> people = {
        {0, "Ilse", 1}, {1, "Red Fox", 2}, {2, "red fox", 1}, {3, "Ada", 1}, {4, "Bo", 2}};
    struct Case {
        const char* typed;
        int kind;
        std::vector<int32_t> recipients;
        const char* text;
        bool nameGiven;
    };
    // A command without a text isn't a command: "/t" goes to everyone as typed. In "/p Ada" the
    // only word is the text, so no name counts as given. A quoted name that is too long stays in
    // the text with its quotes.
    const Case cases[] = {
        {"hello all", ChatMessage::EVERYONE, {}, "hello all", false},
        {"/t", ChatMessage::EVERYONE, {}, "/t", false},
        {"/team hold the line", ChatMessage::TEAM, {0, 2, 3}, "hold the line", false},
        {"/t   push", ChatMessage::TEAM, {0, 2, 3}, "push", false},
        {"/p \"RED FOX\" hi there", ChatMessage::PLAYERS, {1, 2}, "hi there", true},
        {"/player   Ada   psst", ChatMessage::PLAYERS, {3}, "psst", true},
        {"/p Nobody hi", ChatMessage::PLAYERS, {}, "hi", true},
        {"/p \"a name far longer than thirty-one letters\" hi",
         ChatMessage::PLAYERS,
         {},
         "\"a name far longer than thirty-one letters\" hi",
         false},
        {"/p Ada", ChatMessage::PLAYERS, {}, "Ada", false},
    };
    for (const Case& c : cases) {
        ChatMessage m = ChatMessage::parse(c.typed, 0, people);
        EXPECT_EQ(m.kind, c.kind) << c.typed;
        EXPECT_EQ(m.recipients, c.recipients) << c.typed;
        EXPECT_EQ(m.text, c.text) << c.typed;
        EXPECT_EQ(m.nameGiven, c.nameGiven) << c.typed;
    }
    // nameGiven tells that a name was typed, nameMatched that a participant bears it. Here the
    // first holds and the second doesn't.
    EXPECT_FALSE(ChatMessage::parse("/p Nobody hi", 0, people).nameMatched);

    // The payload: little-endian words, recipients ended by -1, the text cut
    // to 499 characters.
    ChatMessage m = ChatMessage::parse(("/t " + std::string(600, 'x')).c_str(), 0, people);
    EXPECT_EQ(m.text.size(), 499u);
    std::vector<uint8_t> p = m.payload();
    // Besides the text there are 8 bytes before the recipients, 32 recipient places of 4 bytes and
    // the closing 0: 8 + 128 + 1 = 137.
    ASSERT_EQ(p.size(), 499u + 137u);
    EXPECT_EQ(p[4], ChatMessage::TEAM);
    // Recipients 0, 2 and 3 start at bytes 8, 12 and 16, so the -1 starts at byte 20. Each check
    // reads the low byte, which comes first.
    EXPECT_EQ(p[8 + 4 * 3], 0xFF) << "three recipients, then -1";
    EXPECT_EQ(p[8 + 4 * 2], 3);
    EXPECT_EQ(p.back(), 0);

    // At most 32 recipients, in session order.
    std::vector<ChatMessage::Participant> crowd;
    for (int i = 0; i < 40; ++i)
        crowd.push_back({i, "same", 0});
    m = ChatMessage::parse("/p same hello", 5, crowd);
    // The ids run from 0 to 31 without a gap, so the sender, 5, is among them.
    ASSERT_EQ(m.recipients.size(), 32u);
    EXPECT_EQ(m.recipients.back(), 31);
    // A full list takes no more room than a short one: the recipient places have a fixed size.
    EXPECT_EQ(m.payload().size(), 5u + 137u);
}

// "/cmd" runs a console command only while playing a single-player game.
TEST_F(FlowTest, CheatsFromTheChat) {
    MsGUI::MGuiInfoCollector* ui = MsGUI::MGuiInfoCollector::Instance();
    struct Case {
        int gameState;
        bool multiplayer;
        const char* expected;
    };
    const Case cases[] = {
        {GameFlow::PLAY, false, "resume"}, {GameFlow::PLAY, true, ""}, {GameFlow::MENU, false, ""}};
    for (const Case& c : cases) {
        // Replaces the remembered cheat, or the "resume" of the first case would still be there in
        // the two that expect none.
        ui->ProcessCheat("");
        game->gameState = c.gameState;
        game->isMultiplayer = c.multiplayer;
        game->sendChatMsg("/cmd resume");
        EXPECT_EQ(ui->getLastCheat(), c.expected) << c.gameState << " " << c.multiplayer;
    }
    // The last case left the game in the menu, and the cheat runs all the same: the conditions
    // belong to the chat command, not to sendCheat.
    game->sendCheat("spawn me");
    EXPECT_EQ(ui->getLastCheat(), "spawn me") << "without a session a cheat runs at once";
    EXPECT_EQ(game->getParticipantLatency(0), -1);
}

// The rules' engine texts come from the game's text script, loaded with the
// game's Lua functions.
TEST_F(FlowTest, TheGameTextsScriptFillsTheEngineTexts) {
    // The real script is copied from the source tree and must be in place before initLuaStuff
    // loads it.
    std::filesystem::create_directories(tree.path("data/resources/script"));
    std::filesystem::copy(std::filesystem::path(VX_SOURCE_DIR) / "data/resources/script/game_texts.lua",
                          tree.path("data/resources/script/game_texts.lua"));
    game->initLuaStuff();
    EXPECT_STREQ(GetGlobalText("TXT_GAME_CHAT_NO_PLAYER"), "no player of that name");
    // The text comes back with its %s unfilled. Putting the name in is left to the caller.
    EXPECT_STREQ(GetGlobalText("TXT_GAME_PLAYER_IS_DEFEATED"), "%s has been defeated.");
}
