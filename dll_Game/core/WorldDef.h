#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "core/Faction.h"
#include "core/Party.h"
#include "core/PartyTable.h"
#include "core/StartPosition.h"

#include <cstdint>

class DNA;

// The definition of one world: the header, start positions and hidden flag
// of "../worlds/<name>/def.txt", its parties (the ".party" files the party
// enumeration names) and its factions (the world's own folders under
// "factions", then the shared ones of "../data/factions").
//
// Every name a world gives that becomes part of a path passes
// `FileServer::isSafeFileName`; every count it gives is checked against its table.
class WorldDef {
public:
    enum LoadMode { HEADER = 1, FACTIONS = 2, START_POSITIONS = 4, ENUMERATIONS = 8, ALL = 15 };
    enum {
        TEXT_SIZE = 100,
        DESCRIPTION_SIZE = 1000,
        MAX_START_POSITIONS = 256,
        MAX_SLOTS = 16,
        MAX_PARTIES = 256,
        MAX_TEAMS = 16,
        MAX_FACTIONS = 30,
        FOLDER_SIZE = 300
    };

    WorldDef();
    ~WorldDef();
    WorldDef(const WorldDef&) = delete;
    WorldDef& operator=(const WorldDef&) = delete;

    // Reads the parts of the world that mode names. The engine's world folder
    // is "../worlds/<name>" during the load and as before afterwards. False
    // when "def.txt" does not open or does not read; with show, the reason
    // is shown.
    bool load(const char* name, int mode, bool show);
    // Writes the header, the start positions and the hidden flag.
    bool save(const char* name) const;
    // A new, empty world with that title and the shared factions.
    void initDefault(const char* title);
    void clear() { loaded = false; }

    // Adds the factions of the folder's sub-folders, while fewer than 30:
    // the world's own when worldName is given, else the shared ones.
    void readFactions(const char* folder, const char* worldName);

    const char* getFactionName(int index) const;
    // Without regard to case; -1 when unknown.
    int getFactionIndex(const char* name) const;
    int getNumFactions() const { return numFactions; }
    bool isFactionLocal(int index) const;
    int getInitialBloodAmount(int index) const;
    int getStartMaintenanceLimit(int index) const;
    const DNA* getInitialGenePool(int index) const;
    const DNA* getInitialGeneBlueprints(int index) const;

    // The party of a lobby slot, null outside the slots.
    Party* getSlotParty(int slot);
    PartyTable* getPartyTable() { return &partyTable; }

    bool loaded;
    int32_t version;
    int32_t freeId;
    char music[TEXT_SIZE];
    char background[TEXT_SIZE];
    char title[TEXT_SIZE];
    char author[TEXT_SIZE];
    char description[DESCRIPTION_SIZE];
    int32_t numStartPositions;
    StartPosition startPositions[MAX_START_POSITIONS];
    int32_t numSlots;
    int32_t slotParties[MAX_SLOTS];
    Party parties[MAX_PARTIES];
    int32_t fixedTeamCounts[MAX_TEAMS];
    ResourceHandle<ITexture> preview;
    int32_t numFactions;
    Faction factions[MAX_FACTIONS];
    bool hidden;

private:
    friend class PartyTable;
    bool readHeader(class File& file, bool show);
    bool readStartPositions(class File& file, bool show);
    void readHidden(class File& file);
    bool readFaction(const char* path, Faction& faction);
    // The effect definitions, weapons and modifiers (and with parties the
    // party enumeration into this world's table) rebuilt for the world.
    void rebuildEnumerations(bool withParties);

    PartyTable partyTable;
};
