// The relay server's credentials as the service answers them: "key=value"
// lines of the answer's attributes. What reads is the text's address and
// port, and names and passwords within their bounds.
#include "FuzzSupport.h"
#include "net/GameSPYInternal.h"
#include "platform/NetTransport.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::map<std::string, std::string> attrs;
    std::string line;
    while (std::getline(in, line))
        if (line.find('=') != std::string::npos)
            attrs[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    stun::Endpoint server;
    std::string user, password;
    if (GameSPY::Internal::readRelayCredentials(attrs, server, user, password)) {
        uint32_t ip = 0;
        fuzz::check(platform::parseIpv4(attrs["host"].c_str(), ip) && ip == server.ip, "the address read");
        fuzz::check(std::to_string(server.port) == attrs["port"] || attrs["port"][0] == '0', "the port read");
        fuzz::check(!user.empty() && user.size() <= GameSPY::Internal::MAX_CREDENTIAL &&
                        password.size() <= GameSPY::Internal::MAX_CREDENTIAL,
                    "bounded credentials");
    }
    return 0;
}
