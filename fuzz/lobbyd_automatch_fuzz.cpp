// vextral-lobbyd's automatic-matching arguments: any text as a host's
// address and as a size; what is taken is a numeric address with a port
// and a size within the queue's bounds.
#include "AutoMatch.h"
#include "FuzzSupport.h"
#include "Request.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (lobbyd::isHostAddress(text)) {
        unsigned a, b, c, d, port;
        fuzz::check(std::sscanf(text.c_str(), "%u.%u.%u.%u:%u", &a, &b, &c, &d, &port) == 5,
                    "an address of four numbers and a port");
        fuzz::check(a < 256 && b < 256 && c < 256 && d < 256 && port > 0 && port < 65536, "in range");
    }
    lobbyd::Request r;
    r.args["max"] = text;
    long long n = 0;
    if (lobbyd::numberArg(r, "max", lobbyd::AutoMatch::MIN_PLAYERS, lobbyd::AutoMatch::MAX_PLAYERS, n))
        fuzz::check(n >= 2 && n <= 16, "a size within the queue's bounds");
    return 0;
}
