#pragma once

// A network of the test process's own: a fresh network namespace (inside a
// user namespace of its own when the process is not root) whose loopback
// holds nobody else's ports. The game's transport connects to the port it
// listens on (UDP 7000) and finds games by broadcast on it, so its tests need
// that port on 127.0.0.0/8 addresses that neither a running game nor a second
// test run holds. A program whose tests include this header moves into one
// before its first test; every child it starts stays in it. Tests that need
// it skip, saying why, where the machine allows none.
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Moves the process into a network of its own; once, before any thread.
// False, with the system's reason in why, when none can be made.
bool enterPrivateNetwork(std::string& why);
// Whether the process is in one; otherwise why not.
bool inPrivateNetwork();
const std::string& privateNetworkProblem();

class PrivateNetworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

inline const bool privateNetworkRegistered =
    (::testing::AddGlobalTestEnvironment(new PrivateNetworkEnvironment), true);

} // namespace testsupport

// The first statement of a test that binds the game's port.
#define VX_NEED_PRIVATE_NETWORK()                                                                            \
    do {                                                                                                     \
        if (!testsupport::inPrivateNetwork())                                                                \
            GTEST_SKIP() << "no network of the test's own (" << testsupport::privateNetworkProblem()         \
                         << "): the game's port 7000 on the loopback may be held by a running game or "      \
                            "another test run";                                                              \
    } while (0)
