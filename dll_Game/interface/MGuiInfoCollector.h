#pragma once

namespace MsGUI {

// The in-game screens' data: selections, unit groups, the local party and
// the diplomacy list. Least form: the singleton and its Lua registration.
class MGuiInfoCollector {
public:
    // The one collector, created on first use.
    static MGuiInfoCollector* Instance();
    // Clears the singleton, so that the next use builds a fresh one.
    ~MGuiInfoCollector();
    MGuiInfoCollector(const MGuiInfoCollector&) = delete;
    MGuiInfoCollector& operator=(const MGuiInfoCollector&) = delete;

    // Registers the collector's Lua functions and constants; none yet.
    void RegisterLuaFunctions() {}

private:
    MGuiInfoCollector() = default;
    static MGuiInfoCollector* instance_;
};

} // namespace MsGUI
