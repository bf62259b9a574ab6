#pragma once

// The script interpreter with the game's own classes and script functions,
// a match state and a world of plain entities, for the game's script
// functions run from sequences.
#include "ScriptRunFixture.h"

#include "foundation/Handle.h"
#include "world/AIScript.h"

#include <cstdint>
#include <string>
#include <vector>

class Entity;
class GameState;
class Sequence;
class World;

// A behaviour script that records every request it is handed and answers
// the objectives with 100 + code, or refuses them all.
class RecordingScript : public AIScript {
public:
    struct Request {
        int32_t code;
        Handle sender;
        std::vector<unsigned char> params;
    };
    static std::vector<Request> requests;
    static bool refuse;

    explicit RecordingScript(Entity* owner) : AIScript(owner) {}
    AIScript* clone(Entity* e) override { return new RecordingScript(e); }
    bool handleRequest(AIRequest* request, AIReply* reply) override;
    static void* create(void* aiScriptParams);
};

class ScriptLibTest : public ScriptRunFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A plain entity that takes messages.
    Entity* spawn();
    // Gives the party a computer player whose behaviour is the class.
    Entity* computerPlayer(int party, const char* behaviour = "RecordingScript");
    // Sets a global made with addGlobal.
    template <class T> void setGlobal(int id, const T& v);
    template <class T> T global(int id);
    // The function call's text: "f\nName(\n" + args + ")\n".
    static std::string call(const char* name, const std::string& args) {
        return "f\n" + std::string(name) + "(\n" + args + ")\n";
    }
    static std::string g(int id) { return "g\n" + std::to_string(id) + "\n"; }
    static std::string c(const std::string& v) { return "c\n" + v + "\n"; }
    static std::string log(const char* text) { return call("Log", c("\"" + std::string(text) + "\"")); }
    static const char* header() { return "variables\nend\nactions\n"; }

    GameState* state = nullptr;
    World* world = nullptr;
};
