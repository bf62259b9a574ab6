#pragma once

#include "foundation/Mutex.h"
#include "net/GameSPY.h"
#include "net/OnlineServiceStun.h"
#include "net/TurnClient.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class XmppLink;
class NetHost;
class DatagramReceiver;
struct NetEvent;
} // namespace platform

class TransportHandle;
class OnlineService;
// Ends a connecting handle's NAT negotiation: result 0 connects to ip:port.
void finishNegotiation(TransportHandle* handle, int result, uint32_t ip, uint16_t port);
// The accounts, storage and HTTP side of a wrapper with a service.
OnlineService* createOnlineService(GameSPY* owner, GameSPY::Internal* internal);
void destroyOnlineService(OnlineService* service);
// Cuts a transport handle off its wrapper when the wrapper goes first.
void detachTransportHandle(TransportHandle* handle);

// The wrapper's state. Everything touching a socket runs on the main thread
// (Think); the report pump thread only builds answers under the mutex.
class GameSPY::Internal {
public:
    // The chat client: a think object the online service fills. The
    // account client is the service's (net/OnlineService.h).
    // The chat client: the XMPP server's rooms, one connection of the
    // player's account. The rooms' users and their global keys are kept
    // only for joined rooms and within the bounds below: they come from
    // other machines.
    class ChatClient : public ThinkObject {
    public:
        enum {
            MAX_KEYS = 64,
            MAX_KEY_LENGTH = 64,
            MAX_VALUE_LENGTH = 256,
            MAX_USERS = 4096,
            MAX_NICK = 127,
            MAX_RETRIES = 10
        };
        ChatClient();
        ~ChatClient() override;
        void think() override;

        void setNames(const char* game, const char* secret, const char* versionText);
        int roomKind(const char* name) const;
        const std::string& roomName(int kind) const;
        void connect(const std::string& email, const std::string& password, const std::string& nick);
        void disconnect();
        void reconnect();
        bool isConnected() const;
        void join(const char* room);
        void part(const char* room, const char* reason);
        // type 0 message, 1 action.
        void send(const char* target, const char* nick, const char* text, int type);
        void listUsers(const char* room);
        void setGlobalKeys(const char** keys, const char** values, int count);
        void watchGlobalKeys(const char** keys, int count);
        int getGlobalKeys(const char* nick, const char** keys, const char** values, int count);
        void gameStartSignal(const char* message);

        // The nick after a refusal of type (1 in use, 6 not acceptable),
        // counting retries; empty when there are no more.
        std::string nextNick(int type, const std::string& offered);
        // The nick with the characters a room refuses replaced.
        static std::string fixNick(const std::string& nick);

        GameSPY* owner = nullptr;
        Internal* in = nullptr;
        std::string gameName, secretKey, version;
        std::string rooms[3];
        std::string email, password, nick;
        int nickRetries = 0;
        bool connected = false;
        // Logged in, claiming the nick in the title room.
        bool claiming = false;
        std::unique_ptr<platform::XmppLink> link;
        std::string currentNick;
        std::map<std::string, std::map<std::string, std::string>> globalKeys;
        // Automatic matching.
        int autoMatchMax = 0, autoMatchStatus = 5;
        double statusTime = 0;
        std::string autoMatchMessage;

        struct Room {
            // joined: in the room on the server; entered: the player asked.
            bool joining = false, joined = false, entered = false;
            std::set<std::string> users;
        } room[3];
        std::map<std::string, std::string> myKeys;
        std::set<std::string> watched;

    private:
        void fail(inetres_t result);
        void sendPresence(int kind, bool join);
        void leaveAll();
        void handleStanzas();
        void forgetUnseen(const std::string& nick);
        std::string roomJid(int kind) const;
        int kindOfJid(const std::string& bare) const;
    };

    struct Credentials {
        std::string email, password, nick, uniqueNick, gameName, secretKey, productKey;
    };

    // The slot a blocking wait watches: result -1 while pending.
    struct WaitSlot {
        int result = -1;
        int received = 0;
        void* record = nullptr;
        void* user = nullptr;
    };

    struct ProfileEntry {
        std::string email, nick;
    };
    struct AuthRecord {
        bool done = false, success = false;
        std::string response;
        int localId = 0;
    };

    Internal(GameSPY* owner, int distributionId);
    ~Internal();

    // Blocking operations: starts the request (false: it did not start, the
    // result is startError) and pumps through idle until the slot holds a
    // result or the user cancels.
    // pump (when set) moves the request on at every pass.
    inetres_t runBlocking(const std::function<bool(WaitSlot&)>& start, inetres_t startError,
                          const std::function<void()>& pump = nullptr);
    // The account waits: neither cancellable nor timed.
    inetres_t waitForAccount(const int& result);

    // The datagram router: true when the datagram is ours (a report query or
    // answer, or a NAT probe), false to leave it to the transport.
    bool routeDatagram(uint32_t ip, uint16_t port, const uint8_t* data, size_t length);
    // Whether a report query from ip may be answered now: a local-network
    // sender within its rate.
    bool mayAnswer(uint32_t ip, double now);

    void pumpTransport();
    void pumpReport();
    void sendReportAnswers();
    void sendDiscoveryQuery();
    void pumpThread();

    GameSPY* owner;
    int distributionId;
    std::set<ThinkObject*> thinkList;
    uint32_t myProfileId = 0;
    ChatClient chatClient;
    Credentials credentials;
    // The address and port the STUN server saw this socket at; 0 unknown.
    uint32_t publicIp = 0;
    uint16_t publicPort = 0;

    // The internet list (under the mutex): the report item built by the
    // report pump, waiting for Think to publish it; a retraction due; the
    // discovery's request and its answer.
    bool reportDirty = false, itemReady = false, retractDue = false;
    std::string reportItem;
    // The item is built again this often (seconds) and published when it
    // changed: players join and names are typed without a state change.
    double itemRefresh = 3.0, itemBuilt = 0;
    int publishes = 0;
    // Times discovery read the whole node (the tests read it).
    int nodeReads = 0;
    bool internetQueryDue = false, internetListed = false;
    std::string discoveryFilter;
    struct InternetGame {
        std::map<std::string, std::string> keys;
        std::string host, publicAddress, privateAddress;
        uint16_t port = 0;
    };
    std::vector<InternetGame> internetGames;
    // The hosts of the last list, by "public ip:port", for cookies.
    struct ListedHost {
        std::string jid;
        uint32_t privateIp = 0;
        // An automatic match's host: reached through the account's link.
        bool matched = false;
    };
    std::map<std::string, ListedHost> hostOf;

    // NAT negotiations by cookie. The connecting side (a handle) asked for
    // a game: only that game's addresses may answer it. The answering side
    // probes the addresses the joiner gave through the component.
    struct Negotiation {
        TransportHandle* handle = nullptr;
        bool answering = false;
        uint32_t hostIp = 0, hostPrivateIp = 0;
        std::vector<std::pair<uint32_t, uint16_t>> targets;
        // Connecting: 0 the relay pending, 1 relayed, 2 the host is not listed, 3 failed.
        int relay = 0;
        double deadline = 0, relayDeadline = 0, lastProbe = 0;
        // Connecting: through the relay server beside the punching
        // (offered: our relayed address went to the host); the host's
        // address as the relay saw its probe, and when that came.
        bool throughRelay = false, relayOffered = false, relayHeard = false;
        double relayHeardAt = 0;
        stun::Endpoint relayPeer;
        // Connecting: where the cookie went (the host's listed address).
        std::string hostAddress;
        uint16_t natPort = 0;
    };
    enum { MAX_NEGOTIATIONS = 16 };
    std::map<int32_t, Negotiation> negotiations;
    // Cookies for the component to relay: (cookie, host address).
    std::vector<std::pair<int32_t, std::string>> cookiesOut;
    // Cookies for matched hosts, (cookie, host's address), sent by the
    // automatic match's client through the account's link.
    std::vector<std::pair<int32_t, std::string>> matchCookiesOut;
    // The relay server of last resort: its credentials for this session
    // come from the service (0 not asked, 1 wanted, 2 asked, 3 held, 4 the
    // service has none); the client on the transport socket; a local
    // stand-in address for each peer it carries (the transport's peer has
    // that address; what it sends there goes out through the relay).
    int relayCredentials = 0;
    stun::Endpoint relayServer;
    std::string relayUser, relayPassword;
    std::unique_ptr<turn::Client> relay;
    struct RelayedPeer {
        stun::Endpoint peer, standIn;
        std::unique_ptr<platform::DatagramReceiver> socket;
    };
    std::vector<RelayedPeer> relayedPeers;
    // Our relayed address for a cookie whose host is offered it.
    std::map<int32_t, std::string> relayOffers;
    void pumpRelay();
    // A datagram from the relay server: 0 not the relay's, 1 the relay's,
    // 2 a peer's datagram for the transport, delivered as from its stand-in.
    int relayDatagram(const uint8_t* data, size_t length);
    // The peer a stand-in address stands for; false when it is none.
    bool relayedPeerOf(uint32_t ip, uint16_t port, stun::Endpoint& peer) const;
    // The service's answer to the credentials request.
    void relayCredentialsAnswered(bool ok, const std::map<std::string, std::string>& attrs);
    // Its attributes (other machines wrote them): "host" a numeric address,
    // "port" 1 to 65535 in digits, "user" and "password" of 1 to
    // MAX_CREDENTIAL bytes; false, and nothing written, for anything else.
    enum { MAX_CREDENTIAL = 512 };
    static bool readRelayCredentials(const std::map<std::string, std::string>& attrs, stun::Endpoint& server,
                                     std::string& user, std::string& password);
    // A cookie's "relay" attribute, empty when none.
    std::string relayOfferFor(int32_t cookie);
    // What the component relayed for each cookie: the joiner's addresses.
    std::map<int32_t, std::vector<std::pair<uint32_t, uint16_t>>> cookieOffers;
    int32_t startNegotiation(TransportHandle* handle, uint32_t ip, uint16_t natPort, int timeout);
    void cancelNegotiation(int32_t cookie);
    void pumpNegotiations();
    // The relay's answer for a cookie we sent.
    void relayAnswered(int32_t cookie, int relay);
    // The service's answers to the cookies sent through link (request id to
    // cookie): each answered one is told to its negotiation and forgotten.
    void collectRelayAnswers(platform::XmppLink& link, std::map<int, int32_t>& requests);
    // Sends each joiner's cookie (its value and the host it is for) through
    // link to the service at `to`, with our public address (ip, publicPort),
    // our private one and our relayed one where we have it; requests gets
    // each sent request's id, and a cookie that could not be sent is
    // answered at once as not relayed.
    void offerCookies(platform::XmppLink& link, const std::string& to, const std::string& ns,
                      const std::vector<std::pair<int32_t, std::string>>& cookies, uint32_t ip,
                      unsigned publicPort, uint32_t localIp, std::map<int, int32_t>& requests);
    // A joiner's cookie as the service relays it (other machines wrote it):
    // "cookie" a 32-bit number in decimal, "public", "private" and "relay"
    // addresses "a.b.c.d:port"; false when the cookie does not read or no
    // address does.
    static bool readCookieOffer(const std::map<std::string, std::string>& attrs, int32_t& cookie,
                                std::vector<std::pair<uint32_t, uint16_t>>& targets);

    // NAT detection: the four behaviour tests against the STUN server.
    struct Detection {
        bool active = false;
        double start = 0, lastSend = 0;
        int sends = 0;
        uint8_t transaction[4][12] = {};
        bool answered[4] = {};
        stun::Endpoint mapped[4], other;
        bool hasOther = false;
    } detection;
    // The STUN binding of the transport socket: wanted, tries so far, when
    // the last one left, its transaction.
    bool stunWanted = false;
    int stunTries = 0;
    double stunSent = 0;
    uint8_t stunTransaction[12] = {};
    // Asks Think for the socket's public address unless it is known.
    void wantStun();
    // Whether the asking has ended: answered, or given up (under the mutex).
    bool stunSettled() const;
    // The report item from the game's server keys (under the mutex).
    void buildReportItem();
    // A NAT negotiation datagram that reached the router.
    void onPunch(uint32_t ip, uint16_t port, const uint8_t* data, size_t length);
    void pumpDetection();
    // A detection test's answer (under the mutex); false when it is none.
    bool detectionAnswer(const stun::Message& m);
    // Handles a STUN datagram that reached the router.
    void onStun(uint32_t ip, uint16_t port, const uint8_t* data, size_t length);
    // 0 not registered, 1 on the internet, 2 on the local network.
    int reportState = 0;
    uint16_t port = 0;
    // Discovery.
    bool discoveryActive = false, discoveryInternet = false, needsUpdate = false;
    platform::NetHost* host = nullptr;
    int busy = 0;
    std::string version;
    WaitSlot wait;
    int productId = 0;
    bool statsOpen = false;
    bool backgroundThink = false;
    std::atomic<bool> stop{false};
    // The pump thread's passes so far, each counted as it goes to sleep.
    std::atomic<int> pumpPasses{0};
    std::thread pump;
    Mutex mutex;
    std::map<uint32_t, ProfileEntry> profileCache;
    std::map<uint32_t, AuthRecord> authRecords;
    // Null in the wrapper without a service.
    OnlineService* service = nullptr;

    // Transport.
    Settings settings;
    uint32_t bindIp = 0;
    // Why the socket did not open; empty while it is open.
    std::string transportError;
    // Another socket holds the address and port.
    bool transportInUse = false;
    bool listening = false;
    platform::DatagramReceiver* broadcastReceiver = nullptr;
    std::set<TransportHandle*> handles;

    // Hosting reports: queries waiting for an answer, answers waiting to go.
    struct Datagram {
        uint32_t ip;
        uint16_t port;
        std::vector<uint8_t> bytes;
    };
    std::vector<Datagram> pendingQueries, outgoingAnswers;
    struct Rate {
        double windowStart = 0;
        int count = 0;
    };
    std::map<uint32_t, Rate> answerRates;
    std::vector<std::pair<uint32_t, uint32_t>> localSubnets;
    uint8_t reportBuffer[8192];

    // Discovery: the update's instance and its collected answers.
    uint32_t discoveryInstance = 0;
    bool queryDue = false, updating = false;
    double updateStart = 0;
    std::string discoveryKeys;
    struct Answer {
        uint32_t ip;
        uint32_t privateIp;
        std::string text;
    };
    std::vector<Answer> answers;

    std::mutex sleepLock;
    std::condition_variable sleepWake;
};

// The report datagrams: a query (FE FD 01, instance, key count, keys) and an
// answer (FE FD 02, instance, the host's address, report text).
namespace reportwire {
enum { QUERY = 1, ANSWER = 2, HEADER = 7, ANSWER_HEADER = 11, MAX_DATAGRAM = 1400 };
std::vector<uint8_t> makeQuery(uint32_t instance, const std::string& keys);
bool readQuery(const uint8_t* data, size_t length, uint32_t& instance, std::string& keys);
std::vector<uint8_t> makeAnswer(uint32_t instance, uint32_t privateIp, const std::string& text);
bool readAnswer(const uint8_t* data, size_t length, uint32_t& instance, uint32_t& privateIp,
                std::string& text);
// Loopback, private and link-local ranges.
bool isLocalNetwork(uint32_t ip);
} // namespace reportwire
