// The lobby's single-player road: the host settings, the participant
// records, the slot infos and the launch parameters of a match.
#include "session/Game.h"

#include "foundation/FileServer.h"
#include "session/GameSpyClient.h"

#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "framework/Framework.h"
#include "framework/GetMACaddress.h"
#include "flow/CreateGameParams.h"
#include "flow/PlayerProfile.h"
#include "lua/EventReactor.h"
#include "net/ClientSession.h"
#include "net/Participant.h"
#include "net/DataBlock.h"
#include "core/GameState.h"
#include "core/Party.h"
#include "core/WorldDef.h"
#include "foundation/TextCut.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Most callers dereference the result without a test, so the framework must exist before the lobby
// is used.
Framework* fw() {
    return Framework::framework;
}

// Null without a current game state or while that state has no world; GetWorldMaxPlayers then
// gives 0, so the slot loops do nothing.
WorldDef* worldDef() {
    GameState* s = GameState::current();
    return s ? s->worldDef : nullptr;
}

long long systemTime() {
    return (long long)std::time(nullptr);
}

// The next line that holds something; raw keeps a blank one.
bool nextLine(File& f, const char*& line, bool raw = false) {
    line = f.getLine(raw);
    return line != nullptr;
}

} // namespace

// initHostSettings reads the addresses and the clock through these two pointers, so replacing them
// changes the session id it makes. A null pointer counts as no addresses or as time 0.
bool (*Game::macAddresses)(std::vector<std::string>&) = GetMACaddress;
long long (*Game::calendarTime)() = systemTime;

// Folds the characters of the addresses into 16 bytes by XOR, each mixed with timeByte, and prints
// the bytes in hex. The same addresses and byte give the same id. The one address "AB" with
// timeByte 1 gives 0x41^1 and 0x42^1, so "4043"; no addresses give an empty id.
std::string Game::makeSessionId(const std::vector<std::string>& addresses, uint8_t timeByte) {
    uint8_t bytes[16] = {};
    size_t k = 0;
    for (const std::string& a : addresses)
        for (char c : a) {
            bytes[k % 16] ^= (uint8_t)c ^ timeByte;
            ++k;
        }
    // Bytes that no character reached are not printed, so short input makes a short id.
    const size_t n = std::min<size_t>(k, 16);
    static const char HEX[] = "0123456789ABCDEF";
    std::string id;
    // The length is tested before each byte and counts the dashes. With 16 bytes in use the text
    // is 31 long before byte 14 and 33 after it, which ends the loop: 30 digits and 3 dashes.
    for (size_t i = 0; i < n && id.size() < 32; ++i) {
        if (i == 4 || i == 8 || i == 12)
            id += '-';
        id += HEX[bytes[i] >> 4];
        id += HEX[bytes[i] & 15];
    }
    return id;
}

// Fills the host settings from the world's parties and the hosted options. It must run before
// clearParticipantSettings, which copies these slots into slotInfos, and after the world is
// loaded, since the slot count and the constraints come from there.
void Game::initHostSettings(const PreferredInfo& preferred) {
    TextCut::copy(hostSettings.worldName, fw()->worldName);
    WorldDef* world = worldDef();
    hostSettings.worldVersion = world ? world->version : 0;
    // The option bytes of the hosted game; a single play keeps none.
    const bool network = fw()->session != nullptr;
    hostSettings.options = network ? hostedParams.options[0] : 0;
    hostSettings.moreOptions[0] = network ? hostedParams.options[1] : 0;
    hostSettings.moreOptions[1] = network ? hostedParams.options[2] : 0;
    hostSettings.unused = 0;
    char name[32];
    TextCut::copy(name, preferred.name);
    std::snprintf(hostSettings.sessionName, sizeof hostSettings.sessionName, "%s's game", name);
    std::vector<std::string> addresses;
    if (macAddresses)
        macAddresses(addresses);
    // Only the low byte of the time enters the id, so the time part repeats after 256 seconds.
    const uint8_t timeByte = (uint8_t)((calendarTime ? calendarTime() : 0) & 0xFF);
    TextCut::copy(hostSettings.sessionId, makeSessionId(addresses, timeByte).c_str());
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < HostSettings::MAX_SLOTS; ++i) {
        HostSettings::Slot& s = hostSettings.slots[i];
        std::memset(&s, 0, sizeof s);
        s.status = HostSettings::SLOT_CLOSED;
        // The slot test also protects the world pointer: without a world slots is 0 and
        // getSlotParty is not reached. Slots beyond the world's count, or without a party, stay
        // zeroed and closed.
        const Party* p = i < slots ? world->getSlotParty(i) : nullptr;
        if (!p)
            continue;
        s.status = p->slotConstraint == Party::COMPUTER ? HostSettings::SLOT_COMPUTER
                   : p->slotConstraint == Party::CLOSED ? HostSettings::SLOT_CLOSED
                                                        : HostSettings::SLOT_OPEN;
        // -1 stands for no particular faction, as in fillParticipantInfo; 0 would already be a
        // valid index.
        s.faction = -1;
        s.team = p->teamConstraint == Party::TEAM_FIXED ? p->team : findFreeTeam(0);
        s.colour = p->color;
    }
    if (ClientSession* session = fw()->session)
        session->sendHostSettings();
}

// Resets slotInfos to what the host settings say, with nobody seated and nobody waiting to be
// kicked. processNegotiationUpdate starts from this state and then seats the participants again,
// so a leftover from the last round cannot be counted twice.
void Game::clearParticipantSettings() {
    participantsToKick.clear();
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i) {
        const HostSettings::Slot& h = hostSettings.slots[i];
        SlotInfo& s = slotInfos[i];
        s.state = h.status;
        s.faction = h.faction;
        s.team = h.team;
        s.color = h.colour;
        s.ready = h.ready;
        TextCut::copy(s.name, h.status == HostSettings::SLOT_COMPUTER ? "Computer" : "");
        s.nofParticipants = 0;
        // -1 marks an empty seat. processParticipantInfo reads seat 0 this way to tell whether the
        // captain has been placed.
        for (int32_t& id : s.participants)
            id = -1;
    }
}

// Seats one participant in slotInfos according to its record. It adds to the counts, so it should
// run once per participant after clearParticipantSettings. A record with an unusable slot is
// passed over and changes nothing.
void Game::processParticipantInfo(int participantId, ParticipantInfo& record) {
    const int slots = GetWorldMaxPlayers();
    switch (record.type) {
    case ParticipantInfo::PLAYER: {
        const int s = record.slot;
        Party* p = s >= 0 && s < slots ? getParty(s) : nullptr;
        if (!p)
            return;
        SlotInfo& slot = slotInfos[s];
        // A slot holds four participants; a fifth is never stored.
        if (slot.nofParticipants < 0 || slot.nofParticipants >= SlotInfo::MAX_PARTICIPANTS)
            return;
        TextCut::copy(slot.name, record.name);
        TextCut::copy(p->displayImage, record.image);
        // The party's constraints outrank the record: a colour, faction or team the player may not
        // choose is taken from the party, whatever the record asks for.
        slot.color = p->colorConstraint == 0 ? record.colour : p->color;
        slot.faction = p->factionConstraint == 1 ? record.faction : p->faction;
        slot.team = p->teamConstraint == Party::TEAM_SELECTABLE ? record.team : p->team;
        // Seat 0 belongs to the captain. The count is raised rather than set to 1, because
        // assistants may have been seated before their captain.
        slot.participants[0] = participantId;
        slot.nofParticipants += 1;
        slot.state = HostSettings::SLOT_HUMAN;
        slot.ready = record.ready;
        break;
    }
    case ParticipantInfo::ASSISTANT: {
        // Bit 1 of the options admits assistants. Without it they are put on the kick list, which
        // processNegotiationUpdate works off after its walk.
        if (!(hostSettings.options & 1)) {
            participantsToKick.push_back(participantId);
            return;
        }
        const ParticipantInfo* captain = getParticipantInfo(record.captainId);
        const int c = captain ? captain->slot : -1;
        if (c < 0 || c >= slots)
            return;
        SlotInfo& slot = slotInfos[c];
        // Seat 0 is kept for a captain who comes later in the walk. An assistant met first finds
        // count 0 and takes seat 1; the captain then takes seat 0 and the count is 2. With the
        // captain already seated, count 1 leads to seat 1 as well.
        const int position = slot.participants[0] != -1 ? slot.nofParticipants : slot.nofParticipants + 1;
        if (position < 1 || position >= SlotInfo::MAX_PARTICIPANTS)
            return;
        slot.participants[position] = participantId;
        slot.nofParticipants += 1;
        slot.state = HostSettings::SLOT_HUMAN;
        // The record is a reference to the stored one, so an assistant's slot and team follow its
        // captain at each rebuild.
        record.slot = c;
        record.team = captain->team;
        break;
    }
    case ParticipantInfo::OBSERVER:
        // Observers are listed even where they are admitted; processNegotiationUpdate decides by
        // option bit 2 whether the list is acted on.
        participantsToKick.push_back(participantId);
        break;
    default:
        break;
    }
}

// Rebuilds slotInfos from the host settings and the participants' records. Call it after either
// has changed, since slotInfos is derived from both and direct edits to it last only until the
// next rebuild.
void Game::processNegotiationUpdate() {
    clearParticipantSettings();
    ClientSession* session = fw()->session;
    if (session) {
        // The session holds the position of the walk, so it must be reset first, and no second
        // walk may start inside this one.
        session->resetParticipantIterator();
        while (Participant* p = session->getNextParticipant())
            if (ParticipantInfo* record = getParticipantInfo(p->id))
                processParticipantInfo(p->id, *record);
    } else {
        // Without a session the local record is participant 0.
        processParticipantInfo(getMyParticipantId(), localParticipant);
    }
    // Kicking waits until the walk is over, so the session's participants are not removed under
    // its iterator. With option bit 2 set nobody is kicked, and the list stands until the next
    // clearParticipantSettings.
    if (!(hostSettings.options & 2)) {
        if (session)
            for (int32_t id : participantsToKick)
                session->kickParticipant(id, "");
        participantsToKick.clear();
    }
    // Posted last, when slotInfos is complete.
    gEventReactor.postEvent("negotiation_update");
}

// Turns a joiner's wishes into a participant record and finds it a place: the first open slot,
// else observer if bit 2 is set, else assistant to a captain who is alone if bit 1 is set. False
// means no place was found; the slot is then -1 and the type is left as it was.
bool Game::fillParticipantInfo(void* preferredInfo, void* participantRecord, unsigned long profileId) {
    // A joiner's preferred info is its own word: texts are cut to their
    // fields, the faction, team and colour kept within the world's.
    PreferredInfo preferred;
    // Works on a copy, so ending the texts with a zero does not write into the caller's buffer.
    std::memcpy(&preferred, preferredInfo, sizeof preferred);
    preferred.name[sizeof preferred.name - 1] = 0;
    preferred.image[sizeof preferred.image - 1] = 0;
    ParticipantInfo& record = *static_cast<ParticipantInfo*>(participantRecord);
    record.profileId = (uint32_t)profileId;
    // A negative wish becomes 0 first, because findFreeColor hands negative values back unchanged.
    record.colour = findFreeColor(preferred.color < 0 ? 0 : preferred.color);
    const WorldDef* world = worldDef();
    const bool knownFaction = world && preferred.faction >= 0 && preferred.faction < world->getNumFactions();
    record.faction = knownFaction ? preferred.faction : -1;
    record.team = preferred.team >= 0 && preferred.team < WorldDef::MAX_TEAMS ? preferred.team : 0;
    TextCut::copy(record.name, preferred.name);
    TextCut::copy(record.image, PlayerProfile::isValidImage(preferred.image)
                                    ? preferred.image
                                    : PlayerProfile::defaultProfileImage());
    record.captainId = -1;
    record.ready = 0;
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i)
        if (slotInfos[i].state == HostSettings::SLOT_OPEN) {
            // Claims the slot at once. Otherwise a second joiner handled before the next
            // processNegotiationUpdate would be given the same slot.
            slotInfos[i].state = HostSettings::SLOT_HUMAN;
            record.type = ParticipantInfo::PLAYER;
            record.slot = i;
            return true;
        }
    if (hostSettings.options & 2) {
        record.type = ParticipantInfo::OBSERVER;
        record.slot = -1;
        return true;
    }
    if (hostSettings.options & 1)
        for (int i = 0; i < slots; ++i)
            if (slotInfos[i].state == HostSettings::SLOT_HUMAN && slotInfos[i].nofParticipants == 1) {
                const ParticipantInfo* captain = getParticipantInfo(slotInfos[i].participants[0]);
                record.type = ParticipantInfo::ASSISTANT;
                record.captainId = slotInfos[i].participants[0];
                record.team = captain ? captain->team : record.team;
                record.slot = i;
                return true;
            }
    record.slot = -1;
    return false;
}

// Rebuilds the table of taken colours from nothing. A colour counts as taken when an occupied slot
// shows it or when a party has it reserved, even if that party's slot is still empty.
void Game::updateFreeColors() {
    std::memset(colourTaken, 0, sizeof colourTaken);
    auto mark = [this](int c) {
        // Slot colours can come from records or a saved file, so values outside the table are
        // ignored rather than used as an index.
        if (c >= 0 && c < MAX_COLOURS)
            colourTaken[c] = 1;
    };
    if (WorldDef* world = worldDef())
        for (const Party& p : world->parties)
            if (p.type != 2 && p.colorConstraint == 1)
                mark(p.color);
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i)
        if (slotInfos[i].state == HostSettings::SLOT_HUMAN ||
            slotInfos[i].state == HostSettings::SLOT_COMPUTER)
            mark(slotInfos[i].color);
}

// Returns the first free colour from wish onwards, going round the palette once. With 8 colours
// and wish 9 the search starts at 1; if 1 is taken and 2 is free, it returns 2. If all are taken,
// or there is no palette, the wish comes back unchanged. A player's own colour counts as taken.
int Game::findFreeColor(int wish) {
    updateFreeColors();
    GameState* state = GameState::current();
    const int size = state ? std::min<int>(state->numColors, MAX_COLOURS) : 0;
    if (size <= 0 || wish < 0)
        return wish;
    const int first = wish % size;
    for (int k = 0; k < size; ++k) {
        const int i = (first + k) % size;
        if (!colourTaken[i])
            return i;
    }
    return wish;
}

// Picks a team for a slot whose team is selectable. Without a world or such a slot it returns 0;
// it returns -1 if each team already has a fixed party.
int Game::findFreeTeam(int wish) {
    WorldDef* world = worldDef();
    if (!world)
        return 0;
    // Counts the parties that may choose a team. No more teams than that are offered, so two
    // choosers pick from at most two teams.
    int m = 0;
    for (const Party& p : world->parties)
        if (p.type == 0 && p.slotConstraint != Party::CLOSED && p.teamConstraint == Party::TEAM_SELECTABLE)
            ++m;
    if (m == 0)
        return 0;
    std::vector<int> free;
    for (int t = 0; t < WorldDef::MAX_TEAMS && (int)free.size() < m; ++t)
        if (world->fixedTeamCounts[t] == 0)
            free.push_back(t);
    if (free.empty())
        return -1;
    // The remainder of a negative number is negative in C++, so the size is added before the
    // second remainder. With teams 0, 1 and 2 free, wish 4 gives 1 and wish -1 gives 2.
    const int r = ((wish % (int)free.size()) + (int)free.size()) % (int)free.size();
    for (int t : free)
        if (t >= r)
            return t;
    return -1;
}

// One human or computer slot is enough. The ready flags are not looked at here.
bool Game::gameStartAllowed() const {
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i)
        if (slotInfos[i].state == HostSettings::SLOT_HUMAN ||
            slotInfos[i].state == HostSettings::SLOT_COMPUTER)
            return true;
    return false;
}

// Counts people, not slots: a captain with two assistants adds 3.
int Game::countPlayers() const {
    int n = 0;
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i)
        n += slotInfos[i].nofParticipants;
    return n;
}

// Counts the different teams among slots that have participants. Team 0 is left out, so human
// slots with teams 2, 2, 0 and 3 give 2.
int Game::countTeams() const {
    bool seen[16] = {};
    int n = 0;
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i) {
        const int t = slotInfos[i].team;
        if (slotInfos[i].nofParticipants > 0 && t >= 1 && t <= 15 && !seen[t]) {
            seen[t] = true;
            ++n;
        }
    }
    return n;
}

// The limit for slot indexes throughout the lobby. It is clamped to 0 and MAX_SLOTS, so a world
// that names more slots cannot lead a loop beyond the host settings' array.
int Game::GetWorldMaxPlayers() const {
    GameState* state = GameState::current();
    const WorldDef* world = state ? state->worldDef : nullptr;
    return world ? std::max(0, std::min<int>(world->numSlots, HostSettings::MAX_SLOTS)) : 0;
}

// Cuts the name to 59 characters and takes null as an empty name. It does not send the settings,
// so a caller in a session has to do that itself.
void Game::SetSessionName(const char* name) {
    std::snprintf(hostSettings.sessionName, sizeof hostSettings.sessionName, "%.59s", name ? name : "");
}

// The result points at the live record, not at a copy: writing through it changes what
// sendParticipantInfo sends next. In a session it is null for an unknown participant or a record
// block too small for the struct, so callers must test it.
ParticipantInfo* Game::getParticipantInfo(int participantId) {
    ClientSession* session = fw()->session;
    // Without a session every participant is the local one.
    if (!session)
        return &localParticipant;
    Participant* p = session->getParticipant(participantId);
    if (!p || !p->recordBlock || session->recordBytes() < int(sizeof(ParticipantInfo)))
        return nullptr;
    static_assert(sizeof(ParticipantInfo) <= DataBlock::MAX_PAYLOAD - 4, "a record fits a record block");
    // The record begins four bytes into the payload, which is why the size check above sets four
    // bytes aside.
    return reinterpret_cast<ParticipantInfo*>(p->recordBlock->payload + 4);
}

int Game::getMyParticipantId() const {
    ClientSession* session = Framework::framework ? Framework::framework->session : nullptr;
    return session ? session->getMyParticipantId() : 0;
}

bool Game::HostSinglePlayerGame(const char* world) {
    CreateGameParams params;
    params.setWorldName(world);
    return createGame(params);
}

// Clears the whole struct first, so the bytes behind short texts are zero when JoinGame sends it.
// The faction stays -1 here, because a profile stores it by name and only a loaded world can turn
// that into an index.
void Game::fillPreferredInfoFromCurrentProfile(PreferredInfo& preferred) {
    std::memset(&preferred, 0, sizeof preferred);
    preferred.faction = -1;
    if (PlayerProfile* profile = getLocalProfile()) {
        std::snprintf(preferred.name, sizeof preferred.name, "%.31s", profile->getString("name"));
        std::snprintf(preferred.image, sizeof preferred.image, "%.15s", profile->getString("image"));
        preferred.team = profile->getInteger("team");
        preferred.color = profile->getInteger("color");
    }
}

// Looks up the server by key, checks that its map is installed here, and joins with the profile's
// wishes. An unknown key, a refused map name, a map that does not load or a different version ends
// in false before anything is sent.
bool Game::JoinGame(const char* key, const char* password) {
    // A copy: the discovery thread may replace the list at any time.
    GameServerInfo found;
    if (!key || !onlineClient || !onlineClient->findGameServer(key, found))
        return false;
    const bool automatching = std::strcmp(key, "automatching") == 0;
    // The map name is any machine's word.
    if (!FileServer::isSafeFileName(found.mapName))
        return false;
    // A temporary world with only the parts needed here, so the current game state's world is left
    // alone.
    WorldDef world;
    if (!world.load(found.mapName, WorldDef::FACTIONS | WorldDef::ENUMERATIONS, true))
        return false;
    PreferredInfo preferred;
    fillPreferredInfoFromCurrentProfile(preferred);
    // Automatching takes the faction from the profile and skips the version comparison; a game
    // picked by key needs the same map version as its host.
    if (automatching) {
        PlayerProfile* profile = getProfile() ? getProfile() : getLocalProfile();
        preferred.faction = profile ? world.getFactionIndex(profile->getString("faction")) : -1;
    } else if (world.version != found.mapVersion) {
        return false;
    }
    const bool local = found.local;
    // The private address is used only for a server marked local that has one. A local server gets
    // port 0 in place of its query port.
    const char* address = local && found.hasPrivateAddress ? found.privateAddress : found.publicAddress;
    const unsigned short port = local ? 0 : found.queryPort;
    static_assert(sizeof(PreferredInfo) == 60, "the preferred info is 60 bytes");
    return joinGame(address, int(sizeof preferred), &preferred, port, password);
}

bool Game::HostMultiPlayerGame(const CreateGameParams& params) {
    return createGame(params);
}

// Reads the byte that initHostSettings fills from the hosted options. It is zeroed there without a
// session, so a single play set up that way answers false.
bool Game::cheatsAllowed() const {
    return (hostSettings.moreOptions[0] & CreateGameParams::ALLOW_CHEATS) != 0;
}

// Reads only the world's header. The name is checked before anything changes, but it stays set
// even if the load then fails.
bool Game::LoadWorldDef(const char* world) {
    WorldDef* def = worldDef();
    if (!def || !isSafeName(world))
        return false;
    setWorldName(world);
    return def->load(world, WorldDef::HEADER, false);
}

// All checks on names and folders come before the first change. The world must be fully loaded
// before launchState reads the save into it.
bool Game::LoadSavedGame(const char* world, const char* save) {
    WorldDef* def = worldDef();
    if (!def || !isSafeName(world) || !checkSaveFolder(save) || !saveIsOfWorld(save, world))
        return false;
    setWorldName(world);
    return def->load(world, WorldDef::ALL, true) && launchState(save);
}

// Sets up a match in a fixed order: world, host settings, cleared slots, my record, rebuild. Each
// step reads what the one before wrote; for instance fillParticipantInfo finds an open slot only
// after clearParticipantSettings has copied the states.
bool Game::initLaunchParams(bool multiplayer) {
    if (!GameFlow::initLaunchParams(multiplayer))
        return false;
    WorldDef* def = worldDef();
    if (!def || !def->load(fw()->worldName, WorldDef::ALL, true))
        return false;
    PreferredInfo preferred;
    fillPreferredInfoFromCurrentProfile(preferred);
    if (PlayerProfile* profile = getLocalProfile())
        preferred.faction = def->getFactionIndex(profile->getString("faction"));
    if (!fw()->session)
        TextCut::copy(preferred.image, PlayerProfile::defaultCampaignImage());
    initHostSettings(preferred);
    clearParticipantSettings();
    // In a session my record is the session's, which the others receive.
    ParticipantInfo* mine = getMyParticipantInfo();
    if (!mine)
        return false;
    // Cleared first because fillParticipantInfo leaves some bytes alone, such as the padding, and
    // the record is sent to others.
    std::memset(mine, 0, sizeof *mine);
    fillParticipantInfo(&preferred, mine, getMyProfileId());
    if (ClientSession* session = fw()->session)
        session->sendParticipantInfo(getMyParticipantId());
    processNegotiationUpdate();
    return true;
}

// Writes the launch parameters line by line in the order in which loadLaunchParams reads them, so
// a change here needs the same change there. After 3 lines for the match come 5 per slot for the
// host settings and 8 per slot for slotInfos: two slots make 3 + 10 + 16 = 29 lines.
bool Game::saveLaunchParams(const char* folder) {
    if (!GameFlow::saveLaunchParams(folder))
        return false;
    char path[600];
    std::snprintf(path, sizeof path, "%s/game_launch_params.txt", folder);
    File f;
    if (!f.open(path, File::WRITE, File::TEXT))
        return false;
    char line[600];
    saveString(line, "gWorldName", fw()->worldName, nullptr);
    f.putLine(line);
    WorldDef* def = worldDef();
    saveInt(line, "worldVersion", def ? def->version : hostSettings.worldVersion, nullptr);
    f.putLine(line);
    saveString(line, "sessionName", hostSettings.sessionName, nullptr);
    f.putLine(line);
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i) {
        const HostSettings::Slot& s = hostSettings.slots[i];
        for (auto [name, value] : {std::pair<const char*, int>{"state", s.status},
                                   {"faction", s.faction},
                                   {"team", s.team},
                                   {"color", s.colour}}) {
            saveInt(line, name, value, nullptr);
            f.putLine(line);
        }
        saveBool(line, "ready", s.ready != 0, nullptr);
        f.putLine(line);
    }
    for (int i = 0; i < slots; ++i) {
        const SlotInfo& s = slotInfos[i];
        for (auto [name, value] : {std::pair<const char*, int>{"state", s.state},
                                   {"faction", s.faction},
                                   {"team", s.team},
                                   {"color", s.color}}) {
            saveInt(line, name, value, nullptr);
            f.putLine(line);
        }
        saveBool(line, "ready", s.ready != 0, nullptr);
        f.putLine(line);
        saveString(line, "name", s.name, nullptr);
        f.putLine(line);
        saveInt(line, "nofParticipants", s.nofParticipants, nullptr);
        f.putLine(line);
        std::string ids;
        // The count is clamped before it serves as an index. A slot without participants still
        // writes its line of ids, which is then blank.
        const int n = std::max(0, std::min<int>(s.nofParticipants, SlotInfo::MAX_PARTICIPANTS));
        for (int k = 0; k < n; ++k)
            ids += std::to_string(s.participants[k]) + " ";
        f.putLine(ids.c_str());
    }
    return true;
}

namespace {

// The four numbers and the ready flag of one slot's lines.
bool readSlotValues(File& f, int32_t& state, int32_t& faction, int32_t& team, int32_t& color,
                    uint8_t& ready) {
    // Reads five lines in order and checks each name. The results are stored only after all five
    // have been read, so a failure leaves the caller's values as they were.
    const char* line;
    int values[4];
    const char* names[4] = {"state", "faction", "team", "color"};
    for (int k = 0; k < 4; ++k)
        if (!nextLine(f, line) || !loadInt(line, names[k], values[k], true))
            return false;
    bool r = false;
    if (!nextLine(f, line) || !loadBool(line, "ready", r, true))
        return false;
    state = values[0];
    faction = values[1];
    team = values[2];
    // A colour indexes the palette.
    color = values[3] < 0 ? 0 : values[3];
    ready = r ? 1 : 0;
    return true;
}

// The participant ids of one slot: exactly count of them, at most four.
bool readParticipantIds(const char* line, int count, int32_t (&ids)[SlotInfo::MAX_PARTICIPANTS]) {
    for (int32_t& id : ids)
        id = -1;
    int n = 0;
    const char* p = line;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // A number must end at white space or at the end of the line: "12x" is refused, and so is
        // text without digits.
        if (end == p || (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n'))
            return false;
        if (n >= SlotInfo::MAX_PARTICIPANTS || v < INT32_MIN || v > INT32_MAX)
            return false;
        ids[n++] = (int32_t)v;
        p = end;
    }
    // The ids must match the count on the line before. "0 3 " with count 2 gives 0, 3, -1, -1 and
    // true; with count 1 it gives false. A blank line fits count 0.
    return n == count;
}

} // namespace

// Reads what saveLaunchParams wrote. The slot data goes into copies that replace the members only
// when the whole file has been read. The world name and the loaded world have already changed by
// then and are not put back on failure.
bool Game::loadLaunchParams(const char* folder) {
    if (!GameFlow::loadLaunchParams(folder))
        return false;
    char path[600];
    std::snprintf(path, sizeof path, "%s/game_launch_params.txt", folder);
    File f;
    if (!f.open(path, File::READ, File::TEXT))
        return false;
    const char* line;
    char world[52];
    int version = 0;
    char session[60];
    if (!nextLine(f, line) || !loadString(line, "gWorldName", world, true))
        return false;
    if (!nextLine(f, line) || !loadInt(line, "worldVersion", version, true))
        return false;
    if (!nextLine(f, line) || !loadString(line, "sessionName", session, true))
        return false;
    // The name becomes the world's folder: one that leaves "../worlds" is refused.
    if (!isSafeName(world))
        return false;
    setWorldName(world);
    WorldDef* def = worldDef();
    // The world must have the version it was saved with. It is loaded before the slots are read
    // because it decides how many there are.
    if (!def || !def->load(world, WorldDef::ALL, true) || def->version != version)
        return false;
    // Starting from the current settings keeps what the file does not hold, such as the options,
    // the session id and the slots beyond the world's count.
    HostSettings settings = hostSettings;
    SlotInfo infos[MAX_SLOTS];
    std::memcpy(infos, slotInfos, sizeof infos);
    TextCut::copy(settings.worldName, world);
    settings.worldVersion = version;
    TextCut::copy(settings.sessionName, session);
    const int slots = GetWorldMaxPlayers();
    for (int i = 0; i < slots; ++i) {
        HostSettings::Slot& s = settings.slots[i];
        if (!readSlotValues(f, s.status, s.faction, s.team, s.colour, s.ready))
            return false;
    }
    for (int i = 0; i < slots; ++i) {
        SlotInfo& s = infos[i];
        int count = 0;
        if (!readSlotValues(f, s.state, s.faction, s.team, s.color, s.ready) || !nextLine(f, line) ||
            !loadString(line, "name", s.name, true) || !nextLine(f, line) ||
            !loadInt(line, "nofParticipants", count, true))
            return false;
        // A slot has room for four.
        if (count < 0 || count > SlotInfo::MAX_PARTICIPANTS)
            return false;
        s.nofParticipants = count;
        // Read raw, because a slot without participants has a blank line here. Skipping it would
        // take the next slot's state line for the ids.
        if (!nextLine(f, line, true) || !readParticipantIds(line, count, s.participants))
            return false;
    }
    hostSettings = settings;
    std::memcpy(slotInfos, infos, sizeof infos);
    return true;
}
