// A joiner's cookie as the service relays it to a host: "key=value" lines
// of the message's attributes. What reads has a cookie that is the text's
// number and at least one address with a port.
#include "FuzzSupport.h"
#include "net/GameSPYInternal.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::map<std::string, std::string> attrs;
    std::string line;
    while (std::getline(in, line))
        if (line.find('=') != std::string::npos)
            attrs[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    int32_t cookie = 0;
    std::vector<std::pair<uint32_t, uint16_t>> targets;
    if (GameSPY::Internal::readCookieOffer(attrs, cookie, targets)) {
        fuzz::check(std::strtoll(attrs["cookie"].c_str(), nullptr, 10) == cookie,
                    "the cookie is the text's number");
        fuzz::check(!targets.empty() && targets.size() <= 2, "one or two addresses");
        for (const auto& t : targets)
            fuzz::check(t.second != 0, "every address has a port");
    }
    return 0;
}
