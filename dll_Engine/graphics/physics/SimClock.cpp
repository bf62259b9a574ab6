/*
 * Reads the clock from the global framework on each call, with a fixed answer for each value when
 * there is none.
 */
#include "graphics/physics/SimClock.h"

#include "framework/Framework.h"
#include "foundation/FloatBits.h"

#include <cstring>

float SimClock::tickLength() {
    if (Framework::framework)
        return Framework::framework->tickLength;
    // The constant holds a float's bits, so it is reinterpreted, not converted.
    return FloatBits::toFloat(uint32_t(Framework::TICK_LENGTH_BITS));
}

float SimClock::timeInTick() {
    return Framework::framework ? Framework::framework->timeInTick : 0.0f;
}

int SimClock::tickCount() {
    return Framework::framework ? Framework::framework->tickCount : 0;
}

int SimClock::worldUpdating() {
    return Framework::framework && Framework::framework->flushing ? 1 : 0;
}
