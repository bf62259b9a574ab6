/*
 * Opens a key of the registry store and reads or writes its values through small proxies. The
 * constructor settles once whether the key is open and writable, and each proxy made by operator[]
 * shares that record, so it can outlive the RegKey.
 */
#include "foundation/RegKey.h"

#include <cstdio>

RegKey::RegKey(HKEY root, const char* path, mode_t mode) : record(std::make_shared<KeyRecord>()) {
    record->root = root;
    record->path = path ? path : "";
    switch (mode) {
    // A null path means the root itself and needs no lookup.
    case READ:
        record->opened = !path || RegistryStore::keyExists(root, path);
        break;
    case WRITE:
        record->opened = !path || RegistryStore::keyExists(root, path);
        record->writable = record->opened;
        break;
    case CREATE:
        record->opened = RegistryStore::createKey(root, path);
        record->writable = record->opened;
        break;
    default:
        record->opened = path == nullptr;
        break;
    }
}

// Does not touch the store; the lookup happens when the proxy is converted or assigned.
RegKey::Value RegKey::operator[](const char* name) const {
    Value v;
    v.key = record;
    v.name_ = name ? name : "";
    return v;
}

RegKey::Value::operator const char*() const {
    if (!key)
        return "";
    if (!key->opened)
        return nullptr;
    RegistryStore::Value v;
    if (!RegistryStore::getValue(key->root, key->path.c_str(), name_.c_str(), v))
        return nullptr;
    if (v.type == RegistryStore::TEXT) {
        key->texts.push_back(v.text);
    } else if (v.type == RegistryStore::NUMBER) {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)(int32_t)v.number);
        key->texts.push_back(text);
    } else {
        return nullptr;
    }
    // List nodes never move, so pointers from earlier reads stay valid while each read adds
    // another text.
    return key->texts.back().c_str();
}

RegKey::Value& RegKey::Value::operator=(const char* text) {
    if (key && key->opened && key->writable && text)
        RegistryStore::setText(key->root, key->path.c_str(), name_.c_str(), text);
    return *this;
}
