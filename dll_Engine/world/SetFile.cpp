/*
 * Moves groups of entities between text files and the world. Spawning, checking and precaching
 * share one path: open by name, read the header, then read as many entries as its count says.
 * Saving runs the other way through the two writers. Lines are found by position, not by any
 * label, so readers and writers must change together. Each operation reuses a single Entry for the
 * whole file, so every pass has to refill all the fields it uses.
 */
#include "world/SetFile.h"

#include "foundation/TextCut.h"
#include "foundation/CfgVar.h"
#include "foundation/CheckedNumber.h"
#include "foundation/Config.h"
#include "foundation/LineTokens.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/Log.h"
#include "framework/Framework.h"
#include "graphics/body/Body.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "platform/MessageBox.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/InstanceInfo.h"
#include "world/SpecificEntity.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Two names, id, player, three numbers of position, four of orientation, three of velocity, three
// of rotation and the scaling: 2 + 2 + 3 + 4 + 3 + 3 + 1 = 18. A new field changes this count,
// parseEntityLine and writeEntry together.
const int ENTITY_LINE_TOKENS = 18;

// The tokens of a line split at blanks and tabs, in a copy of the line.
int splitTokens(const char* line, char* copy, std::size_t size, char** tokens, int max) {
    // The tokens point into copy, so they are valid only as long as the caller's buffer is.
    TextCut::copy(copy, size, line);
    int n = 0;
    char* c = copy;
    // Stops after max tokens; whatever follows on the line is ignored.
    while (*c && n < max) {
        while (*c == ' ' || *c == '\t')
            ++c;
        if (!*c)
            break;
        tokens[n++] = c;
        while (*c && *c != ' ' && *c != '\t')
            ++c;
        // Ends the token in place. At the end of the text there is nothing to cut, and stepping on
        // would pass the final zero.
        if (*c)
            *c++ = 0;
    }
    return n;
}

// Coordinates, velocities, turns and scales of a set stay far inside the
// float's range, so that sums and conversions of them stay defined.
const double VALUE_LIMIT = 1e7;

// When the text is refused, out keeps its old value. The limit is checked in double, before the
// narrowing to float.
bool readFloat(const char* text, float& out) {
    double v = 0;
    if (!CheckedNumber::parseFloat(text, -VALUE_LIMIT, VALUE_LIMIT, v))
        return false;
    out = float(v);
    return true;
}

bool readInt(const char* text, int32_t& out, int64_t low = INT32_MIN, int64_t high = INT32_MAX) {
    return CheckedNumber::parseInt(text, low, high, out);
}

// A setting that is missing, zero or negative gives the fallback, so 0 does not mean "no limit".
int limitSetting(const char* name, int fallback) {
    const Framework* fw = Framework::framework;
    CfgVar* v = fw && fw->config ? fw->config->get(name) : nullptr;
    return v && v->getInt() > 0 ? v->getInt() : fallback;
}

int setEntityLimit() {
    return limitSetting("setEntityLimit", SetFile::DEFAULT_ENTITY_LIMIT);
}

void refuse(const char* text) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%s\n", text);
    platform::showMessageBox(text, "Load error", MB_OK);
}

// Enough digits that every float reads back to the same bits.
const char* exact(char* buf, float v) {
    std::snprintf(buf, 32, "%.9g", double(v));
    return buf;
}

// Names are single words in the entity line: blanks become '_', and an
// empty name is written as "_" so that the line keeps its fields.
const char* oneWord(char* out, std::size_t size, const char* name) {
    // Reading does not undo this: "Red Wing" comes back as "Red_Wing" and an empty name as "_".
    TextCut::copy(out, size, name && name[0] ? name : "_");
    for (char* c = out; *c; ++c)
        if (*c == ' ' || *c == '\t')
            *c = '_';
    return out;
}

const char* extension(const char* name) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot ? dot + 1 : nullptr;
}

// Placing a body normalises its orientation again, which moves the last bit
// of an orientation that was already of unit length: a spawned entity must
// stand exactly as it was saved.
void keepExactOrientation(Entity* e, const Quaternion& q) {
    TickPhysicsObject* po = e->hasBody() ? e->getBody()->getPhysicsObject(0) : nullptr;
    // Writes the orientation into each of records 0 to 2 that exists, so that none of them keeps
    // the renormalised value.
    for (int r = 0; po && r < 3; ++r)
        if (PhysicsObject* record = po->getRecord(r))
            record->orientation = q;
}

void badParameters(const char* instanceName, int line) {
    char text[200];
    std::snprintf(text, sizeof text, "Bad instance parameters for %s in line %d", instanceName, line);
    platform::showMessageBox(text, "ERROR", MB_OK);
}
} // namespace

// The comparison is case-sensitive: "fleet.set" passes, "fleet.SET" and "fleet" do not.
bool SetFile::isSetName(const char* name) {
    const char* ext = extension(name);
    return ext && (std::strcmp(ext, "set") == 0 || std::strcmp(ext, "blp") == 0);
}

bool SetFile::isBlueprintName(const char* name) {
    const char* ext = extension(name);
    return ext && std::strcmp(ext, "blp") == 0;
}

bool SetFile::openByName(File& f, bool local, const char* name) {
    if (!isSetName(name))
        return false;
    // Set names come from the world's enumerations and scripts.
    const char* folder = local ? (Framework::framework ? Framework::framework->worldFolder : ".") : "../data";
    std::string path;
    return FileServer::dataPath(folder, name, path) && f.open(path.c_str(), File::READ, File::TEXT);
}

bool SetFile::readHeader(File& f, bool& background, int& count) {
    // The first line is skipped unread, but it must be there, or the flag and the count would be
    // taken from the wrong lines.
    if (!f.getLine())
        return false;
    const char* flag = f.getLine();
    if (!flag)
        return false;
    char copy[File::LINE_SIZE];
    char* tokens[1];
    // Only the first word counts, in any case of letters, so the note that writeHeader puts after
    // it does no harm. Any other word, or none, reads as false.
    background =
        splitTokens(flag, copy, sizeof copy, tokens, 1) == 1 && LineTokens::sameNoCase(tokens[0], "yes");
    const char* countLine = f.getLine();
    if (!countLine)
        return false;
    int32_t n = 0;
    readInt(countLine, n);
    // The count is handed out before the limit is checked, so that a caller can tell a set that is
    // too large from a file that ended early.
    count = n < 0 ? 0 : n;
    const int limit = setEntityLimit();
    if (count > limit) {
        char text[500];
        std::snprintf(text, sizeof text, "%.300s: %d entities, more than the setting setEntityLimit (%d)",
                      f.getName(), count, limit);
        refuse(text);
        return false;
    }
    return true;
}

// Use the entry only after a true result: a line that fails partway has already overwritten some
// of its fields.
bool SetFile::parseEntityLine(const char* line, Entry& e) {
    char copy[File::LINE_SIZE];
    char* t[ENTITY_LINE_TOKENS];
    if (!line || splitTokens(line, copy, sizeof copy, t, ENTITY_LINE_TOKENS) != ENTITY_LINE_TOKENS)
        return false;
    TextCut::copy(e.protoName, sizeof e.protoName, t[0]);
    TextCut::copy(e.instanceName, sizeof e.instanceName, t[1]);
    float q[4];
    // An id below the last keeps the world's free id from wrapping.
    bool ok = readInt(t[2], e.id, -1, World::MAX_ENTITY_ID) && readInt(t[3], e.player);
    for (int i = 0; i < 3; ++i)
        ok = ok && readFloat(t[4 + i], e.position[i]);
    for (int i = 0; i < 4; ++i)
        ok = ok && readFloat(t[7 + i], q[i]);
    // Reads two triples in one loop: tokens 11 to 13 are the velocity, 14 to 16 the rotation.
    for (int i = 0; i < 3; ++i)
        ok = ok && readFloat(t[11 + i], e.velocity[i]) && readFloat(t[14 + i], e.rotation[i]);
    ok = ok && readFloat(t[17], e.scaling);
    e.orientation.setValue(q[0], q[1], q[2], q[3]);
    return ok;
}

bool SetFile::readEntry(File& f, Entry& e) {
    if (!parseEntityLine(f.getLine(), e))
        return false;
    const char* countLine = f.getLine();
    int32_t n = 0;
    if (!countLine || !readInt(countLine, n) || n < 0)
        return false;
    // Taken before the parameters are loaded, while the reader still stands on the line with their
    // number; check builds its error line from it.
    e.paramsLine = f.getLineNumber() + 1;
    e.params.init();
    if (n > 0)
        e.params.load(&f, n);
    // Fewer lines than announced means that the file ended inside the parameters, and the entry is
    // refused.
    return e.params.getNumLines() == n;
}

void SetFile::writeHeader(File& f, bool background, int count) {
    // A placeholder for the line that readHeader skips; without it the flag would be read one line
    // too late.
    f.putLine("no\t// pause for load");
    f.printf("%s\t// background\n", background ? "yes" : "no");
    f.printf("%d\t// num entities\n", count);
    f.putLine("");
}

void SetFile::writeEntry(File& f, const Entry& e) {
    // Each number needs a buffer of its own, because all the texts must still stand when printf
    // reads them.
    char b[17][32];
    char proto[sizeof e.protoName], instance[sizeof e.instanceName];
    f.printf("%s  %s  %d  %d  %s %s %s   %s %s %s %s  %s %s %s  %s %s %s  %s\n",
             oneWord(proto, sizeof proto, e.protoName), oneWord(instance, sizeof instance, e.instanceName),
             e.id, e.player, exact(b[0], e.position[0]), exact(b[1], e.position[1]),
             exact(b[2], e.position[2]), exact(b[3], e.orientation.w), exact(b[4], e.orientation.x),
             exact(b[5], e.orientation.y), exact(b[6], e.orientation.z), exact(b[7], e.velocity[0]),
             exact(b[8], e.velocity[1]), exact(b[9], e.velocity[2]), exact(b[10], e.rotation[0]),
             exact(b[11], e.rotation[1]), exact(b[12], e.rotation[2]), exact(b[13], e.scaling));
    f.printf("%d\n", e.params.getNumLines());
    e.params.save(&f);
    f.putLine("");
}

bool SetFile::spawn(World& world, Group* group, bool local, const char* name, bool newIds, int player,
                    const float* offset, const Quaternion* rotation, const float* velocityOffset) {
    File f;
    if (!openByName(f, local, name))
        return false;
    // Cleared only once the file is open: a name that cannot be opened leaves the group as it was,
    // while a later failure does not.
    if (group)
        group->clear();
    world.initHandleArray();
    bool background = false;
    int count = 0;
    if (!readHeader(f, background, count)) {
        // When the file ended early, count is still 0, so only a set over its limit marks the
        // world.
        world.overLimit = world.overLimit || count > setEntityLimit();
        return false;
    }
    // The world's sets together stay under the world's limit: refused before
    // any entity of this set is made.
    const int worldLimit = limitSetting("worldEntityLimit", SetFile::DEFAULT_WORLD_LIMIT);
    const int held = world.getPlacedCount();
    // With a limit of 10000 and 9990 held, a set of 10 still fits and one of 11 is refused.
    // Subtracting the held number avoids a sum that could overflow.
    if (count > worldLimit - held) {
        char text[500];
        std::snprintf(text, sizeof text,
                      "%.300s: %d entities with the %d the world holds are more than the setting "
                      "worldEntityLimit (%d)",
                      f.getName(), count, held, worldLimit);
        refuse(text);
        world.overLimit = true;
        return false;
    }
    const bool blueprint = isBlueprintName(name);
    Entry e;
    // Entries are created as they are read, so a bad entry stops the loop with the earlier
    // entities already in the world and in the group.
    for (int i = 0; i < count; ++i) {
        if (!readEntry(f, e))
            return false;
        // The rotation turns the set about its own origin before the offset moves it, and without
        // an offset it is ignored. With a rotation that takes x to y and an offset of (100, 0, 0),
        // an entity at (10, 0, 0) ends at (100, 10, 0).
        if (offset) {
            if (rotation) {
                rotation->rotateVector(e.position);
                Quaternion turned = *rotation;
                turned.mul(e.orientation);
                e.orientation = turned;
            }
            for (int k = 0; k < 3; ++k)
                e.position[k] += offset[k];
        }
        if (velocityOffset)
            for (int k = 0; k < 3; ++k)
                e.velocity[k] += velocityOffset[k];
        // The -1 asks for a fresh id. A ".set" ignores both newIds and player: with player 2, an
        // entry of player 0 goes to 2 from a ".blp" but stays with 0 from a ".set".
        const int id = blueprint && newIds ? -1 : e.id;
        const int owner = blueprint && player != -1 ? player : e.player;
        Entity* spawned = world.createEntity(e.protoName, id, owner, e.position, &e.orientation, e.velocity,
                                             e.rotation, e.scaling, e.instanceName, &e.params, nullptr);
        if (!spawned)
            return false;
        if (group)
            group->add(spawned->getHandle());
        // Must follow createEntity, which places the body, and takes the orientation after any
        // turn above.
        keepExactOrientation(spawned, e.orientation);
        spawned->setInBackground(background);
    }
    world.repairHandleArray();
    return true;
}

bool SetFile::save(World& world, Group* group, const char* path, bool background, const float* origin) {
    File f;
    if (!path || !f.open(path, File::WRITE, File::TEXT))
        return false;
    // Only members that still live and stand somewhere can be saved; the
    // count is written once they are known.
    std::vector<Entity*> members;
    // Without a group the loop is skipped, and the result is a valid file with a count of 0.
    for (int i = 0; group && i < group->getSize(); ++i) {
        Handle h = group->getMember(i);
        Entity* m = world.getEntity(h);
        if (m && m->getState() != Entity::DEAD && m->hasBody())
            members.push_back(m);
    }
    // The count comes from the filtered list, because readers expect exactly that many entries.
    writeHeader(f, background, int(members.size()));
    Entry e;
    for (Entity* m : members) {
        TextCut::copy(e.protoName, sizeof e.protoName, m->getProtoName());
        TextCut::copy(e.instanceName, sizeof e.instanceName, m->getInstanceName());
        e.id = m->getHandle().getId();
        e.player = m->getPlayer();
        m->getPosition(e.position, 1);
        // Makes positions relative to origin; spawning with the same point as offset restores
        // them. With origin x 100, an x of 130 is saved as 30.
        if (origin)
            for (int k = 0; k < 3; ++k)
                e.position[k] -= origin[k];
        const Quaternion* q = m->getOrientation(1);
        e.orientation = q ? *q : Quaternion();
        m->getVelocity(e.velocity, 1);
        m->getRotation(e.rotation, 1);
        e.scaling = m->getInstScaling();
        // The entry still holds the previous member's lines, and a kind with the default
        // formInstanceParams adds none of its own.
        e.params.init();
        if (m->getSpecific())
            m->getSpecific()->formInstanceParams(&e.params);
        writeEntry(f, e);
    }
    return true;
}

// True once the file could be opened, even when its contents break off; out then holds the entries
// read up to that point. Both out and background may be null.
bool SetFile::check(World& world, std::vector<InstanceInfo>* out, bool* background, bool local,
                    const char* name) {
    File f;
    if (!openByName(f, local, name))
        return false;
    if (out)
        out->clear();
    bool flag = false;
    int count = 0;
    const bool complete = readHeader(f, flag, count);
    if (background)
        *background = flag;
    if (!complete)
        return true;
    Entry e;
    for (int i = 0; i < count; ++i) {
        if (!readEntry(f, e))
            break;
        InstanceInfo info;
        info.id = e.id;
        TextCut::copy(info.protoName, sizeof info.protoName, e.protoName);
        TextCut::copy(info.instanceName, sizeof info.instanceName, e.instanceName);
        info.player = e.player;
        // An entry whose prototype is not found is still listed, only without a test of its
        // parameters.
        Entity* proto = world.getPrototype(e.protoName, false);
        if (proto && proto->getSpecific()) {
            const int bad = proto->getSpecific()->checkInstanceParams(&e.params, &info.parameterList);
            if (bad != -1)
                badParameters(e.instanceName, e.paramsLine + (bad > 0 ? bad : 0));
        }
        if (out)
            out->push_back(info);
    }
    return true;
}

// False when the file cannot be opened or at the first prototype the world does not give. A header
// or entry that cannot be read only ends the search, with true.
bool SetFile::precache(World& world, bool local, const char* name) {
    File f;
    if (!openByName(f, local, name))
        return false;
    bool background = false;
    int count = 0;
    if (!readHeader(f, background, count))
        return true;
    Entry e;
    for (int i = 0; i < count; ++i) {
        if (!readEntry(f, e))
            break;
        if (!world.getPrototype(e.protoName, false))
            return false;
    }
    return true;
}
