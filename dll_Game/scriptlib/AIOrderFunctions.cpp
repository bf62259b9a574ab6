// The computer player's objectives and directives: each call packs its
// parameters into one request to the behaviour script of the party's
// computer-player entity, answered in the same tick. Nothing here acts on
// the world, and no call reports an error: a party without a computer player
// gets -1 or nothing.
#include "scriptlib/GameClasses.h"

#include "script/Action.h"
#include "script/Func.h"
#include "script/Type.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/GameState.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "strategist/StrategistRequest.h"
#include "world/AIScript.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cstdint>
#include <utility>

namespace {

// The behaviour script of the party's computer-player entity. A party index
// from a script value may lie outside the party table: such a party has no
// controller.
AIScript* controllerOf(int32_t party) {
    GameState* state = GameState::current();
    World* world = steps::world();
    if (!state || !world || party < 0 || party >= GameState::MAX_PARTIES)
        return nullptr;
    Entity* e = world->getEntity(state->players[party].controller);
    return e ? e->getAIScript() : nullptr;
}

// Hands a copy of the call's parameters (party first) to the party's
// computer player; the reply's first value when it took the request, else -1.
int32_t ask(int code, const void* params) {
    AIScript* script = controllerOf(steps::get<int32_t>(params, 0));
    if (!script)
        return -1;
    const Func* f = Func::getFunc(strategist::FIRST_FUNCTION_ID + code);
    AIRequest request(Handle(), code);
    AIReply reply{Handle()};
    request.params = Type::newStructure(f->params, f->paramCount, nullptr);
    request.paramsSize = Type::calcStructureSize(f->params, f->paramCount);
    Type::assignStructure(f->params, f->paramCount, request.params, params);
    const bool taken = script->handleRequest(&request, &reply);
    Type::deleteStructure(f->params, f->paramCount, request.params);
    return taken ? reply.result1 : -1;
}

// An expression can stand inside another call, so each function has its own
// handler that knows its code.
template <int Code> void objective(Action*, void* result, void* params) {
    steps::put<int32_t>(result, ask(Code, params));
}

template <int Code> void directive(Action* action, void*, void* params) {
    if (!action->shuttingDown)
        ask(Code, steps::block(params));
    steps::closing(action);
}

template <int... Codes> void bindAll(std::integer_sequence<int, Codes...>) {
    ((bindGameFunction(strategist::REQUEST_NAMES[Codes],
                       Codes < strategist::FIRST_DIRECTIVE ? objective<Codes> : directive<Codes>)),
     ...);
}

} // namespace

void registerAIOrderFunctions() {
    bindAll(std::make_integer_sequence<int, strategist::REQUEST_COUNT>());
}
