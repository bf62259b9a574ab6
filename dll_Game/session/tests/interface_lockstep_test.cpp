// The battle screen reads the match and never changes it: a match played
// with the interface busy after every tick gives the checksums and party
// records of the same match played without the interface.
#include "FlowFixture.h"

#include "interface/MGuiInfoCollector.h"
#include "core/MatchEvents.h"
#include "session/MatchRunner.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "world/Group.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The game with its interface's frame switched on or off (the orders the
// world's scripts give the interface go with the tick either way).
class SwitchedGame : public Game {
public:
    using Game::Game;
    void userInterfaceUpdate() override {
        if (interfaceRuns)
            Game::userInterfaceUpdate();
    }
    bool interfaceRuns = true;
};

// What a later tick computes from, party by party, exactly.
std::string parties() {
    std::string out;
    GameState* gs = GameState::current();
    for (const Player& p : gs->players) {
        if (p.state != Player::HUMAN && p.state != Player::COMPUTER)
            continue;
        uint32_t blood;
        std::memcpy(&blood, &p.bloodAmount, 4);
        out += std::to_string(p.partyIndex) + " blood " + std::to_string(blood) + " genes";
        for (int i = 0; i < p.genePool->getSize(); ++i)
            out += " " + std::to_string(p.genePool->getGene(i)->id);
        out += " ships " + std::to_string(p.shipsList.getSize()) + " attitudes";
        for (int j = 0; j < 8; ++j)
            out += " " + std::to_string(p.attitude[j]) + (p.offers[j].open ? "o" : "");
        out += " trade " + std::to_string(p.tradePartner) + "\n";
    }
    return out;
}

class InterfaceLockstep : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The same game, its interface switchable.
        fw->soundManager = nullptr;
        delete game;
        fw->engineState = nullptr;
        switched = new SwitchedGame(&info);
        game = switched;
        state = GameState::current();
        state->initAppStart();
        profile = game->getLocalProfile();
        profile->setString("name", "Ilse");
        profile->setString("faction", "wardens");
        profile->setString("color", "2");
        profile->setString("team", "0");
    }
    // The local party's ships in selection groups 0 and 1 to 3, the first
    // foreign ship hovered and inspected, special fire mode on.
    void busyInterface() {
        MsGUI::MGuiInfoCollector* gui = MsGUI::MGuiInfoCollector::Instance();
        const int local = state->GetActivePlayerID();
        Group own, foreign;
        for (int i = 0; i < GameState::MAX_PARTIES; ++i)
            for (int k = 0; k < state->players[i].shipsList.getSize(); ++k)
                (i == local ? own : foreign).add(state->players[i].shipsList[k]);
        for (int g = 0; g < 4; ++g) {
            Group part;
            for (int k = g; k < own.getSize(); k += 4)
                part.add(own.getMember(k));
            gui->SetPlayerSelection(part, g);
        }
        Group hover;
        if (foreign.getSize())
            hover.add(foreign.getMember(0));
        gui->SetPotentialSelection(&hover);
        gui->NewSelection(&hover);
        if (foreign.getSize())
            gui->SetInspectedUnit(foreign.getMember(0));
        gui->SetFireMode(MsGUI::MFIRE_SPECIAL);
        gui->GetAssistance()[1].requestTime = 0;
    }
    SwitchedGame* switched = nullptr;
};

TEST_F(InterfaceLockstep, AMatchWithTheInterfaceChecksAsOneWithout) {
    ASSERT_TRUE(hostAndLaunch("first"));
    const int local = state->GetActivePlayerID();
    ASSERT_GE(local, 0);
    std::vector<MatchRunner::Command> commands;
    const DNA* pool = state->players[local].genePool;
    if (pool->getSize())
        commands.push_back({40, MatchEvents::SELL_GENE, {local, pool->getGene(0)->id}});
    MatchRunner first(game);
    first.setCommands(commands);
    const std::string start = first.save("start");
    ASSERT_FALSE(start.empty());
    first.run(5);
    busyInterface();
    first.run(295);
    const std::vector<uint32_t> withInterface = first.totals();
    const std::string partiesWith = parties();
    ASSERT_EQ(withInterface.size(), 300u);
    EXPECT_NE(withInterface.back(), 0u);
    EXPECT_NE(partiesWith.find(" ships "), std::string::npos);
    EXPECT_GT(MsGUI::MGuiInfoCollector::Instance()->getUpdates(), 250);

    switched->interfaceRuns = false;
    const int updates = MsGUI::MGuiInfoCollector::Instance()->getUpdates();
    MatchRunner again(game);
    again.setCommands(commands);
    ASSERT_TRUE(again.load(start.c_str()));
    again.run(300);
    EXPECT_EQ(MsGUI::MGuiInfoCollector::Instance()->getUpdates(), updates) << "no interface this time";
    EXPECT_EQ(again.totals(), withInterface);
    EXPECT_EQ(parties(), partiesWith);
}

} // namespace
