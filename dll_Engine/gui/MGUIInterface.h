#pragma once

class FilteredInput;

namespace MsGUI {

class MCursor;
struct MGlobalMsg;

// The GUI singleton. Least form: the operations the game flow and the window
// procedure call; the GUI subsystem fills them in.
class MGUIInterface {
public:
    static MGUIInterface* Instance();

    // Removes every control and screen.
    void KillGUI() {}
    // Draws all visible controls.
    void DrawGUI() {}
    void UpdateInput(FilteredInput*, MCursor*, float) {}
    // Also empties the filtered input's click queue.
    void Update(float, FilteredInput*) {}
    void CollectGarbage() {}
    // Makes the control with that id visible and hides every other visible
    // top-level control; -1 hides them all.
    void MakeOnlyVisible(int) {}
    void RegisterLuaFunctions() {}
    void HandleMessage(MGlobalMsg*) {}
    void OnLostMessages() {}

    // The control that holds the keyboard focus, null when none.
    void* keyboardFocus = nullptr;

private:
    MGUIInterface() = default;
};

} // namespace MsGUI
