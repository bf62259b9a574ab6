// A screen script builds a small menu; a click through the game flow's input
// route runs the button's chunk, which changes the label and the button.
#include "gui/MGraphicElement.h"
#include "gui/tests/GuiFixtures.h"
#include "gui/tests/RoutingFixture.h"

#include <filesystem>

#include <fstream>
#include <sstream>

namespace {

using routing::RoutingTest;

std::string screen() {
    std::ifstream in(VX_SOURCE_DIR "/dll_Engine/gui/lua/tests/fixtures/menu.gui");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int alertCount = 0;
int countAlert(lua_State*) {
    ++alertCount;
    return 0;
}

double global(const char* name) {
    lua_getglobal(GlobalScript, name);
    const double v = lua_isnumber(GlobalScript, -1) ? lua_tonumber(GlobalScript, -1) : -1;
    lua_pop(GlobalScript, 1);
    return v;
}

TEST_F(RoutingTest, AScreenScriptReactsToAClickThroughTheInputRoute) {
    flow->initLuaStuff();
    GlobalScript.Register("_ALERT", countAlert);
    alertCount = 0;
    const std::string text = screen();
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(GlobalScript.DoBuffer(text.data(), text.size(), "menu.gui"), 0);
    ASSERT_EQ(alertCount, 0);
    const int label = (int)global("LABEL");
    const int button = (int)global("BUTTON");
    ASSERT_NE(gui->GetControl(label), nullptr);
    ASSERT_NE(gui->GetControl(button), nullptr);
    EXPECT_TRUE(gui->GetVisible(button));
    EXPECT_STREQ(gui->GetValue(label).GetString(), "Waiting");

    // A click outside the button does nothing.
    pointAt(200, 900);
    click(3);
    gEventReactor.ExecuteAll();
    EXPECT_STREQ(gui->GetValue(label).GetString(), "Waiting");

    pointAt(700, 700);
    click(3);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("CLICKS"), 1.0);
    EXPECT_STREQ(gui->GetValue(label).GetString(), "Clicked");
    EXPECT_EQ(gui->GetControl(button)->GetSkin()->m_Color.g, 1.0f);
    EXPECT_EQ(alertCount, 0);
}

// The fuzz target's seeds (a screen using every key, one with errors) run
// as screens, get frames of input and are drawn, rebuilt and ended cleanly.
TEST_F(RoutingTest, TheScreenSeedsRunDrawAndEndCleanly) {
    guitest::RecordingSink sink;
    guitest::FixedFontManager fonts;
    MemoryRenderer renderer;
    for (const auto& entry : std::filesystem::directory_iterator(VX_SOURCE_DIR "/fuzz/corpus/gui_screen")) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string script = text.str();
        // The in-game screens call the game module's functions, which the
        // fuzz target registers and the engine has not.
        if (entry.path().filename().string().rfind("ingame_", 0) == 0)
            continue;
        flow->initLuaStuff();
        GlobalScript.Register("_ALERT", countAlert);
        alertCount = 0;
        gui->InitGUI(0);
        GlobalScript.DoBuffer(script.data(), script.size(), "screen.gui");
        GlobalScript.SetTop(0);
        gEventReactor.ExecuteAll();
        pointAt(30, 30);
        click(3);
        gEventReactor.ExecuteAll();
        const std::string name = entry.path().filename().string();
        gui->DrawGUI();
        // The menu fixtures draw flat colours; the first screen's frame
        // texture is not in the test's folders.
        if (name == "menu.gui" || name == "every_key.gui") {
            EXPECT_FALSE(sink.ops.empty()) << name;
        }
        if (name != "errors.gui") {
            EXPECT_EQ(alertCount, 0) << name;
        }
        sink.ops.clear();
        flow->initLuaStuff();
        gui->KillGUI();
        gui->CollectGarbage();
        EXPECT_TRUE(gui->GetRootControls().empty());
    }
}

} // namespace
