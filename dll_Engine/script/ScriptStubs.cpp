// Least bodies of the script entry points the game flow calls.
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include "foundation/File.h"

namespace {

// Through File, so that a world in an archive or spelt in another case is
// found as every other world file is.
bool opens(const char* path, File::Access access) {
    File f;
    return path && f.open(path, access, File::TEXT);
}

} // namespace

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
    return opens(path, File::WRITE);
}

bool VariableList::load(const char* path) {
    return opens(path, File::READ);
}

bool Sequence::loadGlobalVariables(const char* path) {
    return opens(path, File::READ);
}
