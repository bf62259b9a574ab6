#pragma once

#include <map>
#include <string>

struct _xmpp_stanza_t;

namespace lobbyd {

// What the game's client asks for: one iq with a <q> child in our
// namespace, whose attributes are the arguments.
struct Request {
    std::string op;
    std::string id;       // the iq's id, echoed in the answer
    std::string from;     // the sender as the XMPP server stamped it
    std::string fromBare; // without the resource
    std::map<std::string, std::string> args;
    std::string data; // the text of a <data> child
};

extern const char* const NAMESPACE;

// Reads an iq stanza; false (with why) when it is not a request of ours or
// its arguments are out of bounds.
bool readRequest(_xmpp_stanza_t* iq, Request& out, std::string& why);

// A number argument within [lo, hi]; false when absent or out of range.
bool numberArg(const Request& r, const char* name, long long lo, long long hi, long long& out);
// The same for a decimal text of at most 20 characters.
bool numberText(const std::string& text, long long lo, long long hi, long long& out);

// Random bytes as lower-case hex digits; empty when there is no randomness.
std::string randomHex(int bytes);

// The stored-data text: "\key\value..." with ^b for a backslash and ^e for
// a caret. false when the text is broken.
bool readStorageText(const std::string& text, std::map<std::string, std::string>& out);
std::string writeStorageText(const std::map<std::string, std::string>& values);

// The account's node: the first 32 hex digits of SHA-256 of the lower-cased
// e-mail address.
std::string accountNode(const std::string& email);

} // namespace lobbyd
