// The game flow of a match: its start, the load phases, the starting fleets,
// the local party, the interface hooks and the end of play.
#include "session/Game.h"

#include "foundation/FileServer.h"
#include "foundation/FormattedLine.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "sound/SoundManager.h"
#include "interface/MCameraManager.h"
#include "interface/MGuiInfoCollector.h"
#include "net/ClientSession.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/GlobalTexts.h"
#include "core/Party.h"
#include "core/WorldDef.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "shipai/ShipScript.h"
#include "strategist/Strategist.h"
#include "world/Entity.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

Framework* fw() {
    return Framework::framework;
}

// Callers test the result for null before use, except spawnStartingFleet, which relies on its
// caller having done so.
GameState* match() {
    return GameState::current();
}

// Every unit of the world.
class UnitFilter : public Filter {
public:
    // The lowest bit of the type marks a unit; a null entity is refused rather than dereferenced.
    bool test(Entity* e) override { return e && (e->getType() & 1u) != 0; }
};

} // namespace

bool Game::pastThirtySeconds(int ticks, float tickLength) {
    // Whole ticks: thirty seconds are the nearest whole number of ticks, so a
    // float tick length never turns exactly thirty seconds into more.
    if (!(tickLength > 0.0f))
        return false;
    // With a tick length of 0.1f, which is stored as slightly more than 0.1, the division gives
    // just under 300 and rounds to 300. Tick 300 then returns false and tick 301 is the first to
    // return true. Unrounded, tick 300 would already count as past.
    const long limit = std::lround(30.0 / (double)tickLength);
    return ticks > limit;
}

bool Game::start(const char* saveName) {
    Strategist::resetInstanceCounter();
    ShipScript::resetMatchLists();
    // The event is executed at once instead of staying queued, so its handlers have run before
    // GameFlow::start begins the long work.
    gEventReactor.postEvent("loading");
    gEventReactor.ExecuteAll();
    if (fw()->soundManager)
        fw()->soundManager->advance();
    if (!GameFlow::start(saveName))
        return false;
    // Only a saved match needs these two steps, in this order, and the result of loadBehaviours
    // decides whether the start succeeded.
    if (saveName && match()) {
        match()->finishLoad();
        return match()->loadBehaviours();
    }
    return true;
}

// Loading happens inside one long call, so each phase must run its event handlers and draw a frame
// itself; otherwise the screen would not change until the load ended. A null phase is sent as an
// empty text.
void Game::markLoadPhase(const char* phase) {
    gEventReactor.postEvent("loading_phase", EventData(phase ? phase : ""));
    gEventReactor.ExecuteAll();
    GameRender();
}

bool Game::initWorldDependentGameTables() {
    markLoadPhase("Global Texts");
    // Both clears come before the load, so the texts of this world don't mix with those left by an
    // earlier one.
    clearGlobalTexts();
    FormattedLine::clear();
    loadGlobalTexts();
    markLoadPhase("Weapon Effects");
    Attribute::initAdditionalWeaponInfo();
    return true;
}

// Needs a match with a world definition, an existing world and an index below MAX_PARTIES;
// spawnInitialEntities checks these before it calls. A party without a valid start position still
// gets its fleet, placed at the origin with the default orientation.
void Game::spawnStartingFleet(int index) {
    GameState* state = match();
    WorldDef* world = state->worldDef;
    Player& p = state->players[index];
    float position[3] = {0, 0, 0};
    Quaternion orientation;
    // Stays null when the party has no valid start position, which later skips the step for
    // stations.
    const StartPosition* start = nullptr;
    if (p.startPos >= 0 && p.startPos < world->numStartPositions) {
        start = &world->startPositions[p.startPos];
        std::memcpy(position, start->position, sizeof position);
        orientation = start->orientation;
    }
    const char* faction = world->getFactionName(p.faction);
    // The faction name becomes a directory in the path below, so a name that fails the check
    // leaves the party without a fleet.
    if (!faction || !FileServer::isSafeFileName(faction))
        return;
    // Computer parties get their own fleet file in multiplayer only; in a single-player match they
    // load "starting_fleet.blp" as humans do.
    const bool ai = isMultiplayer && p.state == Player::COMPUTER;
    char path[300];
    std::snprintf(path, sizeof path, "factions/%s/%s", faction,
                  ai ? "ai_starting_fleet.blp" : "starting_fleet.blp");
    Group fleet;
    fw()->world->spawnSet(&fleet, world->isFactionLocal(p.faction), path, true, index, position, &orientation,
                          nullptr);
    if (!start)
        return;
    // The blood amount of the start position goes to the stations of the fleet just spawned; other
    // ships keep their own value.
    for (int k = 0; k < fleet.getSize(); ++k) {
        Handle h = fleet.getMember(k);
        Ship* ship = Ship::of(fw()->world->getEntity(h));
        if (ship && ship->category == Ship::STATION)
            ship->additionalBlood = (float)start->bloodAmount;
    }
}

// Works in two passes: first the fleets of the parties that play, then the substitute sets of
// start positions that no such party holds. The first pass also resets invalid indexes to -1,
// which the second relies on.
void Game::spawnInitialEntities() {
    markLoadPhase("Starting fleets");
    GameState* state = match();
    if (!state || !state->worldDef || !fw()->world)
        return;
    WorldDef* world = state->worldDef;
    for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
        Player& p = state->players[i];
        // A faction or start position from a file counts only inside the
        // world's tables.
        if (p.faction >= world->getNumFactions())
            p.faction = -1;
        if (p.startPos >= world->numStartPositions)
            p.startPos = -1;
        // A start position of -1 is no reason to skip a party, but a faction of -1 is, since the
        // fleet's path is built from the faction's name.
        if ((p.state != Player::HUMAN && p.state != Player::COMPUTER) || p.passive || p.faction < 0 ||
            world->parties[i].factionConstraint == 0)
            continue;
        spawnStartingFleet(i);
    }
    std::vector<bool> used(world->numStartPositions, false);
    for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
        const Player& p = state->players[i];
        // This test ignores passive and faction, so a passive party that got no fleet still keeps
        // its position from receiving a substitute set.
        if ((p.state == Player::HUMAN || p.state == Player::COMPUTER) &&
            world->parties[i].startPosConstraint != 0 && p.startPos >= 0 &&
            p.startPos < world->numStartPositions)
            used[p.startPos] = true;
    }
    for (int i = 0; i < world->numStartPositions; ++i) {
        const StartPosition& s = world->startPositions[i];
        if (used[i] || !s.hasSubstituteSet())
            continue;
        // The set's name comes from the world's "def.txt".
        if (!FileServer::isSafeFileName(s.substituteSet))
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "sets/%s.blp", s.substituteSet);
        // The set is passed -1 where a fleet passes its party index, and no group, because nothing
        // is done with its members afterwards.
        fw()->world->spawnSet(nullptr, true, path, true, -1, s.position, &s.orientation, nullptr);
    }
}

// Gives -1 for a negative id, without a match, or when no human party lists the participant.
// Computer parties are skipped even if their lists hold ids.
int Game::partyOfParticipant(int participantId) {
    GameState* state = match();
    if (!state || participantId < 0)
        return -1;
    // A participant in two parties' lists (a broken set-up) gets the last.
    int party = -1;
    for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
        const Player& p = state->players[i];
        if (p.state != Player::HUMAN)
            continue;
        // The count is clamped to between 0 and MAX_PARTICIPANTS, so a bad value can't lead the
        // loop past the array.
        const int n =
            p.nofParticipants < 0 ? 0 : std::min<int>(p.nofParticipants, SlotInfo::MAX_PARTICIPANTS);
        for (int k = 0; k < n; ++k)
            if (p.participants[k] == participantId)
                party = i;
    }
    return party;
}

bool Game::networkEventAllowed(int eventId, const uint8_t* data, int bytes, int party) {
    GameState* state = match();
    // Without a match every event is refused.
    return state && state->eventAllowedFrom(eventId, data, bytes, party);
}

void Game::findPlayerId() {
    // A result of -1 means that this participant plays no party; launchPlayFinal then closes the
    // command channel.
    playerId = match() ? partyOfParticipant(getMyParticipantId()) : -1;
}

void Game::identifyEntitiesToSave(Group& group) {
    // Cleared before the world is checked, so without a world the caller gets an empty group and
    // not its old members.
    group.clear();
    if (!fw()->world)
        return;
    UnitFilter units;
    fw()->world->fillGroup(&group, &units);
}

void Game::goToMainMenu() {
    gameState = MENU;
    MsGUI::MGuiInfoCollector::Instance()->ClearAll();
}

void Game::userInterfaceInitPlay() {
    // The camera is set up for playerId, so findPlayerId has to run first.
    MCameraManager::Instance()->Init(playerId);
    MsGUI::MGuiInfoCollector::Instance()->Initialize();
}

void Game::userInterfaceAdvance() {
    MsGUI::MGuiInfoCollector::Instance()->AdvanceTick();
    // The player's camera, where someone watches: a headless match or a
    // dedicated host has no view to move.
    if (fw()->presentation)
        MCameraManager::Instance()->Advance();
}

void Game::userInterfaceUpdate() {
    // The panels show ticks: a frame without a new one has nothing new.
    const int32_t tick = fw()->tickCount;
    if (tick == collectedTick)
        return;
    collectedTick = tick;
    MsGUI::MGuiInfoCollector::Instance()->Update();
}

void Game::queuedSaveTaken(bool ok) {
    // Only a successful save is announced; a failed one passes silently here.
    if (ok)
        if (GameState* state = match())
            state->announce(gGlobalMessages[GM_GAME_SAVED], nullptr, -1);
}

void Game::launchPlayFinal() {
    // The active party is set before the base class launches play; signalEndPlay later reads it to
    // decide whose defeat to record.
    if (GameState* state = match())
        state->activePlayer = playerId;
    if (fw()->session) {
        if (playerId == -1)
            fw()->session->closeCommandChannel();
        // The online service hears of the play with the network batch.
    }
    GameFlow::launchPlayFinal();
}

// Leaving a running multiplayer match after thirty seconds counts as a defeat, unless the first
// check already settles the party's result. Earlier exits, and those outside PLAY, go straight to
// the base class.
void Game::signalEndPlay() {
    GameState* state = match();
    if (state && gameState == PLAY && isMultiplayer && state->activePlayer >= 0 &&
        state->activePlayer < GameState::MAX_PARTIES &&
        pastThirtySeconds(fw()->getTickCount(), fw()->getTickLength())) {
        // The check may leave no active party (-1) once this one is defeated.
        Player& me = state->players[state->activePlayer];
        state->checkForVictoryOrLoss(false);
        if (me.victoryStatus == Player::UNDECIDED) {
            me.victoryStatus = Player::DEFEATED;
            // The second check lets the defeat just recorded count towards the result of the
            // match.
            state->checkForVictoryOrLoss(false);
        }
    }
    GameFlow::signalEndPlay();
}

void Game::participantLeftGameOrDisconnected(int participantId, bool disconnected) {
    GameState* state = match();
    if (!state)
        return;
    for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
        Player& p = state->players[i];
        if (p.state != Player::HUMAN)
            continue;
        int n = p.nofParticipants < 0 ? 0 : std::min<int>(p.nofParticipants, SlotInfo::MAX_PARTICIPANTS);
        // k advances only past entries that stay. After a removal the next entry has moved into
        // slot k and must be tested too, so duplicates of the participant also go.
        for (int k = 0; k < n;) {
            if (p.participants[k] != participantId) {
                ++k;
                continue;
            }
            if (fw()->session) {
                // The participant's record may be missing by now; the message then carries an
                // empty name.
                const ParticipantInfo* who = getParticipantInfo(participantId);
                InsertedText inserts[2] = {{'p', who ? who->name : ""}, {0, nullptr}};
                state->announce(gGlobalMessages[disconnected ? GM_PLAYER_DISCONNECTED : GM_PLAYER_LEFT],
                                inserts, -1);
            }
            // Closes the gap and keeps the order: from {4, 7, 9}, removing 7 gives {4, 9, -1} and
            // a count of 2.
            for (int j = k; j + 1 < n; ++j)
                p.participants[j] = p.participants[j + 1];
            p.participants[--n] = -1;
            p.nofParticipants = n;
            // The last participant has gone, so the party itself is reported as having left. Its
            // lifeStatus becomes 2 after a disconnection and 1 after a deliberate exit.
            if (n == 0) {
                const char* name = state->worldDef ? state->worldDef->parties[i].displayName : "";
                InsertedText inserts[2] = {{'p', name}, {0, nullptr}};
                state->announce(gGlobalMessages[GM_PARTY_LEFT], inserts, -1);
                p.lifeStatus = disconnected ? 2 : 1;
                // Within the first thirty seconds the party stays undecided, and a result it
                // already has is kept.
                if (p.victoryStatus == Player::UNDECIDED &&
                    pastThirtySeconds(fw()->getTickCount(), fw()->getTickLength()))
                    p.victoryStatus = Player::DEFEATED;
            }
        }
    }
}

bool Game::IsGameCreator() {
    // Without a session the match is local, and this machine counts as its creator.
    return fw()->session ? fw()->session->isHosting() : true;
}
