#pragma once

// One tick of the simulation in the main loop's order, for every caller
// that runs ticks: the game loop, the network loop, headless runs, the
// tests' fixtures and the benchmarks. Everything works on the framework's
// world, messenger and engine state; a missing one is skipped.
//
// A pass of the loop: update (the world spends a budget on the tick under
// way), then at the tick's end flush (the world finishes its phases, then
// the interface), advance (where someone watches, the world's presentation
// pass first; then the world, the engine state, the interface, the
// messenger) and the tick counter moves on.
class TickDriver {
public:
    // The interface's part of a tick: the game flow's user-interface steps.
    class Interface {
    public:
        virtual ~Interface() = default;
        virtual void flush() = 0;
        virtual void advance() = 0;
    };

    // The engine state lives in the game flow's room above: that room fills
    // this when the engine library loads.
    static void (*advanceEngineState)();

    static void update(double budget);
    static void flush(Interface* ui = nullptr);
    static void advance(Interface* ui = nullptr);
    // A whole tick with nothing between its steps: flush, advance and one
    // more on the framework's tick count.
    static void tick(Interface* ui = nullptr);
};
