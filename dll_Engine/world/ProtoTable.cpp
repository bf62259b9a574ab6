/*
 * Keeps prototype entities in slots addressed by index and owns them, deleting each one it drops.
 * destroy empties a slot without moving its neighbours, while remove also closes the gap, so
 * indices held elsewhere shift only there. load rebuilds only a slot that is already filled, and
 * reach merely adds null slots.
 */
#include "world/ProtoTable.h"

#include "world/Entity.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>

ProtoTable::ProtoTable(World* w) : world(w) {
    entries.reserve(RESERVED);
}

ProtoTable::~ProtoTable() {
    clear();
}

void ProtoTable::destroy(int index) {
    if (index < 0 || index >= size())
        return;
    Entity*& e = entries[std::size_t(index)];
    if (!e)
        return;
    e->setState(Entity::DEAD);
    delete e;
    e = nullptr;
}

void ProtoTable::clear() {
    for (int i = 0; i < size(); ++i)
        destroy(i);
    // Swapping with an empty vector also gives back the storage, which a plain clear would keep.
    std::vector<Entity*>().swap(entries);
}

Entity* ProtoTable::get(int index) const {
    return index >= 0 && index < size() ? entries[std::size_t(index)] : nullptr;
}

bool ProtoTable::reach(int index) {
    if (index < 0)
        return false;
    // Sized to the index, so entries stay beside their elements when
    // indices skip.
    if (index >= size())
        entries.resize(std::size_t(index) + 1, nullptr);
    return true;
}

bool ProtoTable::load(int index, int) {
    if (index < 0)
        return false;
    if (index >= size())
        return reach(index);
    if (entries[std::size_t(index)]) {
        destroy(index);
        entries[std::size_t(index)] = world ? world->makePrototype(index, nullptr) : nullptr;
    }
    // True means that the table covers index, not that a prototype stands there: an empty slot
    // stays empty.
    return true;
}

bool ProtoTable::check(const char* path, char* errorText) {
    if (!path)
        return false;
    // The name: without folders and extension.
    char name[Entity::NAME_SIZE];
    const char* base = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    std::snprintf(name, sizeof name, "%s", base);
    // Only the last dot cuts: "ships/old.scout.def" gives "old.scout".
    if (char* dot = std::strrchr(name, '.'))
        *dot = 0;
    Entity* test = world ? world->createEntityFromDef(name, path) : nullptr;
    if (test) {
        test->setState(Entity::DEAD);
        delete test;
        return true;
    }
    // The caller's buffer needs up to 917 bytes: 16 for the fixed words, 900 for the path, one for
    // the final zero.
    if (errorText)
        std::sprintf(errorText, "Can't open file %.900s", path);
    return false;
}

void ProtoTable::remove(int index) {
    if (index < 0 || index >= size())
        return;
    destroy(index);
    entries.erase(entries.begin() + index);
}
