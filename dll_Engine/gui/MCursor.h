#pragma once

class FilteredInput;

namespace MsGUI {

// The mouse cursor over the filtered input, in the 1280 x 1024 GUI space.
// Least form; the GUI subsystem fills it in.
class MCursor {
public:
    explicit MCursor(FilteredInput*) {}
    virtual ~MCursor() = default;
    void Update(float, FilteredInput*) {}
    void Draw(float) {}
    static void RegisterLuaFunctions() {}
    void SetPosition(int, int, int) {}
    // The look shown while the mouse is over a control (MCURSOR_STATE).
    void SetCursorState(int state) { cursorState = state; }
    int GetCursorState() const { return cursorState; }

private:
    int cursorState = 0;
};

} // namespace MsGUI

// Null until the game flow's init creates it.
extern MsGUI::MCursor* globalCursor;
