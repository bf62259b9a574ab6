#pragma once

namespace MsGUI {

// Six drawing parameters of a control, set by the game module and scripts;
// their meaning belongs to the element's behaviour.
struct MDrawData {
    enum { COUNT = 6 };
    float data[COUNT] = {0, 0, 0, 0, 0, 0};

    MDrawData() = default;

    // An index outside 0 to 5 (it may come from a script) is ignored.
    void SetData(float value, int index) {
        if (index >= 0 && index < COUNT)
            data[index] = value;
    }
    // 0 outside 0 to 5.
    float GetData(int index) const { return index >= 0 && index < COUNT ? data[index] : 0.0f; }
};

} // namespace MsGUI
