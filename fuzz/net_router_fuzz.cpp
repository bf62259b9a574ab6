// Datagrams the transport does not know, through the wrapper's router: report
// queries answered by a hosting wrapper, report answers collected by a
// discovering one. Nothing may read past a datagram or hang.
#include "net/GameSPYInternal.h"
#include "net/OfflineGameSPY.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "net router: %s\n", what);
        std::abort();
    }
}

// Answers every key with a text that needs escapes.
class Host : public OfflineGameSPY {
public:
    void reportServerKey(int key, QueryBuffer* buffer) override {
        buffer->Add("a\\b^c");
        buffer->Add(key);
    }
    void onServerFound(const char*, GameServer& server) override {
        check(server.getServerKey("hostname", "") != nullptr, "a found server answers its keys");
        ++found;
    }
    std::string getDiscoveryKeys() override { return std::string("\x01\x0b\x34", 3); }
    int found = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host host;
    GameSPY::Internal& in = *host.internals();
    in.reportState = 2;
    in.discoveryActive = true;
    in.updating = true;
    in.answers.clear();
    in.pendingQueries.clear();
    in.outgoingAnswers.clear();
    in.answerRates.clear();
    // The first four bytes choose the sender; the answer's instance is the
    // browser's.
    uint32_t sender = 0x7F000002u;
    if (size >= 4) {
        sender = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        data += 4;
        size -= 4;
    }
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size >= 7 && data[2] == reportwire::ANSWER)
        in.discoveryInstance =
            uint32_t(data[3]) | uint32_t(data[4]) << 8 | uint32_t(data[5]) << 16 | uint32_t(data[6]) << 24;
    in.routeDatagram(sender, 7000, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    in.pumpReport();
    for (const auto& a : in.outgoingAnswers) {
        uint32_t instance = 0, ip = 0;
        std::string text;
        check(reportwire::readAnswer(a.bytes.data(), a.bytes.size(), instance, ip, text),
              "our answers read back");
        std::map<std::string, std::string> keys;
        check(GameSPY::parseReport(text.data(), text.size(), keys), "our report texts parse");
    }
    host.thinkGameDiscovery();
    return 0;
}
