#pragma once

// What the actions of a ship's life share: the message kinds and words they
// read, the events they raise and the small look-ups they all make.
#include "foundation/FormattedLine.h"
#include "foundation/Handle.h"
#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "core/AIRequest.h"
#include "world/AIScript.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstdint>
#include <initializer_list>

namespace shiplife {

enum MessageKind {
    MSG_DIE = 1,
    MSG_ORDER = 3,
    MSG_QUEUE_ORDER = 4,
    MSG_TAKE_DAMAGE = 6,
    MSG_HEAL = 7,
    MSG_CHANGE_TEMPERATURE = 8,
    MSG_DOCKED = 18,
    MSG_IMMEDIATE_LAUNCH = 37
};

enum Event {
    EVENT_SHIP_DIED = 0,
    EVENT_SHIP_PRODUCED = 2,
    EVENT_PRODUCTION_STARTED = 6,
    EVENT_INVASION_STARTED = 10,
    EVENT_SHIP_UPGRADED = 22,
    EVENT_SHIP_ATTACKED = 23,
    EVENT_PRODUCTION_ABORTED = 24,
    EVENT_HOSTILE_ACT = 27
};

enum Request {
    REQUEST_UNDOCKED = 19,
    REQUEST_PISS_OFF = 21,
    REQUEST_INVADE = 23,
    REQUEST_INVASION_COMPLETE = 26,
    REQUEST_INVASION_ABORTED = 27
};

enum OrderCode {
    ABORT_PRODUCTION_ORDER = 27,
    UPGRADE_ORDER = 29,
    BECOME_ALIVE_ORDER = 33,
    ABORT_GENE_EXTRACTION_ORDER = 41,
    LAUNCHING_ORDER = 45
};

enum { SHIP_TYPE = 1, SOLID_TYPE = 512 };

inline Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

inline Entity* resolve(Handle h) {
    World* w = World::current();
    return w && !h.isDummy() ? w->getEntity(h) : nullptr;
}

inline float tickLength() {
    return SimClock::tickLength();
}

// The party's record; null outside 0..255 or without a match.
inline Player* playerOf(int party) {
    GameState* g = GameState::current();
    return g && party >= 0 && party < Player::MAX_PARTIES ? g->GetPlayer(party) : nullptr;
}

// A party outside the match's table counts as none.
inline int validParty(int party) {
    return party >= 0 && party < Player::MAX_PARTIES ? party : -1;
}

inline bool handled(const Message& m) {
    return m.tag != 0;
}

inline void markHandled(Message& m) {
    m.tag = 1;
}

// The tick's next order message after m (from the head for null), flagged
// handled as it is taken; null when none is left.
inline Message* nextTickOrder(Entity* e, Message* after) {
    const int now = SimClock::tickCount();
    for (Message* m = after ? after->next : e->getMessages(); m && m->tickNo <= now; m = m->next)
        if (m->tickNo == now && !handled(*m) && (m->type == MSG_ORDER || m->type == MSG_QUEUE_ORDER)) {
            markHandled(*m);
            return m;
        }
    return nullptr;
}

// Raised only while someone listens; the handles as their two words.
inline void raise(int event, std::initializer_list<Handle> handles,
                  std::initializer_list<int32_t> tail = {}) {
    Messenger* m = messenger();
    if (!m || !m->hasListeners(event))
        return;
    int32_t words[16] = {};
    int n = 0;
    for (const Handle& h : handles) {
        words[n++] = h.getIndex();
        words[n++] = h.getId();
    }
    for (int32_t v : tail)
        if (n < 16)
            words[n++] = v;
    m->generateEvent(event, words, false);
}

// A request with no parameters to the entity's script, when both exist.
inline bool request(const Handle& from, const Handle& to, int code) {
    Entity* e = resolve(to);
    AIScript* s = e ? e->getAIScript() : nullptr;
    if (!s)
        return false;
    AIRequest r(from, code);
    return s->handleRequest(&r, nullptr);
}

// A global message to the party, with the ship's name as its 's'.
inline void tell(int party, int message, const char* shipName = nullptr) {
    GameState* g = GameState::current();
    if (!g || party < 0 || party >= Player::MAX_PARTIES || message < 0 || message >= GM_COUNT)
        return;
    InsertedText inserts[2] = {{'s', shipName ? shipName : ""}, {0, nullptr}};
    g->announce(gGlobalMessages[message], shipName ? inserts : nullptr, party);
}

// A local order message from one ship to another, due next tick.
inline void sendOrder(const Handle& from, const Handle& to, int code, std::initializer_list<int32_t> args) {
    Messenger* m = messenger();
    if (!m)
        return;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setInt(-1);
    words[1].setInt(code);
    int n = 2;
    for (int32_t v : args)
        words[n++].setInt(v);
    m->send(from, to, MSG_ORDER, 1, words, -1);
}

} // namespace shiplife
