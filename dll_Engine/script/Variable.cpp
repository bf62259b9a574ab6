/*
 * Creates, copies, loads and saves single script variables, leaving all work on the value itself
 * to its script type. The value is made in the constructor, either inside the object or in a block
 * of its own, and the destructor frees it to match. load and save are counterparts: save writes a
 * "v:" line, a line of four fields and the value, while load starts at the line of fields, after
 * its caller has consumed "v:".
 */
#include "script/Variable.h"

#include "foundation/File.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "script/SeparatedTokens.h"
#include "script/Type.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// An unknown type leaves value null, which the destructor and assignValue check for.
Variable::Variable(int id, const char* variableName, int typeId, int collection)
    : id(id), typeId(typeId), collection(collection) {
    std::snprintf(name, sizeof name, "%s", variableName ? variableName : "");
    if (Type* t = Type::getType(typeId)) {
        // A 12-byte value is built in inlineValue; a 20-byte one passes null, so that the type
        // allocates the block.
        const int size = t->getSize(collection);
        value = t->newValue(collection, size > 0 && size <= INLINE_SIZE ? inlineValue : nullptr);
    }
}

Variable::~Variable() {
    if (Type* t = Type::getType(typeId))
        if (value)
            t->deleteValue(collection, value, value != inlineValue);
}

bool Variable::assignValue(const Variable& other) {
    Type* t = Type::getType(typeId);
    // Type id and level must match exactly; a related type is refused too.
    if (!t || !value || !other.value || other.typeId != typeId || other.collection != collection)
        return false;
    t->assignValue(collection, value, other.value);
    return true;
}

namespace {

// Puts the place before the reason, as in "name(12): why", with the line the file has reached.
void refuse(File* file, const std::string& why) {
    std::string text =
        std::string(file->getName()) + "(" + std::to_string(file->getLineNumber()) + "): " + why;
    ISystem::showMsgBox(text.c_str(), "ERROR", MB_OK);
}

} // namespace

Variable* Variable::load(File* file) {
    const char* line = file ? file->getLine() : nullptr;
    if (!line)
        return nullptr;
    SeparatedTokens tokens(line, File::LINE_SIZE);
    // A carriage return is no name: the line it would be saved on ends there.
    const char* separators = "; \t\r\n";
    // For a type named Int, "Int 0 7 speed" gives level 0, id 7 and the name speed. A semicolon
    // separates as well as a blank does, and anything after the fourth field is ignored.
    std::string fields[4];
    for (std::string& field : fields) {
        const char* t = tokens.next(separators);
        if (!t) {
            refuse(file, "a variable needs a type, a level, an id and a name");
            return nullptr;
        }
        field = t;
    }
    int type = Type::getTypeId(fields[0].c_str());
    if (type < 0) {
        refuse(file, "unknown variable type \"" + fields[0] + "\"");
        return nullptr;
    }
    int level = int(std::strtol(fields[1].c_str(), nullptr, 10));
    // Checked before the variable is made, as the level decides what kind of value the constructor
    // builds.
    if (level < 0 || level > Type::MAX_NESTING) {
        refuse(file, "bad collection level " + fields[1] + " of variable " + fields[3]);
        return nullptr;
    }
    Variable* v =
        new Variable(int(std::strtol(fields[2].c_str(), nullptr, 10)), fields[3].c_str(), type, level);
    // A value that does not read keeps its initial one.
    Type::getType(type)->loadValue(level, v->value, file);
    return v;
}

void Variable::save(File* file) const {
    Type* t = Type::getType(typeId);
    if (!t)
        return;
    file->putLine("v:");
    // The order of the fields must stay the one load reads.
    file->printf("%s %d %d %s\n", t->name, collection, id, name);
    if (value) {
        t->saveValue(collection, value, file, 1);
        return;
    }
    // Without a value of its own the variable writes a fresh one, so that load still finds a value
    // after the line of fields.
    void* fresh = t->newValue(collection, nullptr);
    t->saveValue(collection, fresh, file, 1);
    t->deleteValue(collection, fresh, true);
}
