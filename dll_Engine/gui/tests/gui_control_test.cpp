// The base control: hit tests, precise selection, dragging, opacity, sort
// keys, the display aspect and the drawing pass.
#include "InterfaceFixture.h"

#include "foundation/Config.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/memory/MemoryRenderer.h"
#include "gui/MGraphicElement.h"
#include "gui/MGuiKey.h"
#include "gui/MSelectionMask.h"

#include "GraphicsFixtures.h"
#include "SimFramework.h"

#include <algorithm>

namespace guitest {

namespace {

// By default disabled controls are found too; pass 1 to skip them.
MBaseControl* at(MGUIInterface* gui, int x, int y, int enabledOnly = 0) {
    MPoint p(x, y);
    return gui->GetControlAtPoint(&p, enabledOnly);
}

} // namespace

TEST_F(GuiTest, HitTestsFindTheTopmostVisibleControl) {
    // In screen units back covers 0 to 199, front 50 to 149 and child 60 to 79 on both axes. Each
    // probe point below is chosen from these ranges.
    MBaseControl* back = shown(0, 0, 0, 200, 200);
    MBaseControl* front = shown(0, 50, 50, 100, 100);
    MBaseControl* child = shown(front->GetID(), 10, 10, 20, 20);
    EXPECT_EQ(at(gui, 5, 5), back);
    EXPECT_EQ(at(gui, 55, 55), front);
    EXPECT_EQ(at(gui, 65, 65), child);
    // Half-open edges.
    EXPECT_EQ(at(gui, 149, 149), front);
    // Front ends at 50 + 100 = 150, which is already outside it, so the point falls through to
    // back.
    EXPECT_EQ(at(gui, 150, 150), back);
    EXPECT_EQ(at(gui, 200, 10), nullptr);
    // Invisible: the control and its subtree.
    front->SetVisibleNoChilds(0);
    EXPECT_EQ(at(gui, 65, 65), back);
    front->SetVisibleNoChilds(1);
    // Disabled: only for the enabled-only test.
    child->SetEnable(0);
    EXPECT_EQ(at(gui, 65, 65), child);
    // The enabled-only test skips the disabled child and gives the point to the parent behind it.
    // IsMouseOver below agrees with this variant, not with the plain one.
    EXPECT_EQ(at(gui, 65, 65, 1), front);
    EXPECT_FALSE(child->IsMouseOver(65, 65));
    EXPECT_TRUE(front->IsMouseOver(65, 65));
    // Pass-through: its children still take the mouse.
    child->SetEnable(1);
    front->GetControlDescription()->m_PassTrough = 1;
    EXPECT_EQ(at(gui, 55, 55), back);
    EXPECT_EQ(at(gui, 65, 65), child);
    // The shown tooltip never catches the mouse.
    gui->m_ToolTipControlID = child->GetID();
    // Front is still pass-through from the step above, so with the child ignored as well the point
    // goes down to back.
    EXPECT_EQ(at(gui, 65, 65), back);
    gui->m_ToolTipControlID = -1;
}

TEST_F(GuiTest, ClippingCutsChildrenOffOutsideTheParent) {
    MBaseControl* frame = shown(0, 100, 100, 50, 50);
    // The child starts at 100 + 40 = 140 and reaches 240, while the frame ends at 150. The point
    // at 170 is inside the child but outside the frame, and 145 is inside both.
    MBaseControl* wide = shown(frame->GetID(), 40, 0, 100, 10);
    EXPECT_EQ(at(gui, 170, 105), wide);
    frame->GetControlDescription()->m_Clipping = 1;
    EXPECT_EQ(at(gui, 170, 105), nullptr);
    EXPECT_EQ(at(gui, 145, 105), wide);
    EXPECT_EQ(wide->IsControlVisibleInParentFrame(), 1);
    // Moves the child to 600, 600 on screen, entirely outside the frame. Before this it overlapped
    // the frame by 10 units, which was enough to count as visible.
    wide->SetPosition(500, 500);
    EXPECT_EQ(wide->IsControlVisibleInParentFrame(), 0);
}

TEST_F(GuiTest, TheParentTranslationFollowsScrollOffsets) {
    MBaseControl* frame = shown(0, 100, 100, 50, 50);
    MBaseControl* inner = shown(frame->GetID(), 10, 10, 20, 20);
    // Scrolling shifts the children up: the origin they are placed from becomes 100 - 8 = 92, so
    // inner now starts at 102 instead of 110. That is why a point at y 105 hits it and lies 105 -
    // 92 = 13 below that origin.
    frame->SetScrollOffset(8);
    EXPECT_EQ(inner->CalculateParentTranslation(), MPoint(100, 92));
    EXPECT_EQ(at(gui, 115, 105), inner);
    EXPECT_EQ(inner->CalculateRelativePoint(MPoint(115, 105)), MPoint(15, 13));
}

// Provides texture files and a renderer, so that controls can take their hit area from a texture's
// alpha instead of their whole rectangle. Tests make such controls through masked() and place an
// ordinary control behind them where they need to see a miss.
class PreciseSelection : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A 4 x 2 image: top row alpha 0 255 0 255, bottom row all 255; BGRA.
        std::string pixels;
        // Four values per row, so only the first and third texels of the top row are transparent.
        const int alpha[8] = {0, 255, 0, 255, 255, 255, 255, 255};
        // Alpha is appended as a single char, which keeps the zero bytes that appending a C string
        // would drop.
        for (int a : alpha)
            pixels += std::string("\x10\x20\x30", 3) + (char)a;
        sim.tree().write("data/mask.dds", makeDds(4, 2, 1, {0x41, "", 32}, pixels));
        // A 4 x 4 DXT5 image is exactly one 16-byte block, so this is a complete file whose texels
        // are not stored one by one.
        sim.tree().write("data/packed.dds", makeDds(4, 4, 1, {0x4, "DXT5", 0}, std::string(16, '\xff')));
    }
    // The flag, texture and texture rectangle must be in the description before CreateControl,
    // because the tests read the resulting flag and mask from the new control without any further
    // step.
    MBaseControl* masked(const char* file, MRectangle textureRect, int w, int h) {
        MControlDescription* d = describe(1, 0, 0, 0, w, h);
        d->m_PreciseSelection = 1;
        d->m_Element.m_Textures.push_back(ITextureManager::manager->load(file, false, false));
        d->m_Element.m_TexRects.push_back(textureRect);
        MBaseControl* c = gui->CreateControl(d);
        c->SetVisible(1);
        return c;
    }
    SimFramework sim;
    MemoryRenderer renderer;
};

TEST_F(PreciseSelection, TransparentTexelsLetTheMouseThrough) {
    // Lies behind the masked control over the same area, so a miss shows up as this control and
    // not as an empty result.
    MBaseControl* below = shown(0, 0, 0, 400, 400);
    // Twice the texture's size: each texel covers 2 x 2 units.
    MBaseControl* c = masked("../data/mask.dds", MRectangle(0, 0, 4, 2), 8, 4);
    ASSERT_EQ(c->GetControlDescription()->m_PreciseSelection, 1);
    // One bit per texel, 4 x 2 = 8, regardless of the control's own size of 8 x 4 units.
    EXPECT_EQ(c->GetControlDescription()->m_SelectionMask.GetBitCount(), 8);
    // A point is halved to find its texel: (2, 0) falls on texel (1, 0) with alpha 255 and hits,
    // (5, 1) falls on (2, 0) with alpha 0 and misses, and (0, 2) reaches the opaque bottom row.
    struct Probe {
        int x, y;
        bool hit;
    } probes[] = {{0, 0, false}, {2, 0, true}, {5, 1, false}, {7, 1, true}, {0, 2, true}, {7, 3, true}};
    for (const Probe& p : probes)
        EXPECT_EQ(at(gui, p.x, p.y), p.hit ? c : below) << p.x << "," << p.y;
    // A sub-rectangle of the texture: its own texels only.
    MBaseControl* part = masked("../data/mask.dds", MRectangle(2, 0, 2, 1), 2, 1);
    // The rectangle takes the third and fourth texels of the top row, with alpha 0 and 255. The
    // left unit therefore misses and the right one hits.
    EXPECT_EQ(part->GetControlDescription()->m_SelectionMask.GetBitCount(), 2);
    MPoint left(0, 0), right(1, 0);
    EXPECT_EQ(part->ContainsPoint(&left), 0);
    EXPECT_EQ(part->ContainsPoint(&right), 1);
}

// Without a usable mask the control falls back to its plain rectangle: the flag reads 0 after
// creation and a point inside it hits.
TEST_F(PreciseSelection, IsSwitchedOffWhenNoMaskCanBeRead) {
    // In the first case 2 + 4 = 6 exceeds the image width of 4; in the second 1 + 2 = 3 exceeds
    // its height of 2. A rectangle that is partly outside is refused as a whole, not trimmed.
    struct Case {
        const char* file;
        MRectangle rect;
    } cases[] = {
        {"../data/mask.dds", MRectangle(2, 0, 4, 2)},   // past the right edge
        {"../data/mask.dds", MRectangle(0, 1, 4, 2)},   // past the bottom
        {"../data/mask.dds", MRectangle(-1, 0, 2, 2)},  // before the left
        {"../data/mask.dds", MRectangle()},             // empty
        {"../data/packed.dds", MRectangle(0, 0, 4, 4)}, // block-compressed
        {"../data/missing.dds", MRectangle(0, 0, 4, 4)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        MBaseControl* c = masked(k.file, k.rect, 8, 4);
        EXPECT_EQ(c->GetControlDescription()->m_PreciseSelection, 0);
        MPoint inside(1, 1);
        EXPECT_EQ(c->ContainsPoint(&inside), 1);
    }
}

TEST_F(PreciseSelection, AZeroSizeControlContainsNothing) {
    // Points are scaled from control size to texture size, and with no width or height there is
    // nothing to scale by. The answer must be 0 even though the mask itself is valid; the second
    // check covers a zero height alone.
    MBaseControl* c = masked("../data/mask.dds", MRectangle(0, 0, 4, 2), 0, 0);
    MPoint origin(0, 0);
    EXPECT_EQ(c->ContainsPoint(&origin), 0);
    c->SetSize(8, 0);
    EXPECT_EQ(c->ContainsPoint(&origin), 0);
}

TEST(SelectionMask, ReadsTheAlphaOfEveryEightBitFormat) {
    // alphaAt is the byte offset of alpha within a pixel, or -1 for formats that carry none; those
    // must come out fully selectable. For the format that is not usable the value has no effect on
    // the outcome.
    struct Case {
        int format, bytes;
        bool usable;
        int alphaAt;
    } cases[] = {
        {IMAGEFORMAT_RGBA, 4, true, 3},
        {IMAGEFORMAT_BGRA, 4, true, 3},
        {IMAGEFORMAT_RGB, 3, true, -1},
        {IMAGEFORMAT_ALPHA, 1, true, 0},
        {IMAGEFORMAT_LUMINANCE_ALPHA, 2, true, 1},
        {IMAGEFORMAT_LUMINANCE, 1, true, -1},
        {IMAGEFORMAT_HILO8, 2, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        Image image;
        ASSERT_TRUE(image.create(2, 1, k.bytes, 1, (ImageFormat)k.format));
        // Every byte starts at 127, so the second pixel is half transparent wherever the format
        // has alpha. It must still count as selectable, which means the mask does not demand full
        // opacity.
        std::vector<unsigned char> bytes((size_t)(2 * k.bytes), 0x7f);
        if (k.alphaAt >= 0)
            bytes[(size_t)k.alphaAt] = 0; // the first pixel is transparent
        image.setData(bytes.data());
        MsGUI::MSelectionMask mask;
        ASSERT_EQ(mask.read(image), k.usable);
        // A refused image leaves nothing to build bits from.
        if (!k.usable)
            continue;
        MBitArray bits;
        ASSERT_TRUE(mask.build(MRectangle(0, 0, 2, 1), bits));
        EXPECT_EQ(bits.IsEnabled(0) != 0, k.alphaAt < 0);
        EXPECT_NE(bits.IsEnabled(1), 0);
    }
}

TEST_F(GuiTest, DraggingMovesAlongTheDragAxes) {
    MBaseControl* parent = shown(0, 100, 100, 300, 300);
    // The control starts at 110, 110 on screen and is grabbed 5 units inside. Moving the pointer
    // from 115, 115 to 135, 145 shifts it by 20 and 30, from 10, 10 to 30, 40. Type 1 keeps the x
    // part, type 2 the y part, type 3 both and type 0 neither.
    struct Case {
        int type;
        MPoint expected;
        bool raised;
    } cases[] = {{0, {10, 10}, false}, {1, {30, 10}, true}, {2, {10, 40}, true}, {3, {30, 40}, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        MBaseControl* c = shown(parent->GetID(), 10, 10, 20, 20);
        c->SetDragType(k.type);
        EXPECT_EQ(c->GetDragable(), k.type != 0);
        // Both events are bound although one is expected: a drag reports itself as dragged and
        // must not also raise moved.
        bind(c, CONTROL_EVENT_DRAGGED, "dragged");
        bind(c, CONTROL_EVENT_MOVED, "moved");
        MPoint grab(115, 115);
        // Has to precede Drag, which places the control so that the grabbed spot stays under the
        // pointer.
        c->SetDragOffset(&grab);
        MPoint to(135, 145);
        c->Drag(&to);
        EXPECT_EQ(c->GetPosition(), k.expected);
        std::vector<Posted> out = takePosted();
        EXPECT_EQ(out.size(), k.raised ? 1u : 0u);
        if (k.raised) {
            EXPECT_EQ(out[0].chunk, "dragged");
        }
        // The same point again moves nothing.
        c->Drag(&to);
        EXPECT_TRUE(takePosted().empty());
        // Clears the parent for the next case, which starts from the same place.
        gui->RemoveControl(c->GetID());
    }
}

// The slot is the control under the pointer, but the event goes to its ancestor marked as root
// frame, carrying the id of the dropped control. The slot's own binding is there to show that it
// is not called.
TEST_F(GuiTest, DroppingReachesTheTargetsRootFrameOrEndsTheAxisDrag) {
    MBaseControl* frame = shown(0, 0, 0, 300, 300);
    frame->GetControlDescription()->m_RootFrame = 1;
    MBaseControl* slot = shown(frame->GetID(), 10, 10, 50, 50);
    MBaseControl* dragged = shown(0, 400, 400, 20, 20);
    dragged->SetDragType(4);
    bind(frame, CONTROL_EVENT_DROPPED_ON, "dropped");
    bind(slot, CONTROL_EVENT_DROPPED_ON, "not the slot");
    // The second point lies within the dragged control itself, which covers 400 to 419, and the
    // third over no control. Neither has a target, so neither raises an event.
    MPoint overSlot(20, 20), overItself(405, 405), nowhere(1000, 1000);
    dragged->Drop(&overSlot);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{frame->GetID(), "dropped", dragged->GetID()}}));
    dragged->Drop(&overItself);
    dragged->Drop(&nowhere);
    EXPECT_TRUE(takePosted().empty());
    // With an axis drag type the same drop point no longer notifies the frame. The dragged control
    // gets the release event instead, with -1 because no second control is involved.
    dragged->SetDragType(2);
    bind(dragged, CONTROL_EVENT_DRAG_RELEASED, "released");
    dragged->Drop(&overSlot);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{dragged->GetID(), "released", -1}}));
}

TEST_F(GuiTest, OpacityMultipliesDownTheTree) {
    MBaseControl* top = make(1, 0);
    MBaseControl* middle = make(1, top->GetID());
    MBaseControl* leaf = make(2, middle->GetID());
    top->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(top->GetCurrOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(middle->GetCurrOpacity(), 0.5f);
    middle->SetOpacity(0.5f);
    // Its own value times its parent's own.
    EXPECT_FLOAT_EQ(middle->GetCurrOpacity(), 0.25f);
    // The leaf takes in the whole chain: 1 x 0.5 x 0.5 = 0.25. Setting the opacity of one control
    // therefore has to update its descendants at every depth, text settings included.
    EXPECT_FLOAT_EQ(leaf->GetCurrOpacity(), 0.25f);
    EXPECT_FLOAT_EQ(leaf->GetTextSettings().m_Opacity, 0.25f);
    // Values are clamped to the range 0 to 1. With top at 1 the leaf becomes 1 x 0.5 x 1 = 0.5,
    // and at 0 everything below top is invisible whatever its own value.
    top->SetOpacity(2.0f);
    EXPECT_FLOAT_EQ(top->GetOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(leaf->GetCurrOpacity(), 0.5f);
    top->SetOpacity(-1.0f);
    EXPECT_FLOAT_EQ(top->GetOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(leaf->GetCurrOpacity(), 0.0f);
}

TEST_F(GuiTest, StatesAreIgnoredWhileHoveredOrPressed) {
    Probe* c = probe(0);
    MGraphicElement* skin = c->GetSkin();
    skin->SetBehaviour(CB_GLOW);
    c->SetState(CONTROL_STATE_FOCUS);
    EXPECT_EQ(skin->GetState(), CONTROL_STATE_FOCUS);
    for (unsigned bits : {(unsigned)BIT_CONTROL_STATE_OVER, (unsigned)BIT_CONTROL_STATE_LPRESSED}) {
        // setState and SetState differ only in the case of one letter: this one sets the control's
        // state bits, while the next one changes the state of the skin and is ignored as long as
        // those bits say hovered or left-pressed.
        c->setState(bits);
        c->SetState(CONTROL_STATE_PRESSED);
        EXPECT_EQ(skin->GetState(), CONTROL_STATE_FOCUS);
    }
    // Replaces the earlier bits instead of adding to them; a left-pressed bit left over from the
    // loop would still block the change below. The right button alone does not block it.
    c->setState(BIT_CONTROL_STATE_RPRESSED);
    c->SetState(CONTROL_STATE_PRESSED);
    EXPECT_EQ(skin->GetState(), CONTROL_STATE_PRESSED);
    // The answer is the subset of the asked bits that is set, not a plain yes or no.
    EXPECT_EQ(c->IsState(BIT_CONTROL_STATE_RPRESSED | BIT_CONTROL_STATE_OVER),
              (unsigned)BIT_CONTROL_STATE_RPRESSED);
}

TEST_F(GuiTest, TempChildrenAreUnlinkedByTheirId) {
    MBaseControl* parent = make(1, 0);
    // The reserved id is what marks this child as temporary; the other child gets an ordinary one
    // and must stay linked.
    MBaseControl* temp = make(1, parent->GetID(), 0, 0, 1, 1, MBaseControl::TEMP_CHILD_ID);
    MBaseControl* kept = make(1, parent->GetID());
    parent->ClearTempChilds();
    EXPECT_EQ(parent->GetChilds(), (std::list<MBaseControl*>{kept}));
    EXPECT_EQ(temp->GetParentControl(), nullptr);
    // Clearing cut the link but did not destroy the control, so the test still has to free it.
    delete temp;
}

TEST(GuiKey, OrdersByPrimaryThenSecondaryKey) {
    struct Case {
        MGuiKey a, b;
        bool less, greater;
    } cases[] = {
        {{1, 9, 9}, {2, 0, 0}, true, false},
        {{1, 1, 0}, {1, 2, 0}, true, false},
        {{1, 2, 0}, {1, 1, 0}, false, true},
        // Equal primary and secondary keys are equivalent, whatever the third.
        {{1, 1, 0}, {1, 1, 5}, false, false},
        {{3, 3, 3}, {3, 3, 3}, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.a < k.b, k.less);
        EXPECT_EQ(k.b < k.a, k.greater);
        // No key may be less than itself; the standard sort algorithms rely on this.
        EXPECT_FALSE(k.a < k.a);
    }
    // Equality does look at the third key although the order does not. Two keys can thus be
    // neither less, greater nor equal, so == must not be used to ask whether they sort together.
    EXPECT_FALSE((MGuiKey{1, 1, 0} == MGuiKey{1, 1, 5}));
    // A stable sort keeps equivalent keys in their order.
    std::vector<MGuiKey> keys = {{2, 0, 1}, {1, 0, 2}, {2, 0, 3}, {1, 0, 4}};
    // The third key serves as a tag for the original place: the keys tagged 2 and 4 share primary
    // key 1 and come first, then 1 and 3, each pair in its original order.
    std::stable_sort(keys.begin(), keys.end());
    EXPECT_EQ(keys[0].third, 2);
    EXPECT_EQ(keys[1].third, 4);
    EXPECT_EQ(keys[2].third, 1);
    EXPECT_EQ(keys[3].third, 3);
}

TEST_F(GuiTest, TheAspectComesFromTheConfiguration) {
    // Read before the framework exists, so there is no setting yet and the 4:3 default applies.
    EXPECT_FLOAT_EQ(gui->GetDisplayAspect(), 1.3333334f);
    SimFramework sim;
    // Values 1 and 2 select 16:9 and 16:10. Every other value tried, including negative and too
    // large ones, gives 4:3.
    struct Case {
        int value;
        float aspect;
    } cases[] = {{0, 1.3333334f}, {1, 1.7777778f}, {2, 1.6f},
                 {3, 1.3333334f}, {7, 1.3333334f}, {-1, 1.3333334f}};
    for (const Case& k : cases) {
        sim.fw().config->add(CfgVar("optAspect", k.value), false);
        EXPECT_FLOAT_EQ(gui->GetDisplayAspect(), k.aspect) << k.value;
    }
    sim.fw().config->remove("optAspect");
    EXPECT_FLOAT_EQ(gui->GetDisplayAspect(), 1.3333334f);
    // Controls that keep the aspect stretch their declared height.
    sim.fw().config->add(CfgVar("optAspect", 2), false);
    MBaseControl* c = make(1, 0, 0, 0, 100, 100);
    c->GetControlDescription()->m_KeepAspect = 1;
    c->GetControlDescription()->m_DeclaredRect = MRectangle(0, 0, 100, 100);
    // Recomputes sizes from the declared rectangle, so the flag and that rectangle must be set
    // first. The width stays as declared and the height alone changes.
    gui->CalculateCntDimFromAspect();
    EXPECT_EQ(c->GetHeight(), 135);
    EXPECT_EQ(c->GetWidth(), 100);
}

TEST_F(GuiTest, DrawGUIDrawsVisibleRootsInOrderWithTheirChildren) {
    // Collects the drawing calls in order. Each position is recorded relative to the parent, which
    // is why the child below appears as "at 1,2".
    RecordingPass pass;
    MBaseControl* a = shown(0, 10, 20, 100, 100);
    shown(a->GetID(), 1, 2, 5, 5);
    MBaseControl* hiddenChild = make(1, a->GetID(), 3, 3, 5, 5);
    (void)hiddenChild;
    make(1, 0, 40, 40, 10, 10); // hidden root
    MControlDescription* d = describe(1, 0, 70, 80, 10, 10);
    // Set before creation. It puts this control after the one at 50, 60, although that one is
    // created later.
    d->m_OnTop = 5;
    gui->CreateControl(d)->SetVisibleNoChilds(1);
    shown(0, 50, 60, 10, 10);
    // Visible, yet missing from the expected calls: controls under the template parent are not
    // drawn.
    shown(MGUIInterface::TEMPLATE_PARENT_ID, 90, 90, 10, 10);
    gui->DrawGUI();
    EXPECT_EQ(pass.calls,
              (std::vector<std::string>{"begin", "at 10,20", "at 1,2", "at 50,60", "at 70,80", "end"}));
}

TEST_F(GuiTest, DragImagesAreDrawnAtThePointerAfterTheRoots) {
    RecordingPass pass;
    MBaseControl* parent = shown(0, 100, 100, 200, 200);
    MBaseControl* c = shown(parent->GetID(), 10, 10, 20, 20);
    // The test builds the drag entry by hand instead of simulating the mouse. Once pushed, it is
    // held by the interface's drag list, and the test does not delete it.
    auto* item = new MDragItem();
    item->control = c;
    item->currentPosition = MPoint(300, 310);
    item->grabOffset = MPoint(5, 5);
    // Too early for the drag image, so the first pass draws the control just in its normal place.
    // At 0.25 the image appears as well.
    item->elapsed = 0.1f;
    gui->m_DragItems.push_back(item);
    gui->DrawGUI();
    EXPECT_EQ(pass.calls, (std::vector<std::string>{"begin", "at 100,100", "at 10,10", "end"}));
    item->elapsed = 0.25f;
    pass.calls.clear();
    gui->DrawGUI();
    // The image is drawn last, at the pointer minus the grab offset: 300 - 5 and 310 - 5 give 295,
    // 305. The control is still drawn in its parent too.
    EXPECT_EQ(pass.calls, (std::vector<std::string>{"begin", "at 100,100", "at 10,10", "at 295,305", "end"}));
    // Moved back afterwards.
    EXPECT_EQ(c->GetPosition(), MPoint(10, 10));
    // A dying control leaves the drag list.
    gui->RemoveControl(parent->GetID());
    // Removing the parent also ends its child, the control being dragged. The drag entry must go
    // with it, or the next drawing pass would use a deleted control.
    gui->CollectGarbage();
    EXPECT_FALSE(gui->IsDraging());
}

} // namespace guitest
