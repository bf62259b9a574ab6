/*
 * Runs one XMPP client connection over libstrophe, either to log in or to register an account.
 * login and registration install handlers and start connecting; after that the caller must keep
 * calling poll, whose callbacks move linkState, complete replies and queue incoming stanzas.
 * request and nodeRequest give out a number, which reply looks up and forget drops. Impl holds the
 * library's objects and is the callbacks' user data, so it must outlive the connection. The stanza
 * readers copy into plain structures and also serve readStanzaText and readReplyText, which need
 * no connection.
 */
#include "platform/XmppLink.h"

#include <strophe.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {
// Shared by the constructor and parseText, so the library is initialised once, whichever runs
// first.
std::once_flag initialised;

const char* const PUBSUB = "http://jabber.org/protocol/pubsub";
const char* const PUBSUB_EVENT = "http://jabber.org/protocol/pubsub#event";

// Declared early because fillReply, defined before it, needs it.
void readNodeItems(xmpp_stanza_t* items, const std::string& ns, std::vector<XmppLink::NodeItem>& out);

// Turns an iq answer into a Reply. It is marked done first, so an error also ends the wait. Two
// forms of content are read: pubsub items, and the "q" element in the caller's namespace.
void fillReply(xmpp_stanza_t* iq, const std::string& ns, XmppLink::Reply& r) {
    r.done = true;
    const char* type = xmpp_stanza_get_type(iq);
    // Everything but "result" counts as an error, a missing type included.
    if (!type || std::strcmp(type, "result") != 0) {
        r.error = true;
        // The condition is the name of the first child of <error>, such as "item-not-found".
        if (xmpp_stanza_t* e = xmpp_stanza_get_child_by_name(iq, "error"))
            if (xmpp_stanza_t* c = xmpp_stanza_get_children(e))
                if (const char* n = xmpp_stanza_get_name(c))
                    r.condition = n;
        return;
    }
    if (xmpp_stanza_t* p = xmpp_stanza_get_child_by_name_and_ns(iq, "pubsub", PUBSUB))
        if (xmpp_stanza_t* items = xmpp_stanza_get_child_by_name(p, "items"))
            readNodeItems(items, ns, r.nodeItems);
    xmpp_stanza_t* q = xmpp_stanza_get_child_by_name_and_ns(iq, "q", ns.c_str());
    if (!q)
        return;
    auto attributes = [](xmpp_stanza_t* s, std::map<std::string, std::string>& out) {
        const int count = xmpp_stanza_get_attribute_count(s);
        // An element with more than 64 attributes is read as having none, not cut short.
        if (count <= 0 || count > 64)
            return;
        // Names and values alternate in the array, so three attributes need six slots, and n
        // counts slots, not pairs.
        std::vector<const char*> a(size_t(count) * 2);
        const int n = xmpp_stanza_get_attributes(s, a.data(), int(a.size()));
        // The namespace declaration arrives as an attribute too and is left out of the result.
        for (int i = 0; i + 1 < n; i += 2)
            if (a[i] && a[i + 1] && std::strcmp(a[i], "xmlns") != 0)
                out[a[i]] = a[i + 1];
    };
    attributes(q, r.attrs);
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(q); c; c = xmpp_stanza_get_next(c)) {
        const char* name = xmpp_stanza_get_name(c);
        if (!name)
            continue;
        // Past 1024 entries further ones are ignored, while a "data" element after them is still
        // read.
        if ((std::strcmp(name, "profile") == 0 || std::strcmp(name, "game") == 0) && r.items.size() < 1024) {
            r.items.emplace_back();
            attributes(c, r.items.back());
        } else if (std::strcmp(name, "data") == 0) {
            // The text is allocated by libstrophe and must go back through xmpp_free with the same
            // context. With several "data" elements the last one wins.
            if (char* text = xmpp_stanza_get_text(c)) {
                r.data = text;
                xmpp_free(xmpp_stanza_get_context(c), text);
            }
        }
    }
}
// Copies at most max bytes and turns null into an empty string, so callers can pass an absent
// attribute directly.
std::string cut(const char* text, size_t max) {
    if (!text)
        return std::string();
    // strnlen stops at max, so a huge text is not measured to its end.
    const size_t n = strnlen(text, max);
    return std::string(text, n);
}

std::string attribute(xmpp_stanza_t* s, const char* name, size_t max) {
    return cut(xmpp_stanza_get_attribute(s, name), max);
}

std::string childText(xmpp_stanza_t* s, const char* name) {
    xmpp_stanza_t* c = xmpp_stanza_get_child_by_name(s, name);
    if (!c)
        return std::string();
    // May be null for an element without text; cut accepts that, and only a real text is freed.
    char* text = xmpp_stanza_get_text(c);
    std::string out = cut(text, XmppLink::MAX_TEXT);
    if (text)
        xmpp_free(xmpp_stanza_get_context(c), text);
    return out;
}

const char* const MUC = "http://jabber.org/protocol/muc";
const char* const MUC_USER = "http://jabber.org/protocol/muc#user";

// Our payload's attributes and <k n='' v=''/> children, bounded.
void readPayload(xmpp_stanza_t* c, std::map<std::string, std::string>& attrs,
                 std::vector<std::pair<std::string, std::string>>& pairs) {
    const int count = xmpp_stanza_get_attribute_count(c);
    if (count > 0 && count <= 64) {
        std::vector<const char*> a(size_t(count) * 2);
        const int n = xmpp_stanza_get_attributes(c, a.data(), int(a.size()));
        for (int i = 0; i + 1 < n && attrs.size() < XmppLink::MAX_ATTRS; i += 2)
            if (a[i] && a[i + 1] && std::strcmp(a[i], "xmlns") != 0)
                attrs[cut(a[i], 64)] = cut(a[i + 1], XmppLink::MAX_TEXT);
    }
    // Children other than <k>, and those without an "n", are passed over and do not count towards
    // the limit. A missing "v" gives an empty value. Pairs keep their order and may repeat a key,
    // unlike the attributes.
    for (xmpp_stanza_t* k = xmpp_stanza_get_children(c); k && pairs.size() < XmppLink::MAX_PAIRS;
         k = xmpp_stanza_get_next(k)) {
        const char* kn = xmpp_stanza_get_name(k);
        const char* key = xmpp_stanza_get_attribute(k, "n");
        if (kn && key && std::strcmp(kn, "k") == 0)
            pairs.emplace_back(cut(key, 256), attribute(k, "v", XmppLink::MAX_TEXT));
    }
}

// Turns a presence or message into a Stanza and refuses any other element. Absent parts become
// empty strings, so the caller need not tell a missing body from an empty one.
bool fillStanza(xmpp_stanza_t* s, const std::string& ns, XmppLink::Stanza& out) {
    const char* name = xmpp_stanza_get_name(s);
    if (!name)
        return false;
    // Starts afresh, so nothing from an earlier use of out remains.
    out = XmppLink::Stanza();
    if (std::strcmp(name, "presence") == 0)
        out.presence = true;
    else if (std::strcmp(name, "message") != 0)
        return false;
    out.from = attribute(s, "from", 3071);
    out.to = attribute(s, "to", 3071);
    out.type = attribute(s, "type", 32);
    out.body = childText(s, "body");
    out.status = childText(s, "status");
    // Takes the first child of <error> that is not its human-readable <text>, which leaves the
    // condition's name.
    if (xmpp_stanza_t* e = xmpp_stanza_get_child_by_name(s, "error"))
        for (xmpp_stanza_t* c = xmpp_stanza_get_children(e); c; c = xmpp_stanza_get_next(c))
            if (const char* n = xmpp_stanza_get_name(c); n && std::strcmp(n, "text") != 0) {
                out.error = cut(n, 64);
                break;
            }
    // Chat rooms report events as <status code=''/> elements inside this "x", for example 110 for
    // one's own presence. At most 16 are kept, and one without a code is stored as 0.
    if (xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(s, "x", MUC_USER)) {
        for (xmpp_stanza_t* c = xmpp_stanza_get_children(x); c && out.codes.size() < 16;
             c = xmpp_stanza_get_next(c)) {
            const char* n = xmpp_stanza_get_name(c);
            if (n && std::strcmp(n, "status") == 0)
                out.codes.push_back(std::atoi(attribute(c, "code", 8).c_str()));
        }
    }
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(s); c; c = xmpp_stanza_get_next(c)) {
        const char* cns = xmpp_stanza_get_ns(c);
        const char* cname = xmpp_stanza_get_name(c);
        // Text nodes and elements without a namespace have nothing to compare. Only the first
        // child in our namespace is taken as the payload.
        if (!cns || !cname || ns != cns)
            continue;
        out.payload = cut(cname, 64);
        readPayload(c, out.attrs, out.pairs);
        break;
    }
    // A pubsub notification: the node that changed and its new or withdrawn items.
    if (xmpp_stanza_t* e = xmpp_stanza_get_child_by_name_and_ns(s, "event", PUBSUB_EVENT))
        if (xmpp_stanza_t* items = xmpp_stanza_get_child_by_name(e, "items")) {
            out.node = attribute(items, "node", 256);
            readNodeItems(items, ns, out.nodeItems);
        }
    return true;
}

// <item id=''><payload/></item> and <retract id=''/> children, at most
// MAX_NODE_ITEMS; an item without our payload is kept without one.
void readNodeItems(xmpp_stanza_t* items, const std::string& ns, std::vector<XmppLink::NodeItem>& out) {
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(items); c && out.size() < XmppLink::MAX_NODE_ITEMS;
         c = xmpp_stanza_get_next(c)) {
        const char* name = xmpp_stanza_get_name(c);
        const char* id = xmpp_stanza_get_attribute(c, "id");
        // strcmp gives nonzero for a difference, so this passes over elements that are neither
        // "item" nor "retract", and those without an id.
        if (!name || !id || (std::strcmp(name, "item") && std::strcmp(name, "retract")))
            continue;
        XmppLink::NodeItem item;
        item.id = cut(id, 3071);
        item.retracted = std::strcmp(name, "retract") == 0;
        // A retracted item carries only its id, so no payload is looked for.
        if (!item.retracted)
            for (xmpp_stanza_t* p = xmpp_stanza_get_children(c); p; p = xmpp_stanza_get_next(p)) {
                const char* pns = xmpp_stanza_get_ns(p);
                if (pns && ns == pns && xmpp_stanza_get_name(p)) {
                    readPayload(p, item.attrs, item.pairs);
                    break;
                }
            }
        out.push_back(std::move(item));
    }
}

// Reads one stanza's text in a context of its own and hands it to fill.
template <class Fill> bool parseText(const char* xml, Fill fill) {
    std::call_once(initialised, [] { xmpp_initialize(); });
    // A context of its own lets a text be parsed without any link.
    xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
    xmpp_stanza_t* s = xml ? xmpp_stanza_new_from_string(ctx, xml) : nullptr;
    bool ok = false;
    // fill runs only on a text that parsed; null or broken XML gives false. The stanza is released
    // before the context it was made in.
    if (s) {
        ok = fill(s);
        xmpp_stanza_release(s);
    }
    xmpp_ctx_free(ctx);
    return ok;
}

// Builds <name>text</name>. The caller owns the returned reference and normally passes it on
// through adopt.
xmpp_stanza_t* textChild(xmpp_ctx_t* ctx, const char* name, const std::string& text) {
    xmpp_stanza_t* c = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(c, name);
    xmpp_stanza_t* t = xmpp_stanza_new(ctx);
    xmpp_stanza_set_text(t, text.c_str());
    xmpp_stanza_add_child(c, t);
    // The parent holds its own reference by now, so ours has to be released or the text node would
    // leak.
    xmpp_stanza_release(t);
    return c;
}

// Adds the child and gives up our reference, leaving the parent as its owner. The child must not
// be released again afterwards.
void adopt(xmpp_stanza_t* parent, xmpp_stanza_t* child) {
    xmpp_stanza_add_child(parent, child);
    xmpp_stanza_release(child);
}
} // namespace

// Everything the libstrophe callbacks need. Its address is registered with the connection, and
// owner leads back to the public object for the link's state.
struct XmppLink::Impl {
    XmppLink* owner = nullptr;
    xmpp_ctx_t* ctx = nullptr;
    xmpp_conn_t* conn = nullptr;
    // Set once the server was reached. It separates a link that was lost from one that never came
    // up.
    bool wasOnline = false;
    bool registering = false;
    std::string node, password, domain;
    // Grows by one per request and is shared by request and nodeRequest, so their numbers never
    // collide within a link.
    int nextId = 1;
    // An entry is made when the request is sent and stays until forget, answered or not.
    std::map<int, Reply> replies;
    std::map<std::string, std::pair<int, std::string>> pending; // id -> (number, namespace)
    // Set once by collectStanzas and compared with the namespace of each incoming payload.
    std::string stanzaNs;
    std::vector<Stanza> inbox;

    static int onStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* user) {
        Impl& in = *static_cast<Impl*>(user);
        // A peer that floods us loses what we cannot keep up with.
        if (in.inbox.size() >= 4096)
            return 1;
        Stanza s;
        if (fillStanza(stanza, in.stanzaNs, s))
            in.inbox.push_back(std::move(s));
        // Returning 1 keeps the handler installed, also after a stanza that fillStanza refused.
        return 1;
    }

    // Matches an answer to its request by id. For "vx7" it finds the number 7 and the namespace in
    // pending, fills replies[7] and removes the pending entry, so a repeated answer is ignored.
    static int onIq(xmpp_conn_t*, xmpp_stanza_t* stanza, void* user) {
        Impl& in = *static_cast<Impl*>(user);
        const char* id = xmpp_stanza_get_id(stanza);
        const char* type = xmpp_stanza_get_type(stanza);
        // Requests made by the other side, of type "get" or "set", are not answers and are left
        // alone.
        if (!id || !type || (std::strcmp(type, "result") && std::strcmp(type, "error")))
            return 1;
        auto it = in.pending.find(id);
        if (it == in.pending.end())
            return 1;
        Reply& r = in.replies[it->second.first];
        fillReply(stanza, it->second.second, r);
        in.pending.erase(it);
        return 1;
    }
    // libstrophe keeps one handler per function and user data.
    static int onPresence(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* user) {
        return onStanza(conn, stanza, user);
    }

    // Handles the one answer to the registration: 0 for success, 1 when the error is "conflict", 2
    // for other failures. It then disconnects, and the disconnect event completes the state in
    // onConnection.
    static int onRegistered(xmpp_conn_t*, xmpp_stanza_t* stanza, void* user) {
        Impl& in = *static_cast<Impl*>(user);
        const char* type = xmpp_stanza_get_type(stanza);
        if (type && std::strcmp(type, "result") == 0) {
            in.owner->registerResult = 0;
        } else {
            xmpp_stanza_t* e = xmpp_stanza_get_child_by_name(stanza, "error");
            in.owner->registerResult = e && xmpp_stanza_get_child_by_name(e, "conflict") ? 1 : 2;
        }
        xmpp_disconnect(in.conn);
        // Zero removes the handler, as only one answer is expected.
        return 0;
    }

    void sendRegistration() {
        // The id must equal the one registration gave to xmpp_id_handler_add, or the answer would
        // not reach onRegistered.
        xmpp_stanza_t* iq = xmpp_iq_new(ctx, "set", "register1");
        xmpp_stanza_set_to(iq, domain.c_str());
        xmpp_stanza_t* q = xmpp_stanza_new(ctx);
        xmpp_stanza_set_name(q, "query");
        xmpp_stanza_set_ns(q, "jabber:iq:register");
        // Both fields have the same form, so <username> and <password> are built by one loop, each
        // release following the add that gave the parent its own reference.
        for (const auto& field : {std::make_pair("username", node), std::make_pair("password", password)}) {
            xmpp_stanza_t* f = xmpp_stanza_new(ctx);
            xmpp_stanza_set_name(f, field.first);
            xmpp_stanza_t* t = xmpp_stanza_new(ctx);
            xmpp_stanza_set_text(t, field.second.c_str());
            xmpp_stanza_add_child(f, t);
            xmpp_stanza_release(t);
            xmpp_stanza_add_child(q, f);
            xmpp_stanza_release(f);
        }
        xmpp_stanza_add_child(iq, q);
        xmpp_stanza_release(q);
        xmpp_send(conn, iq);
        xmpp_stanza_release(iq);
    }

    // Moves the link through its states. A login arrives at CONNECT; a registration first arrives
    // at RAW_CONNECT, where there is a bare connection and the stream has to be opened by hand.
    // Other events mean the end of the connection.
    static void onConnection(xmpp_conn_t*, xmpp_conn_event_t status, int error, xmpp_stream_error_t*,
                             void* user) {
        Impl& in = *static_cast<Impl*>(user);
        XmppLink& link = *in.owner;
        if (status == XMPP_CONN_CONNECT) {
            in.wasOnline = true;
            link.linkState = ONLINE;
            return;
        }
        if (status == XMPP_CONN_RAW_CONNECT) {
            in.wasOnline = true;
            xmpp_conn_open_stream_default(in.conn);
            in.sendRegistration();
            return;
        }
        // Disconnected or failed.
        if (in.registering) {
            // -1 means no answer came before the connection ended, which counts as a failure; a
            // result already set by onRegistered is kept.
            if (link.registerResult == -1)
                link.registerResult = 2;
            // FAILED is kept for a server that was never reached. Once it was reached the state is
            // CLOSED, and registerResult tells how the registration went.
            link.linkState = link.registerResult == 2 && !in.wasOnline ? FAILED : CLOSED;
            if (!in.wasOnline)
                link.why = UNREACHABLE;
            return;
        }
        // close sets CLOSED before it disconnects, so an end we asked for is not reported as a
        // dropped link.
        if (link.linkState == CLOSED)
            return;
        // A link that was up was dropped. Otherwise a nonzero error code means that the server
        // could not be reached, and zero that it turned us down.
        if (in.wasOnline)
            link.why = DROPPED;
        else
            link.why = error ? UNREACHABLE : REFUSED;
        link.linkState = FAILED;
        // Every waiting request ends now.
        for (auto& p : in.pending) {
            // Marked done with the condition "closed", so a caller waiting on reply does not wait
            // for an answer that cannot come.
            Reply& r = in.replies[p.second.first];
            r.done = true;
            r.error = true;
            r.condition = "closed";
        }
        in.pending.clear();
    }
};

XmppLink::XmppLink() : impl(new Impl) {
    std::call_once(initialised, [] { xmpp_initialize(); });
    // libstrophe writes with send(..., 0): a server that closed the stream
    // would end the whole game with SIGPIPE instead of a dropped link.
    static std::once_flag pipes;
    // This applies to the whole process, hence once and not per link.
    std::call_once(pipes, [] { std::signal(SIGPIPE, SIG_IGN); });
    impl->owner = this;
    // Any value of the variable, even an empty one, turns on libstrophe's debug log.
    impl->ctx = xmpp_ctx_new(nullptr, std::getenv("VX_XMPP_DEBUG") ? xmpp_get_default_logger(XMPP_LEVEL_DEBUG)
                                                                   : nullptr);
    impl->conn = xmpp_conn_new(impl->ctx);
    // Loopback and trusted networks: no certificates; SCRAM keeps the
    // password off the wire.
    xmpp_conn_set_flags(impl->conn, XMPP_CONN_FLAG_DISABLE_TLS);
}

XmppLink::~XmppLink() {
    close();
    // Lets the closing stream go out.
    for (int i = 0; i < 3 && impl->conn && xmpp_conn_is_connected(impl->conn); ++i)
        xmpp_run_once(impl->ctx, 1);
    // The connection belongs to the context and is released before it.
    xmpp_conn_release(impl->conn);
    xmpp_ctx_free(impl->ctx);
}

// Starts a login and returns without waiting. A link is returned even when the connection could
// not be started; its state is then already FAILED.
std::unique_ptr<XmppLink> XmppLink::login(const std::string& host, int port, const std::string& jid,
                                          const std::string& password) {
    std::unique_ptr<XmppLink> link(new XmppLink);
    xmpp_conn_set_jid(link->impl->conn, jid.c_str());
    // Installed before connecting. impl is a heap object, so the pointer stays valid when the
    // returned unique_ptr is moved.
    xmpp_handler_add(link->impl->conn, Impl::onIq, nullptr, "iq", nullptr, link->impl.get());
    if (!password.empty())
        xmpp_conn_set_pass(link->impl->conn, password.c_str());
    if (xmpp_connect_client(link->impl->conn, host.c_str(), (unsigned short)port, Impl::onConnection,
                            link->impl.get()) != XMPP_EOK) {
        link->linkState = FAILED;
        link->why = UNREACHABLE;
    }
    return link;
}

// Starts a registration on a raw connection, which opens no session by itself. The account fields
// are stored because they are sent only later, from the RAW_CONNECT event.
std::unique_ptr<XmppLink> XmppLink::registration(const std::string& host, int port, const std::string& domain,
                                                 const std::string& node, const std::string& password) {
    std::unique_ptr<XmppLink> link(new XmppLink);
    Impl& in = *link->impl;
    in.registering = true;
    in.node = node;
    in.password = password;
    in.domain = domain;
    // Only the domain is given, as the account does not exist yet.
    xmpp_conn_set_jid(in.conn, domain.c_str());
    xmpp_id_handler_add(in.conn, Impl::onRegistered, "register1", &in);
    if (xmpp_connect_raw(in.conn, host.c_str(), (unsigned short)port, Impl::onConnection, &in) != XMPP_EOK) {
        link->linkState = FAILED;
        link->why = UNREACHABLE;
        // No event will follow a connection that never started, so the result is set here.
        link->registerResult = 2;
    }
    return link;
}

// The full address the server assigned to this session; empty unless the link is online.
std::string XmppLink::boundJid() const {
    const char* j = linkState == ONLINE ? xmpp_conn_get_bound_jid(impl->conn) : nullptr;
    return j ? j : "";
}

// Sends <q op=''> in the given namespace and returns the number to pass to reply, or -1 when the
// link is not online. With nextId at 7 the stanza's id is "vx7", the result is 7 and the next
// request gets 8.
int XmppLink::request(const std::string& to, const std::string& ns, const std::string& op,
                      const std::map<std::string, std::string>& args, const std::string* data, bool set) {
    if (linkState != ONLINE)
        return -1;
    const int number = impl->nextId++;
    const std::string id = "vx" + std::to_string(number);
    xmpp_stanza_t* iq = xmpp_iq_new(impl->ctx, set ? "set" : "get", id.c_str());
    xmpp_stanza_set_to(iq, to.c_str());
    xmpp_stanza_t* q = xmpp_stanza_new(impl->ctx);
    xmpp_stanza_set_name(q, "q");
    xmpp_stanza_set_ns(q, ns.c_str());
    xmpp_stanza_set_attribute(q, "op", op.c_str());
    // Set after "op", so an argument of that name would replace it.
    for (const auto& kv : args)
        xmpp_stanza_set_attribute(q, kv.first.c_str(), kv.second.c_str());
    // Null leaves <data> out, while an empty string still sends an empty element.
    if (data) {
        xmpp_stanza_t* d = xmpp_stanza_new(impl->ctx);
        xmpp_stanza_set_name(d, "data");
        xmpp_stanza_t* t = xmpp_stanza_new(impl->ctx);
        xmpp_stanza_set_text(t, data->c_str());
        xmpp_stanza_add_child(d, t);
        xmpp_stanza_release(t);
        xmpp_stanza_add_child(q, d);
        xmpp_stanza_release(d);
    }
    xmpp_stanza_add_child(iq, q);
    xmpp_stanza_release(q);
    // Recorded before sending, so that onIq can place the answer. The fresh Reply makes reply
    // return an entry at once, even while the answer is on its way.
    impl->pending[id] = {number, ns};
    impl->replies[number] = Reply();
    xmpp_send(impl->conn, iq);
    xmpp_stanza_release(iq);
    return number;
}

// Asks a pubsub service for a node's items, or to subscribe or unsubscribe. The number is handled
// as in request; ns names the payload to be read from returned items.
int XmppLink::nodeRequest(const std::string& service, const std::string& node, NodeAsk ask,
                          const std::string& ns) {
    if (linkState != ONLINE)
        return -1;
    const int number = impl->nextId++;
    const std::string id = "vx" + std::to_string(number);
    xmpp_stanza_t* iq = xmpp_iq_new(impl->ctx, ask == NODE_ITEMS ? "get" : "set", id.c_str());
    xmpp_stanza_set_to(iq, service.c_str());
    xmpp_stanza_t* p = xmpp_stanza_new(impl->ctx);
    xmpp_stanza_set_name(p, "pubsub");
    xmpp_stanza_set_ns(p, PUBSUB);
    xmpp_stanza_t* c = xmpp_stanza_new(impl->ctx);
    xmpp_stanza_set_name(c, ask == NODE_ITEMS       ? "items"
                            : ask == NODE_SUBSCRIBE ? "subscribe"
                                                    : "unsubscribe");
    xmpp_stanza_set_attribute(c, "node", node.c_str());
    // A subscription belongs to an address, so the session's own is named. Fetching items needs
    // none.
    if (ask != NODE_ITEMS)
        xmpp_stanza_set_attribute(c, "jid", boundJid().c_str());
    adopt(p, c);
    adopt(iq, p);
    impl->pending[id] = {number, ns};
    impl->replies[number] = Reply();
    xmpp_send(impl->conn, iq);
    xmpp_stanza_release(iq);
    return number;
}

// Null for a number never given out or already forgotten. The pointer stays valid until forget,
// since adding to a std::map does not move its other entries.
const XmppLink::Reply* XmppLink::reply(int number) const {
    auto it = impl->replies.find(number);
    return it == impl->replies.end() ? nullptr : &it->second;
}

void XmppLink::forget(int number) {
    impl->replies.erase(number);
    // The pending entry must go too; otherwise a late answer would make onIq create the reply
    // again, with nobody left to drop it.
    for (auto it = impl->pending.begin(); it != impl->pending.end(); ++it)
        if (it->second.first == number) {
            impl->pending.erase(it);
            break;
        }
}

void XmppLink::presence(const std::string& show, const std::string& status) {
    if (linkState != ONLINE)
        return;
    xmpp_stanza_t* p = xmpp_presence_new(impl->ctx);
    auto child = [&](const char* name, const std::string& text) {
        xmpp_stanza_t* c = xmpp_stanza_new(impl->ctx);
        xmpp_stanza_set_name(c, name);
        xmpp_stanza_t* t = xmpp_stanza_new(impl->ctx);
        xmpp_stanza_set_text(t, text.c_str());
        xmpp_stanza_add_child(c, t);
        xmpp_stanza_release(t);
        xmpp_stanza_add_child(p, c);
        xmpp_stanza_release(c);
    };
    // Empty parts are left out, so two empty strings send a bare presence, which says available.
    if (!show.empty())
        child("show", show);
    if (!status.empty())
        child("status", status);
    xmpp_send(impl->conn, p);
    xmpp_stanza_release(p);
}

void XmppLink::collectStanzas(const std::string& ns) {
    // The first namespace stays for the life of the link; later calls change nothing and install
    // no second handlers.
    if (!impl->stanzaNs.empty())
        return;
    impl->stanzaNs = ns;
    xmpp_handler_add(impl->conn, Impl::onStanza, nullptr, "message", nullptr, impl.get());
    xmpp_handler_add(impl->conn, Impl::onPresence, nullptr, "presence", nullptr, impl.get());
}

std::vector<XmppLink::Stanza> XmppLink::takeStanzas() {
    std::vector<Stanza> out;
    // The swap empties the inbox, which makes room again under the limit in onStanza.
    out.swap(impl->inbox);
    return out;
}

// Builds a message or presence from the same structure fillStanza fills in. Empty fields are left
// out, and nothing is sent or kept for later when the link is not online.
void XmppLink::send(const Stanza& s, const std::string& ns) {
    if (linkState != ONLINE)
        return;
    xmpp_ctx_t* ctx = impl->ctx;
    xmpp_stanza_t* st =
        s.presence ? xmpp_presence_new(ctx) : xmpp_message_new(ctx, nullptr, nullptr, nullptr);
    if (!s.to.empty())
        xmpp_stanza_set_to(st, s.to.c_str());
    if (!s.type.empty())
        xmpp_stanza_set_type(st, s.type.c_str());
    if (!s.body.empty())
        adopt(st, textChild(ctx, "body", s.body));
    if (!s.status.empty())
        adopt(st, textChild(ctx, "status", s.status));
    // Marks the presence as entering a chat room; maxstanzas 0 asks the room not to replay earlier
    // messages.
    if (s.join) {
        xmpp_stanza_t* x = xmpp_stanza_new(ctx);
        xmpp_stanza_set_name(x, "x");
        xmpp_stanza_set_ns(x, MUC);
        xmpp_stanza_t* h = xmpp_stanza_new(ctx);
        xmpp_stanza_set_name(h, "history");
        xmpp_stanza_set_attribute(h, "maxstanzas", "0");
        adopt(x, h);
        adopt(st, x);
    }
    // The payload's name decides: without it the attributes and pairs are not sent. Pairs become
    // <k n='' v=''/>, the form readPayload reads.
    if (!s.payload.empty()) {
        xmpp_stanza_t* p = xmpp_stanza_new(ctx);
        xmpp_stanza_set_name(p, s.payload.c_str());
        xmpp_stanza_set_ns(p, ns.c_str());
        for (const auto& kv : s.attrs)
            xmpp_stanza_set_attribute(p, kv.first.c_str(), kv.second.c_str());
        for (const auto& kv : s.pairs) {
            xmpp_stanza_t* k = xmpp_stanza_new(ctx);
            xmpp_stanza_set_name(k, "k");
            xmpp_stanza_set_attribute(k, "n", kv.first.c_str());
            xmpp_stanza_set_attribute(k, "v", kv.second.c_str());
            adopt(p, k);
        }
        adopt(st, p);
    }
    xmpp_send(impl->conn, st);
    xmpp_stanza_release(st);
}

// On failure out is left as an empty Stanza, since it is reset before parsing.
bool XmppLink::readStanzaText(const char* xml, const std::string& ns, Stanza& out) {
    out = Stanza();
    return parseText(xml, [&](xmpp_stanza_t* s) { return fillStanza(s, ns, out); });
}

void XmppLink::close() {
    if (linkState == ONLINE || linkState == CONNECTING) {
        // Set before disconnecting so that onConnection recognises the end as ours. A link already
        // FAILED or CLOSED is left as it is.
        linkState = CLOSED;
        xmpp_disconnect(impl->conn);
    }
}

void XmppLink::poll(int milliseconds) {
    // One round of the event loop, in which the handlers run on the calling thread. A negative
    // wait becomes 0, as the cast to unsigned long would make it enormous.
    xmpp_run_once(impl->ctx, (unsigned long)(milliseconds > 0 ? milliseconds : 0));
}

bool XmppLink::readReplyText(const char* xml, const std::string& ns, Reply& out) {
    out = Reply();
    return parseText(xml, [&](xmpp_stanza_t* s) {
        const char* name = xmpp_stanza_get_name(s);
        // Only an iq is a reply. An error iq still returns true, with the error recorded in out.
        if (!name || std::strcmp(name, "iq") != 0)
            return false;
        fillReply(s, ns, out);
        return true;
    });
}

} // namespace platform
