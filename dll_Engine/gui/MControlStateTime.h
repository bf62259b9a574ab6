#pragma once

namespace MsGUI {

// Seconds a control has been held pressed (left, right) or hovered; each
// total stops at 1.5 s. A press clears the other press, hovering clears both.
struct MControlStateTime {
    static constexpr float MAX_SECONDS = 1.5f;

    float LeftPressedTime = 0.0f;
    float RightPressedTime = 0.0f;
    float OverTime = 0.0f;

    void LeftPressed(float dt) {
        RightPressedTime = 0.0f;
        LeftPressedTime = add(LeftPressedTime, dt);
    }
    void RightPressed(float dt) {
        LeftPressedTime = 0.0f;
        RightPressedTime = add(RightPressedTime, dt);
    }
    void Over(float dt) {
        LeftPressedTime = 0.0f;
        RightPressedTime = 0.0f;
        OverTime = add(OverTime, dt);
    }
    void NormalState() { Reset(); }
    void Reset() { LeftPressedTime = RightPressedTime = OverTime = 0.0f; }

private:
    static float add(float total, float dt) { return total + dt > MAX_SECONDS ? MAX_SECONDS : total + dt; }
};

} // namespace MsGUI
