#pragma once

#include "platform/RegistryStore.h"

#include <list>
#include <memory>
#include <string>

// A registry key for the game module, over the per-user store of the
// platform layer. Copies share one key record; the texts that value reads
// hand out live as long as the last RegKey or RegKey::Value using it.
class RegKey {
    struct KeyRecord {
        HKEY root = HKEY_CURRENT_USER;
        std::string path;
        bool opened = false;
        bool writable = false;
        std::list<std::string> texts; // handed out by value reads
    };

public:
    // 0 read, 1 read and write, 2 create (or open when it exists).
    enum mode_t : int { READ = 0, WRITE = 1, CREATE = 2 }; // any int, so a bad mode is no undefined value

    // A proxy for one value of a key: reads as const char*, is written by
    // assigning a text.
    class Value {
    public:
        Value() = default;
        // A text value as it stands, a number as "%d", else null (missing or
        // another type). "" for a proxy without a key.
        operator const char*() const;
        // Writes a text value; nothing for a proxy without a key or a key
        // opened for reading only.
        Value& operator=(const char* text);
        // Shares the other proxy's key and value name.
        Value& operator=(const Value& other) = default;
        Value(const Value& other) = default;

    private:
        friend class RegKey;
        std::shared_ptr<KeyRecord> key;
        std::string name_;
    };

    RegKey(HKEY root, const char* path, mode_t mode);
    bool isValid() const { return record->opened; }
    Value operator[](const char* name) const;

private:
    std::shared_ptr<KeyRecord> record;
};
