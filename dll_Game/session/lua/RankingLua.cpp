// The ranking page and the one-off test snapshot, for the menus.
#include "lua/EventReactor.h"
#include "net/GameSPY.h"
#include "net/OnlineService.h"
#include "session/Game.h"
#include "session/lua/GameLua.h"

#include <algorithm>
#include <vector>

namespace gamelua {

// Fetches the ranking page into a fixed buffer, cuts it into lines and then into
// semicolon-separated fields, and gives the calling script a table of rows keyed by column name.
// The parser keeps the first eight fields of a line and drops a line with fewer, so the column
// loop can index a row without a check. A failed fetch returns nothing to Lua, while a page
// without a usable line returns an empty table.
std::vector<RankingRow> readRankingPage(const char* text) {
    std::vector<RankingRow> rows;
    for (const std::string& line : splitTokens(text, "\r\n")) {
        const std::vector<std::string> fields = splitTokens(line.c_str(), ";");
        if (fields.size() <= 7)
            continue;
        RankingRow row;
        std::copy(fields.begin(), fields.begin() + 8, row.begin());
        rows.push_back(row);
    }
    return rows;
}

namespace {

int mFakeGameStats(lua_State*) {
    if (Game* g = game())
        g->fakeGameStats();
    return 0;
}

int mInetGetRankingTable(lua_State* L) {
    Game* g = game();
    GameSPY* spy = g && g->gameSpy ? g->gameSpy : GameSPY::noBackend();
    enum { PAGE = 10240 };
    std::vector<char> buffer(PAGE);
    int size = PAGE;
    const std::string address = ServiceSettings::fromConfiguration().rankingPage();
    if (spy->getURLToBuffer(address.c_str(), buffer.data(), &size) != IRES_OK)
        return 0;
    // One byte is held back for the terminator: a size of 10240 becomes 10239 and a negative one
    // becomes 0, so the write below stays inside the buffer.
    size = std::max(0, std::min(size, PAGE - 1));
    buffer[size_t(size)] = 0;
    static const char* const KEYS[] = {"PID", "RATING", "WINS", "LOSSES", "SCORE", "LEVEL", "IMAGE", "NICK"};
    EventData& tree = freshTree().asTable();
    int n = 0;
    for (const RankingRow& row : readRankingPage(buffer.data())) {
        EventData& e = tree[++n];
        for (int k = 0; k < 8; ++k)
            e[KEYS[k]] = row[size_t(k)].c_str();
    }
    pushTree(L, tree);
    return 1;
}

const Function FUNCTIONS[] = {
    {"mFakeGameStats", mFakeGameStats},
    {"mInetGetRankingTable", mInetGetRankingTable},
};

} // namespace

void registerRankingFunctions(LuaScript& script) {
    registerAll(script, FUNCTIONS);
}

} // namespace gamelua
