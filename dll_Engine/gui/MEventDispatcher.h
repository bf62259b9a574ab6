#pragma once

#include <vector>

namespace MsGUI {

// The key maps. Least form: the operations the game flow calls; the GUI
// subsystem fills them in.
class MEventDispatcher {
public:
    // Takes the frame's key words (key code, modifier bits 28-31, kind bits
    // 25-27).
    void GetRowMessages(const std::vector<unsigned>&) {}
    // Runs the actions bound to the pending key messages.
    void Execute() {}
    // Drops the pending key messages.
    void EmptyMessages() {}
    // Removes all key maps.
    void ClearAll() {}
    void RegisterLuaFunctions() {}
};

} // namespace MsGUI

extern MsGUI::MEventDispatcher gEventDispatcher;
