#pragma once

#include <vector>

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

    // A finished interface order: the interface turns it into the event
    // OrderDone for the waiting script. Until then it is recorded.
    struct Done {
        int order;
        int result;
        int actionId;
    };
    void reportOrderDone(int order, int result, int actionId) { done.push_back({order, result, actionId}); }
    const std::vector<Done>& getDone() const { return done; }
    void clearDone() { done.clear(); }

private:
    MUiOrderProcessor() = default;
    std::vector<Done> done;
};
