// A ranked match between two tools/matchrun processes on 127.77.3.x against
// the stack: an internet game of two teams, the guest joining with the
// service's proof of its profile, played past thirty seconds until the
// host gives up; the final snapshot counts for both, and the host reads
// the ranking page with both on it. Every wait is for a condition, bounded
// by a count of polls. Their ports are the system's choice: the guest finds
// the host by its address.
#include "PlayerTree.h"
#include "RunTree.h"
#include "StackEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using onlineruns::useStack;

const char COMMON[] =
    "function OnRefused(why) mRunnerPrint('refused ' .. (why or '')) end\n"
    "mRegisterEventCallback('joingame_refused', 'OnRefused')\n"
    "started = nil\n"
    "function OnStart() started = 1 end\n"
    "mRegisterEventCallback('LAUNCH_PLAY_FINAL', 'OnStart')\n"
    "function login(email, nick)\n"
    "  mInetCreateAccount(email, 'pw', nick)\n"
    "  local info = mInetGetProfileInfo(email, 'pw', nick)\n"
    "  if type(info) ~= 'table' or mSetMyProfileID(info.ID, 'pw') ~= IRES_OK then mRunnerFail('login') end\n"
    "  return info.ID\n"
    "end\n"
    "function slot(i) local s = mGetSlotInfo() return s and s.PLAYERS[i] end\n"
    "function expect(what, polls) if not mRunnerWait(what, polls or 30000) then "
    "mRunnerFail(what) end end\n"
    // The host's leaving, in the lobby or in play (where the guest, its
    // backup, takes over or finds the server gone).
    "gone = nil\n"
    "function OnGone() gone = 1 end\n"
    "mRegisterEventCallback('negotiation_end', 'OnGone')\n"
    "mRegisterEventCallback('server_disconnected', 'OnGone')\n"
    "mRegisterEventCallback('migration_begin', 'OnGone')\n";

} // namespace

TEST(RankedProcesses, AMatchOfTwoTeamsIsRatedAndBothAreOnThePage) {
    if (!useStack())
        GTEST_SKIP() << "no online stack in " << VX_ONLINE_DIR;
    const std::string tag = std::to_string(getpid());
    const std::string host =
        std::string(COMMON) + "me = login('rank-host." + tag + "@example.org', 'Hostrank" + tag + "')\n" +
        "if not mHostMultiPlayerGame('crossing', {INTERNET = 1}) then mRunnerFail('host') end\n"
        "expect(\"slot(2) and slot(2).NAME == 'Ada' and slot(2).TEAM == 2 and slot(2).READY\")\n"
        "mSignalLaunchPlay()\n"
        "expect('started')\n"
        "if mRunnerPlay(600) ~= 1 then mRunnerFail('play') end\n"
        // The final snapshot goes to the service before this returns, while
        // the guest still plays: it stays until this host has left.
        "mSignalEndGame()\n"
        "local rows = mInetGetRankingTable()\n"
        "if type(rows) ~= 'table' then mRunnerFail('no page') rows = {} end\n"
        "for i = 1, getn(rows) do\n"
        "  if strfind(rows[i].NICK, '" +
        tag +
        "', 1, 1) then mRunnerPrint('ranked ' .. rows[i].NICK .. ' ' .. rows[i].RATING .. ' ' .. "
        "rows[i].WINS .. '-' .. rows[i].LOSSES) end\n"
        "end\n";
    const std::string guest = std::string(COMMON) + "login('rank-guest." + tag + "@example.org', 'Guestrank" +
                              tag +
                              "')\n"
                              "mSearchForGames(SFG_INTERNET)\n"
                              "expect(\"Runner_GameFrom('127.77.3.1')\")\n"
                              "key = Runner_GameFrom('127.77.3.1')\n"
                              "if not mJoinGame(key) then mRunnerFail('cannot join') end\n"
                              "expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
                              "mSearchForGames(SFG_NONE)\n"
                              "mRequestChangeSlotData(2, CHANGESLOT_TEAM, 2)\n"
                              "expect('slot(2).TEAM == 2')\n"
                              "mReadyForStart(1)\n"
                              "expect('started')\n"
                              "mRunnerPlay(600)\n"
                              // Leaving before the host's end would count
                              // as this guest's loss.
                              "expect('gone')\n";
    PlayerTree hostTree, guestTree;
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", "127.77.3.1", "--port", "0", "--name", "Ilse"}, host);
    ASSERT_TRUE(hosting->started());
    const ChildResult g = guestTree.run({"--bind", "127.77.3.2", "--port", "0", "--name", "Ada"}, guest);
    const ChildResult h = hosting->finish();
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_EQ(g.exitCode, 0) << g.output;
    // The host gave up: its loss is counted; both are on the page, with
    // the ratings their results give.
    EXPECT_NE(h.output.find("ranked Hostrank" + tag + " "), std::string::npos) << h.output;
    EXPECT_NE(h.output.find("ranked Guestrank" + tag + " "), std::string::npos) << h.output;
    const size_t at = h.output.find("ranked Hostrank" + tag + " ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(h.output.substr(at, h.output.find('\n', at) - at).find(" 0-1"), std::string::npos) << h.output;
}

TEST(RankedProcesses, AJoinerTheServiceDoesNotConfirmIsRefused) {
    if (!useStack())
        GTEST_SKIP() << "no online stack in " << VX_ONLINE_DIR;
    const std::string tag = std::to_string(getpid());
    PlayerTree hostTree, guestTree;
    // The host stays until the guest is through.
    const std::string host =
        std::string(COMMON) + "login('stale-host." + tag + "@example.org', 'Host" + tag +
        "')\n"
        "if not mHostMultiPlayerGame('crossing', {INTERNET = 1}) then mRunnerFail('host') end\n" +
        hostTree.stayUntilTold();
    // The guest's profile goes after its login: the id it names is nobody's.
    const std::string guest = std::string(COMMON) + "email = 'stale-guest." + tag +
                              "@example.org'\n"
                              "login(email, 'Stale" +
                              tag +
                              "')\n"
                              "if mInetDeleteProfile(email, 'pw', 'Stale" +
                              tag +
                              "') ~= IRES_OK then mRunnerFail('delete') end\n"
                              "mSearchForGames(SFG_INTERNET)\n"
                              "expect(\"Runner_GameFrom('127.77.3.11')\")\n"
                              "key = Runner_GameFrom('127.77.3.11')\n"
                              "refusal = nil\n"
                              "function OnRefused(why) refusal = why or '' end\n"
                              "mRegisterEventCallback('joingame_refused', 'OnRefused')\n"
                              "if not mJoinGame(key) then mRunnerFail('cannot join') end\n"
                              "expect('refusal')\n"
                              "mRunnerPrint('refused: ' .. refusal)\n";
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", "127.77.3.11", "--port", "0", "--name", "Ilse"}, host);
    ASSERT_TRUE(hosting->started());
    const ChildResult g = guestTree.run({"--bind", "127.77.3.12", "--port", "0", "--name", "Ada"}, guest);
    hostTree.tell();
    const ChildResult h = hosting->finish();
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_EQ(g.exitCode, 0) << g.output;
    EXPECT_NE(g.output.find("refused: the online service does not confirm this profile"), std::string::npos)
        << g.output;
}
