#pragma once

// The online tests run against the stack the "online" test fixture starts
// (tools/online/stack.sh); its folder is VX_ONLINE_DIR and its addresses
// are in the env file there.
#include "foundation/EngineHooks.h"
#include "net/OfflineGameSPY.h"
#include "net/OnlineService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace onlinetest {

// The addresses of a stack's env file (dir/env) by name; empty when no
// stack runs.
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

// Puts the stack's addresses into the environment the service reads.
inline bool useStack() {
    const auto env = stackEnv();
    if (env.empty())
        return false;
    for (const auto& kv : env)
        setenv(kv.first.c_str(), kv.second.c_str(), 1);
    unsetenv("VEXTRAL_LOBBY_JID");
    unsetenv("VEXTRAL_WAIT_SECONDS");
    return true;
}

// A new e-mail address for every call: tests share one stack.
inline std::string freshEmail(const char* who) {
    static std::atomic<int> n{0};
    return std::string(who) + "." + std::to_string(getpid()) + "." + std::to_string(++n) + "@example.org";
}

// Transport settings bound to one address (port as the wrapper is given).
inline GameSPY::Settings boundTo(const char* address) {
    GameSPY::Settings s;
    s.bindAddress = address;
    return s;
}

// A wrapper on the service; its transport on an ephemeral loopback port.
class OnlineSpy : public OfflineGameSPY {
public:
    static Settings transport(const char* address = "127.0.0.1") {
        Settings s;
        s.bindAddress = address;
        return s;
    }
    OnlineSpy() : OfflineGameSPY("vextral", "secret", 0, 1, "1.0.0", 1318, transport()) {}
    OnlineSpy(const char* address, int port)
        : OfflineGameSPY("vextral", "secret", port, 1, "1.0.0", 1318, transport(address)) {}
    void onAccountDisconnected(int code, const char* reason) override {
        disconnects.push_back(std::to_string(code) + " " + reason);
    }
    bool isCanceled() override { return cancelAfter >= 0 && ++idles > cancelAfter; }
    void idle(int) override { Think(); }
    PlayerProfile* getOnlineProfile() override { return profile; }
    OnlineService& service() { return *internals()->service; }

    std::vector<std::string> disconnects;
    int cancelAfter = -1, idles = 0;
    PlayerProfile* profile = nullptr;
};

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the service says goes with a failing test's output.
        if (!engineHooks().consoleOutput)
            engineHooks().consoleOutput = [](int, const char* text) {
                std::fprintf(stderr, "console: %s\n", text);
            };
        if (!useStack())
            GTEST_SKIP() << "no online stack in " << VX_ONLINE_DIR << " (ctest -L online starts one)";
        www = stackEnv()["VEXTRAL_WWW"];
        http = stackEnv()["VEXTRAL_HTTP"];
    }
    // Serves the static files of this test from their own folder, so tests
    // that change them do not disturb each other.
    std::string ownFiles(const std::string& name) {
        const std::string root = www + "/" + name + "." + std::to_string(getpid());
        std::string cmd = "mkdir -p '" + root + "/vextral/patch' && echo 1 > '" + root +
                          "/vextral/available' && chmod -R a+rX '" + root + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        setenv("VEXTRAL_HTTP", (http + "/" + name + "." + std::to_string(getpid())).c_str(), 1);
        return root;
    }
    std::string www, http;
};

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

} // namespace onlinetest
