// What the game module uses of the GUI, each item as the game relies on it.
#include "ControlsFixture.h"

#include "gui/MCheckBox.h"
#include "gui/MCursor.h"
#include "gui/MDrawInfo.h"
#include "gui/MFunctionManager.h"
#include "gui/MGameEvent.h"
#include "gui/MGuiKey.h"
#include "gui/MQuad2D.h"

namespace guitest {

namespace {

int drawnByCallback = 0;
void callback(MGraphicElement*) {
    ++drawnByCallback;
}

} // namespace

TEST_F(ControlsTest, TheGameModulesCursorAndWorldSignals) {
    MCursor cursor(nullptr);
    cursor.SetPosition(300, 400, 0);
    // The wheel starts at 7 and delta at 9 so that values left unwritten would differ from a real
    // answer.
    int x = 0, y = 0, wheel = 7;
    cursor.GetExactPosition(x, y, wheel, 0);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 400);
    MMath::MVector3 delta(9, 9, 9);
    cursor.GetTickDelta(delta, 1);
    EXPECT_FLOAT_EQ(delta.x, 0.0f);
    for (int s = 0; s <= 7; ++s) {
        cursor.SetCursorState(s);
        EXPECT_EQ((int)cursor.GetCursorState(), s);
    }
    cursor.SetCursorMoving(0);
    EXPECT_EQ(cursor.IsMovable(), 0);
    cursor.ShowCursor(0);
    EXPECT_EQ(cursor.IsVisible(), 0);

    MGameEvent* events = MGameEvent::Instance();
    events->Initialize(nullptr);
    // The signal has 2 seconds to live: the 0.5 step leaves 1.5 and it stays listed, then the 2.0
    // step uses up the rest and removes it.
    events->AddEvent(MMath::MVector3(1, 2, 3), MSIGNAL_TIMED, 2.0f, Handle(), 0);
    events->UpdateGameEvents(0.5f);
    ASSERT_EQ(events->GetAllEvents()->size(), 1u);
    // This refers to an element inside the event list, so it must not be read after the later
    // update, which erases that element.
    const MGameSignal& signal = events->GetAllEvents()->front();
    EXPECT_FLOAT_EQ(signal.position.y, 2.0f);
    EXPECT_EQ(signal.active, 1);
    events->UpdateGameEvents(2.0f);
    EXPECT_TRUE(events->GetAllEvents()->empty());
    events->Initialize(nullptr);
}

TEST_F(ControlsTest, TheGameModulesControlOperations) {
    MBaseControl* panel = created<MImage>(kind(1, 100, 100, 300, 300));
    MBaseControl* tip = created<MImage>(kind(1, 0, 0, 50, 20));
    MButton* child = created<MButton>(kind(3, 0, 0, 40, 40));
    panel->AddControl(child);
    EXPECT_EQ(child->GetParentControl(), panel);
    EXPECT_EQ(panel->GetFirstChild(), child);

    // A tooltip control at an offset from the mouse after its time.
    child->AddToolTip(tip, MPoint(5, 6), 0.5f);
    ASSERT_EQ(child->GetToolTips().size(), 1u);
    const MPoint over(110, 110);
    // The call with no elapsed time starts the wait. The next one adds a full second, passes the
    // 0.5 second delay and answers the tip's ID.
    child->GetToolTip(over, 0.0f);
    EXPECT_EQ(child->GetToolTip(over, 1.0f), tip->GetID());
    // The tip is placed at the mouse point plus its offset: 110 + 5 and 110 + 6.
    EXPECT_EQ(tip->GetPosition(), MPoint(115, 116));
    // A null tip is ignored, so the list keeps its single entry.
    child->AddToolTip(nullptr, MPoint(), 1.0f);
    EXPECT_EQ(child->GetToolTips().size(), 1u);

    // Colours, alignment and text.
    giveSkin(child, "panel");
    child->SetColor(0.25f, 0.5f, 0.75f, 1.0f);
    ASSERT_FALSE(child->GetSkin()->m_StateColors.empty());
    EXPECT_FLOAT_EQ(child->GetSkin()->m_StateColors[0].g, 0.5f);
    child->SetTextColor(MColor(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(child->GetTextColor().r, 0.0f);
    // Alignment arrives as plain numbers from the game: 1 has to mean horizontal centre and 4
    // vertical centre.
    child->SetTextAligment(1, 4);
    EXPECT_EQ(child->GetTextSettings().m_HAlign, TEXT_ALIGN_HCENTER);
    EXPECT_EQ(child->GetTextSettings().m_VAlign, TEXT_ALIGN_VCENTER);
    child->SetText(MString("Fire"));
    EXPECT_STREQ(child->GetText().GetString(), "Fire");
    EXPECT_GT(child->GetTextRect().GetWidth(), 0);
    child->SetState(CONTROL_STATE_DISABLED);

    // Geometry.
    child->SetDimension(MRectangle(10, 20, 30, 40));
    // The rectangle is given as left, top, width and height, so right is 10 + 30.
    EXPECT_EQ(child->GetDimension().right, 40);
    child->SetPosition(1, 2);
    child->SetSize(50, 60);
    EXPECT_EQ(child->GetWidth(), 50);
    EXPECT_EQ(child->GetHeight(), 60);
    // The child's position is relative to its parent. At (1, 2) inside the panel at (100, 100),
    // with size 50 by 60, it covers x from 101 to 151 and y from 102 to 162 on screen, which takes
    // in (105, 106).
    EXPECT_EQ(child->IsMouseOver(105, 106), 1);
    child->SetEnable(false);
    EXPECT_EQ(child->GetEnable(), 0);
    child->SetEnable(true);

    // Textures, tags, groups, draw data and the fields the panels keep.
    ResourceHandle<ITexture> t = textures.make("icon", 16, 16);
    MRectangle uv(0, 0, 8, 8);
    child->SetImage(t, &uv);
    EXPECT_EQ(child->GetTexture(0), t);
    child->SetTag(Handle(3, 4));
    Handle tag;
    child->GetTag(tag);
    EXPECT_EQ(tag.getIndex(), 3);
    child->SetGroupID(7);
    EXPECT_EQ(child->GetGroupID(), 7);
    child->SetDrawData(0.5f, 5);
    EXPECT_FLOAT_EQ(child->GetDrawData(5), 0.5f);
    child->SetScale(MMath::MVector2(2, 3));
    EXPECT_FLOAT_EQ(child->GetScale().y, 3.0f);
    // A button that no weapon was assigned to holds -1, so 0 stays usable as a real index.
    EXPECT_EQ(child->m_WeaponIndex, -1);
    child->m_WeaponIndex = 2;
    child->m_ViewAngleX = 0.5f;
    child->m_ViewAngleY = -0.25f;
    child->m_SavedAngle = child->m_ViewAngleX;
    EXPECT_FLOAT_EQ(child->m_SavedAngle, 0.5f);
    EXPECT_EQ(child->GetID(), child->GetControlDescription()->m_ControlID);
    EXPECT_EQ(child->GetVisible(), 1);
    EXPECT_FLOAT_EQ(child->GetOpacity(), 1.0f);

    // Layout, frames, stamps, tooltips, cursors and events.
    created<MImage>(kind(1, 0, 0, 40, 40, panel->GetID()));
    panel->SortChild(MBaseControl::SORT_VERTICAL_LIST, 5);
    // The vertical list puts the second child below the first, at the first one's height plus the
    // gap of 5.
    EXPECT_EQ((*std::next(panel->GetChilds().begin()))->GetPositionY(),
              panel->GetChilds().front()->GetHeight() + 5);
    panel->CalculateFrameScrollOffset();
    // Passing draw info stamps the child onto the panel for later drawing; the stamp stays until
    // ClearDrawElements.
    panel->Draw(MDrawInfo(MPoint(3, 4), child, MColor(1, 1, 1, 1)));
    EXPECT_EQ(panel->GetDrawStamps().size(), 1u);
    panel->ClearDrawElements();
    EXPECT_TRUE(panel->GetDrawStamps().empty());
    EXPECT_EQ(child->GetToolTipOwner(), -1);
    child->SetCursorForControl(2);
    handle(child, {3});
    child->ExecuteEvent(CONTROL_EVENT_CLICK);
    EXPECT_EQ(raised(), std::vector<int>{3});
    panel->ClearTempChilds();
    panel->ClearChilds();
    EXPECT_EQ(panel->GetFirstChild(), nullptr);

    // A check box's states.
    MCheckBox* box = created<MCheckBox>(kind(8, 0, 0, 20, 20));
    EXPECT_EQ(box->GetControlType(), 8);
    // The states count from 0, so the fourth one reads back as 3.
    box->SetCheckedState(MBaseControl::CB_FOURTH, 0);
    EXPECT_EQ(box->GetCheckedState(), 3);
}

TEST_F(ControlsTest, TheGameModulesButtonsElementsAndValueTypes) {
    // A button made as a copy of a template control.
    MButton* templ = created<MButton>(kind(3, 0, 0, 40, 20));
    templ->SetText(MString("tmpl"));
    // The copy takes the template's text but needs an ID of its own, because lookups by ID could
    // not tell the two apart otherwise.
    MButton* made = place(new MButton(templ));
    EXPECT_STREQ(made->GetText().GetString(), "tmpl");
    EXPECT_NE(made->GetID(), templ->GetID());

    // A named draw callback the element calls when drawn.
    MFunction* f = MFunctionManager::Instance()->RegisterFunction(MString("gameDraw"), callback);
    ASSERT_NE(f, nullptr);
    MGraphicElement e;
    // The element gets the function pointer directly, so its drawing does not depend on the name
    // registered above.
    e.SetRenderFunction(callback);
    drawnByCallback = 0;
    e.Draw();
    EXPECT_EQ(drawnByCallback, 1);
    // Textures past the end of the list answer the default handle.
    EXPECT_TRUE(e.GetTexture(5).isNull());
    e.SetControlRect(MRectangle(0, 0, 640, 512), nullptr);
    const MGraphicElement::Viewport v = e.ApplyViewport();
    EXPECT_EQ(v.width, 640);
    e.ResetViewport();
    EXPECT_EQ(sink.of("viewport").size(), 1u);
    EXPECT_EQ(sink.of("popViewport").size(), 1u);

    MGuiKey key;
    key.SetKey(1, 2, 3);
    EXPECT_EQ(key.third, 3);

    MQuad2D q;
    MRectangle r(0, 0, 100, 100);
    q.SetQuadRectangle(&r);
    // Quad corners use a y axis that points up over a GUI height of 1024, so a rectangle's top of
    // 0 becomes 1024.
    EXPECT_FLOAT_EQ(q.v[0].y, 1024.0f);
    q.SetTextureRect(0, 1, 1, 0);
    q.Scale(0.5f, 0.5f);
    // Scaling keeps the quad's centre: a width of 100 around 50 shrinks to 50, so the left edge
    // moves from 0 to 25.
    EXPECT_FLOAT_EQ(q.v[0].x, 25.0f);

    MRectangle g(10, 20, 30, 40);
    g.ScaleRecti(2, 3);
    // The arguments are units added on each side, not factors. The rectangle spans 10 to 40 and 20
    // to 60; 2 across and 3 down widen it to 8 to 42 and 17 to 63.
    EXPECT_EQ(std::vector<int>({g.left, g.top, g.right, g.bottom}), std::vector<int>({8, 17, 42, 63}));
    MPoint inside(8, 17), edge(42, 63);
    // The left and top edges belong to the rectangle, the right and bottom edges do not, so
    // neighbours that share an edge never both claim a point.
    EXPECT_TRUE(g.PointInRect(&inside));
    EXPECT_FALSE(g.PointInRect(&edge));
    const MRectangle gl = g.InvertToGlRect();
    EXPECT_EQ(gl.top, 1024 - 17);
    // Flipped, the rectangle runs from 1024 - 63 = 961 up to 1007, so a y of 1000 lies inside.
    EXPECT_TRUE(gl.PointInGLRect(MPoint(10, 1000)));
    MString s;
    s.SetValue("name");
    EXPECT_STREQ(s.GetString(), "name");
}

TEST_F(ControlsTest, TheGameModulesInterface) {
    MBaseControl* screen = created<MImage>(kind(1, 0, 0, 1280, 1024));
    gui->SetControlName(screen->GetID(), "main");
    EXPECT_EQ(gui->GetControl("main"), screen);
    EXPECT_EQ(gui->GetControl(screen->GetID()), screen);
    gui->SetMainScreenControl(screen);
    EXPECT_EQ(gui->GetMainScreenControl(), screen);
    EXPECT_EQ(gui->GetWindowWidth(), 1280);
    EXPECT_EQ(gui->GetWindowHeight(), 1024);
    gui->SetActivGroup(4);
    EXPECT_EQ(gui->GetActivGroup(), 4);
    gui->SetShiftCtrlState(1u << 31);
    // Shift is read from the top bit of the state word.
    EXPECT_TRUE(gui->IsShift());
    gui->SetShiftCtrlState(0);
    handle(screen, {3});
    gui->DisableGuiEvents();
    screen->ExecuteEvent(CONTROL_EVENT_CLICK);
    gui->EnableGuiEvents();
    // The check comes after events are enabled again, so a click made while they were off must be
    // dropped, not queued for later.
    EXPECT_TRUE(raised().empty());
    // A removed main screen is none, never a freed control.
    gui->RemoveControl(screen->GetID());
    gui->CollectGarbage();
    EXPECT_EQ(gui->GetMainScreenControl(), nullptr);
    // The name must stop resolving as well, or a lookup by name would still reach the removed
    // control.
    EXPECT_EQ(gui->GetControl("main"), nullptr);
}

} // namespace guitest
