// A discovery filter text: any text parses or not, a refused one matches
// nothing; the first line is the filter, the rest "key=value" lines of a
// game to match.
#include "FuzzSupport.h"
#include "net/OnlineService.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string filterText, line;
    std::getline(in, filterText);
    std::map<std::string, std::string> game;
    while (std::getline(in, line))
        if (line.find('=') != std::string::npos)
            game[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    GameFilter f;
    const bool parsed = f.parse(filterText);
    fuzz::check(parsed || !f.matches(game), "a refused filter matches nothing");
    return 0;
}
