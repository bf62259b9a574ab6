// Removal and deferred deletion, KillGUI, and what a dying control takes
// with it out of the interface.
#include "InterfaceFixture.h"

#include "framework/Framework.h"
#include "graphics/memory/MemoryRenderer.h"
#include "gui/MImage.h"

#include "SimFramework.h"

namespace guitest {

namespace {

// Counts its deletions.
class Mortal : public MImage {
public:
    Mortal(MControlDescription* d, int* deaths) : MImage(d), deaths(deaths) {}
    ~Mortal() override { ++*deaths; }
    int* deaths;
};

} // namespace

class Lifecycle : public GuiTest {
protected:
    Mortal* mortal(int parent, int id = 0) {
        auto* m = new Mortal(describe(1, parent, 0, 0, 10, 10, id), &deaths);
        if (MBaseControl* up = m->GetParentControl())
            up->AddControl(m);
        else if (parent != MGUIInterface::TEMPLATE_PARENT_ID)
            gui->AddControl(m);
        return m;
    }
    int deaths = 0;
};

TEST_F(Lifecycle, RemovalTakesTheSubtreeOutAtOnceAndDeletesItLater) {
    Mortal* top = mortal(0);
    Mortal* child = mortal(top->GetID());
    Mortal* grandchild = mortal(child->GetID());
    gui->SetControlName(grandchild->GetID(), "deep");
    bind(top, CONTROL_EVENT_CLICK, "x = 1");
    const int topId = top->GetID(), childId = child->GetID(), deepId = grandchild->GetID();

    gui->RemoveControl(topId);
    EXPECT_EQ(gui->GetControl(topId), nullptr);
    EXPECT_EQ(gui->GetControl(childId), nullptr);
    EXPECT_EQ(gui->GetControl(deepId), nullptr);
    EXPECT_EQ(gui->GetControl("deep"), nullptr);
    EXPECT_TRUE(gui->GetRootControls().empty());
    EXPECT_EQ(deaths, 0);
    // A removed control can no longer post.
    EXPECT_EQ(top->CallEvent(CONTROL_EVENT_CLICK, -1), 0);
    EXPECT_TRUE(takePosted().empty());

    gui->CollectGarbage();
    EXPECT_EQ(deaths, 3);
    EXPECT_TRUE(gui->GetGarbage().empty());
    gui->RemoveControl(topId);
}

TEST_F(Lifecycle, DeletionWaitsWhileTheLockIsHeld) {
    Mortal* m = mortal(0);
    gui->GCDisable();
    gui->GCDisable();
    gui->RemoveControl(m->GetID());
    gui->GCEnable();
    gui->CollectGarbage();
    EXPECT_EQ(deaths, 0);
    gui->GCEnable();
    gui->CollectGarbage();
    EXPECT_EQ(deaths, 1);
}

TEST_F(Lifecycle, AChunkMayRemoveItsOwnControl) {
    Mortal* m = mortal(0, 8100);
    // The chunk removes the control, then reads it back through the event
    // control the handler set.
    GlobalScript.Register("removeSelf", [](lua_State*) -> int {
        MGUIInterface::Instance()->RemoveControl(8100);
        MGUIInterface::Instance()->CollectGarbage();
        return 0;
    });
    bind(m, CONTROL_EVENT_CLICK, "removeSelf() after = 1");
    m->CallEvent(CONTROL_EVENT_CLICK, -1);
    // A second event for it, queued before the removal, is dropped.
    m->CallEvent(CONTROL_EVENT_CLICK, -1);
    run();
    EXPECT_EQ(luaNumber("after"), 1.0);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(gui->GetEventControl(), nullptr);
    gui->CollectGarbage();
    EXPECT_EQ(deaths, 1);
}

TEST_F(Lifecycle, KillGUIDestroysTheTreeAndKeepsTheRest) {
    Mortal* root = mortal(0);
    mortal(root->GetID());
    Mortal* removed = mortal(0);
    gui->RemoveControl(removed->GetID());
    // Made from a template and never placed: still the interface's (and so
    // is the child it carries).
    MBaseControl* unplaced = make(1, MGUIInterface::TEMPLATE_PARENT_ID);
    mortal(unplaced->GetID());
    gui->AddControlDescription(describe(3, MGUIInterface::TEMPLATE_PARENT_ID, 0, 0, 1, 1, 8200));
    MControlDescription* defaults = gui->GetDefaultControl();
    MFunction* f = MFunctionManager::Instance()->GetFunction("kept?");
    ASSERT_NE(f, nullptr);
    gui->SetHoverControl(root);

    gui->KillGUI();
    EXPECT_EQ(deaths, 3);
    EXPECT_TRUE(gui->GetRootControls().empty());
    EXPECT_EQ(gui->GetControlDescription(8200), nullptr);
    EXPECT_EQ(gui->GetHoverControl(), nullptr);
    // The garbage and the default description stay.
    EXPECT_EQ(gui->GetGarbage().size(), 1u);
    EXPECT_EQ(gui->GetDefaultControl(), defaults);
    gui->CollectGarbage();
    EXPECT_EQ(deaths, 4);
}

TEST_F(Lifecycle, AControlMadeFromATemplateIsDeletedWhenRemoved) {
    MBaseControl* unplaced = make(1, MGUIInterface::TEMPLATE_PARENT_ID);
    mortal(unplaced->GetID());
    gui->RemoveControl(unplaced->GetID());
    EXPECT_EQ(gui->GetControl(unplaced->GetID()), nullptr);
    EXPECT_EQ(gui->GetGarbage().size(), 1u);
    gui->CollectGarbage();
    EXPECT_EQ(deaths, 1);
}

TEST_F(Lifecycle, AControlDeletedByItsOwnerLeavesTheMapsAndPointers) {
    // As the scroller does with its thumb: a control with an id of its own,
    // deleted without RemoveControl.
    Mortal* owned = mortal(MGUIInterface::TEMPLATE_PARENT_ID, 8300);
    gui->SetControlName(8300, "thumb");
    gui->SetHoverControl(owned);
    gui->SetEventControl(owned);
    gui->SetTabFocus(owned);
    delete owned;
    EXPECT_EQ(gui->GetControl(8300), nullptr);
    EXPECT_EQ(gui->GetControl("thumb"), nullptr);
    EXPECT_EQ(gui->GetHoverControl(), nullptr);
    EXPECT_EQ(gui->GetEventControl(), nullptr);
    EXPECT_EQ(gui->GetTabFocusControl(), nullptr);
    // A child deleted directly leaves its parent's list.
    Mortal* parent = mortal(0);
    Mortal* child = mortal(parent->GetID());
    delete child;
    EXPECT_TRUE(parent->GetChilds().empty());
    // An id taken over by another control keeps pointing to it.
    Mortal* first = mortal(0, 8400);
    Mortal* second = mortal(0, 8400);
    delete first;
    EXPECT_EQ(gui->GetControl(8400), second);
}

TEST_F(Lifecycle, TheViewportComesFromTheRendererWhenThereIsOne) {
    // Headless, before the flow made a renderer: the GUI space at 96 DPI.
    gui->InitGUI(0);
    EXPECT_EQ(gui->GetResX(), 1280);
    EXPECT_EQ(gui->GetResY(), 1024);
    EXPECT_EQ(gui->GetDpiX(), 96);
    {
        SimFramework sim;
        MemoryRenderer renderer;
        sim.fw().renderer = &renderer;
        renderer.setViewport(0, 0, 640, 480);
        gui->ResetViewport();
        EXPECT_EQ(gui->GetResX(), 640);
        EXPECT_EQ(gui->GetResY(), 480);
        int dx = 0, dy = 0;
        renderer.getDPI(&dx, &dy);
        EXPECT_EQ(gui->GetDpiX(), dx);
        renderer.setViewport(0, 0, 800, 600);
        gui->InitGUI(0);
        EXPECT_EQ(gui->GetResX(), 800);
        sim.fw().renderer = nullptr;
    }
    gui->ResetViewport();
    EXPECT_EQ(gui->GetResX(), 1280);
}

TEST_F(Lifecycle, ResetGUIClearsTheRoutingState) {
    MBaseControl* c = make(1, 0);
    gui->SetHoverControl(c);
    gui->SetActivGroup(4);
    gui->DisableGuiEvents();
    gui->ResetGUI();
    EXPECT_EQ(gui->GetHoverControl(), nullptr);
    EXPECT_EQ(gui->GetActivGroup(), -1000);
    EXPECT_TRUE(gui->GuiEventEnabled());
    EXPECT_EQ(gui->GetControl(c->GetID()), c);
}

TEST_F(Lifecycle, LoadedImagesAreKeptUntilKillGUI) {
    SimFramework sim;
    MemoryRenderer renderer;
    ResourceHandle<ITexture>* image = gui->LoadImageA("../data/none.dds");
    ASSERT_NE(image, nullptr);
    ResourceHandle<ITexture>* again = gui->LoadImage("../data/none.dds");
    EXPECT_EQ(*again, *image);
    gui->KillGUI();
}

} // namespace guitest
