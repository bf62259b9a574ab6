// Automatic matching between two tools/matchrun processes on 127.77.1.x
// against the stack: both log in with their profiles and ask for a match of
// two; the one the service chooses hosts the game ("inet_automatch_host"),
// the other gets its server ("inet_automatch_client") and joins it with
// mJoinGame("automatching"). Every wait is for a condition, bounded by a
// count of polls of the runner.
// Each binds a port the system chooses (--port 0), beside a running game:
// the matched guest joins its host directly at the port the service names.
#include "PlayerTree.h"
#include "RunTree.h"
#include "StackEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace {

using onlineruns::useStack;

std::string script(const std::string& who) {
    const std::string email = who + ".am" + std::to_string(getpid()) + "@example.org";
    return "function expect(what, polls) if not mRunnerWait(what, polls or 30000) then mRunnerFail(what) end "
           "end\n"
           // The guest stays until its host, which waits for its word, has gone.
           "hostGone = nil\n"
           "function OnHostGone() hostGone = 1 end\n"
           "mRegisterEventCallback('negotiation_end', 'OnHostGone')\n"
           "mRegisterEventCallback('server_disconnected', 'OnHostGone')\n"
           "function slot(i) local s = mGetSlotInfo() return s and s.PLAYERS[i] end\n"
           "email = '" +
           email + "'\nnick = '" + who +
           "'\n"
           "if mInetCreateAccount(email, 'pw-am', nick) ~= IRES_OK then mRunnerFail('account') end\n"
           "local list = mInetGetProfiles(email, nil)\n"
           "if mSetMyProfileID(list[1].ID, 'pw-am') ~= IRES_OK then mRunnerFail('login') end\n"
           "role = nil\n"
           "chats = ''\n"
           "function OnChat(from, text) chats = chats .. text .. ';' end\n"
           "mRegisterEventCallback('chat_message', 'OnChat')\n"
           "function OnHost(text) role = 'host ' .. text end\n"
           "function OnClient(text) role = 'client ' .. text end\n"
           "mRegisterEventCallback('inet_automatch_host', 'OnHost')\n"
           "mRegisterEventCallback('inet_automatch_client', 'OnClient')\n"
           "mStartAutoMatch(2, 'crossing')\n"
           "expect('role')\n"
           "mRunnerPrint(role)\n"
           "if strsub(role, 1, 4) == 'host' then\n"
           "  if not mHostMultiPlayerGame('crossing', {AUTOMATCHING = 1}) then mRunnerFail('hosting') end\n"
           "  expect(\"slot(2) and slot(2).NAME ~= '' and 1\")\n"
           "  mRunnerPrint('host sees ' .. slot(2).NAME)\n"
           // The host stays until the guest has seen its slot.
           "  expect(\"strfind(chats, 'joined', 1, 1)\", 20000)\n"
           "else\n"
           "  if not mJoinGame('automatching') then mRunnerFail('join') end\n"
           "  expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
           "  mRunnerPrint('joined the host')\n"
           "  hostGone = nil\n"
           "  mSendChatMsg('joined')\n"
           "  expect('hostGone')\n"
           "end\n";
}

} // namespace

TEST(AutoMatchProcesses, TheChosenHostStartsAndTheOtherJoinsIt) {
    if (!useStack())
        GTEST_SKIP() << "no online stack in " << VX_ONLINE_DIR;
    PlayerTree first, second;
    const std::unique_ptr<RunningChild> a =
        first.start({"--bind", "127.77.1.1", "--port", "0", "--name", "Ilse"}, script("ilse"));
    ASSERT_TRUE(a->started());
    const ChildResult b = second.run({"--bind", "127.77.1.2", "--port", "0", "--name", "Ada"}, script("ada"));
    const ChildResult ra = a->finish();
    EXPECT_EQ(ra.exitCode, 0) << ra.output;
    EXPECT_EQ(b.exitCode, 0) << b.output;
    const std::string both = ra.output + b.output;
    EXPECT_NE(both.find("host crossing"), std::string::npos) << both;
    EXPECT_NE(both.find("client crossing"), std::string::npos) << both;
    EXPECT_NE(both.find("joined the host"), std::string::npos) << both;
    EXPECT_NE(both.find("host sees "), std::string::npos) << both;
}
