// The scroller: clamping, the thumb, dragging, the arrows, missing parts
// and repeated updates.
#include "ControlsFixture.h"

#include "gui/MScroller.h"

namespace guitest {

// Builds scrollers out of button templates and records the events they raise. The tests call the
// scroller directly and send it events by hand, without running frames.
class ScrollerTest : public ControlsTest {
protected:
    // Returns the id of a button template; scrollers take their parts by such ids.
    int button(int w, int h) { return keepTemplate(kind(3, 0, 0, w, h)); }
    // A vertical scroller at (x, y, 20, 100) (horizontal: 100 x 20) with
    // the template ids given.
    MScroller* scroller(int type, std::vector<int> ids, int dragType = 2, int count = 10, int parent = 0,
                        int propButton = 0, int x = 100, int y = 100) {
        // The ids go by position: the thumb first, then the two arrows, which only type 6 uses
        // here. A dragType of 2 makes the scroller vertical, and the tests pass 1 for a horizontal
        // one. The description must be complete before created() builds the scroller from it.
        MControlDescription* d =
            dragType == 2 ? kind(type, x, y, 20, 100, parent) : kind(type, x, y, 100, 20, parent);
        d->m_DragType = dragType;
        d->m_DragRange = count;
        d->m_PropButton = propButton;
        d->m_AdditionalIDs = ids;
        MScroller* s = created<MScroller>(d);
        // Lets raised() report event 15, the one the value tests count.
        handle(s, {15});
        return s;
    }
};

TEST_F(ScrollerTest, TheValueStaysInItsRange) {
    // The range must hold with and without a thumb, since it depends on the counts and not on any
    // part.
    for (bool withThumb : {true, false}) {
        SCOPED_TRACE(withThumb);
        raised();
        MScroller* s = scroller(5, withThumb ? std::vector<int>{button(20, 20)} : std::vector<int>{});
        EXPECT_EQ(s->GetItemsCount(), 10);
        EXPECT_EQ(s->GetItemsVisibleCount(), 1);
        s->SetItemsVisibleCount(4);
        struct Set {
            int v, got;
        };
        // The highest value is the count less the visible items, 10 - 4 = 6, so 99 becomes 6 and
        // -3 becomes 0.
        for (Set set : {Set{3, 3}, Set{99, 6}, Set{-3, 0}, Set{6, 6}}) {
            s->SetValue(set.v);
            EXPECT_EQ(s->GetValue(), set.got);
        }
        // More visible items than items leaves no range, so the value drops from 6 to 0 without a
        // call to SetValue.
        s->SetItemsVisibleCount(20);
        EXPECT_EQ(s->GetValue(), 0);
        s->SetItemsVisibleCount(4);
        // StepDown raises the value and StepUp lowers it, both clamped: 0 + 4 + 4 stops at 6, and
        // 6 - 10 stops at 0.
        s->StepDown(4);
        s->StepDown(4);
        EXPECT_EQ(s->GetValue(), 6);
        s->StepUp(10);
        EXPECT_EQ(s->GetValue(), 0);
        s->SetItemsCount(-5);
        EXPECT_EQ(s->GetItemsCount(), 0);
        // Setters and steps since the raised() at the top of the loop: 1 + 4 + 1 + 1 + 2 + 1 + 1 =
        // 11 calls. The total matches one event a call, even for calls that leave the value as it
        // was.
        EXPECT_EQ(raised().size(), 11u);
        // The script names.
        gui->SetScrollerItemsCount(s->GetID(), 12);
        gui->SetScrollerTopItem(s->GetID(), 50);
        // 12 items with 4 visible allow at most 8, so 50 is clamped just as through SetValue.
        EXPECT_EQ(gui->GetScrollerTopItem(s->GetID()), 8);
    }
}

TEST_F(ScrollerTest, TheThumbIsPlacedAndSizedByTheNumbers) {
    // The last argument sets m_PropButton, which makes the thumb's length follow the visible
    // share. With 0, as in the drag test, the thumb keeps the template's length.
    MScroller* s = scroller(5, {button(16, 20)}, 2, 10, 0, 1);
    s->SetItemsVisibleCount(4);
    // 100 x 4 / 10 units, centred on the track, at the top.
    EXPECT_EQ(s->GetThumb()->GetDimension().GetHeight(), 40);
    EXPECT_EQ(s->GetThumb()->GetDimension().left, 102);
    EXPECT_EQ(s->GetThumb()->GetPositionY(), 100);
    s->SetValue(3);
    // The thumb travels the track less its own length, 100 - 40 = 60 units for 6 values, so value
    // 3 puts it 30 units down.
    EXPECT_EQ(s->GetThumb()->GetPositionY(), 100 + 3 * 60 / 6);
    s->SetValue(6);
    EXPECT_EQ(s->GetThumb()->GetDimension().bottom, 200);
    // Never shorter than the template.
    MScroller* tall = scroller(5, {button(16, 60)}, 2, 10, 0, 1);
    tall->SetItemsVisibleCount(4);
    EXPECT_EQ(tall->GetThumb()->GetDimension().GetHeight(), 60);
    // A horizontal thumb keeps its width.
    MScroller* h = scroller(5, {button(30, 16)}, 1, 10, 0, 1);
    // By the visible share it would be 40 wide, but it stays at the template's 30.
    h->SetItemsVisibleCount(4);
    EXPECT_EQ(h->GetThumb()->GetDimension().GetWidth(), 30);
    EXPECT_EQ(h->GetThumb()->GetDimension().top, 102);
    h->SetValue(6);
    EXPECT_EQ(h->GetThumb()->GetDimension().right, 200);
    // Counts of tall lists: the products do not overflow.
    MScroller* big = scroller(5, {button(16, 4)}, 2, 2000000000, 0, 1);
    // 100 x 1500000000 is far beyond 32 bits, while the quotient by 2000000000 is just 75. The
    // highest value is 500000000, which must put the thumb exactly at the end of the track.
    big->SetItemsVisibleCount(1500000000);
    EXPECT_EQ(big->GetThumb()->GetDimension().GetHeight(), 75);
    big->SetValue(500000000);
    EXPECT_EQ(big->GetThumb()->GetDimension().bottom, 200);
}

TEST_F(ScrollerTest, DraggingTheThumbReachesBothEnds) {
    // The frame's offset separates the two coordinate systems: events carry screen points, while
    // the thumb's rectangle is relative to the frame.
    MBaseControl* frame = created<MImage>(kind(1, 200, 300, 400, 400));
    MScroller* s = scroller(5, {button(16, 20)}, 2, 10, frame->GetID(), 0, 10, 10);
    s->SetItemsVisibleCount(4);
    raised();
    // The thumb at (12, 10) in the frame: (212, 310) on the screen.
    const MPoint grab = pt(215, 315);
    s->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &grab);
    EXPECT_TRUE(s->IsState(BIT_CONTROL_STATE_DRAG));
    const MPoint below = pt(215, 900);
    s->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &below);
    EXPECT_EQ(s->GetValue(), 6);
    EXPECT_EQ(s->GetThumb()->GetDimension().bottom, 110);
    // The thumb stays 20 long and travels 80 units for 6 values, so 40 units below the grab point
    // is value 3. It is measured from the grab point, so the overshoot to 900 before it leaves no
    // error behind.
    const MPoint half = pt(215, 315 + 40);
    s->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &half);
    EXPECT_EQ(s->GetValue(), 3);
    const MPoint above = pt(215, 0);
    s->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &above);
    EXPECT_EQ(s->GetValue(), 0);
    EXPECT_EQ(s->GetThumb()->GetPositionY(), 10);
    // One event for each of the three moves; the press itself raises none.
    EXPECT_EQ(raised(), (std::vector<int>{15, 15, 15}));
    s->HandleEvent(CONTROL_EVENT_LEFT_UP_OUTSIDE, &above);
    EXPECT_FALSE(s->IsState(BIT_CONTROL_STATE_DRAG));
    // The same point gave 6 during the drag. Now the value must stay 0, since a release outside
    // the control ends the drag too.
    s->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &below);
    EXPECT_EQ(s->GetValue(), 0);
    // A press on the track outside the thumb does nothing.
    const MPoint track = pt(215, 395);
    s->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &track);
    EXPECT_FALSE(s->IsState(BIT_CONTROL_STATE_DRAG));
    EXPECT_EQ(s->GetValue(), 0);
    // Hit tests take the parts in the frame's coordinates.
    MPoint onThumb(215, 315);
    EXPECT_EQ(s->ContainsPoint(&onThumb), 1);
    // A press on the thumb moves it, yet the scroller offers no drag point there.
    EXPECT_EQ(s->ContainsDragPoint(&onThumb), 0);
}

TEST_F(ScrollerTest, TheArrowsStepTheValue) {
    MScroller* s = scroller(6, {button(16, 20), button(16, 16), button(16, 16)});
    ASSERT_NE(s->GetIncreaseButton(), nullptr);
    ASSERT_NE(s->GetDecreaseButton(), nullptr);
    s->SetItemsVisibleCount(4);
    // The track lies between the arrows: the increase button above it.
    EXPECT_EQ(s->GetTrackRect().top, 116);
    EXPECT_EQ(s->GetTrackRect().bottom, 184);
    EXPECT_EQ(s->GetIncreaseButton()->GetPositionY(), 100);
    EXPECT_EQ(s->GetDecreaseButton()->GetPositionY(), 184);
    EXPECT_EQ(s->GetThumb()->GetPositionY(), 116);
    const MPoint up = pt(110, 105), down = pt(110, 190);
    // A click on the upper arrow adds 1 and one on the lower arrow takes 1 away: 0, 1, 2, then 1.
    s->HandleEvent(CONTROL_EVENT_CLICK, &up);
    s->HandleEvent(CONTROL_EVENT_CLICK, &up);
    EXPECT_EQ(s->GetValue(), 2);
    s->HandleEvent(CONTROL_EVENT_CLICK, &down);
    EXPECT_EQ(s->GetValue(), 1);
    // Horizontal: the increase button to the left of the track.
    MScroller* h = scroller(6, {button(20, 16), button(16, 16), button(16, 16)}, 1);
    EXPECT_EQ(h->GetTrackRect().left, 116);
    EXPECT_EQ(h->GetIncreaseButton()->GetPositionX(), 100);
    EXPECT_EQ(h->GetDecreaseButton()->GetPositionX(), 184);
}

TEST_F(ScrollerTest, RepeatedUpdatesKeepTheTrack) {
    MScroller* s = scroller(6, {button(16, 20), button(16, 16), button(16, 16)});
    // The track must be worked out from the whole rectangle each time. If an update started from
    // the previous track, every call would cut another 16 units off both ends.
    for (int i = 0; i < 5; ++i)
        s->UpdateRect();
    s->SetText(MString("caption"));
    s->SetSize(20, 100);
    EXPECT_EQ(s->GetTrackRect().top, 116);
    EXPECT_EQ(s->GetTrackRect().bottom, 184);
    s->SetPosition(300, 50);
    // The top moved to 50 and the height is still 100, so the track runs from 50 + 16 to 150 - 16.
    EXPECT_EQ(s->GetTrackRect().top, 66);
    EXPECT_EQ(s->GetTrackRect().bottom, 134);
    EXPECT_EQ(s->GetIncreaseButton()->GetPositionY(), 50);
    EXPECT_EQ(s->GetDimension().GetHeight(), 100);
}

TEST_F(ScrollerTest, MissingPartsAreSkipped) {
    // Two ids on a type-6 scroller: no arrows, the track is the whole rectangle.
    MScroller* two = scroller(6, {button(16, 20), button(16, 16)});
    EXPECT_EQ(two->GetIncreaseButton(), nullptr);
    EXPECT_EQ(two->GetTrackRect().GetHeight(), 100);
    // An id naming no template: no thumb; the numbers work all the same.
    MScroller* none = scroller(6, {424242, button(16, 16), button(16, 16)});
    EXPECT_EQ(none->GetThumb(), nullptr);
    ASSERT_NE(none->GetIncreaseButton(), nullptr);
    none->SetItemsVisibleCount(4);
    none->SetValue(4);
    EXPECT_EQ(none->GetValue(), 4);
    const MPoint p = pt(110, 150);
    // Without a thumb there is nothing to grab, so the move that follows must not change the
    // value.
    none->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &p);
    none->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &p);
    EXPECT_EQ(none->GetValue(), 4);
    // One arrow missing: neither.
    MScroller* half = scroller(6, {button(16, 20), 424242, button(16, 16)});
    // The arrows come as a pair: the third id names a real template, but it is not used alone.
    EXPECT_EQ(half->GetIncreaseButton(), nullptr);
    EXPECT_EQ(half->GetDecreaseButton(), nullptr);
    // A bare scroller draws only its skin.
    MScroller* bare = scroller(5, {});
    giveSkin(bare, "track");
    RecordingPass pass;
    bare->Draw();
    EXPECT_EQ(sink.of("quad").size(), 1u);
    MPoint outside(150, 150);
    EXPECT_EQ(bare->ContainsPoint(&outside), 0);
}

TEST_F(ScrollerTest, AnInvisibleScrollerIgnoresEventsAndThePartsFollowItsVisibility) {
    MScroller* s = scroller(6, {button(16, 20), button(16, 16), button(16, 16)});
    EXPECT_EQ(s->GetThumb()->GetVisible(), 1);
    s->SetVisible(0);
    EXPECT_EQ(s->GetThumb()->GetVisible(), 0);
    EXPECT_EQ(s->GetIncreaseButton()->GetVisible(), 0);
    // This point lies on the increase button, so a visible scroller would step to 1.
    const MPoint up = pt(110, 105);
    s->HandleEvent(CONTROL_EVENT_CLICK, &up);
    EXPECT_EQ(s->GetValue(), 0);
    // Inside the scroller's rectangle, so the 0 can only come from its being hidden, and further
    // down from its being disabled.
    MPoint p(110, 150);
    EXPECT_EQ(s->ContainsPoint(&p), 0);
    s->SetVisible(1);
    s->HandleEvent(CONTROL_EVENT_MOUSE_ENTER, &p);
    EXPECT_EQ(s->GetSkin()->GetState(), CONTROL_STATE_OVER);
    // Disabled, it contains nothing.
    s->SetEnable(0);
    EXPECT_EQ(s->ContainsPoint(&p), 0);
}

} // namespace guitest
