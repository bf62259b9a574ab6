#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MVector2.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "gui/MControlEvents.h"
#include "gui/MControlStateTime.h"
#include "gui/MGuiKey.h"
#include "gui/MColor.h"
#include "gui/MDrawData.h"
#include "gui/MFunction.h"
#include "gui/MPoint.h"
#include "gui/MRectangle.h"
#include "gui/MString.h"

#include <list>

namespace MsGUI {

class MControlDescription;
class MCursor;
class MDrawInfo;
class MGraphicElement;
class MIEvent;
class MTextDisplaySettings;
struct MToolTip;

// The base of the nine control kinds.
//
// A control owns its description (identity, rectangle, caption, skin and
// flags live there and are read and written in place) and its children; the
// interface (MGUIInterface) owns the roots and keeps every control by id and
// name. Input reaches a control as numbered events through HandleEvent; what
// happened reaches the Lua screens through CallEvent, which posts the chunk
// bound to the event's slot as "mgui_event" to the event reactor. The chunk
// runs later, on the main thread, after the frame's input.
//
// Positions are relative to the parent in the 1280 x 1024 GUI space, y down;
// CalculateParentTranslation turns them into screen positions.
//
// A control leaves the interface's maps and pointers when it is destroyed,
// whoever destroys it (the interface, its parent, or the kind that made it
// as one of its parts). Controls are not copyable: the copy-from-control
// constructor makes a new control with a new id. Main thread only.
class MBaseControl {
public:
    enum ToolTipPos : int {
        TOOLTIP_POSITION_ABSOLUTE = 0,
        TOOLTIP_POSITION_REL_MOUSE = 1,
        TOOLTIP_POSITION_REL_CONTROL = 2,
    };
    enum MSORTTYPE : int {
        SORT_NONE = 0,
        SORT_VERTICAL_LIST = 1,
        SORT_HORIZONTAL_LIST = 2,
        SORT_FLEET_PANEL = 4
    };
    enum CB_STATE : int { CB_UNCHECKED = 0, CB_CHECKED = 1, CB_THIRD = 2, CB_FOURTH = 3 };

    // Takes the description over (null is refused by CreateControl, but a
    // null one gives an empty control here) and registers the control by id.
    explicit MBaseControl(MControlDescription* description);
    // A new control with a copy of other's description (a new id), its
    // flags and its event map; no children, tooltips or stamps.
    explicit MBaseControl(const MBaseControl* other);
    MBaseControl(const MBaseControl&) = delete;
    MBaseControl& operator=(const MBaseControl&) = delete;

    // Virtual operations, in the order the kinds override them.
    virtual void SetCurrentOpacity(float inherited);
    // The tooltip control id due at the point, or -1.
    virtual int GetToolTip(const MPoint& screenPoint, float dt);
    virtual void UpdateRect();
    virtual int ContainsPoint(const MPoint* screenPoint);
    virtual void Drag(const MPoint* screenPoint);
    virtual void Drop(const MPoint* screenPoint);
    virtual void SetDragOffset(const MPoint* screenPoint);
    virtual int ContainsDragPoint(const MPoint* point) {
        (void)point;
        return 0;
    }
    virtual void HandleEvent(CONTROL_EVENTS event, const MPoint* point);
    virtual void UpdateControl(float dt);
    virtual ~MBaseControl();
    // Appends a draw stamp; nothing is drawn now.
    virtual void Draw(const MDrawInfo& stamp);
    virtual void Draw();
    virtual int HandleKey(int character, int isVirtualKey) {
        (void)character;
        (void)isVirtualKey;
        return 0;
    }
    virtual void ScrollControl(int delta);
    virtual void ClearChilds();
    virtual void SortChild(MSORTTYPE type, int gap);
    virtual void SetVisible(int flag);
    virtual int GetWidth();
    virtual int GetHeight();
    virtual void SetSize(int width, int height);
    virtual int GetCheckedState() { return 0; }
    virtual void SetCheckedState(int state, int notify) {
        (void)state;
        (void)notify;
    }
    virtual int GetStickyState() { return 0; }
    virtual void SetStickyState(int flag) { (void)flag; }
    virtual float GetYScrollRange() { return m_VerticalScrollRange; }
    virtual void SetScrollRange(const MRectangle& range);
    virtual void SetScrollOffset(int y) { m_ScrollOffset.y = y; }
    virtual int GetScrollOffset() { return m_ScrollOffset.y; }
    virtual void ScrollDown(int n);
    virtual void ScrollUp(int n);
    virtual void ScrollLeft(int n) { (void)n; }
    virtual void ScrollRight(int n) { (void)n; }
    virtual void SetState(CONTROL_STATES state);
    virtual void SetDrawData(const MDrawData& data);
    virtual void SetDrawData(float value, int index);
    virtual void GetDrawData(MDrawData& out);
    virtual float GetDrawData(int index);
    virtual void SetOpacity(float opacity);

    // Tree.
    void AddControl(MBaseControl* child);
    // The list this control sits in: its parent's children, or the roots.
    std::list<MBaseControl*>& GetContainer();
    MBaseControl* GetParentControl() const { return m_pParent; }
    MBaseControl* GetFirstChild() const { return m_Childs.empty() ? nullptr : m_Childs.front(); }
    // This control or the first of its descendants (depth first) with the id.
    MBaseControl* GetControl(int id);
    std::list<MBaseControl*>& GetChilds() { return m_Childs; }
    // Unlinks (does not delete) the children whose id is TEMP_CHILD_ID.
    void ClearTempChilds();
    void BringControlToFront();
    // True when other is this control or one of its descendants.
    bool IsInSubtree(const MBaseControl* other) const;

    // Visibility, enabling, focus.
    void SetVisibleNoChilds(int flag);
    int GetVisible() const { return m_Visible; }
    void SetEnable(int flag);
    int GetEnable() const { return m_Enabled; }
    int CanHaveFocus() const { return m_CanHaveFocus; }
    unsigned GetState() const { return m_State; }
    unsigned IsState(unsigned bits) const { return m_State & bits; }

    // Geometry.
    MPoint GetPosition();
    int GetPositionX();
    int GetPositionY();
    MRectangle& GetDimension();
    int GetCenterX();
    int GetCenterY();
    void SetCenterX(int x);
    void SetCenterY(int y);
    void SetPosition(int x, int y);
    void SetPositionX(int x);
    void SetPositionY(int y);
    void SetDimension(const MRectangle& r);
    MPoint CalculateParentTranslation(const MPoint* point = nullptr) const;
    MPoint CalculateRelativePoint(const MPoint& screenPoint) const;
    int IsMouseOver(int x, int y);
    int IsControlVisibleInParentFrame();
    MBaseControl* GetControlAtPoint(const MPoint* screenPoint, int enabledOnly);
    MPoint GetPreviousPosition() const { return MPoint(m_PrevPosX, m_PrevPosY); }

    // Text and look.
    void SetText(const MString& text);
    const MString& GetText();
    void ShowText() { m_ShowText = 1; }
    void HideText() { m_ShowText = 0; }
    int IsTextShown() const { return m_ShowText; }
    void DrawText();
    void CalculateTextRect(const MRectangle* area);
    MRectangle GetTextRect();
    MTextDisplaySettings& GetTextSettings();
    void SetTextPadding(const MRectangle& padding);
    void SetTextAligment(TEXT_ALIGMENT horizontal, TEXT_ALIGMENT vertical);
    void SetTextColor(const MColor& color);
    MColor GetTextColor();
    void SetColor(const MColor& color);
    void SetImage(ResourceHandle<ITexture> texture, MRectangle* textureRect);
    void SetTextureUV(int index, const MRectangle& rect);
    void RefreshTexture();
    ResourceHandle<ITexture> GetTexture(int index);
    int GetTextureNumber();
    void SetRenderFunction(MRenderFunction function);
    float GetOpacity();
    float GetCurrOpacity();
    void SetScale(const MMath::MVector2& scale) { m_Scale = scale; }
    const MMath::MVector2& GetScale() const { return m_Scale; }
    // The skin element; null without a description.
    MGraphicElement* GetSkin();

    // Identity and bindings.
    int GetID() const;
    int GetType() const;
    int GetControlType() const { return GetType(); }
    MControlDescription* GetControlDescription() const { return m_pDescription; }
    const MString& GetName() const { return m_Name; }
    void SetControlKey(int primary, int secondary, int third) { m_Keys.SetKey(primary, secondary, third); }
    void SetPrimaryKey(int k) { m_Keys.primary = k; }
    void SetSecondaryKey(int k) { m_Keys.secondary = k; }
    void SetThirdKey(int k) { m_Keys.third = k; }
    int GetPrimaryKey() const { return m_Keys.primary; }
    int GetSecondaryKey() const { return m_Keys.secondary; }
    int GetThirdKey() const { return m_Keys.third; }
    const MGuiKey& GetKeys() const { return m_Keys; }
    void SetTag(const Handle& tag) { m_Tag = tag; }
    void SetTag(int index) { m_Tag.set(index, m_Tag.getId()); }
    void GetTag(Handle& out) const { out = m_Tag; }
    void GetTag(int& out) const { out = m_Tag.getIndex(); }
    void SetGroupID(int id) { m_GroupID = id; }
    int GetGroupID() const { return m_GroupID; }
    void SetCursorForControl(int cursorState);
    void ShowControlCursor(MCursor* cursor);

    // Events.
    // Posts the chunk of the event's slot; 1 when a handler was found
    // (posted, or dropped while GUI events are off), else 0. A number
    // outside the event map raises nothing.
    int CallEvent(CONTROL_EVENTS event, int value);
    // The Shift variant when Shift is held and handled, else the Ctrl
    // variant when Ctrl is held and handled, else the plain event.
    int CallModifiedEvent(CONTROL_EVENTS plain, CONTROL_EVENTS shift, CONTROL_EVENTS ctrl, int value);
    // Whether the event's slot (or its fallback) holds a handler.
    bool HasHandler(CONTROL_EVENTS event) const;
    int ExecuteEvent(CONTROL_EVENTS event) { return CallEvent(event, -1); }
    void RaiseEvent(MIEvent* event);
    void CallTickEvent(float dt);
    void SetEventTickTime(float seconds);
    int GetDroppedControlID() const { return m_EventValue; }
    float GetLeftButtonPressedTime() const;
    float GetRightButtonPressedTime() const;
    float GetDragTime() const { return 0.0f; }
    const MControlStateTime& GetPressTimes() const { return m_PressTimes; }
    // The function of an event slot; null outside the map or when empty.
    MFunction* GetEventFunction(int event) const;
    void SetEventFunction(int event, MFunction* function);
    void ClearEventMap();

    // Dragging.
    void SetDragType(int dragType);
    int GetDragable();

    // Tooltips (records appended here, the routing asks GetToolTip).
    void AddToolTip(int tipId, const MRectangle* area, const MPoint* offset, ToolTipPos kind,
                    float popupTime);
    void ClearToolTips();
    int GetToolTipOwner();
    // Draw stamps.
    void ClearDrawElements();
    // The children's and its own height follow the display aspect.
    void CalculateDimensionFromAspect(float aspect);

    // The id of the children ClearTempChilds unlinks.
    static constexpr int TEMP_CHILD_ID = 7000;

protected:
    // Hand-built buttons: empty lists and Setup, no description.
    MBaseControl();
    void Setup();
    // Registers the control in the interface's id map and gives the skin
    // its owner; the constructors' common end.
    void Register();
    // Builds the description's selection mask from the skin's texture, or
    // switches precise selection off when it cannot.
    void BuildSelectionMask();
    // Moves the rectangle's top-left, recording the previous one, then
    // UpdateRect and event 41.
    void MoveTo(int x, int y);

    friend class MGUIInterface;

    std::list<MToolTip*> m_ToolTips;
    MControlDescription* m_pDescription = nullptr;
    int m_Visible = 0;
    int m_Enabled = 1;
    int m_CanHaveFocus = 0;
    unsigned m_State = BIT_CONTROL_STATE_NORMAL;
    int m_CaretShown = 0;
    MBaseControl* m_pParent = nullptr;
    float m_TickAccumulator = 0.0f;
    MControlStateTime m_PressTimes;
    int m_PrevPosX = 0;
    int m_PrevPosY = 0;
    int m_ShowText = 1;
    MGuiKey m_Keys;
    MPoint m_ScrollOffset;
    std::list<MBaseControl*> m_Childs;
    int m_DragOffsetX = 0;
    int m_DragOffsetY = 0;
    int m_EventValue = -1;
    int m_GroupID = -1;
    MMath::MVector2 m_Scale{1.0f, 1.0f};
    float m_VerticalScrollRange = 0.0f;
    MString m_Name;
    std::list<MDrawInfo*> m_DrawStamps;
    Handle m_Tag;
    MFunction* m_EventMap[CONTROL_EVENT_COUNT] = {};
    // Adopted by the interface: unlinked from a parent, it goes back to the
    // interface's unplaced controls instead of to nobody.
    bool m_Adopted = false;

private:
    // Only the interface names controls.
    void SetName(const char* name);
    // Takes a child off this control (the caller removes it from the list).
    void Unlink(MBaseControl* child);

    // ---- frames, child layout, tooltips and draw stamps (MBaseControlFrames.cpp) ----
public:
    // Content height from the children; a new maximum y raises 59.
    void CalculateFrameScrollOffset();
    void VerticalListSortType(int gap);
    void HorizontalListSortType(int gap);
    void FleetPanelSortType(int gap);
    // Draws the control once at the point (relative to its parent) and
    // moves it back; both moves raise 41.
    void DrawAtPosition(const MPoint& point);
    // Draws the stamps inside this control's translation.
    void DrawStamps();
    const std::list<MDrawInfo*>& GetDrawStamps() const { return m_DrawStamps; }
    const std::list<MToolTip*>& GetToolTips() const { return m_ToolTips; }

private:
    // The control that scrolls for this one: itself when scrolling is
    // allowed, else its parent when that allows it, else none.
    MBaseControl* ScrollFrame();
    // Stores a new maximum y of the scroll range, raising 59 when it changed.
    void SetScrollMaximum(int maxY);

    // ---- what the game module uses of a control (MBaseControlGame.cpp) ----
public:
    // The tooltip control shows at the offset from the mouse once it has
    // rested over this control for the popup time.
    void AddToolTip(MBaseControl* tooltip, const MPoint& offset, float popupTime);
    void SetColor(float r, float g, float b, float a) { SetColor(MColor(r, g, b, a)); }
    void SetTextAligment(int horizontal, int vertical) {
        SetTextAligment((TEXT_ALIGMENT)horizontal, (TEXT_ALIGMENT)vertical);
    }

    // The weapon a panel button stands for; -1 for none.
    int m_WeaponIndex = -1;
    // The 3D view's two view angles and the angle saved while it turns.
    float m_ViewAngleX = 0.0f;
    float m_ViewAngleY = 0.0f;
    float m_SavedAngle = 0.0f;
};

} // namespace MsGUI
