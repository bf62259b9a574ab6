// The chat lobby on the XMPP server's rooms: one connection of the player's
// account, the game's three rooms, messages, user lists and global keys
// carried in room presence under our namespace. The nick is claimed by
// entering the title room; a refusal there is retried with the next nick
// the wrapper's rule gives.
#include "foundation/Console.h"
#include "foundation/AutoMutex.h"
#include "net/GameSPYInternal.h"
#include "net/OnlineService.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

using onlinetext::lower;
using onlinetext::text;
using platform::XmppLink;

namespace {
const char* const CHAT_NS = "urn:vextral:chat";
// A stored string, so that roomName can return a reference even for a number that names no room.
const std::string UNKNOWN_ROOM = "#unknown";

// room@service/nick split into the bare address and the nick.
void splitJid(const std::string& jid, std::string& bare, std::string& resource) {
    // With no slash, substr takes the whole text as the bare address and the nick is empty: that
    // is how a stanza from the room itself looks. The address is lowered to compare with roomJid;
    // the nick keeps its case, because it is compared exactly with currentNick and the user lists.
    const size_t slash = jid.find('/');
    bare = lower(jid.substr(0, slash));
    resource = slash == std::string::npos ? std::string() : jid.substr(slash + 1);
}

bool hasCode(const XmppLink::Stanza& s, int code) {
    return std::find(s.codes.begin(), s.codes.end(), code) != s.codes.end();
}

// "a.b.c.d:port" into a host-order address and port; false when it is not one.
bool readAddress(const std::string& text, uint32_t& ip, uint16_t& port) {
    unsigned a, b, c, d, p = 0;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u:%5u%c", &a, &b, &c, &d, &p, &tail);
    if ((n != 5 && n != 4) || a > 255 || b > 255 || c > 255 || d > 255 || p > 65535)
        return false;
    ip = (a << 24) | (b << 16) | (c << 8) | d;
    port = uint16_t(p);
    return true;
}

std::string addressText(uint32_t ip) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
    return buf;
}
} // namespace

using Chat = GameSPY::Internal::ChatClient;

Chat::ChatClient() = default;
Chat::~ChatClient() = default;

// Each room name extends the one before: the game "abc" gives "#GSP!abc", "#GSP!abc!game" and
// "#GSP!abc!game!staging". The index in rooms is the room kind used throughout: 0 title, 1 game, 2
// staging.
void Chat::setNames(const char* game, const char* secret, const char* versionText) {
    gameName = text(game);
    secretKey = text(secret);
    version = text(versionText);
    rooms[0] = "#GSP!" + gameName;
    rooms[1] = rooms[0] + "!game";
    rooms[2] = rooms[1] + "!staging";
}

// Tells three cases apart: 0 to 2 for our rooms, compared without case; -1 for null or another
// name starting with '#'; -2 for a name without '#', which send takes as a player's nick.
int Chat::roomKind(const char* name) const {
    if (!name)
        return -1;
    if (name[0] != '#')
        return -2;
    const std::string n = lower(name);
    for (int k = 0; k < 3; ++k)
        if (n == lower(rooms[k]))
            return k;
    return -1;
}

const std::string& Chat::roomName(int kind) const {
    return kind >= 0 && kind < 3 ? rooms[kind] : UNKNOWN_ROOM;
}

std::string Chat::roomJid(int kind) const {
    const OnlineService* s = in ? in->service : nullptr;
    return lower(roomName(kind).substr(1)) + "@rooms." + (s ? s->settings.domain : std::string());
}

int Chat::kindOfJid(const std::string& bare) const {
    for (int k = 0; k < 3; ++k)
        if (bare == roomJid(k))
            return k;
    return -1;
}

// Makes a nick that can stand after the slash of a room address: cut to MAX_NICK bytes, with each
// refused byte replaced by '_', so "a b@c" becomes "a_b_c". Bytes from 127 up are refused one by
// one, so a two-byte UTF-8 letter becomes two underscores.
std::string Chat::fixNick(const std::string& nick) {
    std::string out;
    for (unsigned char c : nick.substr(0, MAX_NICK)) {
        const bool refused = c <= ' ' || c >= 127 || std::strchr("@/\\\"&'<>:", c);
        out += refused ? '_' : char(c);
    }
    return out.empty() ? "player" : out;
}

// Type 1 means the nick is taken, type 6 that it was refused for another reason. With nothing
// offered it starts from the nick given to connect, not from the last one tried, so "Bob" leads to
// "Bob_1" and then "Bob_2", not "Bob_1_2". An empty result means that the retries are used up.
std::string Chat::nextNick(int type, const std::string& offered) {
    std::string n = offered.empty() ? nick : offered;
    if (type == 1) {
        ++nickRetries;
        char buf[MAX_NICK + 1];
        std::snprintf(buf, sizeof buf, "%s_%d", n.c_str(), nickRetries);
        n = buf;
    } else if (type == 6) {
        n = n.substr(0, 18);
    }
    n = fixNick(n);
    if (nickRetries > MAX_RETRIES)
        return std::string();
    return n;
}

// An online link is not enough: connected is set when the title room has let our nick in. Until
// then claiming is set instead.
bool Chat::isConnected() const {
    return link && connected;
}

// The state is cleared before the callback, so the game already sees the chat as not connected.
// The link is closed but kept, because handleStanzas and think, which call this, still look at it
// afterwards.
void Chat::fail(inetres_t result) {
    claiming = false;
    connected = false;
    for (Room& r : room)
        r = Room();
    if (link)
        link->close();
    owner->onChatConnected(result);
}

// Only starts the login and returns. think joins the title room once the link is online, and
// handleStanzas reports IRES_OK when that room accepts the nick.
void Chat::connect(const std::string& address, const std::string& secret, const std::string& name) {
    globalKeys.clear();
    OnlineService* s = in ? in->service : nullptr;
    if (!s || s->availability() != IRES_OK)
        return;
    // A second connect during a session or a claim is ignored, which is why reconnect disconnects
    // first.
    if (isConnected() || claiming)
        return;
    email = address;
    password = secret;
    // nick keeps the name as asked for, as the base for nextNick; currentNick is the one actually
    // claimed and may change with each refusal.
    nick = name;
    nickRetries = 0;
    currentNick = fixNick(name);
    for (Room& r : room)
        r = Room();
    link = XmppLink::login(s->settings.xmppHost, s->settings.xmppPort, s->accountJid(address), secret);
    link->collectStanzas(CHAT_NS);
    claiming = true;
}

// Forgets the rooms on our side without sending a leave or calling onRoomLeft; it is called once
// the link is closed or lost.
void Chat::leaveAll() {
    for (int k = 0; k < 3; ++k)
        room[k] = Room();
    globalKeys.clear();
}

void Chat::disconnect() {
    globalKeys.clear();
    if (!in || !in->service)
        return;
    owner->stopAutoMatch();
    // Read before the flags are cleared below, since it decides whether the game is told. A link
    // left over from a failed connect is reported too.
    const bool was = isConnected() || claiming;
    if (link)
        link->close();
    claiming = false;
    connected = false;
    leaveAll();
    if (was || link)
        owner->onChatDisconnected("user disconnect");
    link.reset();
}

void Chat::reconnect() {
    if (!link)
        return;
    // Copies, so that whatever a callback does to the members during disconnect does not change
    // what is connected again. The nick is the one first asked for, so the numbering starts over.
    const std::string e = email, p = password, n = nick;
    disconnect();
    connect(e, p, n);
}

// Serves both to join a room and to renew our keys there. It sends the whole of myKeys each time,
// since a room passes our latest presence on to players who come later. The caller must have made
// sure that link is set.
void Chat::sendPresence(int kind, bool joinRoom) {
    XmppLink::Stanza p;
    p.presence = true;
    p.to = roomJid(kind) + "/" + currentNick;
    p.join = joinRoom;
    p.payload = "keys";
    for (const auto& kv : myKeys)
        p.pairs.emplace_back(kv.first, kv.second);
    link->send(p, CHAT_NS);
}

// A room has three flags: entered means the game asked for it, joining that our presence is out,
// joined that the server let us in.
void Chat::join(const char* name) {
    const int kind = roomKind(name);
    if (!isConnected() || kind < 0)
        return;
    Room& r = room[kind];
    if (r.entered)
        return;
    r.entered = true;
    if (kind == 2) {
        // A game started from the staging room says where the world sees
        // this machine: that is learnt now.
        AutoMutex lock(in->mutex);
        // The lock ends with this block, before a callback into the game can run.
        in->wantStun();
    }
    // The usual case for the title room: connecting has already joined it to claim the nick, so
    // entering it only needs the report.
    if (r.joined) {
        owner->onRoomEntered(rooms[kind].c_str());
        return;
    }
    if (!r.joining) {
        r.joining = true;
        sendPresence(kind, true);
    }
}

void Chat::part(const char* name, const char* reason) {
    const int kind = roomKind(name);
    if (isConnected() && kind >= 0 && (room[kind].joined || room[kind].joining)) {
        XmppLink::Stanza p;
        p.presence = true;
        p.type = "unavailable";
        p.to = roomJid(kind) + "/" + currentNick;
        p.status = text(reason);
        link->send(p, CHAT_NS);
        // The users are copied because the next line clears the room. The room must be cleared
        // first: forgetUnseen would otherwise still find them here and keep their keys.
        const std::set<std::string> users = room[kind].users;
        room[kind] = Room();
        for (const std::string& u : users)
            forgetUnseen(u);
    }
    // Reported at once, even when we were not in the room. The server's own answer to the leave
    // finds entered already false in handleStanzas and is not reported again.
    owner->onRoomLeft(name ? name : "");
}

// A nick in toNick goes before the room in target, and a target without '#' counts as a nick. An
// action travels as text starting with "/me ", which handleStanzas takes off again. What has no
// way to its receiver is dropped without a report.
void Chat::send(const char* target, const char* toNick, const char* message, int type) {
    if (!isConnected())
        return;
    std::string body = text(message);
    if (type == 1)
        body = "/me " + body;
    XmppLink::Stanza m;
    m.body = body;
    const int kind = roomKind(target);
    std::string player = text(toNick);
    if (player.empty() && kind == -2)
        player = text(target);
    if (!player.empty()) {
        // A player is reached through a room both are in.
        int via = -1;
        // Takes the lowest-numbered room that has the player. Our own nick is not kept in users,
        // so a message to ourselves finds no room.
        for (int k = 0; k < 3 && via < 0; ++k)
            if (room[k].joined && room[k].users.count(player))
                via = k;
        if (via < 0)
            return;
        m.type = "chat";
        m.to = roomJid(via) + "/" + player;
    } else if (kind >= 0 && room[kind].joined) {
        // This needs joined, not entered: the title room takes messages as soon as the chat is
        // connected.
        m.type = "groupchat";
        m.to = roomJid(kind);
    } else {
        return;
    }
    link->send(m, CHAT_NS);
}

void Chat::listUsers(const char* name) {
    const int kind = roomKind(name);
    if (!isConnected() || kind < 0)
        return;
    if (!room[kind].joined) {
        owner->onUserList(IRES_CHAT_LISTUSERS_ERROR, rooms[kind].c_str(), {});
        return;
    }
    std::vector<std::string> nicks(room[kind].users.begin(), room[kind].users.end());
    // The user lists leave out our own nick, so it is added here, and the list is sorted again to
    // put it in its place.
    nicks.push_back(currentNick);
    std::sort(nicks.begin(), nicks.end());
    owner->onUserList(IRES_OK, rooms[kind].c_str(), nicks);
}

void Chat::setGlobalKeys(const char** keys, const char** values, int count) {
    if (!isConnected() || !keys || !values || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        if (!keys[i] || !*keys[i])
            continue;
        // Cut to the same length as in watchGlobalKeys, so that a long name still matches on the
        // other side. When the table is full, new keys are skipped but those already there still
        // take new values.
        const std::string k = std::string(keys[i]).substr(0, MAX_KEY_LENGTH);
        if (!myKeys.count(k) && myKeys.size() >= MAX_KEYS)
            continue;
        myKeys[k] = text(values[i]).substr(0, MAX_VALUE_LENGTH);
    }
    // Rooms joined later get the keys with the join itself. Receivers store them from the title
    // room's presence alone.
    for (int k = 0; k < 3; ++k)
        if (room[k].joined)
            sendPresence(k, false);
}

// Adds to the names watched before. Keys that came in before they were watched were not stored, so
// they show up only with that player's next presence.
void Chat::watchGlobalKeys(const char** keys, int count) {
    if (!isConnected() || !keys)
        return;
    for (int i = 0; i < count; ++i)
        if (keys[i] && *keys[i] && watched.size() < MAX_KEYS)
            watched.insert(std::string(keys[i]).substr(0, MAX_KEY_LENGTH));
}

// Fills at most count entries and returns how many. The pointers lead into globalKeys itself: they
// hold until that key changes, the player is forgotten or the chat disconnects, so copy what must
// last longer.
int Chat::getGlobalKeys(const char* who, const char** keys, const char** values, int count) {
    auto it = globalKeys.find(text(who));
    if (it == globalKeys.end() || !keys || !values)
        return 0;
    int n = 0;
    for (const auto& kv : it->second) {
        if (n >= count)
            break;
        keys[n] = kv.first.c_str();
        values[n] = kv.second.c_str();
        ++n;
    }
    return n;
}

// Tells the staging room that the game starts and where to reach this host. The message should not
// be empty, because receivers pass over a stanza without a body.
void Chat::gameStartSignal(const char* message) {
    if (!isConnected() || !room[2].joined)
        return;
    XmppLink::Stanza m;
    m.type = "groupchat";
    m.to = roomJid(2);
    m.body = text(message);
    m.payload = "start";
    // Until the STUN answer has set publicIp, the local address and port stand in. Address and
    // port are chosen by the same test, so they belong together.
    const uint32_t ip = in->publicIp ? in->publicIp : owner->getLocalIP();
    const unsigned port = in->publicIp ? in->publicPort : unsigned(owner->getPort());
    m.attrs["public"] = addressText(ip) + ":" + std::to_string(port);
    m.attrs["private"] = addressText(owner->getLocalIP());
    link->send(m, CHAT_NS);
}

// A nick's keys go when it is in none of the rooms we are in.
void Chat::forgetUnseen(const std::string& who) {
    // The caller must already have taken the nick out of the room it left, or that room would
    // still count here.
    for (const Room& r : room)
        if (r.joined && r.users.count(who))
            return;
    globalKeys.erase(who);
}

void Chat::handleStanzas() {
    // A local copy, so the loop can go on reading it when a callback drops the link.
    const std::vector<XmppLink::Stanza> stanzas = link->takeStanzas();
    for (const XmppLink::Stanza& s : stanzas) {
        // A callback may have disconnected the chat.
        if (!link)
            return;
        std::string bare, from;
        splitJid(s.from, bare, from);
        const int kind = kindOfJid(bare);
        if (kind < 0)
            continue;
        Room& r = room[kind];
        const char* name = rooms[kind].c_str();
        if (s.presence) {
            // Code 110 is the room service's mark on a presence that is our own.
            const bool self = from == currentNick || hasCode(s, 110);
            if (s.type == "error") {
                // A late refusal of a nick we have already given up names that nick and is passed
                // over; an error without a nick counts as ours.
                if (!self && !from.empty())
                    continue;
                if (claiming && kind == 0) {
                    const int type = s.error == "conflict" ? 1 : 6;
                    const std::string next = nextNick(type, "");
                    if (next.empty()) {
                        fail(IRES_CHAT_NICK);
                        continue;
                    }
                    currentNick = next;
                    // joining stays set during the retries, so think does not send a second join
                    // of its own.
                    sendPresence(0, true);
                } else {
                    // A refused join is not reported.
                    r.joining = false;
                    // Cleared so that a later join can ask again instead of returning early.
                    r.entered = false;
                }
                continue;
            }
            if (s.type == "unavailable") {
                if (self) {
                    // We were removed, or this answers our own leave. After part the room is
                    // already empty with entered false, so only a removal the game did not ask for
                    // is reported.
                    const std::set<std::string> users = r.users;
                    const bool entered = r.entered;
                    r = Room();
                    for (const std::string& u : users)
                        forgetUnseen(u);
                    if (entered)
                        owner->onRoomLeft(name);
                    continue;
                }
                if (r.users.erase(from)) {
                    forgetUnseen(from);
                    if (r.entered && r.joined)
                        owner->onUserLeft(name, from.c_str(), s.status.c_str(), "");
                }
                continue;
            }
            if (self) {
                // A room sends the players already there first and our own presence last. They are
                // therefore in users before joined is set and cause no onUserJoined; the game gets
                // them through listUsers.
                if (!r.joined) {
                    r.joined = true;
                    r.joining = false;
                    // Being let into the title room is what makes the nick ours, so the chat
                    // counts as connected from here.
                    if (claiming && kind == 0) {
                        claiming = false;
                        connected = true;
                        owner->onChatConnected(IRES_OK);
                    }
                    if (r.entered)
                        owner->onRoomEntered(name);
                }
                continue;
            }
            // Other machines wrote this, so the nick's length, the number of users and the keys
            // below are all bounded.
            if (from.empty() || from.size() > MAX_NICK)
                continue;
            if (!r.users.count(from)) {
                if (r.users.size() >= MAX_USERS)
                    continue;
                r.users.insert(from);
                if (r.joined && r.entered)
                    owner->onUserJoined(name, from.c_str());
            }
            if (kind != 0 || s.payload != "keys")
                continue;
            // This creates an entry even when no key is kept; it is erased below if it stays
            // empty.
            auto& stored = globalKeys[from];
            for (const auto& kv : s.pairs) {
                if (!watched.count(kv.first) || kv.second.size() > MAX_VALUE_LENGTH)
                    continue;
                auto it = stored.find(kv.first);
                // A presence repeats all of a player's keys, so only a new or changed value is
                // stored and reported.
                if (it != stored.end() && it->second == kv.second)
                    continue;
                if (it == stored.end() && stored.size() >= MAX_KEYS)
                    continue;
                stored[kv.first] = kv.second;
                owner->onGlobalKeyChanged(from.c_str(), kv.first.c_str(), kv.second.c_str());
            }
            if (stored.empty())
                globalKeys.erase(from);
            continue;
        }
        // Messages.
        if (s.type == "error" || s.body.empty() || !r.joined)
            continue;
        if (s.type == "groupchat" && s.payload == "start") {
            // A room sends our own messages back to us, so the host must skip its own start
            // signal.
            if (kind != 2 || from == currentNick || from.empty())
                continue;
            uint32_t ip = 0, privateIp = 0;
            uint16_t port = 0, unused = 0;
            auto pub = s.attrs.find("public");
            auto priv = s.attrs.find("private");
            if (pub == s.attrs.end() || !readAddress(pub->second, ip, port))
                continue;
            // The private address is optional: if it is absent or unreadable, privateIp stays 0
            // and the server gets an empty text for it.
            if (priv != s.attrs.end())
                readAddress(priv->second, privateIp, unused);
            // The same fallback as in gameStartSignal. An equal address means that the host and
            // this machine look the same from outside, which is passed on to the server entry.
            const uint32_t mine = in->publicIp ? in->publicIp : owner->getLocalIP();
            GameSPY::GameServer server({}, addressText(ip), privateIp ? addressText(privateIp) : "", port,
                                       ip == mine, s.body.c_str());
            // server lives on the stack, so the pointer is good only during the callback.
            owner->onGameStarted(s.body.c_str(), &server);
            continue;
        }
        // The game hears a room's talk only after it has entered; private messages pass, since
        // they may come through a room it has not.
        if (!r.entered && s.type == "groupchat")
            continue;
        int type = 0;
        std::string body = s.body;
        // "/me waves" becomes an action with the text "waves". Other text without a nick comes
        // from the room itself and is a notice.
        if (body.compare(0, 4, "/me ") == 0) {
            type = 1;
            body = body.substr(4);
        } else if (from.empty()) {
            type = 2;
        }
        // A null room name tells the game that the message was private.
        const char* roomName = s.type == "groupchat" ? name : nullptr;
        if (type == 0)
            owner->onChatMessage(roomName, from.c_str(), body.c_str());
        else if (type == 1)
            owner->onChatAction(roomName, from.c_str(), body.c_str());
        else
            owner->onChatNotice(roomName, from.c_str(), body.c_str());
    }
}

// Drives the whole chat; without regular calls no login, join or message moves on. Stanzas are
// handled before a failure is looked at, so what arrived before the loss is still delivered.
void Chat::think() {
    if (!link)
        return;
    link->poll();
    if (claiming && link->state() == XmppLink::ONLINE && !room[0].joining && !room[0].joined) {
        room[0].joining = true;
        sendPresence(0, true);
    }
    handleStanzas();
    // Tested again because a callback in handleStanzas may have disconnected and reset the link.
    if (link && link->state() == XmppLink::FAILED) {
        if (claiming) {
            // Unreachable gives 6, a refused login 8, anything else 1.
            const XmppLink::Failure why = link->failure();
            fail(why == XmppLink::UNREACHABLE ? IRES_NOT_CONNECTED
                 : why == XmppLink::REFUSED   ? IRES_WRONG_PASSWORD
                                              : IRES_UNSPECIFIED);
        } else if (connected) {
            // Cleared before the callback, so the game finds the chat already disconnected when it
            // is told.
            connected = false;
            leaveAll();
            owner->onChatDisconnected("connection lost");
        }
        link.reset();
    }
}

// ---- the wrapper's chat operations ----

void GameSPY::inetChatConnect(const char* email, const char* password, const char* nick) {
    // Kept even when connect returns early, for instance because the chat is already connected.
    internal->credentials.email = text(email);
    internal->credentials.password = text(password);
    internal->credentials.nick = text(nick);
    internal->chatClient.connect(text(email), text(password), text(nick));
}

void GameSPY::inetChatDisconnect() {
    internal->chatClient.disconnect();
}

void GameSPY::inetChatReconnect() {
    internal->chatClient.reconnect();
}

bool GameSPY::isChatConnected() const {
    return internal->chatClient.isConnected();
}

void GameSPY::inetChatJoin(const char* room) {
    internal->chatClient.join(room);
}

void GameSPY::inetChatPart(const char* room, const char* reason) {
    internal->chatClient.part(room, reason);
}

void GameSPY::inetChatSendMsg(const char* target, const char* nick, const char* text) {
    internal->chatClient.send(target, nick, text, 0);
}

void GameSPY::inetChatSendAction(const char* target, const char* nick, const char* text) {
    internal->chatClient.send(target, nick, text, 1);
}

void GameSPY::inetChatSendRaw(const char*) {}

void GameSPY::inetChatListUsers(const char* room) {
    internal->chatClient.listUsers(room);
}

void GameSPY::inetSetGlobalKeys(const char** keys, const char** values, int count) {
    internal->chatClient.setGlobalKeys(keys, values, count);
}

void GameSPY::inetWatchGlobalKeys(const char** keys, int count) {
    internal->chatClient.watchGlobalKeys(keys, count);
}

int GameSPY::inetGetGlobalKeys(const char* nick, const char** keys, const char** values, int count) {
    return internal->chatClient.getGlobalKeys(nick, keys, values, count);
}

void GameSPY::inetGameStartSignal(const char* message) {
    internal->chatClient.gameStartSignal(message);
}

int GameSPY::chatRoomKind(const char* name) const {
    return internal->chatClient.roomKind(name);
}

// Points into the chat client's own string, which changes when setNames is called; a number
// outside 0 to 2 gives "#unknown".
const char* GameSPY::chatRoomName(int kind) const {
    return internal->chatClient.roomName(kind).c_str();
}

// The nick in use, which may differ from the one asked for, such as "Bob_1" for "Bob". Ask again
// after a new connect instead of keeping the pointer.
const char* GameSPY::chatNick() const {
    return internal->chatClient.currentNick.c_str();
}
