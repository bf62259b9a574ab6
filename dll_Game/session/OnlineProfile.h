#pragma once

#include "flow/PlayerProfile.h"
#include "net/GameSPY.h"

#include <cstdint>
#include <string>

class GameSpyClient;

// A player profile whose data live in the online service: the profile's
// record (name, e-mail, names, home page), its portrait in the public
// writable view and its statistics in the public read-only view. It keeps
// the password in memory only, for save(); never in its data or a file.
class OnlineProfile : public PlayerProfile {
public:
    OnlineProfile(GameSpyClient* client, uint32_t profileId);
    ~OnlineProfile() override;

    bool isValid() override { return valid; }
    bool save() override;
    bool load(unsigned id, const char* password) override;
    bool create() override { return false; }
    unsigned getId() override { return profileId; }

private:
    void forgetPassword();

    uint32_t profileId;
    bool valid = false;
    GameSpyClient* client;
    std::string password;
    GameSPY::Storage imageView;
    GameSPY::Storage statisticsView;
    GameSPY::ProfileInfo info;
};
