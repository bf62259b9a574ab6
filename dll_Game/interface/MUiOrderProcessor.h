#pragma once

// Carries out the interface orders of the scripts and reports them done.
// Least form: the singleton and its Lua constants.
class MUiOrderProcessor {
public:
    // The one processor, created on first use and kept.
    static MUiOrderProcessor* Instance();
    MUiOrderProcessor(const MUiOrderProcessor&) = delete;
    MUiOrderProcessor& operator=(const MUiOrderProcessor&) = delete;

    // Publishes the result and request codes as Lua globals; none yet.
    void RegisterLuaConstants() {}

private:
    MUiOrderProcessor() = default;
};
