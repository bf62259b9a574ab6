#include "drivers/WindowHooks.h"
#include "framework/Framework.h"

#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

// The drivers reach the GUI, the renderer and the sound manager only through
// the window hooks; without the flow filling them the window's characters,
// focus and activation would go nowhere.
TEST(GuiWindowHooks, TheFlowFillsEveryHookAtLoad) {
    const WindowHooks& hooks = windowHooks();
    ASSERT_NE(hooks.character, nullptr);
    ASSERT_NE(hooks.lostMessages, nullptr);
    ASSERT_NE(hooks.cursorExists, nullptr);
    ASSERT_NE(hooks.setCursorPosition, nullptr);
    ASSERT_NE(hooks.rendererExists, nullptr);
    ASSERT_NE(hooks.muteAllSounds, nullptr);

    // Without a Framework, a renderer or a sound manager they do nothing.
    EXPECT_FALSE(hooks.rendererExists());
    hooks.muteAllSounds(true);
    EXPECT_FALSE(hooks.cursorExists());
    hooks.setCursorPosition(640, 512);

    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    Framework fw("../data/Demo.cfg");
    EXPECT_FALSE(hooks.rendererExists());
    hooks.muteAllSounds(false);
    int stand;
    fw.renderer = reinterpret_cast<IRenderer*>(&stand); // only its presence is asked
    EXPECT_TRUE(hooks.rendererExists());
    fw.renderer = nullptr;
}

// Closing the window ends the entry's loop through the game flow's quit flag:
// the quit message alone is taken by whichever pump meets it first.
TEST(GuiWindowHooks, ClosingTheWindowSetsTheGameFlowsQuitFlag) {
    const WindowHooks& hooks = windowHooks();
    ASSERT_NE(hooks.closing, nullptr);
    hooks.closing(); // no framework: nothing happens

    RunTree tree;
    tree.write("data/Demo.cfg", testConfig("MemoryRenderer"));
    Framework fw("../data/Demo.cfg");
    hooks.closing(); // no game flow: nothing happens
    TestGameFlow flow;
    EXPECT_FALSE(flow.quit);
    hooks.closing();
    EXPECT_TRUE(flow.quit);
}
