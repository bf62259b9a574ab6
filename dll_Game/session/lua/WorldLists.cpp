// The world cache, the world entry and the lists of worlds and saves.
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "foundation/TextScrambler.h"
#include "flow/GameServerInfo.h"
#include "flow/PlayerProfile.h"
#include "lua/LuaArgs.h"
#include "lua/EventData.h"
#include "lua/LuaScript.h"
#include "platform/FileEntry.h"
#include "session/Game.h"
#include "core/GameState.h"
#include "core/WorldDef.h"
#include "session/lua/GameLua.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace gamelua {

namespace {

// The definitions live until the process ends: every list and found game
// shares them.
std::map<std::string, std::unique_ptr<WorldDef>>& cache() {
    // The map is reached through a pointer that is not deleted, so no static destructor frees the
    // definitions at exit.
    static auto* worlds = new std::map<std::string, std::unique_ptr<WorldDef>>;
    return *worlds;
}
// Counts successful lookups, not distinct worlds: a cached world raises it too.
int serialCounter = 0;

// Fills in the fields the lists share, with values that suit a local world. The save and server
// lists call this first and then overwrite some of them, so their own assignments must come after
// it.
void fillEntry(EventData& entry, const WorldRef& ref) {
    const WorldDef& def = *ref.def;
    entry["WORLDNAME"] = ref.name.c_str();
    entry["WORLDVERSION"] = (int)def.version;
    entry["PREVIEW"] = def.background;
    entry["TITLE"] = def.title;
    entry["DESCRIPTION"] = def.description;
    entry["NUMSLOTS"] = (int)def.numSlots;
    entry["HIDDEN"] = def.hidden ? 1 : 0;
    entry["SESSIONNAME"] = "<local>";
    entry["ADDRESS"] = "localhost";
    entry["KEY"] = ref.name.c_str();
    entry["STATE"] = 0;
    entry["PASSWORD"] = 0;
    Game* g = game();
    entry["VERSION"] = g ? g->getBuildNumber() : "";
    entry["_SEQUENCE"] = ref.serial;
    EventData& factions = entry["FACTIONS"].asTable();
    // Shifts to Lua's counting: faction 0 is stored under key 1. mGetWorldInfo keeps the
    // zero-based index instead.
    for (int i = 0; i < def.getNumFactions(); ++i)
        factions[i + 1] = def.getFactionName(i);
}

// The hidden worlds this player has unlocked.
std::vector<std::string> unlockedWorlds() {
    std::vector<std::string> names;
    Game* g = game();
    PlayerProfile* profile = g ? g->getLocalProfile() : nullptr;
    if (!profile)
        return names;
    std::string list;
    // Once decrypted, the value is a list such as "a;b", which unlocks the worlds a and b.
    ezDecrypt(profile->getString("show_worlds"), list);
    return splitTokens(list.c_str(), ";");
}

// Serves both world menus; the flag only turns the slot test round.
int fillWorldList(lua_State* L, bool multiplayer) {
    EventData& tree = freshTree().asTable();
    std::vector<FileEntry> entries;
    FileServer::instance().listDir("../worlds", entries);
    const std::vector<std::string> unlocked = unlockedWorlds();
    int n = 0;
    for (const FileEntry& e : entries) {
        if (e.name[0] == '_')
            continue;
        WorldRef ref;
        if (!lookupWorld(e.name, ref) || !ref.def->loaded)
            continue;
        // The two lists do not overlap: a world with 1 slot appears only in the single-player
        // list, one with 2 only in the multiplayer list.
        if (multiplayer ? ref.def->numSlots <= 1 : ref.def->numSlots > 1)
            continue;
        if (ref.def->hidden) {
            bool open = false;
            for (const std::string& u : unlocked)
                open = open || LineTokens::sameNoCase(u.c_str(), e.name);
            if (!open)
                continue;
        }
        // The index rises only for an accepted world, so skipped folders leave no gaps in the
        // table.
        fillEntry(tree[++n], ref);
    }
    pushTree(L, tree);
    return 1;
}

} // namespace

// Hands out the one tree all the lists share, emptied first. A second call wipes what an earlier
// caller was still building, so push one tree before starting the next.
EventData& freshTree() {
    // A Lua memory error while filling unwinds past the caller: the tree
    // being built is kept here and cleared on the next call.
    static EventData* tree = new EventData;
    *tree = EventData();
    return *tree;
}

void pushTree(lua_State* L, EventData& tree) {
    LuaScript script(L);
    tree.FillTable(script.NewTable());
    // Releases the contents early on the normal path; if filling the Lua table unwinds, this is
    // skipped and freshTree clears them later.
    tree = EventData();
}

// Treats the separators as a set of characters and a run of them as one, so "a;;b" split at ";"
// gives a and b, with no empty token between. Null text gives an empty list.
std::vector<std::string> splitTokens(const char* text, const char* separators) {
    std::vector<std::string> tokens;
    const char* p = text ? text : "";
    while (*p && tokens.size() < MAX_TOKENS) {
        p += std::strspn(p, separators);
        size_t len = std::strcspn(p, separators);
        // Only separators were left at the end of the text.
        if (len == 0)
            break;
        // An overlong token is cut, but the step below still passes its full length, so the rest
        // does not turn up as another token.
        tokens.emplace_back(p, len < MAX_TOKEN_LENGTH ? len : MAX_TOKEN_LENGTH - 1);
        p += len;
    }
    return tokens;
}

// True means only that the name was acceptable; callers must still test def->loaded. The cache
// owns the definition, and out.def borrows it.
bool lookupWorld(const char* name, WorldRef& out) {
    if (!name || !FileServer::isSafeFileName(name))
        return false;
    auto& worlds = cache();
    auto it = worlds.find(name);
    if (it == worlds.end()) {
        auto def = std::make_unique<WorldDef>();
        def->load(name, WorldDef::FACTIONS | WorldDef::ENUMERATIONS, false);
        // Stored whatever the load gave, so a world that failed to load is not read again until
        // the cache is cleared.
        it = worlds.emplace(name, std::move(def)).first;
    }
    out.name = name;
    out.def = it->second.get();
    out.serial = ++serialCounter;
    return true;
}

int worldSerial() {
    return serialCounter;
}

// Destroys the definitions, so no WorldRef obtained earlier may be used afterwards. The next
// lookup gets serial 1.
void clearWorldCache() {
    cache().clear();
    serialCounter = 0;
}

// Picks the world's name and version out of launch parameters. A line such as gWorldName
// "crossing" gives the key gWorldName and the value crossing; keys match in any case, and a
// repeated key takes its last value.
SaveWorld readSaveWorld(const char* text) {
    SaveWorld out;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = std::strchr(p, '\n');
        std::string line(p, end ? (size_t)(end - p) : std::strlen(p));
        // Without a final newline this lands on the terminator, which ends the loop.
        p = end ? end + 1 : p + line.size();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        std::string key = line.substr(0, blank);
        size_t from = blank + 1;
        // The cast matters: isspace is undefined for a negative char other than EOF.
        while (from < line.size() && (std::isspace((unsigned char)line[from]) || line[from] == '"'))
            ++from;
        std::string value = line.substr(from);
        size_t quote = value.find('"');
        if (quote != std::string::npos)
            value.erase(quote);
        if (LineTokens::sameNoCase(key.c_str(), "gWorldName"))
            out.world = value;
        else if (LineTokens::sameNoCase(key.c_str(), "worldVersion"))
            out.version = std::strtol(value.c_str(), nullptr, 10);
    }
    return out;
}

int mFillSinglePlayerWorldTable(lua_State* L) {
    return fillWorldList(L, false);
}

int mFillMultiPlayerWorldTable(lua_State* L) {
    return fillWorldList(L, true);
}

int mFillSavegameTable(lua_State* L) {
    Game* g = game();
    PlayerProfile* profile = g ? g->getLocalProfile() : nullptr;
    // Without a profile the saves are looked for in folder 0.
    const unsigned id = profile ? profile->getId() : 0u;
    char folder[64];
    std::snprintf(folder, sizeof folder, "../save/%u", id);
    std::vector<FileEntry> entries;
    FileServer::instance().listDir(folder, entries);
    EventData& tree = freshTree().asTable();
    int n = 0;
    for (const FileEntry& e : entries) {
        if (!e.isFolder())
            continue;
        std::string name(e.name, strnlen(e.name, 1023));
        if (!FileServer::isSafeFileName(name.c_str()))
            continue;
        static const char AUTOSAVE[] = "autosave_";
        // sizeof counts the terminator, hence the 1 taken off. The folder "autosave_crossing@1200"
        // leaves "crossing@1200", which gives the session name crossing and the save time 1200.
        const bool autosave = LineTokens::sameNoCase(name.substr(0, sizeof AUTOSAVE - 1).c_str(), AUTOSAVE);
        const std::string rest = autosave ? name.substr(sizeof AUTOSAVE - 1) : name;
        const size_t at = rest.find('@');
        if (at == std::string::npos)
            continue;
        const std::string params = std::string(folder) + "/" + name + "/game_launch_params.txt";
        File file;
        if (!file.open(params.c_str(), File::READ, File::TEXT))
            continue;
        std::string text;
        while (const char* line = file.getLine(false)) {
            text += line;
            // Keeps the lines apart for readSaveWorld; a doubled newline would only add an empty
            // line, which it skips.
            text += '\n';
        }
        file.close();
        const SaveWorld save = readSaveWorld(text.c_str());
        WorldRef ref;
        // The order counts: lookupWorld must set ref before its definition is read. A save whose
        // version differs from the installed world's is left out.
        if (save.world.empty() || !lookupWorld(save.world.c_str(), ref) || !ref.def->loaded ||
            save.version != ref.def->version)
            continue;
        EventData& entry = tree[++n];
        fillEntry(entry, ref);
        entry["AUTOSAVE"] = autosave ? 1 : 0;
        entry["SAVETIME"] = rest.substr(at + 1).c_str();
        entry["SESSIONNAME"] = rest.substr(0, at).c_str();
        entry["SAVEFOLDER"] = name.c_str();
        // Replaces the world's name, which several saves may share, with the folder name, which
        // tells them apart.
        entry["KEY"] = name.c_str();
        const std::string preview = std::string(folder) + "/" + name + "/preview.jpg";
        // Set only when the picture exists, so scripts must expect the field to be nil.
        if (FileServer::instance().filePathExists(preview.c_str()))
            entry["SAVEPREVIEW"] = preview.c_str();
    }
    pushTree(L, tree);
    return 1;
}

int mGetListOfGames(lua_State* L) {
    if (lua_gettop(L) != 1)
        luaargs::raise(L, "mGetListOfGames: invalid argument count; expected: skipClosed");
    Game* g = game();
    std::list<GameFlow::GameServerInfo> found;
    if (!g || !g->getListOfGameServers(found))
        return 0;
    // Any value but nil turns the filter on, 0 included.
    const bool skipClosed = !lua_isnil(L, 1);
    // Only installed worlds are looked up: the names are any machine's word,
    // and the world cache keeps every name it was asked for.
    std::vector<FileEntry> installed;
    FileServer::instance().listDir("../worlds", installed);
    EventData& tree = freshTree().asTable();
    int n = 0;
    for (const GameFlow::GameServerInfo& info : found) {
        if (skipClosed && info.gameMode != GameFlow::GameServerInfo::OPEN_WAITING)
            continue;
        const FileEntry* folder = nullptr;
        // The host's spelling may differ in case, but the cache's keys are case-sensitive, so the
        // lookup below uses the local folder's name.
        for (const FileEntry& e : installed)
            if (e.name[0] != '_' && LineTokens::sameNoCase(e.name, info.mapName))
                folder = &e;
        WorldRef ref;
        if (!folder || !lookupWorld(folder->name, ref) || !ref.def->loaded)
            continue;
        EventData& entry = tree[++n];
        fillEntry(entry, ref);
        entry["SESSIONNAME"] = info.hostName;
        entry["ADDRESS"] = info.publicAddress;
        entry["STATE"] = info.gameMode;
        entry["PASSWORD"] = info.passwordRequired ? 1 : 0;
        entry["VERSION"] = info.gameVersion;
        entry["KEY"] = info.addressKey;
        entry["NUMPLAYERS"] = info.numPlayers;
        entry["MAXPLAYERS"] = info.maxPlayers;
        // WORLDVERSION still holds the installed world's version, so a script can compare the two.
        entry["PEERWORLDVERSION"] = info.mapVersion;
    }
    pushTree(L, tree);
    return 1;
}

int mGetWorldInfo(lua_State* L) {
    Game* g = game();
    GameState* state = GameState::current();
    const WorldDef* def = state ? state->worldDef : nullptr;
    EventData& tree = freshTree();
    const int players = g ? g->GetWorldMaxPlayers() : 0;
    tree["MAXPLAYERS"] = players;
    tree["MAXTEAMS"] = players;
    const int numFactions = def ? def->getNumFactions() : 0;
    tree["NUMFACTIONS"] = numFactions;
    EventData& factions = tree["FACTIONS"];
    // Real factions count from 0 here, which leaves -1 free for the random choice.
    factions[-1] = "random";
    for (int i = 0; i < numFactions; ++i)
        factions[i] = def->getFactionName(i);
    // The clamp keeps the loop within MAX_COLORS. A missing state gives 0, so the loop body never
    // touches the null pointer.
    const int numColors = state ? std::max(0, std::min<int>(state->numColors, GameState::MAX_COLORS)) : 0;
    tree["NUMCOLORS"] = numColors;
    EventData& colors = tree["COLORS"].asTable();
    for (int i = 0; i < numColors; ++i) {
        EventData& c = colors[i];
        c["NAME"] = state->colorNames[i];
        EventData& rgba = c["RGBA"];
        // Colours are keyed from 0 but their channels from 1: red, green and blue go to 1 to 3,
        // and a constant alpha of 1 to 4.
        for (int k = 0; k < 3; ++k)
            rgba[k + 1] = (double)state->colors[i][k];
        rgba[4] = 1;
    }
    pushTree(L, tree);
    return 1;
}

} // namespace gamelua
