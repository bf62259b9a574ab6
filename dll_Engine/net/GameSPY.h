#pragma once

class PlayerProfile;

// The online-service wrapper. Least form: the calls of the game flow; the
// network subsystem fills it in ("no backend" until then).
class GameSPY {
public:
    virtual ~GameSPY() = default;
    // Tells the matchmaking service that the hosted game's state changed;
    // nothing when not hosting.
    void signalStateChanged() {}
    void Think() {}
    void startAutoMatch(int, const char*) {}
    void stopAutoMatch() {}
    // The online profile, null without one.
    PlayerProfile* getProfile() { return nullptr; }
};
