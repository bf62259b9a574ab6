// vextral-lobbyd's request reader: any stanza text read as a request, every
// argument bounded; a request's stored-data text read and written back; the
// games node's items and subscriptions answers read for their addresses.
#include "FuzzSupport.h"
#include "Games.h"
#include "Request.h"

#include <strophe.h>

#include <string>

// The input takes two independent paths: parsed as one stanza and handed to the request and node
// readers, then, whether or not it parsed, read as storage text. A request that reads goes on
// through readGameItem into a GameList. A reader that refuses is passed over; the checks state
// only what a successful read must leave behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initializer runs for the first input only; later inputs share this context, which is
    // never freed here.
    static xmpp_ctx_t* ctx = [] {
        xmpp_initialize();
        return xmpp_ctx_new(nullptr, nullptr);
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    lobbyd::Request r;
    std::string why;
    // c_str() ends the stanza at the first zero byte, while readStorageText below gets the whole
    // text, zeros included.
    if (xmpp_stanza_t* s = xmpp_stanza_new_from_string(ctx, text.c_str())) {
        if (lobbyd::readRequest(s, r, why)) {
            fuzz::check(!r.op.empty() && r.args.size() <= 16, "an operation and at most 16 arguments");
            fuzz::check(r.data.size() <= 64 * 1024, "data bounded");
            long long n = 0;
            // The upper bound is 2^32 - 1, more than a signed 32-bit number holds, hence the long
            // long.
            if (lobbyd::numberArg(r, "id", 1, 4294967295LL, n))
                fuzz::check(n >= 1 && n <= 4294967295LL, "id in range");
            // As a published game: report keys only, bounded, numeric addresses.
            lobbyd::GameItem item;
            if (lobbyd::readGameItem(r, item, why)) {
                fuzz::check(item.keys.size() <= 11, "report keys only");
                for (const auto& kv : item.keys)
                    fuzz::check(kv.second.size() <= 256, "values bounded");
                fuzz::check(item.publicAddress.size() <= 21 && item.privateAddress.size() <= 21,
                            "numeric addresses");
                lobbyd::GameList list;
                fuzz::check(list.publish(item) && list.games().size() == 1, "an item is listed");
            }
        }
        std::vector<std::string> hosts;
        if (lobbyd::readNodeItemIds(s, hosts)) {
            fuzz::check(hosts.size() <= lobbyd::GameList::MAX_GAMES, "at most MAX_GAMES hosts");
            for (const std::string& h : hosts)
                fuzz::check(!h.empty() && h.size() < 3072, "an address bounded");
        }
        if (lobbyd::readNodeSubscribers(s, hosts)) {
            fuzz::check(hosts.size() <= lobbyd::MAX_SUBSCRIBERS, "at most MAX_SUBSCRIBERS followers");
            for (const std::string& h : hosts)
                fuzz::check(!h.empty() && h.size() < 3072, "an address bounded");
        }
        // Each successful parse needs this one release, after the last reader of s.
        xmpp_stanza_release(s);
    }
    std::map<std::string, std::string> values;
    if (lobbyd::readStorageText(text, values)) {
        std::map<std::string, std::string> again;
        // Maps are compared, not texts, so the input may be laid out differently from what
        // writeStorageText produces.
        fuzz::check(lobbyd::readStorageText(lobbyd::writeStorageText(values), again), "written text reads");
        fuzz::check(again == values, "read back the same");
    }
    return 0;
}
