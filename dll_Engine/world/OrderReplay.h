#pragma once

#include "foundation/Handle.h"
#include "world/Message.h"

#include <cstdint>

// The ordered record of every synchronised order of a match, each with the
// tick in which it was recorded: in single play the messenger stores an
// order before delivering it, in a network game the game flow stores every
// order that arrives from the host. Walk it from rewind().
class OrderReplay {
public:
    // The most records one match keeps by default (some 160 MB); a store
    // beyond the limit is refused.
    static constexpr int MAX_RECORDS = 1 << 18;

    // One recorded order.
    class Data {
    public:
        // The tick is kept as passed; the first count words (0..150) are copied.
        Data(const Handle& sender, const Handle& receiver, int type, int tickNo,
             const Message::Parameter* params, int count);
        Data(const Data& other);
        Data& operator=(const Data& other);
        ~Data();
        Data* next() const { return link; }

        Handle sender;
        Handle receiver;
        int32_t tickNo;
        int32_t type;
        int32_t count;
        // The party whose machine sent it (-1: this machine).
        int32_t party = -1;
        Message::Parameter parameters[Message::NUM_PARAMETERS];

    private:
        friend class OrderReplay;
        Data* link;
    };

    explicit OrderReplay(int maxRecords = MAX_RECORDS);
    virtual ~OrderReplay();

    // Appends the order stamped with the current tick (not the delivery
    // tick passed in). False, nothing stored, when count is outside 0..150
    // or the record is full.
    bool store(const Handle& sender, const Handle& receiver, int type, int tickNo,
               const Message::Parameter* params, int count, int party = -1);
    Data* rewind() const { return first; }
    void clear();
    int getCount() const { return records; }
    // Kept in no file.
    bool save(const char*) { return true; }
    bool load(const char*) { return true; }

private:
    OrderReplay(const OrderReplay&) = delete;
    OrderReplay& operator=(const OrderReplay&) = delete;

    Data* first;
    Data* last;
    int32_t records;
    int32_t limit;
};
