#pragma once

// One member that an object shows to the run-time debugger: its name, the
// address of its first element, its type and its array length. Properties
// are registered by a class that derives from PropertySet.
class Property {
public:
    enum Type {
        INT = 0,        // int
        LONG = 1,       // long
        FLOAT = 2,      // float
        DOUBLE = 3,     // double
        POINTER = 4,    // any pointer, shown in hexadecimal
        PS_POINTER = 5, // array of pointers to property sets
        PS = 6,         // array of property sets held in place, elements of the given size
        STRING = 7,     // character array of the given size
        STRINGS = 8,    // array of pointers to character strings
        OBJECT = 9,     // opaque member
        TYPE_COUNT = 10
    };

    // Writes the text of one element (at element) into out of size characters.
    typedef void (*PrintFunction)(char* out, int size, const void* element);

    static const char* const typeName[TYPE_COUNT];
    // Element sizes (this platform's sizes); 0 where the registering class gives it.
    static const int typeSize[TYPE_COUNT];
    // Value formats of types 0 to 5; null where there is none.
    static const char* const typeFormat[TYPE_COUNT];

    // size is used where the table has none (property sets, strings, opaque members).
    Property(const char* name, void* data, Type type, int arrayLength, PrintFunction print, int size);

    const char* getName() const { return name; }
    Type getType() const { return type; }
    const char* getTypeName() const;
    void* getData() const { return data; }
    int getArrayLength() const { return arrayLength; }
    int getSize() const { return size; }
    // Address of element index.
    void* getElement(int index) const;

    // Text of element index, with the format's trailing blank; out holds size characters.
    char* toString(char* out, int outSize, int index) const;
    // Writes element index from text; strings keep at most their current length.
    // False for property sets and opaque members.
    bool edit(int index, const char* text);

private:
    char name[32];
    void* data;
    Type type;
    int arrayLength;
    PrintFunction print;
    int size;
};
