#pragma once

#include <vector>

class Variable;

// A list of script variables. Least form: the file operations of the global
// variables; the script subsystem fills in the entries.
class VariableList {
public:
    VariableList() = default;
    virtual ~VariableList();
    // Writes the variables as text into the file at path.
    bool save(const char* path) const;
    // Reads variables from the file at path.
    bool load(const char* path);
    int size() const { return static_cast<int>(vars.size()); }
    Variable* get(int i) const { return i >= 0 && i < size() ? vars[i] : nullptr; }

private:
    VariableList(const VariableList&) = delete;
    VariableList& operator=(const VariableList&) = delete;
    std::vector<Variable*> vars;
};
