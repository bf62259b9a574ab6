// An order file: whatever it holds, the definite order is filled within its
// fields, valid only with a template order, and a fixed value read is one
// of its parameter's type; copies own their values.
#include "FuzzGame.h"

#include "core/Order.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameStateWithOrders();
    fuzz::write("data/objects/orders/f.ord", data, size);
    DefiniteOrder order;
    bool read = Order::readDefiniteOrder(order, "../data/objects/orders/f.ord", "f.ord");
    fuzz::check(std::strcmp(order.name, "f") == 0, "the order is named by its file");
    fuzz::check(std::strlen(order.weapon) < sizeof order.weapon, "the weapon name ends in its field");
    fuzz::check(order.valid == (order.templateOrder >= 0), "valid only with a template order");
    fuzz::check(read || !order.valid, "an order file that ends early stays invalid");
    const Order* t = Order::getOrder(order.templateOrder);
    fuzz::check(order.templateOrder == -1 || t, "the template order is in the table");
    for (int i = 0; i < DefiniteOrder::MAX_PARAMS; ++i)
        fuzz::check(!order.fixedValues[i] || (t && i < t->paramCount && t->params[i].fixed),
                    "values only in the slots of fixed parameters");
    DefiniteOrder copy = order;
    for (int i = 0; i < DefiniteOrder::MAX_PARAMS; ++i)
        fuzz::check(!order.fixedValues[i] || copy.fixedValues[i] != order.fixedValues[i],
                    "a copy owns its values");
    return 0;
}
