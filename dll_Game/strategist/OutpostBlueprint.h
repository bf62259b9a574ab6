#pragma once

#include <cstdint>
#include <string>

// A garrison an outpost goal saved to a blueprint file, and where its
// respawn stands; the computer party deletes the file when it goes.
class OutpostBlueprint {
public:
    enum State : int32_t { WATCHING = 0, RESPAWNING = 1, SETTLING = 2, LENT = 3 };
    explicit OutpostBlueprint(const std::string& p) : path(p) {}
    int32_t state = WATCHING;
    std::string path;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float respawnTimer = 0.0f;
    int32_t goalSerial = -1;
    int32_t settleTicks = 2;
    bool hasStation = false;
};
