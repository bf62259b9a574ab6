#pragma once

#include "net/NetTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PlayerProfile;

// The online-service wrapper: the transport socket on one UDP port (links,
// report queries, later NAT probes), hosting reports and game discovery on
// the local network, and the service areas the online clients fill. The game
// module derives its online client from it and implements the event
// operations; one wrapper usually lives from start-up to shutdown. A derived
// wrapper that registers a game unregisters it in its own destructor: the
// report pump thread must not call its event operations while it goes.
class GameSPY {
public:
    class Internal;

    // The transport's connect results (0 success).
    enum GT2Result {
        GT2Success = 0,
        GT2OutOfMemory = 1,
        GT2Rejected = 2,
        GT2NetworkError = 3,
        GT2AddressError = 4,
        GT2DuplicateAddress = 5,
        GT2TimedOut = 6,
        GT2NegotiationError = 7,
    };

    // One end point of a link. The network layer derives its data link from
    // it; the wrapper makes every one through createConnection.
    class Connection {
    public:
        // Why a connection closed. 0 and 1 are the loop-back pair's, 2 and
        // 5-10 belong to NAT negotiation, 11 and up are the transport's own.
        enum CR_Type {
            CR_LOOPBACK_LOCAL = 0,
            CR_LOOPBACK_REMOTE = 1,
            CR_NAT_CONNECT_FAILED = 2,
            CR_NAT_RESULT_1 = 5, // 4 + the negotiation result 1-5
            CR_NAT_OTHER = 10,
            CR_LOCAL_CLOSE = 11,       // this side closed normally
            CR_REMOTE_CLOSE = 12,      // the peer closed normally
            CR_LOCAL_HARD_CLOSE = 13,  // this side closed hard
            CR_REMOTE_HARD_CLOSE = 14, // the peer closed hard or went away
            CR_TIMED_OUT = 15,         // the peer fell silent
        };

        class Handle {
        public:
            virtual void setListener(Connection* listener) = 0;
            virtual int connect(const char* address, const unsigned char* message, int length, int timeout,
                                Connection* listener, unsigned short natPort) = 0;
            virtual bool accept() = 0;
            virtual void reject(const unsigned char* message, int length) = 0;
            virtual void send(const unsigned char* data, int length, bool reliable) = 0;
            virtual void close(bool hard) = 0;
            virtual void ping() = 0;
            virtual unsigned getRemoteIP() = 0;
            virtual ~Handle() = default;
        };

        explicit Connection(Handle* handle) : handle(handle) {}
        // Destroys the handle, which closes a transport link hard.
        virtual ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        virtual void onConnected(GT2Result result, const unsigned char* message, int length) = 0;
        virtual void onClose(CR_Type reason) = 0;
        virtual void onRecv(void* data, int length, bool reliable) = 0;
        virtual void onPing(int latency) = 0;
        virtual void sendFilter(int, const unsigned char*, int, bool) {}
        virtual void receiveFilter(int, unsigned char*, int, bool) {}

        bool accept();
        // Refuses the connect attempt; the peer learns the text.
        void reject(const unsigned char* message, int length);
        void send(const unsigned char* data, int length, bool reliable);
        void ping();
        // A normal close.
        void close();
        // The peer's IPv4 address in host order; all bits set without a link.
        unsigned getPeerIP();
        Handle* getHandle() { return handle; }

    private:
        Handle* handle;
    };

    // The answer to one report query.
    class QueryBuffer {
    public:
        explicit QueryBuffer(std::string* out) : out(out) {}
        void Add(const char* value);
        void Add(int value);

    private:
        std::string* out;
    };

    class KeyBuffer {
    public:
        explicit KeyBuffer(std::vector<int>* out) : out(out) {}
        void Add(int key);

    private:
        std::vector<int>* out;
    };

    // One found game. It holds copies of what its server reported, so it
    // stays valid after the server is gone.
    class GameServer {
    public:
        GameServer() = default;
        GameServer(const std::map<std::string, std::string>& keys, const std::string& publicAddress,
                   const std::string& privateAddress, int queryPort, bool local, const char* message);

        const char* getMessage() const { return message.c_str(); }
        bool isDirectConnectAvailable() const { return true; }
        bool isLocalLAN() const { return local; }
        int getQueryPort() const { return queryPort; }
        const char* getPublicAddress() const { return publicAddress.c_str(); }
        // Null when the server has none.
        const char* getPrivateAddress() const {
            return privateAddress.empty() ? nullptr : privateAddress.c_str();
        }
        const char* getServerKey(const char* key, const char* def) const;
        const char* getTeamKey(const char* key, int team, const char* def) const;
        const char* getPlayerKey(const char* key, int player, const char* def) const;

    private:
        std::map<std::string, std::string> keys;
        std::string publicAddress;
        std::string privateAddress;
        int queryPort = 0;
        bool local = false;
        std::string message;
    };

    class ThinkObject {
    public:
        virtual ~ThinkObject() = default;
        virtual void think() = 0;
    };

    // A view of one area of a profile's stored data on the service: copies
    // share one record. An empty storage (the service could not be reached,
    // or the profile was refused) is not valid and commits nothing.
    class Storage {
    public:
        enum type_t : int { PRIVATE_RO = 0, PRIVATE_RW = 1, PUBLIC_RO = 2, PUBLIC_RW = 3 };

        Storage() = default;
        // A valid view of what the service holds for (index, profile, type).
        Storage(GameSPY* owner, int index, int profileId, type_t type,
                const std::map<std::string, std::string>& loaded);

        bool isValid() const { return data != nullptr; }
        const std::map<std::string, std::string>& getAllData() const;
        // The current value of the key, created empty when missing; an int key
        // is written with "%d", an unsigned one with "%u".
        std::string& operator[](const char* key);
        std::string& operator[](int key);
        std::string& operator[](unsigned key);
        // Writes the changes to the service.
        inetres_t commit();
        // Reads the service's data again; the current values become them.
        inetres_t reload();
        // Forgets the changes since the last load or commit.
        void rollback();

        int getIndex() const { return data ? data->index : 0; }
        int getProfileId() const { return data ? data->profileId : 0; }
        type_t getType() const { return data ? data->type : PRIVATE_RO; }
        // What the service held at the last load or commit.
        const std::map<std::string, std::string>& getLoaded() const;
        // Called by the service when a commit went through or a load came in.
        void setLoaded(const std::map<std::string, std::string>& values, bool current) const;

    private:
        struct Data {
            GameSPY* owner = nullptr;
            int index = 0;
            int profileId = 0;
            type_t type = PRIVATE_RO;
            std::map<std::string, std::string> current, loaded;
        };
        std::shared_ptr<Data> data;
    };

    // One profile as the account service describes it.
    struct ProfileInfo {
        uint32_t profileId = 0;
        std::string email, nick, firstName, lastName, uniqueNick, homePage;
    };

    // The answer of the newer-version check.
    struct PatchInfo {
        bool available = false;
        bool mandatory = false;
        std::string version;
        int fileId = 0;
        std::string url;
    };

    // One ranked match's statistics record; its snapshots go to the service.
    class GameMatch {
    public:
        explicit GameMatch(GameSPY* owner) : owner(owner) {}
        void AddPlayer(int index, const char* name);
        void AddTeam(int index, const char* name);
        // Sends a snapshot report text, intermediate or final.
        void Snapshot(const char* text, bool final);
        const std::map<int, std::string>& players() const { return playerNames; }
        // A test match's record: the service keeps it out of the ranking.
        bool test = false;
        // The service's result of the last snapshot, and whether it counted.
        inetres_t lastResult = IRES_OK;
        bool ranked = false;

    private:
        GameSPY* owner;
        std::map<int, std::string> playerNames, teamNames;
        // The match's name with the service, made at the first snapshot.
        std::string token;
    };

    // Download progress: (bytes of the whole transfer, bytes so far, user).
    typedef void (*ProgressCallback)(int total, int now, void* user);

    // What NAT detection found.
    struct NatRecord {
        char brand[32] = {};
        char model[32] = {};
        char firmware[32] = {};
        bool ipRestricted = false;
        bool portRestricted = false;
        int promiscuity = 0;
        int natType = 0;
        int mappingScheme = 0;
        bool qr2Compatible = false;
        struct Mapping {
            unsigned privateIp = 0, publicIp = 0;
            unsigned short privatePort = 0, publicPort = 0;
        } mappings[4];
    };

    // Where and how the transport works. The game module reads them from the
    // configuration ("netBindAddress", "netConnectTimeout", "netPeerTimeout").
    struct Settings {
        // A numeric IPv4 address; empty binds every address.
        std::string bindAddress;
        // Milliseconds a connect may take before it fails.
        int connectTimeout = 10000;
        // Milliseconds of silence after which a linked peer counts as gone,
        // on the engine's clock (Timer), as the sessions' time-outs are.
        int peerTimeout = 10000;
        // Milliseconds of the wall clock the silence lasts at the least, in
        // which a peer that lives is always heard: a clock that jumped or a
        // process that stood still finds its peers' words waiting.
        int leastSilence = 1000;
        // Milliseconds a discovery update collects answers.
        int discoveryWindow = 500;
        static Settings fromConfiguration();
    };

    GameSPY(const char* gameName, const char* secretKey, int port, int productId, const char* versionText,
            int distributionId);
    GameSPY(const char* gameName, const char* secretKey, int port, int productId, const char* versionText,
            int distributionId, const Settings& settings);
    virtual ~GameSPY();
    GameSPY(const GameSPY&) = delete;
    GameSPY& operator=(const GameSPY&) = delete;

    // The wrapper used while the game module has set none: no socket, no
    // thread, every service call answers "no backend".
    static GameSPY* noBackend();

    // ---- event operations, implemented by the game module ----
    virtual void reportServerKey(int key, QueryBuffer* buffer) = 0;
    virtual void reportPlayerKey(int key, int index, QueryBuffer* buffer) = 0;
    virtual void reportTeamKey(int key, int index, QueryBuffer* buffer) = 0;
    virtual void reportKeyList(int keyType, KeyBuffer* buffer) = 0;
    // The key numbers to fetch from each found server, one byte each.
    virtual std::string getDiscoveryKeys() = 0;
    virtual int reportCount(int keyType) = 0;
    virtual void onReportError(int code, const char* message) = 0;
    virtual void onClientMessage(const char* data, int length) = 0;
    virtual void onDiscoveryCleared() = 0;
    virtual void onServerFound(const char* address, GameServer& server) = 0;
    virtual void onServerRemoved(const char* address) = 0;
    virtual void onDiscoveryComplete() = 0;
    // The implementation accepts or rejects the connection and owns it.
    virtual void onConnectAttempt(Connection* connection, unsigned ip, unsigned short port, int latency,
                                  const unsigned char* message, int length) = 0;
    virtual PlayerProfile* getOnlineProfile() = 0;
    virtual void onGlobalKeyChanged(const char* nick, const char* key, const char* value) = 0;
    virtual void onAccountDisconnected(int code, const char* reason) = 0;
    virtual void onChatMessage(const char* room, const char* nick, const char* text) = 0;
    virtual void onChatAction(const char* room, const char* nick, const char* text) = 0;
    virtual void onChatNotice(const char* room, const char* nick, const char* text) = 0;
    virtual void onChatConnected(inetres_t result) = 0;
    virtual void onChatDisconnected(const char* reason) = 0;
    virtual void onRoomEntered(const char* room) = 0;
    virtual void onRoomLeft(const char* room) = 0;
    virtual void onUserList(inetres_t result, const char* room, const std::vector<std::string>& nicks) = 0;
    virtual void onUserJoined(const char* room, const char* nick) = 0;
    virtual void onUserLeft(const char* room, const char* nick, const char* reason, const char* extra) = 0;
    virtual void onGameStarted(const char* message, GameServer* server) = 0;
    virtual void onAutoMatchFailed() = 0;
    // Kept for the slot order; the engine never calls it.
    virtual void onUnused() = 0;
    // One pass of the game's main loop during a blocking wait.
    virtual void idle(int milliseconds) = 0;
    virtual bool isCanceled() = 0;
    virtual void resetCancel() = 0;
    virtual void onNatDetected(bool success, const NatRecord& record) = 0;
    virtual Connection* createConnection(Connection::Handle* handle) = 0;

    // ---- pumping ----
    void Think();
    void setBackgroundThink(bool on);
    void registerThinkObject(ThinkObject* object);
    void unregisterThinkObject(ThinkObject* object);

    // ---- transport ----
    void listen(bool on);
    // host must be a numeric IPv4 address; null when the connect cannot start.
    Connection* connect(const char* host, const unsigned char* message, int length, int timeout,
                        unsigned short natPort);
    bool loopback(Connection** first, Connection** second);

    // ---- hosting reports ----
    inetres_t registerGame(bool internet);
    void unregisterGame();
    bool isRegistered() const;
    bool isPublic() const;
    static void registerKey(int key, const char* name);
    // The name of a report key ("hostname"), empty when unknown.
    static std::string keyName(int key);
    void signalStateChanged();

    static void pushString(std::string& text, const char* s);
    static void pushKeyVal(std::string& text, const char* key, const char* value);
    static void pushKeyVal(std::string& text, const char* key, int value);
    static void pushPlayerKeyVal(std::string& text, const char* key, int n, const char* value);
    static void pushPlayerKeyVal(std::string& text, const char* key, int n, int value);
    static void pushTeamKeyVal(std::string& text, const char* key, int n, const char* value);
    static void pushTeamKeyVal(std::string& text, const char* key, int n, int value);
    // Reads a report text back into key/value pairs (escapes undone); false
    // when it is not one.
    static bool parseReport(const char* text, size_t length, std::map<std::string, std::string>& out);

    // ---- discovery ----
    bool startGameDiscovery(bool internet);
    void updateGameDiscovery(const char* filter);
    void thinkGameDiscovery();
    void stopGameDiscovery();
    bool isPublicDiscovery() const;

    // ---- the chat lobby ----
    // Every operation but connect, disconnect, reconnect and
    // isChatConnected does nothing until the chat is connected; results
    // arrive through the chat event operations.
    void inetChatConnect(const char* email, const char* password, const char* nick);
    void inetChatDisconnect();
    void inetChatReconnect();
    bool isChatConnected() const;
    void inetChatJoin(const char* room);
    void inetChatPart(const char* room, const char* reason);
    // To the player nick when given, else to target (a room of the game or
    // a player's nick).
    void inetChatSendMsg(const char* target, const char* nick, const char* text);
    void inetChatSendAction(const char* target, const char* nick, const char* text);
    // Raw commands are not passed to the chat server.
    void inetChatSendRaw(const char* text);
    void inetChatListUsers(const char* room);
    void inetSetGlobalKeys(const char** keys, const char** values, int count);
    void inetWatchGlobalKeys(const char** keys, int count);
    // Up to count stored keys of nick in key order; the texts stay valid
    // until that nick's keys change.
    int inetGetGlobalKeys(const char* nick, const char** keys, const char** values, int count);
    void inetGameStartSignal(const char* message);
    // The kind of a room name: 0 the title room, 1 the group room, 2 the
    // staging room, -1 none of them (or null), -2 a player's nick.
    int chatRoomKind(const char* name) const;
    // The name of a room kind, "#unknown" for another.
    const char* chatRoomName(int kind) const;
    // The nick the chat uses now (after refusals, not the asked one).
    const char* chatNick() const;

    // ---- NAT and addresses ----
    void startNatDetection();
    void NNCallback(int cookie);
    void sendCookie(int cookie, const char* ip, int port);
    // The bind address when set, else the first non-loopback IPv4 interface;
    // 0 when there is none.
    unsigned getLocalIP();

    // ---- accessors ----
    // The transport's port: the one given, or the system's choice for 0.
    int getPort() const;
    int getProductID() const;
    // The operating-system socket of the transport, -1 without one.
    int getSocket() const;
    // Why the transport socket could not be opened ("Cannot open the network
    // port 127.0.0.1:7000: Address already in use"); empty while it is open.
    const std::string& getTransportError() const;
    // The socket did not open because another holds its address and port.
    bool isTransportPortInUse() const;
    // The transport's bytes so far, its headers included; 0 without one.
    void getTransportBytes(uint64_t& sent, uint64_t& received) const;
    unsigned getMyProfileId() const;
    inetres_t backendAvailable();
    // Maps an account-service result to an inetres_t.
    static inetres_t mapAccountResult(int code);
    Internal* internals() { return internal; }

    // Loads the online profile for setMyProfileId: IRES_OK when it is the
    // profile of id and valid, or loads with the password. Profiles live
    // above the network layer, which installs it.
    using ProfileLoader = inetres_t (*)(PlayerProfile* profile, unsigned id, const char* password);
    static void setProfileLoader(ProfileLoader loader);

    // ---- accounts and profiles ----
    // Whether the text passes the service's e-mail format test.
    static bool isEmailValid(const char* email);
    inetres_t inetConnectPM(const char* email, const char* password, const char* nick);
    void inetDisconnectPM();
    inetres_t inetCreateAccount(const char* email, const char* password, const char* nick);
    inetres_t inetCreateProfile(const char* email, const char* password, const char* nick);
    inetres_t inetDeleteProfile(const char* email, const char* password, const char* nick);
    inetres_t inetGetProfiles(const char* email, std::vector<ProfileInfo>& out, bool extended);
    inetres_t inetGetProfileInfo(const char* email, const char* password, const char* nick, ProfileInfo* out);
    inetres_t inetGetProfileInfo(uint32_t profileId, const char* password, ProfileInfo* out);
    inetres_t inetSetProfileInfo(const char* email, const char* password, const char* nick,
                                 const ProfileInfo* info);
    inetres_t inetSetProfileInfo(uint32_t profileId, const char* password, const ProfileInfo* info);
    void addProfileCache(uint32_t profileId, const char* email, const char* nick);
    void getProfileCache(uint32_t profileId, std::string& email, std::string& nick);
    bool isLoggedIn() const;
    // ---- stored data and statistics ----
    void authProfileStorage(uint32_t profileId);
    // The statistics connection's challenge: 8 characters.
    const char* getProfileChallenge();
    // ---- the patch check, downloads and usage ----
    inetres_t checkForPatch(PatchInfo& info);
    inetres_t getURLToBuffer(const char* address, char* buffer, int* size);
    inetres_t getURL(const char* address, const char* file, ProgressCallback progress, void* user);
    void inetTrackUsage();

    // ---- service areas the online service fills in ----
    virtual void startAutoMatch(int count, const char* text);
    virtual void stopAutoMatch();
    // The last automatic-matching status (5 before the first start).
    int getAutoMatchStatus() const;

    // A joiner's proof, issued by the service, that it is the profile it
    // names, for the host's challenge; and the host's check of one.
    inetres_t inetGetJoinProof(uint32_t profileId, const char* challenge, std::string& proof);
    inetres_t inetCheckJoinProof(uint32_t profileId, const char* challenge, const char* proof);
    // Logs the online profile in and makes it "my profile".
    virtual inetres_t setMyProfileId(unsigned long id, const char* password);
    // Opens a view of a profile's stored data; empty when it cannot be opened.
    virtual Storage getProfileStorage(int index, int profileId, Storage::type_t type, const char* password);

    // Sends a storage's changes to the service (Storage::commit).
    virtual inetres_t commitStorage(const Storage& storage);
    // The online profile of my profile id, null without one.
    virtual PlayerProfile* getProfile() { return getMyProfileId() ? getOnlineProfile() : nullptr; }

protected:
    // A wrapper without a service: no socket and no pump thread.
    GameSPY();

private:
    Internal* internal;
};
