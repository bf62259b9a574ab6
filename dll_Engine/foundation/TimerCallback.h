#pragma once

// A periodic callback started with Timer::addTimerCallback; onTimer runs on
// the thread that started it, while that thread pumps its messages.
class TimerCallback {
public:
    virtual ~TimerCallback() = default;
    virtual void onTimer() = 0;

    int value = 0; // free for the owner; copied with the object
};
