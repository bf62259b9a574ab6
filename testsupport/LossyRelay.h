#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

// A UDP relay on loopback that stands between the guests and a host and
// spoils the traffic the way a bad network does, without the kernel's help:
// datagrams are lost, delayed with jitter, duplicated and reordered, all
// drawn from one seed. A guest sends to the relay's address; the relay
// speaks to the host from a socket of its own for each guest, so the host
// answers there and the answer goes back to that guest.
class LossyRelay {
public:
    struct Settings {
        double loss = 0.0;      // chance a datagram is dropped
        double delayMs = 0.0;   // one way, each direction
        double jitterMs = 0.0;  // up to this much more, at random
        double duplicate = 0.0; // chance a datagram goes twice
        double reorder = 0.0;   // chance a datagram is held back one more delay
        uint32_t seed = 1;
    };
    struct Counts {
        uint64_t received = 0, sent = 0, lost = 0, duplicated = 0, reordered = 0;
    };

    LossyRelay(const Settings& settings);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // Listens on listenIp:port and relays to hostIp:port (dotted IPv4).
    bool open(const std::string& listenIp, uint16_t port, const std::string& hostIp, uint16_t hostPort);
    // Reads what waits on every socket and sends what is due; never blocks.
    void pump();
    // Pumps until the parent process of a forked relay says stop, at most
    // polls times with a millisecond's pause each.
    void runUntilTold(int polls);
    const Counts& counts() const { return counts_; }
    // A partition: while cut, every datagram either way is lost.
    void cut(bool on) { cutOff = on; }

private:
    struct Pending {
        double due;
        uint64_t order;
        int fd;
        uint32_t ip;
        uint16_t port;
        std::vector<uint8_t> bytes;
    };
    struct Guest {
        int fd = -1; // toward the host
        uint32_t ip = 0;
        uint16_t port = 0;
    };
    double now() const;
    void schedule(int fd, uint32_t ip, uint16_t port, const uint8_t* data, size_t length);
    bool chance(double p);

    Settings settings;
    int listenFd = -1;
    uint32_t listenIp = 0, hostIp = 0;
    uint16_t hostPort = 0;
    std::map<uint64_t, Guest> guests; // by guest address and port
    std::vector<Pending> pending;
    uint64_t nextOrder = 0;
    std::mt19937 random;
    Counts counts_;
    bool cutOff = false;
};
