#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The digests the relay's credentials are made of (long-term TURN
// credentials: an MD5 key and SHA-1 message integrity, a password in
// base 64). The service's component builds this file too.
namespace platform {

std::string md5(const std::string& text);
std::string hmacSha1(const std::string& key, const uint8_t* data, size_t size);
std::string base64(const std::string& bytes);

} // namespace platform
