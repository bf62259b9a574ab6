// Least bodies of the script entry points that later parts of the script
// language fill in, and the reader of a world's global variables.
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/VariableList.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/flow/EngineState.h"
#include "framework/Framework.h"

void Func::init() {}
void Event::init() {}

bool Sequence::loadGlobalVariables(const char* path) {
    File file;
    if (!path || !file.open(path, File::READ, File::TEXT))
        return false;
    EngineState* state = Framework::framework ? Framework::framework->engineState : nullptr;
    VariableList scratch;
    VariableList& globals = state && state->globals ? *state->globals : scratch;
    while (const char* line = file.getLine()) {
        LineTokens tokens(line, File::LINE_SIZE);
        const char* first = tokens.next();
        if (first && LineTokens::sameNoCase(first, "variables"))
            return globals.load(&file);
    }
    // No block: the world has no globals.
    globals.clear();
    return true;
}
