#pragma once

#include <cstdint>

class TimerCallback;

// Elapsed seconds with pause and resume, on the monotonic clock. Used for the
// main loop, the world's time budget, network time-outs, resource purges and
// profiling. A Timer belongs to one thread at a time and has no lock.
//
// The periodic callbacks (addTimerCallback) are our own timer list: the
// message pump of the thread that started one runs it through
// runTimerCallbacks when its period has passed, at most once a pump.
class Timer {
public:
    Timer();

    void reset();
    double getTime() const;
    // getTime, and when running the start moves to the reading, so no time is lost.
    double getTimeAndReset();
    int getMiliseconds() const { return (int)(getTime() * 1000.0); }
    void pause();
    void resume();
    // Jumps forward by the seconds; nothing while paused.
    void advance(float seconds);
    bool isPaused() const { return paused; }

    // Starts a periodic callback on the calling thread; returns its id (> 0).
    static int addTimerCallback(int milliseconds, TimerCallback* callback);
    static void removeTimerCallback(int id);
    // Runs the calling thread's callbacks that are due; called by the pump.
    static void runTimerCallbacks();

    // Tests drive time through this clock: now() in counts of frequency per
    // second. A null function restores the monotonic clock.
    static void setTestClock(int64_t (*now)(), int64_t frequency);
    // The clock's current count and counts per second.
    static int64_t now();
    static int64_t clockFrequency();

    bool usesCounter = true;
    int64_t start = 0;
    int64_t frequency = 1;
    int64_t pausedAt = 0;
    int32_t frequencyLow = 0;
    bool paused = false;
};
