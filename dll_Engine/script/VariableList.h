#pragma once

#include <cstdint>

class File;
class Variable;

// The variables of one sequence, or the match's globals ("global.var").
// Kept in the order they were added; it owns them.
class VariableList {
public:
    VariableList() = default;
    virtual ~VariableList();

    // Takes the variable over.
    void add(Variable* variable);
    // Deletes every variable.
    void clear();
    // One more than the largest id the first time (1 for an empty list),
    // then one more each call, without looking at the list again.
    int findFreeId();
    // The first variable with that id, or null.
    Variable* getVariable(int id) const;
    // The id of the first variable so named (ignoring case), or -1.
    int getVariableId(const char* name) const;

    // "variables", each variable, "end".
    void save(File* file) const;
    // Replaces the variables by the file's; false on a variable that does
    // not read (the ones read before it stay).
    bool load(File* file);
    // The same through a file at path; false when it does not open.
    bool save(const char* path) const;
    bool load(const char* path);

    int size() const { return count; }
    Variable* get(int i) const { return i >= 0 && i < count ? vars[i] : nullptr; }

private:
    // A script's lists are short: the first few entries live in the list
    // itself, so a tick reading them touches one block less.
    enum { FEW = 4 };

    VariableList(const VariableList&) = delete;
    VariableList& operator=(const VariableList&) = delete;
    void push(Variable* variable);
    Variable* const* begin() const { return vars; }
    Variable* const* end() const { return vars + count; }

    Variable** vars = few;
    int32_t count = 0;
    int32_t capacity = FEW;
    int lastId = -1;
    Variable* few[FEW] = {};
};
