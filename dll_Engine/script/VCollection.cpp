/*
 * Keeps each element in a 64-bit slot: a word value directly, other values as a pointer the
 * collection owns. typeOf, wordElements and element() decide how a slot is read, so the other
 * methods work on element addresses and leave comparing, copying, loading and printing to the
 * script type. Values come in through add(void*), which takes ownership, and go out through
 * removeAt and clear, which free them. Bulk copying and load build on these two ends.
 */
#include "script/VCollection.h"

#include "foundation/File.h"
#include "foundation/Handle.h"
#include "script/Type.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

Type* typeOf(int id) {
    return Type::getType(id);
}

// Decides in the constructor whether duplicates are refused. Only a flat collection of entities
// counts: a collection of entity collections has nesting 1 and so allows duplicates.
bool entitySet(int typeId, int nesting) {
    Type* t = typeOf(typeId);
    return nesting == 0 && t && t->inheritsFrom(Type::ENTITY);
}

} // namespace

VCollection::VCollection(int typeId, int nesting)
    : TRecycled<VCollection, Collection<int64_t>>(!entitySet(typeId, nesting)), typeId(typeId),
      nesting(nesting) {}

// Takes over only the layout and starts empty, since copied slots would give two collections the
// same owned pointers. Duplicates are allowed here even for entities.
VCollection::VCollection(const VCollection& other)
    : TRecycled<VCollection, Collection<int64_t>>(true), typeId(other.typeId), nesting(other.nesting) {}

VCollection::~VCollection() {
    // The values must be freed here, while the type and nesting that tell how to free them still
    // exist.
    clear();
}

bool VCollection::sameLayout(const VCollection* other) const {
    Type* a = typeOf(typeId);
    Type* b = typeOf(other->typeId);
    // Type ids may differ as long as size and word-ness agree, so a collection of one entity type
    // can be added to one of another whose values have the same size.
    return a && b && nesting == other->nesting && a->size == b->size && a->isWord == b->isWord;
}

bool VCollection::wordElements() const {
    Type* t = typeOf(typeId);
    return nesting == 0 && t && t->isWord;
}

const void* VCollection::element(int i) const {
    const int64_t& slot = items[std::size_t(i)];
    // Readers take a 32-bit word from this address, which finds the value because a little-endian
    // machine stores the slot's low bytes first. The address lies inside items, so do not keep it
    // across an add or a removal.
    if (wordElements())
        return &slot;
    void* p = nullptr;
    std::memcpy(&p, &slot, sizeof p);
    return p;
}

bool VCollection::add(void* value) {
    // Without a type nothing could compare or delete the element.
    if (!value || !typeOf(typeId))
        return false;
    if (!allowDuplicates && contains(static_cast<const void*>(value)))
        return false;
    // Zeroed first, because a pointer narrower than the slot fills only part of it.
    int64_t slot = 0;
    if (wordElements()) {
        int32_t word;
        std::memcpy(&word, value, sizeof word);
        slot = word;
    } else {
        static_assert(sizeof(void*) <= sizeof(int64_t), "a pointer fits a slot");
        std::memcpy(&slot, &value, sizeof value);
    }
    items.push_back(slot);
    return true;
}

void VCollection::add(const VCollection* other) {
    Type* t = typeOf(typeId);
    // Elements of another layout (a String list into an Int list) would be
    // read as what they are not.
    if (!other || !t || !sameLayout(other))
        return;
    // The copy is a different object, so copy.add(other) takes the ordinary path below and the
    // recursion stops after one level.
    if (other == this) {
        // Through a copy, so that adding a collection to itself ends.
        VCollection copy(*this);
        copy.add(other);
        add(&copy);
        return;
    }
    int count = other->getSize();
    for (int i = 0; i < count; ++i) {
        const void* from = other->element(i);
        if (wordElements()) {
            int32_t word;
            std::memcpy(&word, from, sizeof word);
            // The result can be ignored: a refused word leaves nothing to free.
            add(&word);
            continue;
        }
        // Each element gets a value of its own, so both collections can later free theirs. A value
        // that add refuses still belongs to this loop and is deleted here.
        void* value = t->newValue(nesting, nullptr);
        t->assignValue(nesting, value, from);
        if (!add(value))
            t->deleteValue(nesting, value, true);
    }
}

void VCollection::set(const VCollection* other) {
    // Setting a collection to itself must stop here, or clear would destroy the elements about to
    // be copied. With another layout the result is an empty collection, as clear runs before add
    // checks it.
    if (!other || other == this)
        return;
    clear();
    add(other);
}

bool VCollection::contains(const void* value) const {
    Type* t = typeOf(typeId);
    if (!t)
        return false;
    for (int i = 0; i < getSize(); ++i)
        if (t->valueEqual(nesting, element(i), value))
            return true;
    return false;
}

bool VCollection::contains(const VCollection* other) const {
    // An empty other is contained whatever its type; the layout matters only once there are
    // elements to compare.
    if (!other || other->isEmpty())
        return true;
    if (!sameLayout(other))
        return false;
    for (int i = 0; i < other->getSize(); ++i)
        if (!contains(other->element(i)))
            return false;
    return true;
}

bool VCollection::operator==(const VCollection& other) const {
    // Order plays no part: [1, 2] equals [2, 1]. A set needs no size test, since without
    // duplicates containment both ways already implies equal sizes.
    if (allowDuplicates && getSize() != other.getSize())
        return false;
    return contains(&other) && other.contains(this);
}

bool VCollection::removeAt(int i) {
    if (i < 0 || i >= getSize())
        return false;
    Type* t = typeOf(typeId);
    if (!wordElements() && t) {
        // The value is freed before its slot is erased, because the slot holds the only pointer to
        // it. Nested elements are VCollection objects and are deleted as such; flat ones go back
        // to their type.
        void* p = const_cast<void*>(element(i));
        if (nesting > 0)
            delete static_cast<VCollection*>(p);
        else
            t->deleteValue(0, p, true);
    }
    items.erase(items.begin() + i);
    return true;
}

bool VCollection::removeFirstEntity(int32_t id) {
    // Returning straight after removeAt matters, as the later elements have then moved up and i
    // names another one.
    for (int i = 0; i < getSize(); ++i)
        if (static_cast<const Handle*>(element(i))->getId() == id)
            return removeAt(i);
    return false;
}

void VCollection::clear() {
    Type* t = typeOf(typeId);
    if (!wordElements() && t) {
        for (int i = 0; i < getSize(); ++i) {
            void* p = const_cast<void*>(element(i));
            if (nesting > 0)
                delete static_cast<VCollection*>(p);
            else
                t->deleteValue(0, p, true);
        }
    }
    // Dropping the slots comes last, since the loop above reads the owned pointers from them.
    Collection<int64_t>::clear();
}

void VCollection::save(File* file, int indent) const {
    Type* t = typeOf(typeId);
    // A negative indent counts as none. The count is written even when the type is unknown, and
    // then no elements follow.
    std::string line(std::size_t(indent > 0 ? indent : 0), '\t');
    line += std::to_string(getSize());
    file->putLine(line.c_str());
    if (!t)
        return;
    for (int i = 0; i < getSize(); ++i)
        t->saveValue(nesting, element(i), file, indent);
}

bool VCollection::load(File* file) {
    Type* t = typeOf(typeId);
    const char* line = file->getLine();
    if (!line || !t)
        return false;
    // A line that does not start with a number reads as 0 and gives an empty collection.
    long count = std::strtol(line, nullptr, 10);
    // Everything is read into this temporary first. An early return destroys it with the elements
    // read so far and leaves the present contents alone.
    VCollection read(typeId, nesting);
    // A count the file cannot hold ends at the file's end like a short file.
    for (long i = 0; i < count; ++i) {
        if (wordElements()) {
            int32_t word = 0;
            if (!t->loadValue(0, &word, file))
                return false;
            read.add(&word);
            continue;
        }
        void* value = t->newValue(nesting, nullptr);
        if (!t->loadValue(nesting, value, file)) {
            t->deleteValue(nesting, value, true);
            return false;
        }
        // A duplicate in an entity set is dropped without failing the load, so a count of 3 with
        // two equal handles gives 2 elements.
        if (!read.add(value))
            t->deleteValue(nesting, value, true);
    }
    clear();
    // Copies the elements; read frees its own when it goes out of scope.
    add(&read);
    return true;
}

void VCollection::toString(char* text, bool full) const {
    Type* t = typeOf(typeId);
    std::string list;
    // Prints at most three elements: five that print as a, b, c, d, e give "[5]:{ a, b, c... }".
    // The caller's buffer must hold Type::TEXT_SIZE bytes.
    for (int i = 0; i < getSize() && i < 3 && t; ++i) {
        char one[Type::TEXT_SIZE] = {};
        t->toString(nesting, element(i), one, full);
        if (i > 0)
            list += ", ";
        list += one;
    }
    if (getSize() > 3)
        list += "...";
    if (list.size() > 499)
        list.resize(499);
    std::snprintf(text, Type::TEXT_SIZE, "[%d]:{ %s }", getSize(), list.c_str());
}
