#include "RoutingFixture.h"

#include "gui/MToolTip.h"

namespace routing {

namespace {

// Frames of resting for a time in seconds at 1/64 s a frame.
int restFor(float seconds) {
    return (int)(seconds * 64.0f);
}

} // namespace

class ToolTipTest : public RoutingTest {
protected:
    void SetUp() override {
        RoutingTest::SetUp();
        owner = probe("owner", nullptr, 100, 100, 100, 100);
        tip = probe("tip", nullptr, 0, 0, 50, 20);
        tip->SetVisible(0);
        other = probe("other", nullptr, 400, 100, 100, 100);
        otherTip = probe("otherTip", nullptr, 0, 0, 50, 20);
        otherTip->SetVisible(0);
    }
    Probe* owner = nullptr;
    Probe* tip = nullptr;
    Probe* other = nullptr;
    Probe* otherTip = nullptr;
};

TEST_F(ToolTipTest, ChosenAfterTheRestFadedInReplacedAndHidden) {
    const MPoint offset(5, 5);
    owner->AddToolTip(tip->GetID(), nullptr, &offset, MBaseControl::TOOLTIP_POSITION_REL_MOUSE, 0.5f);
    other->AddToolTip(otherTip->GetID(), nullptr, nullptr, MBaseControl::TOOLTIP_POSITION_REL_CONTROL, 0.0f);
    pointAt(150, 150);
    frames(restFor(0.5f) - 1);
    EXPECT_EQ(tip->GetVisible(), 0) << "not yet: the timer must pass the popup time";
    EXPECT_EQ(gui->GetToolTipControlID(), -1);
    frames(2);
    ASSERT_EQ(gui->GetToolTipControlID(), tip->GetID());
    EXPECT_EQ(gui->GetToolTipOwnerID(), owner->GetID());
    EXPECT_EQ(tip->GetVisible(), 1);
    EXPECT_EQ(tip->GetToolTipOwner(), owner->GetID());
    EXPECT_EQ(owner->GetToolTipOwner(), -1);
    EXPECT_LT(tip->GetOpacity(), 0.2f) << "it starts to fade in";
    // Placed at the mouse (relative to the owner) plus the owner's place and the offset.
    EXPECT_EQ(tip->GetPositionX(), 155);
    EXPECT_EQ(tip->GetPositionY(), 155);
    // The last root now: it draws on top.
    EXPECT_EQ(gui->GetRootControls().back(), tip);
    frames(restFor(0.3f));
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 1.0f);

    // Open, it stays as the mouse moves inside the area, and follows it.
    pointAt(160, 170);
    EXPECT_EQ(tip->GetVisible(), 1);
    EXPECT_EQ(tip->GetPositionX(), 165);
    EXPECT_EQ(tip->GetPositionY(), 175);

    // Over another owner: the first is hidden at once, the second comes
    // after its own (zero) rest.
    pointAt(450, 150);
    EXPECT_EQ(tip->GetVisible(), 0);
    EXPECT_EQ(gui->GetToolTipControlID(), -1);
    frame();
    EXPECT_EQ(otherTip->GetVisible(), 1);
    EXPECT_EQ(otherTip->GetPositionX(), 400) << "relative to the control";
    EXPECT_EQ(otherTip->GetPositionY(), 100);
    // Empty space hides it.
    pointAt(800, 800);
    EXPECT_EQ(otherTip->GetVisible(), 0);
    EXPECT_EQ(gui->GetToolTipControlID(), -1);
}

TEST_F(ToolTipTest, RecordsRestRestartAndArePushedInsideTheScreen) {
    const MRectangle area(10, 10, 20, 20);
    owner->AddToolTip(tip->GetID(), &area, nullptr, MBaseControl::TOOLTIP_POSITION_ABSOLUTE, 0.5f);
    MToolTip* t = owner->GetToolTips().front();
    EXPECT_EQ(t->useOwnerArea, 0);
    const MPoint inside(115, 115), elsewhere(118, 118), outside(150, 150);
    // A move inside before it opens restarts the wait.
    EXPECT_EQ(owner->GetToolTip(inside, 0.3f), -1);
    EXPECT_EQ(owner->GetToolTip(inside, 0.3f), -1);
    EXPECT_EQ(owner->GetToolTip(elsewhere, 0.3f), -1);
    EXPECT_EQ(t->timer, 0.0f);
    EXPECT_EQ(owner->GetToolTip(elsewhere, 0.3f), -1);
    EXPECT_EQ(owner->GetToolTip(elsewhere, 0.3f), tip->GetID());
    // Open: moves inside keep it, leaving the area ends it.
    EXPECT_EQ(owner->GetToolTip(inside, 0.0f), tip->GetID());
    EXPECT_EQ(owner->GetToolTip(outside, 0.0f), -1);
    EXPECT_EQ(owner->GetToolTip(inside, 0.1f), -1);

    // Placement kinds: negative becomes 0; past the right or bottom edge
    // the tooltip is pushed back inside.
    struct Case {
        MBaseControl::ToolTipPos kind;
        MRectangle ownerRect;
        MPoint offset, point, expect;
    };
    const Case cases[] = {
        {MBaseControl::TOOLTIP_POSITION_ABSOLUTE, MRectangle(100, 100, 100, 100), MPoint(-50, 30),
         MPoint(150, 150), MPoint(0, 30)},
        {MBaseControl::TOOLTIP_POSITION_REL_MOUSE, MRectangle(1200, 100, 80, 80), MPoint(5, 5),
         MPoint(1270, 150), MPoint(1230, 155)},
        {MBaseControl::TOOLTIP_POSITION_REL_CONTROL, MRectangle(100, 1000, 80, 24), MPoint(0, 10),
         MPoint(120, 1010), MPoint(100, 1004)},
        {(MBaseControl::ToolTipPos)7, MRectangle(300, 300, 80, 80), MPoint(9, 9), MPoint(310, 310),
         MPoint(0, 0)},
    };
    for (const Case& c : cases) {
        owner->ClearToolTips();
        owner->SetDimension(c.ownerRect);
        owner->AddToolTip(tip->GetID(), nullptr, &c.offset, c.kind, 0.0f);
        owner->GetToolTip(c.point, 0.0f);
        ASSERT_EQ(owner->GetToolTip(c.point, 0.1f), tip->GetID()) << c.kind;
        EXPECT_EQ(tip->GetPositionX(), c.expect.x) << c.kind;
        EXPECT_EQ(tip->GetPositionY(), c.expect.y) << c.kind;
    }
}

TEST_F(ToolTipTest, ChildrenAskTheirParentAndTheFirstAnswerWins) {
    Probe* child = probe("child", owner, 10, 10, 30, 30);
    owner->AddToolTip(tip->GetID(), nullptr, nullptr, MBaseControl::TOOLTIP_POSITION_ABSOLUTE, 0.0f);
    const MPoint p(115, 115);
    child->GetToolTip(p, 0.0f);
    EXPECT_EQ(child->GetToolTip(p, 0.1f), tip->GetID());
    child->AddToolTip(otherTip->GetID(), nullptr, nullptr, MBaseControl::TOOLTIP_POSITION_ABSOLUTE, 0.0f);
    child->GetToolTip(p, 0.0f);
    EXPECT_EQ(child->GetToolTip(p, 0.1f), otherTip->GetID());
    EXPECT_EQ(tip->GetToolTip(MPoint(5, 5), 0.1f), -1) << "a root without records";
}

TEST_F(ToolTipTest, ATooltipIdThatNamesNoControlIsNeverTouched) {
    owner->AddToolTip(987654, nullptr, nullptr, MBaseControl::TOOLTIP_POSITION_ABSOLUTE, 0.0f);
    pointAt(150, 150);
    frames(3);
    EXPECT_EQ(gui->GetToolTipControlID(), 987654);
    pointAt(800, 800);
    EXPECT_EQ(gui->GetToolTipControlID(), -1);

    // A tooltip removed while it shows.
    owner->ClearToolTips();
    owner->AddToolTip(tip->GetID(), nullptr, nullptr, MBaseControl::TOOLTIP_POSITION_ABSOLUTE, 0.0f);
    pointAt(150, 150);
    frames(2);
    ASSERT_EQ(gui->GetToolTipControlID(), tip->GetID());
    gui->RemoveControl(tip->GetID());
    gui->CollectGarbage();
    frames(2);
    pointAt(800, 800);
    EXPECT_EQ(gui->GetToolTipControlID(), -1);
}

} // namespace routing
