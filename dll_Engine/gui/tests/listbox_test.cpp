// The list box: columns, rows and the header, selection, sorting, removal,
// selection by key, the wheel, row tooltips, icon rows and drawing.
#include "ControlsFixture.h"

#include "foundation/Table.h"
#include "gui/MListBox.h"
#include "gui/MScroller.h"

namespace guitest {

class ListBoxTest : public ControlsTest {
protected:
    // A list at (100, 100, 400, 200), text of size 10 (rows of one line are
    // 10 high), with the columns given as (width %, visible, key).
    MListBox* list(std::vector<MColumnDescription> columns, bool withScroller = false) {
        MControlDescription* d = kind(7, 100, 100, 400, 200);
        d->m_TextSettings.SetFont(MString("fixed"));
        d->m_TextSettings.m_Size = 10;
        d->m_Columns = columns;
        if (withScroller) {
            MControlDescription* bar = kind(5, 0, 0, 16, 10);
            bar->m_AdditionalIDs = {keepTemplate(kind(3, 0, 0, 16, 20))};
            d->m_AdditionalIDs = {keepTemplate(bar)};
        }
        MListBox* l = created<MListBox>(d);
        handle(l, {3, 4, 6, 15, 19, 20});
        raised();
        return l;
    }
    static MColumnDescription column(int width, int visible = 1, int key = 0) {
        MColumnDescription c;
        c.Width = width;
        c.Visible = visible;
        c.Key = key;
        return c;
    }
    void rows(MListBox* l, std::vector<const char*> names, int tooltip = 0) {
        for (const char* n : names) {
            const char* v[] = {n};
            l->AppendRow(v, 1, MColor(1, 1, 1, 1), tooltip);
        }
    }
    static std::vector<std::string> firstColumn(MListBox* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->GetRowCount(); ++i)
            out.push_back(l->GetRow(i)[0]);
        return out;
    }
    static std::vector<std::string> selected(MListBox* l) {
        char** v = nullptr;
        int n = 0;
        std::vector<std::string> out;
        if (l->GetSelectedItem(v, n))
            out.assign(v, v + n);
        return out;
    }
};

TEST_F(ListBoxTest, VisibleColumnsBecomeCellsAndEveryValueIsKept) {
    MListBox* l = list({column(50), column(25, 0), column(25)});
    const char* a[] = {"ann", "hidden", "3"};
    l->AppendRow(a, 3, MColor(1, 0, 0, 1), 0);
    // The first row is selected and raises 15; later ones change nothing.
    EXPECT_EQ(raised(), std::vector<int>{15});
    const char* b[] = {"bob", "x", "5"};
    l->AppendRow(b, 3, MColor(1, 1, 1, 1), 0);
    EXPECT_TRUE(raised().empty());
    const MListRow* row = l->GetRows().front();
    ASSERT_EQ(row->cells.size(), 2u);
    const MRectangle first = row->cells[0]->GetDimension(), second = row->cells[1]->GetDimension();
    EXPECT_EQ(std::vector<int>({first.left, first.top, first.right, first.bottom}),
              std::vector<int>({100, 100, 300, 110}));
    EXPECT_EQ(std::vector<int>({second.left, second.top, second.right, second.bottom}),
              std::vector<int>({300, 100, 400, 110}));
    EXPECT_STREQ(row->cells[1]->GetText().GetString(), "3");
    EXPECT_FLOAT_EQ(row->cells[0]->GetTextColor().g, 0.0f);
    EXPECT_EQ(row->width, 300);
    EXPECT_EQ(selected(l), (std::vector<std::string>{"ann", "hidden", "3"}));
    EXPECT_EQ(l->GetTotalHeight(), 20);
    // A value that wraps makes the row taller.
    const char* c[] = {"a long value that wraps", "", ""};
    l->AppendRow(c, 3, MColor(), 0);
    EXPECT_GT(l->GetRows().back()->height, 10);
    // Columns beyond the records: invisible.
    const char* d[] = {"x", "y", "z", "w"};
    l->AppendRow(d, 4, MColor(), 0);
    EXPECT_EQ(l->GetRows().back()->cells.size(), 2u);
    EXPECT_EQ(l->GetRows().back()->values.size(), 4u);
}

TEST_F(ListBoxTest, AHeaderClickSortsDescendingThenAscending) {
    MListBox* l = list({column(100)});
    const char* h[] = {"Name"};
    l->SetHeader(h, 1);
    EXPECT_EQ(l->GetHeaderHeight(), 10);
    rows(l, {"bob", "Ann", "carl", "ann", "Bob"});
    const MPoint header = pt(150, 105);
    const std::vector<std::vector<std::string>> expected = {
        {"carl", "bob", "Bob", "Ann", "ann"}, // descending, equal names in their order
        {"Ann", "ann", "bob", "Bob", "carl"},
        {"carl", "bob", "Bob", "Ann", "ann"},
    };
    for (const std::vector<std::string>& order : expected) {
        l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &header);
        l->HandleEvent(CONTROL_EVENT_CLICK, &header);
        EXPECT_EQ(firstColumn(l), order);
    }
    // The selection follows its row, not its place.
    EXPECT_EQ(selected(l)[0], "bob");
    // A new header replaces the old one.
    const char* h2[] = {"Player"};
    l->SetHeader(h2, 1);
    EXPECT_EQ(l->GetTotalHeight(), 60);
    EXPECT_STREQ(l->GetHeader()->cells[0]->GetText().GetString(), "Player");
}

TEST_F(ListBoxTest, PressesSelectRowsAndMarkTheEventRow) {
    MListBox* l = list({column(100)});
    rows(l, {"a", "b", "c", "d"});
    raised();
    // Rows stack from the inner top: "c" is 20 to 30 units down.
    const MPoint onC = pt(150, 125);
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &onC);
    EXPECT_EQ(selected(l)[0], "c");
    EXPECT_EQ(l->GetEventIndex(), 2);
    EXPECT_EQ(raised(), std::vector<int>{15});
    // Dragging with the button held selects the row under the pointer.
    const MPoint onD = pt(150, 135);
    l->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &onD);
    EXPECT_EQ(selected(l)[0], "d");
    l->HandleEvent(CONTROL_EVENT_CLICK, &onD);
    EXPECT_EQ(raised(), (std::vector<int>{15, 3}));
    // A double click below the rows raises nothing.
    const MPoint below = pt(150, 250);
    l->HandleEvent(CONTROL_EVENT_DOUBLE_CLICK, &below);
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &below);
    EXPECT_EQ(l->GetEventIndex(), -1);
    l->HandleEvent(CONTROL_EVENT_DOUBLE_CLICK, &below);
    EXPECT_TRUE(raised().empty());
    l->HandleEvent(CONTROL_EVENT_RIGHT_DOWN, &onC);
    EXPECT_EQ(raised(), std::vector<int>{6});
    char** v = nullptr;
    int n = 0;
    ASSERT_EQ(l->GetEventItem(v, n), 1);
    EXPECT_STREQ(v[0], "c");
}

TEST_F(ListBoxTest, RemovalsMoveTheSelectionAndForgetDeletedRows) {
    MListBox* l = list({column(100)});
    rows(l, {"a", "b", "c"});
    l->SetSelection(MString("x"));
    const MPoint onC = pt(150, 125);
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &onC);
    raised();
    // The last row removed: the new last row is selected.
    l->RemoveSelected();
    EXPECT_EQ(firstColumn(l), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(selected(l)[0], "b");
    EXPECT_EQ(l->GetTotalHeight(), 20);
    EXPECT_EQ(raised(), std::vector<int>{15});
    // The event row was the removed one: it is none now.
    char** v = nullptr;
    int n = 0;
    EXPECT_EQ(l->GetEventItem(v, n), 0);
    // A middle row: the following one is selected.
    const MPoint onA = pt(150, 105);
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &onA);
    l->RemoveSelected();
    EXPECT_EQ(selected(l)[0], "b");
    EXPECT_EQ(l->GetTopIndex(), 0);
    // The only row: no selection.
    l->RemoveSelected();
    EXPECT_TRUE(selected(l).empty());
    EXPECT_EQ(l->GetTopIndex(), -1);
    l->RemoveSelected();

    // Remove(id) and Clear leave no event, selected or top row behind.
    rows(l, {"a", "b"});
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &onA);
    ASSERT_EQ(l->GetEventItem(v, n), 1);
    raised();
    l->Remove(5);
    EXPECT_EQ(l->GetRowCount(), 2);
    EXPECT_TRUE(raised().empty());
    l->Remove(-1);
    EXPECT_EQ(l->GetRowCount(), 0);
    EXPECT_EQ(l->GetEventItem(v, n), 0);
    EXPECT_EQ(l->GetSelectedIndex(), -1);
    EXPECT_EQ(l->GetTopIndex(), -1);
    EXPECT_EQ(l->GetTotalHeight(), 0);
    EXPECT_EQ(raised(), std::vector<int>{15});
    rows(l, {"a"});
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &onA);
    l->Clear();
    EXPECT_EQ(l->GetEventItem(v, n), 0);
    EXPECT_EQ(l->GetHeaderCount(), 0);
}

TEST_F(ListBoxTest, SetSelectionUsesTheKeyColumn) {
    MListBox* keyed = list({column(50), column(50, 1, 1)});
    const char* a[] = {"ann", "7"};
    const char* b[] = {"bob", "9"};
    keyed->AppendRow(a, 2, MColor(), 0);
    keyed->AppendRow(b, 2, MColor(), 0);
    raised();
    EXPECT_EQ(gui->SetSelection(keyed->GetID(), MString("9")), 1);
    EXPECT_EQ(selected(keyed)[0], "bob");
    EXPECT_EQ(raised(), std::vector<int>{15});
    EXPECT_EQ(gui->SetSelection(keyed->GetID(), MString("bob")), 0);
    MListBox* plain = list({column(50), column(50)});
    plain->AppendRow(a, 2, MColor(), 0);
    EXPECT_EQ(plain->SetSelection(MString("ann")), 0);
}

TEST_F(ListBoxTest, TheWheelAndTheScrollerCountPixels) {
    MListBox* l = list({column(100)}, true);
    ASSERT_NE(l->GetScroller(), nullptr);
    // The declared width holds the scroller and its gap.
    EXPECT_EQ(l->GetDimension().GetWidth(), 374);
    EXPECT_EQ(l->GetWidth(), 400);
    EXPECT_EQ(l->GetScroller()->GetPositionX(), 100 + 374 + 10);
    for (int i = 0; i < 30; ++i)
        rows(l, {"row"});
    EXPECT_EQ(l->GetScroller()->GetItemsCount(), 300);
    EXPECT_EQ(l->GetScroller()->GetItemsVisibleCount(), 200);
    raised();
    l->ScrollControl(-120);
    EXPECT_EQ(gui->GetScrolerPosition(l->GetID()), 12);
    EXPECT_EQ(l->GetTopIndex(), 1);
    EXPECT_EQ(l->GetTopOffset(), 10);
    EXPECT_EQ(raised(), std::vector<int>{19});
    l->ScrollControl(120);
    EXPECT_EQ(gui->GetScrolerPosition(l->GetID()), 0);
    EXPECT_EQ(raised(), std::vector<int>{20});
    // The end of the list, and a script's position.
    gui->SetLastItemLB(l->GetID());
    EXPECT_EQ(gui->GetScrolerPosition(l->GetID()), 100);
    EXPECT_EQ(l->GetTopIndex(), 10);
    gui->SetScrolerPosition(l->GetID(), 55);
    EXPECT_EQ(l->GetTopIndex(), 5);
    EXPECT_EQ(l->GetTopOffset(), 50);
    // A press on the row under the shifted view.
    const MPoint p = pt(150, 102);
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &p);
    EXPECT_EQ(l->GetSelectedIndex(), 5);
    gui->HideScroller(l->GetID());
    EXPECT_EQ(l->IsScrollerShown(), 0);
    gui->ShowScroller(l->GetID());
    EXPECT_EQ(l->IsScrollerShown(), 1);
    // Moving the list moves its rows and its scroller.
    l->SetPosition(200, 100);
    EXPECT_EQ(l->GetRows().front()->cells[0]->GetPositionX(), 200);
    EXPECT_EQ(l->GetScroller()->GetPositionX(), 200 + 374 + 10);
}

TEST_F(ListBoxTest, AListWithoutAScrollerSkipsEveryScrollerStep) {
    MListBox* l = list({column(100)});
    EXPECT_EQ(l->GetScroller(), nullptr);
    for (int i = 0; i < 30; ++i)
        rows(l, {"row"});
    raised();
    l->ScrollControl(-120);
    EXPECT_EQ(raised(), std::vector<int>{19});
    gui->SetScrolerPosition(l->GetID(), 40);
    EXPECT_EQ(gui->GetScrolerPosition(l->GetID()), 0);
    gui->SetLastItemLB(l->GetID());
    gui->HideScroller(l->GetID());
    gui->ShowScroller(l->GetID());
    const MPoint p = pt(150, 105);
    l->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &p);
    l->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &p);
    EXPECT_EQ(l->GetSelectedIndex(), 0);
    MPoint outside(600, 105);
    EXPECT_EQ(l->ContainsPoint(&outside), 0);
    RecordingPass pass;
    l->Draw();
    EXPECT_EQ(l->GetWidth(), 400);
}

TEST_F(ListBoxTest, ARowShowsItsTooltipWhereverTheMouseRestsOnIt) {
    MListBox* l = list({column(50), column(50)});
    MBaseControl* tip = created<MImage>(kind(1, 0, 0, 60, 20));
    const char* a[] = {"ann", "3"};
    l->AppendRow(a, 2, MColor(), tip->GetID());
    const char* b[] = {"bob", "5"};
    l->AppendRow(b, 2, MColor(), 0);
    ASSERT_EQ(l->GetRows().front()->cells[1]->GetToolTips().size(), 1u);
    // Over the second cell of the first row; nothing before two seconds.
    const MPoint over(450, 105);
    EXPECT_EQ(l->GetToolTip(over, 1.5f), -1);
    EXPECT_EQ(l->GetToolTip(over, 1.0f), tip->GetID());
    EXPECT_EQ(tip->GetPosition(), MPoint(450 - 60 - 10, 105 - 20 - 10));
    // The second row has none.
    const MPoint second(150, 115);
    EXPECT_EQ(l->GetToolTip(second, 3.0f), -1);
    // Near the corner, the place is clamped.
    const MPoint corner(5, 5);
    MListBox* near = list({column(100)});
    near->SetPosition(0, 0);
    near->AppendRow(a, 1, MColor(), tip->GetID());
    near->GetToolTip(corner, 1.0f);
    EXPECT_EQ(near->GetToolTip(corner, 1.5f), tip->GetID());
    EXPECT_EQ(tip->GetPosition(), MPoint(0, 0));
}

TEST_F(ListBoxTest, IconRowsGatherEqualButtons) {
    MListBox* l = list({column(100)});
    MControlDescription* icon = kind(3, 0, 0, 40, 30);
    const int t = keepTemplate(icon);
    gui->Append(l->GetID(), t, "ship");
    gui->Append(l->GetID(), t, "ship");
    gui->Append(l->GetID(), t, "ship");
    gui->Append(l->GetID(), t, "base");
    ASSERT_EQ(l->GetRowCount(), 2);
    const MListRow* row = l->GetRows().front();
    ASSERT_EQ(row->cells.size(), 3u);
    // Spread by min((400 - 40) / 3, 30) = 30.
    EXPECT_EQ(row->cells[0]->GetPositionX(), 100);
    EXPECT_EQ(row->cells[1]->GetPositionX(), 130);
    EXPECT_EQ(row->cells[2]->GetPositionX(), 160);
    EXPECT_EQ(row->width, 60);
    EXPECT_EQ(row->height, 30);
    EXPECT_EQ(l->GetTotalHeight(), 60);
    EXPECT_STREQ(l->GetRows().back()->cells[0]->GetText().GetString(), "base");
    // Only button templates make icons.
    const int notAButton = keepTemplate(kind(1, 0, 0, 40, 30));
    gui->Append(l->GetID(), notAButton, "x");
    gui->Append(l->GetID(), 999999, "x");
    EXPECT_EQ(l->GetRowCount(), 2);
    // The icons are the list's own: removing the list deletes them.
    const int cell = row->cells[1]->GetID();
    EXPECT_NE(gui->GetControl(cell), nullptr);
    gui->RemoveControl(l->GetID());
    gui->CollectGarbage();
    EXPECT_EQ(gui->GetControl(cell), nullptr);
}

TEST_F(ListBoxTest, FilledFromATableWithItsHeader) {
    MListBox* l = list({column(50), column(50)});
    ColumnInfo columns[2] = {{"name", ColumnInfo::TEXT}, {"score", ColumnInfo::NUMERIC}};
    Table table(columns, 2);
    const char* a[] = {"ann", "3"};
    table.addRow(a);
    gui->UpdateListbox(l->GetID(), &table);
    EXPECT_EQ(l->GetHeaderCount(), 2);
    EXPECT_STREQ(l->GetHeader()->cells[1]->GetText().GetString(), "score");
    EXPECT_EQ(l->GetRow(0), (std::vector<std::string>{"ann", "3"}));
    EXPECT_EQ(l->GetSelectedIndex(), 0);
}

TEST_F(ListBoxTest, DrawingClipsTheRowsToTheList) {
    MListBox* l = list({column(100)}, true);
    l->GetControlDescription()->m_AdditionalRects.push_back(MRectangle(0, 0, 16, 16));
    giveSkin(l, "list");
    const char* h[] = {"Name"};
    l->SetHeader(h, 1);
    for (int i = 0; i < 40; ++i)
        rows(l, {"row"});
    RecordingPass pass;
    sink.ops.clear();
    l->Draw();
    // The scissor box: the inner rectangle below the header.
    ASSERT_EQ(sink.of("scissor").size(), 1u);
    const Op s = sink.of("scissor")[0];
    EXPECT_EQ(s.box[0], 100);
    EXPECT_EQ(s.box[1], 1024 - 300);
    EXPECT_EQ(s.box[3], 190);
    // The header, then the 19 rows that fit: drawing stops at the bottom.
    size_t captions = 0;
    for (const Op& op : sink.of("text"))
        captions += !op.text.empty();
    EXPECT_EQ(captions, 1u + 19u);
    // The rows are drawn between the scissor going on and off.
    size_t on = 0, off = 0;
    for (size_t i = 0; i < sink.ops.size(); ++i) {
        if (sink.ops[i].kind == "scissor")
            on = i;
        if (sink.ops[i].kind == "scissorOff")
            off = i;
    }
    size_t inside = 0;
    for (size_t i = on; i < off; ++i)
        inside += sink.ops[i].kind == "text";
    EXPECT_EQ(inside, 19u);
}

} // namespace guitest
