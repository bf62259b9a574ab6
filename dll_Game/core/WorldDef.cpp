/*
 * Loads, saves and creates the definition of a world: its header, start positions, factions and
 * hidden mark. load reads def.txt strictly from top to bottom, with mode bits choosing the
 * optional parts, and sets loaded only when everything asked for has succeeded. Factions come from
 * folders beside the definition and from a common folder, and are numbered in the order they are
 * accepted. Two pieces of global state, the engine's world folder and the party table being
 * filled, are switched during the work and put back afterwards. save writes the lines in the order
 * in which load expects them.
 */
#include "core/WorldDef.h"

#include "drivers/ISystem.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "foundation/NamedValueLine.h"
#include "framework/Framework.h"
#include "graphics/ITextureManager.h"
#include "platform/MessageBox.h"
#include "script/Type.h"
#include "core/TParty.h"
#include "foundation/CheckedNumber.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Script types rebuilt for a world: effect definitions, weapons, modifiers,
// then the parties.
const int WORLD_TYPES[] = {Type::FIRST_GAME_TYPE + 12, Type::FIRST_GAME_TYPE + 15, Type::FIRST_GAME_TYPE + 20,
                           TParty::ID};
// The count less one is used to leave out the parties, so TParty::ID must remain the last element
// of the list.
const int NUM_WORLD_TYPES = int(sizeof WORLD_TYPES / sizeof WORLD_TYPES[0]);

const char* const PREVIEW_PATH = "../data/resources/bodies/backgrounds/%s/preview.dds";
const char* const UNKNOWN_PREVIEW = "../data/resources/bodies/backgrounds/unknown.dds";

void loadError(bool show, const std::string& text) {
    if (show)
        platform::showMessageBox(text.c_str(), "Load error", MB_OK);
}

// Sets the engine's world folder and puts the old one back at the end.
class WorldFolderScope {
public:
    // The old folder is kept before the new one overwrites it. Without a framework nothing is
    // changed.
    explicit WorldFolderScope(const std::string& folder) {
        if (!Framework::framework)
            return;
        std::snprintf(kept, sizeof kept, "%s", Framework::framework->worldFolder);
        std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "%s",
                      folder.c_str());
    }
    // Runs on every return from load, failures included, so an unreadable world does not leave its
    // folder set.
    ~WorldFolderScope() {
        if (Framework::framework)
            std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "%s",
                          kept);
    }
    // A copy would put the folder back a second time, at the end of its own life.
    WorldFolderScope(const WorldFolderScope&) = delete;
    WorldFolderScope& operator=(const WorldFolderScope&) = delete;

private:
    char kept[WorldDef::FOLDER_SIZE] = {};
};

// A whole token as a number; false for anything else.
bool toInt(const char* token, int32_t& out) {
    if (!token)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long v = std::strtol(token, &end, 10);
    // Refuses a token without digits, one with text after the number such as "12x", and one too
    // large. The explicit limits matter where long is wider than 32 bits and strtol itself does
    // not overflow.
    if (end == token || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int32_t(v);
    return true;
}

// A whole token as a finite number inside -limit..limit.
bool toFloat(const char* token, float& out, double limit) {
    if (!token)
        return false;
    char* end = nullptr;
    double v = std::strtod(token, &end);
    if (end == token || *end || !CheckedNumber::inRange(v, -limit, limit))
        return false;
    out = float(v);
    return true;
}

// Start positions stay far inside the float's range, as a set's entities do.
const double COORDINATE_LIMIT = 1e7;

// Bounds each component only; whether the turn has unit length is not tested.
bool finiteTurn(const Quaternion& q) {
    for (float v : {q.getW(), q.getX(), q.getY(), q.getZ()})
        if (!CheckedNumber::inRange(v, -COORDINATE_LIMIT, COORDINATE_LIMIT))
            return false;
    return true;
}

// A refusal of a world's number goes to the log (factions are read without
// messages) or, with show, also into the load error.
void refuseNumber(bool show, const std::string& text) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%s\n", text.c_str());
    loadError(show, text);
}

// A "word value" line's value as a number inside low..high.
bool wordAndInt(File& file, int32_t& out, int64_t low, int64_t high) {
    const char* line = file.getLine();
    if (!line)
        return false;
    LineTokens tokens(line, int(std::strlen(line)));
    const char* word = tokens.next();
    // The word is not compared with an expected name, since the order of the lines decides their
    // meaning. It is copied for the message before the next token replaces it.
    std::string name = word ? word : "";
    const char* value = word ? tokens.next() : nullptr;
    if (!toInt(value, out))
        return false;
    // By now out already holds the refused number, so a caller must not use it after false. A
    // token that is no number fails above without a log line.
    if (out < low || out > high) {
        refuseNumber(false, CheckedNumber::outside(file.getName(), file.getLineNumber(), name.c_str(), value,
                                                   low, high));
        return false;
    }
    return true;
}

// A "word count" line and that many gene lines.
bool readGeneList(File& file, DNA& dna) {
    // The target may still hold genes from an earlier faction or from a read that failed halfway.
    dna.clear();
    int32_t count = 0;
    if (!wordAndInt(file, count, 0, INT32_MAX))
        return false;
    // Every gene takes a line: a count beyond the file ends at its end.
    for (int32_t i = 0; i < count; ++i) {
        Gene* gene = new Gene;
        // The gene is read before it is offered to the list. If either step fails it still belongs
        // to this function and is deleted here; after a successful add it is left to the list.
        if (!gene->load(&file) || !dna.addGene(gene)) {
            delete gene;
            return false;
        }
    }
    return true;
}

static_assert(Party::MAX_INDEX == WorldDef::MAX_PARTIES - 1 &&
                  Party::MAX_INDEX == WorldDef::MAX_START_POSITIONS - 1,
              "a party's indices are those of the world's tables");
static_assert(Party::MAX_FACTION == WorldDef::MAX_FACTIONS - 1, "a party's faction is one of the world's");

} // namespace

WorldDef::WorldDef() : partyTable(this) {
    loaded = false;
    version = 0;
    freeId = 0;
    music[0] = background[0] = title[0] = author[0] = description[0] = 0;
    numStartPositions = 0;
    numSlots = 0;
    // -1 marks a slot without a party, for which getSlotParty returns null.
    for (int32_t& s : slotParties)
        s = -1;
    for (int32_t& n : fixedTeamCounts)
        n = 0;
    numFactions = 0;
    hidden = false;
}

WorldDef::~WorldDef() {
    // The party enumeration must not keep a table that is gone.
    if (Type* type = Type::getType(TParty::ID))
        if (type->externTable == &partyTable)
            type->externTable = nullptr;
}

bool WorldDef::load(const char* name, int mode, bool show) {
    loaded = false;
    // The name becomes part of a path, so it is checked before any folder is built from it.
    if (!FileServer::isSafeFileName(name))
        return false;
    std::string folder = std::string("../worlds/") + name;
    File file;
    if (!file.open((folder + "/def.txt").c_str(), File::READ, File::TEXT))
        return false;
    // Stays in force to the end of load, so the enumerations and factions are also read with this
    // world's folder set.
    WorldFolderScope scope(folder);
    if (!readHeader(file, show))
        return false;
    // The former preview is dropped in any case; a load without the HEADER bit leaves the handle
    // empty. The background name comes from the file and goes into a path, hence its own name
    // check.
    preview = ResourceHandle<ITexture>();
    if ((mode & HEADER) && background[0] && ITextureManager::manager &&
        FileServer::isSafeFileName(background)) {
        char path[FOLDER_SIZE];
        std::snprintf(path, sizeof path, PREVIEW_PATH, background);
        preview = ITextureManager::manager->load(path, true, true);
    }
    if ((mode & START_POSITIONS) && !readStartPositions(file, show))
        return false;
    if (mode & ENUMERATIONS)
        rebuildEnumerations(true);
    if (mode & FACTIONS) {
        // readFactions appends, so the count is reset once before both calls. The world's own
        // folder goes first: its factions get the lower indices, and a common faction of the same
        // name is then skipped.
        numFactions = 0;
        readFactions((folder + "/factions").c_str(), name);
        readFactions("../data/factions", nullptr);
    }
    // Scans whatever is left of the file. If the start positions were not asked for, their lines
    // pass through here without matching.
    readHidden(file);
    loaded = true;
    return true;
}

bool WorldDef::readHeader(File& file, bool show) {
    // Each getLine call takes the next line, so the order of these conditions is the order of the
    // file. The first line that does not fit ends the reading.
    if (!loadInt(file.getLine(), "version", version, show) ||
        !loadInt(file.getLine(), "freeId", freeId, show) ||
        !loadString(file.getLine(), "music", music, show) ||
        !loadString(file.getLine(), "background", background, show) ||
        !loadString(file.getLine(), "title", title, show) ||
        !loadString(file.getLine(), "author", author, show) ||
        !loadString(file.getLine(), "description", description, show))
        return false;
    // Read into a local first, so numSlots changes only once the value has passed its range.
    int32_t slots = 0;
    if (!readInt(file, "numSlots", slots, 0, MAX_SLOTS, show))
        return false;
    numSlots = slots;
    return true;
}

bool WorldDef::readStartPositions(File& file, bool show) {
    int count = 0;
    if (!loadInt(file.getLine(), "numStartPositions", count, show))
        return false;
    // The count is checked before the loop because startPositions has a fixed size.
    if (count < 0 || count > MAX_START_POSITIONS) {
        loadError(show, "numStartPositions " + std::to_string(count) + " is outside 0..256");
        return false;
    }
    numStartPositions = 0;
    for (int i = 0; i < count; ++i) {
        const char* line = file.getLine();
        std::string text = line ? line : "";
        StartPosition s;
        LineTokens tokens(text.c_str(), int(text.size()));
        // A number that reads but lies outside its range is named with its line.
        std::string refused;
        // Separates two failures: a token that is no number returns false with refused empty,
        // while a number outside its range also fills refused. An index of "x" therefore gets the
        // general message with the whole line, and an index of "-1" gets the one naming the range.
        // Parsing as long long lets numbers beyond 32 bits be reported as out of range too.
        auto ranged = [&](const char* name, const char* token, int32_t& out, int64_t low, int64_t high) {
            if (!token)
                return false;
            char* end = nullptr;
            errno = 0;
            const long long v = std::strtoll(token, &end, 10);
            if (end == token || *end)
                return false;
            if (errno != ERANGE && v >= low && v <= high) {
                out = int32_t(v);
                return true;
            }
            refused = CheckedNumber::outside(file.getName(), file.getLineNumber(), name, token, low, high);
            return false;
        };
        // The && fixes the order in which tokens are taken: first the word, then the index. A
        // missing line stops before either is used.
        bool ok = line && checkVarName(tokens.next(), "startPos", show) &&
                  ranged("startPos", tokens.next(), s.index, 0, MAX_START_POSITIONS - 1);
        for (int k = 0; ok && k < 3; ++k) {
            const char* token = tokens.next();
            ok = toFloat(token, s.position[k], COORDINATE_LIMIT);
            if (!ok && token)
                refused = CheckedNumber::outside(file.getName(), file.getLineNumber(), "position", token,
                                                 -COORDINATE_LIMIT, COORDINATE_LIMIT);
        }
        // The orientation in its own text form, then the blood and the set.
        std::string rest = ok ? tokens.text().substr(std::size_t(tokens.offset())) : std::string();
        // Makes the terminator part of the string's size. With ten characters left the size is 11:
        // a reader stopping at the terminator gives offset 10 and an empty tail, and one stepping
        // past it gives 11, which the check below turns away.
        rest.push_back(0);
        char* after = ok ? s.orientation.fromString(&rest[0], false) : nullptr;
        // The turn is examined only if fromString succeeded, since a null result means there is no
        // orientation to judge.
        ok = after != nullptr && finiteTurn(s.orientation);
        if (ok) {
            // The reader steps past the terminator when the line ends with
            // the orientation; the blood is missing then.
            std::size_t at = std::size_t(after - rest.data());
            LineTokens tail(at < rest.size() ? after : "", at < rest.size() ? int(std::strlen(after)) : 0);
            ok = ranged("blood", tail.next(), s.bloodAmount, 0, Party::MAX_BLOOD);
            // The set is optional; without it the position keeps the initial content of
            // substituteSet.
            if (const char* set = ok ? tail.next() : nullptr)
                std::snprintf(s.substituteSet, sizeof s.substituteSet, "%s", set);
        }
        if (!ok) {
            // The specific range message wins over the general one when there is one.
            loadError(show, refused.empty()
                                ? "Error loading start position " + std::to_string(i) + ": " + text
                                : refused);
            return false;
        }
        startPositions[numStartPositions++] = s;
    }
    return true;
}

void WorldDef::readHidden(File& file) {
    // A file without the line means not hidden. If the line occurs more than once the last one
    // counts, and a value other than "yes" gives false.
    hidden = false;
    while (const char* line = file.getLine()) {
        LineTokens tokens(line, int(std::strlen(line)));
        // Each token is read into the same buffer: keep the first.
        const char* word = tokens.next();
        std::string first = word ? word : "";
        const char* second = tokens.next();
        if (second && LineTokens::sameNoCase(first.c_str(), "hidden"))
            hidden = LineTokens::sameNoCase(second, "yes");
    }
}

void WorldDef::rebuildEnumerations(bool withParties) {
    if (withParties)
        partyTable.clear();
    // PartyTable::filling names the table that is filled while the enumerations are rebuilt.
    // Putting back the former value, instead of null, lets this run inside another table's
    // filling.
    PartyTable* kept = PartyTable::filling;
    PartyTable::filling = &partyTable;
    // Without the parties the count stops one short of the list's end, and only effect
    // definitions, weapons and modifiers are rebuilt.
    Type::initEnumerations(true, withParties ? NUM_WORLD_TYPES : NUM_WORLD_TYPES - 1, WORLD_TYPES);
    PartyTable::filling = kept;
}

// Writes def.txt only; factions and parties are not saved here. The folder must exist before the
// file can be opened, so it is created when missing.
bool WorldDef::save(const char* name) const {
    if (!FileServer::isSafeFileName(name))
        return false;
    std::string folder = std::string("../worlds/") + name;
    if (!FileServer::instance().filePathExists(folder.c_str()))
        ISystem::createDirectory(folder.c_str());
    File file;
    if (!file.open((folder + "/def.txt").c_str(), File::WRITE, File::TEXT))
        return false;
    // The description may be longer than an ordinary line, so the buffer has room for both.
    char line[File::LINE_SIZE + DESCRIPTION_SIZE];
    auto put = [&](void (*save)(char*, int, const char*, const char*, const char*), const char* key,
                   const char* value) {
        save(line, int(sizeof line), key, value, nullptr);
        file.putLine(line);
    };
    saveInt(line, "version", version, nullptr);
    file.putLine(line);
    saveInt(line, "freeId", freeId, nullptr);
    file.putLine(line);
    put(saveString, "music", music);
    put(saveString, "background", background);
    put(saveString, "title", title);
    put(saveString, "author", author);
    put(saveString, "description", description);
    saveInt(line, "numSlots", numSlots, nullptr);
    file.putLine(line);
    file.putLine("");
    saveInt(line, "numStartPositions", numStartPositions, nullptr);
    file.putLine(line);
    file.putLine("");
    for (int i = 0; i < numStartPositions; ++i) {
        const StartPosition& s = startPositions[i];
        char orientation[Quaternion::STRING_SIZE];
        s.orientation.toString(orientation);
        // The order matches what readStartPositions takes: word, index, three coordinates,
        // orientation, blood, set. Coordinates are rounded to two decimals, so 12.3456 comes back
        // as 12.35.
        file.printf("startPos   %d  %.2f %.2f %.2f   %s   %d %s\n", s.index, double(s.position[0]),
                    double(s.position[1]), double(s.position[2]), orientation, s.bloodAmount,
                    s.substituteSet);
    }
    file.putLine("");
    saveBool(line, "hidden", hidden, nullptr);
    file.putLine(line);
    return true;
}

void WorldDef::initDefault(const char* newTitle) {
    loaded = true;
    version = 0;
    freeId = 1000;
    music[0] = background[0] = 0;
    std::snprintf(title, sizeof title, "%s", newTitle ? newTitle : "");
    std::snprintf(author, sizeof author, "%s", "Nobody");
    description[0] = 0;
    numStartPositions = 0;
    partyTable.clear();
    hidden = false;
    // The party table was emptied above and a new world has no parties to read, so the party type
    // is left out.
    rebuildEnumerations(false);
    // Only the common factions apply, and the null world name marks them as not local.
    numFactions = 0;
    readFactions("../data/factions", nullptr);
    preview = ITextureManager::manager ? ITextureManager::manager->load(UNKNOWN_PREVIEW, true, true)
                                       : ResourceHandle<ITexture>();
    numSlots = 0;
}

void WorldDef::readFactions(const char* folder, const char* worldName) {
    std::vector<FileEntry> entries;
    FileServer::instance().listDir(folder, entries);
    // By name, so that every machine of a match numbers the factions alike
    // (a disk lists its folders in no fixed order).
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileEntry& a, const FileEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const FileEntry& e : entries) {
        // Once the table is full the remaining folders are left unread; with the names sorted,
        // these are the last ones by name.
        if (numFactions >= MAX_FACTIONS)
            return;
        // Passes over plain files, version control folders, names unfit for a path and names
        // already in the table. The last test ignores case, so "Red" and "red" count as one
        // faction.
        if (!e.isFolder() || LineTokens::sameNoCase(e.name, "cvs") ||
            LineTokens::sameNoCase(e.name, ".svn") || !FileServer::isSafeFileName(e.name) ||
            getFactionIndex(e.name) >= 0)
            continue;
        std::string path = std::string(folder) + "/" + e.name + "/starting_resources.txt";
        // Reads straight into the first free element. A folder that fails is not counted, so the
        // next one overwrites whatever was left in it.
        Faction& f = factions[numFactions];
        if (!readFaction(path.c_str(), f))
            continue;
        std::snprintf(f.name, sizeof f.name, "%s", e.name);
        f.local = worldName != nullptr;
        ++numFactions;
    }
}

bool WorldDef::readFaction(const char* path, Faction& f) {
    File file;
    if (!file.open(path, File::READ, File::TEXT))
        return false;
    // The order is that of the file: blood, maintenance limit, gene pool, blueprints. The first
    // part that fails ends the reading.
    return wordAndInt(file, f.initialBloodAmount, 0, Party::MAX_BLOOD) &&
           wordAndInt(file, f.startMaintenanceLimit, 0, Party::MAX_MAINTENANCE) &&
           readGeneList(file, f.initialGenePool) && readGeneList(file, f.initialGeneBlueprints);
}

const char* WorldDef::getFactionName(int index) const {
    // -1 stands for a random choice; other indices outside the table give an empty name.
    if (index == -1)
        return "random";
    return index >= 0 && index < numFactions ? factions[index].name : "";
}

int WorldDef::getFactionIndex(const char* name) const {
    for (int i = 0; i < numFactions; ++i)
        if (LineTokens::sameNoCase(factions[i].name, name))
            return i;
    // An unknown name gives -1, which getFactionName would show as "random", so a caller must test
    // the result before using it as an index.
    return -1;
}

bool WorldDef::isFactionLocal(int index) const {
    return index >= 0 && index < numFactions && factions[index].local;
}

int WorldDef::getInitialBloodAmount(int index) const {
    return index >= 0 && index < numFactions ? factions[index].initialBloodAmount : 0;
}

int WorldDef::getStartMaintenanceLimit(int index) const {
    return index >= 0 && index < numFactions ? factions[index].startMaintenanceLimit : 0;
}

const DNA* WorldDef::getInitialGenePool(int index) const {
    // Points into the faction table itself: a later load with the FACTIONS bit, or initDefault,
    // may replace the genes behind it. An index outside the table gives null.
    return index >= 0 && index < numFactions ? &factions[index].initialGenePool : nullptr;
}

const DNA* WorldDef::getInitialGeneBlueprints(int index) const {
    return index >= 0 && index < numFactions ? &factions[index].initialGeneBlueprints : nullptr;
}

Party* WorldDef::getSlotParty(int slot) {
    // numSlots limits the slots in use and MAX_SLOTS the array behind them; both are tested before
    // the array is read.
    if (slot < 0 || slot >= numSlots || slot >= MAX_SLOTS)
        return nullptr;
    int index = slotParties[slot];
    // The stored index is tested as well, so an empty slot (-1) gives null and never reaches the
    // party array.
    return index >= 0 && index < MAX_PARTIES ? &parties[index] : nullptr;
}
