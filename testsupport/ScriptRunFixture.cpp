#include "ScriptRunFixture.h"

#include "script/Action.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include <cmath>
#include <cstring>

std::vector<std::string> ScriptRunFixture::logged;

namespace {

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
    ScriptRunFixture::logged.push_back(static_cast<const char*>(params));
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

void ScriptRunFixture::SetUp() {
    ScriptTypesFixture::SetUp();
    startFramework("../worlds/w");
    ASSERT_TRUE(Func::init()) << Func::initError();
    Event::init();
    Func::registerPtr("IntSum", intSum);
    Func::registerPtr("Sum", sum);
    Func::registerPtr("IntEqual", wordEqual);
    Func::registerPtr("BoolEqual", wordEqual);
    Func::registerPtr("Not", notHandler);
    Func::registerPtr("And", andHandler);
    Func::registerPtr("If", ifHandler);
    Func::registerPtr("Log", logHandler);
    Func::registerPtr("Delay", delayHandler);
    logged.clear();
    Action::numErrors = 0;
    Action::sp = 0;
    Action::actionSp = 0;
}

void ScriptRunFixture::TearDown() {
    Sequence::globals()->clear();
    Event::shutdown();
    Func::shutdown();
    ScriptTypesFixture::TearDown();
}

void ScriptRunFixture::addGlobal(int id, const char* name, int typeId, int collection) {
    Sequence::globals()->add(new Variable(id, name, typeId, collection));
}

bool ScriptRunFixture::loadSequence(Sequence& sequence, const char* name, const std::string& text) {
    tree.write(std::string("worlds/w/sequences/") + name, text);
    return sequence.load((std::string("../worlds/w/sequences/") + name).c_str());
}

std::string ScriptRunFixture::act(int id, int then, int next, int source, int result, const char* where,
                                  const std::string& body, const char* label) {
    std::string s = label ? std::string("act ") + label + "\n" : std::string("act\n");
    for (int n : {id, then, next, source, result})
        s += "\t" + std::to_string(n) + "\n";
    s += std::string("\t") + where + "\n" + body + "end\n";
    return s;
}
