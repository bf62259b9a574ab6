/*
 * Keeps the engine's small share of a match, one integer and the script globals, and moves it to
 * and from two files in a save folder. Both a new play and a load first build the globals from the
 * world's own "global.var", so Framework's worldFolder must be set before either. A load then lays
 * the saved values over those declarations.
 */
#include "flow/EngineState.h"

#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "framework/Framework.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "script/Sequence.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "world/TickDriver.h"

#include <cstdio>
#include <string>

EngineState::EngineState() : globals(new VariableList()) {}

EngineState::~EngineState() {
    delete globals;
}

void EngineState::initAppStart() {}

void EngineState::initGameStart() {
    loadGlobalVariables();
    mutex = 0;
}

void EngineState::shutdownPlay() {}

void EngineState::advance() {}

bool EngineState::save(const char* folder) {
    // Sized to the folder: a cut path would name another file.
    std::string path = std::string(folder) + "/engine_state.txt";
    {
        // The inner block ends the File's life before the globals are written.
        File f;
        if (!f.open(path.c_str(), File::WRITE, File::TEXT))
            return false;
        char line[200];
        // An empty comment: the line ends with a tab.
        saveInt(line, "mutex", mutex, "");
        f.putLine(line);
    }
    return globals->save((std::string(folder) + "/global.var").c_str());
}

bool EngineState::load(const char* folder) {
    std::string path = std::string(folder) + "/engine_state.txt";
    // Read into a local, so a missing or unreadable line leaves mutex untouched. A failure further
    // down comes after mutex and the globals have changed, so false means the state must not be
    // played on.
    int value = 0;
    {
        File f;
        if (!f.open(path.c_str(), File::READ, File::TEXT))
            return false;
        if (!loadInt(f.getLine(), "mutex", value, true))
            return false;
    }
    mutex = value;
    if (!loadGlobalVariables())
        return false;
    VariableList saved;
    if (!saved.load((std::string(folder) + "/global.var").c_str()))
        return false;
    // Saved variables the world no longer declares are dropped; declared ones
    // that were not saved keep their initial values.
    for (int i = 0; i < saved.size(); ++i) {
        const Variable* from = saved.get(i);
        // Matching is by id, not position: with 1, 2 and 3 declared and 2 and 9 saved, only 2
        // takes a saved value.
        for (int j = 0; j < globals->size(); ++j)
            if (globals->get(j)->getId() == from->getId())
                globals->get(j)->assignValue(*from);
    }
    return true;
}

bool EngineState::loadGlobalVariables() {
    char path[400];
    std::snprintf(path, sizeof path, "%s/global.var", Framework::framework->worldFolder);
    if (!Sequence::loadGlobalVariables(path)) {
        ISystem::showMsgBox("Could not load global variables", "Error", MB_OK);
        return false;
    }
    return true;
}

// The empty string means no objection, so this body accepts any folder.
std::string EngineState::checkSave(const char*) const {
    return std::string();
}
