// What DrawGUI draws through the GUI's sink: every visible root's skin in
// list order, then its children, at the opacity they inherit.
#include "GuiFixtures.h"
#include "InterfaceFixture.h"

#include "gui/MGraphicElement.h"

namespace guitest {

namespace {

// A flat quad of one colour.
MControlDescription* flat(int parent, int x, int y, int w, int h, MColor colour) {
    auto* d = new MControlDescription();
    d->m_Type = 1;
    d->m_ParentID = parent;
    d->m_Rect = MRectangle(x, y, w, h);
    d->m_Element.SetBehaviour(CB_UNTEXTURED);
    d->m_Element.m_StateColors.push_back(colour);
    d->m_Element.RefreshElement();
    return d;
}

} // namespace

TEST_F(GuiTest, DrawGUIDrawsTheSkinsOfVisibleControlsInOrder) {
    RecordingSink sink;
    RecordingPass pass;
    MBaseControl* back = gui->CreateControl(flat(0, 0, 0, 100, 100, MColor(1, 0, 0, 1)));
    MBaseControl* child = gui->CreateControl(flat(back->GetID(), 10, 10, 20, 20, MColor(0, 0, 1, 1)));
    MBaseControl* front = gui->CreateControl(flat(0, 50, 50, 100, 100, MColor(0, 1, 0, 1)));
    MBaseControl* hidden = gui->CreateControl(flat(0, 0, 0, 10, 10, MColor(1, 1, 1, 1)));
    MBaseControl* transparent = gui->CreateControl(flat(0, 0, 0, 10, 10, MColor(1, 1, 0, 1)));
    transparent->GetControlDescription()->m_Transparent = 1;
    for (MBaseControl* c : {back, child, front, transparent})
        c->SetVisibleNoChilds(1);
    (void)hidden;
    back->SetOpacity(0.5f);
    gui->DrawGUI();

    std::vector<Op> quads = sink.of("quad");
    ASSERT_EQ(quads.size(), 3u);
    // Red, then its blue child at half the opacity it inherits, then green.
    EXPECT_EQ(quads[0].color[0], 1.0f);
    EXPECT_EQ(quads[0].color[3], 0.5f);
    EXPECT_EQ(quads[1].color[2], 1.0f);
    EXPECT_EQ(quads[1].color[3], 0.5f);
    EXPECT_EQ(quads[2].color[1], 1.0f);
    EXPECT_EQ(quads[2].color[3], 1.0f);
    // Each quad is in its parent's space: the child's top-left is (10, 10)
    // under a translation to its parent's.
    EXPECT_EQ(quads[1].corners[0].x, 10.0f);
    EXPECT_EQ(quads[1].corners[0].y, 1024.0f - 10.0f);
    EXPECT_EQ(pass.calls,
              (std::vector<std::string>{"begin", "at 0,0", "at 10,10", "at 50,50", "at 0,0", "end"}));
}

} // namespace guitest
