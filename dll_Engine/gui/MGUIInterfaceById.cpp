// The operations that name a control by id: a missing id, or a control of
// another kind where one is named, does nothing and gives the stated answer.
#include "foundation/Table.h"
#include "gui/MBaseControl.h"
#include "gui/MCheckBox.h"
#include "gui/MControlDescription.h"
#include "gui/MEditBox.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "gui/MListBox.h"
#include "gui/MScroller.h"

#include <vector>

namespace MsGUI {

namespace {

// These numbers are passed to ControlOfType and so guard the static_casts in the functions below.
// A number that does not match its class would let a cast through to an unrelated type.
const int LIST_BOX = 7;
const int CHECK_BOX = 8;
const int EDIT_BOX = 4;

} // namespace

void MGUIInterface::SetVisible(int id, int v) {
    if (MBaseControl* c = GetControl(id))
        c->SetVisible(v);
}

void MGUIInterface::SetVisibleNoChilds(int id, int v) {
    if (MBaseControl* c = GetControl(id))
        c->SetVisibleNoChilds(v);
}

void MGUIInterface::SetEnabled(int id, int v) {
    if (MBaseControl* c = GetControl(id))
        c->SetEnable(v);
}

// An absent control reads as invisible, so a 0 here does not prove that the control exists.
int MGUIInterface::GetVisible(int id) {
    MBaseControl* c = GetControl(id);
    return c ? c->GetVisible() : 0;
}

int MGUIInterface::GetEnabled(int id) {
    MBaseControl* c = GetControl(id);
    return c ? c->GetEnable() : 0;
}

int MGUIInterface::GetStickyState(int id) {
    MBaseControl* c = GetControl(id);
    return c ? c->GetStickyState() : 0;
}

void MGUIInterface::SetStickyState(int id, int s) {
    if (MBaseControl* c = GetControl(id))
        c->SetStickyState(s);
}

void MGUIInterface::SetState(int id, CONTROL_STATES s) {
    if (MBaseControl* c = GetControl(id))
        c->SetState(s);
}

unsigned MGUIInterface::GetState(int id) {
    MBaseControl* c = GetControl(id);
    return c ? c->GetState() : 0;
}

float MGUIInterface::GetLeftButtonPressedTime(int id) {
    MBaseControl* c = GetControl(id);
    return c ? c->GetLeftButtonPressedTime() : 0.0f;
}

float MGUIInterface::GetRightButtonPressedTime(int id) {
    MBaseControl* c = GetControl(id);
    return c ? c->GetRightButtonPressedTime() : 0.0f;
}

// Only three types have a text to give: 2, 3 and the edit box. The fallback is static because the
// function returns a reference, which has to outlive the call. A caller cannot tell a missing
// control from one whose text happens to be "invalid".
const MString& MGUIInterface::GetValue(int id) {
    static const MString invalid("invalid");
    MBaseControl* c = ControlOfType(id, 2, 3, EDIT_BOX);
    return c ? c->GetText() : invalid;
}

// Accepts the same three types as GetValue, so the two stay a matching pair; a type added to one
// belongs in the other too.
void MGUIInterface::SetValue(int id, const MString& t) {
    if (MBaseControl* c = ControlOfType(id, 2, 3, EDIT_BOX))
        c->SetText(t);
}

void MGUIInterface::SetSize(int id, int w, int h) {
    if (MBaseControl* c = GetControl(id))
        c->SetSize(w, h);
}

// The answer is 1 only when out was written. With 0 the point keeps whatever the caller had in it,
// so the answer has to be tested before the point is used.
int MGUIInterface::GetSize(int id, MPoint* out) {
    MBaseControl* c = GetControl(id);
    if (!c || !out)
        return 0;
    out->Set(c->GetWidth(), c->GetHeight());
    return 1;
}

int MGUIInterface::SetPosition(int id, int x, int y) {
    MBaseControl* c = GetControl(id);
    if (!c)
        return 0;
    c->SetPosition(x, y);
    return 1;
}

int MGUIInterface::GetPosition(int id, MPoint* out) {
    MBaseControl* c = GetControl(id);
    if (!c || !out)
        return 0;
    *out = c->GetPosition();
    return 1;
}

int MGUIInterface::GetAbsolutePosition(int id, MPoint* out) {
    MBaseControl* c = GetControl(id);
    if (!c || !out)
        return 0;
    // The control's own position goes in as the argument here, whereas StartDragControl passes
    // null and adds the position afterwards.
    const MPoint position = c->GetPosition();
    *out = c->CalculateParentTranslation(&position);
    return 1;
}

// The kind is cast as it stands, so it must already be a ToolTipPos value.
void MGUIInterface::AddToolTip(int id, int tipId, const MRectangle* r, const MPoint* p, int kind,
                               float popupTime) {
    if (MBaseControl* c = GetControl(id))
        c->AddToolTip(tipId, r, p, (MBaseControl::ToolTipPos)kind, popupTime);
}

void MGUIInterface::SetControlColor(int id, MColor color) {
    if (MBaseControl* c = GetControl(id))
        c->SetColor(color);
}

void MGUIInterface::SetTextColor(int id, MColor color) {
    if (MBaseControl* c = GetControl(id))
        c->SetTextColor(color);
}

// When the control is absent, out keeps the caller's colour.
int MGUIInterface::GetTextColor(int id, MColor& out) {
    MBaseControl* c = GetControl(id);
    if (!c)
        return 0;
    out = c->GetTextColor();
    return 1;
}

// The old holder hears FOCUS_LOST while m_pFocusControl still names it, and the new one hears
// FOCUS_GAINED after the pointer has moved. OnLeftMouseDown works the other way round, with the
// gain first. Giving the focus to its present holder sends it both events. A control that cannot
// have focus leaves the present holder alone.
void MGUIInterface::SetControlInFocus(int id) {
    MBaseControl* c = GetControl(id);
    if (!c || !c->CanHaveFocus())
        return;
    // No pointer takes part in this change, so the events carry -1, -1 in place of a position in
    // the GUI space.
    MPoint none(-1, -1);
    if (m_pFocusControl)
        m_pFocusControl->HandleEvent(CONTROL_EVENT_FOCUS_LOST, &none);
    m_pFocusControl = c;
    c->HandleEvent(CONTROL_EVENT_FOCUS_GAINED, &none);
}

// A missing id reaches the pointer overload as null.
void MGUIInterface::SetTabFocus(int id) {
    SetTabFocus(GetControl(id));
}

void MGUIInterface::BringControlToFront(int id) {
    if (MBaseControl* c = GetControl(id))
        c->BringControlToFront();
}

void MGUIInterface::HideText(int id) {
    if (MBaseControl* c = GetControl(id))
        c->HideText();
}

void MGUIInterface::ShowText(int id) {
    if (MBaseControl* c = GetControl(id))
        c->ShowText();
}

void MGUIInterface::SetControlEventTickTime(int id, float t) {
    if (MBaseControl* c = GetControl(id))
        c->SetEventTickTime(t);
}

// The answer tells whether the control exists, not whether something was dropped. Unlike the
// getters that leave out alone on failure, this one writes it in both cases, with -1 for a missing
// control.
int MGUIInterface::GetDroppedControlID(int id, int& out) {
    MBaseControl* c = GetControl(id);
    out = c ? c->GetDroppedControlID() : -1;
    return c ? 1 : 0;
}

int MGUIInterface::GetParent(int id) {
    MBaseControl* c = GetControl(id);
    if (!c)
        return -1;
    return c->GetParentControl() ? c->GetParentControl()->GetID() : 0;
}

void MGUIInterface::SetImage(int id, ResourceHandle<ITexture> t, CONTROL_TMAP m, MRectangle* r) {
    MBaseControl* c = GetControl(id);
    // The skin is tested before anything is set, so a control without one does not end up with a
    // new image and no map type to go with it.
    if (!c || !c->GetSkin())
        return;
    c->SetImage(t, r);
    c->GetSkin()->SetTMapType(m);
}

void MGUIInterface::MoveCaret(int id, int pos) {
    if (MBaseControl* c = ControlOfType(id, EDIT_BOX))
        static_cast<MEditBox*>(c)->MoveCaret(pos);
}

// A 0 stands for an unchecked box and also for an id that names no check box.
int MGUIInterface::GetChecked(int id) {
    MBaseControl* c = ControlOfType(id, CHECK_BOX);
    return c ? c->GetCheckedState() : 0;
}

void MGUIInterface::SetChecked(int id, int v) {
    // Any non-zero v counts as checked.
    if (MBaseControl* c = ControlOfType(id, CHECK_BOX))
        c->SetCheckedState(v != 0, 1);
}

// ---- list boxes ---------------------------------------------------------------------

namespace {

// The cast tests nothing, so pass only what ControlOfType returned for LIST_BOX.
MListBox* listBox(MBaseControl* c) {
    return static_cast<MListBox*>(c);
}

} // namespace

// Rebuilds the list from the table: old rows out, column names in as the header, then one Append
// for each row. A table of 3 columns and 2 rows gives one SetHeader with 3 names and two Appends
// with 3 cells. A null table is turned away before Clear, so the list then keeps its rows.
void MGUIInterface::UpdateListbox(int id, Table* t) {
    MBaseControl* c = ControlOfType(id, LIST_BOX);
    if (!c || !t)
        return;
    MListBox* list = listBox(c);
    list->Clear();
    const int columns = t->getNumColumns();
    // A negative column count is held at 0, since the cast to size_t would turn it into a huge
    // size. With no columns the cell loops do not run, yet each row is still appended, with a
    // count of 0.
    std::vector<const char*> cells((size_t)(columns > 0 ? columns : 0));
    for (int i = 0; i < columns; ++i)
        cells[(size_t)i] = t->GetColumnName(i);
    list->SetHeader(cells.data(), columns);
    for (int row = 0; row < t->getNumRows(); ++row) {
        for (int i = 0; i < columns; ++i)
            cells[(size_t)i] = t->get(row, i);
        // The same pointer array serves the header and every row and dies with this call, so
        // Append has to take what it needs from it before returning.
        list->Append(cells.data(), columns, MColor(1, 1, 1, 1), 0);
    }
}

void MGUIInterface::ClearListBox(int id) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->Clear();
}

void MGUIInterface::RemoveSelected(int id) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->RemoveSelected();
}

void MGUIInterface::Remove(int id, int row) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->Remove(row);
}

void MGUIInterface::SetLastItemLB(int id) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->SetLastItem();
}

void MGUIInterface::Append(int id, const char** cells, int count, MColor color, int flag) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->Append(cells, count, color, flag);
}

void MGUIInterface::Append(int id, int n, const char* text) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->Append(n, text);
}

void MGUIInterface::SetHeader(int id, const char** names, int count) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->SetHeader(names, count);
}

// Without a list box the answer is 0 and neither cells nor count is written, so test the answer
// before reading them. GetEventItem keeps the same rule.
int MGUIInterface::GetSelectedItem(int id, char**& cells, int& count) {
    MBaseControl* c = ControlOfType(id, LIST_BOX);
    return c ? listBox(c)->GetSelectedItem(cells, count) : 0;
}

int MGUIInterface::GetEventItem(int id, char**& cells, int& count) {
    MBaseControl* c = ControlOfType(id, LIST_BOX);
    return c ? listBox(c)->GetEventItem(cells, count) : 0;
}

int MGUIInterface::SetSelection(int id, const MString& s) {
    MBaseControl* c = ControlOfType(id, LIST_BOX);
    return c ? listBox(c)->SetSelection(s) : 0;
}

// The id here is the list box's own. The functions from SetScrollerItemsCount on go through
// GetScroller instead.
void MGUIInterface::SetScrolerPosition(int id, int p) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->SetScrollerPosition(p);
}

// An id that names no list box gives 0, which cannot be told from position 0; the scroller getters
// below answer -1 instead.
int MGUIInterface::GetScrolerPosition(int id) {
    MBaseControl* c = ControlOfType(id, LIST_BOX);
    return c ? listBox(c)->GetScrollerPosition() : 0;
}

void MGUIInterface::HideScroller(int id) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->HideScroller();
}

void MGUIInterface::ShowScroller(int id) {
    if (MBaseControl* c = ControlOfType(id, LIST_BOX))
        listBox(c)->ShowScroller();
}

// ---- scrollers ------------------------------------------------------------------------

void MGUIInterface::SetScrollerItemsCount(int id, int n) {
    if (MScroller* s = GetScroller(id))
        s->SetItemsCount(n);
}

void MGUIInterface::SetScrollerItemsVisibleCount(int id, int n) {
    if (MScroller* s = GetScroller(id))
        s->SetItemsVisibleCount(n);
}

void MGUIInterface::SetScrollerTopItem(int id, int n) {
    if (MScroller* s = GetScroller(id))
        s->SetTopItem(n);
}

// The -1 keeps a missing scroller apart from one that has 0 items.
int MGUIInterface::GetScrollerItemsCount(int id) {
    MScroller* s = GetScroller(id);
    return s ? s->GetItemsCount() : -1;
}

int MGUIInterface::GetScrollerItemsVisibleCount(int id) {
    MScroller* s = GetScroller(id);
    return s ? s->GetItemsVisibleCount() : -1;
}

int MGUIInterface::GetScrollerTopItem(int id) {
    MScroller* s = GetScroller(id);
    return s ? s->GetTopItem() : -1;
}

void MGUIInterface::SetCallbacks(int id, MFunction* fns[CONTROL_EVENT_COUNT], int overwrite) {
    MBaseControl* c = GetControl(id);
    if (!c || !fns)
        return;
    // fns must hold CONTROL_EVENT_COUNT entries, because an array parameter is only a pointer and
    // its length is not checked. A null entry means "leave as it is" without overwrite and "set to
    // null" with it. If only the click entry is filled, overwrite 0 changes the click function
    // alone, while overwrite 1 also sets the function of every other event to null.
    for (int i = 0; i < CONTROL_EVENT_COUNT; ++i)
        if (fns[i] || overwrite)
            c->SetEventFunction(i, fns[i]);
}

} // namespace MsGUI
