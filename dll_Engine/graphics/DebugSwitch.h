#pragma once

struct CfgVar;

// A debug switch of the configuration: the variable is looked up once, on
// first use, and its current value read at every use. A switch the
// configuration does not hold reads as its default.
class DebugSwitch {
public:
    DebugSwitch(const char* name, bool byDefault) : name(name), byDefault(byDefault) {}
    bool on();

private:
    const char* name;
    bool byDefault;
    bool looked = false;
    CfgVar* var = nullptr;
};
