#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The hardware addresses of the network adapters (getifaddrs, AF_PACKET), in
// the system's order, loopback left out; an adapter without an address gives
// an empty entry. False when there is no adapter or the list cannot be read.
bool getAdapterAddresses(std::vector<std::vector<uint8_t>>& out);

} // namespace platform
