#pragma once

#include "net/GameSPY.h"
#include "net/GameSPYInternal.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class XmppLink;
class HttpFetch;
} // namespace platform

// Where the online service is: the configuration's "onlineXmppHost",
// "onlineXmppPort", "onlineDomain", "onlineHttp", "onlineWaitSeconds",
// "onlineMaxDownload" and "onlineStun", each overridden by the environment's
// VEXTRAL_XMPP_HOST, VEXTRAL_XMPP_PORT, VEXTRAL_XMPP_DOMAIN, VEXTRAL_HTTP, VEXTRAL_STUN,
// VEXTRAL_LOBBY_JID, VEXTRAL_WAIT_SECONDS (the stack's env file). The defaults are the ports
// of the persistent local stack (tools/online/stack.sh --persist).
struct ServiceSettings {
    std::string xmppHost = "127.0.0.1";
    int xmppPort = 47220;
    std::string domain = "vextral.test";
    std::string http = "http://127.0.0.1:47222";
    // How long one account or statistics wait may take.
    double waitSeconds = 20;
    // The largest download.
    double maxDownload = 256.0 * 1024 * 1024;
    // The STUN server, "host:port".
    std::string stun = "127.0.0.1:47224";
    static ServiceSettings fromConfiguration();
    std::string anonymousDomain() const { return "anon." + domain; }
    // The component; empty: "lobby." and the domain.
    std::string lobby;
    std::string lobbyJid() const { return lobby.empty() ? "lobby." + domain : lobby; }
    // The publish-subscribe service of the internet list's node.
    std::string gamesJid() const { return "games." + domain; }
    // The statistics web host ("onlineStatsHttp", VEXTRAL_STATS_HTTP); empty:
    // the service's HTTP host.
    std::string statsHttp;
    std::string rankingPage() const {
        return (statsHttp.empty() ? http : statsHttp) + "/helmora/web/top100.csv";
    }
    // Seconds an automatic match may stay in status 2 or 4 before it is
    // started again ("onlineAutoMatchRestart"), and between status requests
    // ("onlineAutoMatchPoll").
    double autoMatchRestart = 15;
    double autoMatchPoll = 0.5;
};

// The account service's results of our component beyond the mapped ones.
enum : int {
    ACCOUNT_BAD_LOGIN = 260,   // wrong password or no such profile
    ACCOUNT_NICK_TAKEN = 1537, // the account already has a profile of that nick
};

class OnlineService;
class AutoMatchClient;

namespace onlinetext {
// ASCII letters lowered: addresses and room names compare without case.
std::string lower(std::string s);
inline std::string text(const char* s) {
    return s ? s : "";
}
} // namespace onlinetext

// One connection to the account service: anonymous for lookups until a
// login. The wrapper has one; account operations make temporary ones,
// which sit in the think list while they live.
class AccountClient : public GameSPY::ThinkObject {
public:
    explicit AccountClient(OnlineService& service, bool temporary);
    ~AccountClient() override;
    void think() override;

    inetres_t initialise();
    inetres_t emailCheck(const std::string& email);
    inetres_t login(const std::string& email, const std::string& password, const std::string& nick);
    void logout(bool event);
    inetres_t search(const std::string& email, const std::string& nick,
                     std::vector<GameSPY::ProfileInfo>& out, bool details);
    inetres_t setInfo(const GameSPY::ProfileInfo& info);
    inetres_t createAccount(const std::string& email, const std::string& password, const std::string& nick);
    inetres_t createProfile(const std::string& email, const std::string& password, const std::string& nick);
    inetres_t deleteProfile();

    bool isLoggedIn() const { return loggedIn; }
    uint32_t getProfileId() const { return profileId; }
    const std::string& getEmail() const { return email; }
    const std::string& getNick() const { return nick; }
    const std::string& getAccountJid() const { return accountJid; }
    platform::XmppLink* getLink() { return link.get(); }

private:
    inetres_t connectAs(const std::string& email, const std::string& password);

    OnlineService& service;
    bool temporary;
    std::unique_ptr<platform::XmppLink> link;
    bool loggedIn = false;
    uint32_t profileId = 0;
    std::string email, password, nick, accountJid;
};

class OnlineService {
public:
    OnlineService(GameSPY* owner, GameSPY::Internal* internal);
    ~OnlineService();

    // The reply of one request to the component.
    struct Answer {
        std::string code;
        std::map<std::string, std::string> attrs;
        std::vector<std::map<std::string, std::string>> items;
        std::string data;
    };

    // Waits on a link for its login: IRES_OK online, else why not.
    inetres_t waitOnline(platform::XmppLink& link);
    // Sends one request and waits for its answer within the time-out.
    inetres_t call(platform::XmppLink* link, const std::string& op,
                   const std::map<std::string, std::string>& args, const std::string* data, bool set,
                   Answer& out);
    // The availability check over HTTP.
    inetres_t availability();
    // A GET into memory, waited for within the time-out: 0 and the body, or
    // the failure (no answer: IRES_NO_BACKEND).
    inetres_t fetch(const std::string& address, size_t maxBytes, std::string& body, long& status);

    std::string accountJid(const std::string& email) const;

    // Statistics and stored data.
    void openStatistics();
    void prepareAuthentication(uint32_t id, const char* password);
    bool authenticate(uint32_t id);
    // The connection storage requests of the profile go through.
    platform::XmppLink* linkFor(uint32_t id, int type, bool write);
    inetres_t loadStorage(const GameSPY::Storage& storage);
    inetres_t commitStorage(const GameSPY::Storage& storage);
    inetres_t setMyProfileId(uint32_t id, const char* password);

    // Moves every connection and transfer on (the wrapper's Think and waits).
    void pump(int milliseconds);
    void pumpOthers(int milliseconds);

    GameSPY* owner;
    GameSPY::Internal* in;
    ServiceSettings settings;
    AccountClient account;
    // Pumps the statistics and profile connections and the usage reports.
    struct Pump : GameSPY::ThinkObject {
        OnlineService* service = nullptr;
        void think() override { service->pumpOthers(0); }
    } pumper;
    std::unique_ptr<platform::XmppLink> statistics;
    std::string challenge;
    // Logged-in connections of profiles of other accounts.
    std::map<uint32_t, std::unique_ptr<platform::XmppLink>> profileLinks;
    std::vector<std::unique_ptr<platform::HttpFetch>> usageReports;
    // The internet list's connection (anonymous): publishes and retracts
    // through the component, which keeps the list's node; its presence at
    // the component keeps a hosted game listed. Discovery reads the node
    // once and follows its events. Pumped by Think.
    void pumpGames();
    // A read of the node whose answers are in: its items become the list.
    void finishNodeRead();
    void pumpFollowing();
    // One of the node's items as a listed game: its host is the item's id;
    // false when its addresses are no addresses. Bounded: other machines
    // wrote it.
    static bool readListedGame(const std::string& id, const std::map<std::string, std::string>& attrs,
                               const std::vector<std::pair<std::string, std::string>>& keys,
                               GameSPY::Internal::InternetGame& game, uint32_t& privateIp);
    struct GamesPump : GameSPY::ThinkObject {
        OnlineService* service = nullptr;
        void think() override { service->pumpGames(); }
    } gamesPump;
    std::unique_ptr<platform::XmppLink> gamesLink;
    bool gamesPresence = false;
    double lastLinkAttempt = -1e9;
    std::vector<int> sentRequests;
    // The node as followed: its games by item id; the requests that start
    // following it; following once both are answered.
    std::map<std::string, GameSPY::Internal::InternetGame> nodeGames;
    int subscribeRequest = -1, itemsRequest = -1;
    bool following = false;
    // Cookie requests waiting for the component: request -> cookie.
    std::map<int, int32_t> cookieRequests;
    // The request for the relay server's credentials, -1 when none waits.
    int relayRequest = -1;
    // The last publication's request, -1 when none waits; when no component
    // was there to answer it, when to publish again.
    int publishRequest = -1;
    double publishAgainAt = -1.0;
    // Where the STUN server is ("onlineStun", VEXTRAL_STUN).
    uint32_t stunIp = 0;
    uint16_t stunPort = 0;

    // Requests sent to the component (the tests read it).
    int requestsSent = 0;
    // The temporary clients alive now.
    std::vector<AccountClient*> temporaries;
    int nextLocalId = 1;
    // The automatic-matching search (net/OnlineAutoMatch.cpp).
    std::unique_ptr<AutoMatchClient> autoMatch;
    // The logged-in connection of this player: the account's login, else
    // the login of my profile id (the menus'); null when neither is online.
    platform::XmppLink* myLink();
};

// A discovery filter: comparisons of a key with a 'text' or a number
// (=, !=, <, >, <=, >=) joined by "and"; empty matches every game.
class GameFilter {
public:
    // false when the text is not such a filter (it then matches nothing).
    bool parse(const std::string& text);
    bool matches(const std::map<std::string, std::string>& keys) const;

private:
    struct Clause {
        std::string key, op, value;
        bool number = false;
        double numberValue = 0;
    };
    std::vector<Clause> clauses;
    bool valid = false;
};

// Reads a patch file ("version=", "mandatory=", "fileid=", "url=" lines):
// false when it names no version. available is set when its version is
// newer than current.
bool readPatchFile(const std::string& text, const std::string& current, GameSPY::PatchInfo& out);
// Whether dotted version a is newer than b (numbers compared part by part).
bool isNewerVersion(const std::string& a, const std::string& b);
