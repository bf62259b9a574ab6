/*
 * Checks that a text is a plain http or https address and hands it to xdg-open. The check walks
 * once from the scheme through host, port and the rest, and openWebAddress starts nothing unless
 * it passes.
 */
#include "platform/WebAddress.h"

#include "platform/Process.h"

#include <cstring>
#include <strings.h>

namespace platform {

namespace {

ProcessStarter gStarter = nullptr;

bool isHostChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Unreserved, reserved and "%" of an address; no quotes, blanks, "<", ">",
// "\\", "^", "`", "{", "|", "}".
bool isAddressChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero of the list, so c != 0 is needed to refuse it.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

} // namespace

bool isWebAddress(const char* address) {
    if (!address)
        return false;
    const size_t length = std::strlen(address);
    if (length > MAX_WEB_ADDRESS)
        return false;
    const char* p = nullptr;
    if (strncasecmp(address, "http://", 7) == 0)
        p = address + 7;
    else if (strncasecmp(address, "https://", 8) == 0)
        p = address + 8;
    else
        return false;
    const char* host = p;
    while (isHostChar((unsigned char)*p))
        ++p;
    if (p == host || *host == '-' || *host == '.')
        return false;
    // At least one and at most five digits must follow the colon.
    if (*p == ':') {
        const char* port = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == port || p - port > 5)
            return false;
    }
    if (*p && *p != '/' && *p != '?' && *p != '#')
        return false;
    for (; *p; ++p)
        if (!isAddressChar((unsigned char)*p))
            return false;
    return true;
}

bool openWebAddress(const char* address) {
    if (!isWebAddress(address))
        return false;
    const char* argv[] = {"xdg-open", address, nullptr};
    return gStarter ? gStarter(argv) : startProcess(argv);
}

// The returned function lets a caller put the previous starter back.
ProcessStarter setWebAddressStarter(ProcessStarter starter) {
    ProcessStarter old = gStarter;
    gStarter = starter;
    return old;
}

} // namespace platform
