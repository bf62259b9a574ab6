/*
 * Records the code and sender of each request an entity's behaviour script is handed, once on()
 * has installed it, and lets the test choose the answer to request 35 through answerTag.
 */
#pragma once

// A behaviour script that records the requests the modifiers hand it and
// refuses the tag question, for the modifier tests.
#include "framework/ObjectFactory.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "world/AIScript.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <vector>

class RequestRecorder : public AIScript {
public:
    struct Seen {
        int code;
        Handle sender;
    };
    explicit RequestRecorder(Entity* owner) : AIScript(owner) {}
    AIScript* clone(Entity* e) override { return new RequestRecorder(e); }
    bool handleRequest(AIRequest* request, AIReply* reply) override {
        seen.push_back({request->code, request->sender});
        // With answerTag at -1, request 35 ends in the false below; set to 7, it puts 7 into
        // result1 and returns true, provided a reply was passed.
        if (request->code == 35 && answerTag >= 0 && reply) {
            reply->result1 = answerTag;
            return true;
        }
        return request->code != 35;
    }
    static void* create(void* params) {
        return new RequestRecorder(static_cast<AIScriptParams*>(params)->entity);
    }
    static RequestRecorder* on(Entity* e) {
        // Registered before setAiScript(), which asks for the script by this name.
        ObjectFactory::instance()->registerClass("RequestRecorder", "AIScript", create);
        e->setAiScript("RequestRecorder", nullptr);
        return static_cast<RequestRecorder*>(e->getAIScript());
    }
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Seen& s : seen)
            out.push_back(s.code);
        return out;
    }

    std::vector<Seen> seen;
    int answerTag = -1;
};
