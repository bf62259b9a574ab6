#pragma once

// What the online process tests share: a stack's addresses and the Lua a
// runner logs in with.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace onlineruns {

// The addresses a started stack wrote into dir/env, set in this process's
// environment for the runners it starts; false when there are none.
inline bool useStack(const std::string& dir = VX_ONLINE_DIR) {
    std::ifstream in(dir + "/env");
    std::string line;
    bool any = false;
    while (std::getline(in, line))
        if (line.find('=') != std::string::npos) {
            setenv(line.substr(0, line.find('=')).c_str(), line.substr(line.find('=') + 1).c_str(), 1);
            any = true;
        }
    return any;
}

// The addresses of dir/env by name; empty when no stack runs.
inline std::map<std::string, std::string> stackEnv(const std::string& dir = VX_ONLINE_DIR) {
    std::map<std::string, std::string> env;
    std::ifstream in(dir + "/env");
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

// login(email, nick) with a profile of its own, slot(i) and expect(what [, polls]).
constexpr const char LOGIN[] =
    "function login(email, nick)\n"
    "  mInetCreateAccount(email, 'pw', nick)\n"
    "  local info = mInetGetProfileInfo(email, 'pw', nick)\n"
    "  if type(info) ~= 'table' or mSetMyProfileID(info.ID, 'pw') ~= IRES_OK then mRunnerFail('login') end\n"
    "end\n"
    "function slot(i) local s = mGetSlotInfo() return s and s.PLAYERS[i] end\n"
    "function expect(what, polls) if not mRunnerWait(what, polls or 6000) then "
    "mRunnerFail(what) end end\n";

} // namespace onlineruns
