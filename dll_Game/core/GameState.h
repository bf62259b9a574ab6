#pragma once

#include "foundation/Handle.h"
#include "flow/EngineState.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "core/Announcement.h"
#include "core/MGeneDropRule.h"
#include "core/MovingSphere.h"
#include "core/Player.h"
#include "core/ShipGrid.h"
#include "core/Viewer.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class Entity;
class Filter;
class Group;
class MapLocation;
class Message;
class VCollection;
class WorldDef;
struct InsertedText;

// The game's part of the state of one match, computed alike on every machine
// tick by tick: the 256 parties, the world's definition, the palette, the map
// locations, the per-tick lists of entities, victory and defeat, and the
// match-wide gene id counter. What the local user is told (announcements, the
// title) stays on this machine. The Game makes the one instance and hands it
// to the framework as its engine state.
class GameState : public EngineState {
public:
    // A player's event from the network: the match's own commands only for
    // the party that sent it (their first word); the world's own events
    // (play area, objective text) never from a player.
    bool eventAllowedFrom(int eventId, const uint8_t* data, int bytes, int party) const;
    enum { MAX_PARTIES = Player::MAX_PARTIES, MAX_COLORS = 100, COLOR_NAME_SIZE = 30 };
    enum { NUM_ANNOUNCEMENTS = 5, TITLE_SIZE = 1000, BACKGROUND_SIZE = 100, OBJECTIVE_TEXT_SIZE = 300 };
    // The tick at which every party is activated.
    enum { ACTIVATION_TICK = 5 };
    // The script type of the world's map locations.
    enum { MAP_LOCATION_TYPE = 73, MAP_LOCATION_STATUS_TYPE = 74 };
    // Generated locally when a trade closes.
    enum { TRADE_OVER_EVENT = 12 };
    // Parties a party shares its sight with, at most.
    enum { MAX_ALLIES = 20 };

    // The match state of the running framework, null when there is none.
    static GameState* current();

    GameState();
    ~GameState() override;

    // ---- life cycle ----
    void initAppStart() override;
    void initWorldDependentState();
    void initGameStart() override;
    void shutdownPlay() override;
    void advance() override;
    // "game_state.txt" and, beside it, "game_state_exact.txt" with what a
    // later tick computes from and the text form leaves out.
    bool save(const char* dir) override;
    bool load(const char* dir) override;
    // A damaged or later exact state refuses the save before it is used.
    std::string checkSave(const char* dir) const override;
    // After a loaded match's entities are spawned: their genes took new ids,
    // so the saved gene id counter is set again.
    void finishLoad();
    // After the spawns too: the saved units and computer controllers take
    // back the behaviour they had ("behaviour_state.txt"), and the next
    // tick's obstacle and viewer lists are made from them; false when that
    // file is there and broken.
    bool loadBehaviours();

    // ---- queries ----
    Player* GetPlayer(int party);
    Player* GetActivePlayer();
    int GetActivePlayerID() const;
    // Hostile for no party or an entity without one; a party's own entities
    // are friendly.
    Player::Attitude attitude(int party, Entity* entity);
    int shipsInRadius(Group* out, const float* point, float radius, Filter* filter);
    // Calls f(Entity*) for each ship shipsInRadius would add without a
    // filter, in the same order, with no group between.
    template <class F> void forShipsInRadius(const float* point, float radius, F&& f) {
        typedef std::remove_reference_t<F> Visit;
        visitShipsInRadius(
            point, radius, [](void* v, Entity* e) { (*static_cast<Visit*>(v))(e); }, &f);
    }
    int findLocationById(int id) const;

    // ---- presentation ----
    void setBackground(const char* name);
    void startTitle(Entity* unused, const char* text);
    void stopTitle();

    // ---- parties ----
    void setActiveParties(VCollection* parties);
    void checkForVictoryOrLoss(bool force);
    // The party set-up of a new match from the world and the lobby slots.
    void initPlayers();

    // ---- palette ----
    // Reads "<folder>/<file>"; returns the number of entries stored (at most
    // MAX_COLORS).
    int loadColors(const char* folder, const char* file, float (*out)[3]);

    // ---- announcements ----
    void initAnnouncements();
    int announce(const char* text, int party);
    int announce(const char* text, int party, ResourceHandle<ITexture> icon);
    int announce(int message, InsertedText* inserts, int party);
    // inserts: read up to an entry with a null text, at most as many as the
    // message's template has places for. out holds Announcement::TEXT_SIZE.
    void formatAnnouncement(char* out, int message, InsertedText* inserts);
    int animatedAnnounce(const char* character, int message, InsertedText* inserts, int party);
    Announcement* getAnnouncement(int id);
    void announceFinnished(int id);
    void updateAnnouncements();

    // ---- members ----
    MGame::MGeneDropRule geneDropRules;
    int32_t activePlayer = -1;
    int32_t largestTeamSize = 0;
    Player players[MAX_PARTIES];
    int32_t numColors = 0;
    float colors[MAX_COLORS][3] = {};
    char colorNames[MAX_COLORS][COLOR_NAME_SIZE] = {};
    Handle fadingMusic;
    int32_t musicPrototype = -1;
    Handle music;
    int32_t currentLocation = -1;
    int32_t previousLocation = -1;
    std::vector<MapLocation*> mapLocations;
    bool titleShown = false;
    char titleText[TITLE_SIZE] = {};
    float titleColor[3] = {};
    int32_t nextAnnouncementId = 0;
    Announcement announcements[NUM_ANNOUNCEMENTS];
    Announcement animatedAnnouncement;
    WorldDef* worldDef = nullptr;
    int32_t firstHumanParty = -1;
    bool skipping = false;
    bool loadedFromSave = false;
    bool defaultVictoryCheck = true;
    bool allowInitialAISpawn = true;
    char currentBackground[BACKGROUND_SIZE] = {};
    char objectiveText[OBJECTIVE_TEXT_SIZE] = {};
    // The id of the region that defined the play area (-1: none): ships fly
    // by the collision rules inside it, and a save keeps it.
    int32_t playAreaRegion = -1;
    int32_t nextGeneId = 1;
    // The saved counter, until finishLoad; -1 none.
    int32_t loadedGeneId = -1;
    // Ids of the loaded save's entities that were still new when it was taken.
    std::vector<int32_t> loadedNewEntities;
    // The loaded save's behaviour file, until loadBehaviours.
    std::string loadedBehaviours;
    // The folder a load reads its exact state from, once its entities are back.
    std::string loadedFolder;
    std::vector<MovingSphere> movingSpheres;
    std::vector<Viewer> viewers;
    Group* solids;
    Group* ships;
    // The ship list by place, for the radius queries.
    ShipGrid shipGrid;
    void visitShipsInRadius(const float* point, float radius, void (*visit)(void*, Entity*), void* user);
    Group* typeF0Entities;
    Group* type800Entities;

    // The sound prototype played when a gene production starts.
    static int32_t morphingSound;

    // Each entity's visibility for the active parties, from the viewers
    // of the tick, shared between allies and faded by one tick length.
    // The sight pass asks only the viewers near an entity that are not its
    // friends; off, it asks every viewer (the tests compare the two).
    static bool sightByGrid;
    void updateVisibility();

    // ---- trading ----
    // The first cell, row by row and column 0 to 4, that no item occupies.
    static void findEmptyCell(const std::vector<TradedItem>& items, int* x, int* y);
    static bool isCellOccupied(const std::vector<TradedItem>& items, int x, int y);
    // The exchange between a (who accepted last) and b; true when it ran.
    bool carryOutTransaction(int a, int b);
    void giveItems(int from, int to);
    // Orders a traded ship to its new owner's station and keeps it safe
    // from its former owner.
    void sendShipToNewOwner(Entity* ship, int formerOwner);

    // The world definition's view of a party (0 shown, 1 hidden, 2 unused;
    // its AI type), -1 or 0 without a definition.
    int worldPartyType(int party) const;
    int worldPartyAiType(int party) const;

    // Parties 0..255 whose state is human or computer.
    bool takesPart(int party) const;

private:
    GameState(const GameState&) = delete;
    bool saveExact(const char* dir);
    // The computer controller of a party; at: the handle it had (a load),
    // or none for a new one.
    void makeController(int party, const Handle& at);
    // True when the file is absent; false when it is there and broken.
    bool loadExact(const char* dir);
    GameState& operator=(const GameState&) = delete;

    void processEvents();
    void handleEvent(int id, const Message& event);
    // Events 60 to 69; both parties already checked.
    void handleTradeEvent(int id, const Message& event);
    void acceptTrade(int party, int partner);
    // A command's party indexes the party tables: only 0..255 passes.
    bool commandAllowed(int party) const;
    void clearTickLists();
    void fillTickLists();
    bool readBehaviours();
    void initMapLocations();
    void deleteMapLocations();
    void makeWorldDef();
    void deleteWorldDef();
    const char* worldBackground() const;
    const char* worldMusic() const;
    // Human, or a shown computer party that is not passive, alive.
    bool takesPartInVictory(int party) const;
    void objectivesNotice(int party);

    // The visibility pass's tables, kept so a tick allocates nothing.
    bool visibleActive[MAX_PARTIES] = {};
    int32_t activeParties[MAX_PARTIES] = {};
    int32_t numActiveParties = 0;
    int32_t allyCount[MAX_PARTIES] = {};
    int32_t allies[MAX_PARTIES][MAX_ALLIES] = {};
    float sightTarget[MAX_PARTIES] = {};
    // Announces the engine text of that name with the party's name to all.
    void announcePartyText(const char* textName, const char* partyName);
    int postAnnouncement(const char* text, int party, const char* iconName);
};
