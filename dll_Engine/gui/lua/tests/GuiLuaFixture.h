#pragma once

#include "foundation/Config.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "sound/SilentSoundManager.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/tests/GuiFixtures.h"
#include "platform/WebAddress.h"

#include "LuaChecks.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace guiluatest {

using namespace MsGUI;

using luachecks::alerts;
using luachecks::recordAlert;

// No test starts a browser: the opener records nothing unless a test
// installs its own recorder.
inline bool noOpener(const char* const*) {
    return true;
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
        ASSERT_TRUE(luachecks::loadScript(VX_SOURCE_DIR "/dll_Engine/gui/lua/tests/gui_functions_test.lua"))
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

    void run(const std::string& chunk) { luachecks::run(chunk); }
    double number(const std::string& expression) { return luachecks::number(expression); }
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
