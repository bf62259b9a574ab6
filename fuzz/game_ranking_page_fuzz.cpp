// The ranking page as mInetGetRankingTable reads it: any text (cut to the
// game's 10,239 bytes) gives rows of eight non-empty fields, each within
// the splitter's bounds.
#include "FuzzSupport.h"

#include "session/lua/GameLua.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size < 10239 ? size : 10239);
    text = text.c_str();
    const auto rows = gamelua::readRankingPage(text.c_str());
    fuzz::check(rows.size() <= gamelua::MAX_TOKENS, "at most 256 rows");
    for (const auto& row : rows)
        for (const std::string& field : row) {
            fuzz::check(!field.empty(), "no empty field");
            fuzz::check(field.size() < gamelua::MAX_TOKEN_LENGTH, "a field within the splitter's bound");
            fuzz::check(field.find_first_of(";\r\n") == std::string::npos, "no separator inside a field");
        }
    return 0;
}
