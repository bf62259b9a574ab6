// Least bodies of the script entry points the game flow calls.
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include <cstdio>

bool Type::init() {
    return true;
}
bool Type::initEnumerations(bool, int, const int*) {
    return true;
}
void Type::clearExternTables() {}
void Func::init() {}
void Event::init() {}

VariableList::~VariableList() {
    for (Variable* v : vars)
        delete v;
}

bool VariableList::save(const char* path) const {
    FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool VariableList::load(const char* path) {
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool Sequence::loadGlobalVariables(const char* path) {
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f)
        return false;
    std::fclose(f);
    return true;
}
