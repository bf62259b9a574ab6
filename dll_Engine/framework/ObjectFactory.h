#pragma once

#include "framework/ClassRecord.h"
#include "framework/HCreateFunc.h"

#include <vector>

// The process-wide class registry.
//
// Everything the engine creates by name goes through it: entity components,
// the script value types ("T" followed by the type's name), the game module's
// effect and modifier classes, the renderer and the sound back-end. Classes
// come from the engine, the game module and the plug-in libraries of the
// "plugins" folder, which init() loads.
//
// Lookup is a linear scan comparing names exactly (case-sensitive); the first
// match wins. update() sorts the records by name; that order is used only by
// queryName and queryIndex. Records registered after the last sort stand at
// the end in registration order.
//
// Plug-in libraries that exported "initialize" stay loaded for the life of
// the process; a library without that entry is closed at once.
class ObjectFactory {
public:
    // The singleton, created on first use and destroyed at process exit.
    static ObjectFactory* instance();

    ~ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    // Appends a record when no record has exactly this name; an existing
    // record is left unchanged. Names longer than 63 characters are cut (and
    // looked up cut).
    // True when the registry holds at least one record afterwards.
    bool registerClass(const char* name, const char* parent, void* (*create)(void*));
    // Removes the record of exactly this name and sorts again. True when the
    // registry still holds at least one record.
    bool unregisterClass(const char* name);
    // Sorts the records by name, ascending, by byte comparison.
    void update();

    // A new instance of the named class, null when the name is unknown.
    void* create(const char* name, void* arg);
    // The same for a class that is made for a role: the record's parent must
    // be base, or a class registered (in turn) under base. A class of
    // another kind is refused with a line in the log naming it, and nothing
    // is made.
    void* createAs(const char* name, const char* base, void* arg);
    // Whether the named class is registered under base, directly or through
    // its parents' records.
    bool inherits(const char* name, const char* base) const;
    HCreateFunc getHandle(const char* name);
    // The create function of the record of that name, null when none.
    void* (*creator(const char* name) const)(void*);
    void* create(HCreateFunc& h, void* arg);

    // Records whose parent is exactly parent, counted in array order.
    int queryNumber(const char* parent);
    const char* queryName(const char* parent, int n);
    int queryIndex(const char* parent, const char* name);

    // Loads every library "plugins/*.so" below the working folder and calls
    // the "initialize" export of each once, then sorts. Always true.
    bool init();

    // Plug-in libraries kept loaded (for tests and diagnostics).
    int loadedLibraryCount() const { return static_cast<int>(libraries.size()); }

private:
    ObjectFactory() = default;
    int find(const char* name) const;

    std::vector<ClassRecord> records;
    std::vector<unsigned> libraries;
};
