#pragma once

#include "framework/flow/GameFlow.h"
#include "net/HostSettings.h"
#include "session/ParticipantInfo.h"
#include "session/SlotInfo.h"
#include "session/VersionInfo.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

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
// Until the match rules come, the operations the engine asks of a game
// answer as a single-player game without rules would.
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

    // ---- GameFlow ----
    void GameRender() override;
    IChecksum* createEmptyChecksum() override;
    bool getRegistryKey(const char*, std::string&) override { return false; }
    bool setRegistryKey(const char*, const char*) override { return false; }
    void sendChatMsg(const char*) override {}
    void searchForGames(sfg_type) override {}
    bool getListOfGameServers(std::list<GameServerInfo>&) override { return false; }
    const char* getSessionId() override { return hostSettings.sessionId; }
    bool initPermanentGameTables() override;
    bool initWorldDependentGameTables() override;
    void setSoundCategories() override;
    void registerGameFunctions() override;
    void registerGameClasses() override;
    void unregisterGameClasses() override;
    void registerGameProfileSamples() override {}
    int getGameOverviewSize() override { return 156; }
    int getHostSettingsSize() override { return (int)sizeof(HostSettings); }
    int getParticipantInfoSize() override { return (int)sizeof(ParticipantInfo); }
    bool processJoiningGranted() override { return false; }
    void processNegotiationUpdate() override {}
    void processChatMsg(int, const char*, int) override {}
    void sendCheat(const char*) override {}
    void processCheat(const char*) override {}
    bool canJoinNewParticipant() override { return true; }
    bool fillParticipantInfo(void*, void*, unsigned long) override { return false; }
    void freeParticipantSlot(Participant*) override {}
    void processRequestForParticipantInfoChange(int, void*) override {}
    void processParticipantLeftNegotiation(int) override {}
    void participantLeftGameOrDisconnected(int, bool) override {}
    void updateParticipantInfo(int, void*) override {}
    const char* getBuildNumber() override { return versionString; }
    const char* getVersion() override { return versionInfo->version; }
    void initLuaStuff() override;
    HostSettings* getHostSettings() override { return &hostSettings; }
    void beginGameStats() override {}
    void updateGameStats(bool) override {}
    void endGameStats() override {}
    bool IsGameCreator() override { return true; }
    bool IsMultiplayer() override { return isMultiplayer; }

private:
    void gameSPYInit();
    void gameSPYCleanup();
    void initMenus();

    uint8_t colourTaken[MAX_COLOURS];
    SlotInfo slotInfos[MAX_SLOTS];
    std::vector<int32_t> participantsToKick;
    uint32_t moduleChecksum = 0;
    std::vector<TextBuffer*> tips;
    char versionString[VERSION_STRING_SIZE];
    const VersionInfo* versionInfo;
    HostSettings hostSettings;
    ParticipantInfo localParticipant;
};

// The textures kept loaded for the whole run, so that the periodic purge of
// unused textures never drops them: loaded by Game::init, released before
// the renderer that holds them goes.
void keepStartupTextures();
void releaseStartupTextures();
// Whether any of them is still held.
bool startupTexturesKept();
