// An order value in its text form: what loads holds a template order, saves
// and reads back with the same index; what does not load holds no values.
#include "FuzzGame.h"

#include "foundation/File.h"
#include "core/Order.h"
#include "core/OrderValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameStateWithOrders();
    fuzz::write("bin/f.order", data, size);
    OrderValue value;
    bool read;
    {
        File in("f.order", File::READ, File::TEXT);
        read = value.load(&in);
    }
    fuzz::check(read == value.hasValues, "a loaded value owns its values");
    if (!read)
        return 0;
    fuzz::check(Order::getOrder(value.templateOrder) != nullptr, "a loaded value names a template order");
    OrderValue copy;
    copy = value;
    {
        File out("g.order", File::WRITE, File::TEXT);
        copy.save(&out, 1);
    }
    OrderValue back;
    File in("g.order", File::READ, File::TEXT);
    fuzz::check(back.load(&in), "a saved order value reads");
    fuzz::check(back.templateOrder == value.templateOrder, "a saved order value keeps its order");
    return 0;
}
