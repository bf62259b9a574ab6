/*
 * Writes a world's slot table and entities as text and rebuilds a world from that text. save puts
 * the sizes and ids first, then lets each entity write its own block. load empties the world
 * before it reads a line, so a false return after that point does not bring the old entities back.
 * It takes header lines up to [Entities], then blocks up to the first line that is not an entity.
 */
#include "world/WorldState.h"

#include "foundation/LineTokens.h"
#include "foundation/File.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char* skipBlanks(const char* c) {
    while (*c == ' ' || *c == '\t')
        ++c;
    return c;
}

// "name value": true and the value when the line starts with name.
bool namedNumber(const char* line, const char* name, long& out) {
    const char* c = skipBlanks(line);
    const std::size_t n = std::strlen(name);
    // The blank after the name is required, so "freeIdx 3" is not taken for "freeId".
    if (std::strncmp(c, name, n) != 0 || (c[n] != ' ' && c[n] != '\t'))
        return false;
    out = std::strtol(c + n, nullptr, 10);
    return true;
}

bool startsWithWord(const char* line, const char* word) {
    const char* c = skipBlanks(line);
    const std::size_t n = std::strlen(word);
    // Case is ignored and the word may end at a brace, so "IDS{" opens the block just as "ids {"
    // does.
    return LineTokens::samePrefixNoCase(c, word, n) &&
           (c[n] == 0 || c[n] == ' ' || c[n] == '\t' || c[n] == '{');
}
} // namespace

bool WorldState::save(World& w, File* f) {
    if (!f)
        return false;
    int entities = 0;
    for (Entity* e : w.slots)
        if (e)
            ++entities;
    f->putLine("[World]");
    f->printf("containerSize %d\n", int(w.slots.size()));
    f->printf("freeId %d\n", w.freeId);
    // The count of the blocks below, so that the reader can check it.
    f->printf("numObjects %d\n", entities);
    f->putLine("ids {");
    for (int32_t id : w.ids)
        f->printf("\t%d\n", id);
    f->putLine("}");
    f->putLine("[Entities]");
    // saveState stands left of the && below, so after one failure the remaining entities are still
    // written while the result stays false.
    bool ok = true;
    for (Entity* e : w.slots)
        if (e)
            ok = e->saveState(f) && ok;
    return ok;
}

bool WorldState::load(World& w, File* f) {
    if (!f)
        return false;
    w.updateMap.clear();
    w.updateOrder.clear();
    for (std::size_t i = 0; i < w.slots.size(); ++i)
        w.destroySlot(int(i));
    for (std::size_t& c : w.cursors)
        c = 0;
    for (int i = 0; i < World::NUM_ITERATORS; ++i)
        w.closeIterator(i);
    w.freeId = -10;
    for (int32_t& n : w.ownIterators)
        n = -10;
    w.count = w.peakCount = w.detectCount = 0;
    w.initHandleArray();

    long expected = 1000;
    bool sized = false;
    const char* line;
    while ((line = f->getLine())) {
        long v = 0;
        if (namedNumber(line, "containerSize", v)) {
            if (v <= 0 || v > MAX_SLOTS)
                return false;
            w.resetSlots(std::size_t(v));
            sized = true;
        } else if (namedNumber(line, "freeId", v)) {
            w.freeId = int32_t(v);
        } else if (namedNumber(line, "numObjects", v)) {
            expected = v;
        } else if (startsWithWord(line, "ids")) {
            // Ids fill the table from index 0; those beyond its size are read but dropped, so
            // containerSize has to come first.
            std::size_t i = 0;
            while ((line = f->getLine()) && *skipBlanks(line) != '}')
                if (i < w.ids.size())
                    w.ids[i++] = int32_t(std::strtol(line, nullptr, 10));
        } else if (startsWithWord(line, "[Entities]")) {
            break;
        }
    }
    if (!sized)
        return false;
    // The ids table says which slot each id held: putting an entity back
    // there keeps every saved handle valid.
    std::vector<int32_t> savedIds = w.ids;
    // The search below uses the copy, as the live table starts again from zero.
    std::fill(w.ids.begin(), w.ids.end(), 0);
    while ((line = f->getLine())) {
        if (!startsWithWord(line, "entity")) {
            f->ungetLine();
            break;
        }
        f->ungetLine();
        Entity* e = Entity::createFromState(f);
        if (!e)
            return false;
        const int32_t id = e->getHandle().getId();
        int slot = -1;
        // With saved ids {0, 7, 5}, id 5 goes to slot 2. A slot already taken is skipped, so a
        // repeated id moves on to the next match or to findRoom.
        for (std::size_t i = 0; i < savedIds.size() && slot < 0; ++i)
            if (savedIds[i] == id && !w.slots[i])
                slot = int(i);
        if (slot < 0)
            slot = w.findRoom(0);
        // Held across place, so that placing an entity cannot change the free id.
        const int32_t freeId = w.freeId;
        e->handle.set(slot, id);
        e->setState(Entity::LIVE);
        w.place(e, slot);
        w.freeId = freeId;
        ++w.count;
    }
    for (int32_t& n : w.ownIterators)
        n = w.openIterator(nullptr);
    w.peakCount = w.count;
    w.repairHandleArray();
    return w.count == expected;
}
