#pragma once

// Tests that run without the online service include this: none may answer
// them, not even a player's own, which listens on the default ports while
// the game runs. A test stack's environment (VEXTRAL_XMPP_HOST) stays.

#include <cstdlib>

namespace testsupport {

inline const bool noOnlineService = [] {
    if (!std::getenv("VEXTRAL_XMPP_HOST")) {
        setenv("VEXTRAL_XMPP_PORT", "1", 0);
        setenv("VEXTRAL_HTTP", "http://127.0.0.1:1", 0);
        setenv("VEXTRAL_STUN", "127.0.0.1:1", 0);
    }
    return true;
}();

} // namespace testsupport
