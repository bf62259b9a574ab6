/*
 * Builds the script run-time on top of the type table and a framework, and composes sequence files
 * as text. Each test starts with zeroed action counters and an empty log.
 */
#include "ScriptRunFixture.h"

#include "ScriptTestHandlers.h"

#include "script/Action.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include <cstring>

// Static, so the pointer given to the log handler outlives each fixture object.
std::vector<std::string> ScriptRunFixture::logged;

void ScriptRunFixture::SetUp() {
    ScriptTypesFixture::SetUp();
    startFramework("../worlds/w");
    ASSERT_TRUE(Func::init()) << Func::initError();
    Event::init();
    bindEngineFuncsRecordingLog(&logged);
    logged.clear();
    Action::numErrors = 0;
    Action::sp = 0;
    Action::actionSp = 0;
}

void ScriptRunFixture::TearDown() {
    // Clears the globals while the function, event and type tables still stand.
    Sequence::globals()->clear();
    Event::shutdown();
    Func::shutdown();
    ScriptTypesFixture::TearDown();
}

void ScriptRunFixture::addGlobal(int id, const char* name, int typeId, int collection) {
    Sequence::globals()->add(new Variable(id, name, typeId, collection));
}

bool ScriptRunFixture::loadSequence(Sequence& sequence, const char* name, const std::string& text) {
    // The tree counts from root/, the load from bin/; both reach the same file.
    tree.write(std::string("worlds/w/sequences/") + name, text);
    return sequence.load((std::string("../worlds/w/sequences/") + name).c_str());
}

std::string ScriptRunFixture::act(const Act& a, const std::string& body, const char* label) {
    std::string s = label ? std::string("act ") + label + "\n" : std::string("act\n");
    for (int n : {a.id, a.thenAction, a.nextAction, a.source, a.result})
        s += "\t" + std::to_string(n) + "\n";
    // Act(1).then(2).toGlobal(5) gives 1, 2, -1, -1, 5, then "global"; body must end its own last
    // line.
    s += std::string("\t") + (a.result == -1 ? "none" : "global") + "\n" + body + "end\n";
    return s;
}
