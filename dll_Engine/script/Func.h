#pragma once

// The script function table: the vocabulary of the trigger script language.
//
// One record per script function, indexed by its fixed id. The rows are kept
// as data, one table per category (script/funcs/), some of them following
// family rules from the event table; Func::init parses their type texts into
// records and checks the whole table (every id once, names unique, every type
// known) before anything runs. The compiler resolves a name to its id and
// checks arguments and result against the record; the interpreter calls the
// record's handler. The engine binds the handlers it has by name, the game
// module the rest through registerPtr; a call through a row nobody bound
// fails with a message naming the function instead of jumping through null.

#include "script/ParamInfo.h"

#include <cstdint>
#include <string>

class Action;

using FuncHandler = void (*)(Action* action, void* result, void* params);

class Func {
public:
    enum Kind { EXPRESSION = 0, INSTANT = 1, LATENT = 2 };
    enum Category {
        FLOW_CONTROL = 0,
        MATH = 1,
        UNIT = 2,
        UNIT_ORDER = 3,
        PARTY = 4,
        CINEMATIC = 5,
        GAME_STATE = 6,
        UI_ORDER = 7,
        AI_ORDER = 8,
        WAIT_EVENT = 9
    };
    enum { COUNT = 517, NUM_CATEGORIES = 10, NUM_ERRORS = 20, MAX_PARAMS = 8, MAX_LOCALS = 8 };
    // The codes handlers report.
    enum Error {
        NO_ERR = 0,
        DIVIDE_BY_ZERO,
        TYPE_MISMATCH,
        NONEXISTANT_ENTITY,
        NONEXISTANT_PARTY,
        NOT_A_PARTY,
        CANNOT_CREATE_SEQUENCE,
        WRONG_DOWNCAST,
        NONEXISTANT_SPEECH,
        NONEXISTANT_SPEAKER,
        CANNOT_SPAWN_GROUP,
        NONEXISTANT_RELATIVE_ENTITY,
        CANNOT_MOVE_RELATIVE_ENTITY,
        NO_MUSIC,
        NONEXISTANT_EFFECT_DEFINITION,
        BAD_LOCATION_DESCRIPTION,
        SKEL_ANIM_INTERRUPTION,
        SKEL_ANIM_ON_WRONG_CHARACTER,
        WRONG_SKEL_TRANSITION_CALLED,
        SKEL_ANIM_ON_WRONG_ENTITY
    };

    const char* name = nullptr;
    FuncHandler handler = nullptr;
    int32_t category = 0;
    int32_t kind = 0;
    int32_t returnType = -1;
    int32_t returnCollection = 0;
    const char* description = nullptr;
    int32_t paramCount = 0;
    ParamInfo params[MAX_PARAMS];
    int32_t localCount = 0;
    ParamInfo locals[MAX_LOCALS];

    bool isWaitEvent() const { return category == WAIT_EVENT; }
    // Calls the handler; without one, records "script function <name> has
    // no handler" in the log and returns false, leaving result untouched.
    bool call(Action* action, void* result, void* params) const;

    // Builds and checks the table (after Type::init). False, with the first
    // fault in initError() and a message box, when the rows do not hold
    // together; the table is then left empty.
    static bool init();
    static void shutdown();
    static const std::string& initError();
    // Binds the first row of exactly that name; false when there is none.
    static bool registerPtr(const char* name, FuncHandler handler);
    static int getFuncId(const char* name);
    // No range check: ids come from the table or from checked code.
    static const Func* getFunc(int id) { return &funcs[id]; }
    static const char* getErrorString(int code) { return errorNames[code]; }
    static const char* getCategoryString(int id) { return ctgNames[id]; }
    static int getNumFunctions() { return COUNT; }
    static int getNumCategories() { return NUM_CATEGORIES; }

    static const char* const ctgNames[NUM_CATEGORIES];
    static const char* const errorNames[NUM_ERRORS];

private:
    static Func funcs[COUNT];
};
