// The registry store's files: the user hive from the input, read, changed
// and written back.
#include "FuzzSupport.h"
#include "platform/RegistryStore.h"

#include <string>

// Runs one input as the user hive: the bytes are placed where the store keeps its file, several
// keys are looked up in it, then a key is created and values are set, read and deleted. The write
// comes before the first lookup, so that the lookups have the input to read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::tree();
    std::string hive = RegistryStore::folder();
    // Keeps the part from "config" on, since fuzz::write takes a path relative to the run tree.
    std::string rel = hive.substr(hive.find("/config") + 1) + "/HKCU.reg";
    fuzz::write(rel, data, size);
    const char* keys[] = {"Software", "Software\\Helmora", "Software\\Helmora\\Settings", "a/b", ""};
    RegistryStore::Value value;
    for (const char* key : keys) {
        RegistryStore::keyExists(HKEY_CURRENT_USER, key);
        RegistryStore::getValue(HKEY_CURRENT_USER, key, "name", value);
        RegistryStore::getValue(HKEY_CURRENT_USER, key, "", value);
    }
    if (RegistryStore::createKey(HKEY_CURRENT_USER, "Software\\Fuzz")) {
        // The text holds a line break, an equals sign and quotes, which a line-based file must
        // escape to return it whole.
        fuzz::check(RegistryStore::setText(HKEY_CURRENT_USER, "Software\\Fuzz", "t", "x\ny=\"1\""),
                    "set a text");
        fuzz::check(RegistryStore::getValue(HKEY_CURRENT_USER, "Software\\Fuzz", "t", value) &&
                        value.text == "x\ny=\"1\"",
                    "a text reads back");
        RegistryStore::setNumber(HKEY_CURRENT_USER, "Software\\Fuzz", "n", 7);
        RegistryStore::deleteValue(HKEY_CURRENT_USER, "Software\\Fuzz", "n");
    }
    return 0;
}
