// The interface orders: function 407 + k posts the interface request event
// 31 + k. Instant orders post and go on; the orders whose request carries a
// request id (the action's id) wait for the interface's OrderDone with that
// id. Nothing is posted when nobody listens.
#include "script/builtins/Builtins.h"
#include "script/builtins/BuiltinSteps.h"

#include "script/Action.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Type.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cstring>

using steps::get;

namespace {

const int FIRST_FUNC = 407, COUNT = 25;

int orderTypeAt = -1, valueAt = -1;

int eventOf(Action* a) {
    return a->topFunction() - FIRST_FUNC + Event::FIRST_REQUEST;
}

int fieldAt(const Event* e, const char* name) {
    for (int i = 0; i < e->dataCount; ++i)
        if (std::strcmp(e->data[i].name, name) == 0)
            return Type::calcStructureSize(e->data, i);
    return -1;
}

// An OrderDone of this tick answers the request.
bool findOrderDone(Messenger* m, int eventId, int requestId) {
    if (orderTypeAt < 0) {
        const Event* done = Event::getEvent(Event::ORDER_DONE);
        orderTypeAt = fieldAt(done, "orderType");
        valueAt = fieldAt(done, "value");
    }
    const int n = m->pollEvent(Event::ORDER_DONE);
    const Collection<Message*>& list = m->getEventCollection();
    if (orderTypeAt < 0 || valueAt < 0)
        return false;
    for (int i = 0; i < n && i < list.getSize(); ++i) {
        const void* data = list[i]->parameters;
        if (get<int32_t>(data, orderTypeAt) == eventId && get<int32_t>(data, valueAt) == requestId)
            return true;
    }
    return false;
}

void instantOrder(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    const int eventId = eventOf(a);
    Messenger* m = steps::messenger();
    if (m && m->hasListeners(eventId))
        m->generateEvent(eventId, steps::block(params), false);
    steps::closing(a);
}

void latentOrder(Action* a, void*, void* params) {
    const int eventId = eventOf(a);
    Messenger* m = steps::messenger();
    if (a->shuttingDown) {
        // Only a posted order holds a registration (the order still active).
        if (m)
            m->unregisterListener(Event::ORDER_DONE);
        steps::closing(a);
        return;
    }
    if (!m) {
        steps::finish(a);
    } else if (a->starting) {
        if (!m->hasListeners(eventId)) {
            steps::finish(a);
        } else {
            const Event* e = Event::getEvent(eventId);
            void* data = Type::newStructure(e->data, e->dataCount, nullptr);
            steps::put<int32_t>(data, a->id);
            const int rest = Type::calcStructureSize(e->data, 1);
            Type::assignStructure(e->data + 1, e->dataCount - 1, static_cast<char*>(data) + rest,
                                  steps::block(params));
            m->generateEvent(eventId, data, false);
            Type::deleteStructure(e->data, e->dataCount, data);
            m->registerListener(Event::ORDER_DONE);
        }
    } else if (findOrderDone(m, eventId, a->id)) {
        m->unregisterListener(Event::ORDER_DONE);
        steps::finish(a);
    }
    steps::closing(a);
}

} // namespace

void bindInterfaceOrders() {
    // The event table is built after the handlers are bound.
    orderTypeAt = valueAt = -1;
    for (int id = FIRST_FUNC; id < FIRST_FUNC + COUNT; ++id) {
        const Func* f = Func::getFunc(id);
        Func::registerPtr(f->name, f->kind == Func::LATENT ? latentOrder : instantOrder);
    }
}
