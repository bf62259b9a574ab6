#pragma once

// The game's script functions on a headless world of our ships: parties 0
// (human) and 3 (computer) take part, every other party is closed; ships
// are plain Ship entities without a body or a behaviour.
#include "ScriptLibFixture.h"

#include "script/Action.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "script/builtins/BuiltinSteps.h"
#include "scriptlib/types/TGene.h"
#include "core/GameState.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class ScriptShipTest : public ScriptLibTest {
protected:
    enum { GENE_TYPE = Type::FIRST_GAME_TYPE + 2, SHIP_TYPE_ID = Type::FIRST_GAME_TYPE + 3 };
    enum { HUMAN = 0, COMPUTER = 3 };

    void SetUp() override {
        ScriptLibTest::SetUp();
        state->players[HUMAN].state = Player::HUMAN;
        state->players[COMPUTER].state = Player::COMPUTER;
        state->firstHumanParty = HUMAN;
        for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
            state->players[i].partyIndex = i;
            state->players[i].attitude[i] = Player::FRIENDLY;
        }
    }

    // A complete, live ship of the party at the point, registered in the
    // party's ship list: 300 of 300 hit points on a base of 200.
    Entity* ship(int party = HUMAN, float x = 0.0f, const char* body = nullptr) {
        EntityParams p;
        p.bodyPath = body;
        p.type = EntityType::SHIP;
        p.collisionType = Entity::SPHERE;
        p.acceptsMessages = true;
        p.specificClass = "Ship";
        p.player = party;
        const float at[3] = {x, 0.0f, 0.0f};
        p.position = at;
        Entity* e = world->createEntity(&p, nullptr);
        EXPECT_NE(e, nullptr);
        if (!e)
            return nullptr;
        Ship* s = Ship::of(e);
        EXPECT_NE(s, nullptr);
        if (s) {
            s->baseHitPoints = 200.0f;
            s->maxHitPoints = s->hitPoints = 300.0f;
            s->lifeState = Ship::COMPLETE;
        }
        if (party >= 0 && party < GameState::MAX_PARTIES)
            state->players[party].shipsList.add(e->getHandle());
        return e;
    }
    // A body of one bone, so that an entity has a place and a radius.
    const char* body() {
        tree.write("data/bodies/zone/zone.body", "zone.skel\nzone.phys\nnone\nnone\nnone\n");
        tree.write("data/bodies/zone/zone.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n2\n"
                                                 "1 0 0 1 0 0 0 \"front\"\n-3 2 0 1 0 0 0 \"back\"\n}\n");
        tree.write("data/bodies/zone/zone.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        return "../data/bodies/zone";
    }
    static Ship* of(Entity* e) { return Ship::of(e); }

    // Runs one action whose value goes into global id (-1: none); the
    // errors it reported, one "function: error" each.
    std::string run(int id, const std::string& body) {
        Action::numErrors = 0;
        Sequence s(nullptr);
        Act a(0);
        if (id >= 0)
            a.toGlobal(id);
        EXPECT_TRUE(loadSequence(s, "one.seq", std::string(header()) + act(a, body)));
        s.update();
        return errors();
    }
    std::string errors() const {
        std::string out;
        for (int i = 0; i < Action::numErrors && i < 10; ++i) {
            std::string e = Action::errorMessages[i];
            std::size_t at = e.find(", ");
            at = at == std::string::npos ? 0 : e.find(", ", at + 2);
            out += (at == std::string::npos ? e : e.substr(at + 2)) + ";";
        }
        return out;
    }

    VCollection* list(int id) {
        return static_cast<VCollection*>(Sequence::globals()->getVariable(id)->getValue());
    }
    void setHandle(int id, const Handle& h) { setGlobal(id, h); }
    void setHandle(int id, Entity* e) { setGlobal(id, e ? e->getHandle() : Handle(-1, 987654)); }
    void setInt(int id, int32_t v) { setGlobal(id, v); }
    void setFloat(int id, float v) { std::memcpy(Sequence::globals()->getVariable(id)->getValue(), &v, 4); }
    int32_t intOf(int id) { return global<int32_t>(id); }
    float floatOf(int id) {
        float v;
        std::memcpy(&v, Sequence::globals()->getVariable(id)->getValue(), 4);
        return v;
    }
    Handle handleOf(int id) {
        int32_t words[2];
        std::memcpy(words, Sequence::globals()->getVariable(id)->getValue(), sizeof words);
        return Handle(words[0], words[1]);
    }
    void put(int listId, Entity* e) {
        const Handle h = e ? e->getHandle() : Handle(-1, 987654);
        steps::addCopy(list(listId), &h);
    }
    void putGene(int listId, const GeneRecord& g) {
        GeneValue v{};
        v.gene = g;
        steps::addCopy(list(listId), &v);
    }
    // The entity ids of a handle collection, in order.
    std::vector<int> ids(int listId) {
        std::vector<int> out;
        const VCollection* c = list(listId);
        for (int i = 0; i < c->getSize(); ++i)
            out.push_back(static_cast<const Handle*>(c->element(i))->getId());
        return out;
    }
    static std::vector<int> ids(std::initializer_list<Entity*> es) {
        std::vector<int> out;
        for (Entity* e : es)
            out.push_back(e->getHandle().getId());
        return out;
    }
    const GeneRecord& geneIn(int listId, int i) {
        return static_cast<const GeneValue*>(list(listId)->element(i))->gene;
    }

    // An enumeration value of that type, given by number (a global of
    // its own for every type).
    std::string value(int typeId, int32_t v) {
        const int id = 1000 + typeId;
        if (!Sequence::globals()->getVariable(id))
            addGlobal(id, "value", typeId);
        setInt(id, v);
        return g(id);
    }

    static std::string f(const char* name, const std::string& args) { return call(name, args); }
    static std::string p(int n) { return "p\n" + std::to_string(n) + "\n"; }
    static std::string yes() { return c("true"); }
    static std::string no() { return c("false"); }
};
