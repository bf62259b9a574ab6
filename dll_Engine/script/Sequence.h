#pragma once

// A trigger script: an entity kind of the world that runs one ".seq" file of
// the world's "sequences" folder.
//
// The sequence owns the script's local variables and its actions (indexed by
// action id); the globals belong to the engine state. It loads its file in
// two passes (the actions as text, then compiled, so the Action type's
// enumeration can name every action), prepares and starts its root action at
// its first update, then runs its active actions once per tick in the behave
// phase, in activation order, and ends its entity when none is left.

#include "foundation/TRecycled.h"
#include "script/VariableList.h"
#include "world/SpecificEntity.h"

#include <cstdint>
#include <vector>

class Action;
class Entity;
class File;
class TextBuffer;
struct SpecificParams;

class Sequence : public TRecycled<Sequence, SpecificEntity> {
public:
    // Action ids above MAX_ACTIONS are refused: the table is indexed by id.
    enum { NAME_SIZE = 300, MAX_ACTIONS = 100000 };
    // What a script from a world may do in one tick. Starts nested deeper
    // than MAX_START_DEPTH (an action that starts itself) or more than
    // MAX_STARTS starts end the script with an error; its loops share
    // MAX_LOOP_STARTS starts and go on next tick past them.
    enum { MAX_START_DEPTH = 200, MAX_STARTS = 100000, MAX_LOOP_STARTS = 10000 };
    // The settings "scriptSpawnLimit" (entities one script may spawn in a
    // tick) and "sequenceLimit" (sequences playing at once), and their
    // values when they are not set.
    enum { DEFAULT_SPAWN_LIMIT = 1000, DEFAULT_SEQUENCE_LIMIT = 500 };

    // Its bit in SpecificEntity::kinds: the engine's own, above the game's.
    static const uint32_t KIND = 1u << 31;
    // The part as a sequence, null for another kind.
    static Sequence* of(SpecificEntity* s) {
        return s && (s->kinds & KIND) ? static_cast<Sequence*>(s) : nullptr;
    }

    explicit Sequence(Entity* owner);
    ~Sequence() override;
    static const char* getClassName() { return "Sequence.Sequence"; }
    // The class registry's factory for "Sequence".
    static void* create(void* params);
    // Registers "Sequence" under "SpecificEntity".
    static void registerClass();

    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    int checkInstanceParams(const TextBuffer* instanceParams, void* parameterList) override;
    bool saveState(File* file) override;
    void formInstanceParams(TextBuffer* out) override;
    void update() override;

    bool load(const char* path);
    bool save(const char* path) const;
    void activateAction(int id);
    void deactivateAction(int id);
    void shutDownAllActions();
    // Activates the action and starts it when it then is active.
    void startAction(int id);
    Action* findAction(int id) const;
    Action* findRootAction() const;
    int addAction(Action* action);
    int determineEventId(int actionId) const;
    int findFreeActionId() const;
    // The entry at index id of the table (null for a gap or out of range).
    Action* actionAt(int id) const;
    void deleteActions();

    // Recreates the engine state's global variables from the "variables"
    // block of the file; false when it cannot be opened.
    static bool loadGlobalVariables(const char* path);
    // The engine state's globals (a scratch list without one).
    static VariableList* globals();

    // One start of a loop's body from this tick's shared budget; false when
    // it is used up.
    bool takeLoopStart();
    // Whether the script may spawn another entity this tick; a refusal is
    // reported on the action (and logged). count adds what was spawned.
    bool maySpawn(Action* action);
    void countSpawned(int count) { spawnedThisTick += count; }
    // Whether another sequence may start playing; a refusal is reported.
    static bool mayPlayAnother(Action* action);
    // The sequences that exist now.
    static int count() { return instances; }
    // Reports why on the action and ends the script once the starts in
    // progress have unwound.
    void fail(Action* action, const char* why);

    static Sequence* current;

    // What a tick reads first, the names last.
    VariableList* localVariables;
    std::vector<Action*> actions;
    std::vector<int32_t> activeList;
    int32_t activeCount = 0;
    bool running;
    bool notStarted = true;
    // Ended by a runaway: nothing starts any more.
    bool failed = false;

private:
    int32_t startsThisTick = 0;
    int32_t loopStartsThisTick = 0;
    int32_t spawnedThisTick = 0;
    int32_t startDepth = 0;
    // The list localVariables points at, read with the fields above.
    VariableList ownLocals;

public:
    int32_t sequenceId = -1;
    char fileName[NAME_SIZE] = {};
    char path[NAME_SIZE] = {};

private:
    bool loadPass(const char* path, bool parse);
    void compactActiveList();
    void endAfterFailure();

    static int instances;
};
