/*
 * Turns the adapter addresses the platform reports into hex text.
 */
#include "framework/GetMACaddress.h"

#include "platform/NetworkAdapters.h"

#include <cstdio>

std::string formatMACaddress(const uint8_t* bytes, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        char pair[4];
        snprintf(pair, sizeof pair, "%02X-", bytes[i]);
        out += pair;
    }
    // Each byte left a trailing dash, so the last one goes; pop_back on an empty string would be
    // undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

bool GetMACaddress(std::vector<std::string>& out) {
    std::vector<std::vector<uint8_t>> addresses;
    // On failure out keeps what it held.
    if (!platform::getAdapterAddresses(addresses))
        return false;
    for (const std::vector<uint8_t>& a : addresses)
        out.push_back(formatMACaddress(a.data(), (int)a.size()));
    return true;
}
