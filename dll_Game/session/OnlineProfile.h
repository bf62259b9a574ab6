#pragma once

#include "framework/flow/PlayerProfile.h"
#include "net/GameSPY.h"

#include <cstdint>
#include <string>

class GameSpyClient;

// A player profile whose data live in the online service's storage. The
// service's profile records come with the online service: until then a
// profile never loads, stays invalid and saves nothing.
class OnlineProfile : public PlayerProfile {
public:
    OnlineProfile(GameSpyClient* client, uint32_t profileId);

    bool isValid() override { return valid; }
    bool save() override;
    bool load(unsigned id, const char* password) override;
    bool create() override { return false; }
    unsigned getId() override { return profileId; }

private:
    uint32_t profileId;
    bool valid = false;
    GameSpyClient* client;
    std::string password;
    GameSPY::Storage imageView;
    GameSPY::Storage statisticsView;
};
