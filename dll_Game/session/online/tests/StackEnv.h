#pragma once

// The game's online tests run against the stack the "online" test fixture
// starts (tools/online/stack.sh); its addresses are in the env file of its
// folder, VX_ONLINE_DIR.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace stacktest {

// The stack's addresses; empty when no stack runs.
inline std::map<std::string, std::string> stackEnv() {
    std::map<std::string, std::string> env;
    std::ifstream in(std::string(VX_ONLINE_DIR) + "/env");
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

// Puts the stack's addresses into this process's environment, which the
// game and the runner processes it starts read; false without a stack.
inline bool useStack() {
    const auto env = stackEnv();
    for (const auto& kv : env)
        setenv(kv.first.c_str(), kv.second.c_str(), 1);
    return !env.empty();
}

} // namespace stacktest
