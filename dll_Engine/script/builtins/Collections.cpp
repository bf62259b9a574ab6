// The collection expressions: building, filtering, comparing and measuring
// script collections, most of them sets of entity handles. Results are
// written into the empty collection the interpreter made for them; every
// handle they hold is a copy of their own.
#include "script/builtins/Builtins.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/builtins/GroupConversion.h"

#include "foundation/Handle.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/World.h"

using steps::get;
using steps::put;

namespace {

// Ids of the functions whose handlers need an offset beyond parameter 0 or a late field.
// bindCollections fills them, indexed by the enum below, and the handlers read them at each call.
int funcIds[8];
enum { CONTAINS, EQUAL, FLOAT_ATTRIBUTES, CHOOSE, CHOOSE_FROM, BELONGS, ADDED, REMOVED };

// The block contains the collection objects themselves, not pointers to them. An offset other than
// 0 must come from paramOffset, which accounts for their alignment.
VCollection* collectionAt(void* p, int offset) {
    return reinterpret_cast<VCollection*>(static_cast<char*>(p) + offset);
}

void putBool(void* r, bool v) {
    // A script truth value is a 32-bit word, 1 or 0; late conditions are read back in the same
    // form.
    put<int32_t>(r, v ? 1 : 0);
}

// False for a handle whose entity the world does not find, and also when there is no world.
bool handleNamesEntity(const void* value) {
    return steps::entityAt(value) != nullptr;
}

// Every element of b equals some element of a.
bool collectionIncludes(Action* action, int funcId, const VCollection* a, const VCollection* b) {
    Type* ta = Type::getType(a->getTypeId());
    Type* tb = Type::getType(b->getTypeId());
    // One element type must inherit from the other, in either direction, and the nesting must
    // agree. This is checked before any element, so even an empty b of an unrelated type is
    // reported.
    if (!ta || !tb || a->getNesting() != b->getNesting() ||
        !(ta->inheritsFrom(tb->id) || tb->inheritsFrom(ta->id))) {
        action->reportError(funcId, Func::TYPE_MISMATCH);
        return false;
    }
    // How often a value occurs does not count: [1, 2] includes [2, 2].
    for (int j = 0; j < b->getSize(); ++j) {
        bool found = false;
        for (int i = 0; i < a->getSize() && !found; ++i)
            found = ta->valueEqual(a->getNesting(), a->element(i), b->element(j));
        if (!found)
            return false;
    }
    return true;
}

void groupFromEntity(Action*, void* r, void* p) {
    // The entity is parameter 0, at the start of the block, so p is already the address of its
    // handle.
    steps::addCopy(static_cast<VCollection*>(r), p);
}

void collectionContainsCollection(Action* a, void* r, void* p) {
    const int second = steps::paramOffset(funcIds[CONTAINS], 1);
    // Asks whether the first collection contains the second; swapping the two changes the answer.
    putBool(r, collectionIncludes(a, funcIds[CONTAINS], collectionAt(p, 0), collectionAt(p, second)));
}

void collectionEqual(Action* a, void* r, void* p) {
    const VCollection* c1 = collectionAt(p, 0);
    const VCollection* c2 = collectionAt(p, steps::paramOffset(funcIds[EQUAL], 1));
    // Different sizes settle the answer before the types are looked at, so that case reports no
    // mismatch. Inclusion is then tested both ways, because [1, 2] includes [1, 1] but not the
    // reverse.
    putBool(r, c1->getSize() == c2->getSize() && collectionIncludes(a, funcIds[EQUAL], c1, c2) &&
                   collectionIncludes(a, funcIds[EQUAL], c2, c1));
}

void randomEntityFromCollection(Action*, void* r, void* p) {
    const VCollection* c = collectionAt(p, 0);
    // Remains the result when the collection is empty.
    Handle h = Handle::dummy();
    if (c->getSize() > 0)
        h = *static_cast<const Handle*>(c->element(0));
    // Written as index and then id, the layout that entityAt reads.
    put<int32_t>(r, h.getIndex());
    put<int32_t>(static_cast<char*>(r) + 4, h.getId());
}

void collectionSize(Action*, void* r, void* p) {
    put<int32_t>(r, collectionAt(p, 0)->getSize());
}

void isCollectionEmpty(Action*, void* r, void* p) {
    putBool(r, collectionAt(p, 0)->getSize() == 0);
}

void isCollectionNonempty(Action*, void* r, void* p) {
    putBool(r, collectionAt(p, 0)->getSize() > 0);
}

float floatAt(const VCollection* c, int i) {
    // element gives an address whether the float sits in the slot or in a value of its own, so the
    // same read serves both.
    return get<float>(c->element(i), 0);
}

float floatSum(const VCollection* c) {
    float s = 0.0f;
    for (int i = 0; i < c->getSize(); ++i)
        s += floatAt(c, i);
    return s;
}

void collectionSum(Action*, void* r, void* p) {
    put<float>(r, floatSum(collectionAt(p, 0)));
}

void extreme(void* r, void* p, bool greatest) {
    const VCollection* c = collectionAt(p, 0);
    // Starts from the first element rather than 0, so the maximum of [-5, -2] is -2. An empty
    // collection gives 0.
    float best = c->getSize() > 0 ? floatAt(c, 0) : 0.0f;
    for (int i = 1; i < c->getSize(); ++i) {
        const float v = floatAt(c, i);
        if (greatest ? v > best : v < best)
            best = v;
    }
    put<float>(r, best);
}

void collectionMaximum(Action*, void* r, void* p) {
    extreme(r, p, true);
}

void collectionMinimum(Action*, void* r, void* p) {
    extreme(r, p, false);
}

void collectionAverage(Action*, void* r, void* p) {
    const VCollection* c = collectionAt(p, 0);
    // The test for empty avoids dividing zero by zero. For [1, 2, 6] the result is 9 / 3 = 3.
    put<float>(r, c->getSize() == 0 ? 0.0f : floatSum(c) / float(c->getSize()));
}

// For each handle of the collection (parameter 0) that names an entity:
// hands it to late parameter 1 as its entity, evaluates it, and adds what
// pick gives (a value's address, or null for nothing) to the result.
template <class Pick> void throughLate(Action* a, int f, void* r, void* p, Pick pick) {
    unsigned char* b = static_cast<unsigned char*>(p);
    const VCollection* c = collectionAt(p, 0);
    const int at = steps::paramOffset(f, 1);
    // The place of the late parameter's first field, where its expression looks for the current
    // entity.
    unsigned char* entity = b + steps::lateFieldOffset(f, 1, 0);
    for (int i = 0; i < c->getSize(); ++i) {
        const void* h = c->element(i);
        // Handles without an entity are skipped before evaluation, so the expression never runs
        // for them.
        if (!handleNamesEntity(h))
            continue;
        // The order is fixed: the handle must be in the block before evalLate runs, and pick may
        // read the slot only afterwards.
        std::memcpy(entity, h, sizeof(Handle));
        steps::evalLate(a, f, b, 1);
        if (const void* value = pick(b + at, h))
            steps::addCopy(static_cast<VCollection*>(r), value);
    }
}

void floatAttributesFromGroup(Action* a, void* r, void* p) {
    // attrib is the address of the slot just evaluated, so each entity found offers one value to
    // the result.
    throughLate(a, funcIds[FLOAT_ATTRIBUTES], r, p, [](const void* attrib, const void*) { return attrib; });
}

void entityBelongsToCollection(Action*, void* r, void* p) {
    // Parameter 0 is the entity, so p serves as the value to look for. Whether that entity still
    // exists is not asked.
    putBool(r,
            collectionAt(p, steps::paramOffset(funcIds[BELONGS], 1))->contains(static_cast<const void*>(p)));
}

void lastSpawnedSet(Action*, void* r, void*) {
    // Without a world the result stays the empty collection it was.
    if (World* w = steps::world())
        convertGroupToEntityCollection(static_cast<VCollection*>(r), w->getLastSpawnedGroup());
}

void chooseEntities(Action* a, void* r, void* p) {
    World* w = steps::world();
    if (!w)
        return;
    const int f = funcIds[CHOOSE];
    unsigned char* b = static_cast<unsigned char*>(p);
    // The condition is parameter 0 here, since the candidates come from the world and not from an
    // argument.
    unsigned char* entity = b + steps::lateFieldOffset(f, 0, 0);
    // No free iterator: nothing is chosen.
    const int it = w->openIterator(nullptr);
    if (it < 0)
        return;
    while (Entity* e = w->nextEntity(it)) {
        const Handle h = e->getHandle();
        // Puts the candidate into the late field, as throughLate does, so that the condition is
        // evaluated for this entity.
        put<int32_t>(entity, h.getIndex());
        put<int32_t>(entity + 4, h.getId());
        steps::evalLate(a, f, b, 0);
        // evalLate has left the condition's truth value at the start of the block, where parameter
        // 0 lies.
        if (get<int32_t>(b, 0))
            steps::addCopy(static_cast<VCollection*>(r), &h);
    }
    // The loop has no early exit, so an iterator that was opened is handed back. Keep it that way
    // when changing the loop.
    w->closeIterator(it);
}

void existingEntitiesFromCollection(Action*, void* r, void* p) {
    const VCollection* c = collectionAt(p, 0);
    // Keeps the order of the handles that still name an entity; the argument itself is not
    // changed.
    for (int i = 0; i < c->getSize(); ++i)
        if (handleNamesEntity(c->element(i)))
            steps::addCopy(static_cast<VCollection*>(r), c->element(i));
}

void chooseEntitiesFromCollection(Action* a, void* r, void* p) {
    throughLate(a, funcIds[CHOOSE_FROM], r, p, [](const void* condition, const void* h) {
        // Gives back the entity's own handle when the condition holds, and null, which throughLate
        // takes as nothing to add, when it does not.
        return get<int32_t>(condition, 0) ? h : nullptr;
    });
}

void collectionWithAddedEntity(Action*, void* r, void* p) {
    VCollection* out = static_cast<VCollection*>(r);
    // Copies the argument first, so the script's own collection stays as it is. If an entity set
    // already holds the entity, addCopy adds nothing and the result equals the argument.
    out->set(collectionAt(p, 0));
    steps::addCopy(out, static_cast<char*>(p) + steps::paramOffset(funcIds[ADDED], 1));
}

void collectionWithRemovedEntity(Action*, void* r, void* p) {
    VCollection* out = static_cast<VCollection*>(r);
    out->set(collectionAt(p, 0));
    // The 4 skips the handle's index to reach its id, which is what removeFirstEntity compares. If
    // no element has that id, the result is a plain copy.
    out->removeFirstEntity(get<int32_t>(p, steps::paramOffset(funcIds[REMOVED], 1) + 4));
}

// The names are the link to the function table and must match it. A new handler that reads more
// than parameter 0 also needs an entry in funcIds.
const steps::Binding BINDINGS[] = {
    {"GroupFromEntity", groupFromEntity},
    {"CollectionContainsCollection", collectionContainsCollection},
    {"CollectionEqual", collectionEqual},
    {"RandomEntityFromCollection", randomEntityFromCollection},
    {"CollectionSize", collectionSize},
    {"IsCollectionEmpty", isCollectionEmpty},
    {"IsCollectionNonempty", isCollectionNonempty},
    {"CollectionSum", collectionSum},
    {"CollectionMaximum", collectionMaximum},
    {"CollectionMinimum", collectionMinimum},
    {"CollectionAverage", collectionAverage},
    {"FloatAttributesFromGroup", floatAttributesFromGroup},
    {"EntityBelongsToCollection", entityBelongsToCollection},
    {"LastSpawnedSet", lastSpawnedSet},
    {"ChooseEntities", chooseEntities},
    {"ExistingEntitiesFromCollection", existingEntitiesFromCollection},
    {"ChooseEntitiesFromCollection", chooseEntitiesFromCollection},
    {"CollectionWithAddedEntity", collectionWithAddedEntity},
    {"CollectionWithRemovedEntity", collectionWithRemovedEntity},
};

} // namespace

// The elements are read as handles, so the collection must be a flat one of entities. The group is
// not emptied first: the members are added to those it already has.
void convertEntityCollectionToGroup(Group* group, const VCollection* collection) {
    for (int i = 0; i < collection->getSize(); ++i)
        group->add(*static_cast<const Handle*>(collection->element(i)));
}

void convertGroupToEntityCollection(VCollection* collection, Group* group) {
    for (int i = 0; i < group->getSize(); ++i) {
        // The local copy gives addCopy an address to read from. As in the other direction, the
        // target is not cleared beforehand.
        const Handle h = group->getMember(i);
        steps::addCopy(collection, &h);
    }
}

void bindCollections() {
    // Only functions that need their parameter layout are looked up; the remaining handlers read
    // parameter 0 at offset 0 or no parameter. The names must be the ones used in BINDINGS, or a
    // handler would compute its offsets from another function.
    funcIds[CONTAINS] = Func::getFuncId("CollectionContainsCollection");
    funcIds[EQUAL] = Func::getFuncId("CollectionEqual");
    funcIds[FLOAT_ATTRIBUTES] = Func::getFuncId("FloatAttributesFromGroup");
    funcIds[CHOOSE] = Func::getFuncId("ChooseEntities");
    funcIds[CHOOSE_FROM] = Func::getFuncId("ChooseEntitiesFromCollection");
    funcIds[BELONGS] = Func::getFuncId("EntityBelongsToCollection");
    funcIds[ADDED] = Func::getFuncId("CollectionWithAddedEntity");
    funcIds[REMOVED] = Func::getFuncId("CollectionWithRemovedEntity");
    steps::bindAll(BINDINGS, int(sizeof BINDINGS / sizeof BINDINGS[0]));
}
