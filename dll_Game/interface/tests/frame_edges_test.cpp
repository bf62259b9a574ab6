// Edge panning of the battle screen: the pointer within five units of an
// edge of the main screen control pans the camera that way on every move;
// inside it pans nothing.
#include "ViewFixture.h"

#include "LuaChecks.h"
#include "lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MCursor.h"
#include "graphics/physics/SimClock.h"
#include "gui/MGUIInterface.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MsGUI;

namespace {

class FrameEdgesTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        saved = globalCursor;
        globalCursor = &mouse;
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        luachecks::alerts().clear();
        orders->InitGameOrderDispatcher();
        orders->RegisterLuaFunctions(GlobalScript);
        // the control owns its description
        MControlDescription* description = new MControlDescription;
        description->m_ControlID = 987654;
        description->m_ParentID = -1;
        description->m_Rect = MRectangle(0, 0, 800, 600);
        screen = std::make_unique<MBaseControl>(description);
        previous = MGUIInterface::Instance()->GetMainScreenControl();
        MGUIInterface::Instance()->SetMainScreenControl(screen.get());
        // a camera with +x as its right axis
        place(MMath::MVector3(0, 100, 0), MMath::MVector3(0, -1, -1));
    }
    void TearDown() override {
        MGUIInterface::Instance()->SetMainScreenControl(previous);
        screen.reset();
        globalCursor = saved;
        ViewTest::TearDown();
    }
    // The pan one pointer move at (x, y) queues.
    MMath::MVector3 panAt(int x, int y) {
        const MMath::MVector3 before = MCameraManager::Instance()->GetPanQueue();
        mouse.SetPosition(x, y, 0);
        luachecks::run("mUpdateGameFrame(6, 0)");
        return MCameraManager::Instance()->GetPanQueue() - before;
    }
    MCursor mouse{nullptr};
    MCursor* saved = nullptr;
    std::unique_ptr<MBaseControl> screen;
    MBaseControl* previous = nullptr;
};

TEST_F(FrameEdgesTest, ThePointerAtEachEdgePansThatWay) {
    // dx -2 at the left edge, +2 at the right; dy +2 at the top, -2 at the
    // bottom; (0, 0) inside, queued all the same.
    struct Case {
        int x, y;
        float dx, dy;
    } cases[] = {
        {2, 300, -2, 0}, {797, 300, 2, 0},  {400, 2, 0, 2},   {400, 597, 0, -2},
        {2, 2, -2, 2},   {797, 597, 2, -2}, {400, 300, 0, 0}, {5, 300, 0, 0},
    };
    // the camera's right axis is +x and it looks along -z: the pan is x dx
    // + (y cross x) dy, each times 100 and the tick length, so the top edge
    // moves it forward (-z) and the bottom edge back
    const float k = 100.0f * SimClock::tickLength();
    for (const Case& c : cases) {
        const MMath::MVector3 d = panAt(c.x, c.y);
        EXPECT_NEAR(d.x, c.dx * k, 1e-4f) << c.x << ", " << c.y;
        EXPECT_NEAR(d.y, 0.0f, 1e-4f) << c.x << ", " << c.y;
        EXPECT_NEAR(d.z, -c.dy * k, 1e-4f) << c.x << ", " << c.y;
    }
    EXPECT_TRUE(luachecks::alerts().empty()) << luachecks::alerts();
}

} // namespace
