#pragma once

#include <string>

class VariableList;

// The engine's part of the saved match state: the value "mutex" and the
// global script variables. The game module derives its GameState from it,
// overrides operations 1 to 6 and calls these bodies where it extends them.
// The order of the virtual operations is fixed.
class EngineState {
public:
    EngineState();
    // Deletes the variable list.
    virtual ~EngineState();
    // At application start; empty.
    virtual void initAppStart();
    // At the start of a new play: loads the world's global variables (the
    // result is not used), mutex = 0.
    virtual void initGameStart();
    // When a play or replay ends; empty.
    virtual void shutdownPlay();
    // Writes "engine_state.txt" and "global.var" into the folder; false when
    // either could not be written.
    virtual bool save(const char* folder);
    // Reads them back; the world's global variables are made first, and the
    // saved values are assigned to the variables of the same id.
    virtual bool load(const char* folder);
    // Once per tick; empty.
    virtual void advance();
    // Before anything of a save in the folder is used: what the game's own
    // files of it say against loading it ("" for nothing). A save refused
    // here leaves the game where it was.
    virtual std::string checkSave(const char* folder) const;

    int mutex = 0;
    VariableList* globals;

private:
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;
    bool loadGlobalVariables();
};
