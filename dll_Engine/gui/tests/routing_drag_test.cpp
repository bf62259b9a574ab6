#include "RoutingFixture.h"

namespace routing {

namespace {

// A press starts a drag as a drag-and-drop button does: the left one alone,
// the right one with its group.
void startDrag(Probe* self, CONTROL_EVENTS e, const MPoint* p) {
    if (e == CONTROL_EVENT_LEFT_DOWN)
        MGUIInterface::Instance()->StartDragControl(self, p, 0);
    else if (e == CONTROL_EVENT_RIGHT_DOWN)
        MGUIInterface::Instance()->StartDragControl(self, p, 1);
}

} // namespace

class DragTest : public RoutingTest {
protected:
    void SetUp() override {
        RoutingTest::SetUp();
        dragged = probe("d", nullptr, 100, 100, 50, 50);
        dragged->onEvent = startDrag;
        target = probe("t", nullptr, 400, 100, 100, 100);
        pointAt(120, 120);
        take();
    }
    Probe* dragged = nullptr;
    Probe* target = nullptr;
};

TEST_F(DragTest, EndsAsAClickOrADropByTimeAndTarget) {
    struct Case {
        const char* name;
        int holdFrames;
        MPoint releaseAt;
        std::string end;
    };
    const Case cases[] = {
        {"short, over itself: a click", 10, MPoint(120, 120), "d:3"},
        {"long, over itself: a drop", 20, MPoint(120, 120), "d:drop@120,120"},
        {"short, over another: a drop", 2, MPoint(450, 150), "d:drop@450,150"},
        {"short, over nothing: a drop", 2, MPoint(700, 700), "d:drop@700,700"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(120, 120);
        take();
        frames(30);
        button(3, true);
        EXPECT_TRUE(gui->IsDraging());
        // No move, enter or leave reaches anyone meanwhile.
        dragged->logMoves = target->logMoves = true;
        for (int i = 0; i < c.holdFrames; ++i)
            pointAt(c.releaseAt.x, c.releaseAt.y);
        dragged->logMoves = target->logMoves = false;
        EXPECT_EQ(take(), Log{"d:1"}) << "only the press";
        button(3, false);
        // After the end the frame's move reaches the controls again.
        Log got = take();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], c.end);
        EXPECT_FALSE(gui->IsDraging());
        EXPECT_EQ(gui->GetPressedControl(), dragged) << "the drag end leaves the capture set";
    }
}

TEST_F(DragTest, DragsItemsFromTheirGrabPointAndDropsTheGroup) {
    Probe* second = probe("e", nullptr, 200, 100, 50, 50);
    Probe* stranger = probe("f", nullptr, 300, 100, 50, 50);
    dragged->SetGroupID(5);
    second->SetGroupID(5);
    stranger->SetGroupID(6);
    pointAt(120, 130);
    take();
    button(4, true);
    ASSERT_EQ(gui->m_DragItems.size(), 2u) << "its group, not the stranger";
    const MDragItem* item = gui->m_DragItems[0];
    EXPECT_EQ(item->control, dragged);
    EXPECT_EQ(item->startPosition.x, 100);
    EXPECT_EQ(item->grabOffset.x, 20);
    EXPECT_EQ(item->grabOffset.y, 30);
    EXPECT_EQ(item->clickEvent, CONTROL_EVENT_RIGHT_CLICK);
    pointAt(450, 150);
    EXPECT_EQ(gui->m_DragItems[1]->currentPosition.x, 450);
    EXPECT_GT(gui->m_DragItems[1]->elapsed, 0.0f);
    pointAt(120, 130);
    button(4, false);
    // d ends over itself as its click; e, dropped over d, drops.
    EXPECT_EQ(take(), (Log{"d:6", "d:8", "e:drop@120,130"}));

    // A single left drag of a grouped control takes it alone.
    frames(30);
    button(3, true);
    EXPECT_EQ(gui->m_DragItems.size(), 1u);
    button(3, false);
    EXPECT_EQ(take(), (Log{"d:1", "d:3"}));
    // The group drag's click pairs into a double click like any other.
    button(3, true);
    button(3, false);
    EXPECT_EQ(take(), (Log{"d:1", "d:4"}));
}

TEST_F(DragTest, AControlDeletedDuringTheDragLeavesIt) {
    Probe* second = probe("e", nullptr, 200, 100, 50, 50);
    dragged->SetGroupID(5);
    second->SetGroupID(5);
    button(4, true);
    ASSERT_EQ(gui->m_DragItems.size(), 2u);
    delete second;
    EXPECT_EQ(gui->m_DragItems.size(), 1u);
    button(4, false);
    EXPECT_FALSE(gui->IsDraging());
}

} // namespace routing
