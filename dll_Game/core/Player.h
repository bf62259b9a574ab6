#pragma once

#include "foundation/Collection.h"
#include "foundation/Handle.h"
#include "core/MGeneStatField.h"
#include "core/MovingSphere.h"
#include "core/SlotInfo.h"
#include "core/TradeOffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

class DNA;
class File;
class Gene;
class Group;
class PlayerObjective;

// One party of a match: a human, a computer player, or a slot that takes no
// part. It begins with the lobby's slot info, so the set-up copies a slot
// over it as one block. The match state holds 256 of them by party index.
class Player : public SlotInfo {
public:
    enum { MAX_PARTIES = 256 };
    // The blood and the start maintenance limit a party may hold, either
    // sign: scripts and saves stay inside them, so that sums of them and
    // their conversions stay defined.
    enum { BLOOD_LIMIT = 1000000000, MAINTENANCE_LIMIT = 1000000, MAX_OBJECTIVES = 1000 };
    // Every bit an upgrade or a production may have (UPG_ALL, PRODUCE_ALL).
    enum { ALL_FLAGS = 255 };
    // A script's or a cheat's amount kept inside those limits.
    static int32_t clampBlood(int64_t v) {
        return int32_t(std::clamp<int64_t>(v, -BLOOD_LIMIT, BLOOD_LIMIT));
    }
    static int32_t clampMaintenance(int64_t v) {
        return int32_t(std::clamp<int64_t>(v, -MAINTENANCE_LIMIT, MAINTENANCE_LIMIT));
    }
    enum State { HUMAN = 0, OPEN = 1, CLOSED = 2, COMPUTER = 3 };
    enum Attitude : int32_t { HOSTILE = 0, NEUTRAL = 1, FRIENDLY = 2 };
    enum AttitudeChangeCause : int32_t { CAUSE_SCRIPT = 0, CAUSE_TENSION = 1, CAUSE_TRADE = 2 };
    enum SlotKind { SLOT_OPEN_TURNED_COMPUTER = 0, SLOT_HUMAN = 1, SLOT_COMPUTER = 2, SLOT_NONE = 3 };
    enum VictoryStatus { UNDECIDED = 0, VICTORIOUS = 1, DEFEATED = 2 };
    // Statistics counters; the ones the match state changes itself are named.
    enum MSTAT_FIELDS : int32_t {
        MSTAT_SHIPS_MADE = 0,
        MSTAT_KILLS = 1,
        MSTAT_DEATHS = 2,
        MSTAT_MAX_SHIPS = 8,
        MSTAT_GENES_PRODUCED = 11,
        MSTAT_BLOOD_HARVESTED = 15,
        MSTAT_SHIPS_RECEIVED = 17,
        MSTAT_BLOOD_FOR_SHIPS_RECEIVED = 18,
        MSTAT_SHIPS_GIVEN = 19,
        MSTAT_BLOOD_FOR_SHIPS_GIVEN = 20,
        MSTAT_BLOOD_ON_SHIPS = 21,
        MSTAT_BLOOD_ON_GENES = 22,
        MSTAT_GENES_SOLD = 23,
        MSTAT_BLOOD_FOR_GENES_SOLD = 24,
        MSTAT_GENES_RECEIVED = 25,
        MSTAT_BLOOD_FOR_GENES_RECEIVED = 26,
        MSTAT_COUNT = 27
    };
    // Seconds without a station after which a multiplayer party is defeated.
    static constexpr float NO_STATION_SECONDS = 120.0f;

    // Tuning values of the relations, set when the first record is made.
    static float tensionLimit;
    static float tensionCooling;
    static float gratitudeCooling;
    static float tensionDamageFactor;
    static float gratitudeDamageFactor;
    static int32_t peacePrice;
    static int32_t pactPrice;
    static float tensionPriceFactor;
    static float priceFactor[2][3];
    static int32_t stationsAddToMaintenanceLimit;
    static float helpCallActiveTime;
    static float helpCallReloadTime;

    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Resets the record for a new match; the lobby fields, partyIndex,
    // passive, factionRandomised, startPos, slotKind and the statistics stay.
    void clear();

    // ---- ships ----
    int getNumShips() const { return shipsList.getSize(); }
    // Existing, living ships of that category that are complete (lifeState 8
    // or 4).
    int getNumShips(int category) const;
    bool isDefeated() const;

    // ---- blueprints and genes ----
    // False for an item or a gene the blueprints already hold; tells the
    // local user of a new highest level.
    bool addBlueprint(Gene* gene);
    int addBlueprints(DNA* dna);
    Gene* findStrongestGeneInBlueprints(Gene* gene);
    // Event 58: a copy of the blueprint starts production in the gene pool.
    void produceGene(int blueprintId);
    // Event 59: quick-sale of a gene of the pool (a ghost sends its real gene).
    void quickSell(int geneId);
    void sellGene(int geneId);
    // Event 78: for every gene of these blueprints (also those added on the
    // way), the enemy's first stronger blueprint is added.
    void spyBlueprints(Player& enemy);

    // ---- objectives (true on success) ----
    bool addObjective(int id);
    bool insertObjective(int before, int id);
    bool removeObjective(int id);
    bool removeAllObjectives();
    bool markObjectiveCompleted(int id);
    bool markObjectiveFailed(int id);
    PlayerObjective* getObjectiveByID(int id);

    // ---- statistics ----
    void IncStatField(MSTAT_FIELDS i, int n);
    void DecStatField(MSTAT_FIELDS i, int n);
    void SetMaxStatField(MSTAT_FIELDS i, int n);
    void InitStatFields();
    void ResetStatFields();
    void IncWeaponField(int weapon, float damage);
    void AddGeneDamage(int type, int index, int damage);
    float GetWeaponDamage(int weapon) const;
    const std::map<int32_t, MGeneStatField>& GetWeaponStat() const { return weaponStats; }
    int GetBloodHarvested() const;
    int GetBloodSpent() const;
    int GetUnitScore() const;
    int GetGeneticScore() const;
    int GetResourceScore() const;
    int GetTotalScore() const;

    // ---- relations ----
    // Sets the attitude toward other and carries it over to the parties
    // that take part; a party outside 0..255 or this party itself changes
    // nothing. alliance is unused (every caller passes false).
    void changeRelationTo(int other, Attitude to, bool alliance, AttitudeChangeCause cause);
    // Tension (amount above 0) or gratitude (below 0) toward other.
    void increaseTension(int other, float amount);
    // Cooling and the attitude rules of a computer party, once a tick.
    void processTensions();
    // The factor by which this party's items are valued when given to other.
    float getPriceFactor(int other) const;
    // The blood price of one attitude step this party sells to other.
    int getPriceOfFriendship(int other) const;

    // ---- trading ----
    bool isGeneOffered(int geneId) const;
    bool isShipOffered(const Handle& ship) const;
    bool isFriendshipOffered(int other) const;
    int calcGivenValue(int other, bool blood) const;
    // Drops the items of this party's offers that are no longer valid.
    void validateOffered();
    // Drops the invalid items of this party's offer to other; true when
    // none went.
    bool validateOffer(int other);
    void endTrading(int other);

    // ---- obstacles ----
    void updateForbiddenMovingSpheres();

    // ---- saves ----
    // One party block of "game_state.txt"; load is false when a required
    // key is missing or different.
    bool save(File& file);
    bool load(File& file);

    // ---- per tick ----
    void advance();

    // Lobby fields (SlotInfo) come first.
    bool isMaintenanceLocked = false;
    std::vector<int32_t> stats;
    std::map<int32_t, MGeneStatField> weaponStats;
    int32_t defeatTick = -1;
    int32_t upgradeFlags = 255;
    int32_t productionFlags = 255;
    float noStationTimer = 0.0f;
    int32_t partyIndex = 0;
    bool passive = false;
    bool factionRandomised = false;
    int32_t startPos = -1;
    bool active = true;
    int32_t lifeStatus = 0;
    int32_t victoryStatus = UNDECIDED;
    int32_t slotKind = SLOT_NONE;
    int32_t bestTrader = -1;
    Handle controller;
    Collection<Handle> shipsList;
    std::vector<std::array<float, 3>> stationPositions;
    float displayedBlood = -1.0f;
    float bloodAmount = 0.0f;
    DNA* genePool;
    DNA* blueprints;
    Group* forbiddenEntities;
    std::vector<MovingSphere> forbiddenSpheres;
    int32_t startMaintenanceLimit = 0;
    int32_t maintenanceLimit = 0;
    int32_t maintenance = 0;
    bool tradeWindowOpen = false;
    bool tradeFlag = false;
    int32_t tradePartner = -1;
    TradeOffer offers[MAX_PARTIES];
    std::vector<PlayerObjective*> objectives;
    int32_t attitude[MAX_PARTIES];
    int32_t displayedAttitude[MAX_PARTIES];
    float tension[MAX_PARTIES];
    int32_t tensionTick[MAX_PARTIES];
    float helpCallTime = 0.0f;
    int32_t helpCallState = 0;
    // What a party noticed of the attacks on its ships from far away, by
    // the attacker's party (state -1: nothing open).
    struct LongRangeRecord {
        int32_t state = -1;
        float position[3] = {};
        float accumulated = 0.0f;
        Handle attacker;
        bool noticed = false;
    };
    LongRangeRecord longRangeAttacks[MAX_PARTIES];

    // The party's ships and stations as the tick's end lists them; a load
    // lists them again from the restored ships.
    void fillShips();

private:
    void makeGeneLists();
    void deleteGeneLists();
    void clearGeneLists();
    void maintain();
    void updateGenePool();
    void findBestTrader();
    void stationRule();
    // Tells party `to` the global message with this party's name as 'p'.
    void tellWithName(int to, int message) const;
    void deleteObjectives();
    // The first objective with that id, objectives.end() when none.
    std::vector<PlayerObjective*>::iterator findObjective(int id);
};
