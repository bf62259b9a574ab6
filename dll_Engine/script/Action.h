#pragma once

// One node of a trigger script: an expression over the function table,
// compiled into a flat code block, and the ids of the actions that follow.
//
// Code is two 32-bit words a node (kind, operand); a function node is
// followed by its arguments. Every expression is evaluated on one global
// data stack: a function's frame holds its result slot, then its arguments
// laid out as its parameter structure, so handlers read them in place and a
// latent function's arguments are kept in a block and copied back to the
// stack each tick. Nothing is looked up by name while a script runs:
// preparation turns variable ids into list indexes and parameter numbers and
// event fields into byte offsets. Every write into the stack and the code
// buffer is bounded; an overflow fails the action with a message.

#include "foundation/TRecycled.h"
#include "script/ParamInfo.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class File;
class Sequence;
class Variable;
class VariableList;

class Action : public TRecycled<Action> {
public:
    enum EvalMode { EVALUATE = 0, LATE = 1, SKIP = 2 };
    enum NodeKind { FUNCTION = 0, GLOBAL = 1, LOCAL = 2, CONSTANT = 3, PARAMETER = 4, EVENT_DATA = 5 };
    enum { STACK_SIZE = 64000, CODE_SIZE = 64000, MAX_ERRORS = 10, ERROR_SIZE = 200, TEXT_SIZE = 3000 };

    Action(int id, int thenAction, int nextAction, int eventSource, int resultVar, bool resultIsLocal,
           int codeSize, int32_t* code, Sequence* sequence, VariableList* constants, const char* text,
           const char* label);
    virtual ~Action();
    static const char* getClassName() { return "Sequence.Action"; }

    void prepareForRuntime();
    void startUp();
    void update();
    // Evaluates the node at *position and moves past it; false when the
    // stack would overflow (the action then reports it and finishes).
    bool evaluateExpression(int* position, void* destination, EvalMode mode, const ParamInfo* info);
    void getExpressionType(int* typeId, int* collection) const;
    bool reportError(int funcId, int errorCode);
    bool report(const char* text);
    bool usesEventData(int* position) const;
    void repairInvalidEventData(int* position);
    // Drops the argument layouts worked out from the function table; the
    // table calls it whenever it is built.
    static void forgetLayouts();
    // The top-level function's id, or -1 when the top node is no call.
    int topFunction() const;
    // What a save keeps of a running action: the latent call's block (its
    // arguments, then its locals) and the wait's event data, each only when
    // it holds values whole in their bytes (plain values, handles; null
    // otherwise); bytes is its size.
    // The pieces are (offset, size) of each value; the bytes between them
    // are padding and are left out.
    unsigned char* plainLatentBlock(std::vector<std::pair<int32_t, int32_t>>& pieces) const;
    unsigned char* plainEventData(std::vector<std::pair<int32_t, int32_t>>& pieces) const;

    // The text form (ActionText.cpp).
    static Action* load(Sequence* sequence, File* file, bool parse);
    // Late parameters ("p") and the fields of the event of the source wait
    // ("e", when that wait is compiled already) are type-checked like every
    // other argument.
    static bool parseExpression(Sequence* sequence, File* file, int32_t* code, int* position, int typeId,
                                int collection, VariableList* constants, int eventSource = -1);
    // Appends the lines up to "end" with "\r\n"; false when the text would
    // not fit in TEXT_SIZE (the rest is read and dropped).
    static bool parseInvalidText(File* file, std::string* text);
    void save(File* file) const;

    // A constant as a tick reads it: a small plain value copied in, any
    // other the constant variable's own.
    struct Constant {
        const void* value;
        int32_t typeId;
        int32_t collection;
        alignas(8) unsigned char bytes[8];
    };
    // Takes a copy of the compiled code and the constants it names, the
    // table of the constants kept in the same block as the code.
    void setCode(const int32_t* words, int size, VariableList* newConstants);
    bool codeInline() const { return code == inlineCode; }

    alignas(16) static unsigned char stack[STACK_SIZE];
    static int32_t sp;
    static int32_t actionSp;
    static int32_t tempCodeBlock[CODE_SIZE / 4];
    static char errorMessages[MAX_ERRORS][ERROR_SIZE];
    static int32_t numErrors;
    // Why the last expression did not compile (empty when it did); the
    // compiler also writes it to the log.
    static std::string compileError;

    // The fields a tick reads, packed: numbers, flags, then pointers, the
    // ones every start-up and update reads first.
    int32_t id;
    int32_t thenAction;
    int32_t nextAction;
    int32_t resultVar;
    int32_t codeSize;
    // Where the action stands in its sequence's active list while active.
    int32_t activeSlot = -1;
    int32_t paramsSize = 0;
    int32_t constantCount = 0;
    bool resultIsLocal;
    bool invalid = false;
    bool shuttingDown = false;
    bool starting = false;
    bool active = false;
    bool prepared = false;
    int32_t* code;
    Sequence* sequence;
    void* params = nullptr;
    void* locals = nullptr;
    // After the code's words (null: read the constants from their list).
    const Constant* constantTable = nullptr;
    // The code and its table when they fit: read with the fields above.
    enum { INLINE_CODE_SIZE = 96 };
    alignas(8) int32_t inlineCode[INLINE_CODE_SIZE / 4];
    int32_t eventSource;
    void* eventData = nullptr;
    VariableList* constants;
    // Last: the texts are for saving and messages; the fields above are what
    // every tick reads.
    std::string text;
    std::string label;

private:
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    void convertOperandsForRuntime(int* position);
    int convertParamIdToOffset(int* position, int offset, int* paramNumber, const ParamInfo* info);
    void skip(int* position) const;
    // evaluateExpression with EVALUATE for a value expected of that type
    // (only a late parameter needs the whole ParamInfo).
    bool evaluateAs(int* position, void* destination, int typeId, int collection);
    // The node at position, once the code is known to hold it; typed: a type
    // is expected.
    bool evaluateNode(int* position, void* destination, bool typed, int typeId, int c);
    Variable* resultVariable() const;
    // Finishes the action after a failed evaluation.
    void abandon(const char* why);
    int eventOf(int actionId) const;
};
