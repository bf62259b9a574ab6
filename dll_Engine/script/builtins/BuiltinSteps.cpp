/*
 * Gives the built-in handlers their common ground: passing control on through the action's
 * sequence, finding arguments in a block, evaluating late arguments and reaching the world. The
 * offset functions compute one layout together, in which collection objects are aligned and a late
 * parameter is followed by its code position and its fields. A handler using a late argument first
 * fills those fields, then calls evalLate, then reads the parameter's own slot.
 */
#include "script/builtins/BuiltinSteps.h"

#include "foundation/Handle.h"
#include "framework/Framework.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "world/World.h"

namespace steps {

namespace {

// A collection object starts on its own alignment inside a block.
int place(int offset, int collection) {
    if (collection <= 0)
        return offset;
    const int a = int(alignof(VCollection));
    // Rounds up to a multiple of the alignment: with 8, offset 20 becomes (20 + 7) / 8 * 8 = 24,
    // and 24 stays 24.
    return (offset + a - 1) / a * a;
}

int valueSize(int typeId, int collection) {
    if (collection > 0)
        return int(sizeof(VCollection));
    Type* t = Type::getType(typeId);
    return t ? t->getSize(0) : 0;
}

} // namespace

void finish(Action* a) {
    // Deactivation comes first, so this action is no longer active when its successor starts.
    a->sequence->deactivateAction(a->id);
    if (a->thenAction != -1)
        a->sequence->startAction(a->thenAction);
}

void trigger(Action* a) {
    if (a->thenAction != -1)
        a->sequence->startAction(a->thenAction);
}

void closing(Action* a) {
    if (a->shuttingDown)
        return;
    // A negative function index is treated like an instant one. A latent call is not finished
    // here; its handler does that when its wait is over.
    const int f = a->topFunction();
    if (f < 0 || Func::getFunc(f)->kind != Func::LATENT)
        finish(a);
    // Reads the action again after finish, so deactivating it must not destroy the object.
    if (a->starting && a->nextAction != -1)
        a->sequence->startAction(a->nextAction);
}

unsigned char* block(void* params) {
    return params ? static_cast<unsigned char*>(params) : Action::stack + Action::actionSp;
}

int paramOffset(int funcId, int i) {
    const Func* f = Func::getFunc(funcId);
    // The space taken by the parameters before i, moved up when parameter i is itself a
    // collection.
    return place(Type::calcStructureSize(f->params, i), f->params[i].collection);
}

int paramIndex(int funcId, const char* name) {
    const Func* f = Func::getFunc(funcId);
    for (int i = 0; i < f->paramCount; ++i)
        if (std::strcmp(f->params[i].name, name) == 0)
            return i;
    return -1;
}

int lateFieldOffset(int funcId, int i, int j) {
    const ParamInfo& p = Func::getFunc(funcId)->params[i];
    // The 4 bytes are the code position that evalLate reads. For a 4-byte parameter at 0 the
    // position is at 4 and field 0 at 8; if that field is an 8-byte handle, field 1 starts at 16.
    int r = paramOffset(funcId, i) + valueSize(p.typeId, p.collection) + 4;
    for (int k = 0; k < p.lateCount; ++k) {
        r = place(r, p.lateParams[k].collection);
        if (k == j)
            return r;
        r += valueSize(p.lateParams[k].typeId, p.lateParams[k].collection);
    }
    return r;
}

void evalLate(Action* a, int funcId, unsigned char* b, int i) {
    const Func* f = Func::getFunc(funcId);
    const ParamInfo& p = f->params[i];
    const int at = paramOffset(funcId, i);
    // A local copy: evaluation may move it, while the position in the block stays as it was, so
    // the same argument can be evaluated again for the next entity.
    int position = get<int32_t>(b, at + valueSize(p.typeId, p.collection));
    // A bare reference to a late field is copied with the parameter's own
    // description; a call needs none.
    const ParamInfo* info = nullptr;
    // position counts bytes while code is indexed by 4-byte words. Two whole words must lie within
    // the code, so position 12 needs a codeSize of at least 20.
    if (position >= 0 && position + 8 <= a->codeSize) {
        const int kind = a->code[position / 4];
        if (kind == Action::PARAMETER || kind == Action::EVENT_DATA) {
            int n = Type::findParamByOffset(f->params, f->paramCount, at);
            info = n >= 0 ? &f->params[n] : &p;
        }
    }
    a->evaluateExpression(&position, b + at, Action::EVALUATE, info);
}

int32_t truncate(float v) {
    // As a float this constant rounds to 2147483648, the first value too large for an int32_t, so
    // each float below it converts.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    // Only a value that is not a number differs from itself.
    return v == v ? int32_t(v) : 0;
}

void bindAll(const Binding* bindings, int count) {
    for (int i = 0; i < count; ++i)
        Func::registerPtr(bindings[i].name, bindings[i].handler);
}

World* world() {
    return Framework::framework ? Framework::framework->world : nullptr;
}

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

Entity* entityAt(const void* value) {
    World* w = world();
    if (!w)
        return nullptr;
    // A handle lies in memory as two 32-bit words, the index and then the id.
    Handle h(get<int32_t>(value, 0), get<int32_t>(value, 4));
    return w->getEntity(h);
}

bool addCopy(VCollection* c, const void* value) {
    const int nesting = c->getNesting();
    Type* t = Type::getType(c->getTypeId());
    if (!t)
        return false;
    // A word goes in directly because add copies it. Other values are copied first, as add would
    // otherwise take over the caller's pointer and free it later.
    if (nesting == 0 && t->isWord)
        return c->add(const_cast<void*>(value));
    void* copy = t->newValue(nesting, nullptr);
    t->assignValue(nesting, copy, value);
    if (c->add(copy))
        return true;
    t->deleteValue(nesting, copy, true);
    return false;
}

} // namespace steps
