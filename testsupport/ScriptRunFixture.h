#pragma once

#include "ScriptTypesFixture.h"

#include <string>
#include <vector>

class Action;
class Sequence;

// A framework with the script types, the function and event tables and a
// world folder "../worlds/w"; the script functions are the engine's own,
// but Log records its texts in logged.
class ScriptRunFixture : public ScriptTypesFixture {
public:
    static std::vector<std::string> logged;

    // The header of one action: its id, its successors (then: when it
    // finishes; next: beside it, at its start-up), the wait whose event data
    // it reads and the global its value goes into; -1 for none.
    struct Act {
        explicit Act(int id) : id(id) {}
        Act& then(int action) {
            thenAction = action;
            return *this;
        }
        Act& next(int action) {
            nextAction = action;
            return *this;
        }
        Act& eventSource(int wait) {
            source = wait;
            return *this;
        }
        Act& toGlobal(int variable) {
            result = variable;
            return *this;
        }
        int id;
        int thenAction = -1;
        int nextAction = -1;
        int source = -1;
        int result = -1;
    };

    // The prefix text of one action: header lines and the body.
    static std::string act(const Act& a, const std::string& body, const char* label = nullptr);

protected:
    void SetUp() override;
    void TearDown() override;

    // A global variable of that type with that id.
    void addGlobal(int id, const char* name, int typeId, int collection = 0);
    // Writes the text as "../worlds/w/sequences/<name>" and loads it.
    bool loadSequence(Sequence& sequence, const char* name, const std::string& text);
};
