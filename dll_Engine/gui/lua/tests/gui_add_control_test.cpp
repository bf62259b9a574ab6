// "mAddControl" on a table of cases: each key present, absent and of another
// kind; element, columns, explicit and counted ids, templates, event map,
// tooltip, group and name.
#include "gui/MFunctionManager.h"
#include "gui/MGraphicElement.h"
#include "gui/MToolTip.h"
#include "gui/lua/tests/GuiLuaFixture.h"

#include <functional>

namespace guiluatest {
namespace {

// The tests pass a Lua table as text to mAddControl and then check from C++ what the interface
// kept. The fixture's add returns the id, and described turns that id into the control's
// description, or null where no control exists. Other checks go to the control itself for its
// event functions, tooltips and skin. Open derives from MBaseControl to reach its tooltip list and
// returns it by reference, so a list fetched once also shows tooltips added later. Tests that
// touch shared values, such as the default type or the id counter, set them before making
// controls.
struct Open : MBaseControl {
    static const std::list<MToolTip*>& tips(MBaseControl* c) { return static_cast<Open*>(c)->m_ToolTips; }
};

// Compares the edges exactly, without tolerance, so a coordinate given as 10.7 has to arrive as 10
// to match.
bool same(const MRectangle& a, const MRectangle& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One row of the table below: the Lua text to add, the condition its description must meet, and
// the words printed when it does not.
struct KeyCase {
    const char* table;
    // A std::function takes the plain lambdas as well as those that capture the default
    // description by reference. The capturing ones must not outlive the test that owns that
    // reference.
    std::function<bool(const MControlDescription&)> holds;
    const char* what;
};

// The rows are only built at first. The loop at the end adds one control per row and applies the
// row's condition to the resulting description.
TEST_F(GuiLuaTest, EveryKeyPresentAbsentAndOfAnotherKind) {
    // This is a reference to the interface's own default description, not a copy, so the
    // conditions compare with its values at the moment they run.
    const MControlDescription& def = *gui->GetDefaultControl();
    const std::vector<KeyCase> cases = {
        {"{}", [&](const MControlDescription& d) { return d.m_Type == 2 && d.m_Rect.GetWidth() == 100; },
         "an empty table takes the default type and rectangle"},
        {"{TYPE = 2.9}", [](const MControlDescription& d) { return d.m_Type == 2; }, "TYPE truncated"},
        {"{TYPE = 2, DRAGTYPE = 'x', DRAGRANGE = 4, DRAGMINVALUE = 0.25, DRAGMAXVALUE = {}}",
         [&](const MControlDescription& d) {
             // The text for DRAGTYPE and the table for DRAGMAXVALUE are of the wrong kind and fall
             // back to the default, while 4 and 0.25 are taken. A float holds 0.25 exactly, so ==
             // is enough.
             return d.m_DragType == def.m_DragType && d.m_DragRange == 4 && d.m_DragMin == 0.25f &&
                    d.m_DragMax == def.m_DragMax;
         },
         "drag settings"},
        {"{TYPE = 2}",
         [](const MControlDescription& d) {
             // m_FontColorGiven is 0 here although the colour is white, which tells a default
             // white from a colour the table names.
             return same(d.m_Rect, MRectangle(0, 0, 100, 100)) && d.m_TextSettings.GetFont() &&
                    d.m_TextSettings.m_Color.r == 1.0f && d.m_TextSettings.m_Color.a == 1.0f &&
                    d.m_FontColorGiven == 0 && d.m_MaxChar == 15 && d.m_EventTickTime == 10000000.0f &&
                    d.m_OnTop == -1 && !d.m_TextSettings.m_Secret && d.m_Caption.GetLen() == 0;
         },
         "the defaults: rectangle, font, white text, 15 characters, tick time, on-top -1"},
        {"{TYPE = 2, FONTNAME = 'fixed', FONTSIZE = 9, FONTCOLOR = {0.5, 0.25}, SECRET = 0, CAPTION = 'Hi'}",
         [](const MControlDescription& d) {
             // FONTCOLOR has two elements, so red and green are 0.5 and 0.25 and the missing blue
             // reads 0, not the 1 of the default white.
             return d.m_TextSettings.GetFont() && d.m_TextSettings.m_Size == 9.0f &&
                    d.m_TextSettings.m_Color.r == 0.5f && d.m_TextSettings.m_Color.g == 0.25f &&
                    d.m_TextSettings.m_Color.b == 0.0f && d.m_FontColorGiven == 1 &&
                    d.m_TextSettings.m_Secret && std::string(d.m_Caption.GetString()) == "Hi";
         },
         "text settings; SECRET 0 is true"},
        {"{TYPE = 2, FONTNAME = '../fonts/fixed'}",
         [](const MControlDescription& d) { return d.m_TextSettings.GetFont() == nullptr; },
         "a font name with a path is a missing font"},
        {"{TYPE = 2, FONTNAME = 'nofont', CAPTION = {}}",
         [](const MControlDescription& d) {
             // An unknown font leaves a null font and does not bring back the default one.
             return !d.m_TextSettings.GetFont() && d.m_Caption.GetLen() == 0;
         },
         "a font that is not there; a caption of another kind"},
        {"{TYPE = 2, ALIGNMENT = {0, 'x'}}",
         [&](const MControlDescription& d) {
             // Each element is judged by itself: 0 sets the horizontal alignment to left, and the
             // text beside it leaves the vertical one at its default.
             return d.m_TextSettings.m_HAlign == TEXT_ALIGN_LEFT &&
                    d.m_TextSettings.m_VAlign == def.m_TextSettings.m_VAlign;
         },
         "alignment, the other element from the default"},
        {"{TYPE = 2, ALLIGN_PADDING = {5}}",
         [](const MControlDescription& d) {
             // A single number spreads to all four sides.
             const MRectangle& p = d.m_TextSettings.m_Padding;
             return p.left == 5 && p.top == 5 && p.right == 5 && p.bottom == 5;
         },
         "padding {5}"},
        {"{TYPE = 2, ALLIGN_PADDING = {5, 7}}",
         [](const MControlDescription& d) {
             // With two numbers the first serves left and right and the second top and bottom.
             const MRectangle& p = d.m_TextSettings.m_Padding;
             return p.left == 5 && p.top == 7 && p.right == 5 && p.bottom == 7;
         },
         "padding {5, 7}"},
        {"{TYPE = 2, MAXCHAR = 400}", [](const MControlDescription& d) { return d.m_MaxChar == 250; },
         "MAXCHAR capped at 250"},
        {"{TYPE = 2, MAXCHAR = 1e300, EVENTTICKTIME = 0.5}",
         [](const MControlDescription& d) { return d.m_MaxChar == 250 && d.m_EventTickTime == 0.5f; },
         "a huge MAXCHAR saturates"},
        {"{TYPE = 2, TRANSPARENT = 1, KEEPASPECT = 'x', THREESTATE = 1, PRECISESELECTION = 'y'}",
         [](const MControlDescription& d) {
             // These keys hold numbers, so the texts 'x' and 'y' give 0. The flags further down
             // differ: there a text counts as set.
             return d.m_Transparent == 1 && d.m_KeepAspect == 0 && d.m_ThreeState == 1 &&
                    d.m_PreciseSelection == 0;
         },
         "numbers, and a text read as a number"},
        {"{TYPE = 2, DIMENSION = {10.7, 20, 30, 40}}",
         [](const MControlDescription& d) {
             return same(d.m_Rect, MRectangle(10, 20, 30, 40)) &&
                    same(d.m_DeclaredRect, MRectangle(10, 20, 30, 40));
         },
         "DIMENSION sets both rectangles"},
        {"{TYPE = 2, DIMENSION = {1e300, -1e300, 1e300, 1e300}}",
         [](const MControlDescription& d) {
             // 1e300 does not fit an int, and converting it directly would be undefined in C++.
             // The expected result is the limit 1 << 28, which is 268435456, with the sign kept.
             return d.m_DeclaredRect.left == (1 << 28) && d.m_DeclaredRect.top == -(1 << 28);
         },
         "huge coordinates kept in range"},
        {"{TYPE = 2, DRAWTYPE = 3}",
         [](const MControlDescription& d) { return d.m_Element.GetBehaivoir() == 3; }, "DRAWTYPE"},
        {"{TYPE = 2, ROOTFRAME = 0, CLIPPING = 1, STICKY = nil, PASSTROUGH = 'y', PROPBUTTON = 1, "
         "SCROLLALLOWED = {}}",
         [](const MControlDescription& d) {
             // Presence decides, not value: ROOTFRAME = 0 and SCROLLALLOWED = {} both switch their
             // flag on. STICKY = nil is the same as leaving the key out, since a Lua table stores
             // no nil.
             return d.m_RootFrame && d.m_Clipping && !d.m_Sticky && d.m_PassTrough && d.m_PropButton &&
                    d.m_ScrollAllowed;
         },
         "flags: anything but nil"},
        {"{TYPE = 2, ONTOP = 'x'}", [](const MControlDescription& d) { return d.m_OnTop == 0; },
         "ONTOP of another kind reads 0"},
        {"{TYPE = 2, ONTOP = 2}", [](const MControlDescription& d) { return d.m_OnTop == 2; }, "ONTOP"},
        {"{TYPE = 2, ADDITIONALIDS = {4, 'x', 6, nil, 8}, ADDITIONALRECT = {{1, 2, 3, 4}, 5, {6, 7, 8, 9}}}",
         [](const MControlDescription& d) {
             // The two lists treat a wrong kind differently. In the ids 'x' is skipped, so 6 is
             // still read, and the nil ends the list before 8. In the rectangles the 5 ends the
             // list, so {6, 7, 8, 9} is not read.
             return d.m_AdditionalIDs == std::vector<int>({4, 6}) && d.m_AdditionalRects.size() == 1 &&
                    same(d.m_AdditionalRects[0], MRectangle(1, 2, 3, 4));
         },
         "additional ids up to the first nil, rectangles up to the first non-table"},
        {"{TYPE = 2, ALLOWED_CHARS = '0123456789'}",
         [](const MControlDescription& d) {
             return std::string(d.m_AllowedChars.GetString()) == "0123456789";
         },
         "allowed characters"},
        {"{TYPE = 2, CURSOR = 3}", [](const MControlDescription& d) { return d.m_Cursor == 3; }, "CURSOR"},
        {"{TYPE = 2, CURSOR = 'x'}", [](const MControlDescription& d) { return d.m_Cursor == 0; },
         "CURSOR of another kind"},
        {"{TYPE = 7, COLUMNS = {{WIDTH = 30, VISIBLE = 1, KEY = 1, HEADER_HALIGN = 2}, {WIDTH = 'x'}, 5, "
         "{WIDTH = 9}}}",
         [](const MControlDescription& d) {
             // The 5 ends the list, so the column of width 9 is dropped. Vertical alignments that
             // are not given become 4, horizontal ones 0, and a WIDTH that is not a number 0.
             return d.m_Columns.size() == 2 && d.m_Columns[0].Width == 30 && d.m_Columns[0].Visible == 1 &&
                    d.m_Columns[0].Key == 1 && d.m_Columns[0].HeaderHAlign == 2 &&
                    d.m_Columns[0].HeaderVAlign == 4 && d.m_Columns[1].Width == 0 &&
                    d.m_Columns[1].RowVAlign == 4 && d.m_Columns[1].RowHAlign == 0;
         },
         "columns up to the first non-table, with their defaults"},
    };
    // The empty table in the first row names no TYPE and expects 2, so the default type has to be
    // set before the loop.
    run("mSetDefControlType(2)");
    for (const KeyCase& c : cases) {
        const int id = add(c.table);
        MControlDescription* d = described(id);
        // The condition dereferences the description, so a missing one ends the test here, whereas
        // a failed condition lets the remaining rows run.
        ASSERT_NE(d, nullptr) << c.table;
        EXPECT_TRUE(c.holds(*d)) << c.what << ": " << c.table;
    }
    run("mSetDefControlType(0)");
}

TEST_F(GuiLuaTest, GraphicElementThroughItsOwnRules) {
    textures->make("skin", 8, 8);
    const int id =
        add("{TYPE = 1, GRPELEMENT = {TMAPTYPE = 2, COLORS = {{1, 0, 0, 1}, {0, 1}, 'x', {0, 0, 1, 1}},"
            " TEXRECTS = {{0, 0, 4, 4}, {4, 0, 4, 4}}, MATNAMES = {'/etc/passwd', '../none.dds', 7},"
            " SKINSCALEX = 3, SKINSCALEY = 'x'}}");
    MControlDescription* d = described(id);
    ASSERT_NE(d, nullptr);
    const MGraphicElement& e = d->m_Element;
    EXPECT_EQ(e.GetTMapType(), 2);
    ASSERT_EQ(e.m_StateColors.size(), 2u) << "colours up to the first non-table";
    EXPECT_EQ(e.m_StateColors[1].g, 1.0f);
    EXPECT_EQ(e.m_StateColors[1].b, 0.0f) << "a missing element reads 0";
    EXPECT_EQ(e.m_Color.r, 1.0f) << "refreshed: the first colour";
    ASSERT_EQ(e.m_TexRects.size(), 2u);
    EXPECT_TRUE(same(e.m_TexRects[1], MRectangle(4, 0, 4, 4)));
    // The absolute path is refused as a missing file; a number reads as a text.
    ASSERT_EQ(e.m_Textures.size(), 3u);
    // A refused name still occupies its slot, so the textures after it keep the index they have in
    // MATNAMES.
    EXPECT_TRUE(e.m_Textures[0].isNull());
    EXPECT_EQ(e.m_SkinScaleX, 3.0f);
    // The text 'x' is no number, so the vertical scale stays at 2 while the 3 given for the
    // horizontal one is taken.
    EXPECT_EQ(e.m_SkinScaleY, 2.0f) << "-1 leaves the element's scale";
}

TEST_F(GuiLuaTest, IdsExplicitAndCounted) {
    // The counter is a static member shared by all tests, so it gets a known start well below the
    // explicit id 500.
    MGUIInterface::m_UniqueID = 20;
    EXPECT_EQ(add("{TYPE = 2, CONTROLID = 500}"), 500);
    // An explicit id above the counter pulls the counter up with it, from 20 to 500. Without that,
    // counted ids would later reach 500 and collide with this control.
    EXPECT_EQ(MGUIInterface::m_UniqueID, 500);
    EXPECT_GT(add("{TYPE = 2}"), 500);
    const int counter = MGUIInterface::m_UniqueID;
    // Making and resetting the description each take an id first.
    EXPECT_EQ(add("{TYPE = 2, CONTROLID = 30}"), 30) << "a lower explicit id leaves the counter below it";
    EXPECT_EQ(MGUIInterface::m_UniqueID, counter + 2);
    EXPECT_EQ(number("mAddControl(5)"), -12345.0) << "no table, no result";
}

TEST_F(GuiLuaTest, TemplatesAndTypesOutsideTheKinds) {
    const size_t roots = gui->GetRootControls().size();
    // PARENTID -1000 marks a template. The count of root controls taken beforehand shows that
    // nothing was added under another id either.
    const int id = add("{TYPE = 3, PARENTID = -1000, CAPTION = 'template'}");
    EXPECT_EQ(gui->GetControl(id), nullptr) << "a template makes no control";
    EXPECT_EQ(gui->GetRootControls().size(), roots);
    // An id is returned even for a type that makes no control, so a positive result does not prove
    // that a control exists.
    const int none = add("{TYPE = 12}");
    EXPECT_GT(none, 0) << "the id is still answered";
    EXPECT_EQ(gui->GetControl(none), nullptr);
    // As a middle argument the call is cut to one value, so eq sees nil even if mGetVisible
    // returns nothing at all.
    run("mSetVisible(" + std::to_string(none) + ", 1) eq(mGetVisible(" + std::to_string(none) +
        "), nil, 'nothing')");
}

TEST_F(GuiLuaTest, EventMapToolTipGroupAndName) {
    // The tooltip's control is made first because its id is written into the table of the control
    // that shows it.
    const int tip = add("{TYPE = 2}");
    const int id =
        add("{TYPE = 3, GROUPID = 4, NAME = 'ok', EVENT_MAP = {{3, 'CLICKED = 1'}, {70, 'x'}, {'a', 'y'}},"
            " TOOLTIP = {CONTROL_ID = " +
            std::to_string(tip) + "}}");
    MBaseControl* c = gui->GetControl(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetGroupID(), 4);
    EXPECT_EQ(gui->GetControl("ok"), c);
    ASSERT_NE(c->GetEventFunction(3), nullptr);
    EXPECT_STREQ(c->GetEventFunction(3)->GetString(), "CLICKED = 1");
    // Events 70 and 'a' must be dropped, not moved to another slot; the loop would find them if
    // they had landed on, say, event 0.
    for (int e = 0; e < CONTROL_EVENT_COUNT; ++e) {
        if (e != 3) {
            EXPECT_EQ(c->GetEventFunction(e), nullptr) << e;
        }
    }
    const std::list<MToolTip*>& tips = Open::tips(c);
    ASSERT_EQ(tips.size(), 1u);
    const MToolTip* t = tips.front();
    EXPECT_EQ(t->tooltipId, tip);
    // The table gave only CONTROL_ID, so the offset, position, popup time and area checked here
    // are the values used when those keys are absent.
    EXPECT_EQ(t->offset.x, 10);
    EXPECT_EQ(t->offset.y, 10);
    EXPECT_EQ(t->position, MBaseControl::TOOLTIP_POSITION_REL_MOUSE);
    EXPECT_FLOAT_EQ(t->popupTime, 0.2f);
    EXPECT_TRUE(t->useOwnerArea);

    // "mAddToolTip" with an area and a place; CONTROL_ID -1 adds nothing.
    run("mAddToolTip(" + std::to_string(id) + ", {CONTROL_ID = " + std::to_string(tip) +
        ", RECTANGLE = {X = 1, Y = 2, WIDTH = 3}, POSITION = {X = 4, TYPE = TOOLTIP_POSITION_ABSOLUTE},"
        " POPUPTIME = 1.5})");
    run("mAddToolTip(" + std::to_string(id) + ", {CONTROL_ID = -1})");
    run("mAddToolTip(" + std::to_string(id) + ", {})");
    // One tooltip came with the control and one from the first call. Neither -1 nor a missing
    // CONTROL_ID adds a third.
    ASSERT_EQ(tips.size(), 2u);
    const MToolTip* second = tips.back();
    EXPECT_FALSE(second->useOwnerArea);
    EXPECT_EQ(second->area.left, 1);
    EXPECT_EQ(second->area.GetWidth(), 3);
    EXPECT_EQ(second->area.GetHeight(), 0) << "a missing number reads 0";
    EXPECT_EQ(second->offset.x, 4);
    // Once POSITION is given, its missing Y reads 0 and not the 10 used when the whole table is
    // absent.
    EXPECT_EQ(second->offset.y, 0);
    EXPECT_EQ(second->position, MBaseControl::TOOLTIP_POSITION_ABSOLUTE);
    EXPECT_FLOAT_EQ(second->popupTime, 1.5f);

    // "mSetEventMap" adds without reset and replaces with it.
    run("mSetEventMap(" + std::to_string(id) + ", {{5, 'B = 1'}})");
    EXPECT_NE(c->GetEventFunction(3), nullptr);
    EXPECT_NE(c->GetEventFunction(5), nullptr);
    run("mSetEventMap(" + std::to_string(id) + ", {{5, 'B = 2'}}, 1)");
    EXPECT_EQ(c->GetEventFunction(3), nullptr);
    EXPECT_STREQ(c->GetEventFunction(5)->GetString(), "B = 2");
}

// A script can name a native render procedure only by a name registered beforehand; the name is
// looked up and the result stored as a function pointer.
TEST_F(GuiLuaTest, CustomRenderProcedureOnlyFromTheRegistry) {
    MFunctionManager::Instance()->RegisterFunction(MString("drawIt"), [](MGraphicElement*) {});
    const int known = add("{TYPE = 1, CUSTOMRENDERPROC = 'drawIt'}");
    const int unknown = add("{TYPE = 1, CUSTOMRENDERPROC = 'nobody'}");
    EXPECT_NE(described(known)->m_RenderProc, nullptr);
    // An unknown name gives a null procedure and the control is still made, as the mSetRenderProc
    // calls on it below rely on.
    EXPECT_EQ(described(unknown)->m_RenderProc, nullptr);
    run("mSetRenderProc(" + std::to_string(unknown) + ", 'drawIt')");
    // mSetRenderProc is checked on the skin of the existing control, while the CUSTOMRENDERPROC
    // key was checked on the description.
    EXPECT_NE(gui->GetControl(unknown)->GetSkin()->GetRenderFunction(), nullptr);
    run("mSetRenderProc(" + std::to_string(unknown) + ", nil)");
    EXPECT_EQ(gui->GetControl(unknown)->GetSkin()->GetRenderFunction(), nullptr);
}

} // namespace
} // namespace guiluatest
