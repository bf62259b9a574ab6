#pragma once

#include <cstdint>

// A participant's side of a network session. Least form: the calls of the
// game flow; the network subsystem fills it in. No session exists in single
// play.
class ClientSession {
public:
    virtual ~ClientSession() = default;
    // Host only: sends the start preparation with the initial random seed.
    void beginSession(uint64_t) {}
    void leaveGame() {}
    void advanceToTick(int) {}
    void openTurn() {}
    // Stops the local user's commands: from now on the user only watches.
    void closeCommandChannel() { commandChannelClosed = true; }
    bool isCommandChannelClosed() const { return commandChannelClosed; }
    // Is this the hosting participant's session.
    bool isHosting() const { return hosting; }

private:
    bool hosting = false;
    bool commandChannelClosed = false;
};
