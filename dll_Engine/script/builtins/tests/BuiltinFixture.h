#pragma once

#include "ScriptRunFixture.h"
#include "ScriptTestHandlers.h"

#include "framework/Framework.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/builtins/Builtins.h"
#include "world/Entity.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <cstring>
#include <string>
#include <vector>

// Scripts run on the engine's own functions in a world of sequence
// entities. "Log" is replaced by a recorder of "text@tick", so the tests
// see when each statement ran; globals 3-9 are a Bool, an Int, a Float, a
// String, an Entity, a second Entity and an entity collection.
class BuiltinFixture : public ScriptRunFixture {
protected:
    enum { FLAG = 3, COUNT = 4, NUMBER = 5, TEXT = 6, ENTITY = 7, ENTITY2 = 8, GROUP = 9 };

    void SetUp() override {
        ScriptRunFixture::SetUp();
        bindEngineFuncsRecordingLog(&logged, true);
        addGlobal(FLAG, "flag", Type::BOOL);
        addGlobal(COUNT, "count", Type::INT);
        addGlobal(NUMBER, "number", Type::FLOAT);
        addGlobal(TEXT, "text", Type::STRING);
        addGlobal(ENTITY, "entity", Type::ENTITY);
        addGlobal(ENTITY2, "entity2", Type::ENTITY);
        addGlobal(GROUP, "group", Type::ENTITY, 1);
        Sequence::registerClass();
        world = new World();
        Framework::framework->world = world;
        world->init();
        useSequencePrototype();
    }
    void TearDown() override {
        Framework::framework->world = nullptr;
        delete world;
        World::catalog = World::PrototypeCatalog();
        ScriptRunFixture::TearDown();
    }

    // One tick of a standalone script: its update, then the engine's end
    // of tick.
    void tick(Sequence& s) {
        s.update();
        TickDriver::tick();
    }

    template <class T> T global(int id, int offset = 0) {
        T v;
        std::memcpy(&v, static_cast<const char*>(Sequence::globals()->getVariable(id)->getValue()) + offset,
                    sizeof v);
        return v;
    }
    template <class T> void setGlobal(int id, T v) {
        std::memcpy(Sequence::globals()->getVariable(id)->getValue(), &v, sizeof v);
    }
    std::string text() {
        return static_cast<const char*>(Sequence::globals()->getVariable(TEXT)->getValue());
    }
    VCollection* group() {
        return static_cast<VCollection*>(Sequence::globals()->getVariable(GROUP)->getValue());
    }
    void setHandle(int id, int index, int entityId) {
        int32_t h[2] = {index, entityId};
        std::memcpy(Sequence::globals()->getVariable(id)->getValue(), h, sizeof h);
    }
    void addToGroup(int index, int entityId) {
        Handle h(index, entityId);
        steps::addCopy(group(), &h);
    }

    // A sequence entity of the world (no body, at the origin).
    Entity* spawnEntity(const char* name = "probe") {
        const float at[3] = {0, 0, 0};
        return world->createEntity("sequence", -1, 2, at, nullptr, nullptr, nullptr, 1.0f, name, nullptr,
                                   nullptr);
    }

    // The value of the element of that name after the type's enumeration is
    // built anew from the files on disk; -1 when there is none.
    static int elementValue(int typeId, const char* name) {
        Type* t = Type::getType(typeId);
        t->initEnumeration(nullptr);
        for (int i = 0; i < t->elements.getSize(); ++i)
            if (std::strcmp(t->elements[i].name, name) == 0)
                return t->elements[i].value;
        return -1;
    }

    // Runs one expression action whose value goes into global id.
    bool evaluate(int id, const std::string& body) {
        Sequence s(nullptr);
        if (!loadSequence(s, "expr.seq", header() + act(Act(0).toGlobal(id), body)))
            return false;
        s.update();
        return true;
    }

    std::string errors() const {
        std::string out;
        for (int i = 0; i < Action::numErrors; ++i) {
            // Without the script's name: a standalone script has none.
            std::string e = Action::errorMessages[i];
            std::size_t at = e.find(", ");
            out += (at == std::string::npos ? e : e.substr(at + 2)) + ";";
        }
        return out;
    }

    static std::string header() { return "variables\nend\nactions\n"; }
    static std::string log(const char* text) { return "f\nLog(\nc\n\"" + std::string(text) + "\"\n)\n"; }
    static std::string c(const std::string& v) { return "c\n" + v + "\n"; }
    static std::string g(int id) { return "g\n" + std::to_string(id) + "\n"; }
    static std::string f(const char* name, const std::string& args) {
        return std::string("f\n") + name + "(\n" + args + ")\n";
    }

    World* world = nullptr;
};
