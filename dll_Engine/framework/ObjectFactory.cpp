/*
 * Keeps a list of named create functions and makes objects from them. Registration appends to one
 * vector, and lookups by class name go through find(), whose index is used at once or wrapped in a
 * handle. A record's parent is only text, looked up again at each step when inherits() climbs.
 * Sorting and erasing move records, so an index or handle must be used before either happens.
 */
#include "framework/ObjectFactory.h"

#include "platform/FileEntry.h"
#include "foundation/EngineHooks.h"
#include "foundation/FileServer.h"
#include "foundation/Log.h"
#include "platform/Library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A null source becomes empty text; snprintf cuts at 63 characters and terminates.
void copyName(char (&dst)[64], const char* src) {
    std::snprintf(dst, sizeof dst, "%s", src ? src : "");
}

bool sameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// Names are kept cut to 63 characters: a longer name finds its cut record,
// so that it is registered only once.
bool recordNamed(const ClassRecord& r, const char* name) {
    // The compare also ends at a terminator, so a name shorter than 63 characters has to match in
    // full.
    return name && std::strncmp(r.name, name, sizeof r.name - 1) == 0;
}

} // namespace

ObjectFactory* ObjectFactory::instance() {
    // A function-local static: made on first use, destroyed at process exit.
    static ObjectFactory factory;
    return &factory;
}

// Plug-in libraries stay loaded: classes they registered may still be in use
// by objects that outlive the registry's owner.
ObjectFactory::~ObjectFactory() = default;

int ObjectFactory::find(const char* name) const {
    for (size_t i = 0; i < records.size(); ++i)
        if (recordNamed(records[i], name))
            return static_cast<int>(i);
    return -1;
}

bool ObjectFactory::registerClass(const char* name, const char* parent, void* (*create)(void*)) {
    if (name && find(name) < 0) {
        ClassRecord r{};
        copyName(r.name, name);
        copyName(r.parent, parent);
        r.create = create;
        records.push_back(r);
    }
    // A duplicate gives true as well, so the result does not tell whether this call added a
    // record.
    return !records.empty();
}

bool ObjectFactory::unregisterClass(const char* name) {
    int i = find(name);
    if (i >= 0) {
        records.erase(records.begin() + i);
        update();
    }
    return !records.empty();
}

void ObjectFactory::update() {
    std::stable_sort(records.begin(), records.end(), [](const ClassRecord& a, const ClassRecord& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
}

void* ObjectFactory::create(const char* name, void* arg) {
    HCreateFunc h = getHandle(name);
    return create(h, arg);
}

// With C registered under B and B under A, asking whether C inherits A reads parent B, finds B's
// record, reads parent A and answers true. The base itself needs no record, as only its name is
// compared.
bool ObjectFactory::inherits(const char* name, const char* base) const {
    int i = find(name);
    // Parent records could name each other: the walk is bounded.
    for (size_t steps = 0; i >= 0 && steps <= records.size(); ++steps) {
        if (sameName(records[size_t(i)].parent, base))
            return true;
        i = find(records[size_t(i)].parent);
    }
    return false;
}

void* ObjectFactory::createAs(const char* name, const char* base, void* arg) {
    // An unknown name gives null without a log line; only a known class of the wrong kind is
    // logged.
    if (find(name) < 0)
        return nullptr;
    if (!inherits(name, base)) {
        if (Log* log = engineHooks().log ? engineHooks().log() : nullptr)
            log->append("Class \"%.63s\" is not a %.63s: refused\n", name, base ? base : "");
        return nullptr;
    }
    return create(name, arg);
}

HCreateFunc ObjectFactory::getHandle(const char* name) {
    return HCreateFunc(find(name));
}

void* (*ObjectFactory::creator(const char* name) const)(void*) {
    const int i = find(name);
    return i < 0 ? nullptr : records[std::size_t(i)].create;
}

void* ObjectFactory::create(HCreateFunc& h, void* arg) {
    // A failed lookup leaves -1 in the handle, and a record may carry a null create function; both
    // end here.
    if (h.index < 0 || h.index >= static_cast<int>(records.size()) || !records[h.index].create)
        return nullptr;
    return records[h.index].create(arg);
}

int ObjectFactory::queryNumber(const char* parent) {
    int n = 0;
    for (const ClassRecord& r : records)
        if (sameName(r.parent, parent))
            ++n;
    return n;
}

// The returned text lies inside the record, so it is good only until records are added, sorted or
// removed.
const char* ObjectFactory::queryName(const char* parent, int n) {
    if (n < 0)
        return nullptr;
    for (const ClassRecord& r : records)
        if (sameName(r.parent, parent) && n-- == 0)
            return r.name;
    return nullptr;
}

// Counts as queryName does, so the result can be passed back to it while the records stay
// unchanged.
int ObjectFactory::queryIndex(const char* parent, const char* name) {
    int n = 0;
    for (const ClassRecord& r : records) {
        if (!sameName(r.parent, parent))
            continue;
        if (recordNamed(r, name))
            return n;
        ++n;
    }
    return -1;
}

bool ObjectFactory::init() {
    std::vector<FileEntry> entries;
    FileServer::instance().listFiles("plugins/*.so", entries);
    for (const FileEntry& e : entries) {
        if (e.isFolder())
            continue;
        std::string file = e.name;
        std::string path = "plugins/" + file;
        unsigned lib = platform::loadLibrary(path.c_str());
        if (!lib)
            continue;
        void* entry = platform::getProcAddress(lib, "initialize");
        if (!entry) {
            platform::freeLibrary(lib);
            continue;
        }
        libraries.push_back(lib);
        // The export must take no arguments and return nothing, since the cast cannot check it.
        reinterpret_cast<void (*)()>(entry)();
    }
    // Entry points may have appended records, so one sort after the loop covers them.
    update();
    return true;
}
