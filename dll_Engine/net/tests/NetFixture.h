#pragma once

// Wrappers on real sockets, each on its own 127.0.0.0/8 address and port
// 7000, and links that remember what they were told. A wrapper that cannot
// open its socket fails the test with the address and the system's error.
#include "net/DataBlock.h"
#include "net/DataLink.h"
#include "net/OfflineGameSPY.h"
#include "platform/Time.h"
#include "NoOnlineService.h"
#include "PrivateNetwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// A data link that also keeps the connect result, its text and every close.
class RecordingLink : public DataLink {
public:
    using DataLink::DataLink;
    void onConnected(GameSPY::GT2Result result, const unsigned char* data, int length) override {
        results.push_back(result);
        message.assign(reinterpret_cast<const char*>(data), size_t(length > 0 ? length : 0));
        DataLink::onConnected(result, data, length);
    }
    void onClose(GameSPY::Connection::CR_Type reason) override {
        closes.push_back(reason);
        DataLink::onClose(reason);
    }
    void onPing(int latency) override {
        ++pings;
        DataLink::onPing(latency);
    }
    std::vector<int> results;
    std::string message;
    std::vector<int> closes;
    int pings = 0;
};

// What a wrapper does with a connect attempt.
enum class Policy { ACCEPT, REJECT, HOLD };

class TestSpy : public OfflineGameSPY {
public:
    static GameSPY::Settings settingsFor(const char* address) {
        GameSPY::Settings s;
        s.bindAddress = address;
        s.connectTimeout = 400;
        s.peerTimeout = 2000;
        s.discoveryWindow = 300;
        return s;
    }
    explicit TestSpy(const char* address, const GameSPY::Settings* settings = nullptr)
        : OfflineGameSPY("vextral", "secret", 7000, 1, "1.0", 0, settings ? *settings : settingsFor(address)),
          mainThread(std::this_thread::get_id()) {
        // The test cannot go on without its socket; the exception ends it
        // with the reason.
        if (getSocket() == -1)
            throw std::runtime_error(getTransportError());
    }
    ~TestSpy() override {
        unregisterGame();
        for (RecordingLink* link : incoming)
            delete link;
    }

    Connection* createConnection(Connection::Handle* handle) override { return new RecordingLink(handle); }
    void onConnectAttempt(Connection* connection, unsigned ip, unsigned short, int, const unsigned char*,
                          int) override {
        attemptIPs.push_back(ip);
        auto* link = static_cast<RecordingLink*>(connection);
        incoming.push_back(link);
        if (policy == Policy::ACCEPT)
            link->accept();
        else if (policy == Policy::REJECT)
            link->reject(reinterpret_cast<const unsigned char*>(rejectText.c_str()), int(rejectText.size()));
    }

    void reportServerKey(int key, QueryBuffer* buffer) override {
        ++serverKeyCalls;
        if (std::this_thread::get_id() != mainThread)
            ++pumpThreadCalls;
        auto it = keys.find(key);
        if (it != keys.end())
            buffer->Add(it->second.c_str());
    }
    std::string getDiscoveryKeys() override { return discoveryKeys; }
    void onDiscoveryCleared() override {
        ++cleared;
        found.clear();
    }
    void onServerFound(const char* address, GameServer& server) override { found[address] = server; }
    void onDiscoveryComplete() override { ++completed; }

    std::thread::id mainThread;
    Policy policy = Policy::ACCEPT;
    std::string rejectText = "can't join now";
    std::vector<RecordingLink*> incoming;
    std::vector<unsigned> attemptIPs;
    std::map<int, std::string> keys;
    std::string discoveryKeys;
    std::map<std::string, GameServer> found;
    std::atomic<int> serverKeyCalls{0}, pumpThreadCalls{0};
    int cleared = 0, completed = 0;
};

// Pumps the wrappers until done() holds or the time runs out (bounded, a
// millisecond between passes for the datagrams to travel).
inline bool pumpUntil(const std::vector<GameSPY*>& spies, const std::function<bool()>& done,
                      double seconds = 3.0) {
    const double end = platform::monotonicSeconds() + seconds;
    while (platform::monotonicSeconds() < end) {
        for (GameSPY* s : spies) {
            s->Think();
            s->thinkGameDiscovery();
        }
        if (done())
            return true;
        platform::sleepMillis(1);
    }
    return done();
}

} // namespace nettest
