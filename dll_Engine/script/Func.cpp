/*
 * Builds the script function table from the category rows, checks it as a whole, and binds and
 * calls handlers. The rows are gathered in a sink, each is checked and parsed into the record of
 * its id, and then gaps and repeated names are looked for. The first fault stops the work and
 * leaves an empty table with its text in firstError. Handlers are bound after init, because
 * building a record clears its handler. The records point into texts the sink owns, so the sink is
 * kept as long as they are.
 */
#include "script/Func.h"

#include "foundation/Log.h"
#include "framework/Framework.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "script/Action.h"
#include "script/Type.h"
#include "script/funcs/FuncRow.h"

#include <cctype>
#include <cstring>
#include <memory>

Func Func::funcs[Func::COUNT];

// Indexed by Category, so the order must match that enum.
const char* const Func::ctgNames[NUM_CATEGORIES] = {"Flow_Control", "Math",      "Unit",       "Unit_Order",
                                                    "Party",        "Cinematic", "Game_State", "UI_Order",
                                                    "AI_Order",     "Wait_Event"};

// Indexed directly by Error; a new code needs its name at the same position.
const char* const Func::errorNames[NUM_ERRORS] = {"NO_ERR",
                                                  "DIVIDE_BY_ZERO",
                                                  "TYPE_MISMATCH",
                                                  "NONEXISTANT_ENTITY",
                                                  "NONEXISTANT_PARTY",
                                                  "NOT_A_PARTY",
                                                  "CANNOT_CREATE_SEQUENCE",
                                                  "WRONG_DOWNCAST",
                                                  "NONEXISTANT_SPEECH",
                                                  "NONEXISTANT_SPEAKER",
                                                  "CANNOT_SPAWN_GROUP",
                                                  "NONEXISTANT_RELATIVE_ENTITY",
                                                  "CANNOT_MOVE_RELATIVE_ENTITY",
                                                  "NO_MUSIC",
                                                  "NONEXISTANT_EFFECT_DEFINITION",
                                                  "BAD_LOCATION_DESCRIPTION",
                                                  "SKEL_ANIM_INTERRUPTION",
                                                  "SKEL_ANIM_ON_WRONG_CHARACTER",
                                                  "WRONG_SKEL_TRANSITION_CALLED",
                                                  "SKEL_ANIM_ON_WRONG_ENTITY"};

namespace {

// The texts the records point into; they live until the next init.
std::unique_ptr<FuncRowSink> rowTexts;
std::string firstError;

// Keeps the first fault only and returns false, so a caller can report and give up in one
// statement.
bool fail(std::string text) {
    if (firstError.empty())
        firstError = std::move(text);
    return false;
}

// Every word of a declaration text that names a type ("V" and a capital)
// must be a type of the table; parameter names start in lower case.
bool typesKnown(const char* text, std::string* unknown) {
    if (!text)
        return true;
    const char* separators = " \n\t,=;()";
    std::string word;
    // The end of the text also closes a word, so the last one is checked before the loop returns.
    for (const char* p = text;; ++p) {
        if (*p && !std::strchr(separators, *p)) {
            word += *p;
            continue;
        }
        // The leading V is dropped for the look-up: "VFoo" is sought as "Foo". VCollection passes
        // without one, as it stands for an untyped collection.
        if (word.size() > 1 && word[0] == 'V' && std::isupper(static_cast<unsigned char>(word[1])) &&
            word != "VCollection" && Type::getTypeId(word.c_str() + 1) < 0) {
            *unknown = word;
            return false;
        }
        word.clear();
        if (!*p)
            return true;
    }
}

// The declarations of a text, empty ones not counted.
int declarations(const char* text) {
    if (!text)
        return 0;
    // Semicolons inside parentheses separate late sub-parameters and do not count: "VFoo a; VFoo
    // b(VFoo c; VFoo d)" gives 2.
    int count = 0, depth = 0;
    bool content = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '(')
            ++depth;
        else if (*p == ')')
            --depth;
        else if (*p == ';' && depth == 0) {
            count += content;
            content = false;
        } else if (depth == 0 && !std::isspace(static_cast<unsigned char>(*p)))
            content = true;
    }
    // The last declaration may lack its semicolon.
    return count + content;
}

// Three parameters turn "Move" into "Move %, %, %"; with none the name stands alone.
std::string builtDescription(const char* name, int params) {
    std::string text = name;
    for (int i = 0; i < params; ++i)
        text += i ? ", %" : " %";
    return text;
}

// Every check comes before the first write to the record, so a refused row leaves it unchanged.
// The row's name must not be null, which init has made sure of.
bool buildRecord(Func& f, int category, const FuncRow& row, FuncRowSink& texts) {
    std::string where = std::string("script function ") + std::to_string(row.id) + " " + row.name;
    std::string unknown;
    if (!typesKnown(row.returns, &unknown) || !typesKnown(row.params, &unknown) ||
        !typesKnown(row.locals, &unknown))
        return fail(where + ": unknown type " + unknown);
    int returnType = -1, returnCollection = 0;
    if (!Type::parseType(row.returns, &returnType, &returnCollection))
        return fail(where + ": bad return type \"" + (row.returns ? row.returns : "") + "\"");
    bool isVoid = returnType == Type::VOID && returnCollection == 0;
    // Equal flags mean a contradiction: an expression that returns nothing, or a statement that
    // returns a value.
    if ((row.kind == Func::EXPRESSION) == isVoid || row.kind < 0 || row.kind > Func::LATENT)
        return fail(where + ": an expression returns a value, a statement nothing");
    // Counted ahead of parsing, because the parser is only told how many fields the arrays hold.
    if (declarations(row.params) > Func::MAX_PARAMS || declarations(row.locals) > Func::MAX_LOCALS)
        return fail(where + ": more than 8 parameters or locals");
    f.name = row.name;
    f.handler = nullptr;
    f.category = category;
    f.kind = row.kind;
    f.returnType = returnType;
    f.returnCollection = returnCollection;
    f.paramCount = Type::parseStructure(f.params, row.params, Func::MAX_PARAMS);
    f.localCount = Type::parseStructure(f.locals, row.locals, Func::MAX_LOCALS);
    // The record stores a bare pointer, so a built text is handed to the sink to own.
    f.description = row.description ? row.description : texts.keep(builtDescription(row.name, f.paramCount));
    return true;
}

} // namespace

bool Func::init() {
    shutdown();
    // Held locally until all checks pass; after a fault it outlives the shutdown below that
    // empties the records pointing into it.
    auto sink = std::make_unique<FuncRowSink>();
    addFlowControlFuncs(*sink);
    addMathFuncs(*sink);
    addUnitFuncs(*sink);
    addUnitOrderFuncs(*sink);
    addPartyFuncs(*sink);
    addCinematicFuncs(*sink);
    addGameStateFuncs(*sink);
    addUiOrderFuncs(*sink);
    addAiOrderFuncs(*sink);
    addWaitEventFuncs(*sink);

    bool ok = true;
    bool filled[COUNT] = {};
    for (const FuncRowSink::Entry& e : sink->entries) {
        int id = e.row.id;
        if (id < 0 || id >= COUNT || !e.row.name || !e.row.name[0]) {
            ok = fail("script function row " + std::to_string(id) + ": no such id or no name");
            break;
        }
        // A second row with the same id would silently replace the first record.
        if (filled[id]) {
            ok = fail("script function " + std::to_string(id) + " is given twice");
            break;
        }
        filled[id] = true;
        if (!(ok = buildRecord(funcs[id], e.category, e.row, *sink)))
            break;
    }
    // Ids are in range and unique by now, so an unfilled slot is a missing row.
    for (int id = 0; ok && id < COUNT; ++id)
        if (!filled[id])
            ok = fail("script function " + std::to_string(id) + " is missing");
    // Compares each pair of names once. It runs only while ok holds, when every record has a name.
    for (int id = 0; ok && id < COUNT; ++id)
        for (int other = 0; ok && other < id; ++other)
            if (std::strcmp(funcs[id].name, funcs[other].name) == 0)
                ok = fail(std::string("script function name ") + funcs[id].name + " is used twice");
    if (!ok) {
        // Copied because shutdown clears firstError, then put back for initError.
        std::string text = firstError;
        shutdown();
        firstError = text;
        ISystem::showMsgBox(text.c_str(), "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    // From here the texts live as long as the records, until shutdown.
    rowTexts = std::move(sink);
    return true;
}

void Func::shutdown() {
    Action::forgetLayouts();
    for (Func& f : funcs)
        f = Func();
    // Released only after the records that point into them are reset.
    rowTexts.reset();
    firstError.clear();
}

const std::string& Func::initError() {
    return firstError;
}

// Names are unique after init, so the first match is the only one. Binding a name again replaces
// its handler.
bool Func::registerPtr(const char* name, FuncHandler handler) {
    if (!name)
        return false;
    for (Func& f : funcs)
        if (f.name && std::strcmp(f.name, name) == 0) {
            f.handler = handler;
            return true;
        }
    return false;
}

int Func::getFuncId(const char* name) {
    if (!name)
        return -1;
    for (int id = 0; id < COUNT; ++id)
        if (funcs[id].name && std::strcmp(funcs[id].name, name) == 0)
            return id;
    return -1;
}

// True means that the handler ran, not that it succeeded, as it returns nothing itself. Without a
// framework or its log, a missing handler shows only in the false result.
bool Func::call(Action* action, void* result, void* args) const {
    if (!handler) {
        if (Framework::framework && Framework::framework->log)
            Framework::framework->log->append("script function %s has no handler\n", name ? name : "?");
        return false;
    }
    handler(action, result, args);
    return true;
}
