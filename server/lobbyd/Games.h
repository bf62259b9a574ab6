#pragma once

#include "Request.h"

#include <strophe.h>

#include <map>
#include <string>
#include <vector>

namespace lobbyd {

// One hosted game on the internet list, as its host published it.
struct GameItem {
    std::string host;           // the publisher's full address, stamped by the server
    std::string publicAddress;  // "a.b.c.d:port" (what STUN saw)
    std::string privateAddress; // "a.b.c.d", may be empty
    std::map<std::string, std::string> keys;
};

// Reads a "game-publish" request: the report text (data) holds only report
// keys, each value bounded, the addresses numeric. false with why.
bool readGameItem(const Request& r, GameItem& out, std::string& why);

// The item ids (hosts' addresses) of a node's items answer
// (<iq><pubsub><items><item id=''/>...), at most GameList::MAX_GAMES, each
// at most 3071 bytes; false when the stanza is no such answer.
bool readNodeItemIds(xmpp_stanza_t* iq, std::vector<std::string>& ids);
// The subscribers' addresses of a node's subscriptions answer (owner's
// <subscriptions><subscription jid=''/>...), at most MAX_SUBSCRIBERS.
enum { MAX_SUBSCRIBERS = 65536 };
bool readNodeSubscribers(xmpp_stanza_t* iq, std::vector<std::string>& jids);

// The internet list: one game per host address; a host replaces or
// retracts only its own, and its game goes with its presence.
class GameList {
public:
    enum { MAX_GAMES = 1024 };
    // false when the list is full.
    bool publish(const GameItem& item);
    void retract(const std::string& host);
    const std::map<std::string, GameItem>& games() const { return byHost; }

private:
    std::map<std::string, GameItem> byHost;
};

} // namespace lobbyd
