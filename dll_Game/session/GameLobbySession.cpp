// The lobby over a network session: the host's answers to requests, the
// records of those who leave, and the slot operations that send what they
// change. Every record a guest sends is its own word and is checked here.
#include "session/Game.h"

#include "framework/Framework.h"
#include "flow/PlayerProfile.h"
#include "net/ClientSession.h"
#include "net/Participant.h"
#include "core/GameState.h"
#include "core/Party.h"
#include "core/WorldDef.h"

#include <cstring>
#include <vector>

namespace {
ClientSession* session() {
    return Framework::framework ? Framework::framework->session : nullptr;
}

WorldDef* worldDef() {
    GameState* s = GameState::current();
    return s ? s->worldDef : nullptr;
}
} // namespace

// Loads the world named in the host settings once the join is granted. False means that no world
// could be loaded under that name.
bool Game::processJoiningGranted() {
    // One byte longer than the field and zeroed, so the name ends even if the received field has
    // no terminator.
    char name[sizeof hostSettings.worldName + 1] = {};
    std::memcpy(name, hostSettings.worldName, sizeof hostSettings.worldName);
    WorldDef* def = worldDef();
    if (!def || !isSafeName(name))
        return false;
    setWorldName(name);
    return def->load(name, WorldDef::ALL, true);
}

// Opens the slot of a leaving player, so fillParticipantInfo can give it to the next joiner. A
// leaving assistant does not open it, since the captain still holds it. Only the state changes;
// the ids and the count wait for the next rebuild.
void Game::freeParticipantSlot(Participant* participant) {
    if (!participant || !participant->recordBlock)
        return;
    const ParticipantInfo* record = getParticipantInfo(participant->id);
    if (record && record->type == ParticipantInfo::PLAYER && record->slot >= 0 &&
        record->slot < GetWorldMaxPlayers())
        slotInfos[record->slot].state = HostSettings::SLOT_OPEN;
}

// If the captain is gone or no longer a player, the first assistant found becomes the player and
// keeps the slot in its record. Its ready flag is cleared, so it has to confirm again. Only one is
// promoted, because a slot has one captain.
void Game::validateAssistantsOf(int captainId) {
    ClientSession* s = session();
    if (!s)
        return;
    const ParticipantInfo* captain = getParticipantInfo(captainId);
    if (captain && s->getParticipant(captainId) && captain->type == ParticipantInfo::PLAYER)
        return;
    s->resetParticipantIterator();
    while (Participant* p = s->getNextParticipant()) {
        ParticipantInfo* r = getParticipantInfo(p->id);
        if (!r || p->id == captainId || r->type != ParticipantInfo::ASSISTANT || r->captainId != captainId)
            continue;
        r->type = ParticipantInfo::PLAYER;
        r->captainId = -1;
        r->ready = 0;
        s->sendParticipantInfo(p->id);
        return;
    }
}

// Takes effect once the session no longer returns the leaver as a player; until then
// validateAssistantsOf sees a captain in place and does nothing.
void Game::processParticipantLeftNegotiation(int participantId) {
    validateAssistantsOf(participantId);
}

// The host's decision on a changed record. The request is checked and adjusted in a copy, and the
// stored record changes only if it is accepted. An unknown type is refused. The check relies on
// slotInfos, so that must be up to date.
void Game::processRequestForParticipantInfoChange(int participantId, void* requestedRecord) {
    ClientSession* s = session();
    ParticipantInfo* current = getParticipantInfo(participantId);
    if (!s || !current || !requestedRecord)
        return;
    ParticipantInfo requested;
    std::memcpy(&requested, requestedRecord, sizeof requested);
    requested.name[sizeof requested.name - 1] = 0;
    requested.image[sizeof requested.image - 1] = 0;
    // Kept now, because the stored record is overwritten before the old type is needed at the end.
    const int oldType = current->type;
    const int slots = GetWorldMaxPlayers();
    bool accepted = false;
    switch (requested.type) {
    case ParticipantInfo::PLAYER:
        // A player may take an open slot or keep the one he leads. An assistant in seat 1 cannot
        // become the player of a slot that still has its captain.
        accepted = requested.slot >= 0 && requested.slot < slots &&
                   (slotInfos[requested.slot].state == HostSettings::SLOT_OPEN ||
                    (slotInfos[requested.slot].nofParticipants > 0 &&
                     slotInfos[requested.slot].participants[0] == participantId));
        requested.captainId = -1;
        break;
    case ParticipantInfo::ASSISTANT: {
        // Nobody can be his own captain: such a request gets a null captain and is refused.
        const ParticipantInfo* captain =
            requested.captainId != participantId ? getParticipantInfo(requested.captainId) : nullptr;
        // A slot holds four: a full one takes no further assistant.
        const bool room = captain && captain->slot >= 0 && captain->slot < slots &&
                          (slotInfos[captain->slot].nofParticipants < SlotInfo::MAX_PARTICIPANTS ||
                           current->slot == captain->slot);
        accepted = (hostSettings.options & 1) && captain && s->getParticipant(requested.captainId) &&
                   captain->type == ParticipantInfo::PLAYER && room;
        if (accepted) {
            // Slot and team come from the captain, whatever the request says.
            requested.team = captain->team;
            requested.slot = captain->slot;
        }
        break;
    }
    case ParticipantInfo::OBSERVER:
        accepted = (hostSettings.options & 2) != 0;
        requested.slot = -1;
        requested.captainId = -1;
        break;
    default:
        break;
    }
    if (accepted) {
        const int oldColour = current->colour;
        const WorldDef* world = worldDef();
        if (!world || requested.faction < 0 || requested.faction >= world->getNumFactions())
            requested.faction = -1;
        if (requested.team < 0 || requested.team >= WorldDef::MAX_TEAMS)
            requested.team = 0;
        // The profile id stays the one recorded at the join.
        requested.profileId = current->profileId;
        requested.ready = requested.ready ? 1 : 0;
        std::memset(requested.padding, 0, sizeof requested.padding);
        // The old colour is put back first and a new one sought only if the wish differs.
        // findFreeColor counts the player's own colour as taken, so searching for an unchanged
        // wish would move it: with old colour 3, resending 3 keeps 3, while wish 5 gives 5 or the
        // next free one.
        const int wish = requested.colour;
        requested.colour = oldColour;
        *current = requested;
        if (current->type == ParticipantInfo::PLAYER && wish != oldColour)
            current->colour = findFreeColor(wish < 0 ? 0 : wish);
    }
    // Sent after a refusal too, so the requester gets the unchanged record back in place of the
    // one it asked for.
    s->sendParticipantInfo(participantId);
    // A player who gives up his slot leaves it to an assistant. After a refused request the stored
    // type is still PLAYER, so the call returns without a change.
    if (oldType == ParticipantInfo::PLAYER && requested.type != ParticipantInfo::PLAYER)
        validateAssistantsOf(participantId);
}

// The host checks the record like any guest's request. A guest writes it into its own copy and
// sends it. Without a session nothing happens, so callers must write the local record themselves.
void Game::updateParticipantInfo(int participantId, void* record) {
    ClientSession* s = session();
    if (!s || !record)
        return;
    if (s->isHosting()) {
        processRequestForParticipantInfoChange(participantId, record);
        return;
    }
    if (ParticipantInfo* mine = getParticipantInfo(participantId))
        std::memcpy(mine, record, sizeof *mine);
    s->sendParticipantInfo(participantId);
}

// Asks for a move: a negative slot means observer, an occupied one means assistant to its captain,
// and any other means player. A closed or computer slot can be asked for too, but the host's check
// accepts only an open one.
void Game::changeSlot(int slot, int participantId) {
    const ParticipantInfo* current = getParticipantInfo(participantId);
    if (!current || current->slot == slot || slot >= GetWorldMaxPlayers())
        return;
    // A copy, because the host compares the request with the stored record, which must still hold
    // the old values.
    ParticipantInfo record = *current;
    if (slot < 0) {
        record.type = ParticipantInfo::OBSERVER;
        record.ready = 0;
    } else if (slotInfos[slot].state != HostSettings::SLOT_HUMAN) {
        record.type = ParticipantInfo::PLAYER;
    } else {
        record.type = ParticipantInfo::ASSISTANT;
        record.captainId = slotInfos[slot].participants[0];
        if (const ParticipantInfo* captain = getParticipantInfo(record.captainId))
            record.team = captain->team;
    }
    record.slot = slot;
    updateParticipantInfo(participantId, &record);
    processNegotiationUpdate();
}

// With index 0 or less the local participant moves to the slot. A higher index names a seat in the
// slot and must lie within both the count and the array.
void Game::RequestChangeSlot(int slot, int index) {
    if (index <= 0) {
        changeSlot(slot, getMyParticipantId());
        return;
    }
    if (slot < 0 || slot >= GetWorldMaxPlayers() || index >= slotInfos[slot].nofParticipants ||
        index >= SlotInfo::MAX_PARTICIPANTS)
        return;
    changeSlot(slot, slotInfos[slot].participants[index]);
}

// Works only in a session and on a human slot; the slot itself is not changed here.
void Game::KickSlot(int slot) {
    ClientSession* s = session();
    if (!s || slot < 0 || slot >= GetWorldMaxPlayers() || slotInfos[slot].state != HostSettings::SLOT_HUMAN)
        return;
    for (int i = 0; i < slotInfos[slot].nofParticipants && i < SlotInfo::MAX_PARTICIPANTS; ++i)
        s->kickParticipant(slotInfos[slot].participants[i], "");
}

// Only a player has a ready flag to set. The host or a single play rebuilds the slots at once; a
// guest only sends its record.
void Game::ReadyForStart(bool ready) {
    ParticipantInfo* mine = getMyParticipantInfo();
    if (!mine || mine->type != ParticipantInfo::PLAYER)
        return;
    mine->ready = ready ? 1 : 0;
    ClientSession* s = session();
    if (s)
        s->sendParticipantInfo(getMyParticipantId());
    if (!s || s->isHosting())
        processNegotiationUpdate();
}

void Game::SendParticipantInfo() {
    if (ClientSession* s = session())
        s->sendParticipantInfo(getMyParticipantId());
    processNegotiationUpdate();
}

namespace {
// The players of a human slot, captain first.
std::vector<int32_t> slotParticipants(const SlotInfo& slot) {
    // Returns a copy of the ids, so the caller's loop is not disturbed if slotInfos changes while
    // the participants leave.
    std::vector<int32_t> ids;
    for (int i = 0; i < slot.nofParticipants && i < SlotInfo::MAX_PARTICIPANTS; ++i)
        ids.push_back(slot.participants[i]);
    return ids;
}
} // namespace

// Changes one value of a slot: kind 1 is the status, 2 the faction, 3 the team and 4 the colour;
// others are ignored. For a computer slot the value goes into the host settings, for a human one
// into its captain's record. These are the sources the rebuild reads, so a change made only in
// slotInfos would be lost.
void Game::RequestChangeSlotData(int slot, int kind, int value) {
    if (slot < 0 || slot >= GetWorldMaxPlayers())
        return;
    ClientSession* s = session();
    const bool host = !s || s->isHosting();
    WorldDef* world = worldDef();
    SlotInfo& info = slotInfos[slot];
    HostSettings::Slot& settings = hostSettings.slots[slot];
    auto sendSettings = [&] {
        if (s)
            s->sendHostSettings();
    };
    switch (kind) {
    case 1: {
        const int current = settings.status;
        // The humans of the slot leave it first.
        if (info.state == HostSettings::SLOT_HUMAN)
            for (int32_t id : slotParticipants(info)) {
                ParticipantInfo* r = getParticipantInfo(id);
                // With option bit 2 the humans stay on as observers; without it they are kicked.
                if (s && r && (hostSettings.options & 2)) {
                    r->type = ParticipantInfo::OBSERVER;
                    r->slot = -1;
                    r->ready = 0;
                    s->sendParticipantInfo(id);
                } else if (s) {
                    s->kickParticipant(id, "");
                }
            }
        // A positive value names the status, and anything else steps to the next. The formula
        // keeps the result within 1 to 3: from status 3 the step gives 4, then (3 % 3) + 1 = 1,
        // and value 5 becomes 2.
        const int wanted = value > 0 ? value : current + 1;
        const int status = ((wanted - 1) % 3 + 3) % 3 + 1;
        if (status == HostSettings::SLOT_COMPUTER && world) {
            const Party* p = world->getSlotParty(slot);
            if (p) {
                // A new computer player takes what its party prescribes and otherwise a free
                // colour and team. A faction left open becomes -1.
                settings.colour = p->colorConstraint != 0 ? p->color : findFreeColor(0);
                settings.team = p->teamConstraint != 0 ? p->team : findFreeTeam(slot);
                settings.faction = p->factionConstraint == 1 ? -1 : p->faction;
            }
        }
        settings.status = status;
        sendSettings();
        break;
    }
    case 2: {
        // An index the world does not have becomes -1. Without a world it is -1 as well, so the
        // faction name below is asked only of an existing world.
        const int faction = world && value >= 0 && value < world->getNumFactions() ? value : -1;
        if (info.state == HostSettings::SLOT_COMPUTER) {
            settings.faction = faction;
            sendSettings();
        } else if (info.state == HostSettings::SLOT_HUMAN && info.nofParticipants > 0) {
            ParticipantInfo* captain = getParticipantInfo(info.participants[0]);
            if (!captain)
                return;
            captain->faction = faction;
            // The profile keeps the name, since an index holds for one world only; getFactionIndex
            // finds it again in the next.
            if (PlayerProfile* profile = getLocalProfile())
                profile->setString("faction", faction >= 0 ? world->getFactionName(faction) : "");
            if (s)
                s->sendParticipantInfo(info.participants[0]);
        }
        break;
    }
    case 3:
    case 4: {
        const bool team = kind == 3;
        const int currentValue = team ? info.team : info.color;
        // A negative value asks for the next one after the current. With colour 2 the wish is 3,
        // and if 3 is taken the search may settle on 4. A direct request for the taken 3 gets 4 as
        // well, differs from what was asked and stops below.
        const int wish = value < 0 ? currentValue + 1 : value;
        const int result = team ? findFreeTeam(wish) : findFreeColor(wish);
        // A value asked for that is taken changes nothing.
        if (value >= 0 && result != value)
            return;
        if (info.state == HostSettings::SLOT_COMPUTER) {
            (team ? settings.team : settings.colour) = result;
            sendSettings();
        } else if (info.state == HostSettings::SLOT_HUMAN && info.nofParticipants > 0) {
            const ParticipantInfo* captain = getParticipantInfo(info.participants[0]);
            if (!captain)
                return;
            // A copy, so updateParticipantInfo can still see the old colour. Changed in place, the
            // wish would equal the stored colour and the search for a free one would be skipped.
            ParticipantInfo record = *captain;
            (team ? record.team : record.colour) = result;
            if (PlayerProfile* profile = getLocalProfile())
                profile->setInteger(team ? "team" : "color", result);
            if (s)
                updateParticipantInfo(info.participants[0], &record);
            else
                *getParticipantInfo(info.participants[0]) = record;
        }
        break;
    }
    default:
        return;
    }
    // A guest does not rebuild here. The early returns above skip this step too.
    if (host)
        processNegotiationUpdate();
}
