#pragma once

#include "foundation/TRecycled.h"

#include <cstdint>

class File;

// One typed script variable: a local of a sequence or a global of the match.
// Compiled actions refer to it by id, unique within its list. It owns its
// value, made by its type at the variable's collection level.
class Variable : public TRecycled<Variable> {
public:
    enum { NAME_SIZE = 52 };

    explicit Variable(int id = -1) : id(id) {}
    // A variable of that type and level with a fresh value; the name is cut
    // to 51 characters.
    Variable(int id, const char* name, int typeId, int collection);
    virtual ~Variable();

    static const char* getClassName() { return "Sequence.Variable"; }

    int getId() const { return id; }
    const char* getName() const { return name; }
    int getTypeId() const { return typeId; }
    int getCollection() const { return collection; }
    void* getValue() const { return value; }
    // Takes the value of another variable of the same type and level
    // through its script type; false (and nothing changed) otherwise.
    virtual bool assignValue(const Variable& other);

    // Reads the line "type level id name" after a "v:" line, then the
    // value; null at the end of the file or on a line naming an
    // unknown type, a bad level or fewer than four fields (reported).
    static Variable* load(File* file);
    // "v:", "type level id name" and the value one tab in.
    void save(File* file) const;

private:
    // Two variables never share a value.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    // What a tick reads first; the name last.
    void* value = nullptr;
    int32_t id;
    int32_t typeId = -1;
    int32_t collection = 0;
    // A value this small is made here rather than in a block of its own.
    enum { INLINE_SIZE = 16 };
    alignas(16) unsigned char inlineValue[INLINE_SIZE];
    char name[NAME_SIZE] = {};
};
