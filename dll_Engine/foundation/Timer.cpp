/*
 * Measures elapsed time as the distance from start to the clock's count, and runs periodic
 * callbacks from one list shared by all threads. Pausing freezes the end of that distance;
 * resuming and advancing move start instead of keeping a separate sum. Callbacks fire only when
 * their own thread calls runTimerCallbacks, and the list is guarded by a lock that is not held
 * while a callback runs.
 */
#include "foundation/Timer.h"

#include "foundation/TimerCallback.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<int64_t (*)()> gTestNow{nullptr};
std::atomic<int64_t> gTestFrequency{1000};

struct Registration {
    TimerCallback* callback;
    int64_t periodMs;
    int64_t dueMs;
    std::thread::id thread;
};

std::mutex gCallbacksLock;
std::map<int, Registration> gCallbacks; // by timer id
int gNextId = 1;

int64_t nowMs() {
    int64_t f = Timer::clockFrequency();
    int64_t n = Timer::now();
    // Splitting off whole seconds keeps n * 1000 from overflowing, which in nanoseconds would
    // happen after about 106 days. 2500000000 at 1000000000 a second gives 2000 + 500.
    return n / f * 1000 + n % f * 1000 / f;
}

} // namespace

int64_t Timer::now() {
    if (auto fn = gTestNow.load())
        return fn();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t Timer::clockFrequency() {
    return gTestNow.load() ? gTestFrequency.load() : 1000000000;
}

void Timer::setTestClock(int64_t (*fn)(), int64_t freq) {
    // Set before the function, so that a thread which sees the new function also finds its
    // frequency. A Timer copies the frequency when built, so switch clocks before building it.
    gTestFrequency = freq > 0 ? freq : 1000;
    gTestNow = fn;
}

Timer::Timer() {
    frequency = clockFrequency();
    frequencyLow = (int32_t)(frequency & 0xFFFFFFFF);
    usesCounter = true;
    reset();
}

void Timer::reset() {
    start = now();
    // A paused timer stays paused and reads 0.
    pausedAt = paused ? start : 0;
}

double Timer::getTime() const {
    int64_t end = paused ? pausedAt : now();
    return (double)(end - start) / (double)frequency;
}

double Timer::getTimeAndReset() {
    if (paused)
        return (double)(pausedAt - start) / (double)frequency;
    int64_t n = now();
    double t = (double)(n - start) / (double)frequency;
    start = n;
    return t;
}

void Timer::pause() {
    if (!paused) {
        pausedAt = now();
        paused = true;
    }
}

void Timer::resume() {
    if (paused) {
        // Shifts start by the length of the pause: start 100, paused at 150 and resumed at 400
        // gives start 350, so 50 counts still stand.
        start += now() - pausedAt;
        pausedAt = 0;
        paused = false;
    }
}

void Timer::advance(float seconds) {
    if (!paused)
        start -= (int64_t)((float)frequency * seconds);
}

int Timer::addTimerCallback(int milliseconds, TimerCallback* callback) {
    if (!callback)
        return 0;
    if (milliseconds < 1)
        milliseconds = 1;
    std::lock_guard<std::mutex> lock(gCallbacksLock);
    int id = gNextId++;
    // Keeps the bare pointer without owning it: the callback must be removed before it is
    // destroyed.
    gCallbacks[id] = Registration{callback, milliseconds, nowMs() + milliseconds, std::this_thread::get_id()};
    return id;
}

void Timer::removeTimerCallback(int id) {
    std::lock_guard<std::mutex> lock(gCallbacksLock);
    gCallbacks.erase(id);
}

// Collects the due ids first, then looks each one up again, because a callback may add or remove
// timers while the list is walked. Timers added meanwhile wait for the next call.
void Timer::runTimerCallbacks() {
    std::vector<int> due;
    int64_t n = nowMs();
    {
        std::lock_guard<std::mutex> lock(gCallbacksLock);
        for (const auto& [id, r] : gCallbacks) {
            if (r.thread == std::this_thread::get_id() && r.dueMs <= n)
                due.push_back(id);
        }
    }
    for (int id : due) {
        TimerCallback* cb = nullptr;
        {
            std::lock_guard<std::mutex> lock(gCallbacksLock);
            auto it = gCallbacks.find(id);
            if (it == gCallbacks.end())
                continue; // removed by an earlier callback
            Registration& r = it->second;
            // One expiry per pump, as a window-system timer message: missed
            // periods are not delivered in a burst.
            r.dueMs += r.periodMs;
            // With period 100 and due time 1000, a call at 1030 sets 1100 and keeps the rhythm;
            // one at 1350 finds 1100 passed and sets 1450.
            if (r.dueMs <= n)
                r.dueMs = n + r.periodMs;
            cb = r.callback;
        }
        // Called without the lock, which a callback needs in order to add or remove timers and
        // which cannot be taken twice by one thread.
        cb->onTimer();
    }
}
