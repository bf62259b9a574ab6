#include "session/MatchRunner.h"

#include "framework/Framework.h"
#include "framework/flow/IChecksum.h"
#include "framework/flow/PlayerProfile.h"
#include "framework/lua/EventReactor.h"
#include "session/Game.h"
#include "session/GameChecksum.h"
#include "world/Messenger.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

bool MatchRunner::parseCommands(const std::string& text, std::vector<Command>& out, std::string* error) {
    std::vector<Command> read;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        std::vector<long> values;
        bool bad = false;
        while (words >> word) {
            if (values.empty() && word[0] == '#')
                break;
            char* end = nullptr;
            errno = 0;
            long v = std::strtol(word.c_str(), &end, 10);
            if (*end || errno || v < INT32_MIN || v > INT32_MAX) {
                bad = true;
                break;
            }
            values.push_back(v);
        }
        if (!bad && values.empty())
            continue;
        if (bad || values.size() < 2 || values[0] < 0 || values.size() - 2 > MAX_WORDS) {
            if (error)
                *error = "line " + std::to_string(number) + ": expected tick, event id and at most 150 words";
            return false;
        }
        Command c;
        c.tick = int32_t(values[0]);
        c.eventId = int32_t(values[1]);
        for (size_t i = 2; i < values.size(); ++i)
            c.words.push_back(int32_t(values[i]));
        read.push_back(c);
    }
    out.insert(out.end(), read.begin(), read.end());
    return true;
}

int MatchRunner::tick() const {
    return Framework::framework ? Framework::framework->tickCount : 0;
}

void MatchRunner::step() {
    Framework* fw = Framework::framework;
    if (!fw || !game)
        return;
    for (const Command& c : commands)
        if (c.tick == fw->tickCount && fw->messenger) {
            int32_t data[MAX_WORDS] = {};
            for (size_t i = 0; i < c.words.size() && i < MAX_WORDS; ++i)
                data[i] = c.words[i];
            fw->messenger->generateEvent(c.eventId, data, true);
        }
    const int at = fw->tickCount;
    // One tick length of play time: the accumulator holds exactly one tick.
    game->tickAccumulator += fw->tickLength;
    const bool replay = game->gameState == GameFlow::REPLAY;
    if ((replay || game->gameState == GameFlow::PLAY) && game->tickAccumulator >= fw->tickLength)
        game->singlePlayerOrReplayLoop();
    gEventReactor.ExecuteAll();
    if (fw->tickCount == at)
        return;
    // The checksum the flow computed in this tick: a play records one each
    // tick, a replay computes its own to compare with the recorded one.
    uint32_t total = 0;
    if (replay && game->replayChecksum)
        total = game->replayChecksum->value;
    else if (!replay && !game->tickChecksums.empty() && game->tickChecksums.back())
        total = game->tickChecksums.back()->value;
    if (checksums.size() <= size_t(at))
        checksums.resize(size_t(at) + 1, 0);
    checksums[size_t(at)] = total;
}

void MatchRunner::run(int ticks) {
    for (int i = 0; i < ticks; ++i)
        step();
}

std::string MatchRunner::save(const char* name) {
    if (!game || !game->saveState(name))
        return std::string();
    // The flow stamps the folder with the time: the newest of the name's.
    const std::string prefix = std::string(name) + "@";
    std::string newest;
    std::error_code ec;
    PlayerProfile* profile = game->getLocalProfile();
    const std::string root = "../save/" + std::to_string(profile ? profile->getId() : 0u);
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        std::string folder = entry.path().filename().string();
        if (folder.compare(0, prefix.size(), prefix) == 0 && folder > newest)
            newest = folder;
    }
    return newest;
}

bool MatchRunner::load(const char* name) {
    return game && name && game->launchState(name);
}

bool MatchRunner::replay(const char* name) {
    if (!game || !name)
        return false;
    // The flow's init makes the checksum a replay computes; a flow driven
    // without it gets one here.
    if (!game->replayChecksum)
        game->replayChecksum = game->createEmptyChecksum();
    return game->launchReplay(name);
}
