#include "ScriptTestHandlers.h"

#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace {

std::vector<std::string>* logTo = nullptr;

template <class T> T arg(void* params, int offset) {
    T v;
    std::memcpy(&v, static_cast<char*>(params) + offset, sizeof v);
    return v;
}

template <class T> void put(void* result, T v) {
    std::memcpy(result, &v, sizeof v);
}

// The successors of a statement: finish starts thenAction; the call made
// during start-up also starts nextAction.
void finish(Action* a) {
    a->sequence->deactivateAction(a->id);
    if (a->thenAction != -1)
        a->sequence->startAction(a->thenAction);
}

void startNext(Action* a) {
    if (a->nextAction != -1)
        a->sequence->startAction(a->nextAction);
}

void intSum(Action*, void* result, void* params) {
    put(result, arg<int32_t>(params, 0) + arg<int32_t>(params, 4));
}

void sum(Action*, void* result, void* params) {
    put(result, arg<float>(params, 0) + arg<float>(params, 4));
}

void wordEqual(Action*, void* result, void* params) {
    put<int32_t>(result, arg<int32_t>(params, 0) == arg<int32_t>(params, 4));
}

void notHandler(Action*, void* result, void* params) {
    put<int32_t>(result, arg<int32_t>(params, 0) == 0);
}

// condition1 at 0, condition2's slot at 4 and its code position at 8.
void andHandler(Action* a, void* result, void* params) {
    if (!arg<int32_t>(params, 0)) {
        put<int32_t>(result, 0);
        return;
    }
    int position = arg<int32_t>(params, 8);
    a->evaluateExpression(&position, result, Action::EVALUATE, nullptr);
}

void intLesser(Action*, void* result, void* params) {
    put<int32_t>(result, arg<int32_t>(params, 0) < arg<int32_t>(params, 4));
}

void floatLesser(Action*, void* result, void* params) {
    put<int32_t>(result, arg<float>(params, 0) < arg<float>(params, 4));
}

void ifHandler(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    a->sequence->deactivateAction(a->id);
    if (arg<int32_t>(params, 0) && a->thenAction != -1)
        a->sequence->startAction(a->thenAction);
    startNext(a);
}

void logHandler(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    if (logTo)
        logTo->push_back(static_cast<const char*>(params));
    finish(a);
    startNext(a);
}

// Waits the duration in ticks, counting down its local.
void delayHandler(Action* a, void*, void*) {
    int32_t left = 0;
    std::memcpy(&left, a->locals, 4);
    if (a->starting) {
        float duration = arg<float>(Action::stack + Action::actionSp, 0);
        left = int32_t(std::lround(duration * 15.0f));
        std::memcpy(a->locals, &left, 4);
        startNext(a);
        return;
    }
    if (a->shuttingDown)
        return;
    if (--left <= 0) {
        std::memcpy(a->locals, &left, 4);
        finish(a);
        return;
    }
    std::memcpy(a->locals, &left, 4);
}

} // namespace

void bindScriptTestHandlers(std::vector<std::string>* log) {
    logTo = log;
    Func::registerPtr("IntSum", intSum);
    Func::registerPtr("IntLesser", intLesser);
    Func::registerPtr("FloatLesser", floatLesser);
    Func::registerPtr("Sum", sum);
    Func::registerPtr("IntEqual", wordEqual);
    Func::registerPtr("BoolEqual", wordEqual);
    Func::registerPtr("Not", notHandler);
    Func::registerPtr("And", andHandler);
    Func::registerPtr("If", ifHandler);
    Func::registerPtr("Log", logHandler);
    Func::registerPtr("Delay", delayHandler);
}

namespace {
EntityParams sequenceProto;
}

void useSequencePrototype() {
    sequenceProto = EntityParams();
    sequenceProto.type = EntityType::SEQUENCE;
    sequenceProto.specificClass = "Sequence";
    World::catalog.count = [] { return 1; };
    World::catalog.name = [](int) { return "sequence"; };
    World::catalog.create = [](World* w, int, const char*) {
        return w->createPrototype(&sequenceProto, nullptr);
    };
}
