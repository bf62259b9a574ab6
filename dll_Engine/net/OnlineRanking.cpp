// Ranked matches with the service: the host's snapshots, and the proofs a
// joiner gets from the service so that the host can tell it is the profile
// it names.
#include "net/OnlineService.h"
#include "platform/XmppLink.h"

#include <random>
#include <string>

void GameSPY::GameMatch::Snapshot(const char* text, bool final) {
    OnlineService* s = owner ? owner->internals()->service : nullptr;
    if (!s) {
        lastResult = IRES_NO_BACKEND;
        return;
    }
    if (token.empty()) {
        std::random_device device;
        static const char HEX[] = "0123456789abcdef";
        for (int i = 0; i < 32; ++i)
            token += HEX[device() % 16];
    }
    // The host's own account sends it, so the service knows whose match it is.
    platform::XmppLink* link = s->account.isLoggedIn() ? s->account.getLink() : nullptr;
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
    ranked = lastResult == IRES_OK && a.attrs.count("ranked") && a.attrs.at("ranked") == "1";
}

inetres_t GameSPY::inetGetJoinProof(uint32_t profileId, const char* challenge, std::string& proof) {
    proof.clear();
    OnlineService* s = internal->service;
    if (!s)
        return IRES_NO_BACKEND;
    if (!s->account.isLoggedIn())
        return IRES_NOT_CONNECTED;
    OnlineService::Answer a;
    const inetres_t r = s->call(
        s->account.getLink(), "join-proof",
        {{"id", std::to_string(profileId)}, {"challenge", challenge ? challenge : ""}}, nullptr, true, a);
    if (r == IRES_OK && a.code == "ok")
        proof = a.attrs["proof"];
    return r == IRES_OK && proof.empty() ? IRES_UNSPECIFIED : r;
}

inetres_t GameSPY::inetCheckJoinProof(uint32_t profileId, const char* challenge, const char* proof) {
    OnlineService* s = internal->service;
    if (!s)
        return IRES_NO_BACKEND;
    platform::XmppLink* link = s->account.isLoggedIn() ? s->account.getLink() : nullptr;
    if (!link) {
        s->openStatistics();
        link = s->statistics.get();
    }
    OnlineService::Answer a;
    const inetres_t r = s->call(link, "check-proof",
                                {{"id", std::to_string(profileId)},
                                 {"challenge", challenge ? challenge : ""},
                                 {"proof", proof ? proof : ""}},
                                nullptr, false, a);
    return r == IRES_OK && a.code != "ok" ? GameSPY::mapAccountResult(ACCOUNT_BAD_LOGIN) : r;
}
