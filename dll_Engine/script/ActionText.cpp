// The text form of an action: its reader, compiler and writer.
#include "script/Action.h"

#include "foundation/File.h"
#include "foundation/Log.h"
#include "framework/Framework.h"
#include "foundation/LineTokens.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/SeparatedTokens.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns the text of a script action into a flat block of (kind, operand) word pairs and writes
// that block back as text. Loading takes two passes over the same text: with parse off, load
// builds an Action that only keeps its lines; with parse on, it looks that action up in the
// sequence and compiles the expression. Compilation is recursive descent through Compiler::node
// into the shared tempCodeBlock, from which setCode takes its copy. Saving walks the pairs in the
// same order, or writes the kept lines when the action is invalid or has no code.
std::string Action::compileError;

namespace {

// The closing bracket is in neither set, so it comes back as a token of its own and can end an
// argument list.
const char* const HEADER_SEPARATORS = "{(, \t\n";
const char* const EXPRESSION_SEPARATORS = ":,( \t\n";
// Each level is one more recursion of the compiler and the interpreter.
const int MAX_DEPTH = 200;

// The next line holding a token and that token; false at the end.
bool nextToken(File* file, const char* separators, std::string* token) {
    // Only the first token of a line is used and the rest is dropped, so the format needs one
    // token a line. That also lets a variable's name follow its id: "5 //count" yields just "5".
    while (const char* line = file->getLine()) {
        SeparatedTokens tokens(line, File::LINE_SIZE);
        const char* t = tokens.next(separators);
        if (t && t[0]) {
            *token = t;
            return true;
        }
    }
    return false;
}

// Skips the lines up to and including the next "end".
void skipToEnd(File* file) {
    std::string token;
    // Stops at the end of the file too, so an action without its "end" cannot loop here.
    while (nextToken(file, EXPRESSION_SEPARATORS, &token))
        if (LineTokens::sameNoCase(token.c_str(), "end"))
            return;
}

void box(const char* text, const char* caption) {
    ISystem::showMsgBox(text, caption, MB_OK | MB_ICONERROR);
}

// An expected type or collection of -1 accepts anything. Otherwise the collection must be equal,
// while the type may also be one that inherits from the expected type.
bool typeFits(int typeId, int collection, int expectedType, int expectedCollection) {
    if (expectedCollection != -1 && collection != expectedCollection)
        return false;
    if (expectedType == -1)
        return true;
    Type* t = Type::getType(typeId);
    return t && t->inheritsFrom(expectedType);
}

// State of one compilation. It is built afresh for each expression, because the late parameters
// are numbered from zero within a single action.
struct Compiler {
    Sequence* sequence = nullptr;
    File* file = nullptr;
    int32_t* code = nullptr;
    VariableList* constants = nullptr;
    // Kept apart from the error text so that parseExpression can show a message box for this
    // failure besides logging it.
    bool overflow = false;
    std::string error;
    // The event of the action's source wait, when it is known here.
    const Event* event = nullptr;
    // The late sub-parameters in the order the interpreter numbers them
    // (every late parameter's list as its argument comes, from the top), and
    // the "p" nodes to check against them once all are known.
    std::vector<LateParamInfo> late;
    // A "p" node may come before the argument that introduces its late parameter, so its number
    // and expected type are stored here and checked after the whole tree is read.
    struct LateUse {
        int number, typeId, collection;
        bool untyped;
    };
    std::vector<LateUse> lateUses;
    // The action's own "end" was read as part of the expression.
    bool endRead = false;

    bool next(std::string* token) {
        if (!nextToken(file, EXPRESSION_SEPARATORS, token))
            return false;
        // Remembers that the terminator is consumed. Without it, recovery after an error would
        // look for another "end" and swallow the action that follows.
        endRead = endRead || LineTokens::sameNoCase(token->c_str(), "end");
        return true;
    }

    bool fail(std::string why) {
        // The first message wins, so the fault found deepest in the tree is the one reported. The
        // constant false result lets callers fail and return in one statement.
        if (error.empty())
            error = std::move(why);
        return false;
    }
    static std::string typeText(int typeId, int collection) {
        Type* t = Type::getType(typeId);
        std::string name = t ? std::string("V") + t->name : "any";
        // The "V" prefix and the collection form are for messages only; a collection of zero or
        // less prints as the bare type name.
        return collection > 0 ? "collection(" + name + ", " + std::to_string(collection) + ")" : name;
    }

    bool emit(int* position, int kind, int operand) {
        // The position counts bytes and a node takes eight, so 63992 is the last one accepted: it
        // fills words 15998 and 15999 of the 16000 in tempCodeBlock.
        if (*position < 0 || *position + 8 > Action::CODE_SIZE) {
            overflow = true;
            return fail("the action is too long to compile");
        }
        code[*position / 4] = kind;
        code[*position / 4 + 1] = operand;
        *position += 8;
        return true;
    }

    // A value of that type may stand where the expected one goes; an
    // untyped collection parameter takes only collections.
    bool fits(int typeId, int collection, int expectedType, int expectedCollection, bool untyped) const {
        return typeFits(typeId, collection, expectedType, expectedCollection) && (!untyped || collection > 0);
    }

    bool checkLateUses() {
        for (const LateUse& u : lateUses) {
            // The number comes straight from the text, so it is range-checked before it indexes
            // the list.
            if (u.number < 0 || u.number >= int(late.size()))
                return fail("no late parameter " + std::to_string(u.number));
            const LateParamInfo& l = late[std::size_t(u.number)];
            if (!fits(l.typeId, l.collection, u.typeId, u.collection, u.untyped))
                return fail("late parameter " + std::to_string(u.number) + " is " +
                            typeText(l.typeId, l.collection) + ", " +
                            (u.untyped ? std::string("a collection") : typeText(u.typeId, u.collection)) +
                            " expected");
        }
        return true;
    }

    // One node; false on the first fault, the caller then skips to "end".
    // info is the parameter the node is an argument of (null at the top).
    bool node(int* position, int expectedType, int expectedCollection, int depth,
              const ParamInfo* info = nullptr) {
        std::string key, value;
        // The top node has depth 0 and each argument adds one, so a node at depth 200 still
        // compiles and one at 201 fails.
        if (depth > MAX_DEPTH)
            return fail("expression nested too deeply");
        // Done before the node itself is read, so an outer parameter's late list is numbered ahead
        // of those of the calls nested inside its argument. If the first list has two entries they
        // are 0 and 1, and the next list starts at 2.
        if (info && info->late)
            for (int j = 0; j < info->lateCount && j < ParamInfo::MAX_LATE; ++j)
                late.push_back(info->lateParams[j]);
        // An untyped parameter arrives with both expectations at -1, which would let a plain value
        // through; this flag makes "p" and "e" nodes also require a collection above zero.
        const bool untyped = info && info->typeId < 0;
        if (!next(&key))
            return fail("end of file in an expression");
        // The call is emitted before its arguments, and the closing bracket emits nothing. A
        // function whose one argument is local 3 becomes the words 0, function id, 2, 3: sixteen
        // bytes.
        if (key == "f") {
            if (!next(&value))
                return false;
            int id = Func::getFuncId(value.c_str());
            if (id < 0)
                return fail("unknown function " + value);
            const Func* f = Func::getFunc(id);
            if (!typeFits(f->returnType, f->returnCollection, expectedType, expectedCollection))
                return fail(value + " returns " + typeText(f->returnType, f->returnCollection) + ", " +
                            typeText(expectedType, expectedCollection) + " expected");
            if (!emit(position, Action::FUNCTION, id))
                return false;
            // The function table, not the text, decides how many arguments are read. Too few or
            // too many in the text show up as a misplaced bracket.
            for (int i = 0; i < f->paramCount; ++i) {
                const ParamInfo& p = f->params[i];
                // An untyped collection takes any collection.
                bool untyped = p.typeId < 0;
                if (!node(position, untyped ? -1 : p.typeId, untyped ? -1 : p.collection, depth + 1, &p))
                    return false;
            }
            if (!next(&value) || value != ")")
                return fail("\")\" expected after the arguments of " + std::string(f->name));
            return true;
        }
        if (key == "l" || key == "g") {
            if (!next(&value))
                return false;
            int id = int(std::strtol(value.c_str(), nullptr, 10));
            VariableList* list = key == "l" ? sequence->localVariables : Sequence::globals();
            // An id of -1 is refused before the lookup, as elsewhere it stands for no variable. A
            // missing list fails the same way.
            Variable* v = id != -1 && list ? list->getVariable(id) : nullptr;
            if (!v)
                return fail("no variable " + value);
            if (!typeFits(v->getTypeId(), v->getCollection(), expectedType, expectedCollection))
                return fail(std::string("variable ") + v->getName() + " is " +
                            typeText(v->getTypeId(), v->getCollection()) + ", " +
                            typeText(expectedType, expectedCollection) + " expected");
            return emit(position, key == "l" ? Action::LOCAL : Action::GLOBAL, id);
        }
        // A constant carries no type in the text, so it takes the expected one and cannot stand
        // where no type is known.
        if (key == "c") {
            Type* t = Type::getType(expectedType);
            if (!t)
                return fail("a constant needs a type");
            // An expectation of any collection (-1) becomes 0, a plain value.
            int c = expectedCollection < 0 ? 0 : expectedCollection;
            // The list's size before the add serves as the id, so constants are numbered 0, 1, 2
            // in reading order and the operand finds them again in the same list.
            Variable* v = new Variable(constants->size(), "", expectedType, c);
            constants->add(v);
            if (!emit(position, Action::CONSTANT, v->getId()))
                return false;
            // loadValue reads the value from the file itself, so the file must stand just after
            // the "c" line here.
            if (!t->loadValue(c, v->getValue(), file))
                return fail("bad constant of " + typeText(expectedType, c));
            return true;
        }
        if (key == "p" || key == "e") {
            if (!next(&value))
                return false;
            const long number = std::strtol(value.c_str(), nullptr, 10);
            // Where long is wider than 32 bits, a plain cast could wrap a huge number into a valid
            // index; clamping keeps it out of range.
            const int n = number < INT32_MIN ? INT32_MIN : number > INT32_MAX ? INT32_MAX : int(number);
            if (key == "p") {
                lateUses.push_back({n, expectedType, expectedCollection, untyped});
            } else if (event) {
                // Reached only when the source wait's event is known. Otherwise the field number
                // is emitted without a check.
                if (n < 0 || n >= event->dataCount)
                    return fail("no event field " + value);
                const ParamInfo& field = event->data[n];
                if (!fits(field.typeId, field.collection, expectedType, expectedCollection, untyped))
                    return fail(
                        std::string("event field ") + field.name + " is " +
                        typeText(field.typeId, field.collection) + ", " +
                        (untyped ? std::string("a collection") : typeText(expectedType, expectedCollection)) +
                        " expected");
            }
            return emit(position, key == "p" ? Action::PARAMETER : Action::EVENT_DATA, n);
        }
        return fail("unknown node \"" + key + "\"");
    }
};

std::string tabs(int n) {
    return std::string(std::size_t(n > 0 ? n : 0), '\t');
}

} // namespace

bool Action::parseExpression(Sequence* sequence, File* file, int32_t* code, int* position, int typeId,
                             int collection, VariableList* constants, int eventSource) {
    Compiler compiler;
    compiler.sequence = sequence;
    compiler.file = file;
    compiler.code = code;
    compiler.constants = constants;
    // A source of -1 means no wait, and a negative event id means its event is not known; both
    // leave the event null.
    const int eventId = sequence && eventSource != -1 ? sequence->determineEventId(eventSource) : -1;
    compiler.event = eventId >= 0 ? Event::getEvent(eventId) : nullptr;
    compileError.clear();
    // The late uses are checked only after the whole tree has compiled, when the list of late
    // parameters is complete.
    if (compiler.node(position, typeId, collection, 0) && compiler.checkLateUses())
        return true;
    compileError = compiler.error;
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("action does not compile: %s\n", compileError.c_str());
    if (compiler.overflow)
        box("Action too long to compile", "LOADING ERROR");
    // Leaves the file just past this action's "end" after a failure, so the caller can go on with
    // the next one.
    if (!compiler.endRead)
        skipToEnd(file);
    return false;
}

bool Action::parseInvalidText(File* file, std::string* text) {
    bool fits = true;
    while (const char* line = file->getLine()) {
        SeparatedTokens tokens(line, File::LINE_SIZE);
        const char* t = tokens.next(EXPRESSION_SEPARATORS);
        if (t && LineTokens::sameNoCase(t, "end"))
            break;
        // The two extra bytes are the line ending added below. With 2900 characters held, a line
        // of 98 needs 2900 + 100 + 1 = 3001 and is refused; with 2899 held it fits exactly.
        std::size_t length = std::strlen(line) + 2;
        // Room for the terminating zero as well.
        if (text->size() + length + 1 > std::size_t(TEXT_SIZE)) {
            fits = false;
            // Reading goes on after an overflow so that the file still ends up past "end".
            continue;
        }
        *text += line;
        *text += "\r\n";
    }
    return fits;
}

// Expects the "act" line to be consumed already. Returns null when the file ends inside the
// header, or on the parse pass when the sequence has no action with this id.
Action* Action::load(Sequence* sequence, File* file, bool parse) {
    int header[5] = {};
    int read = 0;
    std::string token;
    while (read < 5) {
        if (!nextToken(file, HEADER_SEPARATORS, &token)) {
            box("Unexpected end of sequence file", "ERROR");
            return nullptr;
        }
        // Fills, in the order save writes them: id, then action, next action, event source and
        // result variable.
        header[read++] = int(std::strtol(token.c_str(), nullptr, 10));
    }
    if (!nextToken(file, HEADER_SEPARATORS, &token)) {
        box("Unexpected end of sequence file", "ERROR");
        return nullptr;
    }
    const bool local = LineTokens::sameNoCase(token.c_str(), "local");
    const int id = header[0], resultVar = header[4];

    // With no result variable both stay -1, so the expression may return anything.
    int typeId = -1, collection = -1;
    bool resultFound = true;
    if (resultVar != -1) {
        VariableList* list = local ? sequence->localVariables : Sequence::globals();
        Variable* v = list ? list->getVariable(resultVar) : nullptr;
        resultFound = v != nullptr;
        if (v) {
            typeId = v->getTypeId();
            collection = v->getCollection();
        }
    }

    // First pass: the lines are kept as they are, with no code and no constants. Nothing is
    // compiled, so the text may name things that are loaded later.
    if (!parse) {
        std::string text;
        bool fits = parseInvalidText(file, &text);
        Action* a = new Action(id, header[1], header[2], header[3], resultVar, local, 0, nullptr, sequence,
                               nullptr, text.c_str(), nullptr);
        if (!fits) {
            box("Action text too long", "LOADING ERROR");
            a->invalid = true;
        }
        return a;
    }

    Action* a = sequence->findAction(id);
    // The text is skipped even when it will not be compiled, to keep the file in step. A result
    // variable that cannot be found makes the action invalid.
    if (!a || a->invalid || !resultFound) {
        skipToEnd(file);
        if (a)
            a->invalid = true;
        return a;
    }
    VariableList* constants = new VariableList;
    int position = 0;
    if (!parseExpression(sequence, file, tempCodeBlock, &position, typeId, collection, constants,
                         header[3])) {
        // The failed expression may already have added constants to this list. It was never handed
        // to the action, so it is released here.
        delete constants;
        a->invalid = true;
        return a;
    }
    // The code must be copied out now, since the next compilation overwrites tempCodeBlock. The
    // position has become the code's size in bytes.
    a->setCode(tempCodeBlock, position, constants);
    if (!nextToken(file, EXPRESSION_SEPARATORS, &token)) {
        // The expression is complete at this point, so a file that stops before "end" only brings
        // a message and the action stays valid.
        box("End of file instead of 'end' keyword\nHowever, sequence is loaded successfuly", "ERROR");
    } else if (!LineTokens::sameNoCase(token.c_str(), "end")) {
        box("Sequence file syntax error\nKeyword 'end' expected", "LOADING ERROR");
        a->invalid = true;
    }
    return a;
}

namespace {

// Writes one node and, for a call, its arguments by recursion, moving the position exactly as the
// compiler did. Operands are read as the ids and numbers the compiler emits, not as the indexes
// and offsets that preparation turns them into.
void saveNode(const Action& a, File* file, int* position, int indent) {
    // Both words must lie within the code. Past its end nothing is written, but the position still
    // moves.
    if (*position + 8 > a.codeSize) {
        *position += 8;
        return;
    }
    const int kind = a.code[*position / 4];
    const int operand = a.code[*position / 4 + 1];
    *position += 8;
    const std::string in = tabs(indent), deeper = tabs(indent + 1);
    switch (kind) {
    case Action::FUNCTION: {
        // The operand is checked before it indexes the function table. An id outside it prints "?"
        // and no arguments, as their count is unknown.
        const Func* f = operand >= 0 && operand < Func::COUNT ? Func::getFunc(operand) : nullptr;
        file->printf("%sf:\n%s%s(\n", in.c_str(), deeper.c_str(), f ? f->name : "?");
        for (int i = 0; f && i < f->paramCount; ++i)
            saveNode(a, file, position, indent + 2);
        file->printf("%s)\n", deeper.c_str());
        return;
    }
    case Action::GLOBAL:
    case Action::LOCAL: {
        VariableList* list = kind == Action::GLOBAL ? Sequence::globals()
                                                    : (a.sequence ? a.sequence->localVariables : nullptr);
        Variable* v = list ? list->getVariable(operand) : nullptr;
        // The name after the slashes is for human readers; loading takes only the id before it.
        file->printf("%s%s:\n%s%d //%s\n", in.c_str(), kind == Action::GLOBAL ? "g" : "l", deeper.c_str(),
                     operand, v ? v->getName() : "");
        return;
    }
    case Action::CONSTANT: {
        Variable* v = a.constants ? a.constants->getVariable(operand) : nullptr;
        file->printf("%sc:\n", in.c_str());
        if (v && Type::getType(v->getTypeId()))
            Type::getType(v->getTypeId())->saveValue(v->getCollection(), v->getValue(), file, indent + 1);
        return;
    }
    case Action::PARAMETER:
        file->printf("%sp:\n%s%d\n", in.c_str(), deeper.c_str(), operand);
        return;
    case Action::EVENT_DATA: {
        // The event is looked up through the action's source wait, only to name the field; the
        // number is written whether or not a name is found.
        int e = a.sequence ? a.sequence->determineEventId(a.eventSource) : -1;
        const Event* event = e >= 0 ? Event::getEvent(e) : nullptr;
        const char* name = !event                                       ? "<invalid event>"
                           : operand < 0 || operand >= event->dataCount ? "<invalid parameter>"
                                                                        : event->data[operand].name;
        file->printf("%se:\n%s%d //%s\n", in.c_str(), deeper.c_str(), operand, name);
        return;
    }
    default:
        return;
    }
}

} // namespace

void Action::save(File* file) const {
    if (label.empty())
        file->printf("act\n");
    else
        file->printf("act %s\n", label.c_str());
    // This order is what load relies on, one value a line, since it tells the header fields apart
    // by position alone.
    file->printf("\t%d\n\t%d\n\t%d\n\t%d\n\t%d\n", id, thenAction, nextAction, eventSource, resultVar);
    // load compares this word with "local" only; "none" has no effect there, because a result
    // variable of -1 is never looked up.
    file->printf("\t%s\n", resultVar == -1 ? "none" : resultIsLocal ? "local" : "global");
    // Writing the kept lines back means an action that did not compile keeps its text through a
    // load and save.
    if (invalid || !code) {
        file->printf("%s", text.c_str());
    } else {
        int position = 0;
        saveNode(*this, file, &position, 1);
    }
    file->printf("end\n");
}
