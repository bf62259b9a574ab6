/*
 * Owns the GUI's controls, templates and images, and drives their creation, lookup, script events
 * and drawing. CreateControl places a control under its parent, among the roots or in the unplaced
 * set; the id and name maps own nothing. RemoveControl takes a control out of lookup at once but
 * leaves its deletion to CollectGarbage, while KillGUI tears down the whole tree directly. Events
 * arrive through the reactor as a control id, a Lua chunk and a value, and Forget clears the
 * pointers kept to a control that is going away.
 */
#include "gui/MGUIInterface.h"
#include "gui/MGameEvent.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "gui/GuiPass.h"
#include "gui/MBaseControl.h"
#include "gui/MButton.h"
#include "gui/MCheckBox.h"
#include "gui/MComboBox.h"
#include "gui/MControlDescription.h"
#include "gui/MEditBox.h"
#include "gui/MFunctionManager.h"
#include "gui/MIEvent.h"
#include "gui/MImage.h"
#include "gui/MLabel.h"
#include "gui/MListBox.h"
#include "gui/MScroller.h"

#include <algorithm>

namespace MsGUI {

MGUIInterface* MGUIInterface::m_instance = nullptr;
MIEvent* MGUIInterface::ActiveEvent = nullptr;

namespace {

// Order among siblings; a control without description sorts as unset.
int onTop(const MBaseControl* c) {
    return c->GetControlDescription() ? c->GetControlDescription()->m_OnTop : -1;
}

bool contains(const std::list<MBaseControl*>& list, const MBaseControl* c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

} // namespace

MGUIInterface* MGUIInterface::Instance() {
    if (!m_instance) {
        m_instance = new MGUIInterface();
        // m_instance is already set, so code reached from InitGUI that asks for the instance gets
        // this object and does not start a second one.
        m_instance->InitGUI(0);
        m_instance->m_pDefaultDescription = new MControlDescription();
        // The process keeps the C locale: our strings are UTF-8 by their own code.
    }
    return m_instance;
}

MGUIInterface::MGUIInterface() = default;

MGUIInterface::~MGUIInterface() {
    KillGUI();
    std::list<MBaseControl*> garbage;
    // KillGUI leaves removed controls in m_Garbage, so they are freed here, whatever the deletion
    // lock says. The list is swapped out first because deleting a control may change it.
    garbage.swap(m_Garbage);
    for (MBaseControl* c : garbage)
        delete c;
    delete m_pDefaultDescription;
    m_pDefaultDescription = nullptr;
    if (m_HandlerRegistered)
        gEventReactor.unregisterHandler("mgui_event", EventHandlerFunc);
    if (m_instance == this)
        m_instance = nullptr;
}

// ---- lifecycle --------------------------------------------------------------------

void MGUIInterface::ResetState() {
    m_GuiEventsDisabled = 0;
    m_pHoverControl = m_pFocusControl = m_pPressedControl = m_pTabFocusControl = nullptr;
    m_FrameDeltaTime = 0.0f;
    m_GuiClock = 0.0f;
    m_LastClickTime = 0.0f;
    m_LastClickControl = 0;
    m_ButtonPressOwner = 0;
    m_ActiveGroup = TEMPLATE_PARENT_ID;
}

int MGUIInterface::InitGUI(int) {
    ResetState();
    gEventReactor.registerHandler("mgui_event", EventHandlerFunc, nullptr);
    m_HandlerRegistered = true;
    QueryViewport();
    // Entities report their objective effects to the world signals while the GUI runs.
    MGameEvent::InstallEntityHooks();
    return 1;
}

void MGUIInterface::ResetGUI() {
    ResetState();
}

void MGUIInterface::ResetViewport() {
    QueryViewport();
}

void MGUIInterface::QueryViewport() {
    // The window hooks may make the interface before the game flow makes the
    // renderer, and headless runs have none.
    IRenderer* r = Framework::framework ? Framework::framework->renderer : nullptr;
    if (!r) {
        m_ResX = GUI_WIDTH;
        m_ResY = GUI_HEIGHT;
        m_DpiX = m_DpiY = DEFAULT_DPI;
        return;
    }
    int x = 0, y = 0;
    r->getViewport(&x, &y, &m_ResX, &m_ResY);
    r->getDPI(&m_DpiX, &m_DpiY);
}

void MGUIInterface::KillGUI() {
    MGameEvent::RemoveEntityHooks();
    m_pHoverControl = m_pFocusControl = m_pPressedControl = m_pTabFocusControl = nullptr;
    m_pEventControl = nullptr;
    m_ButtonPressOwner = 0;
    std::list<MBaseControl*> roots;
    // Emptied before the loop, so code that runs during a delete finds no roots and cannot disturb
    // the iteration.
    roots.swap(m_Controls);
    for (MBaseControl* c : roots)
        delete c;
    // Controls made from templates and never placed are ours too.
    std::set<MBaseControl*> unplaced;
    unplaced.swap(m_Unplaced);
    for (MBaseControl* c : unplaced)
        delete c;
    for (MControlDescription* d : m_Templates)
        delete d;
    m_Templates.clear();
    for (ResourceHandle<ITexture>* image : m_Images)
        delete image;
    m_Images.clear();
    ClearDragControls();
    m_ControlsById.clear();
    m_ControlsByName.clear();
    // Last, since controls hold pointers to these functions.
    MFunctionManager::Instance()->KillFunctionManager();
}

// ---- creation and tree ------------------------------------------------------------------

MBaseControl* MGUIInterface::CreateControl(MControlDescription* d) {
    if (!d)
        return nullptr;
    MBaseControl* c = nullptr;
    // The number picks the class, and the cast in GetScroller relies on 5 and 6 both being
    // MScroller. An unknown number returns null before anything is created.
    switch (d->m_Type) {
    case 1:
        c = new MImage(d);
        break;
    case 2:
        c = new MLabel(d);
        break;
    case 3:
        c = new MButton(d);
        break;
    case 4:
        c = new MEditBox(d);
        break;
    case 5:
    case 6:
        c = new MScroller(d);
        break;
    case 7:
        c = new MListBox(d);
        break;
    case 8:
        c = new MCheckBox(d);
        break;
    case 9:
        c = new MComboBox(d);
        break;
    default:
        return nullptr;
    }
    // The event goes out before the control is placed below, so its handler must not count on
    // finding it among its siblings.
    c->CallEvent(CONTROL_EVENT_CREATED, -1);
    // TEMPLATE_PARENT_ID marks a control that belongs to no list yet; m_Unplaced remembers it so
    // that KillGUI can free it. With any other parent id and no parent found, the control becomes
    // a root.
    if (MBaseControl* parent = c->GetParentControl())
        parent->AddControl(c);
    else if (d->m_ParentID != TEMPLATE_PARENT_ID)
        AddControl(c);
    else
        m_Unplaced.insert(c);
    return c;
}

void MGUIInterface::AddControlDescription(MControlDescription* d) {
    // The list takes ownership: KillGUI deletes the description. With duplicate ids
    // GetControlDescription returns the one added first.
    if (d)
        m_Templates.push_back(d);
}

void MGUIInterface::AddControl(MBaseControl* c) {
    AddControl(m_Controls, c);
}

void MGUIInterface::AddControl(std::list<MBaseControl*>& list, MBaseControl* c) {
    if (!c)
        return;
    // Taken out of its former list first, so adding a control again moves it instead of listing it
    // twice. The parent is left null, which is why SetParent fills it in only after this call.
    c->GetContainer().remove(c);
    m_Unplaced.erase(c);
    c->m_pParent = nullptr;
    // A description starts "ONTOP" at -1, as one made from a Lua table without
    // the key does; siblings stay sorted by it and the last added of equals
    // comes last, on top.
    const int order = onTop(c);
    // Walks back from the end past higher orders only. Adding 0 to -1, 0, 2 steps over 2, stops at
    // the equal 0 and gives -1, 0, new 0, 2.
    auto at = list.end();
    while (at != list.begin() && onTop(*std::prev(at)) > order)
        --at;
    list.insert(at, c);
}

int MGUIInterface::SetParent(int id, int parentId) {
    if (id == parentId)
        return 0;
    MBaseControl* c = GetControl(id);
    if (!c)
        return 0;
    // An unknown parent id gives null here and moves the control to the roots.
    MBaseControl* p = GetControl(parentId);
    // A parent inside the control's own subtree would close a loop.
    if (p && c->IsInSubtree(p))
        return 0;
    // A null parent can mean a root or an unplaced control. Without this check an unplaced one
    // asked to become a root would pass for already being there.
    const bool placed = c->m_pParent || contains(m_Controls, c);
    if (p == c->m_pParent && placed)
        return 1;
    AddControl(p ? p->m_Childs : m_Controls, c);
    c->m_pParent = p;
    // The pointer may no longer be over a control that moved or gained a child, so it is sent a
    // leave event with a point outside the screen.
    if (m_pHoverControl && (m_pHoverControl == c || m_pHoverControl == p)) {
        MPoint outside(-1, -1);
        m_pHoverControl->HandleEvent(CONTROL_EVENT_MOUSE_LEAVE, &outside);
    }
    return 1;
}

void MGUIInterface::EraseOwnName(MBaseControl* c) {
    // Another control may have taken the name since.
    if (c->m_Name.GetString()) {
        auto byName = m_ControlsByName.find(c->m_Name.GetString());
        if (byName != m_ControlsByName.end() && byName->second == c)
            m_ControlsByName.erase(byName);
    }
}

void MGUIInterface::EraseOwnEntries(MBaseControl* c) {
    auto byId = m_ControlsById.find(c->GetID());
    if (byId != m_ControlsById.end() && byId->second == c)
        m_ControlsById.erase(byId);
    EraseOwnName(c);
}

void MGUIInterface::EraseEntries(MBaseControl* c) {
    EraseOwnEntries(c);
    // Children go too, so nothing in a removed subtree can be found while it waits for deletion.
    for (MBaseControl* child : c->m_Childs)
        EraseEntries(child);
}

void MGUIInterface::RemoveControl(int id) {
    MBaseControl* c = GetControl(id);
    if (!c)
        return;
    EraseEntries(c);
    std::list<MBaseControl*>& container = c->GetContainer();
    auto it = std::find(container.begin(), container.end(), c);
    if (it == container.end()) {
        // A control made from a template sits in no list but is still ours.
        if (!m_Unplaced.count(c))
            return;
        m_Unplaced.erase(c);
    } else {
        container.erase(it);
    }
    if (m_pEventControl == c)
        m_pEventControl = nullptr;
    c->m_pParent = nullptr;
    c->ClearEventMap();
    // Not deleted here, because the call may come from a chunk run by this control's own event.
    m_Garbage.push_back(c);
}

void MGUIInterface::AdoptControl(MBaseControl* c) {
    if (!c || c->m_Adopted)
        return;
    // The flag makes a second call do nothing. Only a control with neither a parent nor a root
    // entry goes to m_Unplaced, where KillGUI frees it.
    c->m_Adopted = true;
    if (!c->m_pParent && !contains(m_Controls, c))
        m_Unplaced.insert(c);
}

void MGUIInterface::CollectGarbage() {
    if (m_DeletionLock > 0)
        return;
    // A delete may put further controls into m_Garbage, hence the outer loop; each round works on
    // a swapped-out list that such changes cannot touch.
    while (!m_Garbage.empty()) {
        std::list<MBaseControl*> garbage;
        garbage.swap(m_Garbage);
        for (MBaseControl* c : garbage)
            delete c;
    }
}

MBaseControl* MGUIInterface::FindRootControl(MBaseControl* c) {
    for (MBaseControl* q = c; q; q = q->m_pParent)
        if (q->m_pDescription && q->m_pDescription->m_RootFrame)
            return q;
    return c;
}

void MGUIInterface::MakeOnlyVisible(int id) {
    // Only the roots are switched, not their children directly. The loop runs on a copy, in case
    // showing or hiding changes m_Controls.
    for (MBaseControl* c : std::list<MBaseControl*>(m_Controls)) {
        if (c->GetID() == id)
            c->SetVisible(1);
        else if (c->GetVisible() == 1)
            c->SetVisible(0);
    }
}

void MGUIInterface::Forget(MBaseControl* c) {
    // A member that keeps a control across calls has to be in this list, or it would dangle once
    // the control is destroyed.
    for (MBaseControl** p :
         {&m_pHoverControl, &m_pFocusControl, &m_pPressedControl, &m_pTabFocusControl, &m_pEventControl})
        if (*p == c)
            *p = nullptr;
    // Set to null and not erased, since EventHandlerFunc pops exactly two entries per call.
    for (MBaseControl*& saved : m_SavedEventControls)
        if (saved == c)
            saved = nullptr;
    RemoveDragControl(c);
    EraseOwnEntries(c);
    m_Garbage.remove(c);
    m_Unplaced.erase(c);
    if (c->m_pParent)
        c->m_pParent->m_Childs.remove(c);
    else
        m_Controls.remove(c);
}

// ---- lookup -----------------------------------------------------------------------------

MBaseControl* MGUIInterface::GetControl(int id) {
    auto it = m_ControlsById.find(id);
    return it == m_ControlsById.end() ? nullptr : it->second;
}

MBaseControl* MGUIInterface::GetControl(const char* name) {
    if (!name)
        return nullptr;
    auto it = m_ControlsByName.find(name);
    return it == m_ControlsByName.end() ? nullptr : it->second;
}

int MGUIInterface::GetControlID(MBaseControl* c) {
    // The map must still hold this very object, so a removed control, or one whose id was taken
    // over, gives -1.
    return c && GetControl(c->GetID()) == c ? c->GetID() : -1;
}

MControlDescription* MGUIInterface::GetControlDescription(int id) {
    for (MControlDescription* d : m_Templates)
        if (d->m_ControlID == id)
            return d;
    return nullptr;
}

void MGUIInterface::SetControlName(int id, const char* name) {
    MBaseControl* c = GetControl(id);
    if (!c)
        return;
    // The old name goes while m_Name still holds it, because EraseOwnName looks it up there. A new
    // name already in use passes to this control; the other stays reachable by id.
    EraseOwnName(c);
    c->SetName(name);
    m_ControlsByName[c->m_Name.GetString()] = c;
}

MScroller* MGUIInterface::GetScroller(int id) {
    return static_cast<MScroller*>(ControlOfType(id, 5, 6));
}

MBaseControl* MGUIInterface::ControlOfType(int id, int typeA, int typeB, int typeC) {
    MBaseControl* c = GetControl(id);
    if (!c)
        return nullptr;
    const int t = c->GetType();
    return t == typeA || t == typeB || t == typeC ? c : nullptr;
}

MBaseControl* MGUIInterface::GetControlAtPoint(const MPoint* p, int enabledOnly) {
    // Later siblings are drawn over earlier ones, so the search runs backwards to find the topmost
    // first.
    for (auto it = m_Controls.rbegin(); it != m_Controls.rend(); ++it)
        if (MBaseControl* hit = (*it)->GetControlAtPoint(p, enabledOnly))
            return hit;
    return nullptr;
}

// ---- the default description --------------------------------------------------------------

void MGUIInterface::SetDefControlType(int type) {
    // The SetDef functions write to one shared description whose values last until set again. It
    // exists only once Instance has run.
    m_pDefaultDescription->SetControlType(type);
}

void MGUIInterface::SetDefControlID(int id) {
    m_pDefaultDescription->SetControlID(id);
}

void MGUIInterface::SetDefParentID(int id) {
    m_pDefaultDescription->SetParentID(id);
}

void MGUIInterface::SetDefControlSize(int w, int h) {
    m_pDefaultDescription->SetControlSize(w, h);
}

void MGUIInterface::SetDefControlPosition(int x, int y) {
    m_pDefaultDescription->SetControlPosition(x, y);
}

void MGUIInterface::SetDefControlDragType(int dragType) {
    m_pDefaultDescription->SetControlDragType(dragType);
}

void MGUIInterface::SetDefControlDragRange(int range) {
    m_pDefaultDescription->SetControlDragRange(range);
}

void MGUIInterface::SetDefControlDragRangeMinMax(float min, float max) {
    m_pDefaultDescription->SetControlDragRangeMinMax(min, max);
}

void MGUIInterface::SetDefControlEventTickTime(float t) {
    m_pDefaultDescription->SetControlEventTickTime(t);
}

void MGUIInterface::SetDefControlTransparency(int t) {
    m_pDefaultDescription->SetControlTransparency(t);
}

void MGUIInterface::SetDefControlString(const MString& s) {
    m_pDefaultDescription->SetControlString(s);
}

void MGUIInterface::SetDefControlFont(const MString& name) {
    m_pDefaultDescription->m_TextSettings.SetFont(name);
}

void MGUIInterface::SetDefControlFontSize(float size) {
    m_pDefaultDescription->m_TextSettings.m_Size = size;
}

void MGUIInterface::SetDefControlFontColor(MColor c) {
    m_pDefaultDescription->m_TextSettings.m_Color = c;
}

void MGUIInterface::SetDefControlTextHorizontalAlignment(TEXT_ALIGMENT a) {
    m_pDefaultDescription->m_TextSettings.m_HAlign = a;
}

void MGUIInterface::SetDefControlTextVericalAlignment(TEXT_ALIGMENT a) {
    m_pDefaultDescription->m_TextSettings.m_VAlign = a;
}

void MGUIInterface::SetDefControlTextPadding(MRectangle padding) {
    m_pDefaultDescription->m_TextSettings.m_Padding = padding;
}

void MGUIInterface::SetDefSecret(int secret) {
    m_pDefaultDescription->m_TextSettings.m_Secret = secret;
}

// ---- events ------------------------------------------------------------------------------

void MGUIInterface::EventHandlerFunc(const std::vector<EventData>& args, void*) {
    // m_instance and not Instance(), so a late event cannot create a new GUI.
    MGUIInterface* gui = m_instance;
    if (!gui || args.size() < 3)
        return;
    // The event carries an id and not a pointer, so one whose control has been removed meanwhile
    // is dropped.
    MBaseControl* c = gui->GetControl((int)args[0]);
    if (!c)
        return;
    const char* chunk = args[1];
    // The saved control and this one are watched: a chunk may kill the GUI.
    gui->m_SavedEventControls.push_back(gui->m_pEventControl);
    gui->m_SavedEventControls.push_back(c);
    gui->m_pEventControl = c;
    c->m_EventValue = (int)args[2];
    gui->GCDisable();
    if (chunk && *chunk)
        GlobalScript.DoString(chunk);
    gui->GCEnable();
    // Popped in reverse order of the pushes. An entry is null when Forget cleared it during the
    // chunk, so the value is reset only on a control that still exists. Nested events each have
    // their own pair.
    c = gui->m_SavedEventControls.back();
    gui->m_SavedEventControls.pop_back();
    if (c)
        c->m_EventValue = -1;
    gui->m_pEventControl = gui->m_SavedEventControls.back();
    gui->m_SavedEventControls.pop_back();
}

void MGUIInterface::RaiseEvent(MIEvent* e) {
    if (!e)
        return;
    MIEvent* previous = ActiveEvent;
    ActiveEvent = e;
    for (MBaseControl* c : std::list<MBaseControl*>(m_Controls))
        c->RaiseEvent(e);
    ActiveEvent = previous;
}

void MGUIInterface::SetTabFocus(MBaseControl* c) {
    if (!c)
        return;
    // Tab focus belongs to the root frame, so moving between controls of one frame sends no
    // events.
    MBaseControl* target = FindRootControl(c);
    if (target == m_pTabFocusControl)
        return;
    if (m_pTabFocusControl)
        m_pTabFocusControl->CallEvent(CONTROL_EVENT_TAB_FOCUS_LOST, -1);
    m_pTabFocusControl = target;
    target->CallEvent(CONTROL_EVENT_TAB_FOCUS_GAINED, -1);
}

void MGUIInterface::LostTabFocus(MBaseControl* c) {
    if (!c)
        return;
    if (c == m_pFocusControl) {
        c->CallEvent(CONTROL_EVENT_FOCUS_LOST, -1);
        m_pFocusControl = nullptr;
    }
    // c itself is compared, without FindRootControl, so a child of the focused frame does not end
    // its tab focus.
    if (c == m_pTabFocusControl) {
        c->CallEvent(CONTROL_EVENT_TAB_FOCUS_LOST, -1);
        m_pTabFocusControl = nullptr;
    }
}

void MGUIInterface::RemoveDragControl(MBaseControl* c) {
    for (auto it = m_DragItems.begin(); it != m_DragItems.end(); ++it)
        if ((*it)->control == c) {
            delete *it;
            m_DragItems.erase(it);
            return;
        }
}

void MGUIInterface::ClearDragControls() {
    for (MDragItem* item : m_DragItems)
        delete item;
    m_DragItems.clear();
}

// ---- display ------------------------------------------------------------------------------

float MGUIInterface::GetDisplayAspect() {
    Config* config = Framework::framework ? Framework::framework->config : nullptr;
    CfgVar* v = config ? config->get("optAspect") : nullptr;
    // With no framework, config or variable the value counts as 0, which gives 4:3. 1 gives 16:9,
    // about 1.78, and 2 gives 16:10.
    switch (v ? v->getInt() : 0) {
    case 1:
        return 16.0f / 9.0f;
    case 2:
        return 1.6f;
    default:
        return 4.0f / 3.0f;
    }
}

void MGUIInterface::CalculateCntDimFromAspect() {
    const float aspect = GetDisplayAspect();
    for (MBaseControl* c : std::list<MBaseControl*>(m_Controls))
        c->CalculateDimensionFromAspect(aspect);
}

void MGUIInterface::DrawGUI() {
    GuiPass* pass = GuiPass::current();
    pass->begin();
    for (MBaseControl* c : std::list<MBaseControl*>(m_Controls))
        c->Draw();
    // Dragged controls follow the pointer once the drag has lasted.
    for (MDragItem* item : std::vector<MDragItem*>(m_DragItems)) {
        MBaseControl* c = item->control;
        if (item->elapsed <= 0.2f || !c || !c->m_pDescription)
            continue;
        // A reference into the description: the position is changed for one draw and put back from
        // saved. A pointer at x 300 with a grab offset of 20 puts the control at 280. UpdateRect
        // follows both changes, so what it derives agrees with the description.
        MRectangle& r = c->m_pDescription->m_Rect;
        const MRectangle saved = r;
        r.SetPosition(item->currentPosition.x - item->grabOffset.x,
                      item->currentPosition.y - item->grabOffset.y);
        c->UpdateRect();
        // At the roots' level, so the position is the screen position.
        c->Draw();
        r = saved;
        c->UpdateRect();
    }
    pass->end();
}

ResourceHandle<ITexture>* MGUIInterface::LoadImage(const char* name) {
    // Without a texture manager the handle is empty, but the result is still not null. m_Images
    // owns it, so callers must not delete it or use it after KillGUI.
    ResourceHandle<ITexture>* image =
        ITextureManager::manager
            ? new ResourceHandle<ITexture>(ITextureManager::manager->load(name, false, false))
            : new ResourceHandle<ITexture>();
    m_Images.push_back(image);
    return image;
}

} // namespace MsGUI
