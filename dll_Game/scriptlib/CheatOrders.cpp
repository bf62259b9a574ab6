#include "scriptlib/CheatOrders.h"

#include "core/GameState.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "shipai/ShipScript.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum { MSG_DIE = 1, MSG_TAKE_DAMAGE = 6, MSG_HELP_CALL = 48 };

Player* party(int index, int below) {
    GameState* gs = GameState::current();
    return gs && index >= 0 && index < below ? &gs->players[index] : nullptr;
}

Entity* resolve(Handle& h) {
    World* world = World::current();
    return world ? world->getEntity(h) : nullptr;
}

Ship* shipOf(Handle h) {
    Entity* e = resolve(h);
    return e && e->getSpecific() ? Ship::of(e) : nullptr;
}

void send(const Handle& from, const Handle& to, int kind, const Message::Parameter* words) {
    Framework* fw = Framework::framework;
    if (Messenger* m = fw ? fw->messenger : nullptr)
        m->send(from, to, kind, 1, words, -1);
}

// Five words: an int, two floats, and -1, -1 (whose meaning is the receiver's).
void sendFive(const Handle& to, int kind, float first, float second, float third, bool firstIsInt) {
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    if (firstIsInt)
        words[0].setInt(int(first));
    else
        words[0].setFloat(first);
    words[1].setFloat(second);
    words[2].setFloat(third);
    words[3].setInt(-1);
    words[4].setInt(-1);
    send(Handle::dummy(), to, kind, words);
}

} // namespace

namespace CheatOrders {

void kill(const Handle& unit, bool explode) {
    if (!unit.isDummy())
        sendFive(unit, MSG_DIE, 1.0f, explode ? 50.0f : 0.0f, explode ? 300.0f : 0.0f, true);
}

void damage(const Handle& unit, float amount) {
    // Rewritten by every use, as the receivers read them.
    static Message::Parameter damageWords[Message::NUM_PARAMETERS];
    if (unit.isDummy())
        return;
    damageWords[0].setFloat(amount);
    damageWords[1].setInt(0);
    damageWords[2].setInt(1);
    damageWords[3].setInt(-1);
    damageWords[4].setInt(-1);
    send(Handle::dummy(), unit, MSG_TAKE_DAMAGE, damageWords);
}

void invade(const Handle& unit, const char* percentWord) {
    if (Ship* s = shipOf(unit)) {
        const float percent = percentWord ? float(std::atof(percentWord)) : 0.0f;
        s->invasionProgress += !percentWord ? 0.003f : percent > 100.0f ? 1.0f : percent / 100.0f;
        s->invaded = true;
    }
}

void setOwner(const Handle& unit, int owner) {
    Handle h = unit;
    Entity* e = resolve(h);
    // The match keeps 256 parties.
    if (e && owner >= 0 && owner < GameState::MAX_PARTIES)
        e->setPlayer(owner);
}

void setBlood(int index, float amount) {
    if (Player* p = party(index, GameState::MAX_PARTIES - 1))
        p->bloodAmount = std::clamp(amount == amount ? amount : 0.0f, -float(Player::BLOOD_LIMIT),
                                    float(Player::BLOOD_LIMIT));
}

void setMaintenance(int index, int limit) {
    if (Player* p = party(index, GameState::MAX_PARTIES - 1))
        p->startMaintenanceLimit = Player::clampMaintenance(limit);
}

void helpNear(const Handle& unit, int callerIndex, int helperIndex) {
    Player* caller = party(callerIndex, GameState::MAX_PARTIES);
    Player* helper = party(helperIndex, GameState::MAX_PARTIES);
    if (!caller || !helper)
        return;
    Handle h = unit;
    resolve(h);
    Message::Parameter help[Message::NUM_PARAMETERS] = {};
    help[0].setInt(h.getIndex());
    help[1].setInt(h.getId());
    help[2].setInt(callerIndex);
    send(caller->controller, helper->controller, MSG_HELP_CALL, help);
}

void additionalBlood(const Handle& unit, const char* amount) {
    if (Ship* s = shipOf(unit))
        if (amount)
            s->additionalBlood =
                LineTokens::sameNoCase(amount, "max") ? s->bloodCapacity : float(std::atof(amount));
}

void produce(const Handle& producer, const char* seconds) {
    // the unit first in the producer's line is its current production
    Handle who = producer;
    if (ShipScript* script = ShipScript::of(resolve(who)))
        if (!script->productionLine().empty())
            if (Ship* u = shipOf(script->productionLine().front().unit))
                u->creation.timeLeft = !seconds                                 ? 1.0f
                                       : LineTokens::sameNoCase(seconds, "now") ? 0.0f
                                                                                : float(std::atof(seconds));
}

} // namespace CheatOrders
