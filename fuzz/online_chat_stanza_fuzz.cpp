// A chat stanza from another machine as the client reads it: any text read
// as a message or presence; its texts, codes, attributes and key pairs
// within their bounds; a node's event in it (the internet list's items
// published or retracted) read as discovery takes them.
#include "FuzzSupport.h"
#include "net/OnlineService.h"
#include "platform/XmppLink.h"

#include <string>

using platform::XmppLink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    XmppLink::Stanza s;
    if (XmppLink::readStanzaText(text.c_str(), "urn:vextral:chat", s)) {
        fuzz::check(s.body.size() <= XmppLink::MAX_TEXT && s.status.size() <= XmppLink::MAX_TEXT,
                    "texts within their bound");
        fuzz::check(s.pairs.size() <= XmppLink::MAX_PAIRS, "at most MAX_PAIRS key pairs");
        fuzz::check(s.attrs.size() <= XmppLink::MAX_ATTRS, "at most MAX_ATTRS attributes");
        fuzz::check(s.codes.size() <= 16, "at most 16 status codes");
        for (const auto& kv : s.pairs)
            fuzz::check(kv.first.size() <= 256 && kv.second.size() <= XmppLink::MAX_TEXT, "pairs bounded");
    }
    if (XmppLink::readStanzaText(text.c_str(), "urn:vextral:lobby", s)) {
        fuzz::check(s.nodeItems.size() <= XmppLink::MAX_NODE_ITEMS, "at most MAX_NODE_ITEMS items");
        fuzz::check(s.node.size() <= 256, "the node's name bounded");
        for (const XmppLink::NodeItem& item : s.nodeItems) {
            fuzz::check(item.id.size() <= 3071, "an item's id bounded");
            fuzz::check(item.attrs.size() <= XmppLink::MAX_ATTRS && item.pairs.size() <= XmppLink::MAX_PAIRS,
                        "an item's payload bounded");
            fuzz::check(!item.retracted || (item.attrs.empty() && item.pairs.empty()),
                        "a retraction carries nothing");
            GameSPY::Internal::InternetGame game;
            uint32_t privateIp = 0;
            if (OnlineService::readListedGame(item.id, item.attrs, item.pairs, game, privateIp)) {
                fuzz::check(game.port != 0 && !game.publicAddress.empty(), "a listed game has an address");
                fuzz::check(game.keys.size() <= XmppLink::MAX_PAIRS, "keys bounded");
                for (const auto& kv : game.keys)
                    fuzz::check(kv.first.size() <= 64 && kv.second.size() <= 256, "keys and values bounded");
            }
        }
    }
    return 0;
}
