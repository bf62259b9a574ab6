// The least online wrapper: there is no service behind it yet.
#include "net/GameSPY.h"

#include <cstdio>

GameSPY::Storage::Storage(GameSPY* owner, int index, int profileId, type_t type,
                          const std::map<std::string, std::string>& loaded)
    : owner(owner), valid(true), index(index), profileId(profileId), type(type), current(loaded) {}

std::string& GameSPY::Storage::operator[](const char* key) {
    return current[key ? key : ""];
}

std::string& GameSPY::Storage::operator[](int key) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", key);
    return current[text];
}

inetres_t GameSPY::Storage::commit() {
    if (!valid || !owner)
        return IRES_NO_BACKEND;
    return owner->commitStorage(*this);
}

GameSPY* GameSPY::noBackend() {
    static GameSPY offline;
    return &offline;
}

void GameSPY::startAutoMatch(int, const char*) {}
void GameSPY::stopAutoMatch() {}

inetres_t GameSPY::setMyProfileId(unsigned long, const char*) {
    return IRES_NO_BACKEND;
}

GameSPY::Storage GameSPY::getProfileStorage(int, int, Storage::type_t, const char*) {
    return Storage();
}

inetres_t GameSPY::commitStorage(const Storage&) {
    return IRES_NO_BACKEND;
}
