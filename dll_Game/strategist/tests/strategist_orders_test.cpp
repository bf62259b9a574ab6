// The computer player's orders as message words, the gene lookups, the
// current target and the trade record.
#include "StrategistFixture.h"

#include "strategist/TradeRecord.h"
#include "foundation/FloatBits.h"

#include <functional>

namespace {

// Orders go from a Strategist to a ship and are read back from the ship's message queue, so a test
// sees what the ship would receive. SetUp() makes the sender, one own fighter to obey and one
// enemy fighter as target; start() is not called, since the orders and lookups here work without
// it. words() copies the start of a message and then empties the queue, which lets a test send one
// order after another to the same ship.
class OrderTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        target = ship(ENEMY, Ship::FIGHTER, 100);
        unit = ship(OWN, Ship::FIGHTER, 0);
    }
    // The words of the one message the ship received.
    std::vector<int32_t> words(Entity* e, int count, int* type = nullptr, Handle* sender = nullptr) {
        // A failed EXPECT_EQ lets the function run on, and ASSERT_EQ cannot be used where a value
        // is returned, so the empty case needs its own exit before m[0] is read.
        std::vector<const Message*> m = orders(e);
        EXPECT_EQ(m.size(), 1u);
        std::vector<int32_t> out;
        if (m.empty())
            return out;
        EXPECT_EQ(m[0]->tickNo, now() + 1) << "delivered after one tick";
        if (type)
            *type = m[0]->type;
        if (sender)
            *sender = m[0]->sender;
        for (int i = 0; i < count; ++i)
            out.push_back(m[0]->parameters[i].getInt());
        // Freed after the copying, because m points at the ship's own messages. Left in the queue,
        // this one would make the next call count two.
        e->freeMessages();
        return out;
    }
    // Parameters are read back as integers, so an expected float is given as its bit pattern and
    // must match exactly.
    static int32_t f(float v) { return FloatBits::signedOf(v); }
    Strategist* s = nullptr;
    Entity* target = nullptr;
    Entity* unit = nullptr;
};

TEST_F(OrderTest, EachOrderAsItsWords) {
    const Handle t = target->getHandle();
    const float to[3] = {1.5f, 2.5f, -3.0f};
    // The expected words begin with the goal serial, or -1 for orders that take none, then the
    // order code and its arguments. kind is the message type: 3 throughout, except 4 for the
    // queued move. A null destination is sent as three zeros.
    struct Case {
        const char* name;
        std::function<void()> send;
        std::vector<int32_t> expected;
        int kind;
    } cases[] = {
        {"Store", [&] { s->orderStore(unit); }, {-1, 20, 0}, 3},
        {"HoldFire", [&] { s->orderHoldFire(unit, 4); }, {4, 23, 1, 0}, 3},
        {"HoldPosition", [&] { s->orderHoldPosition(unit, 5); }, {5, 22, 0}, 3},
        {"Heal", [&] { s->orderHeal(unit, true, 6); }, {6, 21, 1, 0}, 3},
        {"MoveTo", [&] { s->orderMoveTo(unit, to, 7, false); }, {7, 5, f(1.5f), f(2.5f), f(-3.0f), 0}, 3},
        {"MoveTo queued", [&] { s->orderMoveTo(unit, to, 7, true); }, {7, 5, f(1.5f), f(2.5f), f(-3.0f)}, 4},
        {"MoveTo nowhere", [&] { s->orderMoveTo(unit, nullptr, 7, false); }, {7, 5, 0, 0, 0}, 3},
        {"Stop", [&] { s->orderStop(unit, 8); }, {8, 1, 0}, 3},
        {"FireSpecial", [&] { s->orderFireSpecial(unit, 3, 9); }, {9, 17, 3, 0}, 3},
        {"Upgrade", [&] { s->orderUpgrade(unit, 2, 10); }, {10, 29, 2, 0}, 3},
        {"Harvest", [&] { s->orderHarvest(unit, t, 11); }, {11, 19, t.getIndex(), t.getId(), 0}, 3},
        {"Follow", [&] { s->orderFollow(unit, t, 12); }, {12, 10, t.getIndex(), t.getId()}, 3},
        {"Guard", [&] { s->orderGuard(unit, t, 13); }, {13, 12, t.getIndex(), t.getId()}, 3},
        {"Attack", [&] { s->orderAttack(unit, t, 14); }, {14, 0, t.getIndex(), t.getId(), 0}, 3},
        {"FireSpecialAt",
         [&] { s->orderFireSpecialAt(unit, 2, t, 15); },
         {15, 15, 2, t.getIndex(), t.getId()},
         3},
        {"Invade", [&] { s->orderInvade(unit, t); }, {-1, 26, t.getIndex(), t.getId()}, 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        int kind = 0;
        Handle sender;
        // As many words are compared as the case lists, so anything a message holds beyond them
        // goes unchecked.
        EXPECT_EQ(words(unit, int(c.expected.size()), &kind, &sender), c.expected);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(sender, controllers[0]->getHandle());
    }
    // Unit names sit in their field, then the target.
    s->orderCreateUnit(unit, "ships/dart", 16);
    std::vector<const Message*> m = orders(unit);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->parameters[1].getInt(), 24);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m[0]->parameters[2]), "ships/dart");
    unit->freeMessages();
    s->orderCreateUnitFromTarget(unit, "rockling", t, 17);
    m = orders(unit);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->parameters[0].getInt(), 17);
    EXPECT_EQ(m[0]->parameters[1].getInt(), 31);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m[0]->parameters[2]), "rockling");
    // The name starts at parameter 2 and the target at 66, which leaves 64 parameters for the
    // name. At four bytes each that is 256 bytes, matching the 255 characters and the terminator
    // kept from the long name below.
    EXPECT_EQ(m[0]->parameters[66].getInt(), t.getIndex());
    EXPECT_EQ(m[0]->parameters[67].getInt(), t.getId());
    unit->freeMessages();
    // A name longer than the field is cut and ended.
    s->orderCreateUnit(unit, std::string(400, 'x').c_str(), 1);
    m = orders(unit);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&m[0]->parameters[2])), 255u);
    unit->freeMessages();
    // Extraction comes from nobody.
    s->orderExtractGene(unit, 77, 2);
    Handle sender;
    EXPECT_EQ(words(unit, 4, nullptr, &sender), (std::vector<int32_t>{-1, 40, 77, 2}));
    EXPECT_TRUE(sender.isDummy());
    // A group is ordered in one go.
    Entity* other = ship(OWN, Ship::FIGHTER, 0);
    Group both;
    both.add(unit->getHandle());
    both.add(other->getHandle());
    s->orderGroupMoveTo(&both, to, 3, true);
    EXPECT_EQ(words(unit, 2), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(words(other, 2), (std::vector<int32_t>{3, 5}));
}

TEST_F(OrderTest, AGoneShipGetsNothing) {
    // A handle that names no entity. This, the dummy handle and the null pointer must all be
    // passed over quietly; the valid order at the end shows that sending still works.
    const Handle gone(-1, 909090);
    s->orderStop(gone, 1);
    s->orderMoveTo(gone, nullptr, 1, false);
    s->orderAttack(gone, target->getHandle(), 1);
    s->orderStop(Handle(), 1);
    // The cast picks the overload that takes an entity pointer.
    s->orderStop(static_cast<Entity*>(nullptr), 1);
    s->orderStop(unit->getHandle(), 2);
    EXPECT_EQ(words(unit, 2), (std::vector<int32_t>{2, 1}));
    EXPECT_TRUE(orders(target).empty());
}

TEST_F(OrderTest, GeneLookups) {
    DNA* pool = match->players[OWN].genePool;
    ASSERT_EQ(s->genePool, pool);
    Gene* weak = new Gene(ATTRIBUTE_ABILITY, 1, 1);
    Gene* strong = new Gene(ATTRIBUTE_ABILITY, 1, 3);
    pool->addGene(weak);
    pool->addGene(strong);
    // The probe is a separate object, so a match depends on the gene's values and not on its
    // address. The stronger lookup has to pass over weak, which comes first in the pool, because
    // its last number equals the probe's.
    Gene probe(ATTRIBUTE_ABILITY, 1, 1);
    EXPECT_EQ(s->findPoolGene(&probe), weak);
    EXPECT_EQ(s->findStrongerPoolGene(&probe), strong);
    // A gene on its way is no longer offered.
    s->orderReceiveGene(unit, weak, 3);
    EXPECT_EQ(words(unit, 5), (std::vector<int32_t>{3, 42, weak->id, 1, 0}));
    EXPECT_EQ(s->findPoolGene(&probe), nullptr);
    Gene* blueprint = new Gene(ATTRIBUTE_ABILITY, 1, 2);
    match->players[OWN].blueprints->addGene(blueprint);
    Gene same(ATTRIBUTE_ABILITY, 1, 2);
    EXPECT_EQ(s->findBlueprint(&same), blueprint);
    EXPECT_EQ(s->findStrongerBlueprint(&probe), blueprint);
    // Stronger is strict: a gene of equal strength, here the blueprint itself, does not count.
    EXPECT_EQ(s->findStrongerBlueprint(blueprint), nullptr);
    s->orderReceiveBlueprint(unit, blueprint, 4);
    // The order code is 42 as for a pool gene; the negative id marks a blueprint.
    EXPECT_EQ(words(unit, 5), (std::vector<int32_t>{4, 42, -blueprint->id, 1, 0}));
    EXPECT_EQ(s->findPoolGene(nullptr), nullptr);
}

TEST_F(OrderTest, CurrentTarget) {
    Ship* sh = Ship::of(unit);
    const Handle t = target->getHandle();
    // Writes an order record as a ship would publish it, with the target's index and id at the
    // given offset. The record is reset first, so no handle from an earlier case can be found by
    // mistake.
    auto publish = [&](int code, int at) {
        sh->publishedOrder = Ship::PublishedOrder();
        sh->publishedOrder.code = code;
        const int32_t w[2] = {t.getIndex(), t.getId()};
        std::memcpy(sh->publishedOrder.arguments + at, w, sizeof w);
    };
    for (int code : {0, 3, 10}) {
        publish(code, 0);
        EXPECT_EQ(Strategist::currentTargetOf(unit), t) << code;
    }
    // Order 15 carries one word ahead of its target, as in the FireSpecialAt case above, so the
    // handle lies four bytes further on.
    publish(15, 4);
    EXPECT_EQ(Strategist::currentTargetOf(unit), t);
    // A harvest order also holds a handle, but what it names is not reported as a target.
    publish(19, 0);
    EXPECT_TRUE(Strategist::currentTargetOf(unit).isDummy());
    EXPECT_TRUE(Strategist::currentTargetOf(nullptr).isDummy());
}

TEST_F(OrderTest, TradeRecordConvoy) {
    Entity* leader = ship(OWN, Ship::STATION, 500);
    TradeRecord r(leader->getHandle(), OWN, "goods");
    EXPECT_FLOAT_EQ(r.timer, 2.0f);
    EXPECT_FLOAT_EQ(r.orientation.w, 1.0f);
    EXPECT_EQ(r.defenceGoal, -1);
    Entity* a = ship(OWN, Ship::FIGHTER, 0);
    Entity* b = ship(OWN, Ship::FIGHTER, 0);
    r.convoy.add(a->getHandle());
    r.convoy.add(b->getHandle());
    r.moveConvoy();
    Handle sender;
    int kind = 0;
    // The leader's x of 500 is the first float after the code. The plain zeros can stand for 0.0f
    // because its bits are all zero.
    EXPECT_EQ(words(a, 6, &kind, &sender), (std::vector<int32_t>{-1, 11, f(500.0f), 0, 0, f(-3.0f)}));
    EXPECT_EQ(sender, leader->getHandle());
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(words(b, 2), (std::vector<int32_t>{-1, 11}));
    r.disband();
    EXPECT_EQ(a->getState(), Entity::DEAD);
    EXPECT_EQ(b->getState(), Entity::DEAD);
    EXPECT_EQ(r.convoy.getSize(), 0);
    // Without an existing leader there is no place to send the convoy, so its ships get no
    // message.
    TradeRecord lost(Handle(-1, 4444), OWN, "x");
    lost.convoy.add(unit->getHandle());
    lost.moveConvoy();
    EXPECT_TRUE(orders(unit).empty());
}

} // namespace
