/*
 * Evaluates the expression of one script action. The code is a flat run of two-word nodes, a kind
 * and an operand, with a function's node followed by those of its arguments. prepareForRuntime
 * first turns operands into list indexes and byte offsets; startUp then evaluates the whole
 * expression, and update calls the top function again on its kept arguments. All actions share one
 * static stack, so each run opens its frame above the current top and puts sp and actionSp back
 * when it ends.
 */
#include "script/Action.h"

#include "foundation/Log.h"
#include "framework/Framework.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include <cstdio>
#include <cstring>
#include <new>

// The alignment equals FRAME_ALIGN, so an offset that is a multiple of 16 is also an aligned
// address.
alignas(16) unsigned char Action::stack[Action::STACK_SIZE];
// First free byte of the stack, as an offset.
int32_t Action::sp = 0;
// Start of the running action's frame; PARAMETER operands are offsets from here.
int32_t Action::actionSp = 0;
int32_t Action::tempCodeBlock[Action::CODE_SIZE / 4];
char Action::errorMessages[Action::MAX_ERRORS][Action::ERROR_SIZE];
int32_t Action::numErrors = 0;

namespace {

const int FRAME_ALIGN = 16;

// A collection takes the size of a VCollection whatever its elements are; a plain value of an
// unknown type takes no room.
int valueSize(int typeId, int c) {
    if (c > 0)
        return int(sizeof(VCollection));
    Type* t = Type::getType(typeId);
    return t ? t->getSize(0) : 0;
}

// Only collections are aligned; a plain value stays at the offset it is given, whatever its type.
// With an alignment of 8, a collection at 12 moves to 16 and one at 16 stays.
int place(int offset, int c) {
    if (c <= 0)
        return offset;
    const int a = int(alignof(VCollection));
    return (offset + a - 1) / a * a;
}

// Rounds up to a multiple of 16: 20 gives 35 / 16 * 16 = 32, and 32 stays 32.
int alignFrame(int offset) {
    return (offset + FRAME_ALIGN - 1) / FRAME_ALIGN * FRAME_ALIGN;
}

// An untyped collection is made, copied and destroyed as the collection it
// holds.
void newOf(int typeId, int c, void* where) {
    if (Type* t = Type::getType(typeId))
        t->newValue(c, where);
    else if (c > 0)
        new (where) VCollection(typeId, c - 1);
}

void assignOf(int typeId, int c, void* to, const void* from) {
    if (Type* t = Type::getType(typeId))
        t->assignValue(c, to, from);
    else if (c > 0)
        static_cast<VCollection*>(to)->set(static_cast<const VCollection*>(from));
}

// Only the value is destroyed here; its bytes belong to the stack or block that holds it.
void deleteOf(int typeId, int c, void* value) {
    if (Type* t = Type::getType(typeId))
        t->deleteValue(c, value, false);
    else if (c > 0)
        static_cast<VCollection*>(value)->~VCollection();
}

// VOID with a collection level above 0 is an untyped collection, which is a value and needs a
// slot.
bool isVoid(const Func* f) {
    return f->returnType == Type::VOID && f->returnCollection == 0;
}

// Where each parameter's value starts in a function's argument block, and
// the block's size; worked out once a function.
struct Layout {
    bool ready = false;
    // Every argument is plain bytes: a call's frame needs no destroying.
    bool destroysNothing = false;
    int32_t offsets[Func::MAX_PARAMS] = {};
    int32_t size = 0;
};
// Indexed by function id and filled by layoutOf on first use. A later change to a function's
// parameters is not seen until forgetLayouts clears the table.
Layout layouts[Func::COUNT];

// Whether destroying a value of the type at that collection level does nothing.
bool destroysNothing(int typeId, int c) {
    const Type* t = Type::getType(typeId);
    return c <= 0 && (!t || t->destroysNothing());
}

// The same for every value of a structure, as Type::destroyStructure visits them.
bool destroysNothing(const ParamInfo* info, int n) {
    for (int i = 0; i < n; ++i) {
        const ParamInfo& p = info[i];
        if (!destroysNothing(p.typeId, p.collection))
            return false;
        // A late parameter also carries sub-parameters in its slot, so one of them that needs
        // destroying is enough to make the whole block need it.
        if (p.late)
            for (int j = 0; j < p.lateCount && j < ParamInfo::MAX_LATE; ++j)
                if (!destroysNothing(p.lateParams[j].typeId, p.lateParams[j].collection))
                    return false;
    }
    return true;
}

// Whether every value of a structure is whole in its bytes (see
// Type::heldInItsBytes), so that a save may copy them as they stand.
bool heldInBytes(int typeId, int c) {
    const Type* t = Type::getType(typeId);
    return c <= 0 && (!t || t->heldInItsBytes());
}

bool heldInBytes(const ParamInfo* info, int n) {
    for (int i = 0; i < n; ++i) {
        const ParamInfo& p = info[i];
        if (!heldInBytes(p.typeId, p.collection))
            return false;
        if (p.late)
            for (int j = 0; j < p.lateCount && j < ParamInfo::MAX_LATE; ++j)
                if (!heldInBytes(p.lateParams[j].typeId, p.lateParams[j].collection))
                    return false;
    }
    return true;
}

// The id must be within 0 and Func::COUNT - 1, as it is not checked here. The size of the first i
// parameters is where parameter i would start, and place then moves it up if it is a collection.
const Layout& layoutOf(int funcId) {
    Layout& l = layouts[funcId];
    if (!l.ready) {
        const Func* f = Func::getFunc(funcId);
        for (int i = 0; i < f->paramCount; ++i)
            l.offsets[i] = place(Type::calcStructureSize(f->params, i), f->params[i].collection);
        l.size = Type::calcStructureSize(f->params, f->paramCount);
        l.destroysNothing = destroysNothing(f->params, f->paramCount);
        l.ready = true;
    }
    return l;
}

// The offset of field n of a structure, or -1.
int fieldOffset(const ParamInfo* info, int count, int n) {
    // The -1 may be stored as an operand, where evaluateNode takes a negative offset as having no
    // source value.
    if (n < 0 || n >= count)
        return -1;
    return place(Type::calcStructureSize(info, n), info[n].collection);
}

// The event is looked up by the function's name without its first four characters; the length test
// keeps that step inside the string.
const Event* eventOfFunc(const Func* f) {
    if (!f || !f->isWaitEvent() || std::strlen(f->name) < 4)
        return nullptr;
    int e = Event::getEventId(f->name + 4);
    return e >= 0 ? Event::getEvent(e) : nullptr;
}

} // namespace

// layoutOf hands out references into this table, so it must not be cleared while an evaluation is
// still using one.
void Action::forgetLayouts() {
    for (Layout& l : layouts)
        l = Layout();
}

// Takes over code and constants, which the destructor deletes. Code passed here must therefore
// come from new[], and a null text or label becomes an empty string.
Action::Action(int id, int thenAction, int nextAction, int eventSource, int resultVar, bool resultIsLocal,
               int codeSize, int32_t* code, Sequence* sequence, VariableList* constants, const char* text,
               const char* label)
    : id(id), thenAction(thenAction), nextAction(nextAction), resultVar(resultVar), codeSize(codeSize),
      resultIsLocal(resultIsLocal), code(code), sequence(sequence), eventSource(eventSource),
      constants(constants), text(text ? text : ""), label(label ? label : "") {}

Action::~Action() {
    // Read before the code is released, since the function id in it tells how the data blocks are
    // laid out.
    int f = topFunction();
    if (eventData) {
        const Event* e = eventOfFunc(Func::getFunc(f));
        if (e)
            Type::deleteStructure(e->data, e->dataCount, eventData);
        else
            delete[] static_cast<char*>(eventData);
    }
    if (f >= 0 && (params || locals)) {
        // One block: the locals follow the arguments.
        const Func* func = Func::getFunc(f);
        if (params)
            Type::destroyStructure(func->params, func->paramCount, params);
        if (locals)
            Type::destroyStructure(func->locals, func->localCount, locals);
        // The values are destroyed first, then the bytes are freed once through params; locals
        // points into the same block and must not be freed itself.
        delete[] static_cast<char*>(params);
    }
    delete constants;
    if (!codeInline())
        delete[] code;
}

// Copies the code, with size in bytes, and takes over the constants. The old ones are released
// first, so neither argument may refer to what the action already holds.
void Action::setCode(const int32_t* words, int size, VariableList* newConstants) {
    delete constants;
    if (!codeInline())
        delete[] code;
    constants = newConstants;
    codeSize = size;
    constantCount = constants ? constants->size() : 0;
    // Nodes are two words, so the table after them is 8-aligned.
    const std::size_t codeWords = std::size_t(size / 4 + (size / 4) % 2);
    const std::size_t tableWords = std::size_t(constantCount) * sizeof(Constant) / 4;
    // Code and table share one allocation, or the inline buffer when both fit, so releasing the
    // code releases the table too.
    if ((codeWords + tableWords) * 4 <= sizeof inlineCode)
        code = inlineCode;
    else
        code = new int32_t[codeWords + tableWords];
    std::memcpy(code, words, std::size_t(size));
    Constant* table = reinterpret_cast<Constant*>(code + codeWords);
    for (int i = 0; i < constantCount; ++i) {
        const Variable* v = constants->get(i);
        Constant* k = new (table + i) Constant{v->getValue(), v->getTypeId(), v->getCollection(), {}};
        const Type* t = Type::getType(k->typeId);
        // A small plain value is copied into its entry, and the entry then points at its own
        // bytes. Such an entry must not be copied elsewhere, as the pointer would still lead to
        // the old place. Other entries point at the value inside the constants list, which must
        // live as long as the table.
        if (t && k->collection <= 0 && t->destroysNothing() && k->value && t->getSize(0) > 0 &&
            t->getSize(0) <= int(sizeof k->bytes)) {
            std::memcpy(k->bytes, k->value, std::size_t(t->getSize(0)));
            k->value = k->bytes;
        }
    }
    constantTable = table;
}

// Gives -1 for missing or short code, for a top node that is a value and for an id out of range.
int Action::topFunction() const {
    if (!code || codeSize < 8 || code[0] != FUNCTION)
        return -1;
    return code[1] >= 0 && code[1] < Func::COUNT ? code[1] : -1;
}

namespace {

// The (offset, size) of each value of a structure laid out from base.
void piecesOf(const ParamInfo* info, int n, int base, std::vector<std::pair<int32_t, int32_t>>& out) {
    for (int i = 0; i < n; ++i)
        out.emplace_back(base + fieldOffset(info, n, i), valueSize(info[i].typeId, info[i].collection));
}

} // namespace

// Gives the block of arguments and locals with the place and size of each value, or null with an
// empty list when a value is not whole in its bytes. Offsets of both parts count from the start of
// the arguments.
unsigned char* Action::plainLatentBlock(std::vector<std::pair<int32_t, int32_t>>& pieces) const {
    pieces.clear();
    const int f = topFunction();
    if (f < 0 || !params)
        return nullptr;
    const Func* func = Func::getFunc(f);
    if (!heldInBytes(func->params, func->paramCount) || !heldInBytes(func->locals, func->localCount))
        return nullptr;
    // Must match the sum in prepareForRuntime, which placed the locals. Adding 1 before rounding
    // puts them beyond the end of the arguments even when that end is aligned: 16 bytes of
    // arguments give 17, so the locals start at 32.
    const int localsAt = alignFrame(Type::calcStructureSize(func->params, func->paramCount) + 1);
    piecesOf(func->params, func->paramCount, 0, pieces);
    piecesOf(func->locals, func->localCount, localsAt, pieces);
    return static_cast<unsigned char*>(params);
}

// Does for the event data what plainLatentBlock does for the arguments and locals.
unsigned char* Action::plainEventData(std::vector<std::pair<int32_t, int32_t>>& pieces) const {
    pieces.clear();
    const int f = topFunction();
    const Event* e = eventData && f >= 0 ? eventOfFunc(Func::getFunc(f)) : nullptr;
    if (!e || !heldInBytes(e->data, e->dataCount))
        return nullptr;
    piecesOf(e->data, e->dataCount, 0, pieces);
    return static_cast<unsigned char*>(eventData);
}

// Moves the byte position past one node and everything below it. A function with two constant
// arguments takes three nodes, so the position grows by 24. It moves on by 8 even for a bad node,
// so a caller's loop always gets further.
void Action::skip(int* position) const {
    int at = *position / 4;
    *position += 8;
    if (at + 1 >= codeSize / 4 || code[at] != FUNCTION)
        return;
    int f = code[at + 1];
    if (f < 0 || f >= Func::COUNT)
        return;
    // The test against codeSize ends the walk when the code stops short of the arguments a
    // function needs.
    for (int i = 0; i < Func::getFunc(f)->paramCount && *position < codeSize; ++i)
        skip(position);
}

void Action::prepareForRuntime() {
    if (!code || prepared)
        return;
    // The conversion may run only once: a second pass would take the indexes and offsets it wrote
    // for ids and numbers.
    prepared = true;
    int pos = 0;
    convertOperandsForRuntime(&pos);
    int f = topFunction();
    if (f < 0)
        return;
    const Func* func = Func::getFunc(f);
    // Made ahead of any evaluation, since actions that name this one as their event source read
    // its fields straight from this block.
    if (func->isWaitEvent() && !eventData) {
        if (const Event* e = eventOfFunc(func))
            eventData = Type::newStructure(e->data, e->dataCount, nullptr);
    }
    if (func->kind == Func::LATENT && !params) {
        // Set only for latent functions; update copies this many bytes to the stack on each call.
        paramsSize = layoutOf(f).size;
        // The arguments and the locals in one block, as every tick reads both.
        const int localsAt = alignFrame(Type::calcStructureSize(func->params, func->paramCount) + 1);
        char* block =
            new char[std::size_t(localsAt + Type::calcStructureSize(func->locals, func->localCount)) + 1];
        params = Type::newStructure(func->params, func->paramCount, block);
        locals = Type::newStructure(func->locals, func->localCount, block + localsAt);
    }
}

// Rewrites operands in two passes: parameter numbers become frame offsets, then variable ids
// become list indexes and event field numbers become byte offsets. Constants are already indexes
// and stay as they are.
void Action::convertOperandsForRuntime(int* position) {
    // Parameter numbers are counted over the whole expression from the top,
    // so they are worked out before any other operand changes.
    const int words = codeSize / 4;
    const Func* top = topFunction() >= 0 ? Func::getFunc(topFunction()) : nullptr;
    // The function's result lies first in the frame, so the walk for parameters starts just past
    // it. A void function has none and starts at 0.
    const int base = top && !isVoid(top) ? valueSize(top->returnType, top->returnCollection) : 0;
    for (int at = *position / 4; at + 1 < words; at += 2) {
        if (code[at] != PARAMETER)
            continue;
        int number = code[at + 1];
        // Each search starts again at the top of the code, with its own copy of the number to
        // count down.
        int walk = 0;
        code[at + 1] = number < 0 ? -1 : convertParamIdToOffset(&walk, base, &number, nullptr);
    }
    VariableList* globalList = Sequence::globals();
    const Event* event = nullptr;
    // The fields belong to the event that the source action waits for, not to this action's own
    // function.
    if (Action* source = sequence ? sequence->findAction(eventSource) : nullptr)
        if (source->topFunction() >= 0)
            event = eventOfFunc(Func::getFunc(source->topFunction()));
    for (int at = *position / 4; at + 1 < words; at += 2) {
        int& operand = code[at + 1];
        VariableList* list = code[at] == GLOBAL  ? globalList
                             : code[at] == LOCAL ? (sequence ? sequence->localVariables : nullptr)
                                                 : nullptr;
        if (list) {
            // The last variable with that id; an unknown id stays.
            for (int i = list->size() - 1; i >= 0; --i)
                if (list->get(i)->getId() == operand) {
                    operand = i;
                    break;
                }
        } else if (code[at] == EVENT_DATA) {
            // Without a known event or field the operand becomes -1, and the value is later made
            // with no source.
            operand = event ? fieldOffset(event->data, event->dataCount, operand) : -1;
        }
    }
    *position = words * 4;
}

// Walks the expression and adds up the same slots that evaluation will use, until it reaches the
// wanted sub-parameter. The result is its offset from the start of the frame, or -1 if it is not
// in this part. paramNumber drops by one for each sub-parameter passed, so the count carries on
// across the recursive calls.
int Action::convertParamIdToOffset(int* position, int offset, int* paramNumber, const ParamInfo* info) {
    if (*position + 8 > codeSize)
        return -1;
    const int kind = code[*position / 4];
    const int operand = code[*position / 4 + 1];
    *position += 8;
    if (info && info->late) {
        // The 4 bytes hold the code position written by the LATE branch of evaluateExpression; the
        // two must change together. If the value ends at 20 and the sub-parameters are plain
        // 4-byte values, number 0 is at 24 and number 1 at 28.
        int r = offset + 4;
        for (int j = 0; j < info->lateCount; ++j) {
            const LateParamInfo& l = info->lateParams[j];
            r = place(r, l.collection);
            if (*paramNumber == 0)
                return r;
            r += valueSize(l.typeId, l.collection);
            --*paramNumber;
        }
    }
    if (kind != FUNCTION || operand < 0 || operand >= Func::COUNT)
        return -1;
    const Func* f = Func::getFunc(operand);
    const Layout& layout = layoutOf(operand);
    // Arguments start on the next frame boundary after the result, as in evaluateNode: a 4-byte
    // result at 0 puts them at 16.
    const int args = alignFrame(offset);
    for (int i = 0; i < f->paramCount; ++i) {
        const ParamInfo& p = f->params[i];
        // For an argument that is itself a function, this slot is where its result goes, so its
        // own arguments are counted from the slot's end.
        int slotEnd = args + layout.offsets[i] + valueSize(p.typeId, p.collection);
        int r = convertParamIdToOffset(position, slotEnd, paramNumber, &p);
        if (r >= 0)
            return r;
    }
    return -1;
}

// resultVar is not rewritten by the conversion of operands, so it is looked up with getVariable
// and not with get.
Variable* Action::resultVariable() const {
    if (resultVar < 0)
        return nullptr;
    VariableList* list =
        resultIsLocal ? (sequence ? sequence->localVariables : nullptr) : Sequence::globals();
    return list ? list->getVariable(resultVar) : nullptr;
}

// Looks at the top node only. The type stays -1 and the collection 0 when nothing can be told, as
// for a PARAMETER node.
void Action::getExpressionType(int* typeId, int* collection) const {
    *typeId = -1;
    *collection = 0;
    if (!code || codeSize < 8)
        return;
    const int operand = code[1];
    switch (code[0]) {
    case FUNCTION:
        if (operand >= 0 && operand < Func::COUNT) {
            *typeId = Func::getFunc(operand)->returnType;
            *collection = Func::getFunc(operand)->returnCollection;
        }
        return;
    case GLOBAL:
    case LOCAL:
    case CONSTANT: {
        VariableList* list = code[0] == CONSTANT ? constants
                             : code[0] == GLOBAL ? Sequence::globals()
                                                 : (sequence ? sequence->localVariables : nullptr);
        // After preparation variable operands are list indexes; constants
        // are numbered by their index from the start.
        Variable* v = list ? list->get(operand) : nullptr;
        if (v) {
            *typeId = v->getTypeId();
            *collection = v->getCollection();
        }
        return;
    }
    case EVENT_DATA: {
        Action* source = sequence ? sequence->findAction(eventSource) : nullptr;
        const Event* e = source && source->topFunction() >= 0
                             ? eventOfFunc(Func::getFunc(source->topFunction()))
                             : nullptr;
        // The operand is read as a byte offset, so this works only after the conversion.
        int field = e ? Type::findParamByOffset(e->data, e->dataCount, operand) : -1;
        if (field >= 0) {
            *typeId = e->data[field].typeId;
            *collection = e->data[field].collection;
        }
        return;
    }
    default:
        return;
    }
}

// Evaluates, skips or postpones the expression at the byte position, depending on mode. LATE needs
// info, and a null info means that the caller has no type to offer.
bool Action::evaluateExpression(int* position, void* destination, EvalMode mode, const ParamInfo* info) {
    // The position moves on even when the code has run out, so a caller that goes on does not meet
    // the same node again.
    if (!code || *position + 8 > codeSize) {
        *position += 8;
        return false;
    }
    if (mode == SKIP) {
        skip(position);
        return true;
    }
    if (mode == LATE) {
        // The slot of the late parameter, the code position of its
        // expression and the slots of its sub-parameters; evaluated later.
        int at = place(sp, info->collection);
        // The extra FRAME_ALIGN leaves room for padding in front of collections, which place may
        // add as the slots are laid out.
        int end = at + Type::calcParamSize(*info) + FRAME_ALIGN;
        if (end > STACK_SIZE) {
            abandon("stack overflow");
            skip(position);
            return false;
        }
        newOf(info->typeId, info->collection, stack + at);
        int r = at + valueSize(info->typeId, info->collection);
        int32_t codePosition = *position;
        // Copied as bytes because this offset need not be a multiple of 4.
        std::memcpy(stack + r, &codePosition, 4);
        r += 4;
        for (int j = 0; j < info->lateCount; ++j) {
            const LateParamInfo& l = info->lateParams[j];
            r = place(r, l.collection);
            newOf(l.typeId, l.collection, stack + r);
            r += valueSize(l.typeId, l.collection);
        }
        sp = r;
        // The expression is passed over, so the position reaches the next argument just as if it
        // had been evaluated.
        skip(position);
        return true;
    }
    return evaluateNode(position, destination, info != nullptr, info ? info->typeId : -1,
                        info ? info->collection : 0);
}

// The type given matters for PARAMETER and EVENT_DATA nodes; variables and constants use their own
// type, and a function its return type.
bool Action::evaluateAs(int* position, void* destination, int typeId, int collection) {
    if (!code || *position + 8 > codeSize) {
        *position += 8;
        return false;
    }
    return evaluateNode(position, destination, true, typeId, collection);
}

// Evaluates one node and its arguments. With a destination the value is assigned there; without
// one it is built at the top of the stack and sp is left beyond it. The callers must have checked
// that both words of the node are inside the code.
bool Action::evaluateNode(int* position, void* destination, bool typed, int typeId, int c) {
    const int kind = code[*position / 4];
    const int operand = code[*position / 4 + 1];
    *position += 8;

    if (kind == FUNCTION) {
        if (operand < 0 || operand >= Func::COUNT) {
            abandon("bad function id");
            return false;
        }
        const Func* f = Func::getFunc(operand);
        const int frameStart = sp;
        void* result = isVoid(f) ? nullptr : destination;
        bool created = false;
        // The result is made below the arguments, so it is still there once they are released.
        if (!isVoid(f) && !destination) {
            int at = place(sp, f->returnCollection);
            int size = valueSize(f->returnType, f->returnCollection);
            if (at + size > STACK_SIZE) {
                abandon("stack overflow");
                for (int i = 0; i < f->paramCount; ++i)
                    skip(position);
                return false;
            }
            newOf(f->returnType, f->returnCollection, stack + at);
            result = stack + at;
            sp = at + size;
            created = true;
        }
        const Layout& layout = layoutOf(operand);
        const int args = alignFrame(sp);
        // Checks the whole argument block at once; nested calls check the room for their own
        // frames.
        bool ok = args + layout.size <= STACK_SIZE;
        if (!ok)
            abandon("stack overflow");
        int done = 0;
        for (; ok && done < f->paramCount; ++done) {
            const ParamInfo& p = f->params[done];
            // Set anew for each argument, because a nested call leaves sp past its result, up to a
            // frame boundary. The next value must land at the offset in the layout, not there.
            sp = args + layout.offsets[done];
            ok = evaluateExpression(position, nullptr, p.late ? LATE : EVALUATE, &p);
            if (!ok)
                break;
        }
        if (!ok) {
            for (int i = done + 1; i < f->paramCount; ++i)
                skip(position);
            // Only arguments already finished are destroyed: if number 1 of 3 fails, number 0 is
            // destroyed and number 2 is skipped.
            Type::destroyStructure(f->params, done, stack + args);
            if (created)
                deleteOf(f->returnType, f->returnCollection, result);
            sp = frameStart;
            return false;
        }
        sp = args + layout.size;
        // Keeps the arguments of a latent top function before the frame's own are destroyed, so
        // that later updates can read them.
        if (f->kind == Func::LATENT && params && operand == topFunction())
            Type::assignStructure(f->params, f->paramCount, params, stack + args);
        // A missing handler is reported, but the node still counts as evaluated, and a result made
        // here keeps the value newOf gave it.
        if (!f->call(this, result, stack + args)) {
            report((std::string("function ") + f->name + " has no handler").c_str());
            if (f->kind != Func::EXPRESSION && sequence)
                sequence->deactivateAction(id);
        }
        // Releases the arguments but keeps the result, which lies below them.
        sp = args;
        if (!layout.destroysNothing)
            Type::destroyStructure(f->params, f->paramCount, stack + args);
        return true;
    }

    // A copy of a value: a variable, a constant, a late sub-parameter or a
    // field of the source wait's event data.
    const void* from = nullptr;
    switch (kind) {
    case CONSTANT:
        // The table exists once setCode has run; without it, constants are read from their list
        // like variables.
        if (constantTable) {
            if (operand < 0 || operand >= constantCount) {
                abandon("unknown variable");
                return false;
            }
            const Constant& k = constantTable[operand];
            from = k.value;
            // The stored type replaces the one the caller expected.
            typeId = k.typeId;
            c = k.collection;
            break;
        }
        [[fallthrough]];
    case GLOBAL:
    case LOCAL: {
        VariableList* list = kind == CONSTANT ? constants
                             : kind == GLOBAL ? Sequence::globals()
                                              : (sequence ? sequence->localVariables : nullptr);
        Variable* v = list ? list->get(operand) : nullptr;
        if (!v) {
            abandon("unknown variable");
            return false;
        }
        from = v->getValue();
        typeId = v->getTypeId();
        c = v->getCollection();
        break;
    }
    case PARAMETER:
        // Offsets count from the frame of the running action, not from sp, which moves during
        // evaluation. A negative or too large offset leaves the value without a source.
        if (operand >= 0 && actionSp + operand < STACK_SIZE)
            from = stack + actionSp + operand;
        break;
    case EVENT_DATA: {
        Action* source = sequence ? sequence->findAction(eventSource) : nullptr;
        if (source && source->eventData && operand >= 0)
            from = static_cast<const char*>(source->eventData) + operand;
        break;
    }
    default:
        abandon("bad code");
        return false;
    }
    if (!typed && (kind == PARAMETER || kind == EVENT_DATA))
        return true; // no type to make a value of
    if (destination) {
        // With no source the destination keeps what it held, and the node still succeeds.
        if (from)
            assignOf(typeId, c, destination, from);
        return true;
    }
    int at = place(sp, c);
    int size = valueSize(typeId, c);
    if (at + size > STACK_SIZE) {
        abandon("stack overflow");
        return false;
    }
    // The value is made even without a source, because the caller will destroy whatever lies in
    // this slot.
    newOf(typeId, c, stack + at);
    if (from)
        assignOf(typeId, c, stack + at, from);
    sp = at + size;
    return true;
}

// Reports the reason and stops the action. It does not touch the stack, so callers still have to
// put sp back and return false.
void Action::abandon(const char* why) {
    report(why);
    if (sequence && active)
        sequence->deactivateAction(id);
}

// Evaluates the expression once, stores its value in the result variable and, for an action that
// ends at once, starts the ones that follow.
void Action::startUp() {
    starting = true;
    const int savedSp = sp;
    const int savedActionSp = actionSp;
    // The frame starts above whatever is in use, since an action can be started while another is
    // still on the stack.
    actionSp = alignFrame(sp);
    sp = actionSp;

    const int f = topFunction();
    const Func* func = f >= 0 ? Func::getFunc(f) : nullptr;
    Variable* result = resultVariable();
    // What the value is expected to be, and the type it is made with on the
    // frame (a function's own result type, a value node's type).
    int expectedType = -1, expectedCollection = 0;
    int valueType = -1, valueCollection = 0;
    if (func) {
        valueType = func->returnType;
        valueCollection = func->returnCollection;
    } else if (code && codeSize >= 8 && code[0] != PARAMETER && code[0] != EVENT_DATA) {
        getExpressionType(&valueType, &valueCollection);
    }
    // PARAMETER and EVENT_DATA nodes carry no type of their own, so they are made as the type of
    // the result variable. Without such a variable, only what getExpressionType finds is left.
    if (result) {
        expectedType = result->getTypeId();
        expectedCollection = result->getCollection();
    } else if (code && codeSize >= 8 && (code[0] == PARAMETER || code[0] == EVENT_DATA)) {
        getExpressionType(&expectedType, &expectedCollection);
    } else {
        expectedType = valueType;
        expectedCollection = valueCollection;
    }
    if (code && codeSize >= 8 && (code[0] == PARAMETER || code[0] == EVENT_DATA)) {
        valueType = expectedType;
        valueCollection = expectedCollection;
    }
    // Done on each start and before the function is called, so a restarted action does not see
    // locals from its last run.
    if (locals && func)
        Type::initStructure(func->locals, func->localCount, locals);

    int pos = 0;
    bool ok = code && evaluateAs(&pos, nullptr, expectedType, expectedCollection);
    const bool hasValue =
        ok && !(valueType == Type::VOID && valueCollection == 0) && (valueType >= 0 || valueCollection > 0);
    if (hasValue) {
        // The same place evaluateNode chose: sp was equal to actionSp when it began, so the value
        // is the first thing in the frame.
        unsigned char* value = stack + place(actionSp, valueCollection);
        if (result)
            assignOf(valueType, valueCollection, result->getValue(), value);
        // Destroyed even when no variable takes it, as the frame is about to be given up.
        deleteOf(valueType, valueCollection, value);
    }
    if (ok && (!func || func->kind == Func::EXPRESSION) && sequence) {
        // Comes before the followers start: if one of them leads back to this action, deactivating
        // it afterwards would switch off the new run.
        sequence->deactivateAction(id);
        if (thenAction != -1)
            sequence->startAction(thenAction);
        if (nextAction != -1)
            sequence->startAction(nextAction);
    }
    // Nothing of this start-up is needed above the frame any more.
    sp = savedSp;
    actionSp = savedActionSp;
    starting = false;
}

// Calls the top function again without evaluating its arguments: those kept in params are copied
// to the start of a new frame. Result and argument pointers are both null in this call.
void Action::update() {
    const int f = topFunction();
    if (f < 0)
        return;
    const int savedSp = sp;
    const int savedActionSp = actionSp;
    actionSp = alignFrame(sp);
    if (actionSp + paramsSize > STACK_SIZE) {
        // Put back by hand because this return skips the restoring lines at the end.
        actionSp = savedActionSp;
        abandon("stack overflow");
        return;
    }
    sp = actionSp + paramsSize;
    // A plain copy: values owning memory are shared with the block.
    if (paramsSize > 0 && params)
        std::memcpy(stack + actionSp, params, std::size_t(paramsSize));
    const Func* func = Func::getFunc(f);
    if (!func->call(this, nullptr, nullptr)) {
        report((std::string("function ") + func->name + " has no handler").c_str());
        if (sequence && !shuttingDown)
            sequence->deactivateAction(id);
    }
    // The frame is dropped without destroying its values: the copy shares their memory with
    // params, which would be left with freed pointers.
    sp = savedSp;
    actionSp = savedActionSp;
}

namespace {

// Once the table is full, further messages are dropped and the result is still true. Longer text
// is cut to ERROR_SIZE - 1 characters to leave room for the closing zero.
bool addError(const char* text) {
    if (Action::numErrors >= 0 && Action::numErrors < Action::MAX_ERRORS) {
        char* entry = Action::errorMessages[Action::numErrors];
        std::size_t n = strnlen(text, Action::ERROR_SIZE - 1);
        std::memcpy(entry, text, n);
        entry[n] = 0;
        ++Action::numErrors;
    }
    return true;
}

} // namespace

// Adds an error by function and code to the table, without writing to the log as report does. An
// unknown function or code is shown as a question mark.
bool Action::reportError(int funcId, int errorCode) {
    std::string name = sequence ? sequence->fileName : "";
    // Cuts at the last dot only, so "a.b.c" becomes "a.b"; a name without a dot stays whole.
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    const char* funcName = funcId >= 0 && funcId < Func::COUNT && Func::getFunc(funcId)->name
                               ? Func::getFunc(funcId)->name
                               : "?";
    const char* error =
        errorCode >= 0 && errorCode < Func::NUM_ERRORS ? Func::getErrorString(errorCode) : "?";
    char text[ERROR_SIZE + Sequence::NAME_SIZE + 16];
    std::snprintf(text, sizeof text, "error in %s, act %d, %s: %s", name.c_str(), id, funcName, error);
    return addError(text);
}

bool Action::report(const char* message) {
    // Cut to an entry by addError.
    char text[ERROR_SIZE + Sequence::NAME_SIZE + 16];
    std::snprintf(text, sizeof text, "seq %s, act %d, %.*s", sequence ? sequence->fileName : "", id,
                  int(ERROR_SIZE), message ? message : "");
    // The log gets the line before addError shortens it, and still gets it when the error table is
    // full.
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%s\n", text);
    return addError(text);
}

// Every node is two words, so a plain scan in steps of 8 bytes meets them all without following
// the nesting. The position stops at the first match, or near the end if there is none.
bool Action::usesEventData(int* position) const {
    for (; *position + 8 <= codeSize; *position += 8)
        if (code[*position / 4] == EVENT_DATA)
            return true;
    return false;
}

// Sets the operand of each remaining event node to -1. The conversion keeps that value, and
// evaluateNode then makes the value without a source.
void Action::repairInvalidEventData(int* position) {
    for (; *position + 8 <= codeSize; *position += 8)
        if (code[*position / 4] == EVENT_DATA)
            code[*position / 4 + 1] = -1;
}
