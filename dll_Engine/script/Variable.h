#pragma once

// A script variable. Least form: its id and the assignment the engine state
// uses when it loads a save.
class Variable {
public:
    explicit Variable(int i = -1) : id(i) {}
    virtual ~Variable() = default;
    int getId() const { return id; }
    // Takes the value of another variable through its script type.
    virtual bool assignValue(const Variable&) { return true; }

private:
    int id;
};
