/*
 * Replaces the engine's "Log" with a handler that appends to a vector the caller owns, and fills
 * the world's catalog with a single prototype. Both work through file-level state, which lasts
 * until the next call.
 */
#include "ScriptTestHandlers.h"

#include "framework/Framework.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/builtins/Builtins.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/World.h"

namespace {

std::vector<std::string>* logTo = nullptr;
bool logTicks = false;

// The engine's "Log" hands on to its successors and says nothing; this one
// also notes its text.
void recordLog(Action* a, void*, void* params) {
    // An action being shut down adds no entry but still goes through steps::closing.
    if (!a->shuttingDown && logTo) {
        std::string text = reinterpret_cast<const char*>(steps::block(params));
        // Stamping needs a live framework: "hi" at tick 12 becomes "hi@12".
        if (logTicks)
            text += "@" + std::to_string(Framework::framework->getTickCount());
        logTo->push_back(text);
    }
    steps::closing(a);
}

EntityParams sequenceProto;

} // namespace

void bindEngineFuncsRecordingLog(std::vector<std::string>* log, bool stampTicks) {
    bindEngineFuncs();
    logTo = log;
    logTicks = stampTicks;
    Func::registerPtr("Log", recordLog);
}

void useSequencePrototype() {
    // Starts from defaults again, dropping changes an earlier test made.
    sequenceProto = EntityParams();
    sequenceProto.type = EntityType::SEQUENCE;
    sequenceProto.specificClass = "Sequence";
    World::catalog.count = [] { return 1; };
    World::catalog.name = [](int) { return "sequence"; };
    World::catalog.create = [](World* w, int, const char*) {
        return w->createPrototype(&sequenceProto, nullptr);
    };
}
