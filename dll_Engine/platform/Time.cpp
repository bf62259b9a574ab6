/*
 * Reads the POSIX clocks and sleeps, with a replaceable function for the calendar.
 */
#include "platform/Time.h"

#include <cerrno>
#include <time.h>

namespace platform {

namespace {
int64_t (*calendarClock)() = nullptr;
} // namespace

int64_t calendarSeconds() {
    return calendarClock ? calendarClock() : int64_t(time(nullptr));
}

void setCalendarClock(int64_t (*now)()) {
    calendarClock = now;
}

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

uint32_t monotonicMillis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec / 1000000));
}

void sleepMillis(int ms) {
    if (ms <= 0)
        return;
    timespec req;
    // 2500 ms becomes 2 s and 500000000 ns, as tv_nsec must stay below one second.
    req.tv_sec = ms / 1000;
    req.tv_nsec = long(ms % 1000) * 1000000L;
    // A signal leaves the unslept remainder in req, so the next round sleeps only that.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

} // namespace platform
