// The by-id operations: each reaches its kind, and a missing id or a
// control of another kind does nothing and gives the stated answer.
#include "InterfaceFixture.h"

#include "foundation/Table.h"
#include "gui/MCheckBox.h"
#include "gui/MEditBox.h"
#include "gui/MListBox.h"
#include "gui/MScroller.h"

#include <functional>

namespace guitest {

namespace {

// Must be an id that no control in these tests gets, otherwise the calls below would reach a real
// control.
const int MISSING = 987654;

} // namespace

// No control is created here, so the closing checks on the root list and the posted events show
// that none of the setters made a control or raised an event.
TEST_F(GuiTest, OperationsOnAMissingIdDoNothingAndAnswerAsStated) {
    MPoint p(3, 4);
    MColor colour(0.5f, 0.5f, 0.5f, 0.5f);
    // Starts at a value other than -1, so the check below proves that the call writes its output
    // even when it answers 0.
    int out = 77;
    char** cells = nullptr;
    int count = 5;
    // Each answers as for an absent control.
    EXPECT_EQ(gui->GetVisible(MISSING), 0);
    EXPECT_EQ(gui->GetEnabled(MISSING), 0);
    EXPECT_EQ(gui->GetStickyState(MISSING), 0);
    EXPECT_EQ(gui->GetState(MISSING), 0u);
    EXPECT_EQ(gui->GetLeftButtonPressedTime(MISSING), 0.0f);
    EXPECT_EQ(gui->GetRightButtonPressedTime(MISSING), 0.0f);
    // The answer is the literal text "invalid", so a caller cannot tell a missing control from one
    // whose text happens to be that word.
    EXPECT_STREQ(gui->GetValue(MISSING).GetString(), "invalid");
    EXPECT_EQ(gui->GetSize(MISSING, &p), 0);
    EXPECT_EQ(gui->SetPosition(MISSING, 1, 2), 0);
    EXPECT_EQ(gui->GetPosition(MISSING, &p), 0);
    EXPECT_EQ(gui->GetAbsolutePosition(MISSING, &p), 0);
    // Three failed getters were given p. It still holds its starting value, so on failure the
    // caller's point is left untouched, unlike the dropped id below.
    EXPECT_EQ(p, MPoint(3, 4));
    EXPECT_EQ(gui->GetTextColor(MISSING, colour), 0);
    EXPECT_EQ(colour.r, 0.5f);
    EXPECT_EQ(gui->GetDroppedControlID(MISSING, out), 0);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(gui->GetParent(MISSING), -1);
    EXPECT_EQ(gui->GetChecked(MISSING), 0);
    EXPECT_EQ(gui->GetSelectedItem(MISSING, cells, count), 0);
    EXPECT_EQ(gui->GetEventItem(MISSING, cells, count), 0);
    EXPECT_EQ(gui->SetSelection(MISSING, MString("a")), 0);
    // The scroll position of an absent control reads 0, while the item index, counts and top item
    // read -1. A 0 here does not prove that the control exists.
    EXPECT_EQ(gui->GetScrolerPosition(MISSING), 0);
    EXPECT_EQ(gui->GetSelectedItemIndex(MISSING), -1);
    EXPECT_EQ(gui->GetScrollerItemsCount(MISSING), -1);
    EXPECT_EQ(gui->GetScrollerItemsVisibleCount(MISSING), -1);
    EXPECT_EQ(gui->GetScrollerTopItem(MISSING), -1);
    // And the setters reach nothing.
    gui->SetVisible(MISSING, 1);
    gui->SetVisibleNoChilds(MISSING, 1);
    gui->SetEnabled(MISSING, 0);
    gui->SetStickyState(MISSING, 1);
    gui->SetState(MISSING, CONTROL_STATE_OVER);
    gui->SetValue(MISSING, MString("x"));
    gui->SetSize(MISSING, 1, 1);
    gui->AddToolTip(MISSING, 1, nullptr, nullptr, 0, 0.5f);
    gui->SetControlColor(MISSING, colour);
    gui->SetTextColor(MISSING, colour);
    gui->SetControlInFocus(MISSING);
    gui->SetTabFocus(MISSING);
    gui->BringControlToFront(MISSING);
    gui->HideText(MISSING);
    gui->ShowText(MISSING);
    gui->SetControlEventTickTime(MISSING, 1.0f);
    gui->SetImage(MISSING, ResourceHandle<ITexture>(), CTMAP_SKIN, nullptr);
    gui->MoveCaret(MISSING, 2);
    gui->SetChecked(MISSING, 1);
    gui->UpdateListbox(MISSING, nullptr);
    gui->ClearListBox(MISSING);
    gui->RemoveSelected(MISSING);
    gui->Remove(MISSING, 0);
    gui->SetLastItemLB(MISSING);
    gui->Append(MISSING, 1, "x");
    gui->SetHeader(MISSING, nullptr, 0);
    gui->SetScrolerPosition(MISSING, 1);
    gui->HideScroller(MISSING);
    gui->ShowScroller(MISSING);
    gui->SetScrollerItemsCount(MISSING, 1);
    gui->SetScrollerItemsVisibleCount(MISSING, 1);
    gui->SetScrollerTopItem(MISSING, 1);
    gui->UpdateComboBox(MISSING, nullptr);
    gui->ClearComboBox(MISSING);
    EXPECT_TRUE(gui->GetRootControls().empty());
    EXPECT_TRUE(takePosted().empty());
}

// Each pass derives from the type number which operations should take effect, then expects either
// the real result or the answer a missing id gives. A new kind needs the loop bound and these
// conditions extended together.
TEST_F(GuiTest, KindOperationsOnAnotherKindAnswerAsForAMissingId) {
    // One control of each kind; every kind operation is tried on all of them.
    std::vector<MBaseControl*> all;
    for (int type = 1; type <= 9; ++type)
        all.push_back(make(type, 0));
    const char* cell[] = {"r0"};
    for (MBaseControl* c : all) {
        const int id = c->GetID();
        const int t = c->GetType();
        SCOPED_TRACE(t);
        c->SetText(MString("caption"));
        // The caption is set on the control directly, so kinds without a value still hold it. By
        // id they answer "invalid", and SetValue must leave their caption as it was.
        const bool hasValue = t == 2 || t == 3 || t == 4;
        EXPECT_STREQ(gui->GetValue(id).GetString(), hasValue ? "caption" : "invalid");
        gui->SetValue(id, MString("new"));
        EXPECT_STREQ(c->GetText().GetString(), hasValue ? "new" : "caption");

        // The 5 reads back as 1: a check state is stored as a flag, not as the number passed in.
        gui->SetChecked(id, 5);
        EXPECT_EQ(gui->GetChecked(id), t == 8 ? 1 : 0);

        // On the edit box the text is now "new", so caret position 2 lies inside its three
        // characters.
        gui->MoveCaret(id, 2);
        if (t == 4) {
            EXPECT_EQ(static_cast<MEditBox*>(c)->GetCaret(), 2);
        }

        // Top item 3 is within the scrollable range, since 12 items with 4 visible leave 12 - 4 =
        // 8, so it reads back unchanged.
        gui->SetScrollerItemsCount(id, 12);
        gui->SetScrollerItemsVisibleCount(id, 4);
        gui->SetScrollerTopItem(id, 3);
        const bool scroller = t == 5 || t == 6;
        EXPECT_EQ(gui->GetScrollerItemsCount(id), scroller ? 12 : -1);
        EXPECT_EQ(gui->GetScrollerItemsVisibleCount(id), scroller ? 4 : -1);
        EXPECT_EQ(gui->GetScrollerTopItem(id), scroller ? 3 : -1);

        // With a single row appended, the last item is also the first, so the selection read below
        // can be nothing but "r0".
        gui->Append(id, cell, 1, MColor(), 0);
        gui->SetLastItemLB(id);
        gui->SetScrolerPosition(id, 6);
        char** cells = nullptr;
        int count = 0;
        const bool list = t == 7;
        EXPECT_EQ(gui->GetSelectedItem(id, cells, count), list ? 1 : 0);
        if (list) {
            // Stops the test before cells[0] is read if no cell came back.
            ASSERT_EQ(count, 1);
            EXPECT_STREQ(cells[0], "r0");
            // No column of a bare description is a key column.
            EXPECT_EQ(gui->SetSelection(id, MString("r0")), 0);
        }
        // Without additional ids a list has no scroller: its position reads 0.
        EXPECT_EQ(gui->GetScrolerPosition(id), 0);
        gui->HideScroller(id);
        if (list) {
            EXPECT_EQ(static_cast<MListBox*>(c)->IsScrollerShown(), 0);
        }
        // After this the list answers like the other kinds: with no rows left there is no selected
        // item, and the index is -1.
        gui->RemoveSelected(id);
        gui->ClearListBox(id);
        EXPECT_EQ(gui->GetSelectedItem(id, cells, count), 0);
        EXPECT_EQ(gui->GetSelectedItemIndex(id), -1);
    }
}

TEST_F(GuiTest, TheListBoxIsFilledFromATable) {
    MBaseControl* c = make(7, 0);
    // The header count checked below comes from these two columns.
    ColumnInfo columns[2] = {{"name", ColumnInfo::TEXT}, {"score", ColumnInfo::NUMERIC}};
    Table table(columns, 2);
    const char* a[] = {"ann", "3"};
    const char* b[] = {"bob", "5"};
    table.addRow(a);
    table.addRow(b);
    // This row must be gone after the update. The count of 2 instead of 3 shows that filling from
    // a table replaces the old rows.
    gui->Append(c->GetID(), 1, "stale");
    gui->UpdateListbox(c->GetID(), &table);
    MListBox* list = static_cast<MListBox*>(c);
    EXPECT_EQ(list->GetHeaderCount(), 2);
    ASSERT_EQ(list->GetRowCount(), 2);
    // Row indexes start at 0, so 1 is the second row added. The numeric column arrives as text.
    EXPECT_EQ(list->GetRow(1), (std::vector<std::string>{"bob", "5"}));
    // Rows are made with id -1: removing id 0 keeps them, -1 takes them all.
    gui->Remove(c->GetID(), 0);
    EXPECT_EQ(list->GetRowCount(), 2);
    gui->Remove(c->GetID(), -1);
    EXPECT_EQ(list->GetRowCount(), 0);
}

TEST_F(GuiTest, GeometryByIdIsRelativeToTheParentOrAbsolute) {
    MBaseControl* parent = make(1, 0, 100, 200, 300, 300);
    // Placed relative to its parent: 100 + 10 and 200 + 20 give the absolute 110, 220 expected
    // below.
    MBaseControl* child = make(3, parent->GetID(), 10, 20, 30, 40);
    MPoint p;
    EXPECT_EQ(gui->GetPosition(child->GetID(), &p), 1);
    EXPECT_EQ(p, MPoint(10, 20));
    EXPECT_EQ(gui->GetAbsolutePosition(child->GetID(), &p), 1);
    EXPECT_EQ(p, MPoint(110, 220));
    EXPECT_EQ(gui->GetSize(child->GetID(), &p), 1);
    EXPECT_EQ(p, MPoint(30, 40));
    // Bound before the changes, because the events are expected from the very next calls.
    bind(child, CONTROL_EVENT_MOVED, "moved");
    bind(child, CONTROL_EVENT_RESIZED, "resized");
    EXPECT_EQ(gui->SetPosition(child->GetID(), 1, 2), 1);
    gui->SetSize(child->GetID(), 5, 6);
    // The right edge is the left edge plus the width: 1 + 5 = 6.
    EXPECT_EQ(child->GetDimension().right, 6);
    // Still the place before the move, in parent coordinates; the resize that followed did not
    // overwrite it.
    EXPECT_EQ(child->GetPreviousPosition(), MPoint(10, 20));
    std::vector<Posted> out = takePosted();
    // One event per call, in call order. The size is asserted first because the entries are then
    // read by index.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].chunk, "moved");
    EXPECT_EQ(out[1].chunk, "resized");
}

TEST_F(GuiTest, FlagsTextAndColoursById) {
    MBaseControl* c = make(3, 0);
    const int id = c->GetID();
    gui->SetVisible(id, 1);
    EXPECT_EQ(gui->GetVisible(id), 1);
    gui->SetEnabled(id, 0);
    EXPECT_EQ(gui->GetEnabled(id), 0);
    gui->HideText(id);
    EXPECT_EQ(c->IsTextShown(), 0);
    gui->ShowText(id);
    EXPECT_EQ(c->IsTextShown(), 1);
    // The components all differ, so a swapped channel would show up in the blue value read back.
    gui->SetTextColor(id, MColor(0.25f, 0.5f, 0.75f, 1.0f));
    MColor colour;
    EXPECT_EQ(gui->GetTextColor(id, colour), 1);
    EXPECT_EQ(colour.b, 0.75f);
    gui->SetControlEventTickTime(id, 2.5f);
    EXPECT_EQ(c->GetControlDescription()->m_EventTickTime, 2.5f);
    // Nothing was dropped, yet the call answers 1 because the control exists. The -1 means no
    // dropped control; the return value tells this apart from a missing id.
    int value = 0;
    EXPECT_EQ(gui->GetDroppedControlID(id, value), 1);
    EXPECT_EQ(value, -1);
    gui->SetImage(id, ResourceHandle<ITexture>(), CTMAP_SKIN9, nullptr);
    EXPECT_EQ(c->GetSkin()->GetTMapType(), CTMAP_SKIN9);
    EXPECT_EQ(gui->GetState(id), 1u);
}

TEST_F(GuiTest, FocusByIdGoesOnlyToControlsThatCanHaveIt) {
    // The probe stands for a control that refuses focus; the edit boxes below accept it.
    Probe* plain = probe(0);
    gui->SetControlInFocus(plain->GetID());
    EXPECT_FALSE(gui->IsControlInFocus());
    MBaseControl* edit = make(4, 0);
    MBaseControl* edit2 = make(4, 0);
    gui->SetControlInFocus(edit->GetID());
    EXPECT_EQ(gui->GetFocusControl(), edit);
    // Focus moves straight from one edit box to the other, without being cleared in between.
    gui->SetControlInFocus(edit2->GetID());
    EXPECT_EQ(gui->GetFocusControl(), edit2);
    EXPECT_TRUE(gui->IsControlInFocus());
    // Hiding the focused control takes the focus away.
    bind(edit2, CONTROL_EVENT_FOCUS_LOST, "lost");
    // The box was created hidden, so it is shown first to make the later hiding a real change.
    // Draining the queue then leaves just the events caused by hiding.
    edit2->SetVisibleNoChilds(1);
    takePosted();
    edit2->SetVisibleNoChilds(0);
    EXPECT_FALSE(gui->IsControlInFocus());
    EXPECT_EQ(takePosted().back().chunk, "lost");
}

} // namespace guitest
