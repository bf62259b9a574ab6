#pragma once

class FilteredInput;

namespace MsGUI {

// The mouse cursor over the filtered input, in the 1280 x 1024 GUI space.
// Least form; the GUI subsystem fills it in.
class MCursor {
public:
    explicit MCursor(FilteredInput* in) : input(in) {}
    virtual ~MCursor() = default;
    void Update(float, FilteredInput*) {}
    void Draw(float) {}
    static void RegisterLuaFunctions() {}
    void SetPosition(int x, int y, int) {
        posX = x;
        posY = y;
    }

private:
    FilteredInput* input;
    int posX = 0;
    int posY = 0;
};

} // namespace MsGUI

// Null until the game flow's init creates it.
extern MsGUI::MCursor* globalCursor;
