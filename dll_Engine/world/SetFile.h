#pragma once

#include "foundation/TextBuffer.h"
#include "foundation/math/Quaternion.h"

#include <cstdint>
#include <vector>

class File;
class Group;
class World;
struct InstanceInfo;

// Set and blueprint files: groups of entity instances with their placement
// and instance parameters, as saves, world folders, trigger scripts and the
// computer player keep them. A ".set" keeps its ids; a ".blp" (blueprint)
// may take fresh ids and another player.
//
// Layout: a skipped line, the background flag, the entry count, then per
// entry the entity line (prototype, instance name, id, player, position,
// orientation w x y z, velocity, rotation, scaling), the number of
// parameter lines and those lines. Floats are written so that they read
// back to the same bits; older files with two decimals read as well.
class SetFile {
public:
    // Entities one set file may place (the setting "setEntityLimit" when
    // set): our worlds place a few dozen, a 1,000-ship save about a thousand.
    static constexpr int DEFAULT_ENTITY_LIMIT = 5000;
    // Entities a world may hold when a set spawns into it (the setting
    // "worldEntityLimit" when set); a set that would pass it is refused.
    static constexpr int DEFAULT_WORLD_LIMIT = 10000;

    struct Entry {
        char protoName[128];
        char instanceName[128];
        int32_t id = -1;
        int32_t player = -1;
        float position[3] = {0, 0, 0};
        Quaternion orientation;
        float velocity[3] = {0, 0, 0};
        float rotation[3] = {0, 0, 0};
        float scaling = 1.0f;
        TextBuffer params;
        // The file line of the first parameter line.
        int paramsLine = 0;
        Entry() { protoName[0] = instanceName[0] = 0; }
    };

    // Opens a set by name as spawnSet finds it: "%s/%s" of the world folder
    // when local, else "../data/%s". Null extension rule: see isSetName.
    static bool openByName(File& f, bool local, const char* name);
    // The text after the last "." is exactly "set" or "blp".
    static bool isSetName(const char* name);
    static bool isBlueprintName(const char* name);

    // The three header lines; false when the file ends first or the count is
    // over the set limit (with the load error). A negative count reads as 0.
    static bool readHeader(File& f, bool& background, int& count);
    // One entry; false when the file ends or the entity line is short.
    static bool readEntry(File& f, Entry& e);
    // Parses an entity line alone.
    static bool parseEntityLine(const char* line, Entry& e);

    static void writeHeader(File& f, bool background, int count);
    static void writeEntry(File& f, const Entry& e);

    // The world's set operations.
    static bool spawn(World& world, Group* group, bool local, const char* name, bool newIds, int player,
                      const float* offset, const Quaternion* rotation, const float* velocityOffset);
    static bool save(World& world, Group* group, const char* path, bool background, const float* origin);
    static bool check(World& world, std::vector<InstanceInfo>* out, bool* background, bool local,
                      const char* name);
    static bool precache(World& world, bool local, const char* name);
};
