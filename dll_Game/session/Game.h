#pragma once

#include "flow/GameFlow.h"
#include "net/HostSettings.h"
#include "core/ParticipantInfo.h"
#include "core/SlotInfo.h"
#include "core/VersionInfo.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class GameSpyClient;
class Party;
class TextBuffer;

// The game's flow: the game module's half of the object that starts the
// system and runs menus and matches. The engine drives it through the
// GameFlow operations.
//
// Built by the module entry with the launcher's version record, which it
// keeps (not owned) for its whole life. init() runs the start-up; the entry
// then loops until the quit flag is set and deletes it.
//
// Without a network session the local player is the host and participant
// 0 with its own record; every step that would send something is skipped.
class Game : public GameFlow {
public:
    enum { MAX_SLOTS = HostSettings::MAX_SLOTS, MAX_COLOURS = 256, VERSION_STRING_SIZE = 128 };
    // The version string keeps at most VERSION_STRING_LENGTH characters; a
    // tip's text buffer is TIP_WIDTH characters wide.
    enum { VERSION_STRING_LENGTH = 30, TIP_WIDTH = 70 };

    explicit Game(const VersionInfo* info);
    ~Game() override;

    // Start-up: true when the game is ready to show its start interface.
    bool init();
    // Posts "intro".
    void signalStartInterface();
    // Sets the quit flag and posts the quit message.
    void Quit();
    // A random tip, null when there are none.
    TextBuffer* GetDidYouKnow();
    // The checksum of the game module's file taken at construction.
    unsigned getDllChecksum() const { return moduleChecksum; }
    // Reads the tips file: one text buffer a line that is not blank.
    void loadTips();
    // The lobby's view of the world's slots (MAX_SLOTS of them); the match
    // state's set-up copies the first ones into its party records.
    SlotInfo* getSlotInfos() { return slotInfos; }
    // The party of a lobby slot of the current world; null for a slot the
    // world does not have.
    Party* getParty(int slot);
    // The tips read at start-up.
    const std::vector<TextBuffer*>& getTips() const { return tips; }

    // True when every file of the record's installation table up to the
    // first empty path has its expected checksum (0 is not checked).
    static bool checkInstallation(const VersionInfo* info);

    // ---- lobby (single play: the local player is host and participant 0) ----
    // The preferred values of the local player, from its profile.
    struct PreferredInfo {
        char name[32];
        char image[16];
        int32_t color;
        int32_t faction;
        int32_t team;
    };
    // The adapters' address texts and the calendar time: replaceable, so a
    // test gives its own table.
    static bool (*macAddresses)(std::vector<std::string>& out);
    static long long (*calendarTime)();
    // The session id text of these address texts and time byte.
    static std::string makeSessionId(const std::vector<std::string>& addresses, uint8_t timeByte);

    void initHostSettings(const PreferredInfo& preferred);
    void clearParticipantSettings();
    void processParticipantInfo(int participantId, ParticipantInfo& record);
    void updateFreeColors();
    int findFreeColor(int wish);
    int findFreeTeam(int wish);
    bool gameStartAllowed() const;
    int countPlayers() const;
    int countTeams() const;
    int GetWorldMaxPlayers() const;
    const char* GetSessionName() const { return hostSettings.sessionName; }
    void SetSessionName(const char* name);
    // The record of a participant; without a session every id is the local
    // one. In a session the local player's is its own and another's the one
    // the session holds; null for an id the session does not know.
    ParticipantInfo* getParticipantInfo(int participantId);
    ParticipantInfo* getMyParticipantInfo() { return getParticipantInfo(getMyParticipantId()); }
    // 0 without a session.
    int getMyParticipantId() const;
    const std::vector<int32_t>& getKickList() const { return participantsToKick; }
    bool HostSinglePlayerGame(const char* world);
    // Hosts a network game with these parameters.
    bool HostMultiPlayerGame(const CreateGameParams& params);
    // The host's cheat setting, in the host settings' first further option
    // byte.
    bool cheatsAllowed() const;
    // Whether the console's lines may change the match: always without a
    // session; in one, as the host's settings say (off until they came).
    bool matchAllowsCheats() const;
    // The local player's name, image, team and colour from the current
    // profile (faction -1; defaults without a profile).
    void fillPreferredInfoFromCurrentProfile(PreferredInfo& out);
    // ---- the lobby in a session ----
    // The first assistant of a captain that is gone or no longer a player
    // becomes a player in its place.
    void validateAssistantsOf(int captainId);
    // Moves the participant to the slot: below 0 an observer, a slot
    // without a human a player, a human's slot an assistant of its captain.
    void changeSlot(int slot, int participantId);
    // Index 0 or less: me; else participant index of the slot. A slot or
    // index past the lists changes nothing.
    void RequestChangeSlot(int slot, int index);
    // Kind 1 status, 2 faction, 3 team, 4 colour; value -1 for "the next".
    void RequestChangeSlotData(int slot, int kind, int value);
    void KickSlot(int slot);
    void ReadyForStart(bool ready);
    void SendParticipantInfo();

    // Joins the found game under key ("automatching": the automatch record)
    // once its world is installed in the game's version.
    bool JoinGame(const char* key, const char* password);
    bool LoadWorldDef(const char* world);
    bool LoadSavedGame(const char* world, const char* save);

    // ---- texts, registry, chat ----
    // The registry key of the game's values.
    static const char* const REGISTRY_KEY;
    static int getDistributionId(int defaultId);
    void unLockWorld(const char* world);
    int getParticipantLatency(int participantId);

    // ---- GameFlow ----
    void GameRender() override;
    void signalEndPlay() override;
    void markLoadPhase(const char* phase) override;
    IChecksum* createEmptyChecksum() override;
    bool getRegistryKey(const char* name, std::string& text) override;
    bool setRegistryKey(const char* name, const char* text) override;
    void sendChatMsg(const char* text) override;
    // The online client's discovery comes with the network play.
    // The online client's discovery switches to the kind.
    void searchForGames(sfg_type kind) override;
    // The games of the online client's last completed update.
    bool getListOfGameServers(std::list<GameServerInfo>& out) override;
    GameSpyClient* getOnlineClient() { return onlineClient; }
    const char* getSessionId() override { return hostSettings.sessionId; }
    bool initPermanentGameTables() override;
    bool initWorldDependentGameTables() override;
    void setSoundCategories() override;
    void registerGameFunctions() override;
    void registerGameClasses() override;
    void unregisterGameClasses() override;
    void registerGameProfileSamples() override {}
    void identifyEntitiesToSave(Group& group) override;
    void spawnInitialEntities() override;
    void findPlayerId() override;
    void dumpSimulationState(const char*) override {}
    void goToMainMenu() override;
    void userInterfaceInitPlay() override;
    void userInterfaceDisplay() override {}
    // The frame's interface: after a frame's ticks, the collection pass once
    // for the newest tick.
    void userInterfaceUpdate() override;
    void userInterfaceFlush() override {}
    void userInterfaceAdvance() override;
    void userInterfaceShutdownPlay() override {}
    int getGameOverviewSize() override { return GAME_OVERVIEW_SIZE; }
    int getHostSettingsSize() override { return (int)sizeof(HostSettings); }
    int getParticipantInfoSize() override { return (int)sizeof(ParticipantInfo); }
    bool initLaunchParams(bool multiplayer) override;
    bool loadLaunchParams(const char* folder) override;
    bool saveLaunchParams(const char* folder) override;
    // A joiner plays the host's world: true when it loads.
    bool processJoiningGranted() override;
    void processNegotiationUpdate() override;
    void processChatMsg(int participantId, const char* text, int kind) override;
    void sendCheat(const char* text) override;
    void processCheat(const char* text) override;
    bool start(const char* saveName) override;
    bool canJoinNewParticipant() override { return true; }
    bool fillParticipantInfo(void* preferred, void* record, unsigned long profileId) override;
    void freeParticipantSlot(Participant* participant) override;
    void processRequestForParticipantInfoChange(int participantId, void* requested) override;
    void processParticipantLeftNegotiation(int participantId) override;
    void participantLeftGameOrDisconnected(int participantId, bool disconnected) override;
    void updateParticipantInfo(int participantId, void* record) override;
    // The party whose participant list holds the id (captain or assistant).
    int partyOfParticipant(int participantId) override;
    bool networkEventAllowed(int eventId, const uint8_t* data, int bytes, int party) override;
    void processDebugKey(int key) override { GameFlow::processDebugKey(key); }
    const char* getBuildNumber() override { return versionString; }
    const char* getVersion() override { return versionInfo->version; }
    void launchPlayFinal() override;
    // Tells everyone that the game was saved.
    void queuedSaveTaken(bool ok) override;
    void initLuaStuff() override;
    HostSettings* getHostSettings() override { return &hostSettings; }
    // The ranked match's statistics record with the online service: made
    // when play starts, a snapshot every few minutes and at the end, freed
    // after it; only for a match that counts.
    void beginGameStats() override;
    void updateGameStats(bool final) override;
    void endGameStats() override;
    // One final snapshot through a record of its own, whatever the match
    // (the service keeps it as a test match).
    void fakeGameStats();
    bool IsGameCreator() override;
    // The ranked match's snapshot pairs of the human parties, appended to text.
    void getGameSnapshot(std::string& text);
    bool IsMultiplayer() override { return isMultiplayer; }

    // More than thirty seconds' worth of whole ticks have been played.
    static bool pastThirtySeconds(int ticks, float tickLength);
    enum { GAME_OVERVIEW_SIZE = 156 };

    // The online client: made at start-up, deleted with the game.
    void gameSPYInit();
    void gameSPYCleanup();

private:
    // Whether the match counts for the ranking, evaluated at every call.
    bool isGameValidForRanking();
    void initMenus();
    void loadGlobalTexts();
    void spawnStartingFleet(int party);

    uint8_t colourTaken[MAX_COLOURS];
    // The tick the interface last collected for (-1 none).
    int32_t collectedTick = -1;
    SlotInfo slotInfos[MAX_SLOTS];
    std::vector<int32_t> participantsToKick;
    uint32_t moduleChecksum = 0;
    std::vector<TextBuffer*> tips;
    char versionString[VERSION_STRING_SIZE];
    const VersionInfo* versionInfo;
    HostSettings hostSettings;
    // Made by gameSPYInit, deleted by gameSPYCleanup.
    GameSpyClient* onlineClient = nullptr;
    ParticipantInfo localParticipant;
};

// The textures kept loaded for the whole run, so that the periodic purge of
// unused textures never drops them: loaded by Game::init, released before
// the renderer that holds them goes.
void keepStartupTextures();
void releaseStartupTextures();
// Whether any of them is still held.
bool startupTexturesKept();
