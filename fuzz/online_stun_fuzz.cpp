// A datagram as the router, the STUN client and the NAT negotiation read it: what passes the
// router's test reads, its attributes inside the message; what reads
// writes back as a response that reads the same.
#include "FuzzSupport.h"
#include "net/OnlineServiceStun.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stun::Message m;
    const bool read = stun::read(data, size, m);
    fuzz::check(!read || stun::isStun(data, size), "only a STUN datagram reads");
    if (read && m.hasMapped) {
        const std::vector<uint8_t> back =
            stun::bindingResponse(m.transaction, m.mapped, m.hasOther ? &m.other : nullptr);
        stun::Message again;
        fuzz::check(stun::read(back.data(), back.size(), again) && again.mapped == m.mapped,
                    "a written response reads back");
    }
    // As a punch datagram: only the exact size with the prefix reads, and
    // what reads writes back the same.
    int kind = 0;
    int32_t cookie = 0;
    if (punch::read(data, size, kind, cookie)) {
        const std::vector<uint8_t> back = punch::make(kind, cookie);
        fuzz::check(size == punch::SIZE && std::equal(back.begin(), back.end(), data), "a punch writes back");
    }
    return 0;
}
