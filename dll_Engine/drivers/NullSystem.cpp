/*
 * Registers itself as the platform instance, withdraws that only while still registered, and
 * computes seconds as clock ticks divided by clock frequency.
 */
#include "drivers/NullSystem.h"

#include "foundation/Timer.h"

NullSystem::NullSystem(IWindow* window) : window_(window) {
    instance_ = this;
}

NullSystem::~NullSystem() {
    if (instance_ == this)
        instance_ = nullptr;
}

double NullSystem::getTime() {
    return static_cast<double>(Timer::now()) / static_cast<double>(Timer::clockFrequency());
}

void NullSystem::writeStackDump(char* text, int, unsigned, bool) {
    if (text)
        text[0] = 0;
}
