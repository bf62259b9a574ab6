#pragma once

// The tick-stamped bus for entity messages and game events. Least form: the
// operations the framework and the game flow call; the world subsystem fills
// it in.
class Messenger {
public:
    Messenger() = default;
    virtual ~Messenger() = default;
    // Ends the tick: delivers what is due next, drops the tick's events.
    void advance() {}
};
