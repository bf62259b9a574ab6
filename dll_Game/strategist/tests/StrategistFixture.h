#pragma once

// A match of test ships with bodies, regions and rocks, the game's script
// functions and a computer party (party 1) whose Strategist the tests drive
// tick by tick: the clock is set by hand and start and think are called
// directly, so no world update runs behind the tests' back.
#include "../../core/tests/GeneticsFixture.h"

#include "entities/Region.h"
#include "core/Solid.h"
#include "foundation/File.h"
#include "framework/Framework.h"
#include "script/Func.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/Player.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "core/DNA.h"
#include "strategist/Goals.h"
#include "strategist/OutpostBlueprint.h"
#include "strategist/StrategicArea.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "strategist/UnitInfo.h"
#include "world/Message.h"
#include "world/SpecificParams.h"
#include "world/Messenger.h"

#include <cstring>
#include <string>
#include <vector>

class StrategistTest : public GeneticsFixture {
protected:
    enum { OWN = 1, ENEMY = 2, FRIEND = 3 };

    StrategistTest() {
        EXPECT_TRUE(Func::init()) << Func::initError();
        write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nnone\nnone\n");
        write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
        write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        ObjectFactory::instance()->registerClass("Ship", "SpecificEntity", Ship::create);
        world = new World();
        sim.fw().world = world;
        world->init();
        World::catalog.count = [] { return 3; };
        World::catalog.name = [](int i) { return i == 0 ? "ship" : i == 1 ? "region" : "rock"; };
        World::catalog.create = [](World* w, int i, const char*) {
            static EntityParams p[3];
            static File none;
            SpecificParams sp;
            sp.definitionFile = i == 1 ? &none : nullptr;
            sp.stateFile = i == 2 ? &none : nullptr;
            p[i].type = i == 0 ? EntityType::SHIP : i == 1 ? EntityType::REGION : EntityType::SOLID;
            p[i].acceptsMessages = true;
            p[i].specificClass = i == 0 ? "Ship" : i == 1 ? "Region" : "Solid";
            p[i].bodyPath = "../data/bodies/ship";
            p[i].collisionType = Entity::NOT_COLLIDABLE;
            return w->createPrototype(&p[i], &sp);
        };
        sim.fw().tickLength = 1.0f / 15.0f;
        sim.fw().tickCount = 100;
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                match->players[a].attitude[b] = a == b ? Player::FRIENDLY : Player::HOSTILE;
        match->players[OWN].attitude[FRIEND] = match->players[FRIEND].attitude[OWN] = Player::FRIENDLY;
        Strategist::resetInstanceCounter();
    }
    ~StrategistTest() override {
        for (Entity* c : controllers)
            c->setState(Entity::DEAD);
        delete world;
        sim.fw().world = nullptr;
        World::catalog = World::PrototypeCatalog();
        Func::shutdown();
    }

    Messenger* messenger() { return sim.fw().messenger; }
    void tickTo(int t) { sim.fw().tickCount = t; }
    // An event of one word (the rest zero), due at the tick.
    void event(int id, std::vector<int32_t> words, int tick) {
        Message::Parameter block[Message::NUM_PARAMETERS] = {};
        for (std::size_t i = 0; i < words.size(); ++i)
            block[i].setInt(words[i]);
        messenger()->injectEvent(id, block, tick);
    }
    int now() { return sim.fw().tickCount; }

    // A controller entity of the party with its Strategist.
    Strategist* strategist(int party = OWN, int mode = Strategist::STRATEGIST) {
        EntityParams params;
        params.type = EntityType::COMPUTER_AI;
        params.aiScriptClass = "Strategist";
        params.player = party;
        params.acceptsMessages = true;
        SpecificParams specific;
        Entity* e = world->createEntity(&params, &specific);
        EXPECT_NE(e, nullptr);
        if (!e)
            return nullptr;
        match->players[party].controller = e->getHandle();
        controllers.push_back(e);
        Strategist* s = dynamic_cast<Strategist*>(e->getAIScript());
        if (s)
            s->mode = mode;
        return s;
    }

    // A ship of a party and category at x (z 0), its strength fixed for the
    // current tick, listed in the party's ships.
    Entity* ship(int party, int category, float x, float strength = 10.0f, float z = 0.0f) {
        const float at[3] = {x, 0.0f, z};
        Entity* e =
            world->createEntity("ship", -1, party, at, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
        EXPECT_NE(e, nullptr);
        if (!e)
            return nullptr;
        Ship* s = Ship::of(e);
        s->category = category;
        s->lifeState = Ship::COMPLETE;
        setStrength(e, strength);
        match->players[party].shipsList.add(e->getHandle());
        match->ships->add(e->getHandle());
        strengths.push_back({e->getHandle(), strength});
        return e;
    }
    void setStrength(Entity* e, float v) {
        Ship* s = Ship::of(e);
        s->strength = v;
        s->strengthTick = now();
        for (auto& k : strengths)
            if (k.first == e->getHandle())
                k.second = v;
    }
    // The strengths given hold for the current tick again.
    void keepStrengths() {
        for (auto& k : strengths)
            if (Ship* s = strategist::shipOf(k.first)) {
                s->strength = k.second;
                s->strengthTick = now();
            }
    }
    Entity* region(float x, float radius, int party = -1, int type = Region::UNSPECIFIED) {
        const float at[3] = {x, 0.0f, 0.0f};
        Entity* e = world->createEntity("region", -1, party, at, nullptr, nullptr, nullptr, 1.0f, "", nullptr,
                                        nullptr);
        EXPECT_NE(e, nullptr);
        if (!e)
            return nullptr;
        e->setInstScaling(radius / e->getRadius());
        Region::of(e)->type = type;
        return e;
    }
    Entity* rock(float x, bool planet) {
        const float at[3] = {x, 0.0f, 0.0f};
        Entity* e =
            world->createEntity("rock", -1, -1, at, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
        EXPECT_NE(e, nullptr);
        if (e)
            Solid::of(e)->isPlanet = planet;
        return e;
    }

    // A request with the function's own parameter structure, party first;
    // fill writes the other parameters. The reply's result.
    int32_t request(Strategist* s, int code, void (*fill)(char* block, const Func* f) = nullptr,
                    bool* taken = nullptr) {
        const Func* f = Func::getFunc(245 + code);
        void* params = Type::newStructure(f->params, f->paramCount, nullptr);
        const int32_t party = OWN;
        std::memcpy(params, &party, sizeof party);
        if (fill)
            fill(static_cast<char*>(params), f);
        AIRequest r(Handle(), code);
        r.params = params;
        r.paramsSize = Type::calcStructureSize(f->params, f->paramCount);
        AIReply reply{Handle()};
        reply.result1 = 12345;
        const bool ok = s->handleRequest(&r, &reply);
        if (taken)
            *taken = ok;
        Type::deleteStructure(f->params, f->paramCount, params);
        return reply.result1;
    }
    // The byte offset of parameter i of a function's structure.
    static int offsetOf(const Func* f, int i) { return steps::paramOffset(int(f - Func::getFunc(0)), i); }
    template <class T> static void set(char* block, const Func* f, int i, T v) {
        std::memcpy(block + offsetOf(f, i), &v, sizeof v);
    }
    // Appends handles to a collection parameter.
    static void addTo(char* block, const Func* f, int i, const std::vector<Handle>& hs) {
        VCollection* c = reinterpret_cast<VCollection*>(block + offsetOf(f, i));
        for (const Handle& h : hs) {
            Handle copy = h;
            steps::addCopy(c, &copy);
        }
    }

    // The order messages a ship holds, oldest first.
    static std::vector<const Message*> orders(Entity* e) {
        std::vector<const Message*> out;
        for (const Message* m = e->getMessages(); m; m = m->next)
            out.push_back(m);
        return out;
    }
    // The order codes a ship received, oldest first; the messages are taken.
    static std::vector<int> orderCodes(Entity* e) {
        std::vector<int> out;
        for (const Message* m : orders(e))
            out.push_back(m->parameters[1].getInt());
        e->freeMessages();
        return out;
    }

    World* world = nullptr;
    std::vector<Entity*> controllers;
    std::vector<std::pair<Handle, float>> strengths;
};
