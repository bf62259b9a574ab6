/*
 * Fills, blanks and copies the record behind a control. DefaultControl gives starting values and a
 * new id; Reset goes to zero and empty values, with id 0. Copy constructor and assignment both go
 * through copyFrom, which names the members one by one and does not pass on the source's id. A new
 * member therefore has to be considered in all three methods.
 */
#include "gui/MControlDescription.h"

#include "gui/MGUIInterface.h"

namespace MsGUI {

// The initialisers in the class run first, so members that DefaultControl leaves out have values
// too, such as m_MaxChar at 15.
MControlDescription::MControlDescription() {
    DefaultControl();
}

// The members the copy does not take keep their fresh values.
MControlDescription::MControlDescription(const MControlDescription& other) {
    copyFrom(other);
}

MControlDescription& MControlDescription::operator=(const MControlDescription& other) {
    // Self-assignment must be skipped: copyFrom would give the record a new id and clear its
    // scroll range.
    if (this != &other)
        copyFrom(other);
    return *this;
}

void MControlDescription::DefaultControl() {
    // Each call takes another id, so calling this on a record in use changes its identity.
    m_ControlID = MGUIInterface::GetNewID();
    m_Type = 0;
    m_ParentID = 0;
    m_DragType = 0;
    m_DragRange = 0;
    m_DragMin = 0.0f;
    m_DragMax = 0.0f;
    m_EventTickTime = 0.0f;
    m_Transparent = 0;
    m_Caption = "";
    m_TextSettings.SetDefaults();
    m_FontColorGiven = 1;
    m_Rect = MRectangle(0, 0, 100, 100);
    m_Element.DefultElement();
    m_AdditionalRects.clear();
    m_Columns.clear();
    m_AdditionalIDs.clear();
    m_CellPadding = MRectangle();
    m_RootFrame = 0;
    m_Clipping = 0;
    m_Sticky = 0;
    m_PassTrough = 0;
    m_PreciseSelection = 0;
    m_PropButton = 0;
    m_ThreeState = 0;
    m_KeepAspect = 0;
    m_ScrollAllowed = 0;
    m_Cursor = 0;
    m_OnTop = -1;
    m_ScrollRange = MRectangle();
    m_RenderProc = nullptr;
}

// Differs from the defaults in more than the id: m_OnTop becomes 0 instead of -1, m_FontColorGiven
// 0 instead of 1, m_MaxChar 0 instead of 15, and the colours get alpha 0.
void MControlDescription::Reset() {
    m_ControlID = 0;
    m_ParentID = 0;
    m_Type = 0;
    m_Rect = MRectangle();
    m_DeclaredRect = MRectangle();
    m_DragType = 0;
    m_DragRange = 0;
    m_DragMin = 0.0f;
    m_DragMax = 0.0f;
    m_EventTickTime = 0.0f;
    m_Transparent = 0;
    m_RootFrame = 0;
    m_Clipping = 0;
    m_Sticky = 0;
    m_PassTrough = 0;
    m_FontColorGiven = 0;
    m_ScrollAllowed = 0;
    m_OnTop = 0;
    m_PropButton = 0;
    m_PreciseSelection = 0;
    m_ThreeState = 0;
    m_KeepAspect = 0;
    m_ScrollRange = MRectangle();
    m_Caption = "";
    m_RenderProc = nullptr;

    MTextDisplaySettings& t = m_TextSettings;
    t.m_Opacity = 0.0f;
    t.m_Font = ResourceHandle<Font>();
    t.m_Size = 0.0f;
    t.m_Color = MColor(0, 0, 0, 0);
    t.m_TextRect = MRectangle();
    t.m_HAlign = TEXT_ALIGN_LEFT;
    t.m_VAlign = TEXT_ALIGN_LEFT;
    t.m_Padding = MRectangle();
    t.m_MultiLine = 0;
    t.m_Secret = 0;
    t.m_Lines.Clear();

    MGraphicElement& e = m_Element;
    // A fresh element may still carry values from its constructor, so the lines below empty its
    // members one by one.
    e = MGraphicElement();
    e.m_Textures.clear();
    e.m_TexRects.clear();
    e.m_StateColors.clear();
    e.m_Owner = nullptr;
    e.m_Opacity = 0.0f;
    e.m_CurrOpacity = 0.0f;
    e.m_Color = MColor(0, 0, 0, 0);
    e.m_Quad = MQuad2D();
    e.m_SkinScaleX = 0.0f;
    e.m_SkinScaleY = 0.0f;
    e.m_Translation = MPoint();
    e.m_State = 0;
    e.m_DrawData = MDrawData();
    e.m_ControlRect = MRectangle();

    m_MaxChar = 0;
    m_AdditionalRects.clear();
    m_CellPadding = MRectangle();
    m_Columns.clear();
    m_AdditionalIDs.clear();
    m_AllowedChars = "";
    m_SelectionMask.Resize(0);
    m_Cursor = 0;
}

void MControlDescription::copyFrom(const MControlDescription& o) {
    // The id is new on assignment too. Members not named in this method, such as m_MaxChar and
    // m_AllowedChars, keep what the target held before.
    m_ControlID = MGUIInterface::GetNewID();
    m_Rect = o.m_Rect;
    m_Type = o.m_Type;
    m_ParentID = o.m_ParentID;
    m_DragType = o.m_DragType;
    m_DragRange = o.m_DragRange;
    m_DragMin = o.m_DragMin;
    m_DragMax = o.m_DragMax;
    m_EventTickTime = o.m_EventTickTime;
    m_Transparent = o.m_Transparent;
    m_Caption = o.m_Caption;
    m_TextSettings = o.m_TextSettings;
    // A copy of a password field stays masked.
    m_TextSettings.m_Secret = o.m_TextSettings.m_Secret;
    m_FontColorGiven = o.m_FontColorGiven;
    m_Element = o.m_Element;
    m_RootFrame = o.m_RootFrame;
    m_Clipping = o.m_Clipping;
    m_Sticky = o.m_Sticky;
    m_OnTop = o.m_OnTop;
    m_PassTrough = o.m_PassTrough;
    m_KeepAspect = o.m_KeepAspect;
    m_Columns = o.m_Columns;
    m_AdditionalRects = o.m_AdditionalRects;
    m_CellPadding = o.m_CellPadding;
    m_AdditionalIDs = o.m_AdditionalIDs;
    m_PropButton = o.m_PropButton;
    m_PreciseSelection = o.m_PreciseSelection;
    m_SelectionMask = o.m_SelectionMask;
    m_RenderProc = o.m_RenderProc;
    m_Cursor = o.m_Cursor;
    m_ThreeState = o.m_ThreeState;
    // The copy is a new control, not a scrolling frame.
    m_ScrollRange = MRectangle();
    // With the flag at 0, ScrollFrame passes over the copy and tries its parent, until the flag is
    // set again.
    m_ScrollAllowed = 0;
}

} // namespace MsGUI
