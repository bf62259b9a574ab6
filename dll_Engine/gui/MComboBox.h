#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 9: inert; it contains no point, ignores every event and draws
// nothing.
class MComboBox : public MBaseControl {
public:
    explicit MComboBox(MControlDescription* description) : MBaseControl(description) {}
    explicit MComboBox(const MComboBox* other) : MBaseControl(other) {}

    void UpdateRect() override {}
    int ContainsPoint(const MPoint* point) override {
        (void)point;
        return 0;
    }
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override {
        (void)event;
        (void)point;
    }
    void Draw() override {}
};

} // namespace MsGUI
