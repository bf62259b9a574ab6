/*
 * Wraps OpenSSL's digest, HMAC and base 64 calls with std::string results; the two digests come
 * out as raw bytes, not hex, and base64 makes such bytes printable.
 */
#include "platform/Digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace platform {

std::string md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string hmacSha1(const std::string& key, const uint8_t* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), int(key.size()), data, size, digest, &length))
        return std::string();
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string base64(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus the zero EVP_EncodeBlock
    // appends: 20 bytes need 28 + 1, cut back to 28 below.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

} // namespace platform
