// Ranked matches with the service: the host's snapshots, and the proofs a
// joiner gets from the service so that the host can tell it is the profile
// it names.
#include "net/OnlineService.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <random>
#include <string>

// Prefers the logged-in account's link, else the one kept for myProfileId. A link that is not
// online counts as none, so callers only have to test for null.
platform::XmppLink* OnlineService::myLink() {
    platform::XmppLink* link = nullptr;
    if (account.isLoggedIn()) {
        link = account.getLink();
    } else {
        auto it = profileLinks.find(in->myProfileId);
        link = it == profileLinks.end() ? nullptr : it->second.get();
    }
    return link && link->state() == platform::XmppLink::ONLINE ? link : nullptr;
}

// Sends one snapshot and waits for the answer. The outcome is left in lastResult and ranked, as
// nothing is returned.
void GameSPY::GameMatch::Snapshot(const char* text, bool final) {
    OnlineService* s = owner ? owner->internals()->service : nullptr;
    if (!s) {
        lastResult = IRES_NO_BACKEND;
        return;
    }
    // Made once, 32 hex digits long, and then kept, so later snapshots of this match carry the
    // same token.
    if (token.empty()) {
        std::random_device device;
        static const char HEX[] = "0123456789abcdef";
        for (int i = 0; i < 32; ++i)
            token += HEX[device() % 16];
    }
    // The host's own account sends it, so the service knows whose match it is.
    platform::XmppLink* link = s->myLink();
    // Without an own link the anonymous statistics link carries the snapshot.
    if (!link) {
        s->openStatistics();
        link = s->statistics.get();
    }
    std::map<std::string, std::string> args = {
        {"match", token}, {"final", final ? "1" : "0"}, {"fake", test ? "1" : "0"}};
    if (owner->internals()->statsOpen)
        args["challenge"] = s->challenge;
    const std::string body = text ? text : "";
    OnlineService::Answer a;
    lastResult = s->call(link, "snapshot", args, &body, true, a);
    // Ranked takes both a successful call and the value "1"; a missing attribute means unranked.
    ranked = lastResult == IRES_OK && a.attrs.count("ranked") && a.attrs.at("ranked") == "1";
}

namespace {

// One request waited for on its link alone: the join checks run inside the
// session's own polling, where a pass of the main loop must not run.
inetres_t quietCall(OnlineService& s, platform::XmppLink* link, const char* op,
                    const std::map<std::string, std::string>& args, bool set,
                    std::map<std::string, std::string>& out) {
    if (!link || link->state() != platform::XmppLink::ONLINE)
        return IRES_NOT_CONNECTED;
    const int number = link->request(s.settings.lobbyJid(), "urn:vextral:lobby", op, args, nullptr, set);
    const double start = platform::monotonicSeconds();
    const platform::XmppLink::Reply* r = nullptr;
    // The reply is looked up again after each poll. The loop ends on an answer, a vanished reply,
    // a lost link or the time-out.
    while ((r = link->reply(number)) && !r->done && link->state() == platform::XmppLink::ONLINE &&
           platform::monotonicSeconds() - start < s.settings.waitSeconds)
        link->poll(5);
    if (!r || !r->done) {
        link->forget(number);
        return link->state() == platform::XmppLink::ONLINE ? IRES_TIMEOUT : IRES_NETWORK_ERROR;
    }
    // The reply is reached through a pointer into the link, so its contents are copied before
    // forget().
    const bool error = r->error;
    out = r->attrs;
    link->forget(number);
    return error ? IRES_NO_BACKEND : IRES_OK;
}

} // namespace

// The joiner's side: proof is emptied first, so it holds text only when the result is IRES_OK.
inetres_t GameSPY::inetGetJoinProof(uint32_t profileId, const char* challenge, std::string& proof) {
    proof.clear();
    OnlineService* s = internal->service;
    if (!s)
        return IRES_NO_BACKEND;
    platform::XmppLink* link = s->myLink();
    if (!link)
        return IRES_NOT_CONNECTED;
    std::map<std::string, std::string> a;
    const inetres_t r =
        quietCall(*s, link, "join-proof",
                  {{"id", std::to_string(profileId)}, {"challenge", challenge ? challenge : ""}}, true, a);
    if (r != IRES_OK)
        return r;
    // quietCall() reports only whether an answer came; a refusal shows in its code.
    if (a["code"] != "ok")
        return GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN);
    proof = a["proof"];
    return proof.empty() ? IRES_UNSPECIFIED : IRES_OK;
}

// The host's side: the proof is checked over the own link, else over the statistics link.
// quietCall() turns a null or offline link into IRES_NOT_CONNECTED.
inetres_t GameSPY::inetCheckJoinProof(uint32_t profileId, const char* challenge, const char* proof) {
    OnlineService* s = internal->service;
    if (!s)
        return IRES_NO_BACKEND;
    platform::XmppLink* link = s->myLink() ? s->myLink() : s->statistics.get();
    std::map<std::string, std::string> a;
    const inetres_t r = quietCall(*s, link, "check-proof",
                                  {{"id", std::to_string(profileId)},
                                   {"challenge", challenge ? challenge : ""},
                                   {"proof", proof ? proof : ""}},
                                  false, a);
    // Only a delivered answer without "ok" becomes a bad login. A failed call keeps its own
    // result, so the caller can tell an unanswered check from a refused proof.
    return r == IRES_OK && a["code"] != "ok" ? GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN) : r;
}
