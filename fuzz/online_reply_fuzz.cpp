// A reply of the online service's component as the client reads it: any
// text, read as a stanza; a stored-data text in it read as the client does;
// a node's items answer (the internet list) within its bounds.
#include "FuzzSupport.h"
#include "net/GameSPY.h"
#include "platform/XmppLink.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::XmppLink::Reply reply;
    if (platform::XmppLink::readReplyText(text.c_str(), "urn:vextral:lobby", reply)) {
        fuzz::check(reply.done, "a read reply is done");
        fuzz::check(reply.items.size() <= 1024, "at most 1024 profiles");
        fuzz::check(reply.nodeItems.size() <= platform::XmppLink::MAX_NODE_ITEMS, "node items bounded");
        for (const auto& item : reply.nodeItems)
            fuzz::check(item.id.size() <= 3071 && item.pairs.size() <= platform::XmppLink::MAX_PAIRS,
                        "an item bounded");
        std::map<std::string, std::string> values;
        GameSPY::parseReport(reply.data.data(), reply.data.size(), values);
    }
    return 0;
}
