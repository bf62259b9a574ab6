#pragma once

#include "foundation/MBitArray.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "gui/MColumnDescription.h"
#include "gui/MFunction.h"
#include "gui/MGraphicElement.h"
#include "gui/MRectangle.h"
#include "gui/MString.h"
#include "gui/MTextDisplaySettings.h"

#include <vector>

namespace MsGUI {

// The record a control is made from and keeps for its life: identity,
// rectangle, caption and text settings, drag settings, behaviour flags and
// the skin element. "mAddControl" fills one from a script table; a parent
// id of TEMPLATE_PARENT keeps it as a template for inner controls. Copying
// makes a new control's description: it takes a new id, and a copy of a
// scrolling frame is none.
class MControlDescription {
public:
    // Parent id of a description kept only as a template.
    enum { TEMPLATE_PARENT = -1000 };
    // Edit box limits: the default when a script gives none, and the cap.
    enum { DEFAULT_MAX_CHARS = 15, MAX_CHARS = 250 };

    MControlDescription();
    MControlDescription(const MControlDescription& other);
    MControlDescription& operator=(const MControlDescription& other);
    ~MControlDescription() = default;

    // A fresh id and every default.
    void DefaultControl();
    // Every member to its empty value (before the record is rebuilt).
    void Reset();

    ResourceHandle<ITexture> GetTexture(int index) const { return m_Element.GetTexture(index); }

    void SetParentID(int id) { m_ParentID = id; }
    void SetControlID(int id) { m_ControlID = id; }
    void SetControlType(int type) { m_Type = type; }
    void SetControlDragType(int type) { m_DragType = type; }
    void SetControlDragRange(int range) { m_DragRange = range; }
    void SetControlDragRangeMinMax(float min, float max) {
        m_DragMin = min;
        m_DragMax = max;
    }
    void SetControlEventTickTime(float seconds) { m_EventTickTime = seconds; }
    void SetControlTransparency(int transparent) { m_Transparent = transparent; }
    void SetControlSize(int width, int height) { m_Rect.SetSize(width, height); }
    void SetControlPosition(int x, int y) { m_Rect.SetPosition(x, y); }
    void SetControlString(const MString& caption) { m_Caption = caption; }

    int m_ControlID = 0;
    int m_ParentID = 0;
    int m_Type = 0;
    MRectangle m_Rect;
    MRectangle m_DeclaredRect;
    int m_DragType = 0;
    int m_DragRange = 0;
    float m_DragMin = 0.0f;
    float m_DragMax = 0.0f;
    float m_EventTickTime = 0.0f;
    int m_Transparent = 0;
    int m_RootFrame = 0;
    int m_Clipping = 0;
    int m_Sticky = 0;
    int m_PassTrough = 0;
    int m_FontColorGiven = 1;
    int m_ScrollAllowed = 0;
    int m_OnTop = -1;
    int m_PropButton = 0;
    int m_PreciseSelection = 0;
    int m_ThreeState = 0;
    int m_KeepAspect = 0;
    // Minimum x, minimum y, maximum x, maximum y of a frame's scroll offset.
    MRectangle m_ScrollRange;
    MString m_Caption;
    MRenderFunction m_RenderProc = nullptr;
    MTextDisplaySettings m_TextSettings;
    MGraphicElement m_Element;
    int m_MaxChar = DEFAULT_MAX_CHARS;
    std::vector<MRectangle> m_AdditionalRects;
    MRectangle m_CellPadding;
    std::vector<MColumnDescription> m_Columns;
    std::vector<int> m_AdditionalIDs;
    MString m_AllowedChars;
    // One bit per texel of skin texture rectangle 0, set where alpha is not 0.
    MBitArray m_SelectionMask;
    int m_Cursor = 0;

private:
    void copyFrom(const MControlDescription& other);
};

} // namespace MsGUI
