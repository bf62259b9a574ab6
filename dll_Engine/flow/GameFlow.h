#pragma once

#include "foundation/Timer.h"
#include "flow/CreateGameParams.h"
#include "net/NetTypes.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class FilteredInput;
class GameSPY;
class Group;
class IChecksum;
class PlayerProfile;
class ServerSession;
struct HostSettings;
class Participant;
class Handle;
class DataBlock;

// The abstract game flow: the engine's half of the object that starts the
// system, runs the main loop, launches, saves and ends plays and drives the
// multiplayer steps.
//
// The game module derives its Game from it and overrides almost every
// virtual operation; the engine supplies the skeleton and calls the game back
// at fixed points. The order of the 63 virtual operations is fixed (the game
// module relies on it).
//
// Start-up: the constructor, then init() (platform, plug-ins, renderer by the
// configured class name, sound back-end "FModSoundManager", the class and
// script tables, the display, the input and the profiles). Every frame the
// game module's entry calls loop(): input, the network step, at most one
// fixed tick of 1/15 s (GameStep/playLoop), drawing (GameRender), the event
// bus, the window messages and, every 2.5 s, the purge of unused textures and
// geometry. loop() may run nested (the Lua function "mDelay"); the GUI reload
// and the purge happen only in the outermost pass.
//
// Ticks run only in game state 2 (play) with tick mode 3 (running). The tick
// accumulator collects play time; a frame runs a tick when it holds at least
// one tick length, and is cut back when it exceeds four.
//
// Saves live in "../save/<profile id>/<name>@<time>", replays in
// "../replay/<name>"; names that could leave those folders are refused.
//
// Everything runs on the main thread.
class GameFlow {
public:
    // One found game (flow/GameServerInfo.h).
    struct GameServerInfo;
    // Game states.
    enum { MENU = 0, LOADING = 1, PLAY = 2, REPLAY = 3, SOUNDREPLAY = 4 };
    // Tick modes.
    enum { TICK_PAUSED = 0, TICK_SINGLE_STEP = 2, TICK_RUNNING = 3 };

    // ---- virtual operations, in slot order ----
    virtual ~GameFlow();
    virtual void loop();
    virtual void GameStep();
    virtual void GameRender();
    virtual void signalEndPlay();
    virtual void markLoadPhase(const char* phase);
    virtual IChecksum* createEmptyChecksum() = 0;
    virtual bool getRegistryKey(const char* name, std::string& value) = 0;
    virtual bool setRegistryKey(const char* name, const char* value) = 0;
    virtual void sendChatMsg(const char* text) = 0;
    virtual void searchForGames(sfg_type type) = 0;
    virtual bool getListOfGameServers(std::list<GameServerInfo>& out) = 0;
    virtual const char* getSessionId() = 0;
    virtual bool initPermanentGameTables();
    virtual void setSoundCategories();
    virtual bool initWorldDependentGameTables();
    virtual void registerGameFunctions();
    virtual void registerGameClasses();
    virtual void unregisterGameClasses();
    virtual void registerGameProfileSamples();
    virtual void identifyEntitiesToSave(Group& group);
    virtual void spawnInitialEntities();
    virtual bool launchPlayAllowed();
    // True while the tick mode is paused.
    virtual bool isPaused();
    virtual void findPlayerId();
    virtual void dumpSimulationState(const char* when);
    virtual void goToMainMenu();
    virtual void userInterfaceInitPlay();
    virtual void userInterfaceDisplay();
    virtual void userInterfaceUpdate();
    virtual void userInterfaceFlush();
    virtual void userInterfaceAdvance();
    virtual void userInterfaceShutdownPlay();
    virtual int getGameOverviewSize() = 0;
    virtual int getHostSettingsSize() = 0;
    virtual int getParticipantInfoSize() = 0;
    virtual bool initLaunchParams(bool multiplayer);
    virtual bool loadLaunchParams(const char* folder);
    virtual bool saveLaunchParams(const char* folder);
    virtual bool processJoiningGranted() = 0;
    virtual void processNegotiationUpdate() = 0;
    virtual void processChatMsg(int from, const char* text, int kind) = 0;
    virtual void sendCheat(const char* text) = 0;
    virtual void processCheat(const char* text) = 0;
    virtual bool start(const char* saveName);
    virtual void processInput(float frameTime);
    virtual bool canJoinNewParticipant() = 0;
    virtual bool fillParticipantInfo(void* info, void* data, unsigned long size) = 0;
    virtual void freeParticipantSlot(Participant* p) = 0;
    virtual void processRequestForParticipantInfoChange(int participant, void* info) = 0;
    virtual void processParticipantLeftNegotiation(int participant) = 0;
    virtual void participantLeftGameOrDisconnected(int participant, bool disconnected) = 0;
    virtual void updateParticipantInfo(int participant, void* info) = 0;
    virtual void processDebugKey(int key);
    virtual const char* getBuildNumber() = 0;
    virtual const char* getVersion() = 0;
    virtual void launchPlayFinal();
    virtual void initLuaStuff();
    virtual HostSettings* getHostSettings() = 0;
    virtual void beginGameStats() = 0;
    virtual void updateGameStats(bool final) = 0;
    virtual void endGameStats() = 0;
    virtual bool IsGameCreator() = 0;
    virtual bool IsMultiplayer() = 0;
    // The party a participant commands in the match (an assistant its
    // captain's), -1 for an observer or a stranger: what arrives from the
    // network is checked against it alike on every machine.
    virtual int partyOfParticipant(int participantId) {
        (void)participantId;
        return -1;
    }
    // Whether the party may raise this event from the network.
    virtual bool networkEventAllowed(int eventId, const uint8_t* data, int bytes, int party) {
        (void)eventId, (void)data, (void)bytes;
        return party >= 0;
    }

    // ---- start-up and plays ----
    bool init();
    void cleanup() {}
    bool launchWorld(const char* worldName);
    bool launchFromFile(const char* folder);
    bool launchPlay();
    void signalLaunchPlay();
    bool createGame(const CreateGameParams& params);
    bool joinGame(const char* address, int joinDataLength, void* joinData, unsigned short port,
                  const char* password);
    void setWorldName(const char* name);
    void signalGuiReload() { guiReloadRequested = true; }
    bool waitingGuiReload() const { return guiReloadRequested; }
    void signalCancel() { canceled = true; }
    void resetCancel() { canceled = false; }
    bool isCanceled() const { return canceled; }
    PlayerProfile* getProfile() { return currentProfile; }
    PlayerProfile* getLocalProfile() { return localProfile; }
    PlayerProfile* getOnlineProfile();
    unsigned getDllChecksum() const { return dllChecksum; }
    void shutdownPlay();
    void shutdownReplay();
    // Walks "<world folder>/<folder>" and spawns every ".set" file in it.
    bool spawnFolder(const char* folder);

    // ---- main loop ----
    void drawAllWindows(bool);
    void playLoop();
    void replayLoop() { playLoop(); }
    void timerStep();
    void singlePlayerOrReplayLoop();
    void advanceTickCounter();
    void flushTick();
    void advanceSubsystems();
    void pause();
    void resume();
    void togglePause();
    void queuePause();
    void soundReplayLoop();
    void loadOrSaveGame();

    // ---- saves, launch parameters and replays ----
    bool saveSubsystemsState(const char* folder);
    bool loadSubsystemsState(const char* folder);
    bool saveState(const char* saveName);
    // Every file of a save into that folder; false when one fails.
    bool saveStateInto(const char* folder);
    bool loadState(const char* folderName);
    bool launchState(const char* folderName);
    // The save folder checked as a whole before any of it is used: no links
    // or devices, within the settings "saveFileLimit" (files and folders) and
    // "saveSizeLimit" (MB), its temp folder there and every file the save
    // must have present and not empty. A refused save shows the load error.
    bool checkSaveFolder(const char* folderName);
    // Whether the save in the folder is of that world; the load error when
    // it is of another (its entities would be spawned into the wrong one).
    bool saveIsOfWorld(const char* folderName, const char* world);
    // Ticks a save may give: a longer match than any played, short of the
    // counters' range.
    static constexpr int MAX_SAVED_TICK = 1 << 24;
    static constexpr int DEFAULT_SAVE_FILE_LIMIT = 1000;
    static constexpr int DEFAULT_SAVE_SIZE_LIMIT = 256;
    void saveStatePreview();
    bool saveReplay(const char* name);
    bool launchReplay(const char* name);
    void signalEndPlayFromUserInterface();
    uint64_t generateRandomSeed();
    // A save, folder or replay name that stays inside its folder: no "/",
    // "\\", "..", ":" or control characters, not empty.
    static bool isSafeName(const char* name);

    // ---- network (single play answers as a game without a session) ----
    void initMultiplayerStuff();
    void cleanupMultiplayerStuff();
    void netStep();
    void resetNetwork();
    bool initHost(const CreateGameParams& params);
    void initGuest(const char* address, int joinDataLength, void* joinData, unsigned short port,
                   const char* password);
    void closeSession();
    unsigned long getMyProfileId();
    inetres_t setMyProfileId(unsigned long id, const char* password);
    const char* getNetStepName();
    float getNetStepTimeout();
    bool sendOrderMsg(const Handle& sender, const Handle& receiver, int type, int tickNo, void* params,
                      int count);
    bool sendEventMsg(int eventId, const void* data, unsigned size, int tickNo);
    void processOrdersFromOtherPlayers();
    // One network tick is due: runs it when its turn came, else waits.
    void multiplayerLoop();
    void multiplayerLoopAdvanceAndProcessOrders();

    // One state of the multiplayer steps; the flow runs the current one each
    // frame from netStep and replaces it when the step says so.
    class NetStep {
    public:
        virtual void step() = 0;
        // Ends the step and deletes it.
        virtual void leave() { delete this; }
        virtual const char* name() = 0;
        // Seconds before the step times out, 0 without a time-out.
        virtual float timeLeft() { return 0.0f; }
        virtual ~NetStep() = default;
    };
    // Replaces the current step (null: idle); the old one leaves.
    void setNetStepStage(NetStep* next);
    NetStep* getNetStep() { return currentNetStep; }
    void signalStartNegotiation() { startNegotiationSignal = true; }
    void signalEndNegotiation() { endNegotiationSignal = true; }
    bool hostPasswordRequired() const { return hostedParams.password[0] != 0; }
    // The lobby's session events; the host's checks of a join request.
    void processNegotiationEvents();
    void refuseJoining(int participantId, int code, const char* reason);
    // The match's session events; false when the link to the relay was lost.
    bool processSessionEvents();
    // The new host's session events while the others re-attach.
    void processMigrationEvents();

    // ---- state (read and written by the engine and the game module) ----
    int gameState = MENU;
    bool quit = false;
    bool tickDue = false;
    Timer purgeTimer;
    Timer* playTimer = nullptr;
    Timer* heartbeatTimer = nullptr;
    int playerId = -1;
    char pauseText[256] = {};
    bool playLaunched = false;
    char savePreviewPath[512] = {};
    bool savePreviewPending = false;
    GameSPY* gameSpy = nullptr;
    int tickMode = TICK_RUNNING;
    double smoothedFrameTime = 0.0;
    double tickAccumulator = 0.0;
    FilteredInput* input = nullptr;
    bool endPlayRequested = false;
    bool endReplayRequested = false;
    bool debugLoadPointRequested = false;
    bool debugSavePointRequested = false;
    // A save a script asked for in the middle of a tick: taken at the
    // tick's end with the debug save points, so no entity is half advanced.
    std::string queuedSaveName;
    void queueSave(const char* saveName) { queuedSaveName = saveName ? saveName : ""; }
    // After the queued save was taken (ok: it was written).
    virtual void queuedSaveTaken(bool ok) { (void)ok; }
    bool isMultiplayer = false;
    bool isHost = false;
    bool joinedAsGuest = false;
    uint64_t initialRandomSeed = 0;
    PlayerProfile* localProfile = nullptr;
    PlayerProfile* currentProfile = nullptr;
    bool guiReloadRequested = false;
    bool canceled = false;
    int loopDepth = 0;
    int queuedPauseTick = -1;
    IChecksum* playChecksum = nullptr;
    IChecksum* replayChecksum = nullptr;
    std::vector<IChecksum*> tickChecksums;
    unsigned dllChecksum = 0;
    // The host's relay, null on a guest.
    ServerSession* relay = nullptr;
    NetStep* currentNetStep = nullptr;
    Timer beatTimer;
    // A guest that has all lobby information, or the host once hosting.
    bool joined = false;
    bool startNegotiationSignal = false;
    bool endNegotiationSignal = false;
    CreateGameParams hostedParams;
    bool checksumError = false;
    // The first simulated tick whose checksums differed, -1 before any.
    int checksumErrorTick = -1;
    std::string statusText;
    // The replay whose checksums tickChecksums holds (the play saved last).
    std::string recordedReplay;

protected:
    GameFlow();

private:
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    void initSubsystems();
    bool initState();
    bool initWorldDependentData();
    bool synchroStart();
    void showIntroductionNotes();
    void clearTickChecksums();
    // One block of the tick's orders channel.
    void processOrder(DataBlock* block);
    // The end of a play (play true) or of a replay.
    void endPlay(bool play);
    // "../save/<profile id>", "" when there is no local profile.
    std::string saveRoot();
    // Why the save folder is refused, "" when it is sound.
    std::string checkSave(const char* folder) const;

protected:
    // The files every save holds; the game adds its own.
    std::vector<std::string> requiredSaveFiles = {"launch_params.txt", "subsystems_state.txt",
                                                  "engine_state.txt", "global.var", "entities.set"};
    // The files later versions of a save added, in the order they came:
    // saves written before them load without them, a save with one of them
    // must have every one before it.
    std::vector<std::string> laterSaveFiles;
};
