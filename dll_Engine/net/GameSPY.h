#pragma once

#include "net/NetTypes.h"

#include <map>
#include <string>

class PlayerProfile;

// The online-service wrapper. Least form: the calls of the game flow and of
// the engine's Lua functions. Until the network subsystem fills it in, every
// call that would reach the service answers "no backend" (IRES_NO_BACKEND):
// no profile, an empty storage, no automatic match.
class GameSPY {
public:
    // A view of one area of a profile's stored data on the service, a value
    // object. An empty storage (the service could not be reached, or the
    // profile was refused) is not valid and commits nothing.
    class Storage {
    public:
        enum type_t : int { PRIVATE_RO = 0, PRIVATE_RW = 1, PUBLIC_RO = 2, PUBLIC_RW = 3 };

        Storage() = default;
        // A valid view of what the service holds for (index, profile, type).
        Storage(GameSPY* owner, int index, int profileId, type_t type,
                const std::map<std::string, std::string>& loaded);

        bool isValid() const { return valid; }
        const std::map<std::string, std::string>& getAllData() const { return current; }
        // The current value of the key, created empty when missing; an int key
        // is written with "%d".
        std::string& operator[](const char* key);
        std::string& operator[](int key);
        // Writes the changes to the service.
        inetres_t commit();

        int getIndex() const { return index; }
        int getProfileId() const { return profileId; }
        type_t getType() const { return type; }

    private:
        GameSPY* owner = nullptr;
        bool valid = false;
        int index = 0;
        int profileId = 0;
        type_t type = PRIVATE_RO;
        std::map<std::string, std::string> current;
    };

    virtual ~GameSPY() = default;

    // The wrapper used while the game module has set none.
    static GameSPY* noBackend();

    // Tells the matchmaking service that the hosted game's state changed;
    // nothing when not hosting.
    void signalStateChanged() {}
    void Think() {}
    virtual void startAutoMatch(int count, const char* text);
    virtual void stopAutoMatch();
    // Logs the online profile in and makes it "my profile".
    virtual inetres_t setMyProfileId(unsigned long id, const char* password);
    // Opens a view of a profile's stored data; empty when it cannot be opened.
    virtual Storage getProfileStorage(int index, int profileId, Storage::type_t type, const char* password);
    // Sends a storage's changes to the service (Storage::commit).
    virtual inetres_t commitStorage(const Storage& storage);
    // The online profile, null without one.
    virtual PlayerProfile* getProfile() { return nullptr; }
};
