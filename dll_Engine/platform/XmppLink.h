#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One XMPP client stream (libstrophe), pumped by poll() from the main
// thread: a login with a password (SCRAM) or anonymous, or an in-band
// registration; request/reply iqs to a component in one namespace; a
// publish-subscribe node's items, subscription and events; presence.
namespace platform {

class XmppLink {
public:
    enum State { CONNECTING, ONLINE, FAILED, CLOSED };
    // Why a stream ended: the address could not be reached, the server
    // refused the login, or an open stream closed.
    enum Failure { NONE, UNREACHABLE, REFUSED, DROPPED };

    // One item of a publish-subscribe node: its id and our namespace's
    // payload (attributes and <k n='' v=''/> pairs, bounded as a stanza's),
    // or its retraction.
    struct NodeItem {
        std::string id;
        bool retracted = false;
        std::map<std::string, std::string> attrs;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    enum { MAX_NODE_ITEMS = 1024 };

    // The reply of one request: pending until done.
    struct Reply {
        bool done = false;
        // The server answered with an error (the component is missing or
        // refused the stanza); condition is its first child's name.
        bool error = false;
        std::string condition;
        std::map<std::string, std::string> attrs;
        std::vector<std::map<std::string, std::string>> items;
        std::string data;
        // A node's items (an items request's answer).
        std::vector<NodeItem> nodeItems;
    };

    // Logs in as jid ("node@domain") with the password; a jid without a
    // node logs in anonymously. Never null.
    static std::unique_ptr<XmppLink> login(const std::string& host, int port, const std::string& jid,
                                           const std::string& password);
    // Registers node@domain with the password in-band; registered() answers.
    static std::unique_ptr<XmppLink> registration(const std::string& host, int port,
                                                  const std::string& domain, const std::string& node,
                                                  const std::string& password);
    ~XmppLink();
    XmppLink(const XmppLink&) = delete;
    XmppLink& operator=(const XmppLink&) = delete;

    State state() const { return linkState; }
    Failure failure() const { return why; }
    // -1 pending, 0 registered, 1 the name is taken, 2 refused or failed.
    int registered() const { return registerResult; }
    // The address the server bound, empty until online.
    std::string boundJid() const;

    // Sends <iq type to><q xmlns op args><data>data</data></q></iq>; the
    // reply is reply(number) until forget(number). -1 when not online.
    int request(const std::string& to, const std::string& ns, const std::string& op,
                const std::map<std::string, std::string>& args, const std::string* data, bool set);
    // Asks a publish-subscribe service about a node: its items, or to
    // subscribe or unsubscribe the bound address. The reply as a request's;
    // the items' payloads are read in namespace ns.
    enum NodeAsk { NODE_ITEMS, NODE_SUBSCRIBE, NODE_UNSUBSCRIBE };
    int nodeRequest(const std::string& service, const std::string& node, NodeAsk ask, const std::string& ns);
    const Reply* reply(int number) const;
    void forget(int number);

    // Available presence with a status text (empty: none).
    void presence(const std::string& show, const std::string& status);

    // A message or presence stanza, read with bounds: the body and status
    // are cut to MAX_TEXT bytes, the payload (our namespace's first child)
    // keeps at most MAX_PAIRS pairs and MAX_ATTRS attributes.
    enum { MAX_TEXT = 4096, MAX_PAIRS = 64, MAX_ATTRS = 16 };
    struct Stanza {
        bool presence = false;
        std::string to, from, type, body, status;
        // The error condition of an error stanza ("conflict").
        std::string error;
        // Room status codes (110 is our own presence).
        std::vector<int> codes;
        // Join a room: the room protocol's element, no history.
        bool join = false;
        // Our namespace's element: its name (empty: none), attributes and
        // <k n='' v=''/> children.
        std::string payload;
        std::map<std::string, std::string> attrs;
        std::vector<std::pair<std::string, std::string>> pairs;
        // A node's event: its name and the items published or retracted.
        std::string node;
        std::vector<NodeItem> nodeItems;
    };
    // Sends a message or presence stanza; the payload in namespace ns.
    void send(const Stanza& stanza, const std::string& ns);
    // The message and presence stanzas that arrived since the last call.
    std::vector<Stanza> takeStanzas();
    // Collects message and presence stanzas carrying payloads in ns.
    void collectStanzas(const std::string& ns);
    // Reads a message or presence stanza's text; false when it is neither.
    static bool readStanzaText(const char* xml, const std::string& ns, Stanza& out);
    void close();
    // Moves the stream on, waiting up to the milliseconds for input.
    void poll(int milliseconds = 0);

    // Reads a reply stanza (the text of an iq) into a Reply; false when it
    // is not an iq. For the fuzz target and the tests.
    static bool readReplyText(const char* xml, const std::string& ns, Reply& out);

    struct Impl;

private:
    XmppLink();
    std::unique_ptr<Impl> impl;
    State linkState = CONNECTING;
    Failure why = NONE;
    int registerResult = -1;
    friend struct Impl;
};

} // namespace platform
