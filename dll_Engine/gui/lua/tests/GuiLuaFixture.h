#pragma once

#include "foundation/Config.h"
#include "framework/Framework.h"
#include "framework/lua/EventReactor.h"
#include "framework/lua/LuaScript.h"
#include "framework/sound/SilentSoundManager.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/tests/GuiFixtures.h"
#include "platform/WebAddress.h"

#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace guiluatest {

using namespace MsGUI;

// What the recording "_ALERT" was given, in order.
inline std::string& alerts() {
    static std::string text;
    return text;
}

// No test starts a browser: the opener records nothing unless a test
// installs its own recorder.
inline bool noOpener(const char* const*) {
    return true;
}

inline int recordAlert(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    alerts() += text ? text : "(no text)";
    alerts() += "\n";
    return 0;
}

// A headless game flow with the GUI's functions published on GlobalScript,
// the fonts "new" and "fixed" of known widths, memory textures and a silent
// sound manager; "_ALERT" records instead of ending the process. The Lua
// helpers of gui_functions_test.lua are loaded.
class GuiLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("data/Demo.cfg", guitest_config());
        new Framework("../data/Demo.cfg");
        delete Framework::framework->system;
        Framework::framework->system = new TestSystem;
        flow = new TestGameFlow;
        sound = new SilentSoundManager;
        Framework::framework->soundManager = sound;
        fonts.reset(new guitest::FixedFontManager());
        textures.reset(new guitest::TextureFixture());
        flow->initLuaStuff();
        gui = MGUIInterface::Instance();
        gui->InitGUI(0);
        GlobalScript.Register("_ALERT", recordAlert);
        alerts().clear();
        opener = platform::setWebAddressStarter(noOpener);
        std::ifstream in(VX_SOURCE_DIR "/dll_Engine/gui/lua/tests/gui_functions_test.lua");
        std::stringstream text;
        text << in.rdbuf();
        const std::string script = text.str();
        ASSERT_FALSE(script.empty());
        ASSERT_EQ(GlobalScript.DoBuffer(script.data(), script.size(), "gui_functions_test.lua"), 0)
            << alerts();
    }
    void TearDown() override {
        platform::setWebAddressStarter(opener);
        gEventReactor.ClearAll();
        gui->KillGUI();
        gui->CollectGarbage();
        gui->EnableGuiEvents();
        textures.reset();
        fonts.reset();
        delete flow;
        delete Framework::framework;
    }

    static std::string guitest_config() {
        return testConfig("NoRenderer") +
               "sndMusicVol = 40\nsndSpeechVol = 50\nsndSfxVol = 60\nsndMasterVol = 70\n";
    }

    // Runs a chunk; its Lua failures (the script's FAILURES list) become
    // test failures.
    void run(const std::string& chunk) {
        const int top = GlobalScript.GetTop();
        EXPECT_EQ(GlobalScript.DoString(chunk.c_str()), 0) << chunk << ": " << alerts();
        lua_getglobal(GlobalScript, "FAILURES");
        const int n = lua_getn(GlobalScript, -1);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(GlobalScript, -1, i);
            ADD_FAILURE() << chunk << ": " << lua_tostring(GlobalScript, -1);
            lua_pop(GlobalScript, 1);
        }
        GlobalScript.SetTop(top);
        GlobalScript.DoString("FAILURES = {}");
    }
    // The number the chunk "return ..." gives.
    double number(const std::string& expression) {
        const int top = GlobalScript.GetTop();
        GlobalScript.DoString(("return " + expression).c_str());
        const double v = GlobalScript.GetTop() > top ? lua_tonumber(GlobalScript, -1) : -12345.0;
        GlobalScript.SetTop(top);
        return v;
    }
    // The id "mAddControl" gives for the table text.
    int add(const std::string& table) { return (int)number("mAddControl(" + table + ")"); }
    MControlDescription* described(int id) {
        MBaseControl* c = gui->GetControl(id);
        return c ? c->GetControlDescription() : nullptr;
    }
    int config(const char* key) { return Framework::framework->config->get(key)->getInt(); }

    RunTree tree;
    TestGameFlow* flow = nullptr;
    SilentSoundManager* sound = nullptr;
    std::unique_ptr<guitest::FixedFontManager> fonts;
    std::unique_ptr<guitest::TextureFixture> textures;
    MGUIInterface* gui = nullptr;
    platform::ProcessStarter opener = nullptr;
};

} // namespace guiluatest
