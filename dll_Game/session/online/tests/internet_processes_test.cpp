// An internet game between two tools/matchrun processes on 127.76.4.x and
// the stack the "online" fixture starts: the host registers on the master
// list, the guest finds it in its internet list and joins through the NAT
// negotiation to the host's lobby. Their ports are the system's choice,
// beside a running game: the guest finds the host's key by its address.
#include "PlayerTree.h"
#include "RunTree.h"
#include "StackEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using onlineruns::useStack;

// An internet session is for logged-in profiles (onlineruns::LOGIN).
const char COMMON[] = "function OnRefused(why) mRunnerPrint('refused ' .. (why or '')) end\n"
                      "mRegisterEventCallback('joingame_refused', 'OnRefused')\n"
                      "function OnLate() mRunnerPrint('join timed out') end\n"
                      "mRegisterEventCallback('joingame_timeout', 'OnLate')\n";

} // namespace

TEST(OnlineProcesses, AnInternetGameIsListedAndJoinedThroughTheNegotiation) {
    if (!useStack())
        GTEST_SKIP() << "no online stack in " << VX_ONLINE_DIR;
    const std::string tag = std::to_string(getpid());
    const std::string host =
        std::string(COMMON) + onlineruns::LOGIN + "login('ilse." + tag + "@example.org', 'Ilse')\n" +
        "if not mHostMultiPlayerGame('crossing', {INTERNET = 1}) then mRunnerFail('host') end\n"
        "expect(\"slot(2) and slot(2).NAME == 'Ada' and 1\")\n"
        "mRunnerPrint('host sees Ada')\n"
        "expect(\"heard('joined')\", 20000)\n";
    const std::string guest = std::string(COMMON) + onlineruns::LOGIN + "login('ada." + tag +
                              "@example.org', 'Ada')\n" +
                              "mSearchForGames(SFG_INET)\n"
                              "expect(\"Runner_GameFrom('127.76.4.1')\")\n"
                              "key = Runner_GameFrom('127.76.4.1')\n"
                              "mRunnerPrint('listed on the internet')\n"
                              "if not mJoinGame(key) then mRunnerFail('cannot join') end\n"
                              "expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
                              "mRunnerPrint('joined')\n"
                              "lastWord('joined')\n"
                              "mSearchForGames(SFG_NONE)\n";
    PlayerTree hostTree, guestTree;
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", "127.76.4.1", "--port", "0", "--name", "Ilse"}, host);
    ASSERT_TRUE(hosting->started());
    const ChildResult r = guestTree.run({"--bind", "127.76.4.2", "--port", "0", "--name", "Ada"}, guest);
    const ChildResult h = hosting->finish();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    for (const char* line : {"listed on the internet", "joined"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_NE(h.output.find("host sees Ada"), std::string::npos) << h.output;
}
