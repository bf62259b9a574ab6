/*
 * Gives the engine its time in seconds from the steady clock and, when destroyed, withdraws the
 * shared instance pointer if it is the registered object.
 */
#include "platform/SdlSystem.h"

#include <chrono>

SdlSystem::SdlSystem() {}

// Destroying some other object leaves the registered pointer alone.
SdlSystem::~SdlSystem() {
    if (instance_ == this)
        instance_ = nullptr;
}

bool SdlSystem::init() {
    return false;
}

IWindow* SdlSystem::getWindow() {
    return nullptr;
}

IVideoDevice* SdlSystem::getVideoDevice() {
    return nullptr;
}

IInput* SdlSystem::getInput() {
    return nullptr;
}

double SdlSystem::getTime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SdlSystem::showCursor(bool) {}

void SdlSystem::writeStackDump(char* text, int, unsigned, bool) {
    // The caller gets an empty string; a null buffer is accepted.
    if (text)
        text[0] = 0;
}

int SdlSystem::logStackDump(unsigned, bool) {
    return 0;
}

void SdlSystem::processMessages() {}
