// "global.var" lines of the game's own value types (ShipOrder, Gene,
// Effect) through the engine's variable loader: what loads saves and reads
// back as the same variables, each of the type it was read as.
#include "FuzzGame.h"

#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "core/Order.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameStateWithOrders();
    fuzz::write("bin/f.var", data, size);
    VariableList list;
    if (!list.load("f.var"))
        return 0;
    fuzz::check(list.save("g.var"), "a loaded list saves");
    VariableList back;
    fuzz::check(back.load("g.var"), "a saved list reads");
    fuzz::check(back.size() == list.size(), "a saved list keeps its variables");
    for (int i = 0; i < list.size() && i < back.size(); ++i) {
        const Variable* a = list.get(i);
        const Variable* b = back.get(i);
        fuzz::check(a->getTypeId() == b->getTypeId(), "a saved variable keeps its type");
        Type* t = Type::getType(a->getTypeId());
        fuzz::check(t != nullptr, "a loaded variable has a known type");
        char text[Type::TEXT_SIZE];
        t->toString(a->getCollection(), a->getValue(), text, true);
    }
    return 0;
}
