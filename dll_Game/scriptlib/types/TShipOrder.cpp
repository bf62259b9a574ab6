/*
 * Handles script values that each hold one OrderValue, constructed in place by newValue and
 * destroyed by deleteValue. Load, save, copy and comparison are the order value's own, while the
 * text form looks up its template order.
 */
#include "scriptlib/types/TShipOrder.h"

#include "core/Order.h"

#include <cstdio>
#include <new>

namespace {

OrderValue* of(void* value) {
    return static_cast<OrderValue*>(value);
}

const OrderValue* of(const void* value) {
    return static_cast<const OrderValue*>(value);
}

} // namespace

bool TShipOrder::loadValue(void* value, File* file) {
    return of(value)->load(file);
}

void TShipOrder::saveValue(const void* value, File* file, int indent) {
    of(value)->save(file, indent);
}

void TShipOrder::toString(const void* value, char* text, bool) {
    const Order* order = Order::getOrder(of(value)->templateOrder);
    // The name goes in as an argument, so a percent sign in it stays plain text, and a long name
    // is cut to TEXT_SIZE.
    std::snprintf(text, TEXT_SIZE, "%s", order ? order->name : "NoOrder");
}

void* TShipOrder::newValue(void* where) {
    void* block = newPlainValue(where);
    return block ? new (block) OrderValue : nullptr;
}

void TShipOrder::deleteValue(void* value, bool release) {
    if (!value)
        return;
    // The destructor must run while the block still exists, so it comes before deletePlainValue.
    of(value)->~OrderValue();
    deletePlainValue(value, release);
}

void TShipOrder::initValue(void* value) {
    // newPlainValue resets raw memory before the value is constructed in it
    (void)value;
}

void TShipOrder::assignValue(void* value, const void* source) {
    *of(value) = *of(source);
}

bool TShipOrder::valueEqual(const void* a, const void* b) {
    return *of(a) == *of(b);
}
