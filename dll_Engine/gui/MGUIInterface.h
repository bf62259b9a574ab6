#pragma once

#include "lua/EventData.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "gui/ControlEnums.h"
#include "gui/MColor.h"
#include "gui/MControlEvents.h"
#include "gui/MDragItem.h"
#include "gui/MKeyRepeatState.h"
#include "gui/MMessage.h"
#include "gui/MPoint.h"
#include "gui/MRectangle.h"
#include "gui/MString.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class FilteredInput;
class Table;

namespace MsGUI {

class MBaseControl;
class MControlDescription;
class MCursor;
class MFunction;
class MIEvent;
class MScroller;
struct MGlobalMsg;

// The retained-mode GUI: the one object that owns every control.
//
// Lua screens build the GUI at run time (CreateControl from descriptions),
// the game module looks controls up by id and name, and the game flow drives
// it every frame: input (UpdateInput, Update), CollectGarbage, then DrawGUI
// between the renderer's beginFrame and endFrame.
//
// Ownership: the roots are kept in drawing order (later entries lie on top
// and are hit first); each control owns its children and its description.
// A control made from a template description (parent id -1000) sits in no
// list until SetParent places it, and the interface still owns it. Removing
// a control takes it and its descendants out of the maps at once but defers
// the deletion to CollectGarbage, so a Lua chunk may remove its own control;
// GCDisable / GCEnable nest.
//
// Control events reach Lua through the event reactor: a control posts
// "mgui_event" (id, chunk, value) and EventHandlerFunc later runs the chunk
// on GlobalScript with the event control and value set around it.
//
// The renderer may not exist when the interface is first used (the window
// hooks can create it first, and headless runs have none): the viewport is
// then the GUI space's 1280 x 1024 at 96 DPI until InitGUI or ResetViewport
// finds one. Main thread only.
class MGUIInterface {
public:
    // The GUI space every position lives in.
    static constexpr int GUI_WIDTH = 1280;
    static constexpr int GUI_HEIGHT = 1024;
    static constexpr int DEFAULT_DPI = 96;
    // A description with this parent id is a template.
    static constexpr int TEMPLATE_PARENT_ID = -1000;

    static MGUIInterface* m_instance;
    // Shared by control ids and key action set ids; 1000 at load.
    static int m_UniqueID;
    static MIEvent* ActiveEvent;

    static MGUIInterface* Instance();
    // The instance when it exists; never creates it (destructors use it).
    static MGUIInterface* Existing() { return m_instance; }
    virtual ~MGUIInterface();
    MGUIInterface(const MGUIInterface&) = delete;
    MGUIInterface& operator=(const MGUIInterface&) = delete;

    // Lifecycle.
    int InitGUI(int unused);
    void ResetGUI();
    void ResetViewport();
    void KillGUI();

    // Ids.
    static int GetNewID();
    static void UpdateID(int id);

    // Creation and tree.
    MBaseControl* CreateControl(MControlDescription* d);
    void AddControlDescription(MControlDescription* d);
    void AddControl(MBaseControl* c);
    void AddControl(std::list<MBaseControl*>& list, MBaseControl* c);
    int SetParent(int id, int parentId);
    void RemoveControl(int id);
    // Takes over a control the game module made outside the descriptions (a
    // copy of a template): while it sits in no list the interface still owns
    // it, so RemoveControl queues it and KillGUI deletes it.
    void AdoptControl(MBaseControl* c);
    void CollectGarbage();
    void GCDisable() { ++m_DeletionLock; }
    void GCEnable() { --m_DeletionLock; }
    MBaseControl* FindRootControl(MBaseControl* c);
    void MakeOnlyVisible(int id);
    std::list<MBaseControl*>& GetRootControls() { return m_Controls; }
    // Controls removed and not yet deleted.
    const std::list<MBaseControl*>& GetGarbage() const { return m_Garbage; }

    // Lookup.
    MBaseControl* GetControl(int id);
    MBaseControl* GetControl(const char* name);
    int GetControlID(MBaseControl* c);
    MControlDescription* GetControlDescription(int id);
    void SetControlName(int id, const char* name);
    MScroller* GetScroller(int id);
    // The topmost control at the point, roots asked from the last.
    MBaseControl* GetControlAtPoint(const MPoint* p, int enabledOnly);

    // The default description new descriptions start from.
    void SetDefControlType(int type);
    void SetDefControlID(int id);
    void SetDefParentID(int id);
    void SetDefControlSize(int w, int h);
    void SetDefControlPosition(int x, int y);
    void SetDefControlDragType(int dragType);
    void SetDefControlDragRange(int range);
    void SetDefControlDragRangeMinMax(float min, float max);
    void SetDefControlEventTickTime(float t);
    void SetDefControlTransparency(int t);
    void SetDefControlString(const MString& s);
    void SetDefControlFont(const MString& name);
    void SetDefControlFontSize(float size);
    void SetDefControlFontColor(MColor c);
    void SetDefControlTextHorizontalAlignment(TEXT_ALIGMENT a);
    void SetDefControlTextVericalAlignment(TEXT_ALIGMENT a);
    void SetDefControlTextPadding(MRectangle padding);
    void SetDefSecret(int secret);
    MControlDescription* GetDefaultControl() { return m_pDefaultDescription; }

    // Events and Lua.
    static void EventHandlerFunc(const std::vector<EventData>& args, void* user);
    void DisableGuiEvents() { m_GuiEventsDisabled = 1; }
    void EnableGuiEvents() { m_GuiEventsDisabled = 0; }
    int GuiEventEnabled() const { return !m_GuiEventsDisabled; }
    MBaseControl* GetEventControl() const { return m_pEventControl; }
    void SetEventControl(MBaseControl* c) { m_pEventControl = c; }
    void RaiseEvent(MIEvent* e);
    // Publishes the GUI's Lua functions and numeric globals on GlobalScript
    // (again after every rebuild of the Lua state).
    void RegisterLuaFunctions();

    // Display.
    float GetDisplayAspect();
    void CalculateCntDimFromAspect();
    void DrawGUI();
    // Loads a texture the interface keeps until KillGUI.
    ResourceHandle<ITexture>* LoadImage(const char* name);
    ResourceHandle<ITexture>* LoadImageA(const char* name) { return LoadImage(name); }
    // Whether p is an image LoadImage handed out and still keeps: the only
    // userdata "mSetImage" takes as a texture.
    bool IsOwnImage(const void* p) const;
    // The tables "mUpdateListBox" and "mUpdateComboBox" accept: their maker
    // registers them and takes them back before deleting them.
    void RegisterTable(Table* t);
    void UnregisterTable(Table* t);
    bool IsRegisteredTable(const void* p) const;
    float GetFrameDeltaTime() const { return m_FrameDeltaTime; }
    int GetResX() const { return m_ResX; }
    int GetResY() const { return m_ResY; }
    int GetDpiX() const { return m_DpiX; }
    int GetDpiY() const { return m_DpiY; }

    // Input (routing: HandleMessage queues, UpdateInput and Update deliver).
    void UpdateInput(FilteredInput* in, MCursor* cursor, float dt);
    void Update(float dt, FilteredInput* in);
    void HandleMessage(MGlobalMsg* m);
    void OnLostMessages();
    bool IsControlInFocus() const { return m_pFocusControl != nullptr; }
    void SetTabFocus(MBaseControl* c);
    void LostTabFocus(MBaseControl* c);
    // Shift: bit 30 or 31 of the modifier word; Ctrl: bit 28 or 29.
    bool IsShift() const { return (m_ShiftCtrlState & 0xC0000000u) != 0; }
    bool IsCtrl() const { return (m_ShiftCtrlState & 0x30000000u) != 0; }
    void SetShiftCtrlState(unsigned bits) { m_ShiftCtrlState = bits; }
    int GetActivGroup() const { return m_ActiveGroup; }
    void SetActivGroup(int group) { m_ActiveGroup = group; }
    int GetToolTipControlID() const { return m_ToolTipControlID; }
    int GetToolTipOwnerID() const { return m_ToolTipOwnerID; }
    void RemoveDragControl(MBaseControl* c);
    void ClearDragControls();
    bool IsDraging() const { return !m_DragItems.empty(); }

    MBaseControl* GetHoverControl() const { return m_pHoverControl; }
    MBaseControl* GetFocusControl() const { return m_pFocusControl; }
    MBaseControl* GetPressedControl() const { return m_pPressedControl; }
    MBaseControl* GetTabFocusControl() const { return m_pTabFocusControl; }
    void SetHoverControl(MBaseControl* c) { m_pHoverControl = c; }

    // By-id operations: a missing id (or another kind where one is named)
    // does nothing and answers as noted.
    void SetVisible(int id, int v);
    void SetVisibleNoChilds(int id, int v);
    void SetEnabled(int id, int v);
    int GetVisible(int id);
    int GetEnabled(int id);
    int GetStickyState(int id);
    void SetStickyState(int id, int s);
    void SetState(int id, CONTROL_STATES s);
    unsigned GetState(int id);
    float GetLeftButtonPressedTime(int id);
    float GetRightButtonPressedTime(int id);
    // Labels, buttons and edit boxes; otherwise "invalid".
    const MString& GetValue(int id);
    void SetValue(int id, const MString& t);
    void SetSize(int id, int w, int h);
    int GetSize(int id, MPoint* out);
    int SetPosition(int id, int x, int y);
    int GetPosition(int id, MPoint* out);
    int GetAbsolutePosition(int id, MPoint* out);
    void AddToolTip(int id, int tipId, const MRectangle* r, const MPoint* p, int kind, float popupTime);
    void SetControlColor(int id, MColor c);
    void SetTextColor(int id, MColor c);
    int GetTextColor(int id, MColor& out);
    void SetControlInFocus(int id);
    void SetTabFocus(int id);
    void BringControlToFront(int id);
    void HideText(int id);
    void ShowText(int id);
    void SetControlEventTickTime(int id, float t);
    int GetDroppedControlID(int id, int& out);
    // The parent's id; 0 for a root; -1 when absent.
    int GetParent(int id);
    void SetImage(int id, ResourceHandle<ITexture> t, CONTROL_TMAP m, MRectangle* r);
    void MoveCaret(int id, int pos);
    int GetChecked(int id);
    void SetChecked(int id, int v);
    void UpdateListbox(int id, Table* t);
    void ClearListBox(int id);
    void RemoveSelected(int id);
    void Remove(int id, int row);
    void SetLastItemLB(int id);
    void Append(int id, const char** cells, int count, MColor c, int flag);
    void Append(int id, int n, const char* text);
    void SetHeader(int id, const char** names, int count);
    int GetSelectedItem(int id, char**& cells, int& count);
    int GetEventItem(int id, char**& cells, int& count);
    int SetSelection(int id, const MString& s);
    void SetScrolerPosition(int id, int p);
    int GetScrolerPosition(int id);
    void HideScroller(int id);
    void ShowScroller(int id);
    int GetSelectedItemIndex(int) { return -1; }
    void UpdateComboBox(int, Table*) {}
    void ClearComboBox(int) {}
    void SetScrollerItemsCount(int id, int n);
    void SetScrollerItemsVisibleCount(int id, int n);
    void SetScrollerTopItem(int id, int n);
    int GetScrollerItemsCount(int id);
    int GetScrollerItemsVisibleCount(int id);
    int GetScrollerTopItem(int id);
    void SetCallbacks(int id, MFunction* fns[CONTROL_EVENT_COUNT], int overwrite);

private:
    friend class MBaseControl;

    MGUIInterface();
    // Takes a control out of every map, list and pointer that names it;
    // called by its destructor.
    void Forget(MBaseControl* c);
    // Erases the id and name entries of c and its descendants that still
    // point to them.
    void EraseEntries(MBaseControl* c);
    void EraseOwnEntries(MBaseControl* c);
    void EraseOwnName(MBaseControl* c);
    // The control of the id when it is of one of the types.
    MBaseControl* ControlOfType(int id, int typeA, int typeB = -1, int typeC = -1);
    void ResetState();
    void QueryViewport();

public:
    // Routing state (the input routing reads and writes it).
    MBaseControl* m_pHoverControl = nullptr;
    MBaseControl* m_pFocusControl = nullptr;
    MBaseControl* m_pPressedControl = nullptr;
    MBaseControl* m_pTabFocusControl = nullptr;
    int m_ButtonPressOwner = 0;
    unsigned m_ShiftCtrlState = 0;
    float m_LastClickTime = 0.0f;
    int m_LastClickControl = 0;
    float m_GuiClock = 0.0f;
    float m_FrameDeltaTime = 0.0f;
    int m_ToolTipControlID = -1;
    int m_ToolTipOwnerID = -1;
    float m_ToolTipOpacity = 0.0f;
    float m_ToolTipTime = 0.0f;
    int m_ActiveGroup = TEMPLATE_PARENT_ID;
    std::vector<MDragItem*> m_DragItems;

private:
    std::list<MBaseControl*> m_Controls;
    std::list<MBaseControl*> m_Garbage;
    // Made from template descriptions and not yet placed by SetParent, and
    // adopted copies let go by their parents; a set, since the panels move
    // hundreds of them in and out every tick.
    std::set<MBaseControl*> m_Unplaced;
    std::map<int, MBaseControl*> m_ControlsById;
    std::map<std::string, MBaseControl*> m_ControlsByName;
    std::list<MControlDescription*> m_Templates;
    std::list<ResourceHandle<ITexture>*> m_Images;
    int m_DeletionLock = 0;
    int m_GuiEventsDisabled = 0;
    int m_ResX = GUI_WIDTH;
    int m_ResY = GUI_HEIGHT;
    int m_DpiX = DEFAULT_DPI;
    int m_DpiY = DEFAULT_DPI;
    MControlDescription* m_pDefaultDescription = nullptr;
    MBaseControl* m_pEventControl = nullptr;
    // Event controls saved by running handlers, cleared when they die.
    std::vector<MBaseControl*> m_SavedEventControls;
    bool m_HandlerRegistered = false;

    // ---- input routing (MGUIInterfaceInput.cpp) ----
public:
    // Beyond the messages queued before it, one Update delivers at most this
    // many queued meanwhile; the rest wait for the next frame.
    static constexpr size_t MAX_MESSAGES_QUEUED_IN_PASS = 256;

    void ProcessKeyBuffer(FilteredInput* in, float dt);
    // Drags c, or with group set every control of c's container in c's
    // group, from the pointer position p.
    void StartDragControl(MBaseControl* c, const MPoint* p, int group);
    // Ends the drag: each item is dropped, or delivered as its click when
    // it was short and ended over itself.
    void StopDragControl();
    void DragControls(const MPoint* p);
    const std::vector<MMessage>& GetQueuedMessages() const { return m_Messages; }

private:
    void QueueMessage(int type, int a, int b, int c);
    void OnMouseMove(const MMessage& m);
    void OnLeftMouseDown(const MMessage& m);
    void OnLeftMouseUp(const MMessage& m);
    void OnRightMouseDown(const MMessage& m);
    void OnRightMouseUp(const MMessage& m);
    void OnKeyPress(const MMessage& m);
    void OnMouseScrolling(const MMessage& m);
    // The release of a press: outside, a click or (within 0.3 s of the last
    // click on the same control) a double click.
    void OnMouseUp(const MMessage& m, CONTROL_EVENTS outside, CONTROL_EVENTS click);
    // Delivers e to c, a click promoted to a double click under the 0.3 s rule.
    void HandleEvent(MBaseControl* c, CONTROL_EVENTS e, const MPoint* p);
    // Picks, shows, hides and fades the tooltip for the control at p.
    void UpdateToolTip(MBaseControl* c, const MPoint& p);

    std::vector<MMessage> m_Messages;
    std::map<int, MKeyRepeatState> m_KeyRepeat;
    // One timer and one delay for all held keys.
    float m_RepeatTimer = 0.0f;
    float m_RepeatDelay = 0.15f;

    // ---- what the game module uses of the interface (MGUIInterfaceGame.cpp) ----
public:
    // The control the in-game screen pans from at its edges; kept by id, so
    // a removed control is none.
    void SetMainScreenControl(MBaseControl* c);
    MBaseControl* GetMainScreenControl();
    // The window's size in pixels.
    int GetWindowWidth() const { return m_ResX; }
    int GetWindowHeight() const { return m_ResY; }

private:
    int m_MainScreenID = -1;
};

} // namespace MsGUI
