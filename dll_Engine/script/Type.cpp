/*
 * Gives script values one set of operations by type and collection level, and lays out whole
 * parameter blocks described by text. The overloads with a level send level 0 to the type's own
 * method and higher levels to VCollection. parseStructure turns text into ParamInfo records, from
 * which the structure methods compute sizes with recordEnd and visit values with walkStructure;
 * the two must place values alike, or a block would be too small for its contents. newStructure or
 * loadStructure has to construct a block's values before another operation uses them, and they are
 * destroyed before the memory is released.
 */
#include "script/Type.h"

#include "foundation/TextCut.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/engineAlloc.h"
#include "script/ExternTable.h"
#include "script/SeparatedTokens.h"
#include "script/VCollection.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

Type* Type::types[Type::COUNT] = {};

void Type::initEnumeration(const char*) {}

void* Type::newPlainValue(void* where) {
    // Without a place given, the value gets memory from engineAlloc, which deletePlainValue gives
    // back through engineFree when release is set.
    if (!where)
        where = engineAlloc(size);
    initValue(where);
    return where;
}

void Type::deletePlainValue(void* value, bool release) {
    if (release)
        engineFree(value);
}

// Collection levels.

void* Type::newValue(int c, void* where) {
    if (c <= 0)
        return newValue(where);
    // One level is used up by this collection and the rest passed on: level 2 builds a collection
    // with level 1 for its elements.
    return new (where) VCollection(id, c - 1);
}

void Type::initValue(int c, void* value) {
    if (c <= 0)
        initValue(value);
    else
        static_cast<VCollection*>(value)->clear();
}

bool Type::loadValue(int c, void* value, File* file) {
    if (c <= 0)
        return loadValue(value, file);
    return static_cast<VCollection*>(value)->load(file);
}

void Type::saveValue(int c, const void* value, File* file, int indent) {
    if (c <= 0)
        saveValue(value, file, indent);
    else
        static_cast<const VCollection*>(value)->save(file, indent);
}

void Type::toString(int c, const void* value, char* text, bool full) {
    if (c <= 0)
        toString(value, text, full);
    else
        static_cast<const VCollection*>(value)->toString(text, full);
}

void Type::deleteValue(int c, void* value, bool release) {
    if (c <= 0) {
        deleteValue(value, release);
        return;
    }
    VCollection* v = static_cast<VCollection*>(value);
    // With release the object and its memory both go; without it only the destructor runs, for a
    // collection that sits inside a larger block.
    if (release)
        delete v;
    else if (v)
        v->~VCollection();
}

void Type::assignValue(int c, void* value, const void* source) {
    if (c <= 0)
        assignValue(value, source);
    else
        static_cast<VCollection*>(value)->set(static_cast<const VCollection*>(source));
}

bool Type::valueEqual(int c, const void* a, const void* b) {
    if (c <= 0)
        return valueEqual(a, b);
    return *static_cast<const VCollection*>(a) == *static_cast<const VCollection*>(b);
}

int Type::getSize(int c) const {
    return c <= 0 ? size : int(sizeof(VCollection));
}

bool Type::inheritsFrom(int typeId) const {
    // The walk is bounded: a parent chain never holds more than every type.
    const Type* t = this;
    for (int steps = 0; t && steps < COUNT; ++steps) {
        // The test comes before the step to the parent, so a type also inherits from itself.
        if (t->id == typeId)
            return true;
        t = getType(t->parentId);
    }
    return false;
}

// Table look-ups.

void Type::shutdown() {
    // The loop variable is a reference to the table slot, so the slot itself becomes null and
    // later look-ups skip it.
    for (Type*& t : types) {
        delete t;
        t = nullptr;
    }
}

int Type::getTypeId(const char* typeName) {
    if (!typeName)
        return -1;
    // Names are compared with case, empty slots are passed over, and the index in the table is the
    // type id.
    for (int i = 0; i < COUNT; ++i)
        if (types[i] && std::strcmp(types[i]->name, typeName) == 0)
            return i;
    return -1;
}

const char* Type::withoutPath(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void Type::removeExtension(char* path) {
    // Cuts in place at the first dot, so "door.old.seq" becomes "door"; the buffer must be
    // writable.
    char* dot = std::strchr(path, '.');
    if (dot)
        *dot = 0;
}

void Type::clearExternTables() {
    for (Type* t : types)
        if (t && t->externTable)
            t->externTable->clear();
}

// Parameter structures.

namespace {

const char* const SEPARATORS = " \n\t,=;()";
// Leaves out ")" so that it stays inside a token, where parseStructure can see the end of a
// sub-parameter list.
const char* const LATE_SEPARATORS = " \n\t,=;(";

int nestingCount(const char* token) {
    return token ? int(std::strtol(token, nullptr, 10)) : 0;
}

// "collection" with its type and nesting tokens, "VCollection", or "V<type>".
void readType(SeparatedTokens& tokens, const char* token, const char* separators, int32_t& typeId,
              int32_t& collection) {
    typeId = -1;
    collection = 0;
    // The first character of a type token is a prefix and is dropped before the look-up.
    // "collection(Vint,2)" gives the id of "int" at level 2, "VCollection" gives id -1 at level 1,
    // and "Vint" gives the id of "int" at level 0. A name not in the table leaves -1.
    if (LineTokens::sameNoCase(token, "collection")) {
        const char* type = tokens.next(separators);
        if (type && type[0])
            typeId = Type::getTypeId(type + 1);
        collection = nestingCount(tokens.next(separators));
    } else if (std::strcmp(token, "VCollection") == 0) {
        collection = 1;
    } else if (token[0]) {
        typeId = Type::getTypeId(token + 1);
    }
}

// Value size of a type id at a collection level; 0 for an unknown type.
int valueSize(int typeId, int c) {
    if (c > 0)
        return int(sizeof(VCollection));
    Type* t = Type::getType(typeId);
    // An unknown type takes no room, so the value after it lands at the same offset.
    return t ? t->size : 0;
}

// A collection object needs its own alignment inside a block; every other
// value packs on 4 bytes or less, so only collections may be preceded by
// padding.
int placeValue(int offset, int c) {
    if (c <= 0)
        return offset;
    const int a = int(alignof(VCollection));
    // Rounds up to the next multiple: with an alignment of 8, offset 4 becomes 8 and offset 8
    // stays.
    return (offset + a - 1) / a * a;
}

// Where a record laid out from offset ends, and where its own value starts.
int recordEnd(const ParamInfo& p, int offset, int* valueAt) {
    offset = placeValue(offset, p.collection);
    if (valueAt)
        *valueAt = offset;
    offset += valueSize(p.typeId, p.collection);
    if (!p.late)
        return offset;
    // A late parameter's value is followed by a 4-byte int and then by its sub-parameters, each
    // placed like an ordinary value.
    offset += 4;
    for (int j = 0; j < p.lateCount && j < ParamInfo::MAX_LATE; ++j)
        offset = placeValue(offset, p.lateParams[j].collection) +
                 valueSize(p.lateParams[j].typeId, p.lateParams[j].collection);
    return offset;
}

// The per-value steps the structure operations share: every value of the
// block in layout order with its type id, level and address, and each late
// int as it is passed.
template <class Value, class LateInt>
void walkStructure(const ParamInfo* info, int n, char* block, Value value, LateInt lateInt) {
    // Offsets come from the records alone and never from the block's contents, so the walk works
    // on raw memory as well as on values being destroyed. A callback that returns false ends the
    // whole walk.
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        const ParamInfo& p = info[i];
        offset = placeValue(offset, p.collection);
        if (!value(p.typeId, p.collection, block + offset))
            return;
        offset += valueSize(p.typeId, p.collection);
        if (!p.late)
            continue;
        if (!lateInt(i, block + offset))
            return;
        offset += 4;
        for (int j = 0; j < p.lateCount && j < ParamInfo::MAX_LATE; ++j) {
            const LateParamInfo& l = p.lateParams[j];
            offset = placeValue(offset, l.collection);
            if (!value(l.typeId, l.collection, block + offset))
                return;
            offset += valueSize(l.typeId, l.collection);
        }
    }
}

bool noLateInt(int, char*) {
    return true;
}

// An untyped collection ("VCollection") has no type of its own.
void* newOf(int typeId, int c, void* where) {
    Type* t = Type::getType(typeId);
    // A known type builds its own value at either kind of level. Without one only a collection can
    // be built, and a plain value of unknown type leaves the memory as it was.
    if (t)
        return t->newValue(c, where);
    if (c > 0)
        return new (where) VCollection(typeId, c - 1);
    return where;
}

void deleteOf(int typeId, int c, void* value) {
    Type* t = Type::getType(typeId);
    // Nothing is freed here, because the value's memory belongs to the surrounding block.
    if (t)
        t->deleteValue(c, value, false);
    else if (c > 0)
        static_cast<VCollection*>(value)->~VCollection();
}

} // namespace

bool Type::parseType(const char* text, int* typeId, int* collection) {
    if (!text || !text[0])
        return false;
    if (std::strncmp(text, "collection", 10) != 0) {
        int found = getTypeId(text + 1);
        if (found < 0)
            return false;
        *typeId = found;
        *collection = 0;
        return true;
    }
    // For "collection(Vint,2)" the splitter starts at "(Vint,2)" and yields "Vint" and then "2".
    // Both outputs are written only after every check has passed, so a false result leaves the
    // caller's values alone.
    SeparatedTokens tokens(text + 10, 299 - 10);
    const char* type = tokens.next(" \n\t(),;");
    int found = type && type[0] ? getTypeId(type + 1) : -1;
    if (found < 0)
        return false;
    const char* count = tokens.next(" \n\t(),;");
    if (!count)
        return false;
    int nesting = nestingCount(count);
    if (nesting < 0 || nesting > MAX_NESTING)
        return false;
    *typeId = found;
    *collection = nesting;
    return true;
}

// Returns the number of records filled, at most capacity; text beyond STRUCTURE_TEXT characters is
// not read. A record is counted before its type is read, so text that stops right after "fixed" or
// "late" still yields one.
int Type::parseStructure(ParamInfo* out, const char* text, int capacity) {
    if (!text || !out)
        return 0;
    SeparatedTokens tokens(text, STRUCTURE_TEXT);
    int count = 0;
    const char* token = tokens.next(SEPARATORS);
    while (token && count < capacity) {
        ParamInfo& p = out[count++];
        p = ParamInfo();
        if (std::strcmp(token, "fixed") == 0) {
            p.fixed = true;
            token = tokens.next(SEPARATORS);
        } else if (std::strncmp(token, "late", 4) == 0) {
            p.late = true;
            token = tokens.next(SEPARATORS);
        }
        if (!token)
            break;
        readType(tokens, token, SEPARATORS, p.typeId, p.collection);
        TextCut::copy(p.name, sizeof p.name, tokens.next(SEPARATORS));
        if (p.late) {
            // Sub-parameters until a token holding ")"; more than the record
            // has room for are read and dropped.
            for (;;) {
                const char* t = tokens.next(LATE_SEPARATORS);
                // In "late Vint a=(Vint b, Vint c)" the list ends with the token "c)", handled
                // below; this test catches a ")" that stands where a type is expected, as in an
                // empty list.
                if (!t || std::strchr(t, ')'))
                    break;
                LateParamInfo l;
                readType(tokens, t, LATE_SEPARATORS, l.typeId, l.collection);
                const char* nameToken = tokens.next(LATE_SEPARATORS);
                std::string lateName = nameToken ? nameToken : "";
                std::size_t paren = lateName.find(')');
                // The bracket is stuck to the last name, since it does not separate here: "c)" is
                // cut to "c", and the loop then ends.
                if (paren != std::string::npos)
                    lateName.resize(paren);
                TextCut::copy(l.name, ParamInfo::NAME_SIZE, lateName.c_str());
                if (p.lateCount < ParamInfo::MAX_LATE)
                    p.lateParams[p.lateCount++] = l;
                if (!nameToken || paren != std::string::npos)
                    break;
            }
        }
        token = tokens.next(SEPARATORS);
    }
    return count;
}

int Type::calcLateParamsSize(const ParamInfo& info) {
    if (!info.late)
        return 0;
    int bytes = 4;
    for (int j = 0; j < info.lateCount && j < ParamInfo::MAX_LATE; ++j)
        bytes += valueSize(info.lateParams[j].typeId, info.lateParams[j].collection);
    return bytes;
}

int Type::calcParamSize(const ParamInfo& info) {
    // Alignment padding depends on where a record lands and is not in this sum; the extent of a
    // block comes from calcStructureSize.
    return valueSize(info.typeId, info.collection) + calcLateParamsSize(info);
}

int Type::calcStructureSize(const ParamInfo* info, int n) {
    int offset = 0;
    for (int i = 0; i < n; ++i)
        offset = recordEnd(info[i], offset, nullptr);
    return offset;
}

int Type::findParamByOffset(const ParamInfo* info, int n, int offset) {
    int at = 0;
    for (int i = 0, start = 0; i < n && start <= offset; ++i) {
        int end = recordEnd(info[i], start, &at);
        // Only the exact start of a parameter's own value matches. With two 4-byte values, offset
        // 4 gives 1 while 6 gives -1; padding and late parts give -1 too.
        if (at == offset)
            return i;
        start = end;
    }
    return -1;
}

void* Type::newStructure(const ParamInfo* info, int n, void* where) {
    char* block = static_cast<char*>(where);
    // Memory allocated here must go back through deleteStructure; for a place the caller supplies,
    // destroyStructure ends the values and the memory stays the caller's. Late ints are not set in
    // either case.
    if (!block)
        block = new char[std::size_t(calcStructureSize(info, n)) + 1];
    walkStructure(
        info, n, block,
        [](int typeId, int c, char* value) {
            newOf(typeId, c, value);
            return true;
        },
        noLateInt);
    return block;
}

void Type::initStructure(const ParamInfo* info, int n, void* block) {
    walkStructure(
        info, n, static_cast<char*>(block),
        [](int typeId, int c, char* value) {
            if (Type* t = getType(typeId))
                t->initValue(c, value);
            else if (c > 0)
                static_cast<VCollection*>(static_cast<void*>(value))->clear();
            return true;
        },
        noLateInt);
}

void Type::assignStructure(const ParamInfo* info, int n, void* target, const void* source) {
    char* to = static_cast<char*>(target);
    const char* from = static_cast<const char*>(source);
    walkStructure(
        info, n, to,
        [to, from](int typeId, int c, char* value) {
            // Both blocks share one layout, so the source value lies at the same distance from its
            // start as the target value. The target must already hold constructed values.
            const char* src = from + (value - to);
            if (Type* t = getType(typeId))
                t->assignValue(c, value, src);
            else if (c > 0)
                static_cast<VCollection*>(static_cast<void*>(value))
                    ->set(static_cast<const VCollection*>(static_cast<const void*>(src)));
            return true;
        },
        [to, from](int, char* late) {
            std::memcpy(late, from + (late - to), 4);
            return true;
        });
}

void Type::destroyStructure(const ParamInfo* info, int n, void* block) {
    walkStructure(
        info, n, static_cast<char*>(block),
        [](int typeId, int c, char* value) {
            deleteOf(typeId, c, value);
            return true;
        },
        noLateInt);
}

void Type::deleteStructure(const ParamInfo* info, int n, void* block) {
    if (!block)
        return;
    // The destructors run first, since freeing the char array alone would leave the contents of
    // collections and other values behind.
    destroyStructure(info, n, block);
    delete[] static_cast<char*>(block);
}

void Type::saveStructure(const ParamInfo* info, int n, File* file, int indent, const void* block) {
    char* start = const_cast<char*>(static_cast<const char*>(block));
    walkStructure(
        info, n, start,
        [file, indent](int typeId, int c, char* value) {
            if (Type* t = getType(typeId))
                t->saveValue(c, value, file, indent);
            else if (c > 0)
                static_cast<VCollection*>(static_cast<void*>(value))->save(file, indent);
            return true;
        },
        [file, indent, start](int, char* late) {
            std::string line(std::size_t(indent > 0 ? indent : 0), '\t');
            // What is written is the late int's distance from the block start, not its content:
            // behind a single 4-byte value the line reads 4. loadStructure compares the same
            // number.
            line += std::to_string(late - start);
            file->putLine(line.c_str());
            return true;
        });
}

bool Type::loadStructure(const ParamInfo* info, int n, File* file, void* block) {
    // All values are constructed before reading, as the load calls work on existing objects.
    newStructure(info, n, block);
    char* start = static_cast<char*>(block);
    int total = calcStructureSize(info, n);
    bool ok = true;
    walkStructure(
        info, n, start,
        [file, &ok](int typeId, int c, char* value) {
            Type* t = getType(typeId);
            if (t)
                ok = t->loadValue(c, value, file);
            else if (c > 0)
                ok = static_cast<VCollection*>(static_cast<void*>(value))->load(file);
            return ok;
        },
        [file, &ok, start, total](int, char* late) {
            // The saved offset names where the late values go on; it must be
            // this parameter's own late int, or the block would be left.
            const char* line = file->getLine();
            ok = line && std::strtol(line, nullptr, 10) == long(late - start) && late - start + 4 <= total;
            return ok;
        });
    // The walk stopped at the first failure, but every value had been constructed, so all are
    // destroyed. The memory remains with the caller, who must not destroy the values a second
    // time.
    if (!ok)
        destroyStructure(info, n, block);
    return ok;
}
