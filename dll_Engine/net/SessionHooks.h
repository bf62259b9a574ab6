#pragma once

#include <cstdint>

// A checksum the relay reads from an END_TURN payload. The game flow makes
// them (over its own checksum objects) through the hook it installs.
class SessionChecksum {
public:
    virtual ~SessionChecksum() = default;
    virtual void read(const uint8_t* data, int length) = 0;
    virtual uint32_t getValue() const = 0;
    // Called on the first participant's checksum with a differing one.
    virtual void reportMismatch(const SessionChecksum& other, int tick) = 0;
};

// What the sessions need of the game flow above them.
struct SessionHooks {
    // A new empty checksum; null (or no hook) compares nothing.
    SessionChecksum* (*createEmptyChecksum)() = nullptr;
};

SessionHooks& sessionHooks();
