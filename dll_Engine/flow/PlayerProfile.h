#pragma once

#include <map>
#include <string>
#include <vector>

// A player profile: named text values (name, faction, portrait and whatever
// the game's screens store) kept in "../users/<id>.profile", one "key = value"
// a line in key order. The id, a positive number, also names the player's
// save folder "../save/<id>". The online wrapper derives its own profile.
class PlayerProfile {
public:
    PlayerProfile();
    explicit PlayerProfile(unsigned id);
    PlayerProfile(const PlayerProfile& other) = default;
    PlayerProfile& operator=(const PlayerProfile& other) = default;

    virtual ~PlayerProfile();
    virtual bool isValid();
    // Writes every entry to the profile's file; false when not valid, when the
    // file cannot be written, or when an entry would not read back as itself
    // (a line break in it, an "=" in its key, or a line too long); the file is
    // then kept.
    virtual bool save();
    // Defaults, then the entries of the profile's file that save would take
    // (see isStorable); valid when it opened.
    virtual bool load(unsigned id, const char* ignored);
    // Takes the smallest positive id not in use, fills the defaults and saves;
    // true when the new profile was saved.
    virtual bool create();
    virtual unsigned getId();
    // The value of the key, created empty when missing; an "image" that is not
    // a portrait name becomes "soldier".
    virtual std::string& operator[](const char* key);
    // Appends the id of every "../users/<digits>.profile", in listing order.
    virtual void listProfiles(std::vector<unsigned>& ids);
    virtual const std::map<std::string, std::string>& getData();
    // When valid: deletes the profile's file and its save folder (symbolic
    // links are removed themselves, never followed) and becomes invalid.
    virtual void remove();

    const char* getString(const char* key);
    int getInteger(const char* key);
    // Stores the value; an "image" that is not a portrait name is stored as
    // "soldier". A key holding a line break or "=" or ending in a blank, or a
    // value holding a line break or starting with a blank, is refused.
    void setString(const char* key, const char* value);
    void setInteger(const char* key, int value);

    static bool isValidImage(const char* name);
    static const char* defaultProfileImage() { return "soldier"; }
    static const char* defaultCampaignImage() { return "captain"; }
    static const char* defaultTraderImage() { return "trader"; }
    // Whether a key and its value can be written as one line that reads back unchanged.
    static bool isStorable(const char* key, const char* value);

protected:
    void fillDefaultData();
    void formatPath(char* out, int size) const;

    unsigned id;
    bool valid;
    std::map<std::string, std::string> data;
};
