#pragma once

// What the online process tests share: a stack's addresses and the Lua a
// runner logs in with.
#include "net/online/tests/OnlineFixture.h"

#include <cstdlib>
#include <map>
#include <string>

namespace onlineruns {

using onlinetest::stackEnv;

// The addresses a started stack wrote into dir/env, set in this process's
// environment for the runners it starts; false when there are none.
inline bool useStack(const std::string& dir = VX_ONLINE_DIR) {
    const std::map<std::string, std::string> env = stackEnv(dir);
    for (const auto& kv : env)
        setenv(kv.first.c_str(), kv.second.c_str(), 1);
    return !env.empty();
}

// login(email, nick) with a profile of its own, slot(i), expect(what [,
// polls]) (the service answers on its own time: the bound is generous) and
// lastWord(text).
constexpr const char LOGIN[] =
    "function login(email, nick)\n"
    "  mInetCreateAccount(email, 'pw', nick)\n"
    "  local info = mInetGetProfileInfo(email, 'pw', nick)\n"
    "  if type(info) ~= 'table' or mSetMyProfileID(info.ID, 'pw') ~= IRES_OK then mRunnerFail('login') end\n"
    "end\n"
    "function slot(i) local s = mGetSlotInfo() return s and s.PLAYERS[i] end\n"
    "function expect(what, polls) if not mRunnerWait(what, polls or 30000) then "
    "mRunnerFail(what) end end\n"
    // A guest's word that it saw what it waited for: its host stays until
    // then, and the guest until its host has gone (the host's leaving ends
    // the lobby), so the word is never cut off on its way.
    "chats = ''\n"
    "function OnChat(from, text) chats = chats .. text .. ';' end\n"
    "mRegisterEventCallback('chat_message', 'OnChat')\n"
    "function heard(text) return strfind(chats, text, 1, 1) end\n"
    "hostGone = nil\n"
    "function OnHostGone() hostGone = 1 end\n"
    "mRegisterEventCallback('negotiation_end', 'OnHostGone')\n"
    "mRegisterEventCallback('server_disconnected', 'OnHostGone')\n"
    "function lastWord(text) hostGone = nil mSendChatMsg(text) expect('hostGone') end\n";

} // namespace onlineruns
