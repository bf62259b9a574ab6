// The ship's least behaviour: damage with armour and immunity, damage over
// time, healing, death into a wreck or apart, the wreck's decay, creation
// completion; the sentinel's behaviour; the flight models by name.
#include "../../core/tests/GeneticsFixture.h"

#include "shipai/FlightModels.h"
#include "shipai/GhostScript.h"
#include "shipai/ShipScript.h"
#include "core/DNA.h"
#include "world/Message.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// send() goes by these numbers to choose how word 0 is written: as an integer for MSG_DIE, as a
// float for the other two.
enum { MSG_DIE = 1, MSG_TAKE_DAMAGE = 6, MSG_HEAL = 7 };

class ShipScriptTest : public GeneticsFixture {
protected:
    // The arsenal is written before the tables are loaded. Half-second ticks keep the decay tests
    // short, since a wreck time of 1.0 lasts two ticks, and the starting count of 10 is the value
    // lastDamageTick is later compared with.
    ShipScriptTest() : testWorld(sim.fw()) {
        writeArsenal();
        loadTables();
        sim.fw().tickLength = 0.5f;
        sim.fw().tickCount = 10;
    }
    // A live ship of 200 base hit points (the carcass holds 100) with one gene.
    Ship* ship(int party = 0) {
        // The ship starts at 300 hit points, above its base of 200. The death thresholds below are
        // fractions of the base, so 200 points of damage bring it to exactly half.
        Entity* e = testWorld.spawn("ship", party);
        EXPECT_TRUE(e->setAiScript("ShipScript", nullptr));
        Ship* s = Ship::of(e);
        s->baseHitPoints = 200.0f;
        s->maxHitPoints = 300.0f;
        s->hitPoints = 300.0f;
        s->genes->addGene(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("laser"), 1));
        return s;
    }
    // A message of the current tick (or of another one).
    Message* send(Ship* s, int type, float word0, int word3 = -1, int tickOffset = 0) {
        // Word 3 carries the party the damage comes from, with -1 as the default here. Tests that
        // look at the returned message's tag do so after think() and not after tick(), because
        // tick() clears the entity's messages.
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setFloat(word0);
        words[3].setInt(word3);
        // The order to die reads word 0 as an integer, so the float written above is replaced: 1.0
        // becomes 1, which asks for a carcass, and 0.0 becomes 0, which asks for an explosion.
        if (type == MSG_DIE)
            words[0].setInt(int(word0));
        Message* m = new Message(Handle(), type, sim.fw().tickCount + tickOffset, words, 0);
        s->getEntity()->receiveMessage(m);
        return m;
    }
    void think(Ship* s) { s->getEntity()->getAIScript()->think(); }
    // Clearing comes after thinking, and the count goes up last, so a message sent after this call
    // belongs to the new tick. Only this one ship's script runs; the world itself is not stepped.
    void tick(Ship* s) {
        think(s);
        s->getEntity()->clearMessages();
        ++sim.fw().tickCount;
    }
    TestWorld testWorld;
};

TEST_F(ShipScriptTest, DamageOfTheTickIsTakenThroughTheArmourOnce) {
    Ship* s = ship();
    s->setAbility(Attribute::ARMOR, 0.5f);
    s->abilityRecords[Attribute::ARMOR].effectiveValue = 0.5f;
    // The factor is taken from the ship, so the test does not depend on the armour formula. The
    // check below it matters because a factor of 1 would let the test pass with armour ignored.
    const float factor = s->calcArmorFactor();
    ASSERT_LT(factor, 1.0f);
    Message* now = send(s, MSG_TAKE_DAMAGE, 40.0f);
    // Either of the two 1000-point messages would wipe out all 300 hit points, so a script that
    // ignored the tag or the tick number would fail clearly.
    Message* done = send(s, MSG_TAKE_DAMAGE, 1000.0f);
    done->tag = 1;                            // consumed by someone else
    send(s, MSG_TAKE_DAMAGE, 1000.0f, -1, 1); // next tick's
    think(s);
    EXPECT_FLOAT_EQ(s->hitPoints, 300.0f - 40.0f * factor);
    EXPECT_NE(now->tag, 0);
    EXPECT_EQ(s->lastDamageTick, 10);
    EXPECT_TRUE(s->isUnderAttack());
    // The messages were not cleared and the tick has not moved on, so the tag alone keeps the 40
    // points from being taken a second time.
    think(s); // flagged: not again
    EXPECT_FLOAT_EQ(s->hitPoints, 300.0f - 40.0f * factor);
}

TEST_F(ShipScriptTest, ImmunityAndIgnoredPartiesTakeNothingButFlagTheMessage) {
    Ship* s = ship();
    s->invulnerabilityCount = 1;
    // Immunity has to stop lasting damage as well as the message, so both are active in the same
    // tick.
    s->lastingDamage.amount = 5;
    Message* m = send(s, MSG_TAKE_DAMAGE, 50.0f);
    tick(s);
    EXPECT_FLOAT_EQ(s->hitPoints, 300.0f);
    EXPECT_EQ(s->lastDamageTick, -1000);
    s->invulnerabilityCount = 0;
    // Lasting damage is switched off again so that the second half measures only the message from
    // the ignored party.
    s->lastingDamage.amount = 0;
    s->ignoreDamageFromParty(2);
    m = send(s, MSG_TAKE_DAMAGE, 50.0f, 2);
    think(s);
    EXPECT_FLOAT_EQ(s->hitPoints, 300.0f);
    EXPECT_NE(m->tag, 0);
}

TEST_F(ShipScriptTest, DamageOverTimeBothPairsEveryTick) {
    Ship* s = ship();
    s->abilityRecords[Attribute::ARMOR].effectiveValue = 0.5f;
    const float factor = s->calcArmorFactor();
    s->lastingDamage.amount = 10;
    s->lastingDamage.armored = false;
    s->lastingDamage.floatAmount = 4.0f;
    s->lastingDamage.floatArmored = true;
    tick(s);
    tick(s);
    // The amounts are per tick and are not scaled by the half-second tick length. Two ticks take
    // 20 points unarmoured plus 8 times the armour factor.
    EXPECT_FLOAT_EQ(s->hitPoints, 300.0f - 2.0f * (10.0f + 4.0f * factor));
}

TEST_F(ShipScriptTest, HealingIsCappedAndNegativeDamageHeals) {
    Ship* s = ship();
    s->hitPoints = 250.0f;
    send(s, MSG_HEAL, 30.0f);
    tick(s);
    EXPECT_FLOAT_EQ(s->hitPoints, 280.0f);
    // 280 plus 500 would be 780, but healing stops at maxHitPoints, which is 300.
    send(s, MSG_HEAL, 500.0f);
    tick(s);
    EXPECT_FLOAT_EQ(s->hitPoints, 300.0f);
    s->hitPoints = 250.0f;
    send(s, MSG_TAKE_DAMAGE, -20.0f);
    tick(s);
    EXPECT_FLOAT_EQ(s->hitPoints, 270.0f);
    EXPECT_EQ(s->lastDamageTick, -1000) << "healing is no attack";
}

TEST_F(ShipScriptTest, AShipAtHalfItsBaseDiesIntoACarcassThatDecays) {
    Ship* s = ship();
    // With half-second ticks this is two ticks, and the tick in which the ship dies already counts
    // as the first.
    s->wreckageTime = 1.0f;
    send(s, MSG_TAKE_DAMAGE, 200.0f); // exactly half of the base: dead
    tick(s);
    EXPECT_TRUE(s->isDead);
    EXPECT_TRUE(s->isCarcass);
    EXPECT_FLOAT_EQ(s->hitPoints, 100.0f);
    EXPECT_FLOAT_EQ(s->blood, 100.0f) << "what the carcass can yield";
    EXPECT_TRUE(ShipScript::of(s->getEntity())->action(ShipScript::DEAD).active);
    tick(s); // the second half second of its lifetime: it starts to decompose
    EXPECT_TRUE(ShipScript::of(s->getEntity())->action(ShipScript::DECOMPOSING).active);
    EXPECT_NE(s->getEntity()->getState(), Entity::DEAD);
    tick(s); // nothing of its fading is left
    EXPECT_EQ(s->getEntity()->getState(), Entity::DEAD);
}

TEST_F(ShipScriptTest, ACarcassThatStaysLosesBloodWithItsHitPoints) {
    Ship* s = ship();
    // The ship dies at its full 300 hit points, so the 100 checked below is set by the change into
    // a carcass and is not what damage left over.
    send(s, MSG_DIE, 1.0f);
    tick(s);
    ASSERT_TRUE(s->isDead);
    EXPECT_FLOAT_EQ(s->hitPoints, 100.0f);
    s->wreckageStays = true;
    // With no wreck time left, wreckageStays is what keeps the carcass in the world through the
    // next tick.
    s->wreckageTime = 0.0f;
    send(s, MSG_TAKE_DAMAGE, 30.0f);
    tick(s);
    EXPECT_NE(s->getEntity()->getState(), Entity::DEAD);
    EXPECT_FLOAT_EQ(s->hitPoints, 70.0f);
    EXPECT_FLOAT_EQ(s->additionalBlood, 70.0f);
    // 80 is more than the 70 left, so the carcass is used up. The flags are checked after this
    // tick and the entity's removal after one more.
    send(s, MSG_TAKE_DAMAGE, 80.0f);
    tick(s);
    EXPECT_TRUE(s->destroyed);
    EXPECT_TRUE(s->spent);
    tick(s);
    EXPECT_EQ(s->getEntity()->getState(), Entity::DEAD);
}

TEST_F(ShipScriptTest, WhenAShipIsBlownApart) {
    struct Case {
        const char* what;
        int type;
        float word0;
        bool dna;
        bool carcass;
    };
    // The last two rows sit on either side of the limit: 300 - 210 leaves 90, which is 0.45 of the
    // base 200 and blows the ship apart, while 209 leaves 91 and a carcass. The third row shows
    // that missing DNA overrules a request for a carcass.
    const Case cases[] = {
        {"a carcass asked for", MSG_DIE, 1.0f, true, true},
        {"an explosion asked for", MSG_DIE, 0.0f, true, false},
        {"no DNA to leave", MSG_DIE, 1.0f, false, false},
        {"left at 0.45 of its base", MSG_TAKE_DAMAGE, 210.0f, true, false},
        {"left just above it", MSG_TAKE_DAMAGE, 209.0f, true, true},
    };
    for (const Case& c : cases) {
        Ship* s = ship();
        s->hasDna = c.dna;
        send(s, c.type, c.word0);
        tick(s);
        ShipScript* script = ShipScript::of(s->getEntity());
        EXPECT_TRUE(s->isDead) << c.what;
        EXPECT_EQ(script->action(ShipScript::DEAD).active, c.carcass) << c.what;
        EXPECT_EQ(script->action(ShipScript::ZOMBI).active, !c.carcass) << c.what;
        // The remains of an explosion go a second and a third later.
        for (int i = 0; i < 3; ++i)
            tick(s);
        // Checked in both directions: after the same three ticks an exploded ship must be gone and
        // a carcass must still be there.
        EXPECT_EQ(s->getEntity()->getState() == Entity::DEAD, !c.carcass) << c.what;
    }
}

TEST_F(ShipScriptTest, CreationCompletesThroughTheKindsHook) {
    Ship* s = ship();
    s->lifeState = Ship::BEING_CREATED;
    s->hook();
    EXPECT_EQ(s->lifeState, int(Ship::COMPLETE));
    ShipScript* script = ShipScript::of(s->getEntity());
    ASSERT_NE(script, nullptr);
    // A null request must be turned down without being read.
    EXPECT_FALSE(script->handleRequest(nullptr, nullptr));
}

class GhostScriptTest : public ShipScriptTest {
protected:
    // The parameter structs live on the stack and are linked by pointer, so they only need to last
    // through createEntity(). The DNA is on the heap because the ship takes it over; the
    // sentinel's pointer is null afterwards and nothing is deleted here.
    Entity* ghost(float lifetime) {
        DNA* dna = new DNA(-1);
        dna->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::PERCEPTION, 3));
        SentinelParams sentinel;
        sentinel.dna = dna;
        sentinel.lifetime = lifetime;
        SpecificParams kind;
        kind.extra = &sentinel;
        EntityParams p;
        p.type = EntityType::GHOST;
        p.aiScriptClass = "GhostScript";
        p.acceptsMessages = true;
        Entity* e = testWorld.world->createEntity(&p, &kind);
        EXPECT_EQ(sentinel.dna, nullptr) << "the ship took the genes over";
        return e;
    }
};

TEST_F(GhostScriptTest, AGhostIsARemovedShipAfterItsLifetime) {
    sim.fw().tickLength = 1.0f / 15.0f;
    Entity* e = ghost(2.0f);
    ASSERT_NE(e, nullptr);
    Ship* s = Ship::of(e);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->abilityRecords[Attribute::PERCEPTION].level, 3.0f);
    // Two seconds at 15 ticks a second make 30 thinks. The ghost must survive the first 29 and go
    // on the 30th, which guards against being off by one.
    for (int i = 1; i < 30; ++i) {
        e->getAIScript()->think();
        ASSERT_EQ(e->getState() != Entity::DEAD, true) << "tick " << i;
    }
    e->getAIScript()->think();
    EXPECT_EQ(e->getState(), Entity::DEAD);
}

TEST_F(GhostScriptTest, WithoutALifetimeOnlyAnUnhandledDieRemovesIt) {
    Entity* e = ghost(0.0f);
    ASSERT_NE(e, nullptr);
    // A hundred half-second thinks are 50 seconds, so a lifetime of zero means no limit and not
    // immediate removal. Calling think() directly leaves the tick count alone, so the messages
    // below are still of the current tick.
    for (int i = 0; i < 100; ++i)
        e->getAIScript()->think();
    EXPECT_EQ(e->getState() != Entity::DEAD, true);
    Message* taken = new Message(Handle(), MSG_DIE, sim.fw().tickCount, nullptr, 0);
    // The tag is set before delivery, so the ghost first sees the order as already handled and
    // must ignore it.
    taken->tag = 1;
    e->receiveMessage(taken);
    e->getAIScript()->think();
    EXPECT_EQ(e->getState() != Entity::DEAD, true);
    e->receiveMessage(new Message(Handle(), MSG_DIE, sim.fw().tickCount, nullptr, 0));
    e->getAIScript()->think();
    EXPECT_EQ(e->getState(), Entity::DEAD);
}

TEST_F(ShipScriptTest, FlightModelsByName) {
    Ship* s = ship();
    // The position in this list is the number passed to setFlightModel(), so the order must match
    // the ship's own numbering.
    const char* const names[] = {"Thrust_Heading", "Attached_Detached", "Speed_Heading"};
    for (int model = 0; model < 3; ++model) {
        s->setFlightModel(model);
        ASSERT_NE(s->getEntity()->getPhysicsScript(), nullptr) << names[model];
        EXPECT_STREQ(s->getEntity()->getPhysicsScriptClass(), names[model]);
    }
    EXPECT_TRUE(s->getEntity()->setPhysicsScript(0, "RollPitchYaw", nullptr));
    // The cast checks the class of the object that was built, where the loop above compares only
    // names.
    EXPECT_NE(dynamic_cast<RollPitchYaw*>(s->getEntity()->getPhysicsScript()), nullptr);
}

} // namespace
