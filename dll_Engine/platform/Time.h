#pragma once

#include <cstdint>

// Monotonic time, the calendar's seconds and sleeping: the one clock the
// engine's timers, tick counts and sleeps read.
namespace platform {

// Seconds since an arbitrary fixed point, from the monotonic clock.
double monotonicSeconds();
// Milliseconds since an arbitrary fixed point; wraps like a 32-bit tick count.
uint32_t monotonicMillis();
// The calendar time in whole seconds since 1970, or what the clock set by
// setCalendarClock says: tests drive waits on the calendar through it. A null
// function restores the system's calendar.
int64_t calendarSeconds();
void setCalendarClock(int64_t (*now)());
// Suspends the calling thread for at least ms milliseconds (nothing for 0 or less).
void sleepMillis(int ms);

} // namespace platform
