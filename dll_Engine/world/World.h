#pragma once

#include "foundation/Handle.h"
#include "foundation/MSmartPtr.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class Config;
class Entity;
class File;
class Filter;
class Group;
class ProtoTable;
class Quaternion;
class Scene;
class TextBuffer;
struct CfgVar;
struct EntityParams;
struct PrototypeRef;
struct EntityPOV;
struct InstanceInfo;
struct SpecificParams;

namespace MCore {
namespace MCollision {
class MBox;
class MOcTree;
} // namespace MCollision
} // namespace MCore

// The entity container of the running match.
//
// Entities live in a slot table: a Handle's index selects the slot and its
// id must match, so a stale handle resolves to nothing; ids only grow within
// a match. Each tick the four phases (move, moveSpecific, detect, behave)
// visit the live entities in a fixed order, kind by kind in ascending type
// bits with script sequences last, slot by slot; update spreads them over
// the frames within a time budget, flush finishes them, and advance ends the
// tick (new entities turn live, dead ones are deleted, every entity
// advances). Nothing here depends on pointer values or hash order, so every
// machine visits the same entities in the same order.
//
// Prototypes sit in a table beside the Prototype script enumeration; the
// script language describes that enumeration through the catalog hooks.
class World {
public:
    static constexpr int NUM_ITERATORS = 30;
    static constexpr int OWN_ITERATORS = 4;
    static constexpr int INITIAL_SLOTS = 1000;
    // Seconds a prototype must stay unused before the purge frees it.
    static constexpr int PURGE_SECONDS = 10;
    // Entities the world holds at most (the setting "entityLimit" when set):
    // past it new entities are refused with a line in the log.
    static constexpr int DEFAULT_ENTITY_LIMIT = 65536;
    // The largest id an entity may have: the free id after it still fits.
    // Past it the free id stays and new entities are refused.
    static constexpr int MAX_ENTITY_ID = INT32_MAX - 1;

    // The Prototype enumeration as the script language has it: its size, the
    // name of element i (with folders), and the creation of prototype i.
    // Without create, the element's definition file is read
    // (createEntityFromDef with definitionFile).
    struct PrototypeCatalog {
        int (*count)() = nullptr;
        const char* (*name)(int index) = nullptr;
        const char* (*definitionFile)(int index) = nullptr;
        Entity* (*create)(World* world, int index, const char* name) = nullptr;
    };
    static PrototypeCatalog catalog;

    // In a network game the phases of a tick must not run before the orders
    // of that tick are in: the network session installs this, and update
    // then runs no phase while it answers false for the current tick. The
    // game loop's flush runs only for ticks the session has released.
    static bool (*turnAvailable)(int tick);

    // The framework's world, null without one.
    static World* current();

    World();
    virtual ~World();

    // Clears the world; with readDefinition also reads version and freeId
    // from "def.txt" of the current world folder (false when it cannot).
    bool init(bool unused = false, bool readDefinition = false);
    // Destroys every entity (sequences first) and every prototype.
    void clear();

    // ---- entities ----
    // An instance of the named prototype; id -1 takes the next free id.
    Entity* createEntity(const char* protoName, int id, int player, const float* position,
                         const Quaternion* orientation, const float* velocity, const float* rotation,
                         float instScaling, const char* instanceName, const TextBuffer* instanceParams,
                         const Handle* after);
    // The same through a reference that keeps the prototype's catalog index
    // once it was found by that name: a shot fired every tick looks its
    // prototype's name up once a world.
    Entity* createEntity(PrototypeRef& ref, const char* protoName, int id, int player, const float* position,
                         const Quaternion* orientation, const float* velocity, const float* rotation,
                         float instScaling, const char* instanceName, const TextBuffer* instanceParams,
                         const Handle* after);
    Entity* createEntity(EntityParams* params, SpecificParams* specificParams);
    // With that handle (a loaded match's entities that no set holds); null
    // when its slot is taken.
    Entity* createEntityAt(const Handle& handle, EntityParams* params, SpecificParams* specificParams);
    Entity* duplicateEntity(Entity* e);
    // Null for a stale or null handle; a handle (-1, id) is found by id and
    // gets its index written.
    Entity* getEntity(Handle& h) {
        // Inline for a handle with its index, as nearly every one has.
        const int i = h.getIndex(), id = h.getId();
        if (id >= 0 && i >= 0 && i < int(slots.size()) && slots[std::size_t(i)] && ids[std::size_t(i)] == id)
            return slots[std::size_t(i)];
        return lookUp(h);
    }
    Entity* getEntity(int id);
    void loadHandle(Handle* h, const char* text);
    void repairHandleArray();
    void initHandleArray() { pendingHandles.clear(); }
    int getNumEntities(Filter* filter);
    void fillGroup(Group* group, Filter* filter);
    // Every entity with a body whose current position lies within radius of
    // point, in slot order; the group's size.
    int entitiesInRadius(Group* group, const float* point, float radius, Filter* filter);
    int getFreeId() const { return freeId; }
    void setFreeId(int id) { freeId = id; }
    int getCount() const { return count; }
    // Set when a set was refused for the entity limits: a world that loads
    // with it is refused.
    bool overLimit = false;
    // Entities in the world's slots, those not yet admitted included.
    int getPlacedCount() const;
    int getPeakCount() const { return peakCount; }
    int getSlotCount() const { return int(slots.size()); }
    int getIdLookups() const { return idLookups; }
    void setOwnerChanged() { ownerChanged = true; }
    // Which world of the process this is (1 for the first): what the game
    // keeps beside a match, as the effects' own generator, starts again
    // with a new one, so a second match plays as in a fresh process.
    uint64_t getSerial() const { return serial; }

    // ---- prototypes ----
    Entity* getPrototype(const char* name, bool loadGraphics);
    // The same by the catalog index that findPrototypeIndex gave once: a
    // caller that names one prototype every tick looks its name up once.
    Entity* getPrototypeAt(int index, bool loadGraphics);
    // By the reference's index when it was found in this world, else by
    // name (the index kept when found).
    Entity* getPrototype(PrototypeRef& ref, const char* name, bool loadGraphics);
    // The catalog index of a prototype name (-1 none).
    int findPrototypeIndex(const char* name) const;
    // The catalog index of a prototype name (-1 none).
    // The loaded prototype of that name, never creating one.
    Entity* findPrototype(const char* name) const;
    // A prototype from its creation record, as a definition file gives it.
    Entity* createPrototype(EntityParams* params, SpecificParams* specificParams);
    Entity* createEntityFromDef(const char* name, const char* definitionFile);
    // Prototype index of the catalog made anew (name null: the catalog's).
    Entity* makePrototype(int index, const char* name);
    void precachePrototypes(bool loadGraphics = false);
    // The prototype clock in seconds: simulated time, so that every machine
    // purges at the same tick.
    double getProtoTime() const;
    ProtoTable* getProtoTable() const { return protoTable; }

    // ---- iterators ----
    int openIterator(Filter* filter);
    void closeIterator(int n);
    Entity* nextEntity(int n);
    Entity* prevEntity(int n);
    void iteratorToBegin(int n);
    void iteratorToEnd(int n);
    void setIterator(int n, const Handle& h);

    // ---- tick ----
    // New entities turn live and join the map, as at the end of a tick (a
    // loaded match's entities were live when it was saved).
    void admitNewEntities();
    // Takes an entity that admitNewEntities made live back to new: a loaded
    // save's entity that was still new when the save was taken joins the map
    // at the next tick's start, as it did in the match that was saved.
    void keepNew(Entity* e);
    // Takes an entity out of the world at once: a load's set placed it, yet
    // the saved match no longer had it.
    void destroyNow(Entity* e);
    // The slots a loaded save's entities had, by id: while set, an entity
    // made with one of these ids takes its slot, and no other entity takes
    // one, so the loaded match keeps the handles of the saved one. Emptied
    // when the load is done.
    void reserveSlots(const std::map<int32_t, int32_t>& slotById);
    // The four phases within budget seconds, resuming where the last frame
    // stopped.
    void update(double budget);
    void flush();
    void advance();
    // The presentation's pass of the tick, after its phases and before its
    // advance: every entity with a body shows the tick, its kind and its
    // effects (Entity::present). The tick driver runs it only where someone
    // watches.
    void present();
    double move(double budget);
    double moveSpecific(double budget);
    double detect(double budget);
    double behave(double budget);
    void flushMove();
    void flushMoveSpecific();
    void flushDetect();
    void flushBehave();

    // ---- play area ----
    void SetGamePlayArea(Entity* e);
    MCore::MSmartPtr<MCore::MCollision::MBox> GetGamePlayArea() const;
    MCore::MCollision::MOcTree* GetCollisionTree() const { return collisionTree; }
    bool IsCollisionInfoAvailable() const { return collisionTree != nullptr; }

    // ---- network motion ----
    // Appends the current motion of every entity with a body that is not new.
    void getEntityPOVs(std::vector<EntityPOV>& out);
    // Shows each received motion in all three states, without interpolation.
    void setEntityPOVs(const std::vector<EntityPOV>& in);

    // ---- sets ----
    bool spawnSet(Group* group, bool local, const char* name, bool newIds, int player, const float* offset,
                  const Quaternion* rotation, const float* velocityOffset);
    bool saveSet(Group* group, const char* path, bool background, const float* origin);
    // Reads a set's entries and checks their instance parameters without
    // spawning anything.
    bool dontSpawnSet(std::vector<InstanceInfo>* out, bool* background, bool local, const char* name);
    // Creates the prototype of every entry of a set.
    bool precacheSet(bool local, const char* name);

    // ---- world state text ----
    bool save(File* file);
    // Replaces every entity with those of the text; false when the text
    // does not hold as many entities as it announces.
    bool load(File* file);

    // The world owns the scene from now on.
    void setScene(Scene* s);
    Scene* getScene() const { return scene; }
    int getVersion() const { return version; }
    // The set the latest completed spawn statement of a script delivered.
    Group* getLastSpawnedGroup() const { return lastSpawnedGroup; }

    // The order of the phases: kind by kind (type bits as an unsigned
    // number), sequences last, then slot.
    struct Key {
        int32_t index;
        int32_t id;
        uint32_t type;
        bool operator<(const Key& o) const;
    };
    typedef std::map<Key, Entity*> UpdateMap;
    // The admitted entities (the update map's) by handle, index then id,
    // whatever order the map keeps.
    void entitiesInHandleOrder(std::vector<Entity*>& out) const;
    // Whether entities wait outside the map for their admission.
    bool admissionPending() const { return admissionDue; }
    UpdateMap::const_iterator dbgGetEntityMapBegin() const { return updateMap.begin(); }
    UpdateMap::const_iterator dbgGetEntityMapEnd() const { return updateMap.end(); }

private:
    friend class WorldState;

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    struct Iterator {
        bool inUse = false;
        int32_t position = -1;
        Filter* filter = nullptr;
    };
    enum Phase { MOVE = 0, MOVE_SPECIFIC = 1, DETECT = 2, BEHAVE = 3 };

    Entity* lookUp(Handle& h);
    int findRoom(int start) const;
    // An instance of proto (null: none) under protoName, as createEntity makes one.
    Entity* instantiate(Entity* proto, const char* protoName, int id, int player, const float* position,
                        const Quaternion* orientation, const float* velocity, const float* rotation,
                        float instScaling, const char* instanceName, const TextBuffer* instanceParams,
                        const Handle* after);
    // Whether the slot findRoom gave is within the limit; logs a refusal.
    bool roomFor(int slot, const char* what) const;
    // The limit's setting as roomFor last found it, and in which configuration.
    mutable Config* limitConfig = nullptr;
    mutable uint32_t limitChanges = 0;
    mutable CfgVar* limitSetting = nullptr;
    // The next free id into id; false (with a line in the log) when the ids
    // are used up or a save set the free id outside them.
    bool takeId(int& id, const char* what);
    void place(Entity* e, int slot);
    void destroySlot(int slot);
    // n empty slots (a loaded save's container).
    void resetSlots(std::size_t n);
    bool passes(Iterator& it, Entity* e);
    bool validIterator(int n) const { return n >= 0 && n < NUM_ITERATORS && iterators[n].inUse; }
    void purgePrototypes();
    template <int phase> double runPhase(double budget, bool timed);
    template <int phase> void work(Entity* e);

    double phaseStart;
    double protoClockBase;
    MCore::MCollision::MOcTree* collisionTree;
    UpdateMap updateMap;
    // The map's entities in its order, walked by the phases; rebuilt at
    // advance when the map changes.
    std::vector<std::pair<Key, Entity*>> updateOrder;
    // Where each phase continues: the position of the next entity to visit.
    std::size_t cursors[4];
    Scene* scene;
    int32_t detectCount;
    int32_t ownIterators[OWN_ITERATORS];
    int32_t version;
    std::vector<Entity*> slots;
    std::vector<int32_t> ids;
    // The empty slots below the slots' end, lowest first: the first free slot
    // from any start without a walk over the taken ones.
    std::set<int32_t> freeSlots;
    // Prototype indices by the lower-case name asked for: a look-up made
    // every tick (a ship's production buttons) walks the catalog once. An
    // entry is checked against the catalog before it is used.
    mutable std::map<std::string, int32_t> protoIndexByName;
    int32_t freeId;
    int32_t count;
    int32_t peakCount;
    ProtoTable* protoTable;
    Iterator iterators[NUM_ITERATORS];
    std::vector<Handle*> pendingHandles;
    std::map<int32_t, int32_t> reservedById;
    std::set<int32_t> reservedSlots;
    Group* lastSpawnedGroup;
    int32_t idLookups;
    bool ownerChanged;
    const uint64_t serial;
    // An entity was placed or kept new since the last admission.
    bool admissionDue = false;
};
