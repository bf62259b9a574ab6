// The unit orders of mission scripts: each sends one template order to every
// entity of a collection as a local message (every machine runs the same
// scripts, so nothing goes over the network) and waits until every recipient
// has reported it done through OrderDone.
#include "scriptlib/GameClasses.h"

#include "foundation/Handle.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "scriptlib/types/TShipOrder.h"
#include "core/Order.h"
#include "core/OrderValue.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cstdint>
#include <utility>

namespace {

enum { FIRST_ID = 368, NUM_FUNCTIONS = 39 };
enum { MSG_ORDER = 3, ORDER_DONE_EVENT = 7, SHIP_ORDER_TYPE = 32 };
// The OrderDone words read here, and the statuses that end an order.
enum { STATUS_WORD = 1, VALUE_WORD = 2, COMMANDER_ID_WORD = 6, LAST_STATUS = 4 };

// Function k sends template order k, whose name it has.
const char* const NAMES[NUM_FUNCTIONS] = {"Attack",
                                          "Stop",
                                          "StopExclusive",
                                          "MoveToEntity",
                                          "MoveToEntityExclusive",
                                          "MoveToLocation",
                                          "MoveToLocationExclusive",
                                          "FormationMove",
                                          "JumpToGate",
                                          "JumpFromGate",
                                          "Follow",
                                          "SlowMove",
                                          "GuardEntity",
                                          "GuardLocation",
                                          "GuardAttack",
                                          "FireSpecialAtEntity",
                                          "FireSpecialAtLocation",
                                          "FireSpecialNoTarget",
                                          "ActivateWeapon",
                                          "Harvest",
                                          "Store",
                                          "Heal",
                                          "HoldPosition",
                                          "HoldFire",
                                          "CreateUnit",
                                          "Clone",
                                          "Invade",
                                          "AbortProduction",
                                          "Dock",
                                          "Upgrade",
                                          "GoToGarage",
                                          "CreateUnitFromTarget",
                                          "PlayDead",
                                          "BecomeAlive",
                                          "Suspend",
                                          "Activate",
                                          "UseBuiltInAbility",
                                          "UseBuiltInAbilityNoTarget",
                                          "BeInJumpGate"};

Handle sequenceHandle(const Action* a) {
    Entity* e = a->sequence ? a->sequence->getEntity() : nullptr;
    return e ? e->getHandle() : Handle();
}

// The order message's words: the sending action's id, then the order value
// built from the call's leading parameters.
void orderWords(int k, int actionId, const unsigned char* params, Message::Parameter* words) {
    OrderValue order;
    order.templateOrder = k;
    if (const Order* o = Order::getOrder(k)) {
        Type::newStructure(o->params, o->paramCount, order.values);
        Type::assignStructure(o->params, o->paramCount, order.values, params);
        order.hasValues = true;
    }
    words[0].setInt(actionId);
    Type* t = Type::getType(SHIP_ORDER_TYPE);
    if (!t)
        return;
    void* copy = t->newValue(0, &words[1]);
    t->assignValue(0, copy, &order);
}

// Sends the order to every recipient that still exists; how many got it.
int32_t sendOrders(Action* a, int k, const unsigned char* params) {
    Messenger* m = steps::messenger();
    const int id = FIRST_ID + k;
    const int at = steps::paramIndex(id, "entities");
    if (!m || at < 0)
        return 0;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    orderWords(k, a->id, params, words);
    const Handle sender = sequenceHandle(a);
    const auto* recipients = reinterpret_cast<const VCollection*>(params + steps::paramOffset(id, at));
    int32_t sent = 0;
    for (int i = 0; i < recipients->getSize(); ++i) {
        Entity* e = steps::entityAt(recipients->element(i));
        if (!e)
            continue;
        m->send(sender, e->getHandle(), MSG_ORDER, 1, words, -1);
        ++sent;
    }
    return sent;
}

// The reports of this tick that answer this action: the commander is this
// script's sequence entity (by unique id; its slot may differ), the value
// this action's id. A recipient that reports twice counts twice.
int32_t reportsFor(const Action* a) {
    Messenger* m = steps::messenger();
    if (!m)
        return 0;
    const int n = m->pollEvent(ORDER_DONE_EVENT);
    const Collection<Message*>& list = m->getEventCollection();
    const int32_t commander = sequenceHandle(a).getId();
    int32_t found = 0;
    for (int i = 0; i < n && i < list.getSize(); ++i) {
        const Message::Parameter* w = list[i]->parameters;
        const int32_t status = w[STATUS_WORD].getInt();
        if (w[COMMANDER_ID_WORD].getInt() == commander && w[VALUE_WORD].getInt() == a->id && status >= 0 &&
            status <= LAST_STATUS)
            ++found;
    }
    return found;
}

template <int K> void unitOrder(Action* a, void*, void* params) {
    Messenger* m = steps::messenger();
    int32_t left = a->locals ? steps::get<int32_t>(a->locals, 0) : 0;
    if (a->shuttingDown) {
        if (m)
            m->unregisterListener(ORDER_DONE_EVENT);
        return;
    }
    if (a->starting) {
        left = sendOrders(a, K, steps::block(params));
        if (a->locals)
            steps::put<int32_t>(a->locals, left);
        if (m)
            m->registerListener(ORDER_DONE_EVENT);
        steps::closing(a);
        return;
    }
    left -= reportsFor(a);
    if (a->locals)
        steps::put<int32_t>(a->locals, left);
    if (left <= 0) {
        if (m)
            m->unregisterListener(ORDER_DONE_EVENT);
        steps::finish(a);
    }
}

template <int... K> void bindAll(std::integer_sequence<int, K...>) {
    ((bindGameFunction(NAMES[K], unitOrder<K>)), ...);
}

} // namespace

void registerUnitOrderFunctions() {
    bindAll(std::make_integer_sequence<int, NUM_FUNCTIONS>());
}
