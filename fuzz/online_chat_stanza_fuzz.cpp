// A chat stanza from another machine as the client reads it: any text read
// as a message or presence; its texts, codes, attributes and key pairs
// within their bounds.
#include "FuzzSupport.h"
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
    return 0;
}
