#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 8: a check box of two or, for a three-state description, four states.
class MCheckBox : public MBaseControl {
public:
    explicit MCheckBox(MControlDescription* description);
    explicit MCheckBox(const MCheckBox* other);

    int GetCheckedState() override { return m_Checked; }
    // Raises 15 when the state changes and notify is set.
    void SetCheckedState(int state, int notify) override;

protected:
    int m_Checked = CB_UNCHECKED;
};

} // namespace MsGUI
