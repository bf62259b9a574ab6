#pragma once

#include "ScriptTypesFixture.h"

#include <string>
#include <vector>

class Action;
class Sequence;

// A framework with the script types, the function and event tables and a
// world folder "../worlds/w"; a few functions get test handlers that follow
// the statement protocol (IntSum, IntEqual, Not, And, Sum, If, Log, Delay),
// and Log records its texts in logged.
class ScriptRunFixture : public ScriptTypesFixture {
public:
    static std::vector<std::string> logged;

    // The prefix text of one action: header lines and the body.
    static std::string act(int id, int then, int next, int source, int result, const char* where,
                           const std::string& body, const char* label = nullptr);

protected:
    void SetUp() override;
    void TearDown() override;

    // A global variable of that type with that id.
    void addGlobal(int id, const char* name, int typeId, int collection = 0);
    // Writes the text as "../worlds/w/sequences/<name>" and loads it.
    bool loadSequence(Sequence& sequence, const char* name, const std::string& text);
};
