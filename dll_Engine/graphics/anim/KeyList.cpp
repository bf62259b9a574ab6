/*
 * Owns the keys of a track and reads or copies them. Reading and cloning share one pattern:
 * virtual methods make keys of the list's own type, the keys are added in order, and finish runs
 * last, because derived data may depend on all keys.
 */
#include "graphics/anim/KeyList.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/Log.h"
#include "framework/Framework.h"
#include "graphics/anim/Key.h"

#include <cstdlib>

namespace {

// Each key read goes to the log, for whoever authors animations.
void logKey(const Key& k) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%f  %f %f %f \n", k.time, k.value[0], k.value[1], k.value[2]);
}

} // namespace

KeyList::~KeyList() {
    clear();
}

Key* KeyList::cloneKey(const Key& k) const {
    return new Key(k);
}

Key* KeyList::parseKey(char* line) const {
    LineTokens words(line, File::LINE_SIZE);
    const char* t = words.next();
    if (!t)
        return nullptr;
    float v[3];
    for (float& c : v) {
        const char* w = words.next();
        c = w ? (float)std::strtod(w, nullptr) : 0.0f;
    }
    return new Key((float)std::strtod(t, nullptr), v);
}

KeyList* KeyList::clone() const {
    KeyList* copy = createEmpty();
    copy->loop = loop;
    copy->evenSpacing = evenSpacing;
    for (const Key* k : keys)
        copy->add(cloneKey(*k));
    copy->finish();
    return copy;
}

bool KeyList::read(File* file) {
    char* line = file ? file->getLine() : nullptr;
    if (!line)
        return false;
    // Text that is no number counts as 0 and gives an empty list, though the loop line must still
    // follow.
    const int count = std::atoi(line);
    if (count < 0)
        return false;
    line = file->getLine();
    if (!line)
        return false;
    LineTokens loopWord(line, File::LINE_SIZE);
    loop = LineTokens::sameNoCase(loopWord.next(), "true");
    for (int i = 0; i < count; ++i) {
        line = file->getLine();
        Key* k = line ? parseKey(line) : nullptr;
        // Keys added so far stay in the list, but finish has not run on them.
        if (!k)
            return false;
        logKey(*k);
        add(k);
    }
    finish();
    return true;
}

void KeyList::insert(int i, Key* k) {
    // Positions out of range are clamped, so a large i appends.
    if (i < 0)
        i = 0;
    if (i > (int)keys.size())
        i = (int)keys.size();
    keys.insert(keys.begin() + i, k);
}

void KeyList::clear() {
    for (Key* k : keys)
        delete k;
    keys.clear();
}
