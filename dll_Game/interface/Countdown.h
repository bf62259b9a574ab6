#pragma once

#include <cstdint>
#include <string>

// The on-screen countdown that a trigger script starts for the local party
// (game event 48: action id, party, seconds, text value). The interface's
// order processor runs it every frame; its end is reported to the order
// processor, which tells the waiting script.
class Countdown {
public:
    enum { EVENT_ID = 48 };

    // The one countdown, made on first use; it listens to event 48 from then on.
    static Countdown* Instance();
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    void processMessages();
    void update();
    void show();
    void stop();

    // "05:07" for 307 seconds.
    static std::string timeText(int seconds);

    bool active = false;
    int32_t secondsLeft = 0;
    int32_t endTick = 0;
    int32_t startTick = 0;
    int32_t actionId = -1;
    int32_t textId = -1;

private:
    Countdown();
    void refreshText();
};
