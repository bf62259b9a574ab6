#include "foundation/RegKey.h"

#include <cstdio>

RegKey::RegKey(HKEY root, const char* path, mode_t mode) : record_(std::make_shared<KeyRecord>()) {
    record_->root = root;
    record_->path = path ? path : "";
    switch (mode) {
    case READ:
        record_->opened = !path || RegistryStore::keyExists(root, path);
        break;
    case WRITE:
        record_->opened = !path || RegistryStore::keyExists(root, path);
        record_->writable = record_->opened;
        break;
    case CREATE:
        record_->opened = RegistryStore::createKey(root, path);
        record_->writable = record_->opened;
        break;
    default:
        record_->opened = path == nullptr;
        break;
    }
}

RegKey::Value RegKey::operator[](const char* name) const {
    Value v;
    v.key_ = record_;
    v.name_ = name ? name : "";
    return v;
}

RegKey::Value::operator const char*() const {
    if (!key_)
        return "";
    if (!key_->opened)
        return nullptr;
    RegistryStore::Value v;
    if (!RegistryStore::getValue(key_->root, key_->path.c_str(), name_.c_str(), v))
        return nullptr;
    if (v.type == RegistryStore::TEXT) {
        key_->texts.push_back(v.text);
    } else if (v.type == RegistryStore::NUMBER) {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)(int32_t)v.number);
        key_->texts.push_back(text);
    } else {
        return nullptr;
    }
    return key_->texts.back().c_str();
}

RegKey::Value& RegKey::Value::operator=(const char* text) {
    if (key_ && key_->opened && key_->writable && text)
        RegistryStore::setText(key_->root, key_->path.c_str(), name_.c_str(), text);
    return *this;
}
