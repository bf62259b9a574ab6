// The lobby between two tools/matchrun processes on 127.74.61-63.x (.66
// for the refused runs), each driven by its Lua script: a guest finds the
// hosted game in its list, joins, chats to all and to the host by name,
// changes its team and gets ready, the host makes a slot a computer and
// starts, and both receive the start signal; a wrong password is refused
// with its text; a guest moves to another slot and becomes an assistant,
// and sees the lobby end and the game leave its list when the host stops.
// Every wait is a count of polls of the runner.
#include "PlayerTree.h"
#include "PrivateNetwork.h"
#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both processes: the events the scripts wait on.
const char COMMON[] =
    "chats = ''\n"
    "function OnChat(from, text, kind) chats = chats .. text .. ';' end\n"
    "mRegisterEventCallback('chat_message', 'OnChat')\n"
    "started = nil\n"
    "function OnStart() started = 1 end\n"
    "mRegisterEventCallback('LAUNCH_PLAY_FINAL', 'OnStart')\n"
    "refused = nil\n"
    "function OnRefused(why) refused = why or '' end\n"
    "mRegisterEventCallback('joingame_refused', 'OnRefused')\n"
    "function slot(i) local s = mGetSlotInfo() return s and s.PLAYERS[i] end\n"
    "function heard(text) return strfind(chats, text, 1, 1) end\n"
    "function expect(what, polls) if not mRunnerWait(what, polls or 6000) then "
    "mRunnerFail(what) end end\n"
    "function password(key) local t = mGetListOfGames(1) for i = 1, getn(t) do if t[i].KEY == key then "
    "return t[i].PASSWORD end end end\n"
    "function show(i) local p = slot(i) return p.STATUS .. ' ' .. p.NAME .. ' team ' .. p.TEAM "
    ".. ' ready ' .. (p.READY or 0) end\n"
    // A guest's last word to a host that waits for it: the guest stays until
    // the host has gone (the lobby ends, or the match's server is lost), so
    // the word is never cut off on its way.
    "gone = nil\n"
    "function OnGone() gone = 1 end\n"
    "mRegisterEventCallback('negotiation_end', 'OnGone')\n"
    "mRegisterEventCallback('server_disconnected', 'OnGone')\n"
    "mRegisterEventCallback('migration_begin', 'OnGone')\n"
    "function lastWord(text) gone = nil mSendChatMsg(text) expect('gone', 100000) end\n";

// What the two processes wrote; both ended with code 0.
struct Outputs {
    std::string host, guest;
};

// Runs the host's script in a child process beside the guest's, each in a
// run tree of its own.
Outputs runBoth(const std::vector<std::string>& hostArgs, const std::string& hostScript,
                const std::vector<std::string>& guestArgs, const std::string& guestScript) {
    PlayerTree hostTree, guestTree;
    const std::unique_ptr<RunningChild> host = hostTree.start(hostArgs, hostScript);
    EXPECT_TRUE(host->started());
    const ChildResult guest = guestTree.run(guestArgs, guestScript);
    const ChildResult hosted = host->finish();
    EXPECT_EQ(hosted.exitCode, 0) << hosted.output;
    EXPECT_EQ(guest.exitCode, 0) << guest.output;
    return {hosted.output, guest.output};
}

TEST(LobbyProcesses, AGuestFindsJoinsChatsGetsReadyAndBothStart) {
    VX_NEED_PRIVATE_NETWORK();
    const std::string host = std::string(COMMON) +
                             "expect(\"slot(2) and slot(2).NAME == 'Ada' and 1\")\n"
                             "mRequestChangeSlotData(3, CHANGESLOT_STATUS, 3)\n"
                             "expect(\"heard('hello host;psst;')\")\n"
                             "expect('slot(2).TEAM == 2 and slot(2).READY')\n"
                             "mRunnerPrint('host sees ' .. show(1) .. ', ' .. show(2) .. ', ' .. show(3))\n"
                             "mSendChatMsg('starting')\n"
                             "expect(\"heard('heard starting')\")\n"
                             "mSignalLaunchPlay()\n"
                             "expect('started')\n"
                             "mRunnerPrint('host started')\n"
                             // The host stays until the guest saw the start.
                             "expect(\"heard('guest started')\", 20000)\n";
    const std::string guest = std::string(COMMON) +
                              "expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
                              "expect('slot(3).STATUS == 3')\n"
                              "mSendChatMsg('hello host')\n"
                              "mSendChatMsg('/p Ilse psst')\n"
                              "mRequestChangeSlotData(2, CHANGESLOT_TEAM, 2)\n"
                              "expect('slot(2).TEAM == 2')\n"
                              "mReadyForStart(1)\n"
                              "expect(\"heard('starting')\")\n"
                              "mSendChatMsg('heard starting')\n"
                              "expect('started')\n"
                              "mRunnerPrint('guest sees ' .. show(1) .. ', ' .. show(2) .. ', ' .. show(3))\n"
                              "mRunnerPrint('guest started')\n"
                              "lastWord('guest started')\n";
    const Outputs out =
        runBoth({"--bind", "127.74.61.1", "--name", "Ilse", "--host", "crossing"}, host,
                {"--bind", "127.74.61.2", "--name", "Ada", "--join", "127.74.61.1-127.74.61.1:7000"}, guest);
    EXPECT_NE(out.host.find("host sees 0 Ilse team 0 ready 0, 0 Ada team 2 ready 1, 3 "), std::string::npos)
        << out.host;
    EXPECT_NE(out.host.find("host started"), std::string::npos) << out.host;
    EXPECT_NE(out.guest.find("guest sees 0 Ilse team 0 ready 0, 0 Ada team 2 ready 1, 3 "), std::string::npos)
        << out.guest;
    EXPECT_NE(out.guest.find("guest started"), std::string::npos) << out.guest;
}

TEST(LobbyProcesses, AWrongPasswordIsRefusedAndTheRightOneJoins) {
    VX_NEED_PRIVATE_NETWORK();
    const std::string host = std::string(COMMON) + "expect(\"slot(2) and slot(2).NAME == 'Ada' and 1\")\n"
                                                   "expect(\"heard('bye')\")\n";
    const std::string guest = std::string(COMMON) + "mSearchForGames(SFG_LAN)\n"
                                                    "key = '127.74.62.1-127.74.62.1:7000'\n"
                                                    "expect('Runner_FirstGame(key)')\n"
                                                    "mRunnerPrint('password ' .. password(key))\n"
                                                    "mJoinGame(key)\n"
                                                    "expect('refused')\n"
                                                    "mRunnerPrint('without: ' .. refused)\n"
                                                    "refused = nil\n"
                                                    "mJoinGame(key, 'wrong')\n"
                                                    "expect('refused')\n"
                                                    "mRunnerPrint('wrong: ' .. refused)\n"
                                                    "mJoinGame(key, 'secret')\n"
                                                    "expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
                                                    "mRunnerPrint('joined')\n"
                                                    "lastWord('bye')\n";
    const Outputs out =
        runBoth({"--bind", "127.74.62.1", "--name", "Ilse", "--host", "crossing", "--password", "secret"},
                host, {"--bind", "127.74.62.2", "--name", "Ada"}, guest);
    for (const char* line : {"password 1", "without: wrong password", "wrong: wrong password", "joined"})
        EXPECT_NE(out.guest.find(line), std::string::npos) << line << "\n" << out.guest;
}

TEST(LobbyProcesses, AGuestMovesAssistsAndSeesTheStoppedHostGone) {
    VX_NEED_PRIVATE_NETWORK();
    const std::string host = std::string(COMMON) +
                             "if not mHostMultiPlayerGame('crossing', {ALLOWASSISTANTS = 1}) then "
                             "mRunnerFail('hosting') end\n"
                             "expect(\"slot(2) and slot(2).NAME == 'Ada' and 1\")\n"
                             "expect(\"slot(3).NAME == 'Ada' and 1\")\n"
                             "mRunnerPrint('moved: ' .. show(2) .. ', ' .. show(3))\n"
                             "mSendChatMsg('seen 3')\n"
                             "expect('getn(slot(1).ASSISTANTS) == 1')\n"
                             "mRunnerPrint('assists: ' .. slot(1).ASSISTANTS[1] .. ', ' .. show(3))\n"
                             "mSendChatMsg('bye')\n"
                             "expect(\"heard('seen bye')\")\n";
    const std::string guest =
        std::string(COMMON) +
        "ended = nil\n"
        "function OnEnd() ended = 1 end\n"
        "mRegisterEventCallback('negotiation_end', 'OnEnd')\n"
        "expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
        "mRequestChangeSlot(3, 0)\n"
        "expect(\"heard('seen 3')\")\n"
        "mRequestChangeSlot(1, 0)\n"
        "expect('mGetMyInfo().STATUS == 1')\n"
        "mRunnerPrint('me: slot ' .. mGetMyInfo().SLOT .. ' type ' .. mGetMyInfo().STATUS)\n"
        "expect(\"heard('bye')\")\n"
        "mSendChatMsg('seen bye')\n"
        "expect('ended')\n"
        "expect('not Runner_FirstGame(\"127.74.63.1-127.74.63.1:7000\")')\n"
        "mRunnerPrint('gone')\n";
    const Outputs out =
        runBoth({"--bind", "127.74.63.1", "--name", "Ilse"}, host,
                {"--bind", "127.74.63.2", "--name", "Ada", "--join", "127.74.63.1-127.74.63.1:7000"}, guest);
    EXPECT_NE(out.host.find("moved: 1  team"), std::string::npos) << out.host;
    EXPECT_NE(out.host.find("assists: Ada, 1 "), std::string::npos) << out.host;
    for (const char* line : {"me: slot 1 type 1", "gone"})
        EXPECT_NE(out.guest.find(line), std::string::npos) << line << "\n" << out.guest;
}

// A guest of another version sees the game listed with the host's version
// and is refused by the host (127.74.11.x).
TEST(LobbyProcesses, AGuestOfAnotherVersionIsRefused) {
    VX_NEED_PRIVATE_NETWORK();
    PlayerTree hostTree, guestTree;
    // The host stays until the guest is through.
    const std::string host = std::string(COMMON) + hostTree.stayUntilTold();
    const std::string guest =
        std::string(COMMON) +
        "mSearchForGames(SFG_LAN)\n"
        "key = '127.74.11.1-127.74.11.1:7000'\n"
        "expect('Runner_FirstGame(key)')\n"
        "local t = mGetListOfGames(1)\n"
        "for i = 1, getn(t) do if t[i].KEY == key and t[i].VERSION ~= mGetBuildNumber() then "
        "mRunnerPrint('listed as another version') end end\n"
        "mJoinGame(key)\n"
        "expect('refused')\n"
        "mRunnerPrint('refused: ' .. refused)\n"
        "mSearchForGames(SFG_NONE)\n";
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", "127.74.11.1", "--name", "Ilse", "--host", "crossing"}, host);
    ASSERT_TRUE(hosting->started());
    const ChildResult r =
        guestTree.run({"--bind", "127.74.11.2", "--name", "Ada", "--version", "0.0-elsewhere"}, guest);
    hostTree.tell();
    const ChildResult h = hosting->finish();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"listed as another version", "refused: incorrect version"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
}

// A guest whose copy of the world is of another version sees both versions
// in the list and does not join (127.74.13.x).
TEST(LobbyProcesses, AGuestWithAnotherVersionOfTheWorldDoesNotJoin) {
    VX_NEED_PRIVATE_NETWORK();
    PlayerTree hostTree, guestTree(true);
    // The host stays until the guest is through.
    const std::string host = std::string(COMMON) + hostTree.stayUntilTold();
    const std::string guest = std::string(COMMON) +
                              "mSearchForGames(SFG_LAN)\n"
                              "key = '127.74.13.1-127.74.13.1:7000'\n"
                              "expect('Runner_FirstGame(key)')\n"
                              "local t = mGetListOfGames(1)\n"
                              "for i = 1, getn(t) do if t[i].KEY == key then mRunnerPrint('versions ' .. "
                              "t[i].WORLDVERSION .. ' ' .. t[i].PEERWORLDVERSION) end end\n"
                              "mRunnerPrint('joined: ' .. (mJoinGame(key) and 'yes' or 'no'))\n"
                              "mSearchForGames(SFG_NONE)\n";
    std::string def = guestTree.read("worlds/crossing/def.txt");
    const size_t at = def.find("version                   1");
    ASSERT_NE(at, std::string::npos);
    def.replace(at, 27, "version                   2");
    guestTree.write("worlds/crossing/def.txt", def);
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", "127.74.13.1", "--name", "Ilse", "--host", "crossing"}, host);
    ASSERT_TRUE(hosting->started());
    const ChildResult r = guestTree.run({"--bind", "127.74.13.2", "--name", "Ada"}, guest);
    hostTree.tell();
    const ChildResult h = hosting->finish();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    for (const char* line : {"versions 2 1", "joined: no"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// A third machine that looks on while two play (127.74.12.x): the game
// turns from open to closed in its list, and the list without closed games
// leaves it out.
TEST(LobbyProcesses, AStartedGameIsListedClosedAndSkippedOnRequest) {
    VX_NEED_PRIVATE_NETWORK();
    const std::string key = "127.74.12.1-127.74.12.1:7000";
    PlayerTree hostTree, guestTree, lookerTree;
    // The looker's word that it saw the game open, then closed: the host
    // starts only after the first and stays until the second.
    const std::string sawOpen = lookerTree.path("saw-open"), sawClosed = lookerTree.path("saw-closed");
    const std::string host = std::string(COMMON) +
                             "expect(\"slot(2) and slot(2).NAME == 'Ada' and slot(2).READY\")\n"
                             "expect('mRunnerExists(\"" +
                             sawOpen +
                             "\")', 100000)\n"
                             "mSignalLaunchPlay()\n"
                             "expect('started')\n"
                             "if not mRunnerPlay(600, 20000) then mRunnerFail('play') end\n"
                             // The guest's last tick comes with the host's last turn.
                             "mRunnerWait(\"heard('done')\", 20000)\n"
                             "expect('mRunnerExists(\"" +
                             sawClosed + "\")', 100000)\n";
    const std::string guest = std::string(COMMON) +
                              "expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
                              "mReadyForStart(1)\n"
                              "expect('started', 100000)\n"
                              "if not mRunnerPlay(600, 20000) then mRunnerFail('play') end\n"
                              "lastWord('done')\n";
    const std::string looker =
        std::string(COMMON) + "key = '" + key +
        "'\n"
        "function stateOf(skip) local t = mGetListOfGames(skip) or {} "
        "for i = 1, getn(t) do if t[i].KEY == key then return t[i].STATE end end end\n"
        "mSearchForGames(SFG_LAN)\n"
        "expect('stateOf(nil) == 0')\n"
        "mRunnerPrint('open and listed: ' .. (stateOf(1) and 'yes' or 'no'))\n"
        "mRunnerTouch('" +
        sawOpen +
        "')\n"
        "expect('stateOf(nil) and stateOf(nil) ~= 0', 20000)\n"
        "mRunnerPrint('closed, listed without closed games: ' .. (stateOf(1) and 'yes' or 'no'))\n"
        "mRunnerTouch('" +
        sawClosed +
        "')\n"
        "mSearchForGames(SFG_NONE)\n";
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", "127.74.12.1", "--name", "Ilse", "--host", "crossing"}, host);
    const std::unique_ptr<RunningChild> looking =
        lookerTree.start({"--bind", "127.74.12.3", "--name", "Cy"}, looker);
    ASSERT_TRUE(hosting->started());
    ASSERT_TRUE(looking->started());
    const ChildResult g = guestTree.run({"--bind", "127.74.12.2", "--name", "Ada", "--join", key}, guest);
    const ChildResult l = looking->finish();
    const ChildResult h = hosting->finish();
    EXPECT_EQ(g.exitCode, 0) << g.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_EQ(l.exitCode, 0) << l.output;
    for (const char* line : {"open and listed: yes", "closed, listed without closed games: no"})
        EXPECT_NE(l.output.find(line), std::string::npos) << line << "\n" << l.output;
}

TEST(LobbyProcesses, AnIncompleteNetworkCommandLineIsRefusedBeforeAnyPlay) {
    VX_NEED_PRIVATE_NETWORK();
    RunTree tree;
    tree.write("script.lua", "mRunnerPrint('ran')\n");
    const std::string script = tree.path("script.lua");
    const std::vector<std::vector<std::string>> cases = {
        {"--bind", "127.74.66.1"},
        {"--bind", "127.74.66.1", "--script", script, "--host", "crossing", "--join", "first"},
        {"--bind", "127.74.66.1", "--script", tree.path("missing.lua")}};
    for (const auto& more : cases) {
        std::vector<std::string> argv = {VX_MATCHRUN, "--root", tree.root()};
        argv.insert(argv.end(), more.begin(), more.end());
        const ChildResult r = runProgram(argv, tree.root());
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_EQ(r.output.find("ran"), std::string::npos) << r.output;
    }
    // A script that breaks or fails ends the run with code 1.
    PlayerTree player;
    for (const char* text : {"mRunnerPrint(nil .. 1)\n", "mRunnerFail('no luck')\n"})
        EXPECT_EQ(player.run({"--bind", "127.74.66.1"}, text).exitCode, 1) << text;
}

} // namespace
