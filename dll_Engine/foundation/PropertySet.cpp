/*
 * Keeps an ordered table of Property pointers and a flag that tells whether this set must delete
 * them. Copying shares the pointers and clears the flag, so a sharing copy must not be used after
 * the original has deleted its properties. Registering on such a copy first clones them; the
 * clones still refer to the original object's members.
 */
#include "foundation/PropertySet.h"

PropertySet::PropertySet() : count(0), owner(true) {}

PropertySet::PropertySet(const PropertySet& other) : count(other.count), owner(false) {
    for (int i = 0; i < count; ++i)
        properties[i] = other.properties[i];
}

PropertySet& PropertySet::operator=(const PropertySet& other) {
    // Assigning a set to itself would otherwise delete the properties it is about to copy.
    if (this != &other) {
        emptyPropertySet();
        count = other.count;
        // Must follow emptyPropertySet, which sets the flag to true.
        owner = false;
        for (int i = 0; i < count; ++i)
            properties[i] = other.properties[i];
    }
    return *this;
}

PropertySet::~PropertySet() {
    emptyPropertySet();
}

void PropertySet::registerProperty(const char* name, void* data, Property::Type type, int arrayLength,
                                   Property::PrintFunction print, int size) {
    if (count >= MAX_PROPERTIES)
        return;
    if (!owner) { // a copy starts owning once it registers its own
        for (int i = 0; i < count; ++i)
            properties[i] = new Property(*properties[i]);
        owner = true;
    }
    properties[count++] = new Property(name, data, type, arrayLength, print, size);
}

Property** PropertySet::getProperties(int& n) {
    n = count;
    return properties;
}

void PropertySet::emptyPropertySet() {
    while (count > 0) {
        --count;
        if (owner)
            delete properties[count];
    }
    owner = true;
}
