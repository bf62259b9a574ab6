#include "session/OnlineProfile.h"

#include "session/GameSpyClient.h"

OnlineProfile::OnlineProfile(GameSpyClient* client, uint32_t profileId)
    : profileId(profileId), client(client) {}

bool OnlineProfile::load(unsigned, const char* text) {
    password = text ? text : "";
    valid = false;
    // The profile's record is read from the service, which is not there yet.
    return false;
}

bool OnlineProfile::save() {
    // An invalid profile saves nothing, and no profile is valid until the
    // service's records can be read.
    return false;
}
