#pragma once

#include "foundation/CfgVar.h"

#include <map>
#include <string>
#include <vector>

class Framework;

// The system's settings: read once at start-up from one text file of
// name/value lines, kept as typed variables in a name-ordered map, looked up
// by every subsystem through get, and written back on request.
//
// Reading: a line whose first character is ';' is a comment; a name and a
// value are separated by '=', blanks or tabs, and anything after the value
// is ignored. A value holding a double quote is a text (between the quotes,
// ending at the first blank), exactly "true" or "false" a bool, one with a
// '.' a float, anything else an int. The first occurrence of a name wins.
// A number past the int's range or a float that is not finite is refused
// with "<file>(<line>): <name> <value> is outside <low>..<high>" (caption
// "Error") and the setting is left out, never wrapped or kept infinite.
// Writing: name, tab and value in the order of the file that was read, with
// "hWindow" written as 0.
class Config {
public:
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // The variable of exactly that name, or null. Valid until removed.
    CfgVar* get(const char* name);
    // Inserts a copy when the name is new; else overwrites the stored variable
    // and sets its flag. The name joins the write-back list once.
    void add(const CfgVar& var, bool flag);
    // Erases the variable; its name stays in the write-back list.
    void remove(const char* name);
    // False when the file cannot be opened for writing.
    bool save(const char* path);
    bool save();

    const char* getPath() const { return path; }
    // The file's line that gave the setting; 0 for one made at run time.
    int getLine(const char* name) const;
    // Moves on whenever any configuration gains, loses or replaces a
    // variable: a caller that keeps what get gave looks it up again then.
    static uint32_t changes() { return changeCount; }

private:
    friend class Framework;
    friend struct ConfigTestAccess;

    // Reads the file; when that fails shows the path and the current folder
    // and ends the process with -1.
    explicit Config(const char* path);
    // A null path reads nothing and succeeds.
    bool init(const char* path);

    static uint32_t changeCount;
    std::map<std::string, CfgVar> vars;
    char path[256];
    std::vector<std::string> order;
    std::map<std::string, int> lines;
};
