/*
 * Routes entity messages to their receivers and keeps one queue of events per id. Both forms of
 * send work out a due tick; local messages go straight to injectMessage, while synchronised orders
 * go to the session or are recorded and then injected. Events wait in their queue until pollEvent
 * finds their tick equal to the current one, and advance frees them afterwards. The result
 * collection either borrows queued messages or owns its own, as resultOwnsMessages tells, and the
 * two are not mixed.
 */
#include "world/Messenger.h"

#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/OrderReplay.h"
#include "world/World.h"
#include "world/WorldHooks.h"

#include <cstring>

int (*Messenger::eventDataSize)(int) = nullptr;

Messenger::Messenger() : resultOwnsMessages(false) {
    std::memset(listenerCounts, 0, sizeof listenerCounts);
}

Messenger::~Messenger() {
    clearQueues();
}

void Messenger::clearQueues() {
    // the results of a poll may borrow queued messages
    clearResultEvents();
    for (Collection<Message*>& q : eventQueues) {
        for (int i = 0; i < q.getSize(); ++i)
            delete q[i];
        q.clear();
    }
}

int Messenger::dataBytes(int eventId) {
    // A size of 8 stays 8, while a missing table, 0 or 700 all give 600.
    int n = eventDataSize ? eventDataSize(eventId) : 0;
    if (n <= 0 || n > Message::PARAMETER_BYTES)
        n = Message::PARAMETER_BYTES;
    return n;
}

void Messenger::send(const Handle& sender, const Handle& receiver, int type, int delay,
                     const Message::Parameter* params, int count) {
    if (receiver.getId() == -1)
        return;
    // At tick 100 a delay of 3 makes the message due at tick 103.
    const int tickNo = SimClock::tickCount() + delay;
    // The local path skips the play test, the session and the record. params must be null or hold
    // all 150 words, because injectMessage copies the full size.
    if (count == -1) {
        injectMessage(sender, receiver, type, tickNo, params);
        return;
    }
    Framework* fw = Framework::framework;
    const WorldHooks& hooks = worldHooks();
    if (!fw || !hooks.playing || !hooks.playing())
        return;
    if (count < 0 || count > MAX_WORDS)
        return;
    // In a session nothing is delivered here; the order is only handed to the hook.
    if (fw->session) {
        if (hooks.sendOrder)
            hooks.sendOrder(sender, receiver, type, tickNo, const_cast<Message::Parameter*>(params), count);
        return;
    }
    // The result is not checked, so a full record does not hold back the order.
    if (fw->orderReplay)
        fw->orderReplay->store(sender, receiver, type, tickNo, params, count);
    // The sender's count words lead a zeroed block: a caller's record may be
    // shorter than a whole message.
    Message::Parameter words[Message::NUM_PARAMETERS];
    std::memset(words, 0, sizeof words);
    if (count > 0 && params)
        std::memcpy(words, params, std::size_t(count) * sizeof(Message::Parameter));
    injectMessage(sender, receiver, type, tickNo, words);
}

void Messenger::send(const Handle& sender, Group* receivers, int type, int delay,
                     const Message::Parameter* params, int count) {
    if (!receivers)
        return;
    // Each member gets a message of its own, and in a session or a record each counts as a
    // separate order.
    for (int i = 0; i < receivers->getSize(); ++i)
        if (Entity* e = receivers->getEntity(i))
            send(sender, e->getHandle(), type, delay, params, count);
}

void Messenger::injectMessage(const Handle& sender, const Handle& receiver, int type, int tickNo,
                              const Message::Parameter* params, int party) {
    World* world = World::current();
    Handle h = receiver;
    Entity* e = world ? world->getEntity(h) : nullptr;
    if (!e)
        return;
    // Created only once the receiver is found, so the early return has nothing to free. The party
    // is set before the handover, because from then on the message belongs to the receiver.
    Message* m = new Message(sender, type, tickNo, params, Message::PARAMETER_BYTES);
    m->party = party;
    e->receiveMessage(m);
}

bool Messenger::injectMessageBlock(const Handle& sender, const Handle& receiver, int type, int tickNo,
                                   const void* block, int blockBytes, int count, int party) {
    // count is bounded before it is multiplied, so count * 4 cannot overflow; 3 words need 12
    // bytes. A count of 0 with a null block passes and delivers zeros.
    if (count < 0 || count > MAX_WORDS || blockBytes < 0 || (count > 0 && !block) || blockBytes < count * 4)
        return false;
    Message::Parameter words[Message::NUM_PARAMETERS];
    std::memset(words, 0, sizeof words);
    if (count > 0)
        std::memcpy(words, block, std::size_t(count) * 4);
    // True only says the block was well formed: a receiver that does not resolve is passed over
    // silently.
    injectMessage(sender, receiver, type, tickNo, words, party);
    return true;
}

void Messenger::generateEvent(int eventId, const void* data, bool networked) {
    if (!validEvent(eventId))
        return;
    Framework* fw = Framework::framework;
    const int now = SimClock::tickCount();
    const WorldHooks& hooks = worldHooks();
    // When the hook declines by returning false, the event falls through to the local queue.
    if (networked && fw && fw->session && hooks.sendEvent &&
        hooks.sendEvent(eventId, data, unsigned(dataBytes(eventId)), now))
        return;
    // Due next tick, so pollers that have already run in this tick do not miss it.
    injectEvent(eventId, data, now + 1);
}

bool Messenger::injectEvent(int eventId, const void* data, int tickNo) {
    if (!validEvent(eventId))
        return false;
    eventQueues[eventId].add(new Message(Handle(), eventId, tickNo, data, dataBytes(eventId)));
    return true;
}

bool Messenger::injectEventBlock(int eventId, const void* block, int blockBytes, int tickNo) {
    if (!validEvent(eventId) || blockBytes < 0 || blockBytes > Message::PARAMETER_BYTES)
        return false;
    const int need = eventDataSize ? eventDataSize(eventId) : 0;
    // Here a size of 0 sets no minimum, unlike in dataBytes. With a size of 8, a block of 4 bytes
    // is refused and one of 12 accepted.
    if (need < 0 || need > Message::PARAMETER_BYTES || blockBytes < need || (blockBytes > 0 && !block))
        return false;
    // Exactly what the block holds; the rest of the words stay 0.
    Message::Parameter words[Message::NUM_PARAMETERS];
    std::memset(words, 0, sizeof words);
    if (blockBytes > 0)
        std::memcpy(words, block, std::size_t(blockBytes));
    eventQueues[eventId].add(new Message(Handle(), eventId, tickNo, words, Message::PARAMETER_BYTES));
    return true;
}

int Messenger::pollEvent(int eventId) {
    clearResultEvents();
    if (!validEvent(eventId))
        return 0;
    const int now = SimClock::tickCount();
    const Collection<Message*>& q = eventQueues[eventId];
    // Only an exact tick match counts, and the pointers stay owned by the queue, so the result
    // must not be read after advance or clearQueues.
    for (int i = 0; i < q.getSize(); ++i)
        if (q[i]->tickNo == now)
            resultEvents.add(q[i]);
    return resultEvents.getSize();
}

void Messenger::clearResultEvents() {
    // The flag is reset below, or the next poll's borrowed messages would be deleted here as well
    // as by their queue.
    if (resultOwnsMessages)
        for (int i = 0; i < resultEvents.getSize(); ++i)
            delete resultEvents[i];
    resultEvents.clear();
    resultOwnsMessages = false;
}

void Messenger::addResultEvent(int eventId, const void* data) {
    if (!resultOwnsMessages) {
        // Borrowed messages of a queue are dropped, never freed.
        resultEvents.clear();
        resultOwnsMessages = true;
    }
    // For an id that has no queue, data must hold one Handle.
    resultEvents.add(new Message(Handle(), eventId, SimClock::tickCount() + 1, data,
                                 validEvent(eventId) ? dataBytes(eventId) : int(sizeof(Handle))));
}

void Messenger::registerListener(int eventId) {
    if (validEvent(eventId))
        ++listenerCounts[eventId];
}

void Messenger::unregisterListener(int eventId) {
    if (validEvent(eventId) && listenerCounts[eventId] > 0)
        --listenerCounts[eventId];
}

bool Messenger::hasListeners(int eventId) const {
    return validEvent(eventId) && listenerCounts[eventId] > 0;
}

void Messenger::advance() {
    const int now = SimClock::tickCount();
    // Each queue is rebuilt from its survivors in their old order: at tick 100, events due at 100
    // are deleted and those due at 101 kept.
    for (Collection<Message*>& q : eventQueues) {
        Collection<Message*> kept;
        for (int i = 0; i < q.getSize(); ++i) {
            if (q[i]->tickNo <= now)
                delete q[i];
            else
                kept.add(q[i]);
        }
        q = kept;
    }
}

int Messenger::getQueuedCount(int eventId) const {
    return validEvent(eventId) ? eventQueues[eventId].getSize() : 0;
}
