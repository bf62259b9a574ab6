#pragma once

// Test ships of two hostile parties with their statistics, a producer with
// a production slot, and the messages of a ship's body.
#include "ShipCombatFixture.h"

#include "core/DNA.h"
#include "core/Gene.h"
#include "world/Message.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/Messenger.h"

#include <vector>

class ShipLifeTest : public ShipCombatTest {
protected:
    using S = ShipScript;
    enum { MSG_DIE = 1, MSG_TAKE_DAMAGE = 6, MSG_HEAL = 7, MSG_TEMPERATURE = 8 };

    // The dead ships are the match's: each test is a match of its own.
    ShipLifeTest() {
        S::globalGroup().clear();
        // Docking by a ship's own tags flies the last stretch on this model.
        ObjectFactory::instance()->registerClass("Speed_Heading", "PhysicsScript", Speed_Heading::create);
        withPlayArea();
        for (int p = 0; p < 2; ++p) {
            match->players[p].state = Player::HUMAN;
            match->players[p].InitStatFields();
            match->players[p].partyIndex = p;
            match->players[p].maintenanceLimit = match->players[p].startMaintenanceLimit = 100;
            match->players[p].bloodAmount = 5000.0f;
        }
    }
    ~ShipLifeTest() override { S::globalGroup().clear(); }
    // A ship of the party with one gene, living, base 200 and 300 hit points.
    S* living(int party, const float* at) {
        S* s = unit(party, at);
        shipOf(s)->genes->addGene(new Gene(ATTRIBUTE_WEAPON, laser(), 1));
        tick(); // the ship takes its gene
        shipOf(s)->hitPointReserve = 0.0f;
        shipOf(s)->hitPoints = shipOf(s)->maxHitPoints;
        return s;
    }
    // A message of the current tick: handled by the next tick.
    Message* send(S* s, int type, std::vector<Message::Parameter> words, Handle sender = Handle()) {
        Message::Parameter all[Message::NUM_PARAMETERS] = {};
        for (std::size_t i = 0; i < words.size(); ++i)
            all[i] = words[i];
        Message* m = new Message(sender, type, sim.fw().tickCount, all, 0);
        of(s)->receiveMessage(m);
        return m;
    }
    static Message::Parameter f(float v) {
        Message::Parameter p;
        p.setFloat(v);
        return p;
    }
    static Message::Parameter i(int v) {
        Message::Parameter p;
        p.setInt(v);
        return p;
    }
    Message* hit(S* s, float amount, int party, Handle sender = Handle(), int weapon = -1, int noBlame = 0) {
        return send(s, MSG_TAKE_DAMAGE, {f(amount), i(0), i(noBlame), i(party), i(weapon)}, sender);
    }
    void order(S* s, int code, std::vector<int32_t> args = {}, int waiter = -1) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setInt(waiter);
        words[1].setInt(code);
        for (std::size_t k = 0; k < args.size(); ++k)
            words[2 + k].setInt(args[k]);
        of(s)->receiveMessage(new Message(Handle(), S::MSG_ORDER, sim.fw().tickCount, words, 0));
    }
    int stat(int party, int field) { return match->players[party].stats[std::size_t(field)]; }
    bool gone(Handle h) {
        Entity* e = world->getEntity(h);
        return !e || e->getState() == Entity::DEAD;
    }
    // Counts the events of an id over the next n ticks.
    int countEvents(int event, int n) {
        Messenger* m = sim.fw().messenger;
        int seen = 0;
        for (int k = 0; k < n; ++k) {
            TickDriver::flush();
            seen += m->pollEvent(event);
            m->clearResultEvents();
            TickDriver::advance();
            ++sim.fw().tickCount;
        }
        return seen;
    }
    // The cargo container a ship's death event names over the next n ticks;
    // dummy when it names none or the ship does not die meanwhile.
    Handle cargoOfDeath(S* s, int n) {
        Messenger* m = sim.fw().messenger;
        m->registerListener(0);
        const Handle self = of(s)->getHandle();
        Handle cargo = Handle::dummy();
        for (int k = 0; k < n; ++k) {
            TickDriver::flush();
            m->pollEvent(0);
            const Collection<Message*>& events = m->getEventCollection();
            for (int e = 0; e < events.getSize(); ++e) {
                const Message::Parameter* w = events[e]->parameters;
                if (w[0].getInt() == self.getIndex() && w[1].getInt() == self.getId())
                    cargo = Handle(w[2].getInt(), w[3].getInt());
            }
            m->clearResultEvents();
            TickDriver::advance();
            ++sim.fw().tickCount;
        }
        m->unregisterListener(0);
        return cargo;
    }
    // The first ship in the world whose parent is s (its clone or unit);
    // dummy for none.
    Handle childOf(S* s) {
        struct ChildOf : Filter {
            Handle parent;
            bool test(Entity* e) override {
                Ship* c = Ship::of(e);
                return c && c->parent == parent;
            }
        } filter;
        filter.parent = of(s)->getHandle();
        Group found;
        world->fillGroup(&found, &filter);
        return found.getSize() > 0 ? found.getMember(0) : Handle::dummy();
    }
    S* remember(S* s) {
        selfOf[s] = of(s)->getHandle();
        return s;
    }
    std::map<S*, Handle> selfOf;
};
