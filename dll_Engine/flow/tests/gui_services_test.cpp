// The GUI's services as the game flow uses them: the Lua functions of the
// cursor and the key action sets after a rebuild of the Lua state, the
// cursor drawn after the GUI with the system cursor hidden, the world
// signals' hooks while the GUI runs, and the window hooks.
#include "GraphicsFixtures.h"
#include "drivers/WindowHooks.h"
#include "graphics/ITextureManager.h"
#include "graphics/memory/MemoryRenderer.h"
#include "gui/GuiDrawSink.h"
#include "gui/MGameEvent.h"
#include "gui/tests/GuiFixtures.h"
#include "gui/tests/RoutingFixture.h"
#include "world/Entity.h"
#include "world/World.h"

#include <gtest/gtest.h>

namespace routing {

namespace {

// Remembers whether the system cursor was last shown or hidden.
class CursorSystem : public TestSystem {
public:
    void showCursor(bool show) override { shown = show ? 1 : 0; }
    int shown = -1;
};

} // namespace

class GuiServicesTest : public RoutingTest {
protected:
    void SetUp() override {
        RoutingTest::SetUp();
        delete Framework::framework->system;
        Framework::framework->system = system = new CursorSystem;
        Framework::framework->renderer = &renderer;
    }
    void TearDown() override {
        Framework::framework->renderer = nullptr;
        RoutingTest::TearDown();
    }
    CursorSystem* system = nullptr;
    MemoryRenderer renderer;
};

TEST_F(GuiServicesTest, ALuaRebuildRegistersTheFunctionsAndInitGuiTheHooks) {
    EXPECT_NE(Entity::addObjectiveSignal, nullptr) << "the GUI runs";
    flow->initLuaStuff();
    EXPECT_EQ(Entity::addObjectiveSignal, nullptr) << "KillGUI took the hooks away";
    EXPECT_EQ(Entity::removeObjectiveSignal, nullptr);
    gui->InitGUI(0);
    EXPECT_NE(Entity::addObjectiveSignal, nullptr);
    EXPECT_NE(Entity::removeObjectiveSignal, nullptr);

    cursor.SetPosition(12, 34, 0);
    ASSERT_EQ(GlobalScript.DoString("x, y = mGetCursorPosition()\n"
                                    "s = mAddActionSet({{KEY_ESCAPE + 134217728, 'esc'}})\n"
                                    "mActivateSet(s)\n"
                                    "k = MCATTACK_STATE"),
              0);
    for (auto [name, value] : {std::pair<const char*, double>{"x", 12}, {"y", 34}, {"k", 2}}) {
        EXPECT_EQ(GlobalScript.GetGlobal(name).ToNumber(), value) << name;
        GlobalScript.Pop();
    }
    EXPECT_EQ(gEventDispatcher.GetActiveSets().size(), 1u);
    // The next rebuild drops the sets.
    flow->initLuaStuff();
    EXPECT_TRUE(gEventDispatcher.GetActiveSets().empty());
}

TEST_F(GuiServicesTest, TheCursorDrawsAfterTheGuiAndKeepsTheSystemCursorHidden) {
    tree.write("data/t8.dds", makeDds(8, 8, 1, {0x40, "", 32}, std::string(8 * 8 * 4, '\x7f')));
    cursor.InitCursorState(MCNORMAL_STATE, "../data/t8.dds", MColor(), 0, 0);
    cursor.SetPosition(100, 100, 0);
    Probe* p = probe("p", nullptr, 0, 0, 50, 50);
    p->GetSkin()->SetBehaviour(CB_UNTEXTURED);
    guitest::RecordingSink sink;
    flow->drawAllWindows(true);
    ASSERT_FALSE(sink.ops.empty());
    EXPECT_EQ(sink.ops.back().kind, "screenQuad") << "the cursor last, on top";
    EXPECT_EQ(sink.ops.back().corners[0].x, 100.0f);
    EXPECT_EQ(system->shown, 0);

    // Hidden, it is not drawn, and the system cursor is left as it was.
    system->shown = -1;
    cursor.ShowCursor(0);
    sink.ops.clear();
    flow->drawAllWindows(true);
    EXPECT_TRUE(sink.of("screenQuad").empty());
    EXPECT_EQ(system->shown, -1);
    // Without a cursor the frame is drawn all the same.
    globalCursor = nullptr;
    flow->drawAllWindows(true);
    globalCursor = &cursor;
}

TEST_F(GuiServicesTest, WindowHooksReachTheCursorAndTheInputReset) {
    static int lost = 0;
    lost = 0;
    EventReactor::Handler count = [](const std::vector<EventData>&, void*) { ++lost; };
    gEventReactor.registerHandler("EGui_Lost_Device", count, nullptr);
    const WindowHooks& hooks = windowHooks();
    ASSERT_TRUE(hooks.cursorExists());
    hooks.setCursorPosition(640, 512);
    int x, y, w;
    cursor.GetExactPosition(x, y, w);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 512);
    hooks.lostMessages();
    gEventReactor.ExecuteAll();
    EXPECT_EQ(lost, 1);
    gEventReactor.unregisterHandler("EGui_Lost_Device", count);
    globalCursor = nullptr;
    EXPECT_FALSE(hooks.cursorExists());
    hooks.setCursorPosition(1, 1);
    globalCursor = &cursor;
}

TEST_F(GuiServicesTest, TheEndOfPlayUnbindsTheWorldSignals) {
    World* world = new World();
    Framework::framework->world = world;
    world->init();
    MGameEvent::Instance()->Initialize(world);
    ASSERT_EQ(MGameEvent::Instance()->GetWorld(), world);
    flow->shutdownPlay();
    EXPECT_EQ(Framework::framework->world, nullptr);
    EXPECT_EQ(MGameEvent::Instance()->GetWorld(), nullptr);
}

} // namespace routing
