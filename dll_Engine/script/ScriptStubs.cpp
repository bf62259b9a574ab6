// The reader of a world's global variables.
#include "script/Sequence.h"
#include "script/VariableList.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "script/ScriptHooks.h"

namespace {
// Stands in for the engine state's globals when the hook or the flow is absent; one list shared by
// every caller.
VariableList scratchGlobals;
}

VariableList* Sequence::globals() {
    VariableList* globals = scriptHooks().globals ? scriptHooks().globals() : nullptr;
    // The result is never null, and loadGlobalVariables dereferences it without a test.
    return globals ? globals : &scratchGlobals;
}

bool Sequence::loadGlobalVariables(const char* path) {
    File file;
    if (!path || !file.open(path, File::READ, File::TEXT))
        return false;
    VariableList& globals = *Sequence::globals();
    while (const char* line = file.getLine()) {
        LineTokens tokens(line, File::LINE_SIZE);
        const char* first = tokens.next();
        // Lines ahead of the keyword are skipped; from there the list reads on in the same open
        // file.
        if (first && LineTokens::sameNoCase(first, "variables"))
            return globals.load(&file);
    }
    // No block: the world has no globals.
    globals.clear();
    return true;
}
