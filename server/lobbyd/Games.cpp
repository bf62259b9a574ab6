/*
 * Checks what hosts and the publish-subscribe service send, and keeps the list of current games in
 * memory. readGameItem() turns a publish request into a GameItem, which GameList then stores under
 * the sender's address. The two node readers share readNodeList(), which pulls one attribute out
 * of the matching children of an answer.
 */
#include "Games.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace lobbyd {

namespace {
const size_t MAX_REPORT = 4096;
const size_t MAX_VALUE = 256;

// The report keys a game item may carry.
const std::set<std::string>& reportKeys() {
    static const std::set<std::string> keys = {"hostname",   "gamever",    "mapname",    "gametype",
                                               "numplayers", "numteams",   "maxplayers", "gamemode",
                                               "password",   "mapversion", "sessionid"};
    return keys;
}

// "a.b.c.d" or, with a port, "a.b.c.d:port"; the numbers in range.
bool isAddress(const std::string& text, bool withPort) {
    // The longest form with a port has 15 + 1 + 5 = 21 characters.
    if (text.size() > 21)
        return false;
    unsigned a, b, c, d, p = 0;
    char tail = 0;
    const int n = withPort ? std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u:%5u%c", &a, &b, &c, &d, &p, &tail)
                           : std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail);
    // One conversion more than expected means trailing text, for both forms. Without a port p
    // stays 0 and passes the range check; with one, 0 is refused.
    return n == (withPort ? 5 : 4) && a < 256 && b < 256 && c < 256 && d < 256 && p < 65536 &&
           (!withPort || p > 0);
}
} // namespace

bool readGameItem(const Request& r, GameItem& out, std::string& why) {
    // Starting from an empty item keeps nothing of an earlier use. After a false return it may be
    // partly filled, so only a true result makes it usable.
    out = GameItem();
    out.host = r.from;
    // The length is checked before the parsing, so an oversized report costs no further work.
    if (r.data.size() > MAX_REPORT) {
        why = "report too long";
        return false;
    }
    if (!readStorageText(r.data, out.keys)) {
        why = "not a report";
        return false;
    }
    // One bad key or overlong value refuses the whole report; nothing is dropped silently. The
    // reason quotes at most 32 characters of the key, which keeps the reply short whatever was
    // sent.
    for (const auto& kv : out.keys)
        if (!reportKeys().count(kv.first) || kv.second.size() > MAX_VALUE) {
            why = "not a report key: " + kv.first.substr(0, 32);
            return false;
        }
    auto pub = r.args.find("public");
    if (pub == r.args.end() || !isAddress(pub->second, true)) {
        why = "no public address";
        return false;
    }
    out.publicAddress = pub->second;
    auto priv = r.args.find("private");
    // A missing private address and an empty one mean the same: the item is accepted and its
    // privateAddress stays empty.
    if (priv != r.args.end() && !priv->second.empty()) {
        if (!isAddress(priv->second, false)) {
            why = "bad private address";
            return false;
        }
        out.privateAddress = priv->second;
    }
    return true;
}

namespace {
// The values of attribute attr of the <child/> elements in the result iq's
// <pubsub xmlns=ns><container>, each 1..3071 bytes, at most max of them.
bool readNodeList(xmpp_stanza_t* iq, const char* ns, const char* container, const char* child,
                  const char* attr, size_t max, std::vector<std::string>& out) {
    out.clear();
    const char* type = xmpp_stanza_get_type(iq);
    // An error answer leaves p null and so ends in false, while a result with an empty container
    // gives true and an empty list. Callers can tell "nothing there" from "not readable".
    xmpp_stanza_t* p = type && std::strcmp(type, "result") == 0
                           ? xmpp_stanza_get_child_by_name_and_ns(iq, "pubsub", ns)
                           : nullptr;
    xmpp_stanza_t* list = p ? xmpp_stanza_get_child_by_name(p, container) : nullptr;
    if (!list)
        return false;
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(list); c && out.size() < max;
         c = xmpp_stanza_get_next(c)) {
        const char* name = xmpp_stanza_get_name(c);
        const char* value = xmpp_stanza_get_attribute(c, attr);
        // Children that do not fit are skipped and do not count towards max. strnlen stops at
        // 3072, so an overlong value is refused without being measured to its end.
        if (name && value && std::strcmp(name, child) == 0 && *value && strnlen(value, 3072) < 3072)
            out.push_back(value);
    }
    return true;
}
} // namespace

bool readNodeItemIds(xmpp_stanza_t* iq, std::vector<std::string>& ids) {
    return readNodeList(iq, "http://jabber.org/protocol/pubsub", "items", "item", "id", GameList::MAX_GAMES,
                        ids);
}

bool readNodeSubscribers(xmpp_stanza_t* iq, std::vector<std::string>& jids) {
    return readNodeList(iq, "http://jabber.org/protocol/pubsub#owner", "subscriptions", "subscription", "jid",
                        MAX_SUBSCRIBERS, jids);
}

bool GameList::publish(const GameItem& item) {
    // The limit applies to new hosts only: with 1024 games listed, a host already among them can
    // still replace its own.
    if (!byHost.count(item.host) && byHost.size() >= MAX_GAMES)
        return false;
    byHost[item.host] = item;
    return true;
}

void GameList::retract(const std::string& host) {
    byHost.erase(host);
}

} // namespace lobbyd
