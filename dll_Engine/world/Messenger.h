#pragma once

#include "foundation/Collection.h"
#include "foundation/Handle.h"
#include "world/Message.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class Group;

// The bus for entity messages and game events.
//
// An entity message carries the tick at which it is due and goes into the
// receiver's sorted list: at once for local messages (scripts, ship
// behaviour and the computer player run alike on every machine), or, for a
// player's synchronised orders, through the network session or, in single
// play, the order record. A game event is a message queued under its event
// id (0..80) for the next tick (tick + 4 through the network); polls in that
// tick see it without taking it, and advance deletes it at the end of that
// tick. Ids 81..84 are answered by polling an entity and never queued.
class Messenger {
public:
    static constexpr int NUM_EVENTS = 81;
    // The most a received block may carry.
    static constexpr int MAX_WORDS = Message::NUM_PARAMETERS;

    // The data size of an event in bytes (0: all 600); the script language's
    // event table installs it.
    static int (*eventDataSize)(int eventId);

    Messenger();
    virtual ~Messenger();

    // count -1: local, delivered now for tick now + delay. Any other count:
    // a synchronised order of that many words, taken only in play.
    void send(const Handle& sender, const Handle& receiver, int type, int delay,
              const Message::Parameter* params, int count);
    // To every member that resolves, in member order.
    void send(const Handle& sender, Group* receivers, int type, int delay, const Message::Parameter* params,
              int count);
    // Local delivery; params points to 150 words or is null.
    void injectMessage(const Handle& sender, const Handle& receiver, int type, int tickNo,
                       const Message::Parameter* params, int party = -1);
    // Delivery of an order received as a block of count words, stamped with
    // the party that sent it (-1: this machine); false, nothing delivered,
    // when count is outside 0..150 or the block is shorter than count words.
    bool injectMessageBlock(const Handle& sender, const Handle& receiver, int type, int tickNo,
                            const void* block, int blockBytes, int count, int party = -1);

    // data must hold the event's whole data block (the event table's size,
    // up to Message::PARAMETER_BYTES): it is copied as the event is sent.
    void generateEvent(int eventId, const void* data, bool networked);
    // The same for a record shorter than the block, such as a few words:
    // they lead a zeroed block, so no caller has to size its record.
    template <typename T, std::size_t N>
    void generateEvent(int eventId, const T (&record)[N], bool networked) {
        static_assert(std::is_trivially_copyable<T>::value, "event records are plain words");
        Message::Parameter block[Message::NUM_PARAMETERS] = {};
        std::memcpy(block, record, std::min(sizeof record, sizeof block));
        generateEvent(eventId, static_cast<const void*>(block), networked);
    }
    // Queues for tickNo; ids outside 0..80 are refused.
    bool injectEvent(int eventId, const void* data, int tickNo);
    // An event received as a block: false, nothing queued, when the id is
    // outside 0..80 or the block is shorter than the event's data.
    bool injectEventBlock(int eventId, const void* block, int blockBytes, int tickNo);

    // The events of that id due now, in queue order (see getEventCollection).
    int pollEvent(int eventId);
    const Collection<Message*>& getEventCollection() const { return resultEvents; }
    void clearResultEvents();
    // A result made by an entity's own poll, owned by the result collection.
    void addResultEvent(int eventId, const void* data);

    void registerListener(int eventId);
    void unregisterListener(int eventId);
    bool hasListeners(int eventId) const;

    // End of tick: deletes every queued event due at or before now.
    void advance();
    // Deletes every queued event (a load puts the saved ones in their place).
    void clearQueues();
    void logMessage(const Handle&, Message*) {}

    // Queued events of an id (tests and diagnostics).
    int getQueuedCount(int eventId) const;
    // The queue of an id, in queue order (a save keeps the events due later);
    // null outside 0..80.
    const Collection<Message*>* getQueue(int eventId) const {
        return validEvent(eventId) ? &eventQueues[eventId] : nullptr;
    }
    // The bytes an event of that id carries.
    static int eventBytes(int eventId) { return dataBytes(eventId); }

private:
    // A copy would free the same messages twice.
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;
    // The bytes an event's data takes.
    static int dataBytes(int eventId);
    static bool validEvent(int eventId) { return eventId >= 0 && eventId < NUM_EVENTS; }

    bool resultOwnsMessages;
    Collection<Message*> resultEvents;
    int32_t listenerCounts[NUM_EVENTS];
    Collection<Message*> eventQueues[NUM_EVENTS];
};
