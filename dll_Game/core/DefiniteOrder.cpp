/*
 * Keeps the raw memory behind an order record's fixed parameter values. A filled slot's type,
 * collection kind and size come from the template order's parameter at the same position, so
 * templateOrder must be set before a value is made and must not change until that value is freed.
 * Copying, assigning, resetting and destroying go through copyFrom and freeValues, which depend on
 * that order.
 */
#include "core/DefiniteOrder.h"

#include "script/Type.h"
#include "core/Order.h"

#include <cstring>
#include <new>

namespace {

// The parameter of a template order at a position, or null.
const ParamInfo* paramOf(int templateOrder, int index) {
    const Order* order = Order::getOrder(templateOrder);
    return order && index >= 0 && index < order->paramCount ? &order->params[index] : nullptr;
}

// Falls back to 4 bytes when the type is unknown or reports no positive size: a reported 12 stays
// 12, a reported 0 becomes 4.
int sizeOf(const ParamInfo& p) {
    Type* t = Type::getType(p.typeId);
    int size = t ? t->getSize(p.collection) : 0;
    return size > 0 ? size : 4;
}

} // namespace

DefiniteOrder::DefiniteOrder() : tooltip(0) {}

DefiniteOrder::DefiniteOrder(const DefiniteOrder& other) : tooltip(0) {
    copyFrom(other);
}

DefiniteOrder& DefiniteOrder::operator=(const DefiniteOrder& other) {
    if (this != &other) {
        // Frees the old values while the old templateOrder still describes them; copyFrom then
        // overwrites it.
        freeValues();
        copyFrom(other);
    }
    return *this;
}

DefiniteOrder::~DefiniteOrder() {
    freeValues();
}

void DefiniteOrder::reset() {
    // Must come before templateOrder becomes -1, since freeValues looks up through it the type
    // that ends each value.
    freeValues();
    name[0] = 0;
    icon = ResourceHandle<ITexture>();
    hotKey = 0;
    tooltip.Clear();
    number = 0;
    usage = OTHER;
    templateOrder = -1;
    valid = false;
    weapon[0] = 0;
}

void* DefiniteOrder::makeFixedValue(int index) {
    const ParamInfo* p = paramOf(templateOrder, index);
    Type* t = p ? Type::getType(p->typeId) : nullptr;
    if (!t)
        return nullptr;
    if (fixedValues[index]) {
        t->deleteValue(p->collection, fixedValues[index], false);
        ::operator delete(fixedValues[index]);
    }
    // the memory is ours for every kind of value, a collection's too
    void* place = ::operator new(std::size_t(sizeOf(*p)));
    fixedValues[index] = t->newValue(p->collection, place);
    return fixedValues[index];
}

void DefiniteOrder::copyFrom(const DefiniteOrder& other) {
    std::memcpy(name, other.name, sizeof name);
    icon = other.icon;
    hotKey = other.hotKey;
    tooltip = other.tooltip;
    number = other.number;
    usage = other.usage;
    templateOrder = other.templateOrder;
    valid = other.valid;
    std::memcpy(weapon, other.weapon, sizeof weapon);
    for (int i = 0; i < MAX_PARAMS; ++i) {
        // Cleared first, because makeFixedValue would destroy and free whatever the slot still
        // pointed to.
        fixedValues[i] = nullptr;
        const ParamInfo* p = paramOf(templateOrder, i);
        if (!p || !other.fixedValues[i])
            continue;
        if (void* v = makeFixedValue(i))
            Type::getType(p->typeId)->assignValue(p->collection, v, other.fixedValues[i]);
    }
}

void DefiniteOrder::freeValues() {
    for (int i = 0; i < MAX_PARAMS; ++i) {
        if (!fixedValues[i])
            continue;
        const ParamInfo* p = paramOf(templateOrder, i);
        if (Type* t = p ? Type::getType(p->typeId) : nullptr)
            t->deleteValue(p->collection, fixedValues[i], false);
        ::operator delete(fixedValues[i]);
        fixedValues[i] = nullptr;
    }
}
