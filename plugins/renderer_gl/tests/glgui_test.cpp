// The GUI drawn by the game flow's own frame with the GL renderer: roots
// overlap in their order and follow the interface's changes.
#include "VirtualDisplay.h"
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "graphics/IRenderer.h"
#include "graphics/Image.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"

#include "GLTestWindow.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace MsGUI;

int64_t fakeNow = 0;
int64_t clockNow() {
    return fakeNow;
}

// A visible root of one flat colour.
MBaseControl* flatRoot(MGUIInterface* gui, int x, int y, int w, int h, MColor colour) {
    auto* d = new MControlDescription();
    d->m_Type = 1;
    d->m_ParentID = 0;
    d->m_Rect = MRectangle(x, y, w, h);
    d->m_Element.SetBehaviour(CB_UNTEXTURED);
    d->m_Element.m_StateColors.push_back(colour);
    d->m_Element.RefreshElement();
    MBaseControl* c = gui->CreateControl(d);
    c->SetVisible(1);
    return c;
}

} // namespace

TEST(GLGui, TheFlowsFrameDrawsOverlappingRootsInTheirOrder) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    setenv("VX_MSGBOX_HEADLESS", "1", 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    fakeNow = 1000000;
    Timer::setTestClock(clockNow, 1000000);
    std::string cfg = testConfig("GLRenderer");
    cfg.replace(cfg.find("createVideoDevice = false"), 25, "createVideoDevice = true ");
    tree.write("data/Demo.cfg", cfg);
    std::filesystem::create_directories("plugins");
    std::filesystem::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");

    new Framework("../data/Demo.cfg");
    TestGameFlow* flow = new TestGameFlow;
    ASSERT_TRUE(flow->init()) << tree.read("debug.txt");
    IRenderer* r = Framework::framework->renderer;
    ASSERT_NE(r, nullptr);

    MGUIInterface* gui = MGUIInterface::Instance();
    gui->KillGUI();
    gui->InitGUI(0);
    MBaseControl* red = flatRoot(gui, 0, 0, 800, 600, MColor(1, 0, 0, 1));
    MBaseControl* green = flatRoot(gui, 400, 300, 800, 600, MColor(0, 1, 0, 1));
    // A blue child of green, placed relative to it.
    auto* d = new MControlDescription();
    d->m_Type = 1;
    d->m_ParentID = green->GetID();
    d->m_Rect = MRectangle(600, 500, 100, 100);
    d->m_Element.SetBehaviour(CB_UNTEXTURED);
    d->m_Element.m_StateColors.push_back(MColor(0, 0, 1, 1));
    d->m_Element.RefreshElement();
    gui->CreateControl(d)->SetVisible(1);

    flow->drawAllWindows(true);
    Image* frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "gui_overlap.png");
    expectColour(*frame, 100, 100, {255, 0, 0});
    // The later root lies on top.
    expectColour(*frame, 600, 450, {0, 255, 0});
    expectColour(*frame, 700, 700, {0, 255, 0});
    // The child sits at its parent's top-left plus its own position.
    expectColour(*frame, 1050, 850, {0, 0, 255});
    expectColour(*frame, 100, 1000, {0, 0, 0});

    // Brought to the front, red covers the overlap; hidden, green leaves it.
    red->BringControlToFront();
    flow->drawAllWindows(true);
    frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    expectColour(*frame, 600, 450, {255, 0, 0});
    expectColour(*frame, 700, 700, {0, 255, 0});
    gui->SetVisible(green->GetID(), 0);
    flow->drawAllWindows(true);
    frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    expectColour(*frame, 700, 700, {0, 0, 0});
    expectColour(*frame, 1050, 850, {0, 0, 0});

    gui->KillGUI();
    delete flow;
    delete Framework::framework;
    Timer::setTestClock(nullptr, 0);
    FileServer::clear();
    CacheFile::clearCache();
}
