#pragma once

// The trigger script language's type system.
//
// Every value a script handles has a script type: one of the 91 entries of
// Type::types, indexed by type id. Ids 0 to 31 are the engine's value classes
// (script/values/), ids 32 to 90 the game module's, which Type::init creates
// by class name ("T" and the type's name) through the class registry; the
// engine fixes every type's id, name and parent, the classes supply the value
// operations. Enumerated types carry their symbolic elements (EnumTable),
// numbered by the world's ".ids" files and the files found on disk, and may
// have an ExternTable of loaded objects beside them.
//
// Values are raw blocks of a type's size that only the type's operations
// touch. A parameter structure (declared as text, "fixed VString name;
// collection(VEntity, 1) entities;") lays one value per ParamInfo out in
// declaration order; the function and event tables and the interpreter
// address parameters by byte offset into such blocks. Script collections
// (VCollection) and variables (Variable, VariableList) hold values through the
// same operations, and everything a save or a sequence keeps is written in
// the types' line-based text forms, so the same script reads back and runs
// alike on every machine.

#include "script/EnumElement.h"
#include "script/EnumTable.h"
#include "script/ParamInfo.h"

#include <cstdint>

class ExternTable;
class File;

class Type {
public:
    // The engine's type ids; the game module's follow from FIRST_GAME_TYPE.
    enum Id {
        WORD = 0,
        ENUM = 1,
        STRING = 2,
        POINT = 3,
        VOID = 4,
        REFERENCE = 5,
        RESOURCE = 6,
        INT = 7,
        FLOAT = 8,
        BOOL = 9,
        ENTITY = 10,
        PLAYING_SOUND = 11,
        CAMERA = 12,
        REGION = 13,
        LIGHT = 14,
        PROTOTYPE = 15,
        ACTION = 16,
        BACKGROUND = 17,
        SEQUENCE = 18,
        SET = 19,
        SET_BLUEPRINT = 20,
        REALM = 21,
        SKELETAL_ANIMATION = 22,
        MESH_ANIMATION = 23,
        PICTURE = 24,
        TEXT = 25,
        TRAJECTORY = 26,
        LINEAR_DIRECTION = 27,
        PLANAR_DIRECTION = 28,
        TRAVEL_POSITION = 29,
        TRAVEL_ORIENTATION = 30,
        LUA_SCRIPT = 31,
        FIRST_GAME_TYPE = 32,
        COUNT = 91
    };
    enum { NAME_SIZE = 50, FOLDER_SIZE = 255, STRUCTURE_TEXT = 999, MAX_DENSE_ID = 9999 };
    // Room a display text needs; collection levels read from text above
    // MAX_NESTING are refused (each level is one more recursion).
    enum { TEXT_SIZE = 520, MAX_NESTING = 32 };

    Type() = default;
    Type(const Type& other) = default;
    Type& operator=(const Type& other) = default;

    // The value operations; value is a pointer to the bytes of one value.
    // Reads one value from the file's next line(s).
    virtual bool loadValue(void* value, File* file) = 0;
    // Writes one value as line(s) starting with indent tabs.
    virtual void saveValue(const void* value, File* file, int indent) = 0;
    // The display text; text holds TEXT_SIZE characters.
    virtual void toString(const void* value, char* text, bool full) = 0;
    // An initialised value at where, or in new memory when where is null.
    virtual void* newValue(void* where) = 0;
    // Destroys a value; frees its memory when release is set.
    virtual void deleteValue(void* value, bool release) = 0;
    // Whether deleteValue(value, false) does nothing (the value is plain
    // bytes), so that a block of such values needs no destroying. A type
    // whose deleteValue does more answers false.
    virtual bool destroysNothing() const { return false; }
    // Whether a value is whole in its bytes, so that a save may keep them
    // as they stand: a plain value, or a handle (whose destroying only
    // blanks it).
    virtual bool heldInItsBytes() const { return destroysNothing(); }
    virtual void initValue(void* value) = 0;
    virtual void assignValue(void* value, const void* source) = 0;
    virtual bool valueEqual(const void* a, const void* b) = 0;
    virtual ~Type() = default;
    // Builds the elements; empty by default.
    virtual void initEnumeration(const char* text);

    // The same operations at a collection level c (a ParamInfo's or a
    // variable's): c <= 0 the type's own value, c > 0 a VCollection of this
    // type nesting c - 1.
    void* newValue(int c, void* where);
    void initValue(int c, void* value);
    bool loadValue(int c, void* value, File* file);
    void saveValue(int c, const void* value, File* file, int indent);
    void toString(int c, const void* value, char* text, bool full);
    void deleteValue(int c, void* value, bool release);
    void assignValue(int c, void* value, const void* source);
    bool valueEqual(int c, const void* a, const void* b);
    int getSize(int c) const;

    // True for this type's id and every id on its parent chain.
    bool inheritsFrom(int typeId) const;

    // Enumeration building (per world; see TypeEnums.cpp).
    // Appends the elements of "<root>/ids/<name>.ids" (root null: the world).
    void loadEnumTable(const char* idsName, const char* root);
    void saveEnumTable(const char* idsName, const char* root);
    // Adds every file below folder with that extension as an element.
    void scanFolders(const char* folderPath, const char* prefix, const char* extension, bool keepPrefix,
                     EnumElement::Layer layer);
    // Value -1 chooses a free one.
    void addElementToEnumeration(int value, const char* elementName, EnumElement::Layer layer,
                                 const char* extension);
    void removeElementFromEnumeration(int value);
    void renameEnumElement(const char* oldName, const char* newName);
    int findFreeIdInEnumeration() const;
    // "<root or ../data>/<folder>/<name>.<extension>" of the element at index.
    void getEnumElementFileName(int index, char* out, int outSize, EnumElement::Layer layer,
                                const char* root) const;

    // The table.
    static Type* types[COUNT];
    // Builds Type::types; false (with a message naming the class) when a game
    // class is not registered, and then no table is left behind.
    static bool init();
    static void shutdown();
    static Type* getType(int id) { return id >= 0 && id < COUNT ? types[id] : nullptr; }
    // First type in id order whose name equals exactly; -1 if none.
    static int getTypeId(const char* typeName);
    static const char* withoutPath(const char* path);
    static void removeExtension(char* path);
    static void clearExternTables();
    // Rebuilds the listed types' enumerations (count <= 0: every type but the
    // inline ones); with loadExtern, reloads their extern tables.
    static bool initEnumerations(bool loadExtern, int count, const int* ids);

    // Parameter structures.
    // "VInt" or "collection(VEntity, 2)"; false for an unknown type.
    static bool parseType(const char* text, int* typeId, int* collection);
    // Parses a declaration into at most capacity records; returns how many.
    static int parseStructure(ParamInfo* out, const char* text, int capacity);
    // A parameter's bytes (its value and its late block), not counting the
    // padding that aligns a collection in a block.
    static int calcParamSize(const ParamInfo& info);
    static int calcLateParamsSize(const ParamInfo& info);
    // The block's bytes: the values in declaration order without gaps, but
    // a collection object starts on its own alignment.
    static int calcStructureSize(const ParamInfo* info, int n);
    // The record whose value starts at offset, or -1.
    static int findParamByOffset(const ParamInfo* info, int n, int offset);
    static void* newStructure(const ParamInfo* info, int n, void* where);
    static void initStructure(const ParamInfo* info, int n, void* block);
    static void assignStructure(const ParamInfo* info, int n, void* target, const void* source);
    static void destroyStructure(const ParamInfo* info, int n, void* block);
    static void deleteStructure(const ParamInfo* info, int n, void* block);
    static void saveStructure(const ParamInfo* info, int n, File* file, int indent, const void* block);
    static bool loadStructure(const ParamInfo* info, int n, File* file, void* block);

    // Fields.
    int32_t size = 0;
    char name[NAME_SIZE] = {};
    int32_t id = -1;
    int32_t parentId = -1;
    bool isWord = false;
    EnumTable elements;
    ExternTable* externTable = nullptr;
    char folder[FOLDER_SIZE] = {};
    bool denseIds = false;

protected:
    // newValue and deleteValue of a value that is plain bytes: an initialised
    // block of size bytes from the engine's allocation routine.
    void* newPlainValue(void* where);
    static void deletePlainValue(void* value, bool release);
    // Empties the elements, reads the ".ids" file, sets the folder.
    void beginFileEnumeration(const char* idsName, const char* elementFolder);
    // The elements in existence order: those present on disk first, each
    // group in its own order (the engine's existenceCmp).
    void sortByExistence();
};
