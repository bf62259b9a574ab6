#pragma once

#include "gui/MPoint.h"
#include "gui/MRectangle.h"

class LuaScript;

namespace MsGUI {
class MBaseControl;
}

// The drag rectangle of the mouse selection, shown through the info
// control "MASS_SELECTION". The game-frame input drives it directly; the
// screens' Lua reaches it through "mStartSelection", "mResizeSelection",
// "mEndSelection" and "mResetSelection".
class SelectionRectangle {
public:
    // The one rectangle, created on first use and kept.
    static SelectionRectangle* Instance();
    SelectionRectangle(const SelectionRectangle&) = delete;
    SelectionRectangle& operator=(const SelectionRectangle&) = delete;

    // Registers the four Lua functions with the game's Lua state.
    void RegisterLuaFunctions();
    void RegisterLuaFunctions(LuaScript& script);

    void Start(const MsGUI::MPoint& p);
    // Only while a drag runs; shows the control over the rectangle.
    void Resize(const MsGUI::MPoint& p);
    void End(const MsGUI::MPoint& p);
    void Reset();
    int GetRect(MsGUI::MRectangle& out) const {
        out = rectangle;
        return 1;
    }
    void UpdateVisibility();
    bool IsActive() const { return active; }

    MsGUI::MRectangle rectangle;
    int startX = 0;
    int startY = 0;
    bool active = false;

private:
    SelectionRectangle() = default;
    // The collector's "MASS_SELECTION" control, found at each use: a
    // reloaded screen makes it anew.
    static MsGUI::MBaseControl* control();
    void spanTo(const MsGUI::MPoint& p);
};
