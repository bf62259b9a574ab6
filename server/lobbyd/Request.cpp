/*
 * Turns an incoming iq stanza into a Request and converts the texts such requests carry. A Request
 * is filled only as its stanza passes the checks on type, sender, namespace and size, and numbers
 * are then taken out of its string arguments with a range given by the caller. The stored-data
 * reader and writer share one escape scheme. Nothing is kept between calls.
 */
#include "Request.h"

#include "platform/AccountName.h"

#include <openssl/rand.h>
#include <strophe.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace lobbyd {

const char* const NAMESPACE = "urn:vextral:lobby";

namespace {
// Bounds of what one request may carry.
const size_t MAX_ARG = 256;
const size_t MAX_DATA = 64 * 1024;
const int MAX_ARGS = 16;
} // namespace

// Starts from an empty Request, so nothing of an earlier one survives. The checks run while out is
// being filled, so after false it may hold some fields and must not be used.
bool readRequest(xmpp_stanza_t* iq, Request& out, std::string& why) {
    out = Request();
    const char* name = xmpp_stanza_get_name(iq);
    const char* type = xmpp_stanza_get_type(iq);
    if (!name || std::string(name) != "iq" || !type ||
        (std::string(type) != "get" && std::string(type) != "set")) {
        why = "not a request";
        return false;
    }
    const char* from = xmpp_stanza_get_from(iq);
    const char* id = xmpp_stanza_get_id(iq);
    if (!from || !*from || !id) {
        why = "no sender or id";
        return false;
    }
    out.from = from;
    // Without a "/" find gives npos and substr keeps the whole sender.
    out.fromBare = out.from.substr(0, out.from.find('/'));
    out.id = id;
    if (out.id.size() > MAX_ARG) {
        why = "id too long";
        return false;
    }
    xmpp_stanza_t* q = xmpp_stanza_get_child_by_name_and_ns(iq, "q", NAMESPACE);
    if (!q) {
        why = "not our namespace";
        return false;
    }
    // Keys and values alternate here, so 16 attributes need 32 of the 34 places. The count is
    // checked before the copy, which means the list is never cut short. op and xmlns count too,
    // leaving 14 other arguments.
    const char* attrs[2 * MAX_ARGS + 2];
    const int count = xmpp_stanza_get_attribute_count(q);
    if (count > MAX_ARGS) {
        why = "too many arguments";
        return false;
    }
    const int n = xmpp_stanza_get_attributes(q, attrs, 2 * MAX_ARGS + 2);
    for (int i = 0; i + 1 < n; i += 2) {
        std::string key = attrs[i], value = attrs[i + 1] ? attrs[i + 1] : "";
        if (key.size() > MAX_ARG || value.size() > MAX_ARG) {
            why = "argument too long";
            return false;
        }
        if (key == "op")
            out.op = value;
        else if (key != "xmlns")
            out.args[key] = value;
    }
    if (out.op.empty()) {
        why = "no operation";
        return false;
    }
    if (xmpp_stanza_t* d = xmpp_stanza_get_child_by_name(q, "data")) {
        // The text is a copy allocated by libstrophe, so it goes back through the same context's
        // xmpp_free.
        char* text = xmpp_stanza_get_text(d);
        if (text) {
            out.data = text;
            xmpp_free(xmpp_stanza_get_context(d), text);
        }
        if (out.data.size() > MAX_DATA) {
            why = "data too long";
            return false;
        }
    }
    return true;
}

// Twelve characters is a tighter limit than numberText's own. out keeps its value on failure.
bool numberArg(const Request& r, const char* name, long long lo, long long hi, long long& out) {
    auto it = r.args.find(name);
    return it != r.args.end() && it->second.size() <= 12 && numberText(it->second, lo, hi, out);
}

bool numberText(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.size() > 20)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // errno catches values too big for long long, which 20 digits can reach, and *end catches a
    // tail, as in "12x", or a text with no digits.
    if (errno || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

std::string randomHex(int bytes) {
    unsigned char raw[64];
    if (bytes <= 0 || bytes > 64 || RAND_bytes(raw, bytes) != 1)
        return std::string();
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += HEX[raw[i] >> 4];
        out += HEX[raw[i] & 15];
    }
    return out;
}

// Fields alternate between key and value at each raw backslash: "\a\1\b\x^by" gives a = "1" and b
// = "x\y". A repeated key keeps its last value, and an empty text is an empty map. After false,
// out may hold the pairs read before the fault.
bool readStorageText(const std::string& text, std::map<std::string, std::string>& out) {
    out.clear();
    if (text.empty())
        return true;
    if (text[0] != '\\')
        return false;
    std::string fields[2];
    int field = 0;
    bool haveKey = false;
    // Runs one step past the end so that the last value is stored like the others.
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\') {
            if (field == 1) {
                out[fields[0]] = fields[1];
                fields[0].clear();
                fields[1].clear();
                haveKey = false;
                field = 0;
            } else {
                haveKey = true;
                field = 1;
            }
            continue;
        }
        char c = text[i];
        if (c == '^') {
            if (i + 1 >= text.size() || (text[i + 1] != 'b' && text[i + 1] != 'e'))
                return false;
            c = text[++i] == 'b' ? '\\' : '^';
        } else if (c == 0) {
            return false;
        }
        fields[field] += c;
    }
    // A key still waiting for its value, as in "\a", makes the text broken, while "\a\" has an
    // empty value and passes.
    return !haveKey;
}

// The caret is escaped too, or a value holding "^b" would read back as a backslash.
std::string writeStorageText(const std::map<std::string, std::string>& values) {
    std::string out;
    auto put = [&out](const std::string& s) {
        out += '\\';
        for (char c : s)
            out += c == '\\' ? std::string("^b") : c == '^' ? std::string("^e") : std::string(1, c);
    };
    for (const auto& kv : values) {
        put(kv.first);
        put(kv.second);
    }
    return out;
}

std::string accountNode(const std::string& email) {
    return platform::accountNode(email);
}

} // namespace lobbyd
