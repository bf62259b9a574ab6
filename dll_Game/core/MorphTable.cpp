/*
 * Keeps one shared table from a character's handle to its morpher and a finished flag. An entry
 * starts unfinished in add, is marked by setFinished and lasts until remove.
 */
#include "core/MorphTable.h"

#include "framework/Framework.h"
#include "world/Entity.h"
#include "world/World.h"

MorphTable* MorphTable::instance() {
    static MorphTable table;
    return &table;
}

void MorphTable::add(const Handle& character, const Handle& morpher) {
    auto it = entries.find(character);
    if (it != entries.end()) {
        Handle previous = it->second.morpher;
        // A replaced morpher is set dead, but adding the same handle again must not kill the
        // morpher still in use.
        World* w = Framework::framework ? Framework::framework->world : nullptr;
        // Deleted at the world's end-of-tick advance.
        if (Entity* e = w && !(previous == morpher) ? w->getEntity(previous) : nullptr)
            e->setState(Entity::DEAD);
    }
    Entry& e = entries[character];
    e.morpher = morpher;
    e.finished = false;
}

Handle MorphTable::getMorpher(const Handle& character) const {
    auto it = entries.find(character);
    return it == entries.end() ? Handle::dummy() : it->second.morpher;
}

Handle MorphTable::getMorphedShip(const Handle& morpher) const {
    // Entries are keyed by character, so the reverse lookup walks them and answers the first
    // match.
    for (const auto& e : entries)
        if (e.second.morpher == morpher)
            return e.first;
    return Handle::dummy();
}

void MorphTable::setFinished(const Handle& character) {
    auto it = entries.find(character);
    if (it != entries.end())
        it->second.finished = true;
}

bool MorphTable::isFinished(const Handle& character) const {
    auto it = entries.find(character);
    // A character without an entry counts as finished, so the answer is also true after remove.
    return it == entries.end() || it->second.finished;
}

void MorphTable::remove(const Handle& character) {
    // Drops only the entry; unlike a replacement in add, the morpher entity keeps its state.
    entries.erase(character);
}
