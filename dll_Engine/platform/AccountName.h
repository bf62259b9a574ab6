#pragma once

#include <openssl/evp.h>

#include <cctype>
#include <string>

// The online service's account name of an e-mail address: the first 32 hex
// digits of SHA-256 of the lower-cased address. Deterministic, free of the
// address itself and of anything that would need escaping in an XMPP
// address. Header-only: the service's component uses it too.
namespace platform {

inline std::string accountNode(const std::string& email) {
    std::string lower;
    for (unsigned char c : email)
        lower += char(std::tolower(c));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(lower.data(), lower.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < 16 && i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace platform
