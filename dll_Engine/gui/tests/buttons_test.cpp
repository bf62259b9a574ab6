// Buttons, images, labels, check boxes and the inert combo box: their input
// tables, sticky and checked states, hand-built buttons and drawing.
#include "ControlsFixture.h"

#include "gui/MCheckBox.h"
#include "gui/MComboBox.h"
#include "gui/MImage.h"
#include "gui/MLabel.h"

#include <type_traits>

namespace guitest {

namespace {

// Every row of the tables below keeps N set and adds the other bits to it, so a pressed button is
// N | LP rather than LP alone.
const unsigned N = BIT_CONTROL_STATE_NORMAL, OVER = BIT_CONTROL_STATE_OVER, LP = BIT_CONTROL_STATE_LPRESSED,
               RP = BIT_CONTROL_STATE_RPRESSED, DRAG = BIT_CONTROL_STATE_DRAG;

// One table step: the state a control is forced into, the event sent, and what must hold
// afterwards. A skin of -1 means the event must leave the skin as it was, and raised lists the
// event numbers the handlers receive, in order.
struct Row {
    const char* what;
    unsigned before;
    CONTROL_EVENTS event;
    bool inside;
    unsigned modifiers;
    std::vector<int> extraHandlers;
    unsigned after;
    int skin;
    std::vector<int> raised;
};

} // namespace

// Each row runs on a fresh button, so rows can be added or reordered freely. The pressed rows show
// that moving in or out under LP changes neither state nor skin, while under RP a move out still
// ends the hover and raises 13.
TEST_F(ControlsTest, TheButtonsInputTable) {
    // The skin states the rows expect: 1 for hover, 2 for pressed and 0 for normal. A right press
    // changes the state bits but not the skin.
    const int I = 1, P = 2, NS = 0;
    const std::vector<Row> rows = {
        {"press from hover", N | OVER, CONTROL_EVENT_LEFT_DOWN, true, 0, {}, N | LP, P, {1}},
        {"release outside", N | LP, CONTROL_EVENT_LEFT_UP_OUTSIDE, false, 0, {}, N, NS, {2}},
        {"click", N | LP, CONTROL_EVENT_CLICK, true, 0, {}, N, NS, {3}},
        {"shift click, plain handler only", N | LP, CONTROL_EVENT_CLICK, true, SHIFT, {}, N, NS, {3}},
        {"shift click", N | LP, CONTROL_EVENT_CLICK, true, SHIFT, {51, 48}, N, NS, {51}},
        {"ctrl click", N | LP, CONTROL_EVENT_CLICK, true, CTRL, {51, 48}, N, NS, {48}},
        {"double click", N | LP, CONTROL_EVENT_DOUBLE_CLICK, true, 0, {}, N, NS, {4}},
        {"right press", N | OVER, CONTROL_EVENT_RIGHT_DOWN, true, 0, {}, N | RP, -1, {6}},
        {"right release outside", N | RP, CONTROL_EVENT_RIGHT_UP_OUTSIDE, false, 0, {}, N, -1, {7}},
        {"right click", N | RP, CONTROL_EVENT_RIGHT_CLICK, true, 0, {}, N, -1, {8}},
        {"right double click", N | RP, CONTROL_EVENT_RIGHT_DOUBLE_CLICK, true, 0, {9}, N | RP, -1, {}},
        {"enter", N, CONTROL_EVENT_MOUSE_ENTER, true, 0, {}, N | OVER, I, {12}},
        {"enter at a point outside", N, CONTROL_EVENT_MOUSE_ENTER, false, 0, {}, N, -1, {}},
        {"leave", N | OVER, CONTROL_EVENT_MOUSE_LEAVE, false, 0, {}, N, NS, {13}},
        {"move in", N, CONTROL_EVENT_MOUSE_MOVE, true, 0, {}, N | OVER, I, {12}},
        {"move out", N | OVER, CONTROL_EVENT_MOUSE_MOVE, false, 0, {}, N, NS, {13}},
        {"move in while pressed", N | LP, CONTROL_EVENT_MOUSE_MOVE, true, 0, {}, N | LP, -1, {}},
        {"move out while pressed",
         N | LP | OVER,
         CONTROL_EVENT_MOUSE_MOVE,
         false,
         0,
         {},
         N | LP | OVER,
         -1,
         {}},
        {"move out while right-pressed",
         N | RP | OVER,
         CONTROL_EVENT_MOUSE_MOVE,
         false,
         0,
         {},
         N | RP,
         NS,
         {13}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The Open wrapper is used where a row has to force a state through setState instead of
        // reaching it by earlier events.
        auto* b = place(new Open<MButton>(kind(3, 100, 100, 50, 20)));
        // 9, 48 and 51 are left out on purpose. Without 51 a shift click falls back to the plain
        // 3, and a row that needs one of them adds it through extraHandlers.
        handle(b, {1, 2, 3, 4, 6, 7, 8, 11, 12, 13});
        handle(b, {});
        for (int e : r.extraHandlers)
            handle(b, {e});
        b->setState(r.before);
        // 5 is none of the skin states a row can expect (0, 1 or 2), so a skin the event did not
        // touch can be told from one it set to normal.
        b->GetSkin()->SetState(5);
        // The modifiers are read while the event is handled, so they must be set before it and
        // cleared again before the next row.
        gui->SetShiftCtrlState(r.modifiers);
        // The button covers 100 to 150 across and 100 to 120 down, so (110, 110) hits it and (10,
        // 10) misses.
        const MPoint p = r.inside ? pt(110, 110) : pt(10, 10);
        b->HandleEvent(r.event, &p);
        EXPECT_EQ(b->GetState(), r.after);
        EXPECT_EQ(b->GetSkin()->GetState(), r.skin < 0 ? 5 : r.skin);
        // raised() gives what was raised since it was last read; the check box loop further down
        // relies on this by expecting the same pair after each click.
        EXPECT_EQ(raised(), r.raised);
        gui->SetShiftCtrlState(0);
        // Removing and then collecting at once leaves no button at this place to disturb the next
        // row.
        gui->RemoveControl(b->GetID());
        gui->CollectGarbage();
    }
}

// The sticky state is kept apart from the state bits: each press and click pair flips it, 0 to 1
// and back to 0, and the skin follows it instead of the mouse.
TEST_F(ControlsTest, AStickyButtonTogglesItsPressedLook) {
    MControlDescription* d = kind(3, 0, 0, 50, 20);
    d->m_Sticky = 1;
    MButton* b = created<MButton>(d);
    const MPoint in = pt(5, 5), out = pt(500, 500);
    b->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &in);
    b->HandleEvent(CONTROL_EVENT_CLICK, &in);
    EXPECT_EQ(b->GetStickyState(), 1);
    EXPECT_EQ(b->GetSkin()->GetState(), CONTROL_STATE_PRESSED);
    // The mouse leaving keeps it pressed; entering shows no hover.
    b->HandleEvent(CONTROL_EVENT_MOUSE_LEAVE, &out);
    // On a plain button this event would set the hover skin, as the "enter" row of the table
    // shows; the sticky state takes precedence.
    b->HandleEvent(CONTROL_EVENT_MOUSE_ENTER, &in);
    EXPECT_EQ(b->GetSkin()->GetState(), CONTROL_STATE_PRESSED);
    // The second pair releases the button. The mouse is still inside, yet the skin goes to normal
    // and not to hover.
    b->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &in);
    b->HandleEvent(CONTROL_EVENT_CLICK, &in);
    EXPECT_EQ(b->GetStickyState(), 0);
    EXPECT_EQ(b->GetSkin()->GetState(), CONTROL_STATE_NORMAL);
    // The setter, and a plain button ignoring it.
    gui->SetStickyState(b->GetID(), 1);
    EXPECT_EQ(gui->GetStickyState(b->GetID()), 1);
    MButton* plain = created<MButton>(kind(3, 0, 0, 50, 20));
    plain->SetStickyState(1);
    EXPECT_EQ(plain->GetStickyState(), 0);
}

// Drag type 3 moves the button itself after a left press, while type 4 starts a drag on a right
// press that the whole interface knows of through IsDraging.
TEST_F(ControlsTest, ButtonsStartDragsByTheirDragType) {
    MControlDescription* d = kind(3, 100, 100, 50, 20);
    d->m_DragType = 3;
    MButton* b = created<MButton>(d);
    const MPoint grab = pt(110, 105);
    b->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &grab);
    EXPECT_TRUE(b->IsState(DRAG));
    const MPoint to = pt(210, 305);
    b->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &to);
    // The grab point stays under the mouse. It was taken 10 right of and 5 below the corner (100,
    // 100), so a mouse at (210, 305) puts the corner at (200, 300).
    EXPECT_EQ(b->GetPosition(), MPoint(200, 300));

    MControlDescription* d4 = kind(3, 0, 0, 50, 20);
    d4->m_DragType = 4;
    MButton* item = created<MButton>(d4);
    const MPoint p = pt(5, 5);
    item->HandleEvent(CONTROL_EVENT_RIGHT_DOWN, &p);
    EXPECT_TRUE(gui->IsDraging());
    EXPECT_TRUE(item->IsState(DRAG));
    // The drag is held by the interface and not just by the button, so it is ended here before the
    // test leaves.
    gui->ClearDragControls();
}

TEST_F(ControlsTest, AHandBuiltButtonWithoutSkinDrawsOnlyItsCaptionAndChildren) {
    MColor red(1, 0, 0, 1);
    MRectangle r(10, 20, 100, 30);
    ResourceHandle<Font> font = FontManager::manager->create("fixed");
    // The null last argument is what makes this a button without a skin.
    MButton b(MString("OK"), font, 10.0f, &red, &r, nullptr);
    EXPECT_EQ(b.HasNoSkin(), 1);
    EXPECT_EQ(b.GetVisible(), 1);
    EXPECT_EQ(b.GetEnable(), 1);
    EXPECT_EQ(b.CanHaveFocus(), 0);
    EXPECT_EQ(b.GetType(), 3);
    EXPECT_STREQ(b.GetText().GetString(), "OK");
    // Not registered under its id, nor in any list.
    EXPECT_EQ(gui->GetControl(b.GetID()), nullptr);
    EXPECT_TRUE(gui->GetRootControls().empty());
    // A texture handed over after construction must not bring the skin back: the draw below still
    // records no quad.
    giveSkin(&b, "skin");
    RecordingPass pass;
    b.Draw();
    EXPECT_TRUE(sink.of("quad").empty());
    ASSERT_EQ(sink.of("text").size(), 1u);
    EXPECT_EQ(sink.of("text")[0].text, "OK");
    // Red has no green part, so a zero here shows that the given colour was used and not a white
    // default.
    EXPECT_FLOAT_EQ(sink.of("text")[0].color[1], 0.0f);

    // With a skin the copy draws it, and the caption over it.
    MGraphicElement skin = skinOf("given");
    MButton skinned(MString("Go"), font, 10.0f, &red, &r, &skin);
    EXPECT_EQ(skinned.HasNoSkin(), 0);
    // The sink keeps adding up, so it is emptied to count the second button's operations alone.
    sink.ops.clear();
    skinned.Draw();
    EXPECT_EQ(sink.of("quad").size(), 1u);
    EXPECT_EQ(sink.of("text").size(), 1u);
}

// A member-wise copy would share the description and the children.
static_assert(!std::is_copy_constructible<MButton>::value && !std::is_copy_assignable<MButton>::value,
              "buttons copy only through the copy-from-control constructor");

TEST_F(ControlsTest, ACopyFromAButtonTakesANewIdItsFlagsAndStickyState) {
    MControlDescription* d = kind(3, 0, 0, 50, 20);
    d->m_Sticky = 1;
    MButton* b = created<MButton>(d);
    // The handler and the sticky state are set before the copy is made, since the copy takes them
    // over at that moment.
    handle(b, {3});
    b->SetStickyState(1);
    MButton* copy = place(new MButton(b));
    EXPECT_NE(copy->GetID(), b->GetID());
    EXPECT_EQ(gui->GetControl(copy->GetID()), copy);
    EXPECT_EQ(copy->GetStickyState(), 1);
    EXPECT_EQ(copy->GetEventFunction(3), b->GetEventFunction(3));
    // Each owns its description: removing one leaves the other whole.
    gui->RemoveControl(b->GetID());
    gui->CollectGarbage();
    // Read after the source is gone: a shared description would be dangling or emptied here.
    EXPECT_EQ(copy->GetDimension().GetWidth(), 50);
    const MPoint p = pt(5, 5);
    // The copied handler fires on the copy, although handle was never called for it.
    copy->HandleEvent(CONTROL_EVENT_CLICK, &p);
    EXPECT_EQ(raised(), std::vector<int>{3});
    // The added drag-point slot tests the button itself.
    MPoint q(5, 5);
    // q is not const, so the call picks the overload taking MPoint*, which answers for the
    // button's rectangle.
    EXPECT_EQ(copy->ContainsDragPoint(&q), 1);
    // The same point through a const pointer reaches the other overload, which answers 0. A const
    // added to or dropped from an argument therefore changes the result without a compile error.
    EXPECT_EQ(static_cast<MBaseControl*>(copy)->ContainsDragPoint(static_cast<const MPoint*>(&q)), 0);
}

// The overlay needs both a fraction above zero and the three key numbers; the test takes away one
// condition at a time.
TEST_F(ControlsTest, TheCoolDownOverlayDrawsOnlyForItsKeys) {
    MButton* b = created<MButton>(kind(3, 0, 0, 50, 20));
    giveSkin(b, "cd");
    b->SetDrawData(0.5f, 3);
    RecordingPass pass;
    b->Draw();
    // The quads of the bare button are counted rather than assumed, so the later checks hold
    // however many the skin takes.
    const size_t plain = sink.of("quad").size();
    b->SetControlKey(1057755, 565486, 522364);
    sink.ops.clear();
    b->Draw();
    // Exactly one quad more, and it is the last one, so the overlay lies on top of the skin.
    ASSERT_EQ(sink.of("quad").size(), plain + 1);
    const Op& overlay = sink.of("quad").back();
    // 0.87890625 is 225/256.
    EXPECT_FLOAT_EQ(overlay.color[1], 0.87890625f);
    EXPECT_FLOAT_EQ(overlay.color[3], 0.2f);
    // The keys stay set here; the zero fraction alone has to remove the overlay.
    b->SetDrawData(0.0f, 3);
    sink.ops.clear();
    b->Draw();
    EXPECT_EQ(sink.of("quad").size(), plain);
}

// Images differ from buttons in the table: they take no hover state, a modifier redirects a
// release outside (shift to 50, ctrl to 47), and a right double click raises 9 or falls back to 8.
TEST_F(ControlsTest, TheImagesInputTable) {
    struct ImageRow {
        const char* what;
        unsigned before;
        CONTROL_EVENTS event;
        unsigned modifiers;
        std::vector<int> handlers;
        unsigned after;
        std::vector<int> raised;
    };
    // The click row starts with DRAG set as well, to show that a click ends the drag state
    // together with the press.
    const std::vector<ImageRow> rows = {
        {"press", N, CONTROL_EVENT_LEFT_DOWN, 0, {1}, N | LP, {1}},
        {"release outside", N | LP, CONTROL_EVENT_LEFT_UP_OUTSIDE, 0, {2, 47, 50}, N, {2}},
        {"shift release outside", N | LP, CONTROL_EVENT_LEFT_UP_OUTSIDE, SHIFT, {2, 47, 50}, N, {50}},
        {"ctrl release outside", N | LP, CONTROL_EVENT_LEFT_UP_OUTSIDE, CTRL, {2, 47, 50}, N, {47}},
        {"click", N | LP | DRAG, CONTROL_EVENT_CLICK, 0, {3}, N, {3}},
        {"double click", N | LP, CONTROL_EVENT_DOUBLE_CLICK, 0, {4}, N, {4}},
        {"right press", N, CONTROL_EVENT_RIGHT_DOWN, 0, {6}, N | RP, {6}},
        {"right release outside", N | RP, CONTROL_EVENT_RIGHT_UP_OUTSIDE, 0, {7}, N, {7}},
        {"right click", N | RP, CONTROL_EVENT_RIGHT_CLICK, 0, {8}, N, {8}},
        {"right double click", N | RP, CONTROL_EVENT_RIGHT_DOUBLE_CLICK, 0, {9}, N, {9}},
        {"right double click, its fallback", N | RP, CONTROL_EVENT_RIGHT_DOUBLE_CLICK, 0, {8}, N, {8}},
        {"move", N, CONTROL_EVENT_MOUSE_MOVE, 0, {11}, N, {11}},
        {"no hover look", N, CONTROL_EVENT_MOUSE_ENTER, 0, {12, 13}, N, {}},
    };
    for (const ImageRow& r : rows) {
        SCOPED_TRACE(r.what);
        auto* c = place(new Open<MImage>(kind(1, 0, 0, 50, 50)));
        handle(c, {});
        // Each image gets just the handlers of its row, or the fallback from 9 to 8 could not be
        // seen.
        for (int e : r.handlers)
            handle(c, {e});
        c->setState(r.before);
        gui->SetShiftCtrlState(r.modifiers);
        // The point lies inside the image even in the "release outside" rows: the event and not
        // the point decides.
        const MPoint p = pt(5, 5);
        c->HandleEvent(r.event, &p);
        EXPECT_EQ(c->GetState(), r.after);
        EXPECT_EQ(raised(), r.raised);
        gui->SetShiftCtrlState(0);
        gui->RemoveControl(c->GetID());
        gui->CollectGarbage();
    }
    // An unhandled move bubbles to the parent.
    MBaseControl* parent = created<MImage>(kind(1, 0, 0, 300, 300));
    // The child has no handler for 11, and (15, 15) lies in both images, so the parent's handler
    // is the one that can answer.
    MBaseControl* child = created<MImage>(kind(1, 10, 10, 50, 50, parent->GetID()));
    handle(parent, {11});
    const MPoint p = pt(15, 15);
    child->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &p);
    EXPECT_EQ(raised(), std::vector<int>{11});
    // A draggable image comes to the front on a press.
    MControlDescription* d = kind(1, 400, 0, 50, 50);
    d->m_DragType = 3;
    MBaseControl* dragged = created<MImage>(d);
    // Created after the draggable image, so that one is not already last among the roots before
    // the press.
    created<MImage>(kind(1, 0, 400, 50, 50));
    const MPoint q = pt(410, 10);
    dragged->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &q);
    // The last root is the front one.
    EXPECT_EQ(gui->GetRootControls().back(), dragged);
    MPoint in(410, 10);
    EXPECT_EQ(dragged->ContainsDragPoint(&in), 1);
}

// The frame at (100, 200) offsets the child's (20, 10) to (120, 210), and the child's size of 200
// by 50 takes it to (320, 260).
TEST_F(ControlsTest, AClippingImageScissorsToItsRectangleInWindowPixels) {
    // The window is half the GUI space of 1280 by 1024 each way, so lengths are halved: 120
    // becomes 60, 200 becomes 100 and 50 becomes 25.
    sink.windowWidth = 640;
    sink.windowHeight = 512;
    MBaseControl* frame = created<MImage>(kind(1, 100, 200, 300, 100));
    MControlDescription* d = kind(1, 20, 10, 200, 50, frame->GetID());
    d->m_Clipping = 1;
    MBaseControl* clip = created<MImage>(d);
    giveSkin(clip, "c");
    RecordingPass pass;
    clip->Draw();
    ASSERT_EQ(sink.of("scissor").size(), 1u);
    const Op s = sink.of("scissor")[0];
    // (120, 210)-(320, 260) in GUI space, rows counted up in the window.
    EXPECT_EQ(s.box[0], 60);
    // The box is given by its lower edge. GUI row 260 is 130 pixels from the top, hence 382 from
    // the bottom.
    EXPECT_EQ(s.box[1], 512 - 130);
    EXPECT_EQ(s.box[2], 100);
    EXPECT_EQ(s.box[3], 25);
    // Clipping has to be the last thing undone, or it would cut off whatever is drawn next.
    EXPECT_EQ(sink.ops.back().kind, "scissorOff");
    // A transparent image draws no skin; its caption never draws.
    clip->GetControlDescription()->m_Transparent = 1;
    // The image is given a caption so that finding no text afterwards proves something.
    clip->SetText(MString("hidden"));
    sink.ops.clear();
    clip->Draw();
    EXPECT_TRUE(sink.of("quad").empty());
    EXPECT_TRUE(sink.of("text").empty());
}

TEST_F(ControlsTest, ALabelTakesTheTabFocusAndRaisesNothing) {
    MBaseControl* l = gui->CreateControl(kind(2, 0, 0, 400, 20));
    EXPECT_EQ(l->GetVisible(), 1);
    // Handlers are present for each event sent below, so the silence comes from the label and not
    // from a missing handler.
    handle(l, {1, 2, 3, 12, 13});
    const MPoint p = pt(5, 5);
    for (CONTROL_EVENTS e : {CONTROL_EVENT_LEFT_DOWN, CONTROL_EVENT_CLICK, CONTROL_EVENT_MOUSE_ENTER})
        l->HandleEvent(e, &p);
    // The events are not simply dropped: they still move the tab focus here.
    EXPECT_EQ(gui->GetTabFocusControl(), l);
    EXPECT_TRUE(raised().empty());
    l->SetText(MString("caption"));
    giveSkin(l, "l");
    RecordingPass pass;
    l->Draw();
    // The skin was given on purpose; a label ignores it and draws just its caption.
    EXPECT_TRUE(sink.of("quad").empty());
    EXPECT_EQ(sink.of("text").size(), 1u);
}

// Each list holds the checked state after successive clicks. With two states it runs 1, 0, 1; with
// three it alternates 3, 2, 3, 2 and clicking reaches neither 1 nor the starting 0 again.
TEST_F(ControlsTest, CheckBoxesCycleAndShowTheirGlyph) {
    struct Cycle {
        int threeState;
        std::vector<int> states;
    };
    for (const Cycle& c : {Cycle{0, {1, 0, 1}}, Cycle{1, {3, 2, 3, 2}}}) {
        SCOPED_TRACE(c.threeState);
        MControlDescription* d = kind(8, 0, 0, 20, 20);
        d->m_ThreeState = c.threeState;
        MCheckBox* box = created<MCheckBox>(d);
        handle(box, {3, 15});
        const MPoint p = pt(5, 5);
        for (int expected : c.states) {
            box->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &p);
            EXPECT_EQ(box->GetSkin()->GetState(), CONTROL_STATE_PRESSED);
            box->HandleEvent(CONTROL_EVENT_CLICK, &p);
            EXPECT_EQ(box->GetCheckedState(), expected);
            // After the click the mouse is still over the box, so state and skin return to hover
            // and not to normal.
            EXPECT_EQ(box->GetState(), N | OVER);
            EXPECT_EQ(box->GetSkin()->GetState(), CONTROL_STATE_OVER);
            // The click comes before the change. Reading the list also empties it, which is why
            // each pass expects the same pair.
            EXPECT_EQ(raised(), (std::vector<int>{3, 15}));
        }
    }
}

TEST_F(ControlsTest, CheckBoxModifierClicksReplaceTheClickAndChange) {
    MCheckBox* box = created<MCheckBox>(kind(8, 0, 0, 20, 20));
    handle(box, {3, 15, 48, 51});
    const MPoint p = pt(5, 5);
    // With both modifiers down both events come, shift's 51 before ctrl's 48. 3 and 15 stay silent
    // although they have handlers, yet the box is still toggled.
    gui->SetShiftCtrlState(SHIFT | CTRL);
    box->HandleEvent(CONTROL_EVENT_CLICK, &p);
    EXPECT_EQ(box->GetCheckedState(), 1);
    EXPECT_EQ(raised(), (std::vector<int>{51, 48}));
    gui->SetShiftCtrlState(0);
    // The setter raises 15 only on a change and with notify.
    box->SetCheckedState(1, 1);
    box->SetCheckedState(0, 0);
    // Of the three calls this one alone raises 15: the first set 1 on a box already at 1, and the
    // second changed it to 0 without notify.
    box->SetCheckedState(1, 1);
    EXPECT_EQ(raised(), std::vector<int>{15});
    // Leaving and entering.
    handle(box, {12, 13});
    box->HandleEvent(CONTROL_EVENT_MOUSE_LEAVE, &p);
    EXPECT_EQ(box->GetSkin()->GetState(), CONTROL_STATE_NORMAL);
    box->HandleEvent(CONTROL_EVENT_MOUSE_ENTER, &p);
    EXPECT_EQ(raised(), (std::vector<int>{13, 12}));
}

TEST_F(ControlsTest, TheCheckGlyphDrawsWhiteWhenCheckedGreyAtThreeAndNotAtTwo) {
    MControlDescription* d = kind(8, 0, 0, 20, 20);
    d->m_ThreeState = 1;
    ResourceHandle<ITexture> skin = textures.make("box", 16, 16), glyph = textures.make("glyph", 16, 16);
    // The order matters: the first texture is the skin and the second the glyph, whose piece is
    // the first additional rectangle.
    d->m_Element.m_Textures = {skin, glyph};
    d->m_Element.m_Texture = skin;
    d->m_AdditionalRects.push_back(MRectangle(0, 0, 8, 8));
    d->m_Caption = MString("Sound");
    MCheckBox* box = created<MCheckBox>(d);
    // The caption beside the box counts as part of it.
    const MRectangle text = box->GetTextRect();
    MPoint beside(text.left + 1, text.top + 1);
    EXPECT_EQ(box->ContainsPoint(&beside), 1);
    RecordingPass pass;
    // The alpha is compared just where a glyph is expected, so it is an unused 0 in the rows with
    // one quad.
    struct Look {
        int state;
        size_t quads;
        float alpha;
    };
    for (const Look& l : {Look{0, 1, 0}, Look{1, 2, 1.0f}, Look{2, 1, 0}, Look{3, 2, 0.7f}}) {
        SCOPED_TRACE(l.state);
        // Set directly because clicks on a three-state box never give 1, and without notify
        // because no event is wanted.
        box->SetCheckedState(l.state, 0);
        sink.ops.clear();
        box->Draw();
        const std::vector<Op> quads = sink.of("quad");
        ASSERT_EQ(quads.size(), l.quads);
        if (l.quads == 2) {
            // The glyph first, under the skin.
            EXPECT_EQ(quads[0].texture, textures.get(glyph));
            EXPECT_FLOAT_EQ(quads[0].color[3], l.alpha);
        }
        // The caption is drawn in each state, whether the glyph shows or not.
        EXPECT_EQ(sink.of("text").size(), 1u);
    }
}

TEST_F(ControlsTest, TheComboBoxIsInert) {
    MControlDescription* d = kind(9, 0, 0, 100, 20);
    d->m_Caption = MString("combo");
    MBaseControl* c = gui->CreateControl(d);
    // Made visible so that being hidden cannot be why it ignores the mouse and draws nothing.
    c->SetVisible(1);
    handle(c, {1, 3, 12});
    MPoint p(5, 5);
    // (5, 5) lies within the 100 by 20 rectangle, and still the box denies the point, so the
    // search by point finds no control either.
    EXPECT_EQ(c->ContainsPoint(&p), 0);
    EXPECT_EQ(gui->GetControlAtPoint(&p, 0), nullptr);
    // The events are sent straight to the box, since the mouse could not reach it through the
    // interface.
    c->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &p);
    c->HandleEvent(CONTROL_EVENT_CLICK, &p);
    EXPECT_TRUE(raised().empty());
    giveSkin(c, "cb");
    RecordingPass pass;
    c->Draw();
    // Neither the skin nor the caption leaves a trace: the sink holds no operation of any kind.
    EXPECT_TRUE(sink.ops.empty());
    // A null argument has to be tolerated, and the selected index stays at -1.
    gui->UpdateComboBox(c->GetID(), nullptr);
    EXPECT_EQ(gui->GetSelectedItemIndex(c->GetID()), -1);
}

} // namespace guitest
