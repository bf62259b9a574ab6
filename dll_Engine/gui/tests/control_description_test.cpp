/*
 * Checks the record from which a control is built: the values it starts with, where its id comes
 * from, what a copy carries over and what a reset leaves. Ids come from a counter shared through
 * MGUIInterface, so the tests compare with its current value and do not expect fixed numbers.
 * Copying is deliberately incomplete, and the copy constructor and assignment differ in one field.
 * Reset goes further than the defaults and empties the record, after which DefaultControl has to
 * fill it before use.
 */
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"

#include "GuiFixtures.h"

#include <gtest/gtest.h>

using namespace MsGUI;

namespace {

// Just its address matters: the copy test checks that the pointer is carried over.
void drawNothing(MGraphicElement*) {}

class ControlDescription : public ::testing::Test {
protected:
    // A new description already looks up its font, so the font manager must exist before any test
    // body makes one. As a fixture member it also outlives them.
    guitest::FixedFontManager fonts;
};

} // namespace

TEST_F(ControlDescription, DefaultsOfANewDescription) {
    const MControlDescription d;
    // Ids handed out by the counter lie above 1000; 0 is what Reset leaves.
    EXPECT_GT(d.m_ControlID, 1000);
    EXPECT_EQ(d.m_ParentID, 0);
    EXPECT_EQ(d.m_Type, 0);
    EXPECT_EQ(d.m_Rect.left, 0);
    EXPECT_EQ(d.m_Rect.GetWidth(), 100);
    EXPECT_EQ(d.m_Rect.GetHeight(), 100);
    EXPECT_EQ(d.m_OnTop, -1);
    EXPECT_EQ(d.m_FontColorGiven, 1);
    EXPECT_EQ(d.m_MaxChar, MControlDescription::DEFAULT_MAX_CHARS);
    EXPECT_STREQ(d.m_Caption.GetString(), "");
    EXPECT_EQ(d.m_TextSettings.m_Size, 14.0f);
    EXPECT_NE(d.m_TextSettings.GetFont(), nullptr) << "the font \"new\"";
    EXPECT_EQ(d.m_Element.GetTMapType(), CTMAP_DEFAULT);
    EXPECT_EQ(d.m_Element.m_SkinScaleX, 2.0f);
    EXPECT_EQ(d.m_RenderProc, nullptr);
    EXPECT_EQ(d.m_SelectionMask.GetBitCount(), 0);
    EXPECT_TRUE(d.m_Columns.empty());
    EXPECT_EQ(d.m_ScrollAllowed, 0);

    const MColumnDescription column;
    EXPECT_EQ(column.HeaderVAlign, 4);
    EXPECT_EQ(column.HeaderHAlign, 1);
    EXPECT_EQ(column.RowVAlign, 4);
    EXPECT_EQ(column.RowHAlign, 0);
}

// Traced from a counter at 2000: a gets 2001, the update lifts the counter to 2501, b gets 2502,
// the update to 10 is ignored and the next id is 2503.
TEST_F(ControlDescription, IdsComeFromTheSharedCounter) {
    const int before = MGUIInterface::m_UniqueID;
    MControlDescription a;
    EXPECT_EQ(a.m_ControlID, before + 1);
    MGUIInterface::UpdateID(MGUIInterface::m_UniqueID + 500);
    const int raised = MGUIInterface::m_UniqueID;
    MControlDescription b;
    EXPECT_EQ(b.m_ControlID, raised + 1);
    MGUIInterface::UpdateID(10);
    EXPECT_EQ(MGUIInterface::GetNewID(), raised + 2) << "a lower id changes nothing";
}

// Most settings are copied. The id, the scroll permission and range, the declared rectangle, the
// allowed characters and the character limit are not.
TEST_F(ControlDescription, CopiesAreNewControlsAndNoScrollingFrames) {
    MControlDescription d;
    d.SetParentID(5);
    d.SetControlType(3);
    d.SetControlDragType(2);
    d.SetControlDragRange(9);
    d.SetControlDragRangeMinMax(-1, 1);
    d.SetControlEventTickTime(0.5f);
    d.SetControlTransparency(1);
    d.SetControlPosition(10, 20);
    d.SetControlSize(30, 40);
    d.SetControlString(MString("Caption"));
    // This and the next four lines set what a copy must not take over; each has a value that would
    // show up if it did.
    d.m_DeclaredRect = MRectangle(1, 1, 1, 1);
    d.m_MaxChar = 200;
    d.m_AllowedChars = "0123456789";
    d.m_ScrollAllowed = 1;
    d.m_ScrollRange.SetRectWithPoints(0, -50, 0, 50);
    d.m_Sticky = 1;
    d.m_Cursor = 2;
    d.m_ThreeState = 1;
    d.m_RenderProc = drawNothing;
    d.m_Columns.push_back(MColumnDescription());
    d.m_AdditionalIDs = {7, 8};
    d.m_AdditionalRects = {MRectangle(0, 0, 4, 4)};
    d.m_TextSettings.m_Secret = 1;
    d.m_Element.SetBehaviour(CB_STRIP4);
    d.m_SelectionMask.Resize(40);
    // Bit 33 lies past the first 32, so a copy of just one 32-bit word would lose it.
    d.m_SelectionMask.Enable(33);

    const MControlDescription c1(d);
    MControlDescription c2;
    // Set before the assignment, to tell a target that keeps its own limit from one that is put
    // back to the default or given the 200 of the source.
    c2.m_MaxChar = 12;
    c2 = d;
    // The cast gives both pointers the same type, which the braced list needs. Both ways of
    // copying then pass through the same checks.
    for (const MControlDescription* c : {&c1, static_cast<const MControlDescription*>(&c2)}) {
        EXPECT_NE(c->m_ControlID, d.m_ControlID);
        EXPECT_EQ(c->m_ParentID, 5);
        EXPECT_EQ(c->m_Type, 3);
        EXPECT_EQ(c->m_DragType, 2);
        EXPECT_EQ(c->m_DragRange, 9);
        EXPECT_EQ(c->m_DragMin, -1.0f);
        EXPECT_EQ(c->m_EventTickTime, 0.5f);
        EXPECT_EQ(c->m_Transparent, 1);
        EXPECT_EQ(c->m_Rect.left, 10);
        // Top 20 plus height 40.
        EXPECT_EQ(c->m_Rect.bottom, 60);
        EXPECT_STREQ(c->m_Caption.GetString(), "Caption");
        EXPECT_EQ(c->m_Sticky, 1);
        EXPECT_EQ(c->m_Cursor, 2);
        EXPECT_EQ(c->m_ThreeState, 1);
        EXPECT_EQ(c->m_RenderProc, &drawNothing);
        EXPECT_EQ(c->m_Columns.size(), 1u);
        EXPECT_EQ(c->m_AdditionalIDs.size(), 2u);
        EXPECT_EQ(c->m_AdditionalRects.size(), 1u);
        EXPECT_EQ(c->m_TextSettings.m_Secret, 1) << "a copied password field stays masked";
        EXPECT_EQ(c->m_Element.GetBehaivoir(), CB_STRIP4);
        EXPECT_EQ(c->m_SelectionMask.GetBitCount(), 40);
        EXPECT_TRUE(c->m_SelectionMask.IsEnabled(33));
        EXPECT_EQ(c->m_ScrollAllowed, 0);
        EXPECT_EQ(c->m_ScrollRange.top, 0);
        EXPECT_EQ(c->m_ScrollRange.bottom, 0);
        EXPECT_EQ(c->m_DeclaredRect.GetWidth(), 0);
        // The copies hold a null string here, whereas a reset record holds an empty one, so code
        // reading it must cope with both.
        EXPECT_EQ(c->m_AllowedChars.GetString(), nullptr);
    }
    EXPECT_NE(c1.m_ControlID, c2.m_ControlID);
    EXPECT_EQ(c1.m_MaxChar, MControlDescription::DEFAULT_MAX_CHARS);
    EXPECT_EQ(c2.m_MaxChar, 12) << "the target keeps its limit";

    const int id = c2.m_ControlID;
    const MControlDescription& same = c2; // assignment to itself
    c2 = same;
    // Assigning a record to itself must not draw a new id, or the control would no longer be found
    // under its old one.
    EXPECT_EQ(c2.m_ControlID, id);
}

TEST_F(ControlDescription, ResetEmptiesEveryMember) {
    MControlDescription d;
    d.SetControlString(MString("text"));
    d.m_AllowedChars = "abc";
    d.m_Columns.resize(3);
    d.m_AdditionalIDs = {1};
    d.m_SelectionMask.Resize(100);
    d.m_Element.m_Textures.resize(2);
    d.m_Element.m_StateColors.resize(4);
    // The narrow rectangle is laid out so that there are text lines for Reset to drop.
    d.m_TextSettings.Layout(MString("a b c"), MRectangle(0, 0, 10, 100));
    d.Reset();
    EXPECT_EQ(d.m_ControlID, 0);
    EXPECT_EQ(d.m_Rect.GetWidth(), 0);
    EXPECT_STREQ(d.m_Caption.GetString(), "");
    EXPECT_STREQ(d.m_AllowedChars.GetString(), "");
    EXPECT_TRUE(d.m_Columns.empty());
    EXPECT_TRUE(d.m_AdditionalIDs.empty());
    EXPECT_EQ(d.m_SelectionMask.GetBitCount(), 0);
    EXPECT_TRUE(d.m_Element.m_Textures.empty());
    EXPECT_TRUE(d.m_Element.m_StateColors.empty());
    // Asking an empty list for entry 0 gives a null handle instead of reading past the end.
    EXPECT_TRUE(d.m_Element.GetTexture(0).isNull());
    EXPECT_TRUE(d.m_TextSettings.m_Font.isNull());
    EXPECT_EQ(d.m_TextSettings.m_Lines.getNumLines(), 0);
    // A reset record is rebuilt in place.
    d.DefaultControl();
    d.SetControlString(MString("again"));
    EXPECT_STREQ(d.m_Caption.GetString(), "again");
    // The width is back at the default 100 after the 0 that Reset left.
    EXPECT_EQ(d.m_Rect.GetWidth(), 100);
}

TEST_F(ControlDescription, GetTextureAsksTheSkin) {
    // Declared before the description, so it is destroyed after it and outlives the handles stored
    // there.
    guitest::TextureFixture textures;
    MControlDescription d;
    ResourceHandle<ITexture> t = textures.make("skin", 8, 8);
    d.m_Element.m_Textures.push_back(t);
    // The current texture is not set by hand here; after the refresh the fallback for index -3 has
    // to find it.
    d.m_Element.RefreshElement();
    EXPECT_EQ(d.GetTexture(0), t);
    EXPECT_EQ(d.GetTexture(-3), t) << "no entry: the current texture";
}
