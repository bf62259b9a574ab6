/*
 * Keeps a player's settings as a map of texts and moves them between memory and a text file. load
 * starts from the defaults and overlays the lines it accepts; the setters change only the map, and
 * nothing reaches the disk until save or create. isStorable is the gate that load, setString and
 * save share, so they agree on what a line can hold. The valid flag is raised by load or create,
 * and save and remove do nothing without it.
 */
#include "flow/PlayerProfile.h"

#include "foundation/File.h"
#include "platform/FileEntry.h"
#include "foundation/FileServer.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Names are matched exactly, case included. The default image must stay in this list, or the
// fallback would itself count as invalid.
const char* const PORTRAITS[] = {"trader",  "soldier", "infinity",  "bishop",  "warden", "burn", "cerebral",
                                 "clinger", "eon",     "gambler",   "captain", "seer",   "juno", "knuckles",
                                 "lapis",   "drifter", "navigator", "warlord", "pirate"};

// A file line holds at most this many characters; a longer one would come back in pieces.
const int MAX_LINE = 999;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

PlayerProfile::PlayerProfile() : id(0), valid(false) {}

PlayerProfile::PlayerProfile(unsigned profileId) : id(0), valid(false) {
    // Inside a constructor the virtual call runs this class's load, even when a derived object is
    // being built.
    load(profileId, nullptr);
}

PlayerProfile::~PlayerProfile() {}

bool PlayerProfile::isValid() {
    return valid;
}

unsigned PlayerProfile::getId() {
    return id;
}

const std::map<std::string, std::string>& PlayerProfile::getData() {
    return data;
}

void PlayerProfile::formatPath(char* out, int size) const {
    std::snprintf(out, size, "../users/%u.profile", id);
}

void PlayerProfile::fillDefaultData() {
    data["faction"] = "random";
    data["name"] = "player";
    data["image"] = defaultProfileImage();
}

bool PlayerProfile::isValidImage(const char* name) {
    if (!name)
        return false;
    for (const char* p : PORTRAITS) {
        if (std::strcmp(p, name) == 0)
            return true;
    }
    return false;
}

bool PlayerProfile::isStorable(const char* key, const char* value) {
    if (!key || !value)
        return false;
    // The key ends at the first "=" when read back; the value may hold more of them.
    if (std::strpbrk(key, "=\r\n") || std::strpbrk(value, "\r\n"))
        return false;
    // Reading drops the blanks before the "=" and after it.
    size_t keyLength = std::strlen(key);
    // An empty value passes, because its first character is the terminating zero and not a blank.
    if ((keyLength > 0 && isBlank(key[keyLength - 1])) || isBlank(value[0]))
        return false;
    // The 3 counts the " = " that save writes: a 4-character key leaves room for 992 characters of
    // value.
    return std::strlen(key) + 3 + std::strlen(value) <= (size_t)MAX_LINE;
}

bool PlayerProfile::load(unsigned profileId, const char*) {
    id = profileId;
    valid = false;
    data.clear();
    // Filled before the file is opened, so the defaults are there even when load fails, and
    // entries in the file replace them.
    fillDefaultData();
    char path[1024];
    formatPath(path, sizeof path);
    File file;
    if (!file.open(path, File::READ, File::TEXT))
        return valid;
    while (const char* line = file.getLine(false)) {
        const char* eq = std::strchr(line, '=');
        if (!eq)
            continue;
        const char* keyEnd = eq;
        // For "name = Ann", keyEnd steps back from the "=" over one blank, giving the key "name";
        // the loop below moves value on to "Ann".
        while (keyEnd > line && isBlank(keyEnd[-1]))
            --keyEnd;
        const char* value = eq + 1;
        while (isBlank(*value))
            ++value;
        // What could not be saved again is left out, so a loaded profile always saves.
        std::string key(line, keyEnd - line);
        if (isStorable(key.c_str(), value))
            data[key] = value;
    }
    valid = true;
    return valid;
}

bool PlayerProfile::save() {
    if (!valid)
        return false;
    // operator[] hands out writable references that bypass setString's check, so every entry is
    // tested again here, before the file is opened for writing.
    for (const auto& entry : data) {
        if (!isStorable(entry.first.c_str(), entry.second.c_str()))
            return false;
    }
    if (!platform::isDirectory("../users"))
        platform::createDirectories("../users");
    char path[1024];
    formatPath(path, sizeof path);
    File file;
    if (!file.open(path, File::WRITE, File::TEXT))
        return false;
    for (const auto& entry : data)
        file.printf("%s = %s\n", entry.first.c_str(), entry.second.c_str());
    file.close();
    return true;
}

bool PlayerProfile::create() {
    valid = false;
    std::vector<unsigned> ids;
    listProfiles(ids);
    id = 1;
    // The ids come unsorted, so each hit restarts the scan: with 2, 1, 3 the id goes from 1 to 2,
    // 3 and finally 4.
    for (size_t i = 0; i < ids.size();) {
        if (ids[i] == id) {
            ++id;
            i = 0; // the whole list again
        } else {
            ++i;
        }
    }
    // Must precede save, which refuses an invalid profile.
    valid = true;
    fillDefaultData();
    return save();
}

void PlayerProfile::remove() {
    if (!valid)
        return;
    char path[1024];
    formatPath(path, sizeof path);
    platform::deleteFile(path);
    std::snprintf(path, sizeof path, "../save/%u", id);
    platform::deleteDirectory(path, false);
    valid = false;
}

void PlayerProfile::listProfiles(std::vector<unsigned>& ids) {
    std::vector<FileEntry> entries;
    FileServer::instance().listFiles("../users/*.profile", entries);
    const size_t suffix = std::strlen(".profile");
    for (const FileEntry& e : entries) {
        if (e.isFolder())
            continue;
        size_t n = strnlen(e.name, sizeof e.name);
        if (n <= suffix)
            continue;
        size_t digits = n - suffix;
        bool allDigits = true;
        for (size_t i = 0; i < digits && allDigits; ++i)
            allDigits = e.name[i] >= '0' && e.name[i] <= '9';
        if (!allDigits)
            continue;
        unsigned long long number = std::strtoull(std::string(e.name, digits).c_str(), nullptr, 10);
        // strtoull saturates on overflow, so even a name with dozens of digits ends up here and is
        // skipped.
        if (number > 0xFFFFFFFFull)
            continue; // no profile id is that large
        ids.push_back((unsigned)number);
    }
}

std::string& PlayerProfile::operator[](const char* key) {
    // A null key shares the entry of the empty key. The reference stays good until its entry is
    // erased, which load does to all of them.
    std::string& value = data[key ? key : ""];
    if (key && std::strcmp(key, "image") == 0 && !isValidImage(value.c_str()))
        value = defaultProfileImage();
    return value;
}

const char* PlayerProfile::getString(const char* key) {
    // Goes through operator[], so asking for a missing key adds an empty entry that the next save
    // writes out.
    return (*this)[key].c_str();
}

int PlayerProfile::getInteger(const char* key) {
    // A missing or non-numeric value gives 0.
    return std::atoi(getString(key));
}

void PlayerProfile::setString(const char* key, const char* value) {
    if (!isStorable(key, value))
        return;
    if (std::strcmp(key, "image") == 0 && !isValidImage(value))
        value = defaultProfileImage();
    data[key] = value;
}

void PlayerProfile::setInteger(const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setString(key, text);
}
