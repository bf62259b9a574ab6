#pragma once

#include "graphics/Font.h"
#include "graphics/ResourceHandle.h"
#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 3: a push button, optionally sticky (toggling its pressed look). The
// building block of list rows and scroller parts; the game module builds
// its panel buttons by hand, copies them and derives its own kind.
class MButton : public MBaseControl {
public:
    explicit MButton(MControlDescription* description);
    // A copy from another button under a new id, registered with the
    // interface.
    explicit MButton(const MButton* other);
    // A hand-built button: its own description, visible and enabled, not
    // registered with the interface nor placed in any list. Without a skin
    // only the caption and the children draw.
    MButton(const MString& caption, ResourceHandle<Font> font, float fontSize, MColor* textColour,
            MRectangle* rectangle, MGraphicElement* skin);
    // Two buttons would delete the same description and children.
    MButton(const MButton&) = delete;
    MButton& operator=(const MButton&) = delete;

    void UpdateRect() override;
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override;
    void Draw() override;
    int GetStickyState() override { return m_StickyState; }
    void SetStickyState(int flag) override;
    // The base answer for the drag point (0) stays; this slot tests the
    // parent-relative point against the button.
    using MBaseControl::ContainsDragPoint;
    virtual int ContainsDragPoint(MPoint* point);

    int HasNoSkin() const { return m_NoSkin; }
    // The cool-down overlay of buttons and check boxes: on the one in-game
    // button whose keys name it, while draw data 3 is above 0.
    static void DrawCoolDownOverlay(MBaseControl* control);

protected:
    // Derived hand-built kinds: empty lists and Setup, no description.
    MButton();

    // Pressed while sticky and toggled on, else normal.
    void RestLook();

    int m_NoSkin = 0;
    int m_StickyState = 0;
};

} // namespace MsGUI
