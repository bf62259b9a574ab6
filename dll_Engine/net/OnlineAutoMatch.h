#pragma once

#include "net/GameSPY.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class OnlineService;
namespace platform {
class XmppLink;
}

// The automatic-matching search of the logged-in account: the queue lives
// in the service, which the search asks for its status every poll period.
// Statuses: 0 failed, 1 asked, 2 waiting for players, 3 matched (the host
// is starting), 4 chosen to host, 5 stopped (also: the host's game is up).
class AutoMatchClient : public GameSPY::ThinkObject {
public:
    explicit AutoMatchClient(OnlineService& service);
    ~AutoMatchClient() override;

    void start(int maxPlayers, const char* message);
    void stop();
    void think() override;

    int status() const { return currentStatus; }
    bool running() const { return isRunning; }
    // How many times the search was started again after a stall.
    int restarts() const { return restartCount; }
    // The clock of the status timer (tests move it by hand).
    std::function<double()> clock;

    // Whether a found server fits the search: its "maxplayers" equals the
    // requested size.
    static int rate(const GameSPY::GameServer& server, int maxPlayers);

private:
    // The logged-in connection the search speaks through.
    platform::XmppLink* link() const;
    void send(const char* op, const std::map<std::string, std::string>& args);
    void setStatus(int status);
    void answered(const std::map<std::string, std::string>& attrs);
    // Tells the service where the chosen host is, once that is known.
    void announceHosting();
    // NAT cookies between matched players through the account's link: a
    // joiner's out to the service, a host's in from it.
    void relayCookies(platform::XmppLink* link);

    OnlineService& service;
    bool isRunning = false;
    int maxPlayers = 0;
    std::string message;
    int currentStatus = 5;
    double statusTime = 0, lastPoll = 0;
    int pending = -1;
    int restartCount = 0;
    // Chosen to host: cookies are taken from the link from then on; its
    // address not yet told.
    bool hostingMatch = false, announcePending = false;
    // Cookie requests in flight: request id -> cookie.
    std::map<int, int32_t> cookieRequests;
};
