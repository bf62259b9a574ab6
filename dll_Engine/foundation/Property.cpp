/*
 * Turns one member of an object into text and back, knowing only its address, a type tag and an
 * array length. The constructor settles the element size, getElement steps through the array with
 * it, and toString and edit switch on the type after the same checks of address and index. The
 * member itself is read and written, with no copy in between, so it must outlive its Property.
 */
#include "foundation/Property.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Indexed by Type, as are the two tables below: a new type needs an entry at the same place in all
// three.
const char* const Property::typeName[TYPE_COUNT] = {"int",        "long", "float",  "double", "pointer",
                                                    "ps pointer", "ps",   "string", "string", "object"};
const int Property::typeSize[TYPE_COUNT] = {(int)sizeof(int),
                                            (int)sizeof(long),
                                            (int)sizeof(float),
                                            (int)sizeof(double),
                                            (int)sizeof(void*),
                                            (int)sizeof(void*),
                                            0,
                                            0,
                                            (int)sizeof(char*),
                                            0};
// Pointers are printed as unsigned long in hexadecimal (they do not fit "%x" here).
const char* const Property::typeFormat[TYPE_COUNT] = {"%d ",  "%ld ",  "%.3f ", "%.3lf ", "%lx ",
                                                      "%lx ", nullptr, nullptr, nullptr,  nullptr};

Property::Property(const char* name, void* data, Type type, int arrayLength, PrintFunction print, int size)
    : data(data), type(type), arrayLength(arrayLength < 1 ? 1 : arrayLength), print(print), size(size) {
    // strncpy writes no final zero when it cuts, so the next line sets one; names keep at most 31
    // characters.
    std::strncpy(this->name, name ? name : "", sizeof this->name - 1);
    this->name[sizeof this->name - 1] = 0;
    // A size from the table overrides the caller's; the caller's stays for property sets,
    // character arrays and opaque members.
    if (type >= 0 && type < TYPE_COUNT && typeSize[type] > 0)
        this->size = typeSize[type];
}

const char* Property::getTypeName() const {
    return type >= 0 && type < TYPE_COUNT ? typeName[type] : "";
}

void* Property::getElement(int index) const {
    // Counts in bytes: with size 4, index 3 lies 12 bytes after data. The index is not checked
    // here; toString and edit do that first.
    return (char*)data + (long)index * size;
}

char* Property::toString(char* out, int outSize, int index) const {
    if (!out || outSize <= 0)
        return out;
    // Emptied first, so a bad index, a null address or a type without a text form gives "".
    out[0] = 0;
    if (!data || index < 0 || index >= arrayLength)
        return out;
    const void* element = getElement(index);
    // A print function takes precedence over the type, and is the way to show property sets and
    // opaque members.
    if (print) {
        print(out, outSize, element);
        // Ends the text even if the print function filled the whole buffer.
        out[outSize - 1] = 0;
        return out;
    }
    switch (type) {
    case INT:
        std::snprintf(out, outSize, typeFormat[type], *(const int*)element);
        break;
    case LONG:
        std::snprintf(out, outSize, typeFormat[type], *(const long*)element);
        break;
    case FLOAT:
        std::snprintf(out, outSize, typeFormat[type], (double)*(const float*)element);
        break;
    case DOUBLE:
        std::snprintf(out, outSize, typeFormat[type], *(const double*)element);
        break;
    case POINTER:
    case PS_POINTER:
        std::snprintf(out, outSize, typeFormat[type], (unsigned long)(uintptr_t) * (void* const*)element);
        break;
    case STRING: {
        // the character array itself, never beyond its size
        int n = (int)strnlen((const char*)data, size > 0 ? size : 0);
        // The precision keeps snprintf from reading past the array when it holds no final zero.
        std::snprintf(out, outSize, "%.*s", n, (const char*)data);
        break;
    }
    case STRINGS: {
        const char* text = *(const char* const*)element;
        std::snprintf(out, outSize, "%s", text ? text : "");
        break;
    }
    default:
        break;
    }
    return out;
}

// Copies text over str, keeping at most the length str has now.
static void overwrite(char* str, int current, const char* text) {
    // The current length is the only room known to exist: "abcdef" over "xyz" leaves "abc". A
    // shorter text also lowers the limit for the next edit.
    int n = (int)std::strlen(text);
    if (n > current)
        n = current;
    std::memcpy(str, text, n);
    str[n] = 0;
}

bool Property::edit(int index, const char* text) {
    if (!data || !text || index < 0 || index >= arrayLength)
        return false;
    void* element = getElement(index);
    switch (type) {
    // Text that is no number stores 0 and still returns true, here and for the other number types.
    case INT:
        *(int*)element = std::atoi(text);
        return true;
    case LONG:
        *(long*)element = std::atol(text);
        return true;
    case FLOAT:
        *(float*)element = (float)std::atof(text);
        return true;
    case DOUBLE:
        *(double*)element = std::atof(text);
        return true;
    case POINTER:
    case PS_POINTER:
        *(void**)element = (void*)(uintptr_t)std::strtoul(text, nullptr, 16);
        return true;
    case STRING: {
        char* str = (char*)data;
        // One place is kept for the final zero: a full array of 8 characters takes at most 7.
        overwrite(str, (int)strnlen(str, size > 0 ? size - 1 : 0), text);
        return true;
    }
    case STRINGS: {
        char* str = *(char**)element;
        if (!str)
            return false;
        // Writes into the characters pointed to and leaves the pointer alone, so they must be in
        // writable memory.
        overwrite(str, (int)std::strlen(str), text);
        return true;
    }
    default:
        return false;
    }
}
