/*
 * Tests how controls scroll, lay out their children, adapt their height and draw stamps of other
 * controls. Probes are built as small trees through the routing fixture, events bound to them are
 * gathered in a log that posted() hands out, and drawing is followed through a pass that notes the
 * translations pushed. The tests check positions and ranges together with the log, because an
 * event raised too often counts as a failure just like a wrong number. Log comparisons depend on
 * what was read before them, so the order of the steps within a test matters.
 */
#include "RoutingFixture.h"

#include "gui/GuiPass.h"
#include "gui/MDrawInfo.h"

namespace routing {

namespace {

// Builds the line the log holds for a chunk raised by this control, so expectations do not depend
// on concrete ids.
std::string id(const MBaseControl* c, const char* chunk) {
    return std::to_string(c->GetID()) + ":" + chunk + ":-1";
}

// What DrawGUI did: "at x,y" in GUI space for every translation pushed.
class RecordingPass : public GuiPass {
public:
    // Installing returns the pass that was active, and the destructor puts it back. The object
    // therefore has to stay alive for as long as the test draws.
    RecordingPass() : before(GuiPass::install(this)) {}
    ~RecordingPass() override { GuiPass::install(before); }
    void begin() override {}
    void end() override {}
    // The y passed in has the opposite sign to GUI coordinates, so it is negated to let the log
    // read like the controls' positions.
    void pushTranslation(float x, float y) override {
        at.push_back(std::to_string((int)x) + "," + std::to_string((int)-y));
    }
    void popTranslation() override {}
    std::vector<std::string> at;

private:
    GuiPass* before;
};

} // namespace

TEST_F(RoutingTest, FramesScrollWithinTheirRangeAndChildrenScrollTheirFrame) {
    recordPosts();
    Probe* frame = probe("frame", nullptr, 0, 0, 200, 100);
    frame->GetControlDescription()->m_ScrollAllowed = 1;
    // The rectangle's top and bottom are the least and greatest offset: 0 and 100 here.
    frame->SetScrollRange(MRectangle(0, 0, 0, 100));
    frame->SetScrollOffset(90);
    frame->ScrollDown(30);
    EXPECT_EQ(frame->GetScrollOffset(), 100) << "capped at the range's maximum y";
    frame->ScrollUp(200);
    EXPECT_EQ(frame->GetScrollOffset(), 0) << "floored at its minimum y";
    frame->ScrollDown(-30);
    EXPECT_EQ(frame->GetScrollOffset(), 30) << "the size of n counts";

    Probe* inside = probe("inside", frame, 0, 0, 50, 50);
    Probe* alone = probe("alone", nullptr, 500, 0, 50, 50);
    bind(alone, CONTROL_EVENT_WHEEL_DOWN, "down=1");
    // A negative amount scrolls down, so the frame goes from 30 to 50.
    inside->ScrollControl(-20);
    EXPECT_EQ(frame->GetScrollOffset(), 50) << "the parent frame takes it";
    alone->ScrollControl(-20);
    EXPECT_EQ(alone->GetScrollOffset(), 0);
    EXPECT_EQ(posted(), Log{id(alone, "down=1")}) << "outside a frame only the event";
    // The offset moves the children for hit tests.
    MPoint p(10, 10);
    // With the offset at 50 the child has moved up to cover -50 to 0, so the point hits the frame
    // behind it. An offset of -10 moves it down to cover 10 to 60, and y = 15 then hits the child.
    EXPECT_EQ(gui->GetControlAtPoint(&p, 1), frame);
    p = MPoint(10, 0 + 0);
    frame->SetScrollOffset(-10);
    p = MPoint(10, 15);
    EXPECT_EQ(gui->GetControlAtPoint(&p, 1), inside);

    // The content height of the children sets the range.
    bind(frame, CONTROL_EVENT_SCROLL_RANGE_CHANGED, "range=1");
    probe("low", frame, 0, 200, 50, 40);
    frame->CalculateFrameScrollOffset();
    // The lowest child ends at 200 + 40 = 240. The frame shows 100 of that, which leaves 140 to
    // scroll.
    EXPECT_EQ(frame->GetYScrollRange(), 240.0f);
    EXPECT_EQ(frame->GetControlDescription()->m_ScrollRange.bottom, 140);
    frame->CalculateFrameScrollOffset();
    EXPECT_EQ(posted(), Log{id(frame, "range=1")}) << "raised only when it changed";
}

TEST_F(RoutingTest, ChildLayouts) {
    recordPosts();
    Probe* list = probe("list", nullptr, 0, 0, 100, 50);
    bind(list, CONTROL_EVENT_SCROLL_RANGE_CHANGED, "range=1");
    std::vector<Probe*> kids;
    for (int h : {10, 20, 30}) {
        kids.push_back(probe("kid", list, 7, 7, 10 + h, h));
        bind(kids.back(), CONTROL_EVENT_MOVED, "moved=1");
    }
    // The positions are 0, then 10 + 5 = 15, then 15 + 20 + 5 = 40. The spacing is also added
    // after the last child, so the content is 40 + 30 + 5 = 75 high and the list of height 50 can
    // scroll by 25.
    list->SortChild(MBaseControl::SORT_VERTICAL_LIST, 5);
    EXPECT_EQ(kids[0]->GetPositionY(), 0);
    EXPECT_EQ(kids[1]->GetPositionY(), 15);
    EXPECT_EQ(kids[2]->GetPositionY(), 40);
    EXPECT_EQ(kids[2]->GetPositionX(), 0);
    EXPECT_EQ(list->GetYScrollRange(), 75.0f);
    EXPECT_EQ(list->GetControlDescription()->m_ScrollRange.bottom, 25);
    EXPECT_EQ(kids[1]->GetPreviousPosition().y, 7) << "the previous position is recorded";
    EXPECT_EQ(posted(), (Log{id(kids[0], "moved=1"), id(kids[1], "moved=1"), id(kids[2], "moved=1"),
                             id(list, "range=1")}));

    // The children are 20, 30 and 40 wide, so with a spacing of 2 they start at 0, 22 and 54.
    list->SortChild(MBaseControl::SORT_HORIZONTAL_LIST, 2);
    EXPECT_EQ(kids[0]->GetPositionX(), 0);
    EXPECT_EQ(kids[1]->GetPositionX(), 22);
    EXPECT_EQ(kids[2]->GetPositionX(), 54);
    EXPECT_EQ(kids[2]->GetPositionY(), 0);
    EXPECT_EQ(list->GetYScrollRange(), 75.0f) << "a horizontal list changes nothing else";
    // Throws away the moves of the horizontal layout so that the next check starts from an empty
    // log.
    posted();

    for (MBaseControl::MSORTTYPE t :
         {MBaseControl::SORT_NONE, (MBaseControl::MSORTTYPE)3, (MBaseControl::MSORTTYPE)9})
        list->SortChild(t, 5);
    EXPECT_EQ(posted(), Log()) << "other types do nothing";

    // The fleet panel: right-aligned, a new fleet marked and set apart.
    const float fleets[] = {3, 3, 0, 4};
    Probe* fourth = probe("kid", list, 0, 0, 40, 10);
    kids.push_back(fourth);
    for (size_t i = 0; i < kids.size(); ++i)
        kids[i]->SetDrawData(fleets[i], 0);
    list->SortChild(MBaseControl::SORT_FLEET_PANEL, 1);
    const int heights[] = {10, 20, 30, 10};
    const int marks[] = {1, 0, 0, 1};
    int y = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        // A marked child is pushed down by 10 more units. The four positions come to 10, 21, 42
        // and 83.
        if (marks[i])
            y += 10;
        EXPECT_EQ(kids[i]->GetPositionY(), y) << i;
        EXPECT_EQ(kids[i]->GetPositionX(), 100 - kids[i]->GetWidth()) << i;
        EXPECT_EQ(kids[i]->GetDrawData(1), (float)marks[i]) << i;
        y += heights[i] + 1;
    }
    // Here the spacing after the last child is not counted, unlike in the vertical list: y ends at
    // 94 and the range is 93.
    EXPECT_EQ(list->GetYScrollRange(), (float)(y - 1));
}

TEST_F(RoutingTest, HeightsFollowTheAspect) {
    Probe* root = probe("root", nullptr, 0, 0, 100, 100);
    Probe* kept = probe("kept", root, 0, 0, 80, 40);
    Probe* free = probe("free", root, 0, 0, 80, 40);
    kept->GetControlDescription()->m_KeepAspect = 1;
    kept->GetControlDescription()->m_DeclaredRect = MRectangle(0, 0, 80, 40);
    root->CalculateDimensionFromAspect(16.0f / 9.0f);
    // The height grows by 40 for each unit of aspect above 1.25: 40 + 0.528 * 40 is about 61.1,
    // cut to 61. Without m_KeepAspect a control keeps its height.
    EXPECT_EQ(kept->GetHeight(), (int)(40 + (16.0f / 9.0f - 1.25f) * 40));
    EXPECT_EQ(free->GetHeight(), 40);
    EXPECT_EQ(root->GetHeight(), 100);
}

TEST_F(RoutingTest, StampsDrawTheirTemplateRelativeToTheHolderAndRaiseNothing) {
    recordPosts();
    RecordingPass pass;
    Probe* holder = probe("holder", nullptr, 100, 200, 300, 100);
    Probe* stamp = probe("stamp", nullptr, 5, 5, 20, 20);
    // The template itself is hidden, so its translations in the pass can come just from the
    // stamps.
    stamp->SetVisible(0);
    for (CONTROL_EVENTS e : {CONTROL_EVENT_MOVED, CONTROL_EVENT_SHOWN, CONTROL_EVENT_HIDDEN})
        bind(stamp, e, "template=1");
    MDrawInfo info(MPoint(10, 20), stamp, MColor());
    EXPECT_EQ(info.m_Scale.x, 0.0f);
    info.SetDrawData(0.75f, 2);
    info.SetDrawData(9.0f, 6);
    info.SetTag(Handle(3, 4));
    info.m_Scale = MMath::MVector2(1, 1);
    holder->Draw(info);
    // The info is changed and used again. Both positions show up in the drawing, so the holder
    // keeps its own copy per call.
    info.SetPos(MPoint(50, 0));
    holder->Draw(info);
    ASSERT_EQ(holder->GetDrawStamps().size(), 2u);

    gui->DrawGUI();
    EXPECT_EQ(pass.at, (Log{"100,200", "10,20", "50,0"})) << "inside the holder's translation";
    EXPECT_EQ(posted(), Log()) << "the template's moves and visibility raised nothing";
    EXPECT_TRUE(gui->GuiEventEnabled());
    // The template is as it was.
    EXPECT_EQ(stamp->GetVisible(), 0);
    // Position, draw data and tag were lent to the stamps while drawing and must not stick to the
    // template.
    EXPECT_EQ(stamp->GetPositionX(), 5);
    EXPECT_EQ(stamp->GetDrawData(2), 0.0f);
    Handle tag;
    stamp->GetTag(tag);
    EXPECT_EQ(tag.getIndex(), -1);

    // A script's "mDisableGuiEvents" stays in force after the stamps drew.
    gui->DisableGuiEvents();
    gui->DrawGUI();
    EXPECT_FALSE(gui->GuiEventEnabled());
    // Turns the events back on so that the switch does not stay off beyond this check.
    gui->EnableGuiEvents();

    holder->ClearDrawElements();
    EXPECT_TRUE(holder->GetDrawStamps().empty());
}

TEST_F(RoutingTest, StampsOfRemovedOrSelfContainingTemplatesAreSkipped) {
    RecordingPass pass;
    Probe* outer = probe("outer", nullptr, 100, 100, 300, 100);
    Probe* holder = probe("holder", outer, 10, 10, 100, 50);
    Probe* other = probe("other", nullptr, 0, 0, 10, 10);
    // Hidden, so that it is drawn through the holder's stamp and not a second time as a control of
    // its own.
    other->SetVisible(0);
    // Its own template, its parent as template, and two that stamp each other.
    holder->Draw(MDrawInfo(MPoint(1, 1), holder, MColor()));
    holder->Draw(MDrawInfo(MPoint(2, 2), outer, MColor()));
    holder->Draw(MDrawInfo(MPoint(3, 3), other, MColor()));
    other->Draw(MDrawInfo(MPoint(4, 4), holder, MColor()));
    gui->DrawGUI();
    // outer, holder, the stamp of other, and other's stamp of holder stops
    // there as holder is being drawn.
    EXPECT_EQ(pass.at, (Log{"100,100", "10,10", "3,3", "4,4"}));

    // A removed template leaves its stamp drawing nothing.
    pass.at.clear();
    gui->RemoveControl(other->GetID());
    gui->CollectGarbage();
    gui->DrawGUI();
    // The nested stamp at 4,4 disappears as well, since it was drawn through the removed control.
    EXPECT_EQ(pass.at, (Log{"100,100", "10,10"}));

    // DrawAtPosition moves there and back, with 41 both times.
    recordPosts();
    bind(holder, CONTROL_EVENT_MOVED, "moved=1");
    pass.at.clear();
    // Without its stamps the holder pushes a single translation, its own.
    holder->ClearDrawElements();
    holder->DrawAtPosition(MPoint(70, 80));
    EXPECT_EQ(pass.at, Log{"70,80"});
    EXPECT_EQ(holder->GetPositionX(), 10);
    EXPECT_EQ(posted().size(), 2u);
}

} // namespace routing
