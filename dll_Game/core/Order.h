#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "script/ParamInfo.h"
#include "core/DefiniteOrder.h"

#include <cstdint>

class TextBuffer;

// A template order: one of the 50 commands a unit takes, with its parameter
// signature. The template index is the order code of unit-order messages.
class Order {
public:
    enum { NUM_ORDERS = 50, MAX_PARAMS = 10, MAX_DEFINITE_ORDERS = 300 };

    const char* name = nullptr;
    int32_t paramCount = 0;
    int32_t fixedCount = 0;
    ParamInfo params[MAX_PARAMS];

    // The template table, then the order files.
    static bool init();
    static void initTemplateOrders();
    // Reads "../data/objects/orders/*.ord" in the file server's order; true.
    static bool initDefiniteOrders();
    // Frees the definite orders (their values need the script types).
    static void shutdown();

    static int getNumOrders() { return NUM_ORDERS; }
    // Null for any code outside 0 .. 49 (-1 is no order).
    static const Order* getOrder(int code);
    // -1 for "NoOrder" and for names that are no template order (case ignored).
    static int getOrderId(const char* name);

    static int getNumDefiniteOrders() { return numDefiniteOrders; }
    static int getDefiniteOrderIndex(const char* name);
    static const DefiniteOrder* getDefiniteOrder(int index);
    // Appends a definite order; fixedValues lists the fixed parameters'
    // values in parameter order. -1 when the table is full or the template
    // index is no template order.
    static int createDefiniteOrder(const char* name, ResourceHandle<ITexture> icon, int hotKey,
                                   TextBuffer* tooltip, int number, DefiniteOrder::Usage usage,
                                   int templateOrder, void** const fixedValues);

    // Reads one order file into the record; false when the file ends before
    // the template order line (the record stays invalid).
    static bool readDefiniteOrder(DefiniteOrder& order, const char* path, const char* fileName);

    static Order templateOrders[NUM_ORDERS];
    static DefiniteOrder* definiteOrders;
    static int numDefiniteOrders;
};
