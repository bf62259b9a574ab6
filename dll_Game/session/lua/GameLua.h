#pragma once

#include "platform/lua40.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class EventData;
class Game;
class LuaScript;
class WorldDef;

// The game's own Lua functions and constants: what the menu, lobby and
// match screens call. Registered after the engine's and before the in-game
// interface's; registering again overwrites the globals.
namespace gamelua {

void registerGameLua(LuaScript& script, Game* game);

// A table of functions to set as globals.
struct Function {
    const char* name;
    lua_CFunction func;
};
void registerFunction(LuaScript& script, const Function& f);
template <std::size_t N> void registerAll(LuaScript& script, const Function (&functions)[N]) {
    for (const Function& f : functions)
        registerFunction(script, f);
}
// The game the functions work on, null before registration.
Game* game();

// The one tree a function builds its table result in, emptied; pushTree
// pushes it as a new Lua table and empties it again.
EventData& freshTree();
void pushTree(lua_State* L, EventData& tree);

// The tokens of a text: the runs of characters that are not separators (no
// empty ones), at most MAX_TOKENS, each cut to MAX_TOKEN_LENGTH - 1.
enum { MAX_TOKENS = 256, MAX_TOKEN_LENGTH = 256 };
std::vector<std::string> splitTokens(const char* text, const char* separators);

// One world definition per name for the whole process, loaded once with
// factions and enumerations; a failed load stays (not loaded) and is never
// retried. Names the file server's rule refuses are never looked up.
struct WorldRef {
    std::string name;
    WorldDef* def = nullptr;
    int serial = 0;
};
bool lookupWorld(const char* name, WorldRef& out);
// The lookups so far (the serial of the last one).
int worldSerial();
// Forgets the cache (tests only: the definitions belong to the process).
void clearWorldCache();

// A save folder's "game_launch_params.txt": the world name and version.
// The world stays empty and the version -1 when their keys are missing.
struct SaveWorld {
    std::string world;
    long version = -1;
};
SaveWorld readSaveWorld(const char* text);

// The lists and tables of worlds and saves.
int mFillSinglePlayerWorldTable(lua_State* L);
int mFillMultiPlayerWorldTable(lua_State* L);
int mFillSavegameTable(lua_State* L);
int mGetWorldInfo(lua_State* L);
// The found games whose worlds are installed, as world entries.
int mGetListOfGames(lua_State* L);
// Sets the 55 numeric globals.
void registerConstants(LuaScript& script);
// The match functions (announcements, camera, groups, genes).
void registerMatchFunctions(LuaScript& script);
// The online service's account, profile, patch and download functions.
void registerOnlineServiceFunctions(LuaScript& script);
// mInetGetRankingTable and mFakeGameStats.
void registerRankingFunctions(LuaScript& script);
// The ranking page's rows: lines of more than 7 ";" fields (empty fields
// vanish), the first 8 kept: pid, rating, wins, losses, score, level,
// image, nick.
using RankingRow = std::array<std::string, 8>;
std::vector<RankingRow> readRankingPage(const char* text);
// Forgets the last activated group and its tick (a new play, tests).
void resetSelectionTiming();

} // namespace gamelua
