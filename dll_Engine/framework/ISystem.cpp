/*
 * Creates and hands out the one platform object, and formats local time as text.
 */
#include "framework/ISystem.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "platform/MessageBox.h"
#include "platform/SdlSystem.h"

ISystem* ISystem::instance_ = nullptr;

ISystem* ISystem::create() {
    // A failed allocation leaves null here, so the next call tries again.
    if (!instance_)
        instance_ = new (std::nothrow) SdlSystem();
    return instance_;
}

ISystem* ISystem::instance() {
    return instance_;
}

const char* ISystem::getTimeString(char* buffer) {
    std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    // tm_year counts from 1900 and tm_mon from 0. Buffer needs 20 bytes for a four-digit year.
    std::sprintf(buffer, "%04d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

int ISystem::showMsgBox(const char* text, const char* caption, int style) {
    return platform::showMessageBox(text, caption, style);
}
