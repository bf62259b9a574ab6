#pragma once

class Group;

// The in-game camera: follows the local party's focus and the player's
// camera controls. Least form: the singleton and the calls of the game
// flow, which record what they were asked; the interface fills it in.
class MCameraManager {
public:
    // The one camera manager, created on first use and kept.
    static MCameraManager* Instance();
    MCameraManager(const MCameraManager&) = delete;
    MCameraManager& operator=(const MCameraManager&) = delete;

    // A new play for that party.
    void Init(int player) {
        party = player;
        advances = 0;
    }
    void Advance() { ++advances; }
    // The camera turns to the group's units; the least form counts the asks.
    void QueueFocus(Group&) { ++focusRequests; }
    void EnableCameraControl() { controlEnabled = true; }
    void DisableCameraControl() { controlEnabled = false; }

    int getParty() const { return party; }
    int getAdvances() const { return advances; }
    int getFocusRequests() const { return focusRequests; }
    bool isCameraControlEnabled() const { return controlEnabled; }

private:
    MCameraManager() = default;

    int party = -1;
    int advances = 0;
    int focusRequests = 0;
    bool controlEnabled = true;
};
