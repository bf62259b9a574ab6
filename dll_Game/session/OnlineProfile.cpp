/*
 * Loads a player's profile from the online service and writes its editable part back. load()
 * fetches the record, opens two storage views and copies both into the inherited data table;
 * save() carries the values from that table the other way. The valid flag ties the two together:
 * load() clears it first and sets it only at its end, and save() refuses without it.
 */
#include "session/OnlineProfile.h"

#include "session/GameSpyClient.h"

#include <algorithm>

namespace {
// The public statistics the service keeps for every profile.
const char* const STATISTICS[] = {"totalTime",    "totalKills", "totalDeaths", "totalGDamage", "totalTDamage",
                                  "totalHDamage", "maxTime",    "averageTime", "totalWins",    "totalLosses",
                                  "totalRanking", "totalScore", "totalLevel"};
} // namespace

OnlineProfile::OnlineProfile(GameSpyClient* client, uint32_t profileId)
    : profileId(profileId), client(client) {}

OnlineProfile::~OnlineProfile() {
    forgetPassword();
}

void OnlineProfile::forgetPassword() {
    // The characters are overwritten first, as clear() alone may leave them in the buffer.
    std::fill(password.begin(), password.end(), '\0');
    password.clear();
}

bool OnlineProfile::load(unsigned id, const char* text) {
    // The password stays in memory for save(): never in the profile's data,
    // a file or a log.
    forgetPassword();
    password = text ? text : "";
    // From here a failed load leaves the profile invalid: data and profileId stay as they were,
    // though info and the views may already have changed.
    valid = false;
    if (!client)
        return false;
    if (client->inetGetProfileInfo(id, password.c_str(), &info) != IRES_OK)
        return false;
    imageView = client->getProfileStorage(1, int(id), GameSPY::Storage::PUBLIC_RW, password.c_str());
    statisticsView = client->getProfileStorage(0, int(id), GameSPY::Storage::PUBLIC_RO, password.c_str());
    if (!imageView.isValid() || !statisticsView.isValid())
        return false;
    profileId = id;
    data.clear();
    // The defaults go in first, so the service's values below win for the keys they set.
    fillDefaultData();
    data["name"] = info.nick;
    data["firstname"] = info.firstName;
    data["lastname"] = info.lastName;
    data["homepage"] = info.homePage;
    data["email"] = info.email;
    setString("image", imageView["image"].c_str());
    for (const char* key : STATISTICS)
        data[key] = statisticsView[key];
    valid = true;
    return true;
}

bool OnlineProfile::save() {
    if (!valid || !client)
        return false;
    imageView["image"] = data["image"];
    info.nick = data["name"];
    info.firstName = data["firstname"];
    info.lastName = data["lastname"];
    info.homePage = data["homepage"];
    info.email = data["email"];
    imageView.commit();
    // The statistics are the service's: never written back.
    return client->inetSetProfileInfo(profileId, password.c_str(), &info) == IRES_OK;
}
