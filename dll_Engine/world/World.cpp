/*
 * Keeps the game's entities in numbered slots, creates them from prototypes or parameter records
 * and drives them through the phases of a tick. Creation finds a slot and an id, builds the entity
 * and hands it to place; the entity then waits as new until advance admits it to updateMap. The
 * phases walk updateOrder, a flat copy of that map which must be rebuilt or trimmed whenever the
 * map changes. Each phase has its own cursor, so update can stop when its budget is spent and
 * flush finishes the remainder. advance must follow flush, since it removes the dead and rewinds
 * the cursors.
 */
#include "world/World.h"
#include "world/PrototypeRef.h"

#include "foundation/CheckedNumber.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/Log.h"
#include "foundation/LineTokens.h"
#include "foundation/collision/MCollisionEnv.h"
#include "foundation/collision/MOcTree.h"
#include "framework/Framework.h"
#include "graphics/Scene.h"
#include "graphics/body/Body.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "platform/Time.h"
#include "world/CollisionTag.h"
#include "world/Entity.h"
#include "world/EntityDefinition.h"
#include "world/EntityPOV.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/ProtoTable.h"
#include "world/SetFile.h"
#include "world/SpecificEntity.h"
#include "world/WorldState.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace MCore::MCollision;
using MCore::MSmartPtr;

World::PrototypeCatalog World::catalog;
// When set, this is asked about the current tick before update does any work. A false answer makes
// update return at once; flush does not ask.
bool (*World::turnAvailable)(int) = nullptr;

namespace {
// Event raised at the end of a tick in which an entity changed hands.
const int EVENT_REFRESH_GOALS = 76;

// The collision volumes reach tags, owners and the octree through the world.
bool tagPose(const CollisionTag* ct, int index, MMath::MQuat& q, MMath::MVector3& p) {
    if (!ct || !ct->tag)
        return false;
    float at[3];
    Quaternion o;
    if (!ct->tag->transform(at, &o, index))
        return false;
    q = o;
    p = MMath::MVector3(at);
    return true;
}
// A missing tag counts as enabled, so volumes without one stay active.
bool tagEnabled(const CollisionTag* ct) {
    return !ct || ct->enabled;
}
// The lookup may write to the handle it is given, so the const handle is copied first.
Entity* resolveOwner(const Handle& h) {
    World* w = World::current();
    Handle copy = h;
    return w ? w->getEntity(copy) : nullptr;
}
MOcTree* worldOcTree() {
    World* w = World::current();
    return w ? w->GetCollisionTree() : nullptr;
}

// The name without folders.
const char* withoutPath(const char* name) {
    // "ships/big\frigate" gives "frigate", and a name that ends in a separator gives an empty
    // string. The result points into the argument, so it lives only as long as that does.
    const char* last = name;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\')
            last = c + 1;
    return last;
}

// The entities after the one at work are asked for from memory in stages
// (see Entity::prefetch), each far enough ahead that what one stage asked
// for has come when the next stage reads it.
const std::size_t PREFETCH_AHEAD[3] = {8, 4, 2};
// The last stage asks only for the skins' parts, which only the skins' update
// reads (their advance is put off until then).
template <bool skins, bool parts, class At> void prefetchAhead(std::size_t at, std::size_t size, At entity) {
    if (at + PREFETCH_AHEAD[0] < size)
        if (const Entity* e = entity(at + PREFETCH_AHEAD[0]))
            e->prefetch<0, skins>();
    if (at + PREFETCH_AHEAD[1] < size)
        if (const Entity* e = entity(at + PREFETCH_AHEAD[1]))
            e->prefetch<1, skins>();
    if constexpr (parts)
        if (at + PREFETCH_AHEAD[2] < size)
            if (const Entity* e = entity(at + PREFETCH_AHEAD[2]))
                e->prefetch<2, skins>();
}

void setFlushing(int on) {
    if (Framework::framework)
        Framework::framework->flushing = on;
}
} // namespace

// updateMap is sorted by type first, so its own order is not the handle order. Putting entities
// into buckets by slot gives that order without a sort. Entities still waiting for admission are
// not in the map and so not in the result.
void World::entitiesInHandleOrder(std::vector<Entity*>& out) const {
    out.clear();
    // By slot, as each slot holds one entity; entities that share a slot or
    // stand outside the slots are compared instead.
    std::vector<Entity*> bySlot(slots.size(), nullptr);
    bool shared = false;
    for (const auto& kv : updateMap) {
        const int32_t i = kv.second->getHandle().getIndex();
        // One entity that does not fit its own bucket abandons the shortcut, and the sort below
        // handles the whole map by slot and then id.
        if (i < 0 || std::size_t(i) >= bySlot.size() || bySlot[std::size_t(i)]) {
            shared = true;
            break;
        }
        bySlot[std::size_t(i)] = kv.second;
    }
    if (!shared) {
        for (Entity* e : bySlot)
            if (e)
                out.push_back(e);
        return;
    }
    for (const auto& kv : updateMap)
        out.push_back(kv.second);
    std::sort(out.begin(), out.end(), [](const Entity* a, const Entity* b) {
        const Handle& x = a->getHandle();
        const Handle& y = b->getHandle();
        return x.getIndex() != y.getIndex() ? x.getIndex() < y.getIndex() : x.getId() < y.getId();
    });
}

// Sequences sort after everything else, whatever their type number; the others go by type, slot
// and id. An entity of type 3 in slot 9 thus comes before one of type 5 in slot 1. advance relies
// on the sequences being last when it removes from the end.
bool World::Key::operator<(const Key& o) const {
    const bool seq = type == EntityType::SEQUENCE, oseq = o.type == EntityType::SEQUENCE;
    if (seq != oseq)
        return oseq;
    if (!seq && type != o.type)
        return type < o.type;
    if (index != o.index)
        return index < o.index;
    return id < o.id;
}

namespace {
// Incremented before use, so serials start at 1 and a PrototypeRef whose world is 0 matches no
// world.
uint64_t worldsMade = 0;
} // namespace

World* World::current() {
    return Framework::framework ? Framework::framework->world : nullptr;
}

World::World()
    : phaseStart(0), protoClockBase(0), collisionTree(nullptr), scene(nullptr), detectCount(0), version(0),
      slots(INITIAL_SLOTS, nullptr), ids(INITIAL_SLOTS, 0), freeId(0), count(0), peakCount(0),
      protoTable(new ProtoTable(this)), lastSpawnedGroup(new Group()), idLookups(0), ownerChanged(false),
      serial(++worldsMade) {
    // -1 marks iterators that are not open yet; init opens them.
    for (int& n : ownIterators)
        n = -1;
    for (std::size_t& c : cursors)
        c = 0;
    MOcTree::ResetUniqueIDs();
    // The tick clock may already have run when a world is made. Subtracting this base makes
    // prototype time start at zero for each world.
    protoClockBase = double(SimClock::tickCount()) * double(SimClock::tickLength());
    // These hooks are static and take no world; the ones that need a world find it through
    // World::current at the time of the call.
    MCollisionEnv::tagPose = tagPose;
    MCollisionEnv::tagEnabled = tagEnabled;
    MCollisionEnv::resolveOwner = resolveOwner;
    MCollisionEnv::worldOcTree = worldOcTree;
}

World::~World() {
    // clear destroys the entities and empties protoTable, so it has to run before the table is
    // deleted.
    clear();
    delete protoTable;
    delete lastSpawnedGroup;
    delete scene;
    delete collisionTree;
    collisionTree = nullptr;
}

bool World::init(bool, bool readDefinition) {
    clear();
    // All iterators are closed before the world's own are reopened, so these get the lowest
    // numbers and any number held from before is no longer valid.
    for (Iterator& it : iterators)
        it = Iterator();
    peakCount = count = detectCount = 0;
    for (int& n : ownIterators)
        n = openIterator(nullptr);
    for (std::size_t& c : cursors)
        c = 0;
    freeId = 0;
    if (readDefinition) {
        char path[400];
        std::snprintf(path, sizeof path, "%s/def.txt",
                      Framework::framework ? Framework::framework->worldFolder : ".");
        File f;
        // Failure here comes after the clearing above: the world is then empty, not in its former
        // state.
        if (!f.open(path, File::READ, File::TEXT))
            return false;
        char word[64], number[64];
        int value = 0;
        // Each line holds a word and a number, and the word is not checked. A line that does not
        // parse leaves version as it was, or freeId at 0, without failing init. The second line is
        // read whatever the first one held.
        if (const char* line = f.getLine(); line && std::sscanf(line, "%63s %63s", word, number) == 2 &&
                                            CheckedNumber::parseInt(number, INT32_MIN, INT32_MAX, value))
            version = value;
        // A free id outside the ids is refused: it would wrap.
        if (const char* line = f.getLine(); line && std::sscanf(line, "%63s %63s", word, number) == 2 &&
                                            CheckedNumber::parseInt(number, 0, MAX_ENTITY_ID, value))
            freeId = value;
    }
    return true;
}

// The slot is emptied before the delete, so a lookup made while the entity is being destroyed no
// longer finds it. updateMap, updateOrder and count are left alone; the caller has to keep them in
// step.
void World::destroySlot(int slot) {
    Entity* e = slots[std::size_t(slot)];
    if (!e)
        return;
    e->setState(Entity::DEAD);
    slots[std::size_t(slot)] = nullptr;
    ids[std::size_t(slot)] = 0;
    freeSlots.insert(int32_t(slot));
    delete e;
}

// Only drops the pointers and deletes no entity, so the slots must have been emptied beforehand.
// Inserting at the end suits the rising slot numbers and avoids a search for each one.
void World::resetSlots(std::size_t n) {
    slots.assign(n, nullptr);
    ids.assign(n, 0);
    freeSlots.clear();
    for (std::size_t i = 0; i < n; ++i)
        freeSlots.insert(freeSlots.end(), int32_t(i));
}

void World::clear() {
    // Sequences first: they refer to everything else.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i] && (slots[i]->getType() == EntityType::SEQUENCE) == (pass == 0))
                destroySlot(int(i));
    // Swapping with an empty vector gives the memory back as well; place grows the slots again as
    // needed.
    std::vector<Entity*>().swap(slots);
    std::vector<int32_t>().swap(ids);
    freeSlots.clear();
    updateMap.clear();
    updateOrder.clear();
    for (std::size_t& c : cursors)
        c = 0;
    protoTable->clear();
    protoIndexByName.clear();
    count = 0;
}

// ---- handles ----

int World::findRoom(int start) const {
    // Returns the lowest free, unreserved slot from start on, or else one at or beyond the end.
    // With 5 slots, 1 and 3 free, 3 reserved and start 2, the answer is 5. Nothing is claimed
    // here: place does that and grows the slots.
    if (start < 0)
        start = 0;
    for (auto it = freeSlots.lower_bound(int32_t(start)); it != freeSlots.end(); ++it)
        if (!reservedSlots.count(*it))
            return int(*it);
    std::size_t i = std::max(std::size_t(start), slots.size());
    while (reservedSlots.count(int32_t(i)))
        ++i;
    return int(i);
}

// Replaces any earlier reservations. The map runs by rising id, so when two ids name the same slot
// the lower id gets it and the other is dropped. Negative values and slots at or above the default
// limit are ignored.
void World::reserveSlots(const std::map<int32_t, int32_t>& slotById) {
    reservedById.clear();
    reservedSlots.clear();
    for (const auto& [id, slot] : slotById)
        if (id >= 0 && slot >= 0 && slot < DEFAULT_ENTITY_LIMIT && reservedSlots.insert(slot).second)
            reservedById[id] = slot;
}

bool World::roomFor(int slot, const char* what) const {
    const Framework* fw = Framework::framework;
    Config* config = fw ? fw->config : nullptr;
    // Found by name once, again only when a configuration changed.
    if (config != limitConfig || Config::changes() != limitChanges) {
        limitConfig = config;
        limitChanges = Config::changes();
        limitSetting = config ? config->get("entityLimit") : nullptr;
    }
    const CfgVar* setting = limitSetting;
    // A missing, zero or negative setting falls back to the default. The limit applies to the slot
    // number rather than the number of entities: with a limit of 1000, slot 999 is the last one
    // accepted.
    const int limit = setting && setting->getInt() > 0 ? setting->getInt() : DEFAULT_ENTITY_LIMIT;
    if (slot < limit)
        return true;
    if (fw && fw->log)
        fw->log->append("World full (%d entities): %.100s refused\n", limit, what ? what : "");
    return false;
}

// MAX_ENTITY_ID itself is still handed out; the counter then stands one above it and further
// requests are refused. The caller's id is written only on success, and a taken id is not given
// back if creation fails later.
bool World::takeId(int& id, const char* what) {
    if (freeId < 0 || freeId > MAX_ENTITY_ID) {
        const Framework* fw = Framework::framework;
        if (fw && fw->log)
            fw->log->append("World ids used up (free id %d): %.100s refused\n", int(freeId),
                            what ? what : "");
        return false;
    }
    id = freeId++;
    return true;
}

namespace {

// Takes an entity out of the update map and the order walked from it; the
// map, the order and the entity's mark are the world's own (private) ones.
template <class Map, class Order>
void leaveUpdateMap(Map& updateMap, Order& updateOrder, Entity* e, bool& inWorldMap) {
    if (!inWorldMap)
        return;
    // The search goes by pointer, not by key. The order is copied afresh straight away, because
    // the phases read it and would otherwise still hold the removed entity.
    for (auto it = updateMap.begin(); it != updateMap.end(); ++it)
        if (it->second == e) {
            updateMap.erase(it);
            break;
        }
    inWorldMap = false;
    updateOrder.assign(updateMap.begin(), updateMap.end());
}

} // namespace

void World::place(Entity* e, int slot) {
    if (slot >= int(slots.size())) {
        // Slots skipped by the growth are entered as free. Placing into slot 8 when there are 5
        // makes 5, 6 and 7 available to findRoom.
        for (int32_t k = int32_t(slots.size()); k < slot; ++k)
            freeSlots.insert(freeSlots.end(), k);
        slots.resize(std::size_t(slot) + 1, nullptr);
        ids.resize(std::size_t(slot) + 1, 0);
    }
    freeSlots.erase(int32_t(slot));
    slots[std::size_t(slot)] = e;
    ids[std::size_t(slot)] = e->getHandle().getId();
    // Clearing both marks and raising admissionDue makes the next advance take the entity in.
    e->inWorldMap = false;
    e->countedLive = false;
    admissionDue = true;
    // An explicit id never lets the free id hand it out again.
    const int id = e->getHandle().getId();
    // With freeId at 10, placing id 25 moves it to 26, while id 7 leaves it at 10. The largest id
    // moves it to the value that takeId refuses, without overflowing.
    if (id >= freeId)
        freeId = id >= MAX_ENTITY_ID ? MAX_ENTITY_ID + 1 : id + 1;
}

// A handle with index -1 knows only its id. The slots are searched and the slot found is written
// back, so the next lookup is direct. The id is compared as well because slots are reused: a
// handle to slot 4, id 17 gives null once id 30 lives there.
Entity* World::lookUp(Handle& h) {
    if (h.getId() < 0)
        return nullptr;
    if (h.getIndex() == -1) {
        ++idLookups;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i] && slots[i]->getHandle().getId() == h.getId()) {
                h.set(int(i), h.getId());
                break;
            }
    }
    const int i = h.getIndex();
    if (i < 0 || i >= int(slots.size()) || !slots[std::size_t(i)] || ids[std::size_t(i)] != h.getId())
        return nullptr;
    return slots[std::size_t(i)];
}

Entity* World::getEntity(int id) {
    for (Entity* e : slots)
        if (e && e->getHandle().getId() == id)
            return e;
    return nullptr;
}

// Stores only the id, since the entity it names may not be loaded yet. The pointer is kept until
// repairHandleArray runs, so the handle must neither move nor be destroyed before then. Missing
// text and ids out of range become -1.
void World::loadHandle(Handle* h, const char* text) {
    if (!h)
        return;
    const long long id = text ? std::strtoll(text, nullptr, 10) : -1;
    h->set(-1, id < -1 || id > INT32_MAX ? -1 : int(id));
    pendingHandles.push_back(h);
}

// Runs after loading, when the entities exist, and fills in their slots. A handle whose entity is
// not found keeps its id with index -1.
void World::repairHandleArray() {
    for (Handle* h : pendingHandles)
        if (Entity* e = getEntity(h->getId()))
            *h = e->getHandle();
    pendingHandles.clear();
}

Entity* World::createEntity(const char* protoName, int id, int player, const float* position,
                            const Quaternion* orientation, const float* velocity, const float* rotation,
                            float instScaling, const char* instanceName, const TextBuffer* instanceParams,
                            const Handle* after) {
    return instantiate(getPrototype(protoName, false), protoName, id, player, position, orientation, velocity,
                       rotation, instScaling, instanceName, instanceParams, after);
}

Entity* World::createEntity(PrototypeRef& ref, const char* protoName, int id, int player,
                            const float* position, const Quaternion* orientation, const float* velocity,
                            const float* rotation, float instScaling, const char* instanceName,
                            const TextBuffer* instanceParams, const Handle* after) {
    return instantiate(getPrototype(ref, protoName, false), protoName, id, player, position, orientation,
                       velocity, rotation, instScaling, instanceName, instanceParams, after);
}

Entity* World::instantiate(Entity* proto, const char* protoName, int id, int player, const float* position,
                           const Quaternion* orientation, const float* velocity, const float* rotation,
                           float instScaling, const char* instanceName, const TextBuffer* instanceParams,
                           const Handle* after) {
    if (!proto)
        return nullptr;
    // A handle in after puts the new entity in a higher slot than the one it names; otherwise the
    // search starts at slot 0.
    int slot = findRoom(after ? after->getIndex() + 1 : 0);
    // A loaded entity goes back to the slot it had, when that is still free.
    const auto saved = id == -1 ? reservedById.end() : reservedById.find(id);
    if (saved != reservedById.end() &&
        (saved->second >= int(slots.size()) || !slots[std::size_t(saved->second)])) {
        slot = saved->second;
        // The reservation is used up here, even if one of the steps below refuses the entity.
        reservedSlots.erase(slot);
        reservedById.erase(saved);
    }
    // The room is checked before an id is taken, so a full world does not use up ids.
    if (!roomFor(slot, protoName))
        return nullptr;
    if (id == -1 && !takeId(id, protoName))
        return nullptr;
    char name[Entity::NAME_SIZE + 16];
    if (!instanceName) {
        // The default name joins prototype and id: "frigate" with id 42 becomes "frigate42".
        std::snprintf(name, sizeof name, "%s%d", protoName, id);
        instanceName = name;
    }
    Entity* e = proto->clone(Handle(slot, id), player, position, orientation, velocity, rotation, instScaling,
                             instanceName, instanceParams);
    if (e)
        place(e, slot);
    return e;
}

Entity* World::createEntity(EntityParams* params, SpecificParams* specificParams) {
    const int slot = findRoom(0);
    int id = -1;
    if (!roomFor(slot, params ? params->protoName : nullptr) ||
        !takeId(id, params ? params->protoName : nullptr))
        return nullptr;
    Entity* e = Entity::createFromParams(Handle(slot, id), params, specificParams, true);
    if (e)
        place(e, slot);
    return e;
}

// Slot and id both come from the caller. An occupied slot or a negative number is refused, and
// place then moves the free id past the one given.
Entity* World::createEntityAt(const Handle& handle, EntityParams* params, SpecificParams* specificParams) {
    const int slot = handle.getIndex();
    if (slot < 0 || handle.getId() < 0 || (slot < int(slots.size()) && slots[std::size_t(slot)]) ||
        !roomFor(slot, params ? params->protoName : nullptr))
        return nullptr;
    Entity* e = Entity::createFromParams(handle, params, specificParams, true);
    if (e)
        place(e, slot);
    return e;
}

// The copy keeps player and scaling but starts at the origin, unturned and at rest, under a new id
// and name. Placing it in the world is left to the caller.
Entity* World::duplicateEntity(Entity* src) {
    if (!src)
        return nullptr;
    const int slot = findRoom(0);
    int id = -1;
    if (!roomFor(slot, src->getProtoName()) || !takeId(id, src->getProtoName()))
        return nullptr;
    char name[Entity::NAME_SIZE + 16];
    std::snprintf(name, sizeof name, "%s%d", src->getProtoName(), id);
    const float zero[3] = {0, 0, 0};
    const Quaternion identity;
    Entity* e = src->clone(Handle(slot, id), src->getPlayer(), zero, &identity, zero, zero,
                           src->getInstScaling(), name, nullptr);
    if (e)
        place(e, slot);
    return e;
}

int World::getPlacedCount() const {
    int n = 0;
    for (const Entity* e : slots)
        n += e != nullptr;
    return n;
}

// Without a filter this is the number of admitted entities. With one, the slots themselves are
// scanned, so entities still waiting for admission can be counted too.
int World::getNumEntities(Filter* filter) {
    if (!filter)
        return count;
    int n = 0;
    for (Entity* e : slots)
        if (e && filter->applyTo(e))
            ++n;
    return n;
}

void World::fillGroup(Group* group, Filter* filter) {
    if (!group)
        return;
    group->clear();
    for (Entity* e : slots)
        if (e && (!filter || filter->applyTo(e)))
            group->add(e->getHandle());
}

int World::entitiesInRadius(Group* group, const float* point, float radius, Filter* filter) {
    // The group is not cleared: matches join what it already holds, and the returned size includes
    // both.
    if (!group || !point)
        return group ? group->getSize() : 0;
    const float r2 = radius * radius;
    for (Entity* e : slots) {
        if (!e || !e->hasBody() || (filter && !filter->applyTo(e)))
            continue;
        float p[3];
        e->getPosition(p, 1);
        const float d[3] = {p[0] - point[0], p[1] - point[1], p[2] - point[2]};
        // Squares are compared to avoid a root, and the edge counts as inside: an entity at
        // (3,4,0) is within radius 5 of the origin, as 25 <= 25.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= r2)
            group->add(e->getHandle());
    }
    return group->getSize();
}

// ---- prototypes ----

double World::getProtoTime() const {
    return double(SimClock::tickCount()) * double(SimClock::tickLength()) - protoClockBase;
}

// Compares names without folders or case, so "ships/Frigate" is found as "frigate". A remembered
// index is checked against the catalog before it is trusted; if the element there has changed, the
// full scan runs and corrects the entry. Names not found are not remembered.
int World::findPrototypeIndex(const char* name) const {
    if (!name || !catalog.name)
        return -1;
    const int n = catalog.count ? catalog.count() : protoTable->size();
    std::string key(name);
    for (char& c : key)
        c = char(std::tolower((unsigned char)c));
    const auto known = protoIndexByName.find(key);
    if (known != protoIndexByName.end() && known->second < n) {
        const char* element = catalog.name(known->second);
        if (element && LineTokens::sameNoCase(withoutPath(element), name))
            return known->second;
    }
    for (int i = 0; i < n; ++i) {
        const char* element = catalog.name(i);
        if (element && LineTokens::sameNoCase(withoutPath(element), name)) {
            protoIndexByName[key] = int32_t(i);
            return i;
        }
    }
    return -1;
}

// Makes nothing: it gives only what the table already holds, where getPrototype builds a missing
// entry.
Entity* World::findPrototype(const char* name) const {
    return protoTable->get(findPrototypeIndex(name));
}

Entity* World::getPrototype(const char* name, bool loadGraphics) {
    return getPrototypeAt(findPrototypeIndex(name), loadGraphics);
}

Entity* World::getPrototype(PrototypeRef& ref, const char* name, bool loadGraphics) {
    // The stored index belongs to one world, known by its serial, so a reference carried into
    // another world is looked up again.
    if (ref.world != serial || ref.index < 0) {
        // only a name found is kept: one not found may be made later
        ref.index = findPrototypeIndex(name);
        ref.world = ref.index >= 0 ? serial : 0;
    }
    return getPrototypeAt(ref.index, loadGraphics);
}

// Builds the prototype on first use and returns the same one afterwards. A failed build leaves the
// entry null, so the next request tries again.
Entity* World::getPrototypeAt(int i, bool loadGraphics) {
    const int n = catalog.count ? catalog.count() : protoTable->size();
    const char* name = catalog.name && i >= 0 && i < n ? catalog.name(i) : nullptr;
    if (!name)
        return nullptr;
    name = withoutPath(name);
    protoTable->reach(i);
    Entity* entry = protoTable->at(i);
    if (!entry) {
        entry = makePrototype(i, name);
        // making one may make others (a ship's products) and move the table
        protoTable->reach(i);
        protoTable->at(i) = entry;
    }
    if (!entry)
        return nullptr;
    if (loadGraphics && entry->hasBody() && !entry->getBody()->isGraphicsLoaded())
        entry->getBody()->loadGraphics();
    // purgePrototypes reads this stamp, so each request puts off the prototype's removal.
    entry->lastUseTime = getProtoTime();
    entry->prototype = true;
    if (entry->getSpecific())
        entry->getSpecific()->touchPrototype();
    return entry;
}

Entity* World::makePrototype(int index, const char* name) {
    // The element's own name, whatever case the lookup used.
    if (catalog.name && catalog.name(index))
        name = withoutPath(catalog.name(index));
    Entity* e =
        catalog.create
            ? catalog.create(this, index, name)
            : createEntityFromDef(name, catalog.definitionFile ? catalog.definitionFile(index) : nullptr);
    // A prototype carries its own name; its instances find it by that name.
    if (e && name)
        std::snprintf(e->protoName, sizeof e->protoName, "%s", name);
    return e;
}

// The handle is (-1, -1) and place is not called, so the prototype takes no slot or id and the
// tick does not reach it.
Entity* World::createPrototype(EntityParams* params, SpecificParams* specificParams) {
    Entity* e = Entity::createFromParams(Handle(-1, -1), params, specificParams, false);
    if (!e)
        return nullptr;
    e->prototype = true;
    if (e->getSpecific())
        e->getSpecific()->initInstance(nullptr);
    return e;
}

Entity* World::createEntityFromDef(const char* name, const char* definitionFile) {
    return EntityDefinition::read(*this, name, definitionFile);
}

void World::precachePrototypes(bool loadGraphics) {
    if (!catalog.name)
        return;
    const int n = catalog.count ? catalog.count() : 0;
    for (int i = 0; i < n; ++i) {
        const char* element = catalog.name(i);
        if (element && !LineTokens::sameNoCase(withoutPath(element), "dummy"))
            getPrototype(withoutPath(element), loadGraphics);
    }
}

// Called each tick, but works only in seconds divisible by PURGE_SECONDS. If that were 60, at time
// 120 a prototype last used at 59 could go, since 119 < 120, while one used at 60 would stay.
// Pinned prototypes and those in use are kept.
void World::purgePrototypes() {
    const double now = getProtoTime();
    if (long(std::floor(now)) % PURGE_SECONDS != 0)
        return;
    for (int i = 0; i < protoTable->size(); ++i) {
        Entity* p = protoTable->get(i);
        if (p && !p->isPrototypePinned() && p->getUseCount() == 0 &&
            p->getLastUseTime() + PURGE_SECONDS < now)
            protoTable->destroy(i);
    }
}

// ---- iterators ----

int World::openIterator(Filter* filter) {
    // Gives the lowest unused number, or -1 when all are taken. Only the filter's pointer is
    // stored, so the filter must outlive the iterator.
    for (int i = 0; i < NUM_ITERATORS; ++i) {
        if (!iterators[i].inUse) {
            iterators[i].inUse = true;
            iterators[i].filter = filter;
            iterators[i].position = -1;
            return i;
        }
    }
    return -1;
}

void World::closeIterator(int n) {
    if (n >= 0 && n < NUM_ITERATORS)
        iterators[n] = Iterator();
}

bool World::passes(Iterator& it, Entity* e) {
    return e && (!it.filter || it.filter->applyTo(e));
}

// The position is a slot number, not a pointer, so entities may come and go between calls. -2
// means the walk has run off the end; further calls give null until the iterator is moved.
Entity* World::nextEntity(int n) {
    if (!validIterator(n))
        return nullptr;
    Iterator& it = iterators[n];
    if (it.position == -2)
        return nullptr;
    for (int i = it.position + 1; i < int(slots.size()); ++i) {
        if (passes(it, slots[std::size_t(i)])) {
            it.position = i;
            return slots[std::size_t(i)];
        }
    }
    it.position = -2;
    return nullptr;
}

Entity* World::prevEntity(int n) {
    if (!validIterator(n))
        return nullptr;
    Iterator& it = iterators[n];
    // After running off the end, walking back starts at the highest slot. The minimum below covers
    // a position that lies beyond the present slots.
    if (it.position == -2)
        it.position = int(slots.size());
    if (it.position == -1)
        return nullptr;
    for (int i = std::min(it.position, int(slots.size())) - 1; i >= 0; --i) {
        if (passes(it, slots[std::size_t(i)])) {
            it.position = i;
            return slots[std::size_t(i)];
        }
    }
    it.position = -1;
    return nullptr;
}

void World::iteratorToBegin(int n) {
    if (validIterator(n))
        iterators[n].position = -1;
}

void World::iteratorToEnd(int n) {
    if (validIterator(n))
        iterators[n].position = int(slots.size());
}

// The handle must name the slot's present occupant; otherwise the iterator stays where it was. The
// next step forward then gives the entity after this one.
void World::setIterator(int n, const Handle& h) {
    if (!validIterator(n))
        return;
    const int i = h.getIndex();
    if (i >= 0 && i < int(ids.size()) && ids[std::size_t(i)] == h.getId())
        iterators[n].position = i;
}

// ---- tick ----

template <int phase> void World::work(Entity* e) {
    // An entity that is still new takes no part in any phase.
    if (e->getState() == Entity::NEW)
        return;
    if constexpr (phase == MOVE) {
        if (e->hasBody())
            e->move();
    } else if constexpr (phase == MOVE_SPECIFIC) {
        if (e->hasBody())
            e->moveSpecific();
    } else if constexpr (phase == DETECT) {
        if (e->hasBody() && e->isCollidable() && e->getSpecific()) {
            ++detectCount;
            e->getSpecific()->detect();
        }
    } else {
        e->behave();
    }
}

// The cursor outlives the call, so a phase that runs out of budget resumes at the next entity. The
// clock is read after every tenth entity, which keeps the timing cheap but lets the budget be
// overrun by up to ten entities' work. An untimed run ignores the budget and goes to the end.
template <int phase> double World::runPhase(double budget, bool timed) {
    std::size_t& cursor = cursors[phase];
    int done = 0;
    while (cursor < updateOrder.size()) {
        Entity* e = updateOrder[cursor].second;
        ++cursor;
        prefetchAhead<phase == MOVE_SPECIFIC, phase == MOVE_SPECIFIC>(
            cursor - 1, updateOrder.size(), [this](std::size_t k) { return updateOrder[k].second; });
        work<phase>(e);
        if (timed && ++done % 10 == 0) {
            const double now = platform::monotonicSeconds();
            budget -= now - phaseStart;
            phaseStart = now;
            if (budget <= 0)
                return budget;
        }
    }
    // Charges the entities since the last reading. phaseStart moves along, so the next phase is
    // not charged for this one's time.
    if (timed) {
        const double now = platform::monotonicSeconds();
        budget -= now - phaseStart;
        phaseStart = now;
    }
    return budget;
}

double World::move(double budget) {
    return runPhase<MOVE>(budget, true);
}
double World::moveSpecific(double budget) {
    return runPhase<MOVE_SPECIFIC>(budget, true);
}
double World::detect(double budget) {
    return runPhase<DETECT>(budget, true);
}
double World::behave(double budget) {
    return runPhase<BEHAVE>(budget, true);
}
void World::flushMove() {
    runPhase<MOVE>(0, false);
}
void World::flushMoveSpecific() {
    runPhase<MOVE_SPECIFIC>(0, false);
}
void World::flushDetect() {
    runPhase<DETECT>(0, false);
}
void World::flushBehave() {
    runPhase<BEHAVE>(0, false);
}

void World::update(double budget) {
    if (turnAvailable && !turnAvailable(SimClock::tickCount()))
        return;
    setFlushing(1);
    phaseStart = platform::monotonicSeconds();
    budget = move(budget);
    // A positive budget means the phase before has reached its end, so no phase starts while an
    // earlier one is unfinished.
    if (budget > 0)
        budget = moveSpecific(budget);
    if (budget > 0)
        budget = detect(budget);
    if (budget > 0)
        behave(budget);
    setFlushing(0);
}

// Picks up each phase at the cursor where update left it, in the same order. Between the two, an
// entity in the order gets each phase once a tick, however far update came.
void World::flush() {
    setFlushing(1);
    flushMove();
    flushMoveSpecific();
    flushDetect();
    flushBehave();
    setFlushing(0);
}

// Admission happens at the tick's boundary, so an entity made in the middle of a phase does not
// join that phase. countedLive records which entities were added to count, so that removal
// subtracts only those.
void World::admitNewEntities() {
    // Only a placed entity or one kept new waits for admission.
    if (!admissionDue)
        return;
    admissionDue = false;
    bool changed = false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Entity* e = slots[i];
        if (!e)
            continue;
        if (e->getState() == Entity::NEW) {
            e->setState(Entity::LIVE);
            e->countedLive = true;
            ++count;
        }
        if (!e->inWorldMap) {
            updateMap.emplace(Key{int32_t(i), e->getHandle().getId(), e->getType()}, e);
            e->inWorldMap = true;
            changed = true;
        }
    }
    if (changed)
        updateOrder.assign(updateMap.begin(), updateMap.end());
}

// Undoes an admission: the entity keeps its slot but leaves the count and the walk, and the next
// advance admits it again.
void World::keepNew(Entity* e) {
    if (!e || e->getState() != Entity::LIVE)
        return;
    e->setState(Entity::NEW);
    admissionDue = true;
    if (e->countedLive) {
        e->countedLive = false;
        --count;
    }
    leaveUpdateMap(updateMap, updateOrder, e, e->inWorldMap);
}

void World::destroyNow(Entity* e) {
    if (!e)
        return;
    const int32_t slot = e->getHandle().getIndex();
    // Acts only if the slot holds this very entity, so prototypes and entities already removed
    // from their slot are ignored.
    if (slot < 0 || std::size_t(slot) >= slots.size() || slots[std::size_t(slot)] != e)
        return;
    // The entity leaves the order before it is deleted, so no phase can meet a dangling pointer.
    leaveUpdateMap(updateMap, updateOrder, e, e->inWorldMap);
    if (e->countedLive) {
        e->countedLive = false;
        --count;
    }
    destroySlot(slot);
}

void World::advance() {
    detectCount = 0;
    for (int n : ownIterators)
        iteratorToBegin(n);
    admitNewEntities();
    // From the end: dead entities go, and so do entries whose entity has
    // left its slot.
    bool removed = false;
    // Sequences stand last in the order, so walking from the end destroys dead ones before the
    // entities they may refer to.
    for (std::size_t k = updateOrder.size(); k-- > 0;) {
        const Key& key = updateOrder[k].first;
        Entity* inSlot = key.index < int(slots.size()) ? slots[std::size_t(key.index)] : nullptr;
        // Only pointers are compared until the slot confirms the entity, because one that has left
        // its slot may already be deleted.
        if (inSlot == updateOrder[k].second && inSlot->getState() != Entity::DEAD)
            continue;
        if (inSlot == updateOrder[k].second) {
            if (inSlot->countedLive)
                --count;
            destroySlot(key.index);
        }
        updateMap.erase(key);
        // Marked entries are taken out together after the loop, which keeps the indexes steady
        // during it and shifts the vector only once.
        updateOrder[k].second = nullptr;
        removed = true;
    }
    if (removed)
        updateOrder.erase(std::remove_if(updateOrder.begin(), updateOrder.end(),
                                         [](const std::pair<Key, Entity*>& entry) { return !entry.second; }),
                          updateOrder.end());
    // Rewinding starts the next tick's phases from the first entity. Any entity that flush had not
    // reached would lose its turn.
    for (std::size_t& c : cursors)
        c = 0;
    if (count > peakCount)
        peakCount = count;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        prefetchAhead<true, false>(i, slots.size(), [this](std::size_t k) { return slots[k]; });
        if (slots[i])
            slots[i]->advance();
    }
    // One event goes out per tick, however many entities changed hands.
    if (ownerChanged) {
        if (Framework::framework && Framework::framework->messenger)
            Framework::framework->messenger->generateEvent(EVENT_REFRESH_GOALS, nullptr, false);
        ownerChanged = false;
    }
    purgePrototypes();
}

void World::present() {
    for (Entity* e : slots)
        if (e && e->getState() != Entity::NEW && e->hasBody())
            e->present();
}

// ---- play area ----

void World::SetGamePlayArea(Entity* e) {
    if (!e)
        return;
    delete collisionTree;
    // Reset at once, so the collision hook cannot hand out the deleted tree while the new one is
    // being built.
    collisionTree = nullptr;
    // The radius sets only the horizontal extent; the height is 1000 either way. An entity at
    // (100,0,50) with radius 500 gives a box from (-400,-1000,-450) to (600,1000,550).
    const float r = e->getRadius();
    float p[3] = {0, 0, 0};
    e->getPosition(p, 1);
    // The area's box is no skin: it takes no key.
    MSmartPtr<MBox> box(MOcTree::NewScratch<MBox>(MMath::MVector3(p[0] - r, p[1] - 1000, p[2] - r),
                                                  MMath::MVector3(p[0] + r, p[1] + 1000, p[2] + r)));
    collisionTree = new MOcTree(box, 4);
}

MSmartPtr<MBox> World::GetGamePlayArea() const {
    return collisionTree ? collisionTree->GetBoundingBox() : MSmartPtr<MBox>();
}

// ---- network motion ----

void World::getEntityPOVs(std::vector<EntityPOV>& out) {
    // Appends to out without clearing it. Entities without a body and those not yet admitted are
    // left out.
    for (Entity* e : slots) {
        if (!e || !e->hasBody() || e->getState() == Entity::NEW)
            continue;
        EntityPOV pov;
        pov.handle = e->getHandle();
        e->getPosition(pov.position, 1);
        if (const Quaternion* q = e->getOrientation(1))
            pov.orientation = *q;
        e->getVelocity(pov.velocity, 1);
        e->getRotation(pov.rotation, 1);
        out.push_back(pov);
    }
}

void World::setEntityPOVs(const std::vector<EntityPOV>& in) {
    for (const EntityPOV& pov : in) {
        // The lookup may fill in the handle's slot, so it works on a copy of the const input.
        // Entries whose entity or physics record is missing are skipped, and the others still
        // apply.
        Handle h = pov.handle;
        Entity* e = getEntity(h);
        TickPhysicsObject* po = e && e->hasBody() ? e->getBody()->getPhysicsObject(0) : nullptr;
        PhysicsObject* next = po ? po->getRecord(2) : nullptr;
        if (!next)
            continue;
        // The received motion becomes the next state, and two shifts make
        // it every state.
        for (int i = 0; i < 3; ++i) {
            next->position[i] = pov.position[i];
            next->velocity[i] = pov.velocity[i];
            next->rotation[i] = pov.rotation[i];
        }
        next->orientation = pov.orientation;
        po->advance();
        po->advance();
    }
}

// ---- sets ----

bool World::spawnSet(Group* group, bool local, const char* name, bool newIds, int player, const float* offset,
                     const Quaternion* rotation, const float* velocityOffset) {
    return SetFile::spawn(*this, group, local, name, newIds, player, offset, rotation, velocityOffset);
}

bool World::saveSet(Group* group, const char* path, bool background, const float* origin) {
    return SetFile::save(*this, group, path, background, origin);
}

bool World::dontSpawnSet(std::vector<InstanceInfo>* out, bool* background, bool local, const char* name) {
    return SetFile::check(*this, out, background, local, name);
}

bool World::precacheSet(bool local, const char* name) {
    return SetFile::precache(*this, local, name);
}

bool World::save(File* file) {
    return WorldState::save(*this, file);
}

bool World::load(File* file) {
    return WorldState::load(*this, file);
}

void World::setScene(Scene* s) {
    // The world owns its scene and deletes the old one on replacement. Setting the same scene
    // again must not delete it, hence the comparison.
    if (s != scene)
        delete scene;
    scene = s;
}
