// Feeds bytes to the trigger script readers: the first byte picks the
// reader, the rest is its text. 0-127: a ".seq" file of the world, loaded
// and, when it loads, run for a few ticks on the engine's own built-in
// functions in a world of sequence entities (spawns, plays, loops and waits
// all run); 128-255: one action expression, compiled against the type the
// byte picks.
#include "FuzzSupport.h"
#include "RunTree.h"
#include "ScriptFuzzTable.h"
#include "ScriptTestHandlers.h"

#include "foundation/File.h"
#include "framework/Framework.h"
#include "flow/EngineState.h"
#include "platform/MessageBox.h"
#include "script/Action.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "script/builtins/Builtins.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

int quietBox(const char*, const char*, int) {
    return IDOK;
}

// A headless engine with a world "../worlds/w" whose globals are one of each
// common kind (ids 3-9), a set of one sequence entity, and the built-ins.
World* startEngine() {
    fuzz::headlessFlow("");
    platform::setMessageBoxHandler(quietBox);
    Framework* fw = Framework::framework;
    fw->engineState = new EngineState;
    std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "../worlds/w");
    fuzz::tree().write("worlds/w/sequences/other.seq", "variables\nend\nactions\n");
    fuzz::tree().write("worlds/w/sequences/input.seq", "");
    fuzz::tree().write("worlds/w/sets/one.set",
                       "no\nno\n1\n\nsequence  s0  50  1  1 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n\n");
    buildTable();
    Func::init();
    Event::init();
    bindEngineFuncs();
    const int kinds[][2] = {{Type::BOOL, 0},   {Type::INT, 0},    {Type::FLOAT, 0}, {Type::STRING, 0},
                            {Type::ENTITY, 0}, {Type::ENTITY, 1}, {Type::INT, 1}};
    int id = 3;
    for (const auto& k : kinds) {
        const std::string name = "g" + std::to_string(id);
        Sequence::globals()->add(new Variable(id++, name.c_str(), k[0], k[1]));
    }
    Sequence::registerClass();
    useSequencePrototype();
    World* world = new World();
    fw->world = world;
    world->init();
    Type::initEnumerations(false, 0, nullptr);
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = startEngine();
    if (size == 0 || !Type::getType(0) || !Func::getFunc(0)->name)
        return 0;
    const uint8_t pick = data[0];
    fuzz::write("worlds/w/sequences/input.seq", data + 1, size - 1);
    Action::numErrors = 0;
    Action::sp = 0;
    Action::actionSp = 0;
    Framework* fw = Framework::framework;
    if (pick < 128) {
        {
            Sequence sequence(nullptr);
            std::snprintf(sequence.fileName, sizeof sequence.fileName, "input.seq");
            if (sequence.load("../worlds/w/sequences/input.seq"))
                for (int tick = 0; tick < 4; ++tick) {
                    sequence.update();
                    world->flush();
                    world->advance();
                    fw->messenger->advance();
                    ++fw->tickCount;
                }
        }
        // Nothing of one input stays for the next.
        world->init();
        for (int id = 0; id <= 80; ++id)
            while (fw->messenger->hasListeners(id))
                fw->messenger->unregisterListener(id);
        return 0;
    }
    File file;
    if (!file.open("../worlds/w/sequences/input.seq", File::READ, File::TEXT))
        return 0;
    Sequence sequence(nullptr);
    VariableList constants;
    int position = 0;
    const int typeId = (pick - 128) % Type::COUNT - 1; // -1: any
    Action::parseExpression(&sequence, &file, Action::tempCodeBlock, &position, typeId, typeId < 0 ? -1 : 0,
                            &constants);
    return 0;
}
