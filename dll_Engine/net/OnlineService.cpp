// The online service's accounts, profiles, stored data, patch check and
// downloads: XMPP to the server and our component (platform/XmppLink), HTTP
// to the static files (platform/HttpFetch). Every wait pumps the links and
// the game's main loop, and ends within the service's time-out.
#include "net/OnlineService.h"
#include "net/OnlineAutoMatch.h"

#include "foundation/Config.h"
#include "foundation/Console.h"
#include "foundation/EngineHooks.h"
#include "foundation/FileServer.h"
#include "platform/AccountName.h"
#include "platform/HttpFetch.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>

using platform::HttpFetch;

namespace {
// Set by GameSPY::setProfileLoader() and called as the last step of setMyProfileId(), which ends
// in IRES_UNSPECIFIED while this is null.
GameSPY::ProfileLoader profileLoader = nullptr;
}
using platform::XmppLink;

// Works byte by byte. The cast matters because tolower() does not accept a negative char.
std::string onlinetext::lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

using onlinetext::lower;
using onlinetext::text;

namespace {
const char* const NS = "urn:vextral:lobby";

// The failure of a link that is not online.
inetres_t linkFailure(const XmppLink& link) {
    // Refused credentials become a bad login and a dropped stream a network error; everything else
    // counts as an absent backend.
    switch (link.failure()) {
    case XmppLink::REFUSED:
        return GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN);
    case XmppLink::DROPPED:
        return IRES_NETWORK_ERROR;
    default:
        return IRES_NO_BACKEND;
    }
}

// A missing attribute reads as empty text, so callers cannot tell it from one that was sent empty.
std::string attr(const std::map<std::string, std::string>& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

// Gives 0 for an id that is missing, has trailing characters or needs more than 32 bits: "42"
// gives 42, while "42x" and "4294967296" give 0. Callers can therefore treat 0 as no id.
uint32_t idOf(const std::map<std::string, std::string>& m) {
    const std::string v = attr(m, "id");
    char* end = nullptr;
    const unsigned long long id = std::strtoull(v.c_str(), &end, 10);
    return v.empty() || *end || id > 0xFFFFFFFFull ? 0 : uint32_t(id);
}
} // namespace

// Later sources win: the defaults, then the configuration, then the environment. Numbers replace
// the earlier value only when above 0, so an environment port of "abc", which reads as 0, changes
// nothing. Text is taken even when empty.
ServiceSettings ServiceSettings::fromConfiguration() {
    ServiceSettings s;
    if (Config* config = engineHooks().config ? engineHooks().config() : nullptr) {
        if (CfgVar* v = config->get("onlineXmppHost"))
            s.xmppHost = v->getString();
        if (CfgVar* v = config->get("onlineXmppPort"); v && v->getInt() > 0)
            s.xmppPort = v->getInt();
        if (CfgVar* v = config->get("onlineDomain"))
            s.domain = v->getString();
        if (CfgVar* v = config->get("onlineHttp"))
            s.http = v->getString();
        if (CfgVar* v = config->get("onlineWaitSeconds"); v && v->getFloat() > 0)
            s.waitSeconds = v->getFloat();
        if (CfgVar* v = config->get("onlineMaxDownload"); v && v->getFloat() > 0)
            s.maxDownload = v->getFloat();
        if (CfgVar* v = config->get("onlineStatsHttp"))
            s.statsHttp = v->getString();
        if (CfgVar* v = config->get("onlineAutoMatchRestart"); v && v->getFloat() > 0)
            s.autoMatchRestart = v->getFloat();
        if (CfgVar* v = config->get("onlineAutoMatchPoll"); v && v->getFloat() > 0)
            s.autoMatchPoll = v->getFloat();
        if (CfgVar* v = config->get("onlineStun"))
            s.stun = v->getString();
    }
    if (const char* v = std::getenv("VEXTRAL_XMPP_HOST"))
        s.xmppHost = v;
    if (const char* v = std::getenv("VEXTRAL_XMPP_PORT"); v && std::atoi(v) > 0)
        s.xmppPort = std::atoi(v);
    if (const char* v = std::getenv("VEXTRAL_XMPP_DOMAIN"))
        s.domain = v;
    if (const char* v = std::getenv("VEXTRAL_HTTP"))
        s.http = v;
    // Only the environment sets this one; no configuration variable is read for it.
    if (const char* v = std::getenv("VEXTRAL_LOBBY_JID"))
        s.lobby = v;
    if (const char* v = std::getenv("VEXTRAL_STUN"))
        s.stun = v;
    if (const char* v = std::getenv("VEXTRAL_WAIT_SECONDS"); v && std::atof(v) > 0)
        s.waitSeconds = std::atof(v);
    if (const char* v = std::getenv("VEXTRAL_STATS_HTTP"))
        s.statsHttp = v;
    return s;
}

OnlineService* createOnlineService(GameSPY* owner, GameSPY::Internal* internal) {
    return new OnlineService(owner, internal);
}

void destroyOnlineService(OnlineService* service) {
    delete service;
}

// ---- waits ----

OnlineService::OnlineService(GameSPY* owner, GameSPY::Internal* internal)
    : owner(owner), in(internal), settings(ServiceSettings::fromConfiguration()), account(*this, false) {
    // The think list holds plain pointers to members of this object, so the destructor has to take
    // them out again.
    in->thinkList.insert(&account);
    pumper.service = this;
    gamesPump.service = this;
    in->thinkList.insert(&gamesPump);
    // Splits at the last colon into address and port. The port is taken only when parseIpv4()
    // accepts the address part; otherwise stunPort stays as it was.
    const size_t colon = settings.stun.rfind(':');
    if (colon != std::string::npos && platform::parseIpv4(settings.stun.substr(0, colon).c_str(), stunIp))
        stunPort = uint16_t(std::atoi(settings.stun.c_str() + colon + 1));
}

OnlineService::~OnlineService() {
    in->thinkList.erase(&account);
    // Only openStatistics() and inetTrackUsage() insert the pumper, so it may not be in the list
    // here.
    in->thinkList.erase(&pumper);
    in->thinkList.erase(&gamesPump);
}

// One pass for the waits. Temporary clients are polled from their own list, so their links move on
// while an operation waits for them.
void OnlineService::pump(int milliseconds) {
    account.think();
    for (AccountClient* t : temporaries)
        t->think();
    pumpOthers(milliseconds);
}

// Only the statistics link is given the waiting time. Usage reports that have finished are dropped
// without a look at their result.
void OnlineService::pumpOthers(int milliseconds) {
    if (statistics)
        statistics->poll(milliseconds);
    for (auto& p : profileLinks)
        p.second->poll();
    // erase() already returns the following element, so the iterator is advanced by hand only past
    // an unfinished report.
    for (auto it = usageReports.begin(); it != usageReports.end();)
        it = (*it)->poll() ? usageReports.erase(it) : it + 1;
}

namespace {
// Runs until done() or the time-out; false on the time-out. Each pass
// pumps the service and one pass of the game's main loop.
template <class Done> bool waitFor(OnlineService& s, Done done) {
    const double start = platform::monotonicSeconds();
    // The cancel state is cleared on entry and again on the way out. The loop never asks for it:
    // only done() or the time-out ends this wait.
    s.owner->resetCancel();
    bool ok = true;
    while (!done()) {
        if (platform::monotonicSeconds() - start > s.settings.waitSeconds) {
            ok = false;
            break;
        }
        s.pump(2);
        // Asked again between pumping and idle(), so an answer that came in with this pump ends
        // the wait without another pass of the main loop.
        if (done())
            break;
        s.owner->idle(0);
    }
    s.owner->resetCancel();
    return ok;
}
} // namespace

// Waits until the link has left CONNECTING and then translates its state. The condition polls the
// link itself, because a link that a caller holds in a local variable is in none of the lists
// pump() walks.
inetres_t OnlineService::waitOnline(XmppLink& link) {
    if (!waitFor(*this, [&link] {
            link.poll();
            return link.state() != XmppLink::CONNECTING;
        }))
        return IRES_TIMEOUT;
    return link.state() == XmppLink::ONLINE ? IRES_OK : linkFailure(link);
}

// Sends one request and waits for its answer. The codes "exists" and "not-found" also return
// IRES_OK, since what they mean depends on the operation, so callers must look at out.code where
// these can occur.
inetres_t OnlineService::call(XmppLink* link, const std::string& op,
                              const std::map<std::string, std::string>& args, const std::string* data,
                              bool set, Answer& out) {
    // Emptied first, so a failed call leaves no earlier answer behind.
    out = Answer();
    if (!link)
        return IRES_NOT_CONNECTED;
    if (link->state() != XmppLink::ONLINE)
        return link->state() == XmppLink::FAILED ? linkFailure(*link) : IRES_NOT_CONNECTED;
    const int number = link->request(settings.lobbyJid(), NS, op, args, data, set);
    ++requestsSent;
    // A vanished reply or a link that is no longer online ends the wait too; the branches below
    // tell these cases apart.
    const bool answered = waitFor(*this, [link, number] {
        link->poll();
        const XmppLink::Reply* r = link->reply(number);
        return !r || r->done || link->state() != XmppLink::ONLINE;
    });
    const XmppLink::Reply* r = link->reply(number);
    // Each way out from here on forgets the request, so that its entry does not stay with the
    // link.
    if (!answered || !r) {
        link->forget(number);
        return IRES_TIMEOUT;
    }
    if (!r->done) {
        link->forget(number);
        return linkFailure(*link);
    }
    inetres_t result = IRES_OK;
    if (r->error) {
        // The server answers for a missing component; a closed stream
        // ends every wait.
        result = r->condition == "closed" ? IRES_NETWORK_ERROR : IRES_NO_BACKEND;
    } else {
        // The parts are copied out because r points into the link and the request is forgotten
        // below.
        out.attrs = r->attrs;
        out.items = r->items;
        out.data = r->data;
        out.code = attr(r->attrs, "code");
        if (out.code == "bad-request")
            result = IRES_BAD_PARAMETER;
        else if (out.code == "server-error")
            result = IRES_SERVER_ERROR;
        else if (out.code == "forbidden")
            result = GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN);
        else if (out.code != "ok" && out.code != "exists" && out.code != "not-found")
            result = IRES_UNSPECIFIED;
    }
    link->forget(number);
    return result;
}

// Downloads into memory while the service keeps running. IRES_OK only means that a server
// answered, so callers must check status: a missing page has the result 1404 and gives IRES_OK
// with status 404, while a result of 7 gives IRES_NO_BACKEND.
inetres_t OnlineService::fetch(const std::string& address, size_t maxBytes, std::string& body, long& status) {
    std::unique_ptr<HttpFetch> f = HttpFetch::toMemory(address, maxBytes);
    if (!f)
        return IRES_UNSPECIFIED;
    if (!waitFor(*this, [&f] { return f->poll(); })) {
        f->cancel();
        return IRES_TIMEOUT;
    }
    status = f->status();
    body = f->body();
    // 1000 + a status is an answer; anything else means nobody answered.
    if (f->result() != 0 && f->result() < 1000)
        return IRES_NO_BACKEND;
    return IRES_OK;
}

// Reads a tiny status text from the web server and maps it to a result; text other than the three
// known digits is IRES_UNSPECIFIED.
inetres_t OnlineService::availability() {
    std::string body;
    long status = 0;
    const inetres_t r = fetch(settings.http + "/vextral/available", 64, body, status);
    // A time-out is folded into the absent backend here, so callers need no separate case for it.
    if (r == IRES_TIMEOUT || r == IRES_NO_BACKEND)
        return IRES_NO_BACKEND;
    if (r != IRES_OK || status != 200)
        return status == 404 ? IRES_NO_BACKEND : IRES_UNSPECIFIED;
    // Trailing white space goes first, so a file holding "1" and a line break still matches "1".
    while (!body.empty() && std::isspace((unsigned char)body.back()))
        body.pop_back();
    if (body == "1")
        return IRES_OK;
    if (body == "2")
        return IRES_NO_BACKEND_PERMANENT;
    if (body == "3")
        return IRES_NO_BACKEND;
    return IRES_UNSPECIFIED;
}

// The login name is derived from the e-mail. createAccount() registers the same accountNode(), so
// both must change together or new accounts could not log in.
std::string OnlineService::accountJid(const std::string& email) const {
    return platform::accountNode(email) + "@" + settings.domain;
}

// ---- the account client ----

AccountClient::AccountClient(OnlineService& service, bool temporary)
    : service(service), temporary(temporary) {
    // Registers with the service so that pump() reaches this client; the destructor removes the
    // pointer again.
    if (temporary)
        service.temporaries.push_back(this);
}

AccountClient::~AccountClient() {
    // Closes a logged-in link without raising the disconnect event. A link that never got as far
    // as a login is released by the reset that follows.
    logout(false);
    link.reset();
    if (temporary)
        service.temporaries.erase(std::remove(service.temporaries.begin(), service.temporaries.end(), this),
                                  service.temporaries.end());
}

void AccountClient::think() {
    if (link)
        link->poll();
}

// Makes sure there is a link to ask through. One that is online is kept, whether logged in or
// anonymous; otherwise the service's availability is checked and a new anonymous link replaces the
// old one.
inetres_t AccountClient::initialise() {
    if (link && link->state() == XmppLink::ONLINE)
        return IRES_OK;
    const inetres_t available = service.availability();
    if (available != IRES_OK)
        return available;
    link = XmppLink::login(service.settings.xmppHost, service.settings.xmppPort,
                           service.settings.anonymousDomain(), "");
    return service.waitOnline(*link);
}

// IRES_OK means that the account exists and IRES_EMAIL_NOT_FOUND that it does not. It also leaves
// an online link behind, which search() goes on to use.
inetres_t AccountClient::emailCheck(const std::string& address) {
    if (!GameSPY::isEmailValid(address.c_str()))
        return IRES_EMAIL_FORMAT_ERROR;
    inetres_t r = initialise();
    if (r != IRES_OK)
        return r;
    OnlineService::Answer a;
    r = service.call(link.get(), "account", {{"email", address}}, nullptr, false, a);
    if (r != IRES_OK)
        return r;
    return attr(a.attrs, "exists") == "1" ? IRES_OK : IRES_EMAIL_NOT_FOUND;
}

// Replaces the client's link even when the login then fails. loggedIn is left alone: that also
// takes a profile, which login() looks up.
inetres_t AccountClient::connectAs(const std::string& address, const std::string& secret) {
    link = XmppLink::login(service.settings.xmppHost, service.settings.xmppPort, service.accountJid(address),
                           secret);
    const inetres_t r = service.waitOnline(*link);
    if (r == IRES_OK)
        accountJid = service.accountJid(address);
    return r;
}

// Reaches the service, logs in as the account, looks up the profile by e-mail and nick, and
// announces this machine's address. A failure after the account login drops the link, so being
// logged in means both an accepted password and an existing profile.
inetres_t AccountClient::login(const std::string& address, const std::string& secret,
                               const std::string& name) {
    inetres_t r = initialise();
    if (r != IRES_OK)
        return r;
    if (!GameSPY::isEmailValid(address.c_str()))
        return IRES_EMAIL_FORMAT_ERROR;
    // A malformed address has already returned above, so it does not end an earlier login.
    logout(false);
    email = address;
    password = secret;
    nick = name;
    r = connectAs(address, secret);
    if (r != IRES_OK) {
        link.reset();
        return r;
    }
    std::vector<GameSPY::ProfileInfo> found;
    OnlineService::Answer a;
    r = service.call(link.get(), "search", {{"email", address}, {"nick", name}}, nullptr, false, a);
    // The password was accepted, but without a matching profile the login still fails, and is
    // reported as a bad login.
    if (r != IRES_OK || a.items.empty()) {
        link.reset();
        return r != IRES_OK ? r : GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN);
    }
    // The first match is taken, and the nick is stored as the service returns it instead of as it
    // was passed in.
    profileId = idOf(a.items[0]);
    nick = attr(a.items[0], "nick");
    service.owner->addProfileCache(profileId, address.c_str(), nick.c_str());
    loggedIn = true;
    const uint32_t ip = service.owner->getLocalIP();
    char location[96];
    // The first octet sits in the lowest byte of ip: 0x04030201 is written as 1, 2, 3, 4.
    std::snprintf(location, sizeof location, "%s://%u.%u.%u.%u:%u/", service.in->credentials.gameName.c_str(),
                  ip & 255, (ip >> 8) & 255, (ip >> 16) & 255, ip >> 24, unsigned(service.owner->getPort()));
    link->presence("", std::string("online ") + location);
    return IRES_OK;
}

// Closes the link only when a profile was logged in; an anonymous link stays for later requests.
// With event set the owner is told in either case.
void AccountClient::logout(bool event) {
    if (loggedIn && link) {
        link->close();
        link.reset();
    }
    profileId = 0;
    loggedIn = false;
    if (event)
        service.owner->onAccountDisconnected(IRES_ACCOUNT_USER_DISCONNECT, "user disconnect");
}

// Results are appended to out, which is not cleared. When a detail request fails, the profiles
// added before it stay there although an error is returned.
inetres_t AccountClient::search(const std::string& address, const std::string& name,
                                std::vector<GameSPY::ProfileInfo>& out, bool details) {
    inetres_t r = emailCheck(address);
    if (r != IRES_OK)
        return r;
    // Without a login the details are quietly left out, and homePage and uniqueNick stay unset.
    details = details && loggedIn;
    OnlineService::Answer a;
    r = service.call(link.get(), "search", {{"email", address}, {"nick", name}}, nullptr, false, a);
    if (r != IRES_OK)
        return r;
    for (const auto& item : a.items) {
        GameSPY::ProfileInfo info;
        info.profileId = idOf(item);
        info.email = attr(item, "email");
        info.nick = attr(item, "nick");
        info.firstName = attr(item, "firstname");
        info.lastName = attr(item, "lastname");
        service.owner->addProfileCache(info.profileId, info.email.c_str(), info.nick.c_str());
        if (details) {
            OnlineService::Answer d;
            // One more request per profile: three profiles with details take one account check,
            // one search and three of these, and each waits with its own time-out.
            r = service.call(link.get(), "info", {{"id", std::to_string(info.profileId)}}, nullptr, false, d);
            if (r != IRES_OK)
                return r;
            if (!d.items.empty()) {
                info.homePage = attr(d.items[0], "homepage");
                info.uniqueNick = attr(d.items[0], "uniquenick");
            }
        }
        out.push_back(info);
    }
    return IRES_OK;
}

// Changes the logged-in profile at the service first. The local nick and the cache follow only
// once that has succeeded.
inetres_t AccountClient::setInfo(const GameSPY::ProfileInfo& info) {
    if (!loggedIn)
        return IRES_NOT_CONNECTED;
    OnlineService::Answer a;
    const inetres_t r = service.call(link.get(), "set-info",
                                     {{"id", std::to_string(profileId)},
                                      {"nick", info.nick},
                                      {"email", info.email},
                                      {"firstname", info.firstName},
                                      {"lastname", info.lastName},
                                      {"homepage", info.homePage}},
                                     nullptr, true, a);
    if (r != IRES_OK)
        return r;
    // call() lets "exists" pass as a success, so a taken nick has to be caught here.
    if (a.code == "exists")
        return GameSPY::mapAccountResult(ACCOUNT_NICK_TAKEN);
    // An empty nick leaves the known one in place, and the cache entry below is then written with
    // that.
    if (!info.nick.empty())
        nick = info.nick;
    service.owner->addProfileCache(profileId, info.email.c_str(), nick.c_str());
    think();
    return IRES_OK;
}

// Logs in to the account to add a profile, but does not enter it: loggedIn and profileId stay as
// they were.
inetres_t AccountClient::createProfile(const std::string& address, const std::string& secret,
                                       const std::string& name) {
    inetres_t r = connectAs(address, secret);
    if (r != IRES_OK)
        return r;
    OnlineService::Answer a;
    r = service.call(link.get(), "create-profile", {{"email", address}, {"nick", name}}, nullptr, true, a);
    if (r != IRES_OK)
        return r;
    if (a.code == "exists")
        return GameSPY::mapAccountResult(ACCOUNT_NICK_TAKEN);
    // An answer without a usable id counts as a failure, even though the call itself went through.
    return idOf(a.attrs) ? IRES_OK : IRES_UNSPECIFIED;
}

inetres_t AccountClient::createAccount(const std::string& address, const std::string& secret,
                                       const std::string& name) {
    // Here the results of emailCheck() swap their meaning: an address that is found is the
    // failure, and only IRES_EMAIL_NOT_FOUND lets the registration go on.
    inetres_t r = emailCheck(address);
    if (r == IRES_OK)
        return IRES_EMAIL_EXISTS;
    if (r != IRES_EMAIL_NOT_FOUND)
        return r;
    if (secret.empty() || name.empty())
        return IRES_BAD_PARAMETER;
    std::unique_ptr<XmppLink> reg =
        XmppLink::registration(service.settings.xmppHost, service.settings.xmppPort, service.settings.domain,
                               platform::accountNode(address), secret);
    // registered() stays at -1 until the outcome is known. The condition polls reg itself, as
    // pump() does not know this local link.
    if (!waitFor(service, [&reg] {
            reg->poll();
            return reg->registered() != -1;
        }))
        return IRES_TIMEOUT;
    // 2 is a failed registration. The reason on the link decides between an absent backend and a
    // server error.
    if (reg->registered() == 2)
        return reg->failure() == XmppLink::UNREACHABLE ? IRES_NO_BACKEND : IRES_SERVER_ERROR;
    // A name already registered is an earlier attempt that made no profile:
    // its password completes it.
    r = createProfile(address, secret, name);
    // The name was registered before and the password does not open it, so it is no half-finished
    // attempt of this caller and the address is reported as in use.
    if (reg->registered() == 1 && r == GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN))
        return IRES_EMAIL_EXISTS;
    return r;
}

// Deletes the profile by the nick stored at login. Afterwards only the logged-in state is cleared;
// the link itself stays open.
inetres_t AccountClient::deleteProfile() {
    if (!loggedIn)
        return IRES_NOT_CONNECTED;
    OnlineService::Answer a;
    const inetres_t r = service.call(link.get(), "delete-profile", {{"nick", nick}}, nullptr, true, a);
    if (r != IRES_OK)
        return r;
    if (a.code == "not-found")
        return IRES_UNSPECIFIED;
    profileId = 0;
    loggedIn = false;
    return IRES_OK;
}

// ---- statistics and stored data ----

void OnlineService::openStatistics() {
    // statsOpen is only a flag. A link that has failed or closed since then resets it, so the code
    // below opens a new link and draws a new challenge.
    if (in->statsOpen && (!statistics || statistics->state() != XmppLink::ONLINE))
        in->statsOpen = false;
    if (in->statsOpen)
        return;
    statistics = XmppLink::login(settings.xmppHost, settings.xmppPort, settings.anonymousDomain(), "");
    in->thinkList.insert(&pumper);
    // The result is not passed on. A failed connection shows in the link's state, which the next
    // call checks above before it tries again.
    waitOnline(*statistics);
    static const char CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    challenge.clear();
    // Picks among 62 characters; the - 1 leaves out the terminating zero of the array.
    for (int i = 0; i < 8; ++i)
        challenge += CHARS[device() % (sizeof CHARS - 1)];
    in->statsOpen = true;
}

// Stores the password for a later authenticate() without logging in. A record that has already
// succeeded is left alone, so another password for it is ignored until setMyProfileId() resets the
// record.
void OnlineService::prepareAuthentication(uint32_t id, const char* password) {
    GameSPY::Internal::AuthRecord& record = in->authRecords[id];
    if (!record.localId)
        record.localId = nextLocalId++;
    if (record.success)
        return;
    openStatistics();
    // The response is the login itself: the password, kept in memory only.
    record.response = text(password);
    // Lets authenticate() try again after an earlier failure.
    record.done = false;
}

// Proves the ownership of a profile by logging in with the stored password. The outcome is
// remembered: once done is set, further calls return it without another login, until
// prepareAuthentication() or setMyProfileId() clears it.
bool OnlineService::authenticate(uint32_t id) {
    GameSPY::Internal::AuthRecord& record = in->authRecords[id];
    if (!record.localId)
        record.localId = nextLocalId++;
    if (record.done)
        return record.success;
    // Recorded as a failure before the attempt, so the early returns below need not do it. The
    // waits also run the main loop, and a call for the same id from there returns at once instead
    // of starting a second login.
    record.success = false;
    record.done = true;
    std::string email, nick;
    owner->getProfileCache(id, email, nick);
    // The login name is made from the e-mail. When the cache does not have it, the service is
    // asked and the answer is cached for linkFor().
    if (email.empty() && statistics) {
        Answer a;
        if (call(statistics.get(), "info", {{"id", std::to_string(id)}}, nullptr, false, a) == IRES_OK &&
            !a.items.empty()) {
            email = attr(a.items[0], "email");
            owner->addProfileCache(id, email.c_str(), attr(a.items[0], "nick").c_str());
        }
    }
    if (email.empty() || record.response.empty())
        return false;
    const std::string jid = accountJid(email);
    std::unique_ptr<XmppLink> link =
        XmppLink::login(settings.xmppHost, settings.xmppPort, jid, record.response);
    if (waitOnline(*link) != IRES_OK)
        return false;
    // The main account already has a link under this name, so the new one is dropped and linkFor()
    // falls through to the account's. Otherwise the new link is kept for this profile.
    if (account.isLoggedIn() && account.getAccountJid() == jid)
        profileLinks.erase(id);
    else
        profileLinks[id] = std::move(link);
    record.success = true;
    return true;
}

// Reads of the public types go through the anonymous link. Anything else prefers the profile's own
// link, then the main account's when it is the same account, and last the anonymous one. The >=
// relies on the public types standing at the end of the enumeration.
XmppLink* OnlineService::linkFor(uint32_t id, int type, bool write) {
    if (!write && type >= GameSPY::Storage::PUBLIC_RO)
        return statistics.get();
    auto it = profileLinks.find(id);
    if (it != profileLinks.end())
        return it->second.get();
    std::string email, nick;
    owner->getProfileCache(id, email, nick);
    if (account.isLoggedIn() && !email.empty() && account.getAccountJid() == accountJid(email))
        return account.getLink();
    return statistics.get();
}

// Fetches the set named by profile, type and index. Both the loaded and the current values are
// replaced, so uncommitted changes are lost; on a failure the view stays as it was.
inetres_t OnlineService::loadStorage(const GameSPY::Storage& storage) {
    Answer a;
    const uint32_t id = uint32_t(storage.getProfileId());
    inetres_t r = call(linkFor(id, storage.getType(), false), "storage-get",
                       {{"id", std::to_string(id)},
                        {"type", std::to_string(int(storage.getType()))},
                        {"index", std::to_string(storage.getIndex())}},
                       nullptr, false, a);
    if (r != IRES_OK)
        return r;
    // call() also returns IRES_OK for "not-found" and "exists"; here only "ok" brings data.
    if (a.code != "ok")
        return GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN);
    std::map<std::string, std::string> values;
    if (!GameSPY::parseReport(a.data.data(), a.data.size(), values))
        return IRES_SERVER_ERROR;
    storage.setLoaded(values, true);
    return IRES_OK;
}

// Sends only the differences from the loaded values. With a=1, b=2 loaded and a=1, b=3, c=4
// current, the report holds b=3 and c=4.
inetres_t OnlineService::commitStorage(const GameSPY::Storage& storage) {
    const auto& current = storage.getAllData();
    const auto& loaded = storage.getLoaded();
    std::string report;
    for (const auto& kv : current) {
        auto it = loaded.find(kv.first);
        if (it == loaded.end() || it->second != kv.second)
            GameSPY::pushKeyVal(report, kv.first.c_str(), kv.second.c_str());
    }
    // A key that is gone from the current values is sent with an empty value, as leaving it out
    // would look like no change.
    for (const auto& kv : loaded)
        if (!current.count(kv.first))
            GameSPY::pushKeyVal(report, kv.first.c_str(), "");
    // Without changes there is neither a login nor a request, so an unchanged view commits
    // successfully even without a password.
    if (report.empty())
        return IRES_OK;
    const uint32_t id = uint32_t(storage.getProfileId());
    if (!authenticate(id))
        return GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN);
    Answer a;
    const inetres_t r = call(linkFor(id, storage.getType(), true), "storage-set",
                             {{"id", std::to_string(id)},
                              {"type", std::to_string(int(storage.getType()))},
                              {"index", std::to_string(storage.getIndex())}},
                             &report, true, a);
    if (r != IRES_OK)
        return r;
    if (a.code != "ok")
        return GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN);
    // What was sent becomes the base of the next comparison; false leaves the current values
    // untouched.
    storage.setLoaded(current, false);
    return IRES_OK;
}

// Makes a profile the game's own after a fresh check of its password, and then hands it to the
// profile loader.
inetres_t OnlineService::setMyProfileId(uint32_t id, const char* password) {
    openStatistics();
    GameSPY::Internal::AuthRecord& record = in->authRecords[id];
    // Reset first, because prepareAuthentication() skips a record that has succeeded and the new
    // password would go unchecked.
    record.done = record.success = false;
    const inetres_t available = availability();
    if (available != IRES_OK)
        return available;
    prepareAuthentication(id, password);
    // The failure is called a wrong password only while the statistics link is up; otherwise it is
    // put down to the connection.
    if (!authenticate(id))
        return statistics && statistics->state() == XmppLink::ONLINE ? IRES_WRONG_PASSWORD
                                                                     : IRES_NOT_CONNECTED;
    // Set before the loader runs and kept when the loader fails. myLink() and inetTrackUsage()
    // work with this id.
    in->myProfileId = id;
    PlayerProfile* profile = owner->getOnlineProfile();
    return profile && profileLoader ? profileLoader(profile, id, password) : IRES_UNSPECIFIED;
}

void GameSPY::setProfileLoader(ProfileLoader loader) {
    profileLoader = loader;
}

// ---- the patch file ----

bool isNewerVersion(const std::string& a, const std::string& b) {
    // Compares number by number, not as text: "1.10" is newer than "1.9". A missing number counts
    // as 0, so "1.2" and "1.2.0" are equal and the result is false.
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        unsigned long x = 0, y = 0;
        // The limit stops the number well before it could overflow, at 999999999 at most. The rest
        // of a longer run of digits is compared as the next number.
        while (i < a.size() && std::isdigit((unsigned char)a[i]) && x < 100000000)
            x = x * 10 + unsigned(a[i++] - '0');
        while (j < b.size() && std::isdigit((unsigned char)b[j]) && y < 100000000)
            y = y * 10 + unsigned(b[j++] - '0');
        if (x != y)
            return x > y;
        // Past the separator (or any other character) to the next number.
        while (i < a.size() && !std::isdigit((unsigned char)a[i]))
            ++i;
        while (j < b.size() && !std::isdigit((unsigned char)b[j]))
            ++j;
    }
    return false;
}

// Returns false only for a file without a version. A version that is not newer returns true with
// an empty out, so callers must look at out.available.
bool readPatchFile(const std::string& file, const std::string& current, GameSPY::PatchInfo& out) {
    out = GameSPY::PatchInfo();
    GameSPY::PatchInfo read;
    size_t start = 0;
    while (start < file.size()) {
        // The last line needs no line break: end becomes the file's size, and start then lies past
        // it and ends the loop.
        size_t end = file.find('\n', start);
        if (end == std::string::npos)
            end = file.size();
        std::string line = file.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        // Split at the first equals sign, so further ones in an address stay part of the value,
        // which is cut at 1024 characters.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1, 1024);
        // Unknown keys are passed over, and a repeated key keeps its last value.
        if (key == "version")
            read.version = value;
        else if (key == "mandatory")
            read.mandatory = value == "1";
        else if (key == "fileid")
            read.fileId = int(std::strtol(value.c_str(), nullptr, 10) & 0x7fffffff);
        else if (key == "url")
            read.url = value;
    }
    if (read.version.empty())
        return false;
    if (isNewerVersion(read.version, current)) {
        out = read;
        out.available = true;
    }
    return true;
}

// ---- the wrapper's operations ----

namespace {
// Null for a wrapper without a service, so the operations below test it before they use it.
OnlineService* serviceOf(GameSPY* spy) {
    return spy->internals()->service;
}
} // namespace

// Checks only the form. Something must stand before the first @, and the domain needs 5 to 63
// characters: "ab.cd" is just long enough, "b.cd" is not. A second @ fails as a character not
// allowed in a domain.
bool GameSPY::isEmailValid(const char* email) {
    if (!email || !*email)
        return false;
    const char* at = std::strchr(email, '@');
    if (!at || at == email)
        return false;
    const char* domain = at + 1;
    const size_t length = std::strlen(domain);
    if (length < 5 || length > 63)
        return false;
    // Starting with the @ lets one test reject both a leading dot and two dots in a row.
    char previous = '@';
    for (const char* c = domain; *c; ++c) {
        const bool ok = std::isalnum((unsigned char)*c) || *c == '-' || *c == '.' || *c == '_';
        if (!ok || (*c == '.' && (previous == '@' || previous == '.')))
            return false;
        previous = *c;
    }
    const char* dot = std::strrchr(domain, '.');
    // Without a dot the whole domain counts as the last part and passes. A dot at the end leaves
    // an empty last part, which fails.
    const char* last = dot ? dot + 1 : domain;
    return std::strlen(last) >= 2;
}

inetres_t GameSPY::backendAvailable() {
    OnlineService* s = serviceOf(this);
    return s ? s->availability() : IRES_NO_BACKEND;
}

inetres_t GameSPY::inetConnectPM(const char* email, const char* password, const char* nick) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    // Stored before the login is tried, so the credentials stay after a failure as well.
    internal->credentials.email = text(email);
    internal->credentials.password = text(password);
    internal->credentials.nick = text(nick);
    return s->account.login(text(email), text(password), text(nick));
}

void GameSPY::inetDisconnectPM() {
    if (OnlineService* s = serviceOf(this))
        s->account.logout(true);
}

bool GameSPY::isLoggedIn() const {
    return internal->service && internal->service->account.isLoggedIn();
}

inetres_t GameSPY::inetCreateAccount(const char* email, const char* password, const char* nick) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    // A temporary client leaves the main login untouched, and its destructor gives up the link
    // when the operation returns.
    AccountClient client(*s, true);
    return client.createAccount(text(email), text(password), text(nick));
}

inetres_t GameSPY::inetCreateProfile(const char* email, const char* password, const char* nick) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    AccountClient client(*s, true);
    // Profiles are added only to an existing account; an unknown address ends here with
    // IRES_EMAIL_NOT_FOUND.
    const inetres_t r = client.emailCheck(text(email));
    if (r != IRES_OK)
        return r;
    return client.createProfile(text(email), text(password), text(nick));
}

inetres_t GameSPY::inetDeleteProfile(const char* email, const char* password, const char* nick) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    AccountClient client(*s, true);
    inetres_t r = client.login(text(email), text(password), text(nick));
    if (r != IRES_OK)
        return r;
    // Read now, because deleteProfile() sets the client's id to 0, and the cache and the main
    // account are still to be matched against it.
    const uint32_t id = client.getProfileId();
    r = client.deleteProfile();
    if (r == IRES_OK) {
        internal->profileCache.erase(id);
        // The main account may be logged in to the very profile that was deleted; it is then
        // logged out without an event.
        if (s->account.getProfileId() == id)
            s->account.logout(false);
    }
    return r;
}

inetres_t GameSPY::inetGetProfiles(const char* email, std::vector<ProfileInfo>& out, bool extended) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    return s->account.search(text(email), "", out, extended);
}

inetres_t GameSPY::inetGetProfileInfo(const char* email, const char* password, const char* nick,
                                      ProfileInfo* out) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    // Declared out here because client may point to it until the search is over.
    std::unique_ptr<AccountClient> temporary;
    AccountClient* client = &s->account;
    // Any main login is good enough to ask with, even that of another profile; password is used
    // only when a temporary login is needed.
    if (!client->isLoggedIn()) {
        temporary.reset(new AccountClient(*s, true));
        const inetres_t r = temporary->login(text(email), text(password), text(nick));
        if (r != IRES_OK)
            return r;
        client = temporary.get();
    }
    std::vector<ProfileInfo> found;
    const inetres_t r = client->search(text(email), text(nick), found, true);
    if (r != IRES_OK)
        return r;
    if (found.empty())
        return IRES_UNSPECIFIED;
    if (out)
        *out = found[0];
    return IRES_OK;
}

inetres_t GameSPY::inetGetProfileInfo(uint32_t profileId, const char* password, ProfileInfo* out) {
    std::string email, nick;
    // An id that is not in the cache yields empty texts, and the address check then refuses the
    // operation.
    getProfileCache(profileId, email, nick);
    return inetGetProfileInfo(email.c_str(), password, nick.c_str(), out);
}

inetres_t GameSPY::inetSetProfileInfo(const char* email, const char* password, const char* nick,
                                      const ProfileInfo* info) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    if (!info)
        return IRES_BAD_PARAMETER;
    AccountClient& own = s->account;
    // Only the very profile that is logged in, compared without regard to case, is changed over
    // the main link. Any other takes a login of its own.
    if (own.isLoggedIn() && lower(own.getEmail()) == lower(text(email)) &&
        lower(own.getNick()) == lower(text(nick)))
        return own.setInfo(*info);
    AccountClient client(*s, true);
    const inetres_t r = client.login(text(email), text(password), text(nick));
    return r != IRES_OK ? r : client.setInfo(*info);
}

inetres_t GameSPY::inetSetProfileInfo(uint32_t profileId, const char* password, const ProfileInfo* info) {
    std::string email, nick;
    getProfileCache(profileId, email, nick);
    return inetSetProfileInfo(email.c_str(), password, nick.c_str(), info);
}

void GameSPY::addProfileCache(uint32_t profileId, const char* email, const char* nick) {
    internal->profileCache[profileId] = {text(email), text(nick)};
}

void GameSPY::getProfileCache(uint32_t profileId, std::string& email, std::string& nick) {
    // The lookup adds an empty entry for an unknown id, so the outputs become empty instead of
    // keeping their old text.
    const Internal::ProfileEntry& e = internal->profileCache[profileId];
    email = e.email;
    nick = e.nick;
}

void GameSPY::authProfileStorage(uint32_t profileId) {
    if (OnlineService* s = serviceOf(this)) {
        // Opened first, since authenticate() may have to ask this link for the e-mail. The outcome
        // is not returned; it stays in the profile's record.
        s->openStatistics();
        s->authenticate(profileId);
    }
}

const char* GameSPY::getProfileChallenge() {
    OnlineService* s = serviceOf(this);
    // Points into the service's own string, which openStatistics() rewrites when it opens a new
    // link, so callers should not hold on to it.
    return s ? s->challenge.c_str() : "";
}

inetres_t GameSPY::setMyProfileId(unsigned long id, const char* password) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    // unsigned long may have 64 bits. Without this test 4294967297 would be cut to 1 and name
    // another profile.
    if (id > 0xFFFFFFFFul)
        return IRES_BAD_PARAMETER;
    return s->setMyProfileId(uint32_t(id), password);
}

// Opens a view and loads it. Every failure returns an empty Storage instead of an error code, and
// commit() on that gives IRES_NO_BACKEND.
GameSPY::Storage GameSPY::getProfileStorage(int index, int profileId, Storage::type_t type,
                                            const char* password) {
    OnlineService* s = serviceOf(this);
    if (!s || profileId <= 0 || type < Storage::PRIVATE_RO || type > Storage::PUBLIC_RW)
        return Storage();
    s->openStatistics();
    const uint32_t id = uint32_t(profileId);
    const bool writable = type == Storage::PRIVATE_RW || type == Storage::PUBLIC_RW;
    // A writable view needs its password up front, whatever an earlier login has proved.
    if (writable && (!password || !*password))
        return Storage();
    // Only stores the password; the login happens in authenticate(). A private read-only view may
    // come without one, and then depends on a password stored earlier for this profile.
    if (password && *password)
        s->prepareAuthentication(id, password);
    // Anyone reads a public view; everything else is the owner's.
    if (type != Storage::PUBLIC_RO && !s->authenticate(id))
        return Storage();
    Storage storage(this, index, profileId, type, {});
    if (s->loadStorage(storage) != IRES_OK)
        return Storage();
    return storage;
}

inetres_t GameSPY::commitStorage(const Storage& storage) {
    OnlineService* s = serviceOf(this);
    return s ? s->commitStorage(storage) : IRES_NO_BACKEND;
}

inetres_t GameSPY::checkForPatch(PatchInfo& info) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    // Tested before availability(), which itself waits and runs the main loop.
    if (internal->busy != 0)
        return IRES_NO_RECURSION;
    const inetres_t available = s->availability();
    if (available != IRES_OK)
        return available;
    char address[512];
    std::snprintf(address, sizeof address, "%s/vextral/patch/%d.txt", s->settings.http.c_str(),
                  getProductID());
    // Lives outside the callbacks because the status and the body are read after the wait has
    // ended.
    std::unique_ptr<platform::HttpFetch> f;
    const inetres_t r = internal->runBlocking(
        [&](Internal::WaitSlot&) { return (f = platform::HttpFetch::toMemory(address, 16384)) != nullptr; },
        IRES_PATCH_CHECK_PROBLEM,
        [&] {
            // Setting the wait's result ends the wait. A 404 counts as success here, so that a
            // missing patch file is no error.
            if (f->poll())
                internal->wait.result =
                    f->result() == 0 || f->status() == 404 ? 0 : IRES_HTTP_ERROR_BASE + f->result();
        });
    if (r != IRES_OK)
        return r;
    info = PatchInfo();
    // No patch file: no newer version.
    if (f->status() != 404)
        readPatchFile(f->body(), internal->version, info);
    return IRES_OK;
}

inetres_t GameSPY::getURLToBuffer(const char* address, char* buffer, int* size) {
    if (!serviceOf(this))
        return IRES_NO_BACKEND;
    // size goes both ways: the capacity of the buffer on entry, the number of bytes received on
    // success. No terminating zero is added.
    if (!address || !buffer || !size || *size <= 0)
        return IRES_BAD_PARAMETER;
    std::unique_ptr<platform::HttpFetch> f;
    const inetres_t r = internal->runBlocking(
        [&](Internal::WaitSlot&) {
            // The capacity is passed on as the download limit, and the copy below relies on it to
            // fit into the buffer.
            return (f = platform::HttpFetch::toMemory(address, size_t(*size))) != nullptr;
        },
        IRES_UNSPECIFIED,
        [&] {
            if (f->poll())
                internal->wait.result = f->result() == 0 ? 0 : IRES_HTTP_ERROR_BASE + f->result();
        });
    if (r == IRES_OK) {
        std::memcpy(buffer, f->body().data(), f->body().size());
        *size = int(f->body().size());
    }
    return r;
}

inetres_t GameSPY::getURL(const char* address, const char* file, ProgressCallback progress, void* user) {
    OnlineService* s = serviceOf(this);
    if (!s)
        return IRES_NO_BACKEND;
    // Only into the game's folders, only http and https, only so much.
    if (!address || !file || !*file || !FileServer::isInsideGameFolders(file)) {
        Console::errorf("Download refused: \"%s\" is outside the game's folders", file ? file : "");
        return IRES_BAD_PARAMETER;
    }
    std::unique_ptr<platform::HttpFetch> f;
    // -1 matches no received count, so the first poll reports progress even at 0 bytes.
    int64_t reported = -1;
    const inetres_t r = internal->runBlocking(
        [&](Internal::WaitSlot&) {
            f = platform::HttpFetch::toFile(address, file, size_t(s->settings.maxDownload));
            return f != nullptr;
        },
        IRES_BAD_PARAMETER,
        [&] {
            const bool done = f->poll();
            // Called only when the count has moved. The callback takes int, so larger sizes are
            // reported as 2147483647.
            if (progress && f->received() != reported) {
                reported = f->received();
                progress(int(std::min<int64_t>(f->total(), 0x7fffffff)),
                         int(std::min<int64_t>(reported, 0x7fffffff)), user);
            }
            if (done)
                internal->wait.result = f->result() == 0 ? 0 : IRES_HTTP_ERROR_BASE + f->result();
        });
    // The cancelled wait leaves the transfer object behind, so it is told to stop here.
    if (r == IRES_CANCELED && f)
        f->cancel();
    return r;
}

// Starts a report and returns without waiting for it. Nothing is sent before setMyProfileId() has
// set a profile.
void GameSPY::inetTrackUsage() {
    OnlineService* s = serviceOf(this);
    if (!s || !internal->myProfileId)
        return;
    char address[512];
    std::snprintf(address, sizeof address,
                  "%s/vextral/track?pid=%u&product=%d&distribution=%d&version=", s->settings.http.c_str(),
                  internal->myProfileId, getProductID(), internal->distributionId);
    std::string url = address;
    // Other characters are left out instead of escaped, so the version cannot break the address:
    // "1.2 beta&x" is sent as "1.2betax".
    for (unsigned char c : internal->version)
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            url += char(c);
    if (auto f = platform::HttpFetch::toMemory(url, 1024)) {
        // The list keeps the transfer alive after this function returns, until pumpOthers() finds
        // it finished.
        s->usageReports.push_back(std::move(f));
        internal->thinkList.insert(&s->pumper);
    }
}

// ---- storage views ----

GameSPY::Storage::Storage(GameSPY* owner, int index, int profileId, type_t type,
                          const std::map<std::string, std::string>& loaded)
    : data(std::make_shared<Data>()) {
    // Copies of a view share this one Data, so a change made through one copy shows in the others.
    data->owner = owner;
    data->index = index;
    data->profileId = profileId;
    data->type = type;
    data->current = data->loaded = loaded;
}

namespace {
// Lives as long as the program, because the getters return a reference to it for a view without
// data.
const std::map<std::string, std::string> EMPTY;
}

const std::map<std::string, std::string>& GameSPY::Storage::getAllData() const {
    return data ? data->current : EMPTY;
}

const std::map<std::string, std::string>& GameSPY::Storage::getLoaded() const {
    return data ? data->loaded : EMPTY;
}

// Can be const because the values lie behind the shared pointer. Loading passes true and
// overwrites edits; committing passes false and moves only the base of the comparison.
void GameSPY::Storage::setLoaded(const std::map<std::string, std::string>& values, bool current) const {
    if (!data)
        return;
    data->loaded = values;
    if (current)
        data->current = values;
}

// On a view without data, writes land in a shared scratch text that is emptied at each access.
// Otherwise a missing key is added with an empty value, so merely reading it makes the next commit
// send it.
std::string& GameSPY::Storage::operator[](const char* key) {
    static std::string scratch;
    if (!data)
        return scratch = std::string();
    return data->current[key ? key : ""];
}

std::string& GameSPY::Storage::operator[](int key) {
    // Numbers share the keys of the text form: 7 and "7" name the same value.
    return (*this)[std::to_string(key).c_str()];
}

std::string& GameSPY::Storage::operator[](unsigned key) {
    return (*this)[std::to_string(key).c_str()];
}

inetres_t GameSPY::Storage::commit() {
    if (!data || !data->owner)
        return IRES_NO_BACKEND;
    return data->owner->commitStorage(*this);
}

// Fetches the values from the service again and drops uncommitted edits; rollback() drops them
// without a request.
inetres_t GameSPY::Storage::reload() {
    if (!data || !data->owner || !serviceOf(data->owner))
        return IRES_NO_BACKEND;
    return serviceOf(data->owner)->loadStorage(*this);
}

void GameSPY::Storage::rollback() {
    if (data)
        data->current = data->loaded;
}

// ---- ranked-match records ----

void GameSPY::GameMatch::AddPlayer(int index, const char* name) {
    // A second call with the same index replaces the earlier name.
    playerNames[index] = text(name);
}

void GameSPY::GameMatch::AddTeam(int index, const char* name) {
    teamNames[index] = text(name);
}
