/*
 * Ends, writes and reads back one started effect, which the record names only by handle or number.
 * The kind decides which of those names counts, and stop, save and load each switch on it, so the
 * three must agree on every kind. Handles are looked up in the current world at the moment of use,
 * so an entity that has gone is passed over.
 */
#include "core/FiredWeaponEffect.h"

#include "core/WeaponEffectParams.h"
#include "foundation/File.h"
#include "framework/Framework.h"
#include "sound/SoundManager.h"
#include "graphics/Effect.h"
#include "core/Attribute.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Entity* find(Handle h) {
    World* world = World::current();
    return world && !h.isDummy() ? world->getEntity(h) : nullptr;
}

// Points into the tail of one constant string, so nothing is allocated: an indent of 2 gives the
// address two characters before the terminator. Indents outside the string's length are clamped to
// its ends.
const char* tabs(int indent) {
    static const char TABS[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    int n = indent < 0 ? 0 : indent > int(sizeof TABS) - 1 ? int(sizeof TABS) - 1 : indent;
    return TABS + (sizeof TABS - 1 - std::size_t(n));
}

void putHandle(File* file, const char* prefix, Handle h) {
    file->printf("%s%d\n", prefix, h.getId());
}

// An integer line; false at the end of the text or for a line without a number.
bool readInt(File* file, int32_t& out) {
    const char* line = file->getLine(false);
    if (!line)
        return false;
    // strtol skips leading white space, so the tabs save puts before each item need no stripping.
    char* end = nullptr;
    long v = std::strtol(line, &end, 10);
    if (end == line)
        return false;
    // Where long has 64 bits a number can exceed the field; it is held at the nearest limit
    // instead of wrapping.
    out = int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    return true;
}

// A handle is saved as its id; a live entity of that id gives its slot back.
bool readHandle(File* file, Handle& out) {
    int32_t id = -1;
    if (!readInt(file, id))
        return false;
    World* world = World::current();
    Entity* e = world && id >= 0 ? world->getEntity(int(id)) : nullptr;
    // With no live entity of that id, the handle still keeps the id, with -1 for its slot, so the
    // id is not lost.
    out = e ? e->getHandle() : Handle(-1, id);
    if (id == -1)
        out = Handle();
    return true;
}

} // namespace

// One shared bit is enough: an eventMask of 6 is stopped by a mask of 2 or 4, but not by 1.
void FiredWeaponEffect::stop(int mask) {
    if (!active || (eventMask & mask) == 0)
        return;
    // Cleared before the switch, so the record ends even when its entity is gone, and a second
    // stop does nothing.
    active = false;
    switch (kind) {
    case WeaponEffectParams::CARRIER:
        if (find(carrier) && Framework::framework && Framework::framework->messenger) {
            // a local message copies a whole block of words
            Message::Parameter words[Message::NUM_PARAMETERS] = {};
            words[0].setInt(0);
            words[1].setInt(0);
            words[2].setInt(0);
            words[3].setInt(-1);
            words[4].setInt(-1);
            Framework::framework->messenger->send(Handle::dummy(), carrier, WeaponEffectParams::MSG_DIE, 1,
                                                  words, -1);
        }
        break;
    case WeaponEffectParams::MODIFIER:
        if (Entity* e = find(target))
            Attribute::removeModifier(e->getSpecific(), modifier);
        break;
    case WeaponEffectParams::VISUAL:
        // The effect may have ended before its target did, so both lookups can come back empty.
        if (Entity* e = find(target))
            if (Effect* effect = e->getEffect(visualId))
                effect->shutDown();
        break;
    case WeaponEffectParams::SOUND:
        if (Framework::framework && Framework::framework->soundManager)
            Framework::framework->soundManager->stop(sound);
        break;
    default:
        break;
    }
}

// An inactive record is the single line "no". An active one has "yes", kind, mask and target id,
// then one line for the kinds listed below; load relies on this order.
void FiredWeaponEffect::save(File* file, int indent) const {
    if (!file)
        return;
    const char* prefix = tabs(indent);
    file->printf("%s%s\n", prefix, active ? "yes" : "no");
    if (!active)
        return;
    file->printf("%s%d\n", prefix, kind);
    file->printf("%s%d\n", prefix, eventMask);
    putHandle(file, prefix, target);
    switch (kind) {
    case WeaponEffectParams::CARRIER:
        putHandle(file, prefix, carrier);
        break;
    case WeaponEffectParams::MODIFIER:
        file->printf("%s%d\n", prefix, modifier);
        break;
    case WeaponEffectParams::VISUAL:
        file->printf("%s%d\n", prefix, visualId);
        break;
    case WeaponEffectParams::SOUND:
        putHandle(file, prefix, sound);
        break;
    default:
        break;
    }
}

bool FiredWeaponEffect::load(File* file) {
    const char* line = file ? file->getLine(false) : nullptr;
    if (!line)
        return false;
    char word[8] = {};
    std::sscanf(line, " %7s", word);
    // Reading into a copy keeps the record whole if a line fails, though the lines already read
    // stay consumed. Items without a line keep their old values.
    FiredWeaponEffect read = *this;
    read.active = std::strcmp(word, "yes") == 0;
    if (read.active) {
        if (!readInt(file, read.kind) || !readInt(file, read.eventMask) || !readHandle(file, read.target))
            return false;
        bool ok = true;
        switch (read.kind) {
        case WeaponEffectParams::CARRIER:
            ok = readHandle(file, read.carrier);
            break;
        case WeaponEffectParams::MODIFIER:
            ok = readInt(file, read.modifier);
            break;
        case WeaponEffectParams::VISUAL:
            ok = readInt(file, read.visualId);
            break;
        case WeaponEffectParams::SOUND:
            ok = readHandle(file, read.sound);
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    *this = read;
    return true;
}
