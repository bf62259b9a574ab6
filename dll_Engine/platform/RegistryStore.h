#pragma once

#include <cstdint>
#include <string>

// The two hives of the registry.
enum RegistryHive : int { HKEY_CURRENT_USER = 0, HKEY_LOCAL_MACHINE = 1 };
using HKEY = RegistryHive;

// The registry as a per-user key-value file store: one file a hive
// ("HKCU.reg", "HKLM.reg") in "$XDG_CONFIG_HOME/vextral" (else
// "~/.config/vextral"). Keys are paths such as "Control Panel\Mouse"; key and
// value names compare without regard to case. A value is a text or a 32-bit
// number. Every call reads the file and every change writes it back at once
// (under a file lock, replacing the file whole), so values are shared with
// other processes and survive them.
class RegistryStore {
public:
    enum ValueType { NONE = 0, TEXT = 1, NUMBER = 4 };

    struct Value {
        ValueType type = NONE;
        std::string text;
        uint32_t number = 0;
    };

    // The folder that holds the hive files.
    static std::string folder();
    static bool keyExists(HKEY hive, const char* key);
    // Creates the key (and its parents) unless it exists; false when it cannot be stored.
    static bool createKey(HKEY hive, const char* key);
    // False (type NONE) when the key or the value does not exist.
    static bool getValue(HKEY hive, const char* key, const char* name, Value& out);
    // The key must exist.
    static bool setText(HKEY hive, const char* key, const char* name, const char* text);
    static bool setNumber(HKEY hive, const char* key, const char* name, uint32_t number);
    static bool deleteValue(HKEY hive, const char* key, const char* name);
};
