#include "shipai/ShipScript.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "world/SpecificParams.h"

void* ShipScript::create(void* aiScriptParams) {
    AIScriptParams* p = static_cast<AIScriptParams*>(aiScriptParams);
    if (!p || !p->entity)
        return nullptr;
    // The saved block holds nothing yet: its lines are passed over.
    if (p->stateFile)
        while (const char* line = p->stateFile->getLine(false)) {
            LineTokens tokens(line, File::LINE_SIZE);
            const char* first = tokens.next();
            if (first && first[0] == '}' && first[1] == 0)
                break;
        }
    return new ShipScript(p->entity);
}

Group& ShipScript::globalGroup() {
    static Group group;
    return group;
}

bool ShipScript::save(File* file) {
    if (!file)
        return false;
    file->putLine("\taiScript ShipScript {");
    file->putLine("\t}");
    return true;
}

const ShipScript::OrderEntry* ShipScript::getQueuedOrder(int index) const {
    return index >= 0 && index < numQueued ? &queue[index] : nullptr;
}
