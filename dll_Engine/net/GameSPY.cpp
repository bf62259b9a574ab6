// The online-service wrapper: construction, pumping, the blocking waits and
// the small accessors.
#include "net/GameSPY.h"

#include "foundation/AutoMutex.h"
#include "foundation/Config.h"
#include "foundation/Console.h"
#include "foundation/EngineHooks.h"
#include "net/GameSPYInternal.h"
#include "net/OfflineGameSPY.h"
#include "platform/NetTransport.h"

#include <chrono>
#include <cstdio>

namespace {
// The wrapper made last, for the callbacks that carry no user data (NAT
// detection); cleared when that wrapper goes.
std::atomic<GameSPY*> processWrapper{nullptr};

struct ResultName {
    inetres_t value;
    const char* name;
};
const ResultName RESULT_NAMES[] = {
    {IRES_OK, "IRES_OK"},
    {IRES_UNSPECIFIED, "IRES_UNSPECIFIED"},
    {IRES_NO_BACKEND, "IRES_NO_BACKEND"},
    {IRES_EMAIL_FORMAT_ERROR, "IRES_EMAIL_FORMAT_ERROR"},
    {IRES_EMAIL_NOT_FOUND, "IRES_EMAIL_NOT_FOUND"},
    {IRES_NOT_IMPLEMENTED, "IRES_NOT_IMPLEMENTED"},
    {IRES_NOT_CONNECTED, "IRES_NOT_CONNECTED"},
    {IRES_CHAT_LISTUSERS_ERROR, "IRES_CHAT_LISTUSERS_ERROR"},
    {IRES_WRONG_PASSWORD, "IRES_WRONG_PASSWORD"},
    {IRES_LOCAL_MAC_NOT_FOUND, "IRES_LOCAL_MAC_NOT_FOUND"},
    {IRES_REMOTE_MAC_NOT_FOUND, "IRES_REMOTE_MAC_NOT_FOUND"},
    {IRES_PATCH_CHECK_PROBLEM, "IRES_PATCH_CHECK_PROBLEM"},
    {IRES_CANCELED, "IRES_CANCELED"},
    {IRES_NO_RECURSION, "IRES_NO_RECURSION"},
    {IRES_EMAIL_EXISTS, "IRES_EMAIL_EXISTS"},
    {IRES_SERVER_ERROR, "IRES_SERVER_ERROR"},
    {IRES_NETWORK_ERROR, "IRES_NETWORK_ERROR"},
    {IRES_NO_BACKEND_PERMANENT, "IRES_NO_BACKEND_PERMANENT"},
    {IRES_NO_MEMORY, "IRES_NO_MEMORY"},
    {IRES_BAD_PARAMETER, "IRES_BAD_PARAMETER"},
    {IRES_QR2INIT, "IRES_QR2INIT"},
    {IRES_TIMEOUT, "IRES_TIMEOUT"},
};
} // namespace

// A linear search by value; a code that is not in the table gives null, which callers must handle
// before printing.
const char* inetresName(inetres_t result) {
    for (const ResultName& r : RESULT_NAMES)
        if (r.value == result)
            return r.name;
    return nullptr;
}

// Starts from the defaults and overrides only what the configuration supplies. A time-out of zero
// or less is ignored, so a netConnectTimeout of 0 leaves 10000 ms.
GameSPY::Settings GameSPY::Settings::fromConfiguration() {
    Settings s;
    Config* config = engineHooks().config ? engineHooks().config() : nullptr;
    if (!config)
        return s;
    if (CfgVar* v = config->get("netBindAddress"))
        s.bindAddress = v->getString();
    if (CfgVar* v = config->get("netConnectTimeout"); v && v->getInt() > 0)
        s.connectTimeout = v->getInt();
    if (CfgVar* v = config->get("netPeerTimeout"); v && v->getInt() > 0)
        s.peerTimeout = v->getInt();
    return s;
}

GameSPY::Internal::Internal(GameSPY* owner, int distributionId)
    : owner(owner), distributionId(distributionId) {
    chatClient.owner = owner;
    chatClient.in = this;
}

// The loop runs over a copy of the set, so detaching a handle may remove it from the original
// without upsetting the iteration. The host is deleted last, after everything here that may still
// use its socket.
GameSPY::Internal::~Internal() {
    // Links the game module still holds outlive the socket: they go quiet.
    for (TransportHandle* h : std::set<TransportHandle*>(handles))
        detachTransportHandle(h);
    // The relay's allocation is given back while the socket is there.
    if (relay)
        relay->release();
    relayedPeers.clear();
    relay.reset();
    delete broadcastReceiver;
    delete host;
}

// Starts no pump thread, so the destructor finds nothing to join.
GameSPY::GameSPY() : internal(new Internal(this, 0)) {}

GameSPY::GameSPY(const char* gameName, const char* secretKey, int port, int productId,
                 const char* versionText, int distributionId)
    : GameSPY(gameName, secretKey, port, productId, versionText, distributionId,
              Settings::fromConfiguration()) {}

// A socket that cannot be opened does not stop construction: the reason is kept as text and the
// service and pump thread start all the same.
GameSPY::GameSPY(const char* gameName, const char* secretKey, int port, int productId,
                 const char* versionText, int distributionId, const Settings& settings)
    : internal(new Internal(this, distributionId)) {
    Internal& in = *internal;
    in.chatClient.setNames(gameName, secretKey, versionText);
    in.port = uint16_t(port);
    in.productId = productId;
    in.version = versionText ? versionText : "";
    in.settings = settings;
    processWrapper = this;
    // The chat client is driven by Think in the same way as objects registered from outside.
    in.thinkList.insert(&in.chatClient);
    in.credentials.gameName = in.chatClient.gameName;
    in.credentials.secretKey = in.chatClient.secretKey;
    Console::output(1, "Initializing gamespy structures");

    // A bind address that is not a numeric IPv4 address binds nothing.
    const bool anyAddress = settings.bindAddress.empty();
    const std::string where =
        (anyAddress ? std::string("*") : settings.bindAddress) + ":" + std::to_string(port);
    // This reason stands when the address does not parse; otherwise open is given the string to
    // replace it.
    std::string why = "not a numeric IPv4 address";
    const bool numeric = anyAddress || platform::parseIpv4(settings.bindAddress.c_str(), in.bindIp);
    if (numeric) {
        in.host = platform::NetHost::open(in.bindIp, in.port, 64, 2, &why, &in.transportInUse);
        if (in.host) {
            // Port 0 lets the system choose; the wrapper reports the port it got.
            if (in.port == 0)
                in.port = in.host->boundPort();
            in.host->setDatagramHandler(
                [](void* user, uint32_t ip, uint16_t p, const uint8_t* data, size_t length) {
                    return static_cast<Internal*>(user)->routeDatagram(ip, p, data, length);
                },
                &in);
            // A socket on one loopback address does not hear broadcasts to
            // the loopback network: a second one listens there.
            if ((in.bindIp >> 24) == 127)
                in.broadcastReceiver = platform::DatagramReceiver::open(0x7FFFFFFFu, in.port);
        }
    }
    if (!in.host) {
        in.transportError = "Cannot open the network port " + where + ": " + why;
        // A bind address that binds nothing on purpose is no error to log.
        if (numeric)
            Console::errorf("%s", in.transportError.c_str());
    }
    std::vector<platform::Ipv4Interface> interfaces;
    if (platform::ipv4Interfaces(interfaces))
        for (const auto& i : interfaces)
            if (i.netmask)
                in.localSubnets.emplace_back(i.address & i.netmask, i.netmask);
    in.service = createOnlineService(this, &in);
    // Started last, since the thread uses the internal state at once and the fields above must be
    // set by then.
    in.pump = std::thread([&in] { in.pumpThread(); });
}

// The pump thread is joined before anything is torn down, because it works on the same internal
// state. The service goes next, while that state still exists.
GameSPY::~GameSPY() {
    Internal& in = *internal;
    if (in.pump.joinable()) {
        {
            // Setting the flag under the sleep lock keeps the wake-up from falling between the
            // thread's test of stop and its wait, which would delay the join until the wait times
            // out.
            std::lock_guard<std::mutex> lock(in.sleepLock);
            in.stop = true;
        }
        in.sleepWake.notify_all();
        in.pump.join();
    }
    destroyOnlineService(in.service);
    in.service = nullptr;
    in.authRecords.clear();
    in.profileCache.clear();
    GameSPY* self = this;
    // Clears the pointer only if it still names this wrapper; one made later stays in place.
    processWrapper.compare_exchange_strong(self, nullptr);
    delete internal;
}

// Keeps reports going when the main thread is not calling Think, provided background thinking is
// on. The state mutex is released before the sleep, so Think and setBackgroundThink are not held
// up by it.
void GameSPY::Internal::pumpThread() {
    while (!stop) {
        {
            AutoMutex lock(mutex);
            if (reportState != 0 && backgroundThink)
                pumpReport();
        }
        std::unique_lock<std::mutex> lock(sleepLock);
        ++pumpPasses;
        // Sleeps about 50 ms between passes, or less when the destructor sets stop and notifies.
        sleepWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop.load(); });
    }
}

// One pass of the wrapper's work on the calling thread: transport first, then relay, negotiations
// and detection, then reports and discovery, and the registered objects last. Only the report step
// takes the mutex, as it is shared with the pump thread.
void GameSPY::Think() {
    Internal& in = *internal;
    in.pumpTransport();
    in.pumpRelay();
    in.pumpNegotiations();
    in.pumpDetection();
    {
        AutoMutex lock(in.mutex);
        if (in.reportState != 0)
            in.pumpReport();
    }
    in.sendReportAnswers();
    in.sendDiscoveryQuery();
    // A think object may unregister itself or another while thinking.
    const std::set<ThinkObject*> objects = in.thinkList;
    // The loop walks a copy and checks the live list before each call, so an object unregistered
    // earlier in the pass, and perhaps already destroyed, is not touched. One registered during
    // the pass first thinks in the next.
    for (ThinkObject* object : objects)
        if (in.thinkList.count(object))
            object->think();
}

void GameSPY::setBackgroundThink(bool on) {
    AutoMutex lock(internal->mutex);
    internal->backgroundThink = on;
}

void GameSPY::registerThinkObject(ThinkObject* object) {
    if (object)
        internal->thinkList.insert(object);
}

// An object that is not in the list, or null, leaves it unchanged.
void GameSPY::unregisterThinkObject(ThinkObject* object) {
    internal->thinkList.erase(object);
}

// Makes an asynchronous service call look synchronous: start launches it with the wait slot, then
// the loop runs pump and the game's idle until the slot's result is no longer -1. If start returns
// false, startError comes back without waiting.
inetres_t GameSPY::Internal::runBlocking(const std::function<bool(WaitSlot&)>& start, inetres_t startError,
                                         const std::function<void()>& pump) {
    // Idle runs the game's main loop, which may call in here again. The nested call sees busy at
    // 1, puts the count back and is refused, so the outer call's slot is not overwritten.
    if (busy++ != 0) {
        --busy;
        return IRES_NO_RECURSION;
    }
    // A fresh slot, so that the result of an earlier wait cannot end this one.
    wait = WaitSlot();
    if (!start(wait)) {
        --busy;
        return startError;
    }
    // A cancel left over from before this wait must not end it.
    owner->resetCancel();
    while (wait.result == -1) {
        if (pump)
            pump();
        // The pump may have finished the wait, and then a further idle pass is spared.
        if (wait.result != -1)
            break;
        owner->idle(0);
        // Cancelling counts only while the result is still pending; an answer that came during
        // idle wins.
        if (wait.result == -1 && owner->isCanceled())
            wait.result = IRES_CANCELED;
    }
    owner->resetCancel();
    --busy;
    return wait.result;
}

// The result is taken by reference because it has to change during an idle pass for the loop to
// end. One that is already set returns without idling.
inetres_t GameSPY::Internal::waitForAccount(const int& result) {
    owner->resetCancel();
    while (result == -1)
        owner->idle(0);
    owner->resetCancel();
    return result;
}

// Three service codes share the wrong-password answer. A code without its own case keeps its
// number as an offset: 10 becomes IRES_ACCOUNT_ERROR_BASE + 10.
inetres_t GameSPY::mapAccountResult(int code) {
    switch (code) {
    case 0:
        return IRES_OK;
    case 1:
        return IRES_NO_MEMORY;
    case 2:
        return IRES_BAD_PARAMETER;
    case 3:
        return IRES_NETWORK_ERROR;
    case 4:
        return IRES_SERVER_ERROR;
    case 260:
    case 514:
    case 3587:
        return IRES_WRONG_PASSWORD;
    default:
        return IRES_ACCOUNT_ERROR_BASE + code;
    }
}

int GameSPY::getPort() const {
    return internal->port;
}

const std::string& GameSPY::getTransportError() const {
    return internal->transportError;
}

bool GameSPY::isTransportPortInUse() const {
    return internal->transportInUse;
}

int GameSPY::getProductID() const {
    return internal->productId;
}

int GameSPY::getSocket() const {
    return internal->host ? internal->host->socketHandle() : -1;
}

void GameSPY::getTransportBytes(uint64_t& sent, uint64_t& received) const {
    sent = internal->host ? internal->host->bytesSent() : 0;
    received = internal->host ? internal->host->bytesReceived() : 0;
}

unsigned GameSPY::getMyProfileId() const {
    return internal->myProfileId;
}

unsigned GameSPY::getLocalIP() {
    if (internal->bindIp)
        return internal->bindIp;
    // The interfaces are listed anew on each such call, so the answer can change while the wrapper
    // lives.
    std::vector<platform::Ipv4Interface> interfaces;
    if (!platform::ipv4Interfaces(interfaces))
        return 0;
    for (const auto& i : interfaces)
        if (!i.loopback)
            return i.address;
    return 0;
}

// One shared instance, built on the first call; callers must not delete it.
GameSPY* GameSPY::noBackend() {
    static OfflineGameSPY offline;
    return &offline;
}
