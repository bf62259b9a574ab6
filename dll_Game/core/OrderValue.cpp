/*
 * Copies, frees, saves and loads the parameter values of one order. They lie in a raw byte block
 * whose layout is the template order's parameter list, so each step first looks up the template by
 * index. hasValues tells whether the block holds live values.
 */
#include "core/OrderValue.h"

#include "foundation/File.h"
#include "script/Type.h"
#include "core/Order.h"

#include <cstdlib>
#include <string>

// The member defaults apply first, so the assignment finds no old values to free.
OrderValue::OrderValue(const OrderValue& other) {
    *this = other;
}

OrderValue& OrderValue::operator=(const OrderValue& other) {
    if (this == &other)
        return *this;
    // Must run while templateOrder still names the old template: that parameter list tells how the
    // old values are freed.
    destroyValues();
    templateOrder = other.templateOrder;
    const Order* order = Order::getOrder(templateOrder);
    if (!order) {
        templateOrder = -1;
        return *this;
    }
    // the values are made before they are assigned: a type's assignment may
    // free what it replaces
    Type::newStructure(order->params, order->paramCount, values);
    if (other.hasValues)
        Type::assignStructure(order->params, order->paramCount, values, other.values);
    hasValues = true;
    return *this;
}

OrderValue::~OrderValue() {
    destroyValues();
}

void OrderValue::destroyValues() {
    const Order* order = Order::getOrder(templateOrder);
    if (hasValues && order)
        Type::destroyStructure(order->params, order->paramCount, values);
    hasValues = false;
}

void OrderValue::save(File* file, int indent) const {
    if (!file)
        return;
    std::string line(std::size_t(indent > 0 ? indent : 0), '\t');
    const Order* order = Order::getOrder(templateOrder);
    line += std::to_string(order ? int(templateOrder) : -1);
    file->putLine(line.c_str());
    if (!order)
        return;
    if (hasValues) {
        Type::saveStructure(order->params, order->paramCount, file, indent, values);
        return;
    }
    // an order without values saves the fresh values it would get
    OrderValue fresh;
    fresh = *this;
    Type::saveStructure(order->params, order->paramCount, file, indent, fresh.values);
}

bool OrderValue::load(File* file) {
    destroyValues();
    const char* line = file ? file->getLine(false) : nullptr;
    if (!line)
        return false;
    int index = std::atoi(line);
    const Order* order = Order::getOrder(index);
    templateOrder = order ? index : -1;
    if (!order)
        return false;
    // When the values do not load, the template index stays but hasValues is false, so the
    // destructor leaves the block alone.
    hasValues = Type::loadStructure(order->params, order->paramCount, file, values);
    return hasValues;
}
