// Report texts as other machines send them: what parses is written again
// with the escapes and parses to the same pairs.
#include "net/GameSPY.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<std::string, std::string> pairs;
    if (!GameSPY::parseReport(reinterpret_cast<const char*>(data), size, pairs))
        return 0;
    std::string text;
    for (const auto& p : pairs)
        GameSPY::pushKeyVal(text, p.first.c_str(), p.second.c_str());
    std::map<std::string, std::string> again;
    // Texts holding zero bytes are refused, so every key and value is whole.
    if (!GameSPY::parseReport(text.data(), text.size(), again) || again != pairs) {
        std::fprintf(stderr, "report text: written pairs do not read back\n");
        std::abort();
    }
    return 0;
}
