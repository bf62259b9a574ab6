// Console lines of a network game change the match only where the host
// allows cheats; without a session a line always runs. The in-game Lua API
// after each rebuild of the Lua state.
#include "FlowFixture.h"

#include "LuaChecks.h"
#include "gui/MFunction.h"
#include "gui/MFunctionManager.h"

#include "flow/CreateGameParams.h"
#include "interface/MGuiInfoCollector.h"
#include "net/ClientSession.h"
#include "core/GameState.h"
#include "core/Player.h"

#include <gtest/gtest.h>

TEST_F(FlowTest, ADistributedConsoleLineRunsOnlyWhenTheMatchAllowsCheats) {
    Player& p = GameState::current()->players[2];
    game->processCheat("setblood 2 500");
    EXPECT_EQ(p.bloodAmount, 500.0f) << "no session: the line runs";
    EXPECT_TRUE(game->matchAllowsCheats());

    ClientSession session(0, 0, 0, false, nullptr, nullptr, nullptr);
    fw->session = &session;
    game->getHostSettings()->moreOptions[0] = 0;
    EXPECT_FALSE(game->matchAllowsCheats()) << "until the host's settings say so";
    game->processCheat("setblood 2 600");
    EXPECT_EQ(p.bloodAmount, 500.0f);
    game->getHostSettings()->moreOptions[0] = CreateGameParams::ALLOW_CHEATS;
    EXPECT_TRUE(game->matchAllowsCheats());
    game->processCheat("setblood 2 600");
    EXPECT_EQ(p.bloodAmount, 600.0f);
    MsGUI::MGuiInfoCollector::Instance()->SetActivePlayerID(2);
    game->processCheat("setblood me 700");
    EXPECT_EQ(p.bloodAmount, 600.0f) << "a distributed line's \"me\" names nobody";
    game->getHostSettings()->moreOptions[0] = 0;
    fw->session = nullptr;
}

// The in-game screens' functions, draw callbacks and constants are there
// again after every rebuild of the Lua state.
TEST_F(FlowTest, TheInGameLuaApiIsThereAfterEveryLuaRebuild) {
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        game->initLuaStuff();
        EXPECT_EQ(luachecks::number("GENE_TOOLTIP"), 75.0);
        EXPECT_EQ(luachecks::text("type(mGetGameStatistic)"), "function");
        for (const char* name : {"MiniMapRenderFunction", "RenderBattleView", "RenderProjectile"}) {
            MsGUI::MFunction* f = MsGUI::MFunctionManager::Instance()->GetFunction(MString(name));
            ASSERT_TRUE(f);
            EXPECT_TRUE(f->GetFuntionPtr()) << name;
        }
    }
}
