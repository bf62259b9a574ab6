// The ship and entity actions: ownership, the death and damage messages
// with their words, the ship flags, immunity orders, safety, ignored
// damage, effects and sentinels.
#include "ScriptShipFixture.h"

#include "core/EffectDefinitionTable.h"
#include "core/EffectId.h"
#include "framework/Framework.h"
#include "core/Attribute.h"
#include "core/OrderValue.h"
#include "world/Message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the script functions that act on ships and entities and checks what they leave behind. The
// fixture declares script globals; a test stores handles, parties or collections in them, builds a
// call as text and hands it to run() with the global for the result, or -1 where none is read. The
// error text comes back, empty on success, and the effect is read from message lists, Ship fields
// or the result variable. Immunity goes through a loaded sequence, so that its messages have an
// owner to name as sender. Globals keep their values between calls, so the order of steps matters.
enum {
    G_SHIP = 1,
    G_SHIPS = 2,
    G_ENTITY = 3,
    G_PARTY = 4,
    G_EFFECT = 5,
    G_POINT = 6,
    G_FLAG = 7,
    G_DEF = 8,
    G_UNITS = 9
};
enum { PARTY_TYPE = Type::FIRST_GAME_TYPE + 10, EFFECT_TYPE = Type::FIRST_GAME_TYPE + 27 };

class ShipActionTest : public ScriptShipTest {
protected:
    void SetUp() override {
        ScriptShipTest::SetUp();
        addGlobal(G_SHIP, "ship", SHIP_TYPE_ID);
        // The trailing 1 declares a collection, which put() extends member by member; single
        // globals are written with setHandle() or setInt().
        addGlobal(G_SHIPS, "ships", Type::ENTITY, 1);
        addGlobal(G_ENTITY, "entity", Type::ENTITY);
        addGlobal(G_PARTY, "party", PARTY_TYPE);
        addGlobal(G_EFFECT, "effect", EFFECT_TYPE);
        addGlobal(G_POINT, "point", Type::POINT);
        addGlobal(G_FLAG, "flag", Type::BOOL);
        addGlobal(G_UNITS, "units", SHIP_TYPE_ID, 1);
    }
    // The same members in the entity and the ship collection.
    void putBoth(Entity* e) {
        put(G_SHIPS, e);
        put(G_UNITS, e);
    }
    // The messages of that type an entity holds, oldest first.
    static std::vector<const Message*> messages(Entity* e, int type) {
        std::vector<const Message*> out;
        // The list runs from the newest message back, so inserting at the front turns it round: 3,
        // 2, 1 becomes 1, 2, 3.
        for (const Message* m = e->getMessages(); m; m = m->next)
            if (m->type == type)
                out.insert(out.begin(), m);
        return out;
    }
    // A plain entity of another kind than a ship.
    Entity* region() {
        EntityParams p;
        p.type = 1024;
        p.acceptsMessages = true;
        return world->createEntity(&p, nullptr);
    }
    // Compares message words with ints by position, then the listed indices as floats. 12345 in
    // ints skips a position, which is needed where the word holds a float: {1, 12345, 12345, -1,
    // -1} with {{1, 0.0f}, {2, 0.0f}} reads words 0, 3 and 4 as integers and 1 and 2 as floats.
    // Words past the end of ints stay unchecked unless floats names them.
    static void expectWords(const Message* m, std::vector<int32_t> ints,
                            std::vector<std::pair<int, float>> floats) {
        for (std::size_t i = 0; i < ints.size(); ++i)
            if (ints[i] != 12345) {
                EXPECT_EQ(m->parameters[i].getInt(), ints[i]) << "word " << i;
            }
        for (const auto& f : floats)
            EXPECT_FLOAT_EQ(m->parameters[f.first].getFloat(), f.second) << "word " << f.first;
    }
};

TEST_F(ShipActionTest, DeathsAndDamageAreLocalMessagesForTheNextTick) {
    Entity* a = ship();
    Entity* b = ship();
    const int next = Framework::framework->tickCount + 1;
    setHandle(G_SHIP, a);
    EXPECT_EQ(run(-1, f("KillShip", g(G_SHIP))), "");
    std::vector<const Message*> got = messages(a, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->tickNo, next);
    EXPECT_EQ(got[0]->party, -1);
    EXPECT_EQ(got[0]->sender.getId(), -1);
    // Word 0 tells the two deaths apart: 1 from KillShip, 0 from ExplodeShip. The float words 1
    // and 2 carry the two numbers given to ExplodeShip and are 0 for KillShip.
    expectWords(got[0], {1, 12345, 12345, -1, -1}, {{1, 0.0f}, {2, 0.0f}});

    setHandle(G_SHIP, b);
    EXPECT_EQ(run(-1, f("ExplodeShip", g(G_SHIP) + c("30.000000") + c("12.500000"))), "");
    got = messages(b, 1);
    ASSERT_EQ(got.size(), 1u);
    expectWords(got[0], {0, 12345, 12345, -1, -1}, {{1, 30.0f}, {2, 12.5f}});

    setHandle(G_SHIP, nullptr);
    EXPECT_EQ(run(-1, f("KillShip", g(G_SHIP))), "KillShip: NONEXISTANT_ENTITY;");
    EXPECT_EQ(run(-1, f("ExplodeShip", g(G_SHIP) + c("1.0") + c("1.0"))), "ExplodeShip: NONEXISTANT_ENTITY;");

    // once to a group: every member gets it
    EXPECT_EQ(run(-1, f("KillShips", g(G_UNITS))), "") << "an empty group";
    putBoth(a);
    putBoth(nullptr);
    putBoth(b);
    EXPECT_EQ(run(-1, f("ExplodeShips", g(G_UNITS) + c("5.000000") + c("6.000000"))), "");
    // Both ships already hold one message of type 1 from the single calls, so the group call makes
    // two and got[1] is the new one.
    for (Entity* e : {a, b}) {
        got = messages(e, 1);
        ASSERT_EQ(got.size(), 2u);
        expectWords(got[1], {0}, {{1, 5.0f}, {2, 6.0f}});
    }
    EXPECT_EQ(run(-1, f("DealDamage", c("42.500000") + g(G_SHIPS))), "");
    for (Entity* e : {a, b}) {
        got = messages(e, 6);
        ASSERT_EQ(got.size(), 1u);
        expectWords(got[0], {12345, 1, 1, -1, -1}, {{0, 42.5f}});
        EXPECT_EQ(got[0]->tickNo, next);
    }
}

// The region stands before the ship and the missing member after it, so a call that stopped at the
// first member that is no ship would leave the flag unchanged and fail here.
TEST_F(ShipActionTest, FlagsChangeShipsOnlyAndDiplomatsAreShipsToo) {
    Entity* s = ship();
    Entity* r = region();
    ASSERT_NE(r, nullptr);
    putBoth(r);
    putBoth(s);
    putBoth(nullptr);
    Ship* sh = of(s);
    struct Case {
        const char* fn;
        bool& (*flag)(Ship&);
    } cases[] = {{"Avoidance", [](Ship& x) -> bool& { return x.steering.obstacleAvoidance; }},
                 {"Invadability", [](Ship& x) -> bool& { return x.invasion.invadable; }},
                 {"HarvestInCycles", [](Ship& x) -> bool& { return x.mission.harvestInCycles; }},
                 {"PreserveWreckage", [](Ship& x) -> bool& { return x.wreckageStays; }},
                 {"MarkAsDiplomat", [](Ship& x) -> bool& { return x.mission.diplomat; }}};
    for (const Case& k : cases)
        for (bool on : {true, false, true}) {
            const int members = std::string(k.fn) == "MarkAsDiplomat" ? G_UNITS : G_SHIPS;
            EXPECT_EQ(run(-1, f(k.fn, g(members) + (on ? yes() : no()))), "") << k.fn;
            EXPECT_EQ(k.flag(*sh), on) << k.fn;
        }
    // a region never becomes a diplomat: its kind is no ship
    EXPECT_EQ(r->getSpecific(), nullptr);
}

// Switching immunity on and off leaves two messages of type 3 in the ship, order 48 for on and 49
// for off, both without values. The region in the same collection does not keep the ship from
// getting them.
TEST_F(ShipActionTest, ImmunityIsAnOrderToTheShipsBehaviour) {
    Entity* owner = ship(COMPUTER);
    Entity* s = ship();
    put(G_SHIPS, s);
    put(G_SHIPS, region());
    Sequence seq(owner);
    ASSERT_TRUE(loadSequence(seq, "immune.seq",
                             std::string(header()) +
                                 act(Act(0).then(1), f("Invulnerability", g(G_SHIPS) + yes())) +
                                 act(Act(1), f("Invulnerability", g(G_SHIPS) + no()))));
    // One update is enough for both actions: the first ends at once and its then(1) starts the
    // second.
    seq.update();
    const std::vector<const Message*> got = messages(s, 3);
    ASSERT_EQ(got.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i]->sender.getId(), owner->getHandle().getId());
        EXPECT_EQ(got[i]->parameters[0].getInt(), -1);
        // Word 0 is the separate value just checked; the OrderValue is laid over the words from
        // index 1 on.
        const OrderValue* v = reinterpret_cast<const OrderValue*>(&got[i]->parameters[1]);
        EXPECT_EQ(v->templateOrder, i == 0 ? 48 : 49);
        EXPECT_FALSE(v->hasValues);
    }
}

TEST_F(ShipActionTest, SafetyAndIgnoredDamageByParty) {
    Entity* s = ship();
    Ship* sh = of(s);
    put(G_SHIPS, s);
    setInt(G_PARTY, COMPUTER);
    EXPECT_EQ(run(-1, f("Safety", g(G_SHIPS) + g(G_PARTY) + yes())), "");
    EXPECT_TRUE(sh->isSafeFrom(COMPUTER));
    // An entry that is set has the amount 0 here, while a party without an entry reads -1, as
    // party 7 does below.
    EXPECT_FLOAT_EQ(sh->safetyFrom(COMPUTER).amount, 0.0f);
    EXPECT_FALSE(sh->safetyFrom(HUMAN).set) << "not copied to other parties";
    EXPECT_EQ(run(-1, f("Safety", g(G_SHIPS) + g(G_PARTY) + no())), "");
    EXPECT_FALSE(sh->safetyFrom(COMPUTER).set);
    // off for a party without an entry changes nothing
    setInt(G_PARTY, 7);
    EXPECT_EQ(run(-1, f("Safety", g(G_SHIPS) + g(G_PARTY) + no())), "");
    EXPECT_FALSE(sh->safetyFrom(7).set);
    EXPECT_FLOAT_EQ(sh->safetyFrom(7).amount, -1.0f);

    setHandle(G_SHIP, s);
    // After the loop G_PARTY still holds 9, so the following call with no() ends the ignoring for
    // 9 and leaves COMPUTER in place for StopAllIgnoreDamage to clear.
    for (int party : {int(COMPUTER), 9}) {
        setInt(G_PARTY, party);
        EXPECT_EQ(run(-1, f("IgnoreDamageFromParty", g(G_SHIP) + g(G_PARTY) + yes())), "");
    }
    EXPECT_TRUE(sh->ignoresDamageFrom(COMPUTER));
    EXPECT_TRUE(sh->ignoresDamageFrom(9));
    EXPECT_EQ(run(-1, f("IgnoreDamageFromParty", g(G_SHIP) + g(G_PARTY) + no())), "");
    EXPECT_FALSE(sh->ignoresDamageFrom(9));
    EXPECT_TRUE(sh->ignoresDamageFrom(COMPUTER));
    EXPECT_EQ(run(-1, f("StopAllIgnoreDamage", g(G_SHIP))), "");
    EXPECT_FALSE(sh->ignoresDamageFrom(COMPUTER));
    // a missing ship: nothing, and nothing reported
    setHandle(G_SHIP, nullptr);
    EXPECT_EQ(run(-1, f("StopAllIgnoreDamage", g(G_SHIP))), "");
}

TEST_F(ShipActionTest, OwnersChangeOnlyToPartiesThatTakePart) {
    Entity* a = ship();
    Entity* b = ship();
    setHandle(G_ENTITY, a);
    setInt(G_PARTY, COMPUTER);
    EXPECT_EQ(run(-1, f("SetOwnerOfEntity", g(G_ENTITY) + g(G_PARTY))), "");
    EXPECT_EQ(a->getPlayer(), COMPUTER);
    put(G_SHIPS, b);
    put(G_SHIPS, nullptr);
    EXPECT_EQ(run(-1, f("SetOwnerOfGroup", g(G_SHIPS) + g(G_PARTY))), "");
    EXPECT_EQ(b->getPlayer(), COMPUTER);
    // -1 and 256 lie outside the party table, while 5 is inside it but takes no part, so a range
    // check alone would not refuse it.
    for (int32_t bad : {-1, 5, 256}) {
        setInt(G_PARTY, bad);
        EXPECT_EQ(run(-1, f("SetOwnerOfEntity", g(G_ENTITY) + g(G_PARTY))),
                  "SetOwnerOfEntity: NONEXISTANT_PARTY;");
        EXPECT_EQ(run(-1, f("SetOwnerOfGroup", g(G_SHIPS) + g(G_PARTY))),
                  "SetOwnerOfGroup: NONEXISTANT_PARTY;");
    }
    EXPECT_EQ(a->getPlayer(), COMPUTER);
    // A party that takes part is put back first, so the missing entity is the one thing left to
    // report.
    setInt(G_PARTY, HUMAN);
    setHandle(G_ENTITY, nullptr);
    EXPECT_EQ(run(-1, f("SetOwnerOfEntity", g(G_ENTITY) + g(G_PARTY))),
              "SetOwnerOfEntity: NONEXISTANT_ENTITY;");
    EXPECT_EQ(run(-1, f("RemoveEffectsFromEntity", g(G_ENTITY))),
              "RemoveEffectsFromEntity: NONEXISTANT_ENTITY;");
    EXPECT_EQ(run(-1, f("ShutDownEffectsOfEntity", g(G_ENTITY))),
              "ShutDownEffectsOfEntity: NONEXISTANT_ENTITY;");
}

TEST_F(ShipActionTest, AnEffectOfThreeEntriesCountsThreeUntilRemoved) {
    const std::string entry = "damage birth {\ntoWhom 0\nparentAgeEffect 0\ntargetDistanceEffect 0\n"
                              "considerArmor yes\namount 1\n}\n";
    tree.write("data/objects/effects/triple.eff", entry + entry + entry);
    // The steps build on one another: the file written above gives the definition, the enumeration
    // gives it an element named after the file, and only then can findIndex() find "triple".
    Attribute::initialize();
    const int tables[] = {Attribute::EFFECT_DEFINITION_TYPE_ID};
    Type::initEnumerations(true, 1, tables);
    Type* definitions = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    const int at = definitions->elements.findIndex("triple", false);
    ASSERT_GE(at, 0);
    addGlobal(G_DEF, "definition", Attribute::EFFECT_DEFINITION_TYPE_ID);
    // The variable takes the element's value, not its position in the enumeration.
    setInt(G_DEF, definitions->elements[at].value);

    Entity* target = ship();
    setHandle(G_ENTITY, target);
    EXPECT_EQ(run(G_EFFECT, f("AddEffect", g(G_ENTITY) + g(G_DEF))), "");
    // Points into the storage of the result variable, which the failing AddEffect below writes to
    // again; the copy is taken before that.
    const EffectId* fired =
        static_cast<const EffectId*>(Sequence::globals()->getVariable(G_EFFECT)->getValue());
    char text[Type::TEXT_SIZE];
    fired->toString(text);
    EXPECT_STREQ(text, "3 fired");
    EXPECT_EQ(run(-1, f("RemoveEffect", g(G_EFFECT))), "");
    // a stop of any mask ends every entry, whatever events the definition
    // named
    EffectId copy = *fired;
    for (FiredWeaponEffect& e : copy.entries)
        e.stop(-1);
    EXPECT_EQ(copy.countActive(), 0);

    setHandle(G_ENTITY, nullptr);
    EXPECT_EQ(run(G_EFFECT, f("AddEffect", g(G_ENTITY) + g(G_DEF))), "AddEffect: NONEXISTANT_ENTITY;");
    // The definition table and the attributes are reached through static calls, so what this test
    // loaded could still be there for the next one if it were not cleared here.
    EffectDefinitionTable::instance()->clear();
    Attribute::uninitialize();
}

TEST_F(ShipActionTest, ASentinelSeesForItsOwnerAndABadOwnerMakesNone) {
    const std::string folder = "data/resources/bodies/default/default/";
    // The body file names the skeleton and the physics file, so the three have to be written
    // together before a sentinel is created.
    tree.write(folder + "default.body", "default.skel\ndefault.phys\nnone\nnone\nnone\n");
    tree.write(folder + "default.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
    tree.write(folder + "default.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
    const float at[3] = {10.0f, 0.0f, -4.0f};
    std::memcpy(Sequence::globals()->getVariable(G_POINT)->getValue(), at, sizeof at);
    setInt(G_PARTY, COMPUTER);
    EXPECT_EQ(run(G_ENTITY, f("CreateSentinel", g(G_PARTY) + c("3") + c("2.500000") + g(G_POINT))), "");
    Entity* e = steps::entityAt(Sequence::globals()->getVariable(G_ENTITY)->getValue());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getType(), 4u);
    EXPECT_EQ(e->getPlayer(), COMPUTER);
    Ship* s = of(e);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->category, 64);
    ASSERT_EQ(s->genes->getSize(), 1);
    EXPECT_EQ(s->genes->getGene(0)->type, ATTRIBUTE_ABILITY);
    EXPECT_EQ(s->genes->getGene(0)->index, int(Attribute::PERCEPTION));
    EXPECT_FLOAT_EQ(s->genes->getGene(0)->level, 3.0f);

    for (int32_t bad : {-2, 256}) {
        setInt(G_PARTY, bad);
        EXPECT_EQ(run(G_ENTITY, f("CreateSentinel", g(G_PARTY) + c("3") + c("2.5") + g(G_POINT))),
                  "CreateSentinel: NONEXISTANT_PARTY;");
        // The successful call above left the sentinel's handle in this global, so -1 shows that a
        // refused call overwrites the result.
        EXPECT_EQ(handleOf(G_ENTITY).getId(), -1);
    }
}

} // namespace
