#pragma once

#include <cstdint>

class File;

// One concrete order: a template order with all its parameter values, laid
// out as the engine lays out a parameter structure. Pointer-free record of
// 520 bytes: the payload of unit-order messages and the script type
// ShipOrder's value.
class OrderValue {
public:
    enum { VALUE_BYTES = 512 };

    OrderValue() = default;
    OrderValue(const OrderValue& other);
    OrderValue& operator=(const OrderValue& other);
    ~OrderValue();

    // Resetting leaves the value as it is.
    void clear() {}
    // Two order values never compare equal, not even a value with itself.
    bool operator==(const OrderValue&) const { return false; }

    // One line of indent tabs and the template index, then the values.
    void save(File* file, int indent) const;
    // False at the end of the file, for -1 and for an index that is no
    // template order (then no values are read).
    bool load(File* file);
    // Frees the values; the template index stays.
    void destroyValues();

    // -1: no order.
    int32_t templateOrder = -1;
    alignas(4) unsigned char values[VALUE_BYTES] = {};
    bool hasValues = false;
};

static_assert(sizeof(OrderValue) == 520, "an order value is 520 bytes");
static_assert(alignof(OrderValue) == 4, "values pack on 4 bytes");
