#pragma once

// A match test with the Game itself: the game flow that hosts, launches and
// ends plays, over the authored worlds and factions of the source tree.
#include "MatchFixture.h"

#include "flow/PlayerProfile.h"
#include "session/Game.h"
#include "core/VersionInfo.h"

#include <memory>
#include <string>
#include <vector>

class FlowTest : public MatchTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Hosts the world as a single-player game and launches its play.
    bool hostAndLaunch(const char* worldName);
    // The lines of a file of the run tree.
    std::vector<std::string> lines(const std::string& path) const;
    void writeLines(const std::string& path, const std::vector<std::string>& lines);

    VersionInfo info;
    Game* game = nullptr;
    PlayerProfile* profile = nullptr;
    // The adapters and the time byte the session id is made of.
    static std::vector<std::string> adapters;
    static long long now;
};
