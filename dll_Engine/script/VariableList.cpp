/*
 * Keeps owned variables in an array of pointers, in the order they were added, and finds them by
 * linear search. The array starts as the few entries inside the list and moves to the heap when
 * those are full. save writes a "variables" block closed by "end", and load reads it back, passing
 * each "v:" entry to Variable::load. The overloads taking a path only open the file and pass it
 * on.
 */
#include "script/VariableList.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "script/SeparatedTokens.h"
#include "script/Variable.h"

#include <algorithm>

VariableList::~VariableList() {
    // Comes first, because clear still walks the array that is released next. The built-in entries
    // are part of the list and must not be deleted.
    clear();
    if (vars != few)
        delete[] vars;
}

void VariableList::push(Variable* variable) {
    if (count == capacity) {
        // Doubles when full: the fifth variable moves the list from 4 entries to 8, the ninth to
        // 16. Only the pointers move, so a Variable* held elsewhere stays valid.
        Variable** grown = new Variable*[std::size_t(capacity) * 2];
        std::copy(vars, vars + count, grown);
        if (vars != few)
            delete[] vars;
        vars = grown;
        capacity *= 2;
    }
    vars[count++] = variable;
}

void VariableList::add(Variable* variable) {
    // Null is dropped because the loops over the list dereference every entry.
    if (variable)
        push(variable);
}

void VariableList::clear() {
    for (Variable* v : *this)
        delete v;
    // The array keeps its capacity, and lastId is not reset, so findFreeId goes on counting from
    // its last id.
    count = 0;
}

int VariableList::findFreeId() {
    // -1 means no id has been asked for yet. With ids 3 and 7 in the list the first call gives 8
    // and the next 9, whatever was added in between.
    if (lastId == -1) {
        int largest = 0;
        for (const Variable* v : *this)
            if (v->getId() > largest)
                largest = v->getId();
        lastId = largest + 1;
    } else {
        ++lastId;
    }
    return lastId;
}

Variable* VariableList::getVariable(int id) const {
    for (Variable* v : *this)
        if (v->getId() == id)
            return v;
    return nullptr;
}

int VariableList::getVariableId(const char* name) const {
    for (const Variable* v : *this)
        if (LineTokens::sameNoCase(v->getName(), name))
            return v->getId();
    return -1;
}

void VariableList::save(File* file) const {
    file->putLine("variables");
    file->putLine("");
    for (const Variable* v : *this)
        v->save(file);
    file->putLine("end");
    file->putLine("");
}

bool VariableList::load(File* file) {
    clear();
    while (const char* line = file->getLine()) {
        SeparatedTokens tokens(line, File::LINE_SIZE);
        // The colon is a separator, so "v:" yields "v". Blank lines and the "variables" heading
        // match neither word and are skipped.
        const char* first = tokens.next(": \t\n");
        if (!first)
            continue;
        if (LineTokens::sameNoCase(first, "end"))
            break;
        if (!LineTokens::sameNoCase(first, "v"))
            continue;
        // Reads the line of fields and the value from the same file, so the loop goes on behind
        // them. Reaching the end of the file without "end" also counts as success.
        Variable* v = Variable::load(file);
        if (!v)
            return false;
        push(v);
    }
    return true;
}

bool VariableList::save(const char* path) const {
    File file;
    if (!path || !file.open(path, File::WRITE, File::TEXT))
        return false;
    save(&file);
    return true;
}

bool VariableList::load(const char* path) {
    File file;
    // A file that does not open leaves the list untouched, as clearing happens in the other
    // overload.
    if (!path || !file.open(path, File::READ, File::TEXT))
        return false;
    return load(&file);
}
