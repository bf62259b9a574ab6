#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the hardware address of every network adapter, in the system's
// order, as upper-case byte pairs joined by '-' ("00-0C-29-3A-5B-7D"; an
// adapter without an address gives ""). False when there is no adapter or
// the list cannot be read. The game mixes these into session identifiers.
bool GetMACaddress(std::vector<std::string>& out);

// One address in that form.
std::string formatMACaddress(const uint8_t* bytes, int length);
