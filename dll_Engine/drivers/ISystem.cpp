/*
 * Holds the one platform object and passes file, folder, library, time and message-box calls
 * straight to the platform layer. create() fills instance_ with an SdlSystem just while it is
 * null, so an object that registered itself earlier, as NullSystem does in its constructor, is
 * kept. The static forwarders use no instance, so they work before create() and after the object
 * is gone.
 */
#include "drivers/ISystem.h"

#include <new>

#include "platform/FileSystem.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "drivers/SdlSystem.h"

ISystem* ISystem::instance_ = nullptr;

ISystem* ISystem::create() {
    // When memory for the object runs out, the nothrow new yields null and instance_ stays null,
    // so a later call tries again. An allocation that fails inside the SdlSystem constructor,
    // which uses plain new, still throws.
    if (!instance_)
        instance_ = new (std::nothrow) SdlSystem();
    return instance_;
}

ISystem* ISystem::instance() {
    return instance_;
}

unsigned ISystem::loadLibrary(const char* file) {
    return platform::loadLibrary(file);
}

bool ISystem::unloadLibrary(unsigned module) {
    return platform::freeLibrary(module);
}

void* ISystem::getProcAddress(unsigned module, const char* name) {
    return platform::getProcAddress(module, name);
}

bool ISystem::filePathExists(const char* path) {
    return platform::filePathExists(path);
}

bool ISystem::createDirectory(const char* path) {
    return platform::createDirectory(path);
}

bool ISystem::copyFile(const char* destination, const char* source, bool overwrite) {
    return platform::copyFile(destination, source, overwrite);
}

bool ISystem::moveFile(const char* destination, const char* source) {
    return platform::moveFile(destination, source);
}

bool ISystem::deleteFile(const char* file) {
    return platform::deleteFile(file);
}

void ISystem::getCurrentDir(char* buffer, int size) {
    platform::getCurrentDir(buffer, size);
}

bool ISystem::setCurrentDir(char* path) {
    return platform::setCurrentDir(path);
}

bool ISystem::listFiles(const char* pattern, std::vector<FileEntry>& out) {
    return platform::listFiles(pattern, out);
}

bool ISystem::listDir(const char* folder, std::vector<FileEntry>& out) {
    return platform::listDir(folder, out);
}

bool ISystem::copyDirectory(const char* destination, const char* source) {
    return platform::copyDirectory(destination, source);
}

bool ISystem::deleteDirectory(const char* path, bool keepFolder) {
    return platform::deleteDirectory(path, keepFolder);
}

const char* ISystem::getTimeString(char* buffer) {
    return platform::getTimeString(buffer);
}

int ISystem::showMsgBox(const char* text, const char* caption, int style) {
    return platform::showMessageBox(text, caption, style);
}
