/*
 * Keeps orders in a singly linked list that owns its records. store appends at the tail, so
 * walking from rewind through next gives the orders in the sequence they were stored, and clear
 * frees them all.
 */
#include "world/OrderReplay.h"

#include "graphics/physics/SimClock.h"

#include <algorithm>
#include <cstring>

OrderReplay::Data::Data(const Handle& s, const Handle& r, int t, int tick, const Message::Parameter* params,
                        int n)
    : sender(s), receiver(r), tickNo(tick), type(t), count(std::clamp(n, 0, Message::NUM_PARAMETERS)),
      link(nullptr) {
    std::memset(parameters, 0, sizeof parameters);
    // count is already clamped, so 200 copies 150 words and -5 copies none.
    if (params && count > 0)
        std::memcpy(parameters, params, std::size_t(count) * sizeof(Message::Parameter));
}

// The link is copied too, so next() on a copy leads into the original's list, without owning it.
OrderReplay::Data::Data(const Data& o)
    : sender(o.sender), receiver(o.receiver), tickNo(o.tickNo), type(o.type), count(o.count), party(o.party),
      link(o.link) {
    std::memcpy(parameters, o.parameters, sizeof parameters);
}

OrderReplay::Data& OrderReplay::Data::operator=(const Data& o) {
    sender = o.sender;
    receiver = o.receiver;
    tickNo = o.tickNo;
    type = o.type;
    count = o.count;
    party = o.party;
    std::memcpy(parameters, o.parameters, sizeof parameters);
    link = o.link;
    return *this;
}

OrderReplay::Data::~Data() {
    sender.setDummy();
    receiver.setDummy();
}

OrderReplay::OrderReplay(int maxRecords) : first(nullptr), last(nullptr), records(0), limit(maxRecords) {}

OrderReplay::~OrderReplay() {
    clear();
}

bool OrderReplay::store(const Handle& sender, const Handle& receiver, int type, int,
                        const Message::Parameter* params, int count, int party) {
    // Refusals come before the allocation, leaving the list unchanged.
    if (count < 0 || count > Message::NUM_PARAMETERS || records >= limit)
        return false;
    Data* d = new Data(sender, receiver, type, SimClock::tickCount(), params, count);
    d->party = party;
    if (last)
        last->link = d;
    else
        first = d;
    last = d;
    ++records;
    return true;
}

void OrderReplay::clear() {
    while (first) {
        Data* d = first;
        // The link has to be read before its record is deleted.
        first = d->link;
        delete d;
    }
    // store appends to last, so a stale pointer here would link a new order onto a freed record.
    last = nullptr;
    records = 0;
}
