#include "session/MatchRunner.h"

#include "framework/Framework.h"
#include "flow/IChecksum.h"
#include "flow/PlayerProfile.h"
#include "lua/EventReactor.h"
#include "session/Game.h"
#include "core/GameChecksum.h"
#include "core/GameState.h"
#include "core/Party.h"
#include "strategist/Strategist.h"
#include "net/Session.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// An integer word, or with a decimal point (where floats may stand) the bits
// of a finite float.
bool readWord(const std::string& word, bool mayBeFloat, int32_t& out) {
    char* end = nullptr;
    errno = 0;
    if (mayBeFloat && word.find('.') != std::string::npos) {
        const float f = std::strtof(word.c_str(), &end);
        if (*end || errno || !std::isfinite(f))
            return false;
        out = FloatBits::signedOf(f);
        return true;
    }
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || errno || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int32_t(v);
    return true;
}

} // namespace

bool MatchRunner::parseCommands(const std::string& text, std::vector<Command>& out, std::string* error) {
    std::vector<Command> read;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        std::vector<int32_t> values;
        bool bad = false, order = false;
        for (size_t at = 0; !bad && words >> word; ++at) {
            if (at == 0 && word[0] == '#')
                break;
            if (at == 1 && word == "order") {
                order = true;
                continue;
            }
            int32_t v = 0;
            // The tick, the event id or the order's entity and kind are integers.
            bad = !readWord(word, values.size() >= (order ? 3u : 2u), v);
            values.push_back(v);
        }
        if (!bad && !order && values.empty())
            continue;
        const size_t head = order ? 3 : 2;
        if (bad || values.size() < head || values[0] < 0 || values.size() - head > MAX_WORDS) {
            if (error)
                *error = "line " + std::to_string(number) +
                         ": expected tick, event id (or order, entity id and kind) and at most 150 words";
            return false;
        }
        Command c;
        c.tick = values[0];
        if (order)
            c.entity = values[1];
        c.eventId = values[head - 1];
        c.words.assign(values.begin() + long(head), values.end());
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
    // A network step may wait for its turn: a tick's commands leave once.
    if (issuedTick != fw->tickCount) {
        issuedTick = fw->tickCount;
        for (const Command& c : commands)
            if (c.tick == fw->tickCount && fw->messenger)
                issue(c);
    }
    const int at = fw->tickCount;
    // One tick length of play time: the accumulator holds exactly one tick.
    game->tickAccumulator += fw->tickLength;
    const bool replay = game->gameState == GameFlow::REPLAY;
    if ((replay || game->gameState == GameFlow::PLAY) && game->tickAccumulator >= fw->tickLength) {
        if (fw->session)
            game->multiplayerLoop();
        else
            game->singlePlayerOrReplayLoop();
    }
    // The frame after the tick, as the game loop runs it: the interface's
    // collection pass where someone watches.
    game->userInterfaceUpdate();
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

void MatchRunner::issue(const Command& c) {
    Framework* fw = Framework::framework;
    int32_t data[MAX_WORDS] = {};
    for (size_t i = 0; i < c.words.size() && i < MAX_WORDS; ++i)
        data[i] = c.words[i];
    if (c.entity < 0) {
        fw->messenger->generateEvent(c.eventId, data, true);
        return;
    }
    // As the interface gives orders: from nobody, the order delay ahead.
    Entity* e = fw->world ? fw->world->getEntity(c.entity) : nullptr;
    if (!e)
        return;
    Message::Parameter words[MAX_WORDS];
    std::memcpy(words, data, sizeof words);
    fw->messenger->send(Handle::dummy(), e->getHandle(), c.eventId, fw->session ? Session::TickDelay : 1,
                        words, int(c.words.size()));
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
    if (!game || !name || !game->launchState(name))
        return false;
    // The save brought the checksums of the ticks before it.
    checksums.clear();
    for (IChecksum* c : game->tickChecksums)
        checksums.push_back(c ? c->value : 0u);
    return true;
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

uint64_t MatchRunner::digest() const {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t total : checksums)
        for (int b = 0; b < 4; ++b) {
            h ^= (total >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    return h;
}

bool MatchRunner::computerPartiesOnly(std::string* error) {
    GameState* state = GameState::current();
    World* world = World::current();
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!state || !world)
        return fail("no match");
    if (state->activePlayer != -1)
        return fail("the local user plays party " + std::to_string(state->activePlayer));
    // The computer players come at the activation tick.
    const bool controlled =
        Framework::framework && Framework::framework->tickCount > GameState::ACTIVATION_TICK;
    int count = 0;
    for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
        if (!state->takesPart(i))
            continue;
        Player& p = state->players[i];
        // A hidden party is the world's own computer party, played as its
        // party file says (a passive one, a trader).
        if (state->worldPartyType(i) == Party::HIDDEN) {
            if (p.state != Player::COMPUTER)
                return fail("party " + std::to_string(i) + " is hidden and not a computer party");
            continue;
        }
        Entity* controller = world->getEntity(p.controller);
        const Strategist* s =
            controller ? dynamic_cast<const Strategist*>(controller->getAIScript()) : nullptr;
        if (p.state != Player::COMPUTER || p.passive ||
            (controlled && (!s || s->mode != Strategist::STRATEGIST)))
            return fail("party " + std::to_string(i) + " is not a computer party playing as a Strategist");
        ++count;
    }
    return count > 0 || fail("no party takes part");
}

int MatchRunner::winner() {
    GameState* state = GameState::current();
    if (!state)
        return NO_WINNER;
    int counted = 0, undecided = 0, won = NO_WINNER;
    for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
        const Player& p = state->players[i];
        // The parties the victory rules count: shown ones still in the match.
        if (!state->takesPart(i) || p.passive || p.lifeStatus != 0 || state->worldPartyType(i) != 0)
            continue;
        ++counted;
        if (p.victoryStatus == Player::VICTORIOUS)
            won = i;
        else if (p.victoryStatus == Player::UNDECIDED)
            ++undecided;
    }
    if (won != NO_WINNER || (counted > 0 && undecided == 0))
        return won;
    return PLAYING;
}
