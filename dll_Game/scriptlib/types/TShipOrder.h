#pragma once

#include "script/Type.h"
#include "core/OrderValue.h"
#include "world/Message.h"

// Script type ShipOrder: an order value with its own save, load and copy;
// two values never compare equal.
class TShipOrder : public Type {
public:
    TShipOrder() { size = int32_t(sizeof(OrderValue)); }
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    // The name of the value's template order ("NoOrder" without one).
    void toString(const void* value, char* text, bool full) override;
    void* newValue(void* where) override;
    void deleteValue(void* value, bool release) override;
    void initValue(void* value) override;
    void assignValue(void* value, const void* source) override;
    bool valueEqual(const void* a, const void* b) override;
};

// A unit-order message carries the action id and then the value, in words.
static_assert(sizeof(OrderValue) % 4 == 0, "an order value fills whole message words");
static_assert(4 + sizeof(OrderValue) <= std::size_t(Message::PARAMETER_BYTES),
              "an order value fits a message after its action id");
