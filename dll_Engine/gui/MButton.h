#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 3: a push button, optionally sticky (toggling its pressed look).
class MButton : public MBaseControl {
public:
    explicit MButton(MControlDescription* description);
    explicit MButton(const MButton* other);

    void UpdateRect() override;
    void Draw() override;
    int GetStickyState() override { return m_StickyState; }
    void SetStickyState(int flag) override;

protected:
    // Hand-built buttons.
    MButton();

    int m_NoSkin = 0;
    int m_StickyState = 0;
};

} // namespace MsGUI
