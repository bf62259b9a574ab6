#pragma once

#include "foundation/Property.h"

// Base of a class that shows its members to the run-time debugger: the class
// registers one Property per member, up to MAX_PROPERTIES. A copy shares the
// original's properties (it does not own them).
class PropertySet {
public:
    static constexpr int MAX_PROPERTIES = 20;

    PropertySet();
    PropertySet(const PropertySet& other);
    PropertySet& operator=(const PropertySet& other);
    virtual ~PropertySet();

    // Appends a property; beyond MAX_PROPERTIES nothing is added.
    void registerProperty(const char* name, void* data, Property::Type type, int arrayLength = 1,
                          Property::PrintFunction print = nullptr, int size = 0);
    // The properties in registration order and their count.
    virtual Property** getProperties(int& count);
    // Deletes every owned property, last first.
    void emptyPropertySet();

private:
    Property* properties[MAX_PROPERTIES];
    int count;
    bool owner;
};
