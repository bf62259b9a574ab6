#pragma once

// Scope guard of the log: writes "name() {" on entry and "}" on exit, and
// indents everything logged in between by one level.
class LogHelper {
public:
    explicit LogHelper(const char* name);
    ~LogHelper();
    LogHelper(const LogHelper&) = delete;
    LogHelper& operator=(const LogHelper&) = delete;

private:
    char name[100];
};
