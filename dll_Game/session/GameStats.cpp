// The ranked match's statistics snapshot: the human parties' results as the
// report text the online service's statistics record takes.
#include "session/Game.h"

#include "framework/Framework.h"
#include "net/ClientSession.h"
#include "net/GameSPY.h"
#include "net/ServerSession.h"
#include "session/GameSpyClient.h"
#include "core/GameState.h"
#include "core/ParticipantInfo.h"
#include "core/WorldDef.h"

#include <cstring>
#include <string>

namespace {

// A text field that may fill its array without an end.
std::string field(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

} // namespace

// Appends to text without clearing it, so callers pass an empty string. General keys come first,
// then one set per human party that is not passive.
void Game::getGameSnapshot(std::string& text) {
    Framework* fw = Framework::framework;
    GameState* state = GameState::current();
    GameSPY::pushKeyVal(text, "gamever", getBuildNumber());
    GameSPY::pushKeyVal(text, "hostname",
                        field(hostSettings.sessionName, sizeof hostSettings.sessionName).c_str());
    GameSPY::pushKeyVal(text, "mapname",
                        field(hostSettings.worldName, sizeof hostSettings.worldName).c_str());
    GameSPY::pushKeyVal(text, "maxplayers", GetWorldMaxPlayers());
    int written = 0;
    for (int n = 0; state && n < GameState::MAX_PARTIES; ++n) {
        const Player& p = state->players[n];
        if (p.state != Player::HUMAN || p.passive)
            continue;
        ++written;
        // The first participant speaks for the party; -1 means it has none, which leaves profile 0
        // and ping -1.
        const int captain = p.nofParticipants > 0 ? p.participants[0] : -1;
        uint32_t profile = 0;
        // This machine's own profile id comes from the game itself, the others' from their
        // participant records.
        if (captain >= 0 && captain == getMyParticipantId())
            profile = uint32_t(getMyProfileId());
        else if (const ParticipantInfo* who = captain >= 0 ? getParticipantInfo(captain) : nullptr)
            profile = who->profileId;
        // Keys are numbered by party index, not by running count: with humans in parties 0 and 3,
        // the numbers used are 0 and 3.
        GameSPY::pushPlayerKeyVal(text, "pid", n, int(profile));
        GameSPY::pushPlayerKeyVal(text, "team", n, p.team);
        const char* faction = state->worldDef ? state->worldDef->getFactionName(p.faction) : nullptr;
        GameSPY::pushPlayerKeyVal(text, "faction", n, faction ? faction : "");
        // A defeated party's time stops at its defeat tick, the others' runs to the current one.
        // At a tick length of 0.25, 1203 ticks are 300.75, written as 300.
        const int ticks = p.defeatTick >= 0 ? p.defeatTick : (fw ? fw->tickCount : 0);
        GameSPY::pushPlayerKeyVal(text, "time", n, int(float(ticks) * (fw ? fw->tickLength : 0.0f)));
        const int ping = fw && fw->session && relay && captain >= 0 ? relay->getLatency(captain) : -1;
        GameSPY::pushPlayerKeyVal(text, "ping", n, ping);
        static const char* const COUNTERS[] = {"kills", "deaths", "gdamage", "tdamage", "hdamage"};
        // Indices into the party's stats, paired by position with COUNTERS, so both arrays must
        // change together. An index past the end of stats reports 0.
        static const int FIELDS[] = {1, 2, 5, 6, 7};
        for (int k = 0; k < 5; ++k) {
            const size_t at = size_t(FIELDS[k]);
            GameSPY::pushPlayerKeyVal(text, COUNTERS[k], n, at < p.stats.size() ? p.stats[at] : 0);
        }
        const char* status = p.victoryStatus == Player::VICTORIOUS ? "V"
                             : p.victoryStatus == Player::DEFEATED ? "D"
                                                                   : "F";
        GameSPY::pushPlayerKeyVal(text, "status", n, status);
    }
    // Written last because the count is known only after the loop; it is 0 without a match state.
    GameSPY::pushKeyVal(text, "numplayers", written);
}

// Only the creator of a public session game passes, and only with human players on at least two
// teams. The other statistics methods ask again at each call, so the answer can change during a
// match.
bool Game::isGameValidForRanking() {
    Framework* fw = Framework::framework;
    GameState* state = GameState::current();
    if (!fw || !fw->session || !IsGameCreator() || !gameSpy || !gameSpy->isPublic() || !state)
        return false;
    int humans = 0;
    int firstTeam = 0;
    bool twoTeams = false;
    for (const Player& p : state->players) {
        if (p.state != Player::HUMAN || p.passive)
            continue;
        // Comparing with the first human's team is enough: for teams 1, 1, 2 the third one differs
        // and sets twoTeams.
        if (humans++ == 0)
            firstTeam = p.team;
        else if (p.team != firstTeam)
            twoTeams = true;
    }
    return humans >= 2 && twoTeams;
}

void Game::beginGameStats() {
    if (!onlineClient || !isGameValidForRanking())
        return;
    // The new record is constructed before reset destroys a previous one.
    onlineClient->statistics.reset(new GameSPY::GameMatch(onlineClient));
}

void Game::updateGameStats(bool final) {
    if (!onlineClient || !onlineClient->statistics || !isGameValidForRanking())
        return;
    std::string text;
    getGameSnapshot(text);
    onlineClient->statistics->Snapshot(text.c_str(), final);
}

void Game::endGameStats() {
    if (onlineClient && isGameValidForRanking())
        onlineClient->statistics.reset();
}

// Sends one final snapshot through a separate local record marked as a test, without the ranking
// check and without touching the client's own statistics. Without an online service it uses the
// noBackend object.
void Game::fakeGameStats() {
    GameSPY* spy = gameSpy ? gameSpy : GameSPY::noBackend();
    GameSPY::GameMatch record(spy);
    record.test = true;
    std::string text;
    getGameSnapshot(text);
    record.Snapshot(text.c_str(), true);
}
