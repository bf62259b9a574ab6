#pragma once

namespace MsGUI {

// Turns the player's clicks and buttons into orders. Least form: the
// singleton and its Lua registration.
class MGameOrderDispatcher {
public:
    // The one dispatcher, created on first use and kept.
    static MGameOrderDispatcher* Instance();
    MGameOrderDispatcher(const MGameOrderDispatcher&) = delete;
    MGameOrderDispatcher& operator=(const MGameOrderDispatcher&) = delete;

    // Registers the dispatcher's Lua functions and constants; none yet.
    void RegisterLuaFunctions() {}

private:
    MGameOrderDispatcher() = default;
};

} // namespace MsGUI
