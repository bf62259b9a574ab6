#pragma once

// Ships with bodies at given points in a match of three parties (0 and 1
// friends, 2 their enemy), the game's fourteen modifier classes over
// modifier files the test writes, and ticks that run each ship's update.
#include "../../core/tests/GeneticsFixture.h"

#include "core/EffectDefinition.h"
#include "core/FiredWeaponEffect.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "platform/MessageBox.h"
#include "core/ModifierState.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <string>
#include <vector>

class ModifierFixture : public GeneticsFixture {
protected:
    ModifierFixture() {
        write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nnone\nnone\n");
        write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n2\n"
                                            "1 0 0 1 0 0 0 \"front\"\n-3 2 0 1 0 0 0 \"back\"\n}\n");
        write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        world = new World();
        sim.fw().world = world;
        world->init();
        World::catalog.count = [] { return 1; };
        World::catalog.name = [](int) { return "ship"; };
        World::catalog.create = [](World* w, int, const char*) {
            static EntityParams p;
            p.type = EntityType::SHIP;
            p.collisionType = Entity::SPHERE;
            p.acceptsMessages = true;
            p.specificClass = "Ship";
            p.bodyPath = "../data/bodies/ship";
            return w->createPrototype(&p, nullptr);
        };
        for (int p = 0; p < 3; ++p) {
            match->players[p].state = Player::HUMAN;
            match->players[p].partyIndex = p;
            for (int q = 0; q < 3; ++q)
                match->players[p].attitude[q] = (p == 2) == (q == 2) ? Player::FRIENDLY : Player::HOSTILE;
        }
        sim.fw().tickLength = 0.5f;
        sim.fw().tickCount = 10;
        boxes().clear();
        previous = platform::setMessageBoxHandler(recordBox);
    }
    ~ModifierFixture() override {
        platform::setMessageBoxHandler(previous);
        sim.fw().world = nullptr;
        delete world;
        World::catalog = World::PrototypeCatalog();
    }

    static std::vector<std::string>& boxes() {
        static std::vector<std::string> shown;
        return shown;
    }
    static int recordBox(const char* text, const char*, int) {
        boxes().push_back(text);
        return IDOK;
    }

    // A modifier file of that class: category 1, weightFactor 2, lifetime 2
    // (four ticks), then the lines given.
    void modifier(const char* file, const char* className, const std::string& lines,
                  const char* category = "category 1") {
        write(std::string("data/objects/modifiers/") + file + ".mdf",
              std::string("class ") + className + "\ndisplayName " + className +
                  "\nicon global m.dds\ntooltip A modifier\n" + category + "\nweightFactor 2\nlifetime 2\n" +
                  lines);
    }
    // The effects of a modifier: one entry per event text.
    void effects(const char* file, const std::vector<std::string>& events) {
        std::string text;
        for (const std::string& e : events)
            text +=
                "temperature " + e + " {\ntoWhom 0\nparentAgeEffect 0\ntargetDistanceEffect 0\namount 0\n}\n";
        write(std::string("data/objects/effects/weapon/") + file + "_mdf.eff", text);
    }

    Ship* ship(int party, float x, float z = 0.0f, float hp = 100.0f) {
        const float at[3] = {x, 0.0f, z};
        Entity* e =
            world->createEntity("ship", -1, party, at, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
        Ship* s = Ship::of(e);
        s->baseHitPoints = s->maxHitPoints = s->hitPoints = hp;
        match->ships->add(e->getHandle());
        all.push_back(s);
        return s;
    }
    Handle handle(Ship* s) { return s->getEntity()->getHandle(); }
    int index(const char* name) { return Attribute::getModifierIndex(name); }
    Modifier* definition(const char* name) { return Attribute::getModifier(index(name)); }
    ModifierState& state(Ship* s, const char* name) { return s->modifierStates[index(name)]; }
    // Puts a modifier on as an effect (origin 1) or a gene (origin 2) would, caster the ship itself.
    void put(Ship* s, const char* name, float level, int origin = ModifierState::FROM_EFFECT,
             Ship* caster = nullptr) {
        Ship* by = caster ? caster : s;
        Attribute::addModifier(s, handle(by), by->getEntity()->getPlayer(), index(name), level, origin);
    }
    // One tick of every ship's update, in the order they were made.
    void ticks(int n = 1) {
        for (int i = 0; i < n; ++i) {
            for (Ship* s : all)
                s->update();
            ++sim.fw().tickCount;
        }
    }
    // A damage message of the current tick at the ship.
    Message* damage(Ship* s, float amount) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setFloat(amount);
        words[1].setInt(1);
        words[4].setInt(-1);
        sim.fw().messenger->injectMessage(Handle(), handle(s), Modifier::MSG_TAKE_DAMAGE, sim.fw().tickCount,
                                          words);
        for (Message* m = s->getEntity()->getMessages(); m; m = m->next)
            if (m->type == Modifier::MSG_TAKE_DAMAGE && m->tickNo == sim.fw().tickCount &&
                m->parameters[0].getFloat() == amount)
                return m;
        return nullptr;
    }
    // The messages of that type at the ship that were sent during the last
    // tick (ahead 0) or in this one (ahead 1).
    std::vector<Message*> due(Ship* s, int type, int ahead = 0) {
        std::vector<Message*> out;
        for (Message* m = s->getEntity()->getMessages(); m; m = m->next)
            if (m->type == type && m->tickNo == sim.fw().tickCount + ahead)
                out.push_back(m);
        return out;
    }
    // How many running records of the state were started by entries of that event bit.
    static int running(const ModifierState& s, int bit) {
        int n = 0;
        for (const FiredWeaponEffect& e : s.runningEffects.get().entries)
            n += e.active && (e.eventMask & bit) ? 1 : 0;
        return n;
    }
    int ability(Ship* s, int which, bool percent) {
        return percent ? s->abilityRecords[which].percentChange : s->abilityRecords[which].additiveChange;
    }

    World* world = nullptr;
    std::vector<Ship*> all;
    platform::MessageBoxHandler previous = nullptr;
};
