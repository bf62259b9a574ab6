#pragma once

class NetLog;

// Settings shared by the network sessions. Least form.
class Session {
public:
    // Ticks between sending a synchronised order or event and the tick it is
    // stamped for: DELAY_IN_TURNS in a network play, 1 in a single play.
    static int TickDelay;
    static int DELAY_IN_TURNS;
    static void setDelayInTurns(int turns) { DELAY_IN_TURNS = turns; }
    // May be null.
    static NetLog* netLog;
};
