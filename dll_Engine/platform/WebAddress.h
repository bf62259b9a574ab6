#pragma once

#include <cstddef>

// Opening web addresses in the user's browser.
namespace platform {

// The longest address that is opened.
constexpr size_t MAX_WEB_ADDRESS = 2048;

// Whether the text is a web address that may be handed to the browser:
// "http://" or "https://" (the scheme in any case), a host of letters,
// digits, "-" and "." (not starting with "-" or "."), an optional ":port",
// then nothing or a path, query or fragment made of the characters an
// address may hold (no blanks, control characters, quotes or bytes above
// 126), at most MAX_WEB_ADDRESS bytes. No user name before the host.
bool isWebAddress(const char* address);

// Opens a web address: "xdg-open" with the address as its only argument,
// started through startProcess (no shell, nothing interpreted). Refuses
// anything isWebAddress refuses. True when the opener was started.
bool openWebAddress(const char* address);

// Replaces the start of the opener (tests record the argument vector here
// instead of starting a browser); null restores startProcess. Returns the
// function installed before.
using ProcessStarter = bool (*)(const char* const* argv);
ProcessStarter setWebAddressStarter(ProcessStarter starter);

} // namespace platform
