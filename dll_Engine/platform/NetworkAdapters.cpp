/*
 * Walks the system's interface list and appends the link-layer address of each adapter other than
 * loopback to the caller's list.
 */
#include "platform/NetworkAdapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

bool getAdapterAddresses(std::vector<std::vector<uint8_t>>& out) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool any = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const sockaddr_ll* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // The reported length can exceed the field, as with InfiniBand's 20-byte addresses, so the
        // copy is cut to fit.
        int n = ll->sll_halen;
        if (n > (int)sizeof ll->sll_addr)
            n = (int)sizeof ll->sll_addr;
        out.emplace_back(ll->sll_addr, ll->sll_addr + n);
        any = true;
    }
    freeifaddrs(list);
    return any;
}

} // namespace platform
