// A stored-data text ("\key\value..." with ^b and ^e): what reads writes
// back and reads again the same.
#include "FuzzSupport.h"
#include "net/GameSPY.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<std::string, std::string> first;
    if (!GameSPY::parseReport(reinterpret_cast<const char*>(data), size, first))
        return 0;
    std::string text;
    for (const auto& kv : first)
        GameSPY::pushKeyVal(text, kv.first.c_str(), kv.second.c_str());
    std::map<std::string, std::string> second;
    fuzz::check(GameSPY::parseReport(text.data(), text.size(), second), "written text reads");
    fuzz::check(second == first, "read back the same");
    return 0;
}
