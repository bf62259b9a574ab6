#pragma once

namespace MsGUI {

// Three sort keys of a control (primary, secondary, third), set by the game
// module and scripts. The order compares the primary, then the secondary
// key; the third key takes no part, so keys equal in both are equivalent and
// a sort that must keep their order has to be stable.
struct MGuiKey {
    int primary = 0;
    int secondary = 0;
    int third = 0;

    void SetKey(int p, int s, int t) {
        primary = p;
        secondary = s;
        third = t;
    }
    bool operator==(const MGuiKey& o) const {
        return primary == o.primary && secondary == o.secondary && third == o.third;
    }
    bool operator<(const MGuiKey& o) const {
        if (primary != o.primary)
            return primary < o.primary;
        return secondary < o.secondary;
    }
};

} // namespace MsGUI
