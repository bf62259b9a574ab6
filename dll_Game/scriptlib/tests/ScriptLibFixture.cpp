/*
 * Builds the surroundings in which script functions run from sequences, and records what they ask
 * of a behaviour script. Setting up registers the game's classes before the base fixture and its
 * functions after it, then puts a new world and a new match state into the framework. A computer
 * player is a plain entity with a behaviour, entered as the controller of its party, which is how
 * requests to that party reach the recording script. The recorded list and the refusal flag are
 * static, so they are shared by its instances and reset at every set-up.
 */
#include "ScriptLibFixture.h"

#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/SpecificParams.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <cstring>

std::vector<RecordingScript::Request> RecordingScript::requests;
bool RecordingScript::refuse = false;

bool RecordingScript::handleRequest(AIRequest* request, AIReply* reply) {
    Request r;
    r.code = request->code;
    r.sender = request->sender;
    if (request->params && request->paramsSize > 0) {
        const unsigned char* p = static_cast<const unsigned char*>(request->params);
        // The bytes are copied so that a test can read them after the caller's block is gone;
        // without a block the vector stays empty.
        r.params.assign(p, p + request->paramsSize);
    }
    requests.push_back(r);
    // A refused request is already in the list by now, and its reply stays untouched.
    if (refuse)
        return false;
    reply->result1 = 100 + request->code;
    return true;
}

void* RecordingScript::create(void* aiScriptParams) {
    return new RecordingScript(static_cast<AIScriptParams*>(aiScriptParams)->entity);
}

namespace {

EntityParams plain() {
    EntityParams p;
    p.type = EntityType::SHIP;
    p.collisionType = Entity::SPHERE;
    p.acceptsMessages = true;
    return p;
}

} // namespace

void ScriptLibTest::SetUp() {
    // The game's classes first: the stand-ins the fixture registers are
    // then refused.
    registerGameClasses();
    ObjectFactory::instance()->registerClass("RecordingScript", "AIScript", RecordingScript::create);
    ScriptRunFixture::SetUp();
    registerGameFunctions();
    world = new World();
    Framework::framework->world = world;
    world->init();
    delete Framework::framework->engineState;
    state = new GameState();
    Framework::framework->engineState = state;
    RecordingScript::requests.clear();
    RecordingScript::refuse = false;
}

void ScriptLibTest::TearDown() {
    Sequence::globals()->clear();
    // The framework lets go of the world before it is deleted, so the base tear-down finds no
    // dangling pointer.
    Framework::framework->world = nullptr;
    delete world;
    ScriptRunFixture::TearDown();
}

Entity* ScriptLibTest::spawn() {
    EntityParams p = plain();
    return world->createEntity(&p, nullptr);
}

Entity* ScriptLibTest::computerPlayer(int party, const char* behaviour) {
    Entity* e = spawn();
    if (!e)
        return nullptr;
    e->setAiScript(behaviour, nullptr);
    state->players[party].state = 3;
    state->players[party].controller = e->getHandle();
    return e;
}

template <class T> void ScriptLibTest::setGlobal(int id, const T& v) {
    // Raw bytes are copied, so T must match the size of the global's storage and the global must
    // have been added before.
    std::memcpy(Sequence::globals()->getVariable(id)->getValue(), &v, sizeof v);
}

template <class T> T ScriptLibTest::global(int id) {
    T v;
    std::memcpy(&v, Sequence::globals()->getVariable(id)->getValue(), sizeof v);
    return v;
}

// The template bodies are visible only here, so a test that needs another type must add its
// instantiation to these.
template void ScriptLibTest::setGlobal<int32_t>(int, const int32_t&);
template void ScriptLibTest::setGlobal<Handle>(int, const Handle&);
template int32_t ScriptLibTest::global<int32_t>(int);
