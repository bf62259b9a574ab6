/*
 * Gives orders to a shipment's convoy as one group: it is sent towards the leader's current
 * position, or killed and emptied when the record ends.
 */
#include "strategist/TradeRecord.h"

#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"

TradeRecord::TradeRecord(const Handle& leaderHandle, int k, const std::string& n)
    : kind(k), name(n), leader(leaderHandle) {}

void TradeRecord::moveConvoy() {
    Entity* e = strategist::resolve(leader);
    Messenger* m = strategist::messenger();
    // With no leader or messenger, no order goes out.
    if (!e || !m)
        return;
    // Waiter, "SlowMove", the leader's place, the speed.
    enum { SLOW_MOVE = 11, MSG_ORDER = 3 };
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setInt(-1);
    words[1].setInt(SLOW_MOVE);
    float at[3];
    e->getPosition(at, 1);
    for (int i = 0; i < 3; ++i)
        words[2 + i].setFloat(at[i]);
    words[5].setFloat(-3.0f);
    m->send(e->getHandle(), &convoy, MSG_ORDER, 1, words, -1);
}

void TradeRecord::disband() {
    // Ships must be marked dead before clear() empties the group; ships already sold are no longer
    // members and survive.
    for (int i = 0; i < convoy.getSize(); ++i)
        if (Entity* e = convoy.getEntity(i))
            e->setState(Entity::DEAD);
    convoy.clear();
}
