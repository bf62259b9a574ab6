#pragma once

#include <climits>

namespace MsGUI {

class MBaseControl;

// What one panel entry shows: a player, ship, gene, weapon, projectile or
// offered friendship, with the button the collector made for it from a
// template control of the Lua screen. The button belongs to the GUI: the
// item keeps its id and finds it at each use, so a control the GUI removed
// or reloaded is simply not found. Items are not copied: two copies would
// release one button twice.
class MGICInfo {
public:
    enum Kind { PROJECTILE = 0, PLAYER = 1, GENE = 2, SHIP = 3, FRIENDSHIP = 4, WEAPON = 5 };
    // Bit 0: the button is still to be made.
    enum { NEEDS_BUTTON = 1, INITIAL_FLAGS = 3 };
    // The stamp of an item no pass has refreshed yet.
    static constexpr int NEVER = INT_MIN;

    explicit MGICInfo(int kind) : kind(kind) {}
    // Leaves the button alone: whoever drops an item releases it first.
    virtual ~MGICInfo() = default;
    MGICInfo(const MGICInfo&) = delete;
    MGICInfo& operator=(const MGICInfo&) = delete;

    // Clears the button's children and draw elements and has the GUI remove
    // it; items that hold others release theirs too.
    virtual void ReleaseControl();

    // The button, null when none was made or the GUI no longer has it.
    MBaseControl* GetControl() const;
    bool NeedsButton() const { return (flags & NEEDS_BUTTON) != 0; }
    // Records the button made on the first refresh (null: the template was
    // missing) and clears the bit, so it is made once.
    void SetControl(MBaseControl* control);

    int kind;
    int stamp = NEVER;
    int controlId = -1;
    int flags = INITIAL_FLAGS;
};

// Releases the buttons of every item of a map.
template <class Map> void ReleaseControls(Map& items) {
    for (auto& entry : items)
        entry.second.ReleaseControl();
}

} // namespace MsGUI
