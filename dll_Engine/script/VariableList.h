#pragma once

#include <vector>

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

    int size() const { return static_cast<int>(vars.size()); }
    Variable* get(int i) const { return i >= 0 && i < size() ? vars[std::size_t(i)] : nullptr; }

private:
    VariableList(const VariableList&) = delete;
    VariableList& operator=(const VariableList&) = delete;
    std::vector<Variable*> vars;
    int lastId = -1;
};
