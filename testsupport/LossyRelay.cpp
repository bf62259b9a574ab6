/*
 * Carries UDP datagrams between guests and one host, spoiling them on the way. pump drains the
 * listening socket and the guests' sockets, hands what it read to schedule, then sends the
 * datagrams whose time has come. schedule draws the loss, copies and delay, and leaves the
 * survivors in pending with the socket and address they go out by. open must succeed before pump
 * does anything, and since nothing runs in the background, datagrams move only while the caller
 * keeps pumping.
 */
#include "LossyRelay.h"

#include "ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

uint64_t key(uint32_t ip, uint16_t port) {
    return uint64_t(ip) << 16 | port;
}

// Takes the address and port in host byte order; port 0 lets the system choose a free one. The
// socket must not block, because pump reads until a read fails. Gives -1 on failure.
int udpSocket(uint32_t ip, uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

bool parse(const std::string& text, uint32_t& ip) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    ip = ntohl(a.s_addr);
    return true;
}

} // namespace

LossyRelay::LossyRelay(const Settings& settings) : settings(settings), random(settings.seed) {}

LossyRelay::~LossyRelay() {
    if (listenFd >= 0)
        close(listenFd);
    for (auto& g : guests)
        close(g.second.fd);
}

// Opens once: a relay that already listens refuses. After a failed bind listenFd is still -1, so
// another try is possible.
bool LossyRelay::open(const std::string& listenAddress, uint16_t port, const std::string& hostAddress,
                      uint16_t toPort) {
    if (listenFd >= 0 || !parse(listenAddress, listenIp) || !parse(hostAddress, hostIp))
        return false;
    hostPort = toPort;
    listenFd = udpSocket(listenIp, port);
    return listenFd >= 0;
}

double LossyRelay::now() const {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A chance of 0 draws nothing, so a setting left at 0 does not shift the random numbers of the
// others.
bool LossyRelay::chance(double p) {
    return p > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(random) < p;
}

void LossyRelay::schedule(int fd, uint32_t ip, uint16_t port, const uint8_t* data, size_t length) {
    ++counts_.received;
    // Loss is drawn once, before any copy is made, so a lost datagram is lost whole. While cut,
    // nothing is drawn.
    if (cutOff || chance(settings.loss)) {
        ++counts_.lost;
        return;
    }
    const int copies = chance(settings.duplicate) ? 2 : 1;
    counts_.duplicated += uint64_t(copies - 1);
    // Copies draw their own jitter and reordering, so they can leave at different times.
    for (int i = 0; i < copies; ++i) {
        double delay = settings.delayMs;
        if (settings.jitterMs > 0)
            delay += std::uniform_real_distribution<double>(0.0, settings.jitterMs)(random);
        if (chance(settings.reorder)) {
            // With a delay of 50 and jitter of 10, a held datagram is due after 111 to 121 ms
            // instead of 50 to 60, so those arriving less than 51 ms after it overtake it. The 1.0
            // keeps this working when both settings are 0.
            delay += settings.delayMs + settings.jitterMs + 1.0;
            ++counts_.reordered;
        }
        pending.push_back(
            {now() + delay, nextOrder++, fd, ip, port, std::vector<uint8_t>(data, data + length)});
    }
}

void LossyRelay::pump() {
    if (listenFd < 0)
        return;
    // Large enough for any UDP datagram, so none is cut short.
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    // From the guests, toward the host through each guest's own socket.
    for (ssize_t n;
         (n = recvfrom(listenFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size)) >= 0;
         size = sizeof from) {
        const uint32_t ip = ntohl(from.sin_addr.s_addr);
        const uint16_t port = ntohs(from.sin_port);
        // A new sender gets an entry with fd -1. If its socket can't be made, the datagram is
        // dropped uncounted and the guest's next one tries again.
        Guest& g = guests[key(ip, port)];
        if (g.fd < 0) {
            g.fd = udpSocket(listenIp, 0);
            g.ip = ip;
            g.port = port;
        }
        if (g.fd >= 0)
            schedule(g.fd, hostIp, hostPort, buffer, size_t(n));
    }
    // From the host, back to the guest whose socket it came to.
    for (auto& entry : guests) {
        // Answers leave through listenFd, so the guest sees them come from the address it sent to.
        const Guest& g = entry.second;
        for (ssize_t n; g.fd >= 0 && (n = recv(g.fd, buffer, sizeof buffer, 0)) >= 0;)
            schedule(listenFd, g.ip, g.port, buffer, size_t(n));
    }
    // What is due goes, earliest first; ties in the order they came.
    const double t = now();
    std::vector<Pending> due, later;
    for (Pending& p : pending)
        (p.due <= t ? due : later).push_back(std::move(p));
    pending.swap(later);
    // std::sort does not keep equal elements in place, hence the comparison by order.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (const Pending& p : due) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(p.ip);
        to.sin_port = htons(p.port);
        if (sendto(p.fd, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0)
            ++counts_.sent;
    }
}

void LossyRelay::runUntilTold(int polls) {
    std::vector<pollfd> fds;
    for (int i = 0; i < polls && !RunningChild::pollParent(); ++i) {
        // Rebuilt each turn because pump may have added guests.
        fds.assign(1, pollfd{listenFd, POLLIN, 0});
        for (auto& g : guests)
            fds.push_back(pollfd{g.second.fd, POLLIN, 0});
        // Wakes on arrivals or after a millisecond, so that delayed datagrams leave even when
        // nothing arrives.
        poll(fds.data(), fds.size(), 1);
        pump();
    }
}
