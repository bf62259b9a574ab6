/*
 * Makes an object by class name, but only after a walk down the factory's registry has found that
 * class somewhere below the given base.
 */
#include "core/CreateByClass.h"

#include "framework/ObjectFactory.h"

#include <cstring>

namespace {

// Class hierarchies are shallow; the bound keeps a registry with a cycle finite.
const int MAX_DEPTH = 8;

// Depth-first search over the registered children. Only descendants are compared, so base itself
// is refused unless the registry also lists it below itself.
bool derives(ObjectFactory* factory, const char* base, const char* name, int depth) {
    if (depth > MAX_DEPTH)
        return false;
    int n = factory->queryNumber(base);
    for (int i = 0; i < n; ++i) {
        const char* child = factory->queryName(base, i);
        if (!child)
            continue;
        if (std::strcmp(child, name) == 0 || derives(factory, child, name, depth + 1))
            return true;
    }
    return false;
}

} // namespace

void* createByClass(const char* className, const char* base, void* arg) {
    if (!className || !*className || !base)
        return nullptr;
    ObjectFactory* factory = ObjectFactory::instance();
    if (!derives(factory, base, className, 0))
        return nullptr;
    return factory->create(className, arg);
}
