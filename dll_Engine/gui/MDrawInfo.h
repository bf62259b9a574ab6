#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MVector2.h"
#include "gui/MColor.h"
#include "gui/MDrawData.h"
#include "gui/MPoint.h"
#include "gui/MString.h"

namespace MsGUI {

class MBaseControl;

// A draw stamp: the control holding it draws, each frame, its template
// control once more at the stamp's position (relative to the holder) with
// the stamp's draw data, tag and scale. The in-game panels draw their rows
// of icons this way from one template each.
//
// The template is held by its id, so a removed template leaves its stamps
// drawing nothing; a stamp whose template is its holder or one of the
// holder's ancestors is skipped, as it would draw itself without end.
class MDrawInfo {
public:
    MDrawInfo() = default;
    // Scale (0, 0); the colour is not kept.
    MDrawInfo(const MPoint& position, MBaseControl* control, const MColor& color);
    MDrawInfo(const MDrawInfo&) = default;
    MDrawInfo& operator=(const MDrawInfo&) = default;
    ~MDrawInfo() { m_Tag = Handle(); }

    void SetPos(const MPoint& p) { m_Position = p; }
    void SetControl(MBaseControl* control);
    // The template while it exists, else null.
    MBaseControl* GetControl() const;
    void SetDrawData(float value, int index) { m_DrawData.SetData(value, index); }
    void SetTag(const Handle& tag) { m_Tag = tag; }
    void SetScale(const MMath::MVector2& scale) { m_Scale = scale; }

    // Draws the template for the holder at the holder's opacity; events the
    // template raises meanwhile are dropped, and the interface's
    // events-disabled flag is as before afterwards.
    void Draw(float opacity, const MBaseControl* holder) const;

    MPoint m_Position;
    // Not used by the drawing.
    MColor m_Color;
    MDrawData m_DrawData;
    Handle m_Tag;
    // Not used by the drawing.
    MString m_Caption{""};
    MMath::MVector2 m_Scale{1.0f, 1.0f};

private:
    int m_TemplateID = -1;
};

} // namespace MsGUI
