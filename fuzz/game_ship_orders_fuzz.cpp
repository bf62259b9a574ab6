// Order reception on a test ship fed arbitrary kind-3 and kind-4 words: any
// code, broken arguments, every order mode and sending party. The queue is
// never empty, the current order is one of the ship's entries, and no
// counter goes below 0.
#include "FuzzShips.h"

#include "framework/Framework.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/ShipScriptInside.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    if (size < 2)
        return 0;
    Entity* e = fuzz::testShip(world);
    ShipScript* s = ShipScript::of(e);
    if (!s)
        return 0;
    s->start();
    insideOf(s).orders.mode = data[0] % 3;
    const int party = int(int8_t(data[1])) % 3;
    Framework::framework->messenger->registerListener(ShipScript::EVENT_ORDER_DONE);
    // The rest as messages of up to 80 words, each led by its kind byte.
    std::size_t at = 2;
    for (int n = 0; n < 4 && at < size; ++n) {
        const int kind = (data[at++] & 1) ? ShipScript::MSG_QUEUE_ORDER : ShipScript::MSG_ORDER;
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        const std::size_t bytes = std::min<std::size_t>(size - at, 80 * 4);
        std::memcpy(words, data + at, bytes);
        at += bytes;
        Message* m = new Message(Handle(), kind, Framework::framework->tickCount, words, 0);
        m->party = party;
        e->receiveMessage(m);
    }
    s->think();
    auto& orders = insideOf(s).orders;
    fuzz::check(!orders.queue.empty(), "the queue is never empty");
    const bool known = orders.current == &orders.instant || orders.current == &orders.held ||
                       orders.current == orders.queue.front();
    fuzz::check(known, "the current order is one of the ship's entries");
    for (int c : orders.subsystemSuspensions)
        fuzz::check(c >= 0, "suspension counters stay at 0 or more");
    for (int id = 0; id < ShipScript::NUM_ACTIONS; ++id)
        fuzz::check(s->action(id).suspendCount >= 0, "action suspensions stay at 0 or more");
    Framework::framework->messenger->unregisterListener(ShipScript::EVENT_ORDER_DONE);
    Framework::framework->messenger->advance();
    world->clear();
    return 0;
}
