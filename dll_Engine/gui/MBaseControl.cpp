/*
 * Implements what GUI controls share: their place in the control tree, geometry, text and look,
 * events, dragging, ticking and drawing. Most data sits in the control description, which the
 * control owns and which may be absent, so accessors fall back to neutral values. Rectangles are
 * relative to the parent, and hit tests and dragging first take the ancestors' translation off the
 * screen point. Changes and input end in CallEvent, which finds the handler and hands its script
 * text to the event reactor. Several recursive walks run over a copy of the child list, so that
 * the list itself may change meanwhile.
 */
#include "gui/MBaseControl.h"

#include "lua/EventReactor.h"
#include "gui/GuiPass.h"
#include "gui/MControlDescription.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "gui/MIEvent.h"
#include "gui/MSelectionMask.h"
#include "gui/MTextDisplaySettings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace MsGUI {

namespace {

MGUIInterface* gui() {
    return MGUIInterface::Instance();
}

// Static text answered by the accessors of a control without description.
const MString& emptyText() {
    static const MString empty("");
    return empty;
}

// The graphic element learns its owner's scale and the active group here,
// as it sits below the controls.
struct InstallElementHooks {
    // Sets the hooks during static initialisation. A null owner draws at scale 1, and without an
    // interface the active group is TEMPLATE_PARENT_ID.
    InstallElementHooks() {
        MGraphicElement::OwnerScale = [](const MBaseControl* owner) {
            return owner ? owner->GetScale() : MMath::MVector2(1.0f, 1.0f);
        };
        MGraphicElement::ActiveGroupID = []() {
            MGUIInterface* g = MGUIInterface::Existing();
            return g ? g->GetActivGroup() : MGUIInterface::TEMPLATE_PARENT_ID;
        };
    }
} installElementHooks;

} // namespace

MBaseControl::MBaseControl() {
    Setup();
}

// Takes ownership of the description. The parent is looked up by id, but this constructor does not
// enter the control in the parent's child list; AddControl does that.
MBaseControl::MBaseControl(MControlDescription* description) {
    Setup();
    m_pDescription = description;
    if (!m_pDescription)
        return;
    m_pParent = gui()->GetControl(m_pDescription->m_ParentID);
    m_PrevPosX = m_pDescription->m_Rect.left;
    m_PrevPosY = m_pDescription->m_Rect.top;
    if (m_pDescription->m_PreciseSelection)
        BuildSelectionMask();
    // The base version runs here even for a derived kind, since a constructor does not reach into
    // classes not yet built.
    UpdateRect();
    m_pDescription->m_Element.SetRenderFunction(m_pDescription->m_RenderProc);
    Register();
}

// Copies the description, the flags and the handler pointers. Children, parent, state, scale and
// scroll offset are not taken over: the copy starts with the values from Setup and is in no child
// list.
MBaseControl::MBaseControl(const MBaseControl* other) {
    Setup();
    if (!other)
        return;
    if (other->m_pDescription)
        m_pDescription = new MControlDescription(*other->m_pDescription);
    m_Visible = other->m_Visible;
    m_Enabled = other->m_Enabled;
    m_CanHaveFocus = other->m_CanHaveFocus;
    m_ShowText = other->m_ShowText;
    std::copy(other->m_EventMap, other->m_EventMap + CONTROL_EVENT_COUNT, m_EventMap);
    if (m_pDescription)
        Register();
}

// Controls start hidden but enabled. The constructors call this before anything else, so an early
// return still leaves defined values.
void MBaseControl::Setup() {
    m_pDescription = nullptr;
    m_Visible = 0;
    m_Enabled = 1;
    m_CanHaveFocus = 0;
    m_State = BIT_CONTROL_STATE_NORMAL;
    m_CaretShown = 0;
    m_pParent = nullptr;
    m_TickAccumulator = 0.0f;
    m_PressTimes.Reset();
    m_ShowText = 1;
    m_Keys.SetKey(0, 0, 0);
    m_EventValue = -1;
    m_ScrollOffset.Set(0, 0);
    m_GroupID = -1;
    m_Tag = Handle();
    m_Scale = MMath::MVector2(1.0f, 1.0f);
    m_VerticalScrollRange = 0.0f;
    ClearEventMap();
}

// Needs a description. The map holds one control per id, so a later control with the same id takes
// the entry over.
void MBaseControl::Register() {
    MGUIInterface* g = gui();
    g->m_ControlsById[GetID()] = this;
    m_pDescription->m_Element.SetOwner(this);
}

MBaseControl::~MBaseControl() {
    // Existing can give null, so a control may outlive the interface.
    if (MGUIInterface* g = MGUIInterface::Existing())
        g->Forget(this);
    std::list<MBaseControl*> children;
    // The children are moved out and lose their parent before they are deleted, so a dying child
    // cannot reach back into a list that is being walked. Deleting a control deletes its whole
    // subtree.
    children.swap(m_Childs);
    for (MBaseControl* child : children) {
        child->m_pParent = nullptr;
        delete child;
    }
    ClearToolTips();
    ClearDrawElements();
    delete m_pDescription;
}

// ---- tree -------------------------------------------------------------------

void MBaseControl::AddControl(MBaseControl* child) {
    // An ancestor as child would close a loop in the tree.
    if (!child || child->IsInSubtree(this))
        return;
    gui()->AddControl(m_Childs, child);
    child->m_pParent = this;
}

// A control without a parent belongs to the interface's root list.
std::list<MBaseControl*>& MBaseControl::GetContainer() {
    return m_pParent ? m_pParent->m_Childs : gui()->m_Controls;
}

// Searches depth first, this control before its children. Where several share an id, as temporary
// children do, the first one found wins.
MBaseControl* MBaseControl::GetControl(int id) {
    if (GetID() == id)
        return this;
    for (MBaseControl* child : m_Childs)
        if (MBaseControl* found = child->GetControl(id))
            return found;
    return nullptr;
}

// Walks up from other, and a control counts as part of its own subtree. That is how AddControl
// also refuses to make a control its own child. Null gives false.
bool MBaseControl::IsInSubtree(const MBaseControl* other) const {
    for (const MBaseControl* c = other; c; c = c->m_pParent)
        if (c == this)
            return true;
    return false;
}

// Detaches the children without deleting them.
void MBaseControl::ClearChilds() {
    std::list<MBaseControl*> children;
    children.swap(m_Childs);
    for (MBaseControl* child : children)
        Unlink(child);
}

// The caller has already taken child out of the list. An adopted child goes into the interface's
// m_Unplaced set, so it stays known there without a parent; any other child just loses its parent.
void MBaseControl::Unlink(MBaseControl* child) {
    child->m_pParent = nullptr;
    if (child->m_Adopted)
        gui()->m_Unplaced.insert(child);
}

void MBaseControl::ClearTempChilds() {
    for (auto it = m_Childs.begin(); it != m_Childs.end();) {
        if ((*it)->GetID() == TEMP_CHILD_ID) {
            // The pointer is read before erase, which makes the iterator invalid and returns the
            // next one.
            MBaseControl* child = *it;
            it = m_Childs.erase(it);
            Unlink(child);
        } else {
            ++it;
        }
    }
}

void MBaseControl::BringControlToFront() {
    std::list<MBaseControl*>& container = GetContainer();
    auto it = std::find(container.begin(), container.end(), this);
    if (it == container.end())
        return;
    // The parent is put back after the call, so the control keeps it whatever the interface's
    // AddControl does to the pointer.
    MBaseControl* parent = m_pParent;
    gui()->AddControl(container, this);
    m_pParent = parent;
}

// ---- visibility, enabling, state -----------------------------------------------

void MBaseControl::SetVisible(int flag) {
    // Children change first, so their shown or hidden events come before this control's.
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs))
        child->SetVisible(flag);
    SetVisibleNoChilds(flag);
}

void MBaseControl::SetVisibleNoChilds(int flag) {
    // Reduced to 0 or 1 so that any non-zero flag on a visible control counts as no change and
    // raises no event.
    flag = flag != 0;
    if (flag == m_Visible)
        return;
    m_Visible = flag;
    if (flag) {
        CallEvent(CONTROL_EVENT_SHOWN, -1);
        // Time gathered before hiding is dropped, so the first tick comes a full period after
        // showing.
        m_TickAccumulator = 0.0f;
    } else {
        CallEvent(CONTROL_EVENT_HIDDEN, -1);
        gui()->LostTabFocus(this);
    }
}

// An unchanged flag returns before the children are reached, so a child that was switched by
// itself is brought in line only when the parent's own flag changes.
void MBaseControl::SetEnable(int flag) {
    flag = flag != 0;
    if (flag == m_Enabled)
        return;
    m_Enabled = flag;
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs))
        child->SetEnable(flag);
    MGraphicElement* skin = GetSkin();
    if (flag) {
        if (skin)
            skin->SetState(CONTROL_STATE_NORMAL);
        CallEvent(CONTROL_EVENT_ENABLED, -1);
    } else {
        if (skin)
            skin->SetState(CONTROL_STATE_DISABLED);
        MGUIInterface* g = gui();
        // The hover search skips disabled controls, so the pointer must not keep naming this one.
        if (g->m_pHoverControl == this)
            g->m_pHoverControl = nullptr;
        CallEvent(CONTROL_EVENT_DISABLED, -1);
        g->LostTabFocus(this);
    }
}

// While the mouse is over the control or holds it pressed, the request is dropped and not
// remembered. Only the skin's state changes here, not m_State.
void MBaseControl::SetState(CONTROL_STATES state) {
    if (m_State & (BIT_CONTROL_STATE_OVER | BIT_CONTROL_STATE_LPRESSED))
        return;
    if (MGraphicElement* skin = GetSkin())
        skin->SetState(state);
}

// ---- geometry ---------------------------------------------------------------------

MRectangle& MBaseControl::GetDimension() {
    // The description's rectangle is returned by reference, so writing to it, as SetCenterX does,
    // skips UpdateRect and the moved event. Without a description callers share one dummy that is
    // reset on each call, and what they write is lost.
    static MRectangle none;
    if (!m_pDescription) {
        none = MRectangle();
        return none;
    }
    return m_pDescription->m_Rect;
}

MPoint MBaseControl::GetPosition() {
    return GetDimension().GetPosition();
}

int MBaseControl::GetPositionX() {
    return GetDimension().left;
}

int MBaseControl::GetPositionY() {
    return GetDimension().top;
}

int MBaseControl::GetWidth() {
    return GetDimension().GetWidth();
}

int MBaseControl::GetHeight() {
    return GetDimension().GetHeight();
}

int MBaseControl::GetCenterX() {
    return GetDimension().GetCenterX();
}

int MBaseControl::GetCenterY() {
    return GetDimension().GetCenterY();
}

void MBaseControl::SetCenterX(int x) {
    GetDimension().SetCenterX(x);
}

void MBaseControl::SetCenterY(int y) {
    GetDimension().SetCenterY(y);
}

// Keeps the old position in m_PrevPosX and m_PrevPosY, then lays out before raising the event, so
// a handler finds the control in its new place. The event comes even when the position is
// unchanged.
void MBaseControl::MoveTo(int x, int y) {
    if (!m_pDescription)
        return;
    MRectangle& r = m_pDescription->m_Rect;
    m_PrevPosX = r.left;
    m_PrevPosY = r.top;
    r.SetPosition(x, y);
    UpdateRect();
    CallEvent(CONTROL_EVENT_MOVED, -1);
}

void MBaseControl::SetPosition(int x, int y) {
    MoveTo(x, y);
}

void MBaseControl::SetPositionX(int x) {
    MoveTo(x, GetPositionY());
}

void MBaseControl::SetPositionY(int y) {
    MoveTo(GetPositionX(), y);
}

void MBaseControl::SetSize(int width, int height) {
    if (!m_pDescription)
        return;
    m_pDescription->m_Rect.SetSize(width, height);
    UpdateRect();
    CallEvent(CONTROL_EVENT_RESIZED, -1);
}

// The quiet way to place a control: no event is raised, and the previous position is not recorded.
void MBaseControl::SetDimension(const MRectangle& r) {
    if (!m_pDescription)
        return;
    m_pDescription->m_Rect = r;
    UpdateRect();
}

// The base has no layout to refresh. MoveTo, SetSize and SetText call this between the change and
// their event.
void MBaseControl::UpdateRect() {}

// Sums each ancestor's position less its scroll offset; the control's own position is not
// included. With a parent at (100, 50) scrolled by (0, 20), inside an unscrolled root at (10, 10),
// the translation is (110, 40).
MPoint MBaseControl::CalculateParentTranslation(const MPoint* point) const {
    MPoint sum = point ? *point : MPoint();
    for (const MBaseControl* a = m_pParent; a; a = a->m_pParent) {
        const MRectangle r = a->m_pDescription ? a->m_pDescription->m_Rect : MRectangle();
        sum.x += r.left - a->m_ScrollOffset.x;
        sum.y += r.top - a->m_ScrollOffset.y;
    }
    return sum;
}

MPoint MBaseControl::CalculateRelativePoint(const MPoint& screenPoint) const {
    return screenPoint - CalculateParentTranslation(nullptr);
}

int MBaseControl::ContainsPoint(const MPoint* screenPoint) {
    if (!screenPoint || !m_pDescription)
        return 0;
    const MRectangle& r = m_pDescription->m_Rect;
    MPoint p = CalculateRelativePoint(*screenPoint);
    if (!r.PointInRect(&p))
        return 0;
    if (!m_pDescription->m_PreciseSelection)
        return 1;
    const int w = r.GetWidth();
    const int h = r.GetHeight();
    // Guards the divisions below against an empty rectangle.
    if (w <= 0 || h <= 0)
        return 0;
    const MRectangle tr = m_pDescription->m_Element.GetTextureRect(0);
    const int64_t tw = tr.GetWidth();
    // Scales the point to a texture pixel and then to a bit, counted row by row. In a 100 x 50
    // control over a 200 x 100 texture rectangle, the offset (10, 5) gives tx 20, ty 10 and bit 20
    // + 200 * 10 = 2020. A bit outside the mask is a miss.
    const int64_t tx = (int64_t)(p.x - r.left) * tw / w;
    const int64_t ty = (int64_t)(p.y - r.top) * tr.GetHeight() / h;
    const int64_t bit = tx + tw * ty;
    const MBitArray& mask = m_pDescription->m_SelectionMask;
    return bit >= 0 && bit < mask.GetBitCount() && mask.IsEnabled((int)bit) ? 1 : 0;
}

void MBaseControl::BuildSelectionMask() {
    MControlDescription* d = m_pDescription;
    d->m_SelectionMask.Resize(0);
    const MRectangle tr = d->m_Element.GetTextureRect(0);
    ResourceHandle<ITexture> texture = d->m_Element.GetTexture(0);
    ITexture* t = ResourceHandle<ITexture>::m_rcManager
                      ? ResourceHandle<ITexture>::m_rcManager->getResourceByIndex(texture.getIndex())
                      : nullptr;
    MSelectionMask alpha;
    // Any failure, from a missing texture to alpha that cannot be loaded, switches precise
    // selection off, so the control answers on its whole rectangle instead of never.
    if (!t || !alpha.load(t->getName()) || !alpha.build(tr, d->m_SelectionMask))
        d->m_PreciseSelection = 0;
}

// True only for the control the interface picks at the point, so one covered by another control or
// by its own child gives 0.
int MBaseControl::IsMouseOver(int x, int y) {
    MPoint p(x, y);
    return gui()->GetControlAtPoint(&p, 1) == this;
}

int MBaseControl::IsControlVisibleInParentFrame() {
    // A parent that does not clip cannot cut the control off, so the answer is 1.
    if (!m_pParent || !m_pParent->m_pDescription || !m_pParent->m_pDescription->m_Clipping)
        return 1;
    const MRectangle& pr = m_pParent->m_pDescription->m_Rect;
    const MRectangle& r = GetDimension();
    // The control's rectangle is relative to the parent and pr to the grandparent, so the parent's
    // position is added before they are compared.
    MPoint tl(r.left + pr.left, r.top + pr.top);
    MPoint br(r.right + pr.left, r.bottom + pr.top);
    return pr.PointInRect(&tl) || pr.PointInRect(&br);
}

MBaseControl* MBaseControl::GetControlAtPoint(const MPoint* screenPoint, int enabledOnly) {
    if (!screenPoint || !m_Visible || (enabledOnly && !m_Enabled))
        return nullptr;
    // A tooltip never catches the mouse.
    MGUIInterface* g = gui();
    if (g->m_ToolTipControlID >= 0 && g->m_ToolTipControlID == GetID())
        return nullptr;
    // With clipping on, a point outside this control also rules out children that reach beyond it;
    // without clipping those can still be hit.
    if (m_pDescription && m_pDescription->m_Clipping) {
        MPoint p = CalculateRelativePoint(*screenPoint);
        if (!m_pDescription->m_Rect.PointInRect(&p))
            return nullptr;
    }
    // Draw walks the list forwards, so the last child lies on top and is asked first.
    for (auto it = m_Childs.rbegin(); it != m_Childs.rend(); ++it)
        if (MBaseControl* hit = (*it)->GetControlAtPoint(screenPoint, enabledOnly))
            return hit;
    // The children have had their turn; the control itself lets the point through to whatever lies
    // behind it.
    if (m_pDescription && m_pDescription->m_PassTrough)
        return nullptr;
    return ContainsPoint(screenPoint) ? this : nullptr;
}

// ---- text and look ---------------------------------------------------------------

void MBaseControl::SetText(const MString& text) {
    if (!m_pDescription)
        return;
    m_pDescription->m_Caption = text;
    UpdateRect();
    CallEvent(CONTROL_EVENT_CHANGED, -1);
}

const MString& MBaseControl::GetText() {
    return m_pDescription ? m_pDescription->m_Caption : emptyText();
}

void MBaseControl::DrawText() {
    if (m_pDescription)
        m_pDescription->m_TextSettings.Draw();
}

void MBaseControl::CalculateTextRect(const MRectangle* area) {
    if (m_pDescription)
        m_pDescription->m_TextSettings.Layout(m_pDescription->m_Caption,
                                              area ? *area : m_pDescription->m_Rect);
}

MRectangle MBaseControl::GetTextRect() {
    return m_pDescription ? m_pDescription->m_TextSettings.m_TextRect : MRectangle();
}

MTextDisplaySettings& MBaseControl::GetTextSettings() {
    // Without a description callers share one scratch object, made on demand and kept from then
    // on; writing to it changes no control.
    static MTextDisplaySettings* none = nullptr;
    if (m_pDescription)
        return m_pDescription->m_TextSettings;
    if (!none)
        none = new MTextDisplaySettings();
    return *none;
}

void MBaseControl::SetTextPadding(const MRectangle& padding) {
    if (m_pDescription)
        m_pDescription->m_TextSettings.m_Padding = padding;
}

void MBaseControl::SetTextAligment(TEXT_ALIGMENT horizontal, TEXT_ALIGMENT vertical) {
    if (!m_pDescription)
        return;
    m_pDescription->m_TextSettings.m_HAlign = horizontal;
    m_pDescription->m_TextSettings.m_VAlign = vertical;
}

void MBaseControl::SetTextColor(const MColor& color) {
    if (m_pDescription)
        m_pDescription->m_TextSettings.m_Color = color;
}

MColor MBaseControl::GetTextColor() {
    return m_pDescription ? m_pDescription->m_TextSettings.m_Color : MColor();
}

void MBaseControl::SetColor(const MColor& color) {
    // Controls of type 2 keep their colour, and so does everything below them, because the return
    // comes before the children.
    if (GetType() == 2)
        return;
    if (MGraphicElement* skin = GetSkin())
        skin->SetColor(color, 0);
    for (MBaseControl* child : m_Childs)
        child->SetColor(color);
}

// The skin is part of the description, so the two exist together. Callers must neither delete it
// nor keep it beyond the control's life.
MGraphicElement* MBaseControl::GetSkin() {
    return m_pDescription ? &m_pDescription->m_Element : nullptr;
}

void MBaseControl::SetImage(ResourceHandle<ITexture> texture, MRectangle* textureRect) {
    if (MGraphicElement* skin = GetSkin())
        skin->SetImage(texture, 0, textureRect);
}

void MBaseControl::SetTextureUV(int index, const MRectangle& rect) {
    if (MGraphicElement* skin = GetSkin())
        skin->SetTextureUV(index, rect);
}

void MBaseControl::RefreshTexture() {
    if (MGraphicElement* skin = GetSkin())
        skin->RefreshElement();
}

ResourceHandle<ITexture> MBaseControl::GetTexture(int index) {
    MGraphicElement* skin = GetSkin();
    return skin ? skin->GetTexture(index) : ResourceHandle<ITexture>();
}

int MBaseControl::GetTextureNumber() {
    MGraphicElement* skin = GetSkin();
    return skin ? skin->GetTextureNumber() : 0;
}

void MBaseControl::SetRenderFunction(MRenderFunction function) {
    UpdateRect();
    if (MGraphicElement* skin = GetSkin())
        skin->SetRenderFunction(function);
}

void MBaseControl::SetOpacity(float opacity) {
    MGraphicElement* skin = GetSkin();
    if (!skin)
        return;
    // Clamped before it is stored: 1.7 becomes 1 and -0.5 becomes 0.
    opacity = opacity < 0.0f ? 0.0f : opacity > 1.0f ? 1.0f : opacity;
    skin->SetOpacity(opacity);
    const float inherited = m_pParent && m_pParent->GetSkin() ? m_pParent->GetSkin()->GetOpacity() : 1.0f;
    const float current = opacity * inherited;
    skin->SetCurrentOpacity(current);
    // The caption fades with the skin. A skin implies a description, so no further null check is
    // needed.
    m_pDescription->m_TextSettings.m_Opacity = current;
    for (MBaseControl* child : m_Childs)
        child->SetCurrentOpacity(current);
}

// Leaves the control's own opacity alone, so fading a parent out and in again brings the child
// back as it was. With 0.5 inherited and 0.4 of its own it shows at 0.2, and passes 0.2 on to its
// children.
void MBaseControl::SetCurrentOpacity(float inherited) {
    MGraphicElement* skin = GetSkin();
    if (!skin)
        return;
    const float current = inherited * skin->GetOpacity();
    skin->SetCurrentOpacity(current);
    m_pDescription->m_TextSettings.m_Opacity = current;
    for (MBaseControl* child : m_Childs)
        child->SetCurrentOpacity(current);
}

float MBaseControl::GetOpacity() {
    MGraphicElement* skin = GetSkin();
    return skin ? skin->GetOpacity() : 1.0f;
}

float MBaseControl::GetCurrOpacity() {
    MGraphicElement* skin = GetSkin();
    return skin ? skin->GetCurrOpacity() : 1.0f;
}

void MBaseControl::SetDrawData(const MDrawData& data) {
    if (MGraphicElement* skin = GetSkin())
        skin->SetDrawData(data);
}

void MBaseControl::SetDrawData(float value, int index) {
    if (MGraphicElement* skin = GetSkin())
        skin->SetDrawData(value, index);
}

void MBaseControl::GetDrawData(MDrawData& out) {
    if (MGraphicElement* skin = GetSkin())
        skin->GetDrawData(out);
}

float MBaseControl::GetDrawData(int index) {
    MGraphicElement* skin = GetSkin();
    return skin ? skin->GetDrawData(index) : 0.0f;
}

// ---- identity ----------------------------------------------------------------------

int MBaseControl::GetID() const {
    // No description gives -1, which is why the tooltip checks first ask for an id of at least 0.
    return m_pDescription ? m_pDescription->m_ControlID : -1;
}

int MBaseControl::GetType() const {
    return m_pDescription ? m_pDescription->m_Type : 0;
}

void MBaseControl::SetName(const char* name) {
    m_Name = name ? name : "";
}

void MBaseControl::SetCursorForControl(int cursorState) {
    if (m_pDescription)
        m_pDescription->m_Cursor = cursorState;
}

void MBaseControl::ShowControlCursor(MCursor* cursor) {
    if (cursor && m_pDescription)
        cursor->SetCursorState(m_pDescription->m_Cursor);
}

// ---- events ---------------------------------------------------------------------------

MFunction* MBaseControl::GetEventFunction(int event) const {
    // Numbers out of range give null. HasHandler and CallEvent rely on this for the -1 that
    // fallbackOf returns when there is no fallback.
    return event >= 0 && event < CONTROL_EVENT_COUNT ? m_EventMap[event] : nullptr;
}

void MBaseControl::SetEventFunction(int event, MFunction* function) {
    // The function is borrowed: this class does not delete it, and a copied control shares it.
    if (event >= 0 && event < CONTROL_EVENT_COUNT)
        m_EventMap[event] = function;
}

void MBaseControl::ClearEventMap() {
    std::fill(m_EventMap, m_EventMap + CONTROL_EVENT_COUNT, nullptr);
}

namespace {

// A double click without its own handler runs the click's.
int fallbackOf(int event) {
    return event == CONTROL_EVENT_DOUBLE_CLICK         ? CONTROL_EVENT_CLICK
           : event == CONTROL_EVENT_RIGHT_DOUBLE_CLICK ? CONTROL_EVENT_RIGHT_CLICK
                                                       : -1;
}

} // namespace

bool MBaseControl::HasHandler(CONTROL_EVENTS event) const {
    return GetEventFunction(event) || GetEventFunction(fallbackOf(event));
}

// Returns 1 when the control has a handler, even if GUI events are switched off and nothing is
// posted, and 0 otherwise. The handler's text is handed to the event reactor together with the
// control's id and the value.
int MBaseControl::CallEvent(CONTROL_EVENTS event, int value) {
    // Scripts and event objects can name any number; the map has 60 slots.
    if (event < 0 || event >= CONTROL_EVENT_COUNT)
        return 0;
    MFunction* f = m_EventMap[event];
    if (!f)
        f = GetEventFunction(fallbackOf(event));
    if (!f) {
        // Mouse moves and the wheel climb to the nearest ancestor with a handler, so a container
        // can still scroll while the mouse is over a child. The result here stays 0 even if an
        // ancestor handled the event.
        if ((event == CONTROL_EVENT_MOUSE_MOVE || event == CONTROL_EVENT_WHEEL_DOWN ||
             event == CONTROL_EVENT_WHEEL_UP) &&
            m_pParent)
            m_pParent->CallEvent(event, -1);
        return 0;
    }
    if (!gui()->GuiEventEnabled())
        return 1;
    const char* chunk = f->GetString();
    gEventReactor.postEvent("mgui_event", EventData(GetID()), EventData(chunk ? chunk : ""),
                            EventData(value));
    return 1;
}

// With both keys held, shift wins if it has a handler. A modifier without a handler falls through,
// in the end to the plain event, so a shift click still clicks.
int MBaseControl::CallModifiedEvent(CONTROL_EVENTS plain, CONTROL_EVENTS shift, CONTROL_EVENTS ctrl,
                                    int value) {
    MGUIInterface* g = gui();
    if (g->IsShift() && HasHandler(shift))
        return CallEvent(shift, value);
    if (g->IsCtrl() && HasHandler(ctrl))
        return CallEvent(ctrl, value);
    return CallEvent(plain, value);
}

// Broadcasts to the whole subtree, children before parents; a handler's answer does not stop it.
void MBaseControl::RaiseEvent(MIEvent* event) {
    if (!event)
        return;
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs))
        child->RaiseEvent(event);
    CallEvent(event->GetEvent(), -1);
}

void MBaseControl::CallTickEvent(float dt) {
    if (!m_Visible)
        return;
    // Raises at most one tick per call and drops the remainder. With a period of 0.5 and frames of
    // 0.2 the sum reaches 0.6 in the third frame, ticks, and starts again from 0. A period of 0
    // ticks every frame.
    m_TickAccumulator += dt;
    const float period = m_pDescription ? m_pDescription->m_EventTickTime : 0.0f;
    if (m_TickAccumulator >= period) {
        m_TickAccumulator = 0.0f;
        CallEvent(CONTROL_EVENT_TICK, -1);
    }
}

void MBaseControl::SetEventTickTime(float seconds) {
    if (m_pDescription)
        m_pDescription->m_EventTickTime = seconds;
}

// One press timer is served per frame: a left press goes before a right press, and that before
// hovering. Hidden controls are updated too, although they do not tick.
void MBaseControl::UpdateControl(float dt) {
    CallTickEvent(dt);
    if (m_State & BIT_CONTROL_STATE_LPRESSED)
        m_PressTimes.LeftPressed(dt);
    else if (m_State & BIT_CONTROL_STATE_RPRESSED)
        m_PressTimes.RightPressed(dt);
    else if (m_State & BIT_CONTROL_STATE_OVER)
        m_PressTimes.Over(dt);
    else
        m_PressTimes.NormalState();
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs))
        child->UpdateControl(dt);
}

// Gives 0 unless the button is down now, whatever the timer still holds.
float MBaseControl::GetLeftButtonPressedTime() const {
    return (m_State & BIT_CONTROL_STATE_LPRESSED) ? m_PressTimes.LeftPressedTime : 0.0f;
}

float MBaseControl::GetRightButtonPressedTime() const {
    return (m_State & BIT_CONTROL_STATE_RPRESSED) ? m_PressTimes.RightPressedTime : 0.0f;
}

void MBaseControl::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    (void)point;
    // The base acts on a reset alone, clearing the over and pressed bits and the press times so
    // that no old press carries on.
    if (event != CONTROL_EVENT_RESET)
        return;
    m_State = 0;
    if (MGraphicElement* skin = GetSkin())
        skin->SetState(CONTROL_STATE_NORMAL);
    m_PressTimes.Reset();
}

// ---- dragging -------------------------------------------------------------------------

void MBaseControl::SetDragType(int dragType) {
    if (m_pDescription)
        m_pDescription->m_DragType = dragType;
}

int MBaseControl::GetDragable() {
    return m_pDescription && m_pDescription->m_DragType != 0;
}

// Remembers which spot of the control was grabbed and must run before Drag, which keeps that spot
// under the mouse. Grabbed at x 130 with the control at 100, the offset is 30; a mouse at 150 then
// puts the control at 120.
void MBaseControl::SetDragOffset(const MPoint* screenPoint) {
    if (!screenPoint)
        return;
    MPoint p = CalculateRelativePoint(*screenPoint);
    m_DragOffsetX = p.x - GetPositionX();
    m_DragOffsetY = p.y - GetPositionY();
}

void MBaseControl::Drag(const MPoint* screenPoint) {
    if (!screenPoint || !m_pDescription)
        return;
    const int type = m_pDescription->m_DragType;
    MRectangle& r = m_pDescription->m_Rect;
    const MPoint p = CalculateRelativePoint(*screenPoint);
    bool moved = false;
    // Type 1 moves along x, type 2 along y and type 3 along both. Each comparison comes before the
    // write, so a mouse that holds still raises no dragged event.
    if (type == 1 || type == 3) {
        moved |= r.left != p.x - m_DragOffsetX;
        r.SetPositionX(p.x - m_DragOffsetX);
    }
    if (type == 2 || type == 3) {
        moved |= r.top != p.y - m_DragOffsetY;
        r.SetPositionY(p.y - m_DragOffsetY);
    }
    UpdateRect();
    if (moved)
        CallEvent(CONTROL_EVENT_DRAGGED, -1);
}

void MBaseControl::Drop(const MPoint* screenPoint) {
    if (!screenPoint || !m_pDescription)
        return;
    const int type = m_pDescription->m_DragType;
    // Types 1 to 3 move the control itself, so it hears of the release. With any other type the
    // root control of what lies under the mouse is told instead and gets this control's id;
    // landing on the control itself does nothing.
    if (type >= 1 && type <= 3) {
        CallEvent(CONTROL_EVENT_DRAG_RELEASED, -1);
        return;
    }
    MGUIInterface* g = gui();
    MBaseControl* target = g->GetControlAtPoint(screenPoint, 1);
    if (target && target != this)
        g->FindRootControl(target)->CallEvent(CONTROL_EVENT_DROPPED_ON, GetID());
}

// ---- frames, tooltips, stamps (their services come with the routing) ---------------

int MBaseControl::GetToolTipOwner() {
    MGUIInterface* g = gui();
    return g->m_ToolTipControlID >= 0 && g->m_ToolTipControlID == GetID() ? g->m_ToolTipOwnerID : -1;
}

void MBaseControl::ScrollControl(int delta) {
    // The sign gives the direction and is passed on, so ScrollDown receives a negative delta.
    if (delta > 0) {
        ScrollUp(delta);
        CallEvent(CONTROL_EVENT_WHEEL_UP, -1);
    } else if (delta < 0) {
        ScrollDown(delta);
        CallEvent(CONTROL_EVENT_WHEEL_DOWN, -1);
    }
}

void MBaseControl::SetScrollRange(const MRectangle& range) {
    if (m_pDescription)
        m_pDescription->m_ScrollRange = range;
}

void MBaseControl::CalculateDimensionFromAspect(float aspect) {
    if (m_pDescription && m_pDescription->m_KeepAspect) {
        // Works from the declared size, so repeated calls do not add up. At 1.25, which is 1280 /
        // 1024, the height stays as declared; at 1.5 a height of 200 becomes 200 + 0.25 * 200 =
        // 250.
        const MRectangle& declared = m_pDescription->m_DeclaredRect;
        const float h = (float)declared.GetHeight();
        SetSize(declared.GetWidth(), (int)(h + (aspect - 1.25f) * h));
    }
    for (MBaseControl* child : m_Childs)
        child->CalculateDimensionFromAspect(aspect);
}

// ---- drawing ------------------------------------------------------------------------------

void MBaseControl::Draw() {
    // Hiding a control hides its subtree as well, whatever the children's own flags say.
    if (!m_Visible)
        return;
    GuiPass* pass = GuiPass::current();
    const MRectangle& r = GetDimension();
    // The y is negated because rectangles count downwards while the pass counts upwards. Children
    // draw inside this translation, which is what makes their rectangles relative to this control.
    pass->pushTranslation((float)r.left, (float)-r.top);
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs))
        child->Draw();
    // Stamps come after the children and so lie over them.
    DrawStamps();
    pass->popTranslation();
}

} // namespace MsGUI
