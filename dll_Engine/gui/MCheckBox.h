#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

class MGraphicElement;

// Type 8: a check box of two or, for a three-state description, four
// states; its caption beside the box counts as part of it.
class MCheckBox : public MBaseControl {
public:
    explicit MCheckBox(MControlDescription* description);
    explicit MCheckBox(const MCheckBox* other);
    ~MCheckBox() override;

    void UpdateRect() override;
    int ContainsPoint(const MPoint* screenPoint) override;
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override;
    void Draw() override;
    int GetCheckedState() override { return m_Checked; }
    // Raises 15 when the state changes and notify is set.
    void SetCheckedState(int state, int notify) override;

protected:
    void MakeGlyph();

    MGraphicElement* m_pGlyph = nullptr;
    int m_Checked = CB_UNCHECKED;
};

} // namespace MsGUI
