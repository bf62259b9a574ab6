/*
 * Handles values that are a Handle lying directly in the value's bytes. Files carry just the id,
 * while display turns the id into a name through the element list of the ENTITY type. What
 * toString shows therefore depends on that list being filled.
 */
#include "script/values/TEntity.h"

#include "foundation/Handle.h"
#include "script/values/ValueLines.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

Handle& handle(void* value) {
    return *static_cast<Handle*>(value);
}

const Handle& handle(const void* value) {
    return *static_cast<const Handle*>(value);
}

} // namespace

bool TEntity::loadValue(void* value, File* file) {
    std::string token;
    if (!valuelines::firstToken(file, token))
        return false;
    // The saved text has no index, so -1 stands in for it.
    handle(value).set(-1, valuelines::readInt(token.c_str()));
    return true;
}

void TEntity::saveValue(const void* value, File* file, int indent) {
    valuelines::putIndented(file, indent, std::to_string(handle(value).getId()));
}

void TEntity::toString(const void* value, char* text, bool full) {
    int entityId = handle(value).getId();
    // The names come from the ENTITY type and not from this one, so TCamera or TLight show them
    // too. If the type or the id is not found, the text is, for example, "<unknown: 7>".
    Type* entity = getType(ENTITY);
    const EnumElement* e = entity ? entity->elements.findByValue(entityId) : nullptr;
    if (e)
        std::snprintf(text, TEXT_SIZE, "%s", full ? e->name : withoutPath(e->name));
    else
        std::snprintf(text, TEXT_SIZE, "<unknown: %d>", entityId);
}

void* TEntity::newValue(void* where) {
    // Without a place of its own the handle comes from its pool.
    return new (where) Handle(-1, -1);
}

// Must mirror newValue: a handle built in a place the caller gave needs release false, which runs
// just the destructor. With release true the storage is given back as well. Null is accepted and
// ignored.
void TEntity::deleteValue(void* value, bool release) {
    if (!value)
        return;
    if (release)
        delete static_cast<Handle*>(value);
    else
        handle(value).~Handle();
}

void TEntity::initValue(void* value) {
    handle(value).set(-1, -1);
}

void TEntity::assignValue(void* value, const void* source) {
    handle(value).set(handle(source));
}

bool TEntity::valueEqual(const void* a, const void* b) {
    return handle(a) == handle(b);
}
