#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 9: inert; it adds nothing to the base.
class MComboBox : public MBaseControl {
public:
    explicit MComboBox(MControlDescription* description) : MBaseControl(description) {}
    explicit MComboBox(const MComboBox* other) : MBaseControl(other) {}
};

} // namespace MsGUI
