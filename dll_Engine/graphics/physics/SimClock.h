#pragma once

// The simulation clock as poses, bones and animations read it: the
// framework's tick length, time in tick, tick count and world-update flag.
// Without a framework (a tool or a test reading files) the clock stands at
// tick 0 with the engine's tick length.
struct SimClock {
    static float tickLength();
    static float timeInTick();
    static int tickCount();
    // 1 while the world updates or flushes, else 0.
    static int worldUpdating();
};
