// The modifiers that take a ship out of its owner's hands, change what or
// where it is, or strip other modifiers off it.
#include "CatalogueFixture.h"

#include "entities/WeaponEntity.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "graphics/body/Body.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "world/EntityParams.h"

#include <string>
#include <utility>

#include <memory>

// A configuration of nothing but the values a test adds.
struct ConfigTestAccess {
    // The caller owns the result. A test that installs it in the framework must put the former
    // pointer back before the unique_ptr goes out of scope, or the framework is left pointing at
    // freed memory.
    static std::unique_ptr<Config> empty() { return std::unique_ptr<Config>(new Config(nullptr)); }
};

namespace {

using Orders = std::vector<std::pair<int, int>>;

// Adds shots to the ships of the catalogue fixture. The tests lean on three traits of that
// fixture: ticks runs the ships listed in all, script(s)->codes() keeps a ship's whole message
// history, and orders(s) gives the orders of the latest tick alone.
class Control : public CatalogueFixture {
protected:
    // A homing shot entity that follows target, fired by owner.
    Entity* shotAt(Ship* target, Ship* owner, int method = Particle::HOMING) {
        // The world makes the entity by class name and a cast reaches the WeaponEntity behind it.
        // Either step can yield null, and the function then returns null, so check the result
        // before using it.
        EntityParams p;
        p.type = EntityType::PROJECTILE;
        p.acceptsMessages = true;
        p.specificClass = "Projectile";
        Entity* e = world->createEntity(&p, nullptr);
        WeaponEntity* shot = e ? dynamic_cast<WeaponEntity*>(e->getSpecific()) : nullptr;
        if (!shot)
            return nullptr;
        // The method must be set before the launch, because it decides whether the shot is
        // attached: a homing shot ends up on its target, a straight one on no ship.
        shot->particle.translationMethod = method;
        shot->particle.params.target = handle(target);
        shot->particle.params.owner = handle(owner);
        CarriedParams firing;
        firing.target = handle(target);
        firing.owner = handle(owner);
        // A tag other than -1, so that the exchange test can see it being reset.
        firing.parentTag = 3;
        // the launch puts it on the ship it follows
        shot->launch(firing, nullptr, nullptr, nullptr);
        return e;
    }
    // Gives null for an entity whose specific part is no weapon, so it is meant for what shotAt
    // returned.
    static WeaponEntity* shotOf(Entity* e) { return dynamic_cast<WeaponEntity*>(e->getSpecific()); }
};

// Obey works by orders, a stop and then a change of party. Nothing in the test world carries the
// order out, so the test changes the party itself. The second application must activate again
// without forgetting the first owner.
TEST_F(Control, ObeyHandsTheShipOverAndBackAndIsActivatedAgainWhenPutOnAgain) {
    Ship* s = watched(0, 0);
    Ship* caster = watched(2, 100);
    put(s, "obey", 1, ModifierState::FROM_EFFECT, caster);
    ticks(1);
    EXPECT_EQ(orders(s), (Orders{{Modifier::ORDER_STOP, 0}, {Modifier::ORDER_OBEY, 2}}));
    // Entry 0 is the stop and entry 1 the obey order, whose parameter 3 tells taking over (1) from
    // giving back (0).
    EXPECT_EQ(sent(s, Modifier::MSG_ORDER)[1]->parameters[3].getInt(), 1) << "on";
    EXPECT_EQ(state(s, "obey").work2, 0) << "the party to give it back to";
    // From here the ship belongs to party 2. If the next activation stored the present party as
    // the one to return to, the last order would name 2 instead of 0.
    s->getEntity()->setPlayer(2);
    put(s, "obey", 1, ModifierState::FROM_EFFECT, caster);
    ticks(1);
    EXPECT_EQ(orders(s), (Orders{{Modifier::ORDER_STOP, 0}, {Modifier::ORDER_OBEY, 2}})) << "once more";
    // The second application set the clock back to zero, so the end falls in the fifth tick
    // counted from it: one tick above and four here.
    ticks(4);
    EXPECT_FALSE(state(s, "obey").active);
    EXPECT_EQ(orders(s), (Orders{{Modifier::ORDER_STOP, 0}, {Modifier::ORDER_OBEY, 0}}));
    EXPECT_EQ(sent(s, Modifier::MSG_ORDER)[1]->parameters[3].getInt(), 0) << "off";
}

// Without a caster there is no party to hand the ship to, so the obey order is left out, but the
// ship is still stopped and disabled.
TEST_F(Control, ObeyWhoseCasterIsGoneOnlyStopsTheShip) {
    Ship* s = watched(0, 0);
    // a caster handle that names no entity any more
    Attribute::addModifier(s, Handle(300, 123456), 2, index("obey"), 1, ModifierState::FROM_EFFECT);
    ticks(1);
    EXPECT_EQ(orders(s), (Orders{{Modifier::ORDER_STOP, 0}}));
    EXPECT_TRUE(s->disabled);
}

// The first application only activates the modifier, and each further dose adds to a count. After
// the second dose the count is 1 and nothing happens; the third makes it 2, and the berserk
// message goes out.
TEST_F(Control, ForbiddenMakesTheShipBerserkOnTheThirdDoseAndEndsTheBerserk) {
    Ship* s = watched(0, 0);
    put(s, "forbidden", 1);
    ticks(1);
    put(s, "forbidden", 1);
    ticks(1);
    EXPECT_TRUE(script(s)->codes().empty()) << "the first dose counts nothing";
    EXPECT_FALSE(s->disabled);
    put(s, "forbidden", 1);
    ticks(1);
    EXPECT_EQ(script(s)->codes(), std::vector<int>{Modifier::MSG_BERSERK});
    EXPECT_EQ(running(state(s, "forbidden"), Modifier::EXTRA_EVENT), 1);
    // The message goes out in one tick, while the disabling and the balance of -2 are checked
    // after the next, so a single tick would not be enough here.
    ticks(1);
    EXPECT_TRUE(s->disabled);
    EXPECT_EQ(s->modifierMarks.balance, -2);
    // Removal does its work at once. The stop message and the end of the extra effect are visible
    // without another tick.
    Attribute::removeModifier(s, index("forbidden"));
    EXPECT_FALSE(state(s, "forbidden").active);
    const std::vector<int> codes = script(s)->codes();
    // The history holds the berserk message at index 0, so the stop is looked for at index 1. The
    // size is asserted first because an index past the end would be undefined behaviour.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[1], Modifier::MSG_STOP_BERSERK);
    EXPECT_EQ(running(state(s, "forbidden"), Modifier::EXTRA_EVENT), 0);
}

// One dose never reached the berserk, yet the removal sends the stop message all the same. It is
// the first message the ship's script sees, which shows that no berserk came before it.
TEST_F(Control, ForbiddenTakenOffBeforeTheBerserkStillEndsIt) {
    Ship* s = watched(0, 0);
    put(s, "forbidden", 1);
    ticks(1);
    Attribute::removeModifier(s, index("forbidden"));
    EXPECT_EQ(script(s)->codes().front(), Modifier::MSG_STOP_BERSERK);
}

// Three stunning modifiers share one release rule: the stun is sent on activation and control is
// given back on removal. A removal that skipped the second message would leave the ship stunned.
TEST_F(Control, PetrifierAndFreezerReleaseTheShipWhenTakenOff) {
    for (const char* name : {"petrifier", "freezer", "hybernate"}) {
        SCOPED_TRACE(name);
        Ship* s = watched(0, 0);
        put(s, name, 1);
        ticks(1);
        Attribute::removeModifier(s, index(name));
        EXPECT_FALSE(state(s, name).active);
        const std::vector<int> codes = script(s)->codes();
        ASSERT_GE(codes.size(), 2u);
        EXPECT_EQ(codes[0], Modifier::MSG_STUN);
        EXPECT_EQ(codes[1], Modifier::MSG_REGAIN_CONTROL_OF_SELF);
        // Takes this round's ship out of the ticks, so that the next name is tried on a fresh ship
        // alone.
        all.clear();
    }
}

// The link has two sides, the ship's group of attached shots and the shot's own handle of its
// carrier. Both must be set at launch and cleared together at death, or one would name a partner
// that no longer knows of it.
TEST_F(Control, AShotSitsOnTheShipItFollowsUntilItDiesAndAStraightShotOnNone) {
    Ship* s = watched(0, 0);
    Ship* enemy = ship(1, 300);
    Entity* onShip = shotAt(s, enemy);
    ASSERT_NE(onShip, nullptr);
    EXPECT_TRUE(s->attachedShots.isMember(onShip->getHandle()));
    EXPECT_EQ(shotOf(onShip)->getAttachedTo(), handle(s));
    // Same target and owner as before; only the translation method differs, so that alone accounts
    // for the missing link.
    Entity* straight = shotAt(s, enemy, Particle::STRAIGHT);
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(s->attachedShots.isMember(straight->getHandle()));
    ticks(2);
    sim.fw().messenger->send(Handle(), onShip->getHandle(), WeaponEffectParams::MSG_DIE, 0, nullptr, -1);
    // The shot is not in the list that ticks runs, so it is updated by hand after the death
    // message.
    shotOf(onShip)->update();
    EXPECT_FALSE(s->attachedShots.isMember(onShip->getHandle())) << "a dead shot sits on nothing";
    EXPECT_TRUE(shotOf(onShip)->getAttachedTo().isDummy());
}

// Runs the swap once with a living ship and once with a wreck. Places are exchanged in both cases,
// but motion is exchanged only between living ships. Shots stay with the place they were heading
// for, so each one gets the other ship as its target.
TEST_F(Control, ExchangeSwapsPlacesWithALiveAndADeadTargetAndTheShotsFollowEachShip) {
    for (bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "a wreck" : "alive");
        // The second pair stands 5000 away, clear of the ships and shots left over from the first
        // round.
        const float base = dead ? 5000.0f : 0.0f;
        Ship* s = watched(0, base);
        Ship* caster = watched(2, base + 100);
        Ship* enemy = ship(1, base + 300);
        s->isDead = dead;
        // Only the caster moves, at 3 along x, so the velocities after the swap tell whose motion
        // ended up where.
        const float moving[3] = {3.0f, 0.0f, 0.0f};
        // The temporary vector lives until this call ends, so its data pointer is good for the
        // call and no longer.
        caster->getEntity()->getBody()->getPhysicsObject(0)->set(
            std::vector<float>{base + 100, 0, 0}.data(), moving, caster->getEntity()->getOrientation(1),
            moving, 1.0f);
        Entity* onShip = shotAt(s, enemy);
        Entity* onCaster = shotAt(caster, enemy);
        ASSERT_NE(onShip, nullptr);
        // The caster's script will answer the tag question with 1. The ship's script is left as it
        // is and refuses, which gives the two shots different tags below.
        script(caster)->answerTag = 1;
        put(s, "exchange", 1, ModifierState::FROM_EFFECT, caster);
        std::vector<int32_t> events;
        // Two ticks are still too early: the ship stands where it began. The swap comes in the
        // third.
        ticks(2);
        float at[3] = {}, velocity[3] = {};
        s->getEntity()->getPosition(at, 1);
        EXPECT_FLOAT_EQ(at[0], base) << "not before the activation time";
        // the cameras let go of both ships in the tick before the swap
        Messenger* messenger = sim.fw().messenger;
        // One event for each ship. Parameter 0 is the ship's party and parameters 1 and 2 are the
        // two halves of its handle. The ship comes first with party 0, the caster second with
        // party 2.
        ASSERT_EQ(messenger->pollEvent(37), 2);
        const Message* first = messenger->getEventCollection()[0];
        const Message* second = messenger->getEventCollection()[1];
        EXPECT_EQ(first->parameters[0].getInt(), 0);
        EXPECT_EQ(Handle(first->parameters[1].getInt(), first->parameters[2].getInt()), handle(s));
        EXPECT_EQ(second->parameters[0].getInt(), 2);
        EXPECT_EQ(Handle(second->parameters[1].getInt(), second->parameters[2].getInt()), handle(caster));
        messenger->clearResultEvents();
        ticks(1);
        EXPECT_FALSE(state(s, "exchange").active);
        s->getEntity()->getPosition(at, 1);
        // In the second round this means 5100 for the ship and, below, 5000 for the caster.
        EXPECT_FLOAT_EQ(at[0], base + 100);
        s->getEntity()->getVelocity(velocity, 1);
        // Living ships trade velocities, so the ship gets 3 and the caster 0. With a wreck the
        // ship gets 0 and the caster still has 3.
        EXPECT_FLOAT_EQ(velocity[0], dead ? 0.0f : 3.0f) << "a wreck takes the caster's place at rest";
        caster->getEntity()->getPosition(at, 1);
        EXPECT_FLOAT_EQ(at[0], base);
        caster->getEntity()->getVelocity(velocity, 1);
        EXPECT_FLOAT_EQ(velocity[0], dead ? 3.0f : 0.0f) << "beside a wreck the caster keeps its motion";
        // and the tag question for the shot that now follows it
        EXPECT_EQ(script(s)->codes(), (std::vector<int>{Modifier::MSG_RELOCATE, Modifier::MSG_GIVE_ME_TAG}));
        // the shot that sat on the ship now sits on the caster and follows it
        EXPECT_TRUE(caster->attachedShots.isMember(onShip->getHandle()));
        EXPECT_TRUE(s->attachedShots.isMember(onCaster->getHandle()));
        WeaponEntity* a = shotOf(onShip);
        // The target is held twice, in the launch context and in the particle's parameters. Both
        // must change, or the shot would steer towards one ship while its context names the other.
        EXPECT_EQ(a->context.target, handle(caster));
        EXPECT_EQ(a->particle.params.target, handle(caster));
        // The enemy fired this shot, but after the swap its owner is the ship it used to sit on.
        // The shot from the caster mirrors this, with the caster as owner.
        EXPECT_EQ(a->context.owner, handle(s));
        EXPECT_EQ(a->context.targetTag, 1) << "the caster's behaviour named the tag";
        // The parent tag of 3 from the launch is dropped, not carried over to the new target.
        EXPECT_EQ(a->context.parentTag, -1);
        WeaponEntity* b = shotOf(onCaster);
        EXPECT_EQ(b->context.target, handle(s));
        EXPECT_EQ(b->context.owner, handle(caster));
        EXPECT_EQ(b->context.targetTag, -1) << "the ship's behaviour refused the tag question";
        all.clear();
    }
}

// With no caster to change places with, the modifier ends in its first tick instead of waiting for
// the activation time, and the ship stays at 0.
TEST_F(Control, ExchangeWhoseCasterIsGoneEndsWithoutASwap) {
    Ship* s = watched(0, 0);
    Attribute::addModifier(s, Handle(300, 123456), 2, index("exchange"), 1, ModifierState::FROM_EFFECT);
    ticks(1);
    EXPECT_FALSE(state(s, "exchange").active);
    float at[3] = {};
    s->getEntity()->getPosition(at, 1);
    EXPECT_FLOAT_EQ(at[0], 0.0f);
}

// Both modifiers add the target to the caster's party, so they test that party's blood and its
// maintenance. The limit is 10 and each target needs 2: with 5 in use the sum is 7 and passes,
// with 9 it is 11 and is refused.
TEST_F(Control, IntruderAndReconstructWeighThePartysBloodAndMaintenance) {
    match->players[2].bloodAmount = 1000.0f;
    match->players[2].maintenanceLimit = 10;
    match->players[2].maintenance = 5;
    Ship* caster = ship(2, 100);
    struct Row {
        const char* name;
        bool dead;
        float blood;
        // Maintenance that the caster's party already uses before it takes the target.
        int used;
        int score;
        const char* text;
    };
    const int R = Modifier::REFUSED;
    const Row rows[] = {
        {"intruder", false, 1000, 5, 1, ""},
        {"intruder", false, 0, 5, R, "TXT_GAME_YOU_DONT_HAVE_ENOUGH_BLOOD"},
        {"intruder", false, 1000, 9, R, "TXT_GAME_MAINTENANCE_LIMIT_EXCEEDED"},
        {"reconstruct", true, 1000, 5, 1, ""},
        {"reconstruct", true, 1000, 9, R, "TXT_GAME_MAINTENANCE_LIMIT_EXCEEDED"},
    };
    float x = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " blood " + std::to_string(r.blood));
        Ship* s = ship(0, x += 1000);
        s->maintenance = 2;
        s->isDead = r.dead;
        s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1));
        match->players[2].bloodAmount = r.blood;
        match->players[2].maintenance = r.used;
        // Cleared for each row, because an accepted target is expected to leave the text empty.
        char reason[Modifier::REASON_SIZE] = {};
        EXPECT_EQ(score(r.name, handle(s), caster, reason), r.score);
        EXPECT_STREQ(reason, r.text);
    }
    // the price is told with the blood the party has
    Ship* wreck = ship(0, 9000);
    wreck->isDead = true;
    wreck->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 2));
    match->players[2].bloodAmount = 10.0f;
    // Nothing in use, so the maintenance limit cannot be the cause of the refusal and the price
    // must be.
    match->players[2].maintenance = 0;
    char reason[Modifier::REASON_SIZE] = {};
    // The refusal depends on the wreck costing more than the 10 blood at hand, so this is checked
    // before the score.
    ASSERT_GT(wreck->calcValueInBlood(), 10);
    EXPECT_EQ(score("reconstruct", handle(wreck), caster, reason), R);
    EXPECT_EQ(std::string(reason), "price " + std::to_string(wreck->calcValueInBlood()) + ", blood 10");
}

// The caster here exists but is made with -1 for its party. There is no blood or maintenance to
// weigh, so both must refuse before they look up a party's values.
TEST_F(Control, IntruderAndReconstructRefuseACasterWithoutAParty) {
    const float at[3] = {};
    Entity* loner =
        world->createEntity("ship", -1, -1, at, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    ASSERT_NE(loner, nullptr);
    Ship* alive = ship(0, 1000);
    Ship* wreck = ship(0, 2000);
    wreck->isDead = true;
    char reason[Modifier::REASON_SIZE] = {};
    EXPECT_EQ(definition("intruder")->canApply(handle(alive), index("intruder"), loner->getHandle(), reason),
              Modifier::REFUSED);
    EXPECT_EQ(
        definition("reconstruct")->canApply(handle(wreck), index("reconstruct"), loner->getHandle(), reason),
        Modifier::REFUSED);
}

// Both do their work in a single update and end. Intruder gives the target a clone order for party
// 2, the caster's; reconstruct sends the wreck a message in the caster's name.
TEST_F(Control, IntruderOrdersTheCloneAndReconstructAsksForTheResurrection) {
    Ship* s = watched(0, 0);
    Ship* caster = watched(2, 100);
    put(s, "intruder", 1, ModifierState::FROM_EFFECT, caster);
    ticks(1);
    EXPECT_FALSE(state(s, "intruder").active) << "one update";
    EXPECT_EQ(orders(s), (Orders{{Modifier::ORDER_CLONE, 2}}));

    Ship* wreck = watched(0, 1000);
    wreck->isDead = true;
    put(wreck, "reconstruct", 1, ModifierState::FROM_EFFECT, caster);
    ticks(1);
    EXPECT_FALSE(state(wreck, "reconstruct").active);
    EXPECT_EQ(script(wreck)->codes(), std::vector<int>{Modifier::MSG_RESURECT_SELF});
    EXPECT_EQ(script(wreck)->seen[0].sender, handle(caster));
}

// The modifier ends on the mirrored ship and lives on in the new image, where it drains hit
// points. The later checks pin that an image can be neither the target nor the caster of another
// one.
TEST_F(Control, MirrorImageMakesADrainingImageThatMakesNoImages) {
    Ship* s = watched(0, 0);
    // Below the full 100, so that an image made with full hit points would not pass as a copy.
    s->hitPoints = 80.0f;
    put(s, "mirrorimage", 1);
    ticks(1);
    EXPECT_FALSE(state(s, "mirrorimage").active) << "the mirrored ship is done";
    Ship* image = nullptr;
    const ModifierState* found = nullptr;
    Group everyone;
    world->fillGroup(&everyone, nullptr);
    // Nothing hands the image back to the test, so it is searched for: a ship other than the
    // original whose mirrorimage state is active.
    for (int i = 0; i < everyone.getSize(); ++i)
        if (Ship* c = Ship::of(everyone.getEntity(i)))
            if (c != s && c->modifierStates[index("mirrorimage")].active) {
                image = c;
                found = &c->modifierStates[index("mirrorimage")];
            }
    ASSERT_NE(image, nullptr);
    // This origin and the caster handle mark the state as the image's own, set up by the ship it
    // was made from.
    EXPECT_EQ(found->origin, ModifierState::FROM_CREATOR);
    EXPECT_EQ(found->caster, handle(s));
    EXPECT_FLOAT_EQ(image->hitPoints, 80.0f);
    EXPECT_EQ(image->maintenance, 0);
    char reason[Modifier::REASON_SIZE] = {};
    EXPECT_EQ(score("mirrorimage", handle(image), s, reason), Modifier::REFUSED);
    EXPECT_STREQ(reason, "TXT_GAME_TARGET_IS_IMAGE");
    Ship* other = ship(0, 3000);
    EXPECT_EQ(score("mirrorimage", handle(other), image, reason), Modifier::REFUSED);
    EXPECT_STREQ(reason, "TXT_GAME_IMAGE_CANNOT_CREATE_ANOTHOR");
    // The image was not made through watched, so it must be listed here or the ticks below would
    // not drain it.
    all.push_back(image);
    // the test prototype has no hit points of its own
    image->baseHitPoints = image->maxHitPoints = 100.0f;
    ticks(2);
    // Ten percent of 100 is 10 a second, or 5 for a tick of half a second. Two ticks take the
    // image from 80 to 70.
    EXPECT_FLOAT_EQ(image->hitPoints, 80.0f - 2 * 0.1f * 100.0f * 0.5f)
        << "ten percent of the maximum a second";
    Attribute::removeModifier(image, index("mirrorimage"));
    EXPECT_LE(image->hitPoints, 0.0f) << "an image taken off is gone";
}

// The entity limit is set to the number of entities already present, so no image can be made. The
// modifier must then end, not run on as a drain on the original.
TEST_F(Control, MirrorImageThatCannotMakeItsImageEndsWithoutDrainingTheShip) {
    Ship* s = watched(0, 0);
    Config* before = sim.fw().config;
    std::unique_ptr<Config> limits = ConfigTestAccess::empty();
    limits->add(CfgVar("entityLimit", world->getCount()), false);
    sim.fw().config = limits.get();
    put(s, "mirrorimage", 1);
    ticks(3);
    // Put back before the checks and before limits is destroyed at the end of the test.
    sim.fw().config = before;
    EXPECT_FALSE(state(s, "mirrorimage").active);
    EXPECT_FLOAT_EQ(s->hitPoints, 100.0f);
}

// The therapy uses up one gene at a time: it orders an extraction, waits while that gene is under
// way, and ends when the ship has its full hit points.
TEST_F(Control, GeneTherapyWaitsWhileItsGeneLeavesAndEndsWhenWhole) {
    Ship* s = watched(0, 0);
    s->hitPoints = 50.0f;
    Gene* gene = new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1);
    s->genes->addGene(gene);
    put(s, "genetherapy", 1);
    ticks(1);
    ASSERT_EQ(orders(s).size(), 1u);
    EXPECT_EQ(orders(s)[0].first, Modifier::ORDER_EXTRACT_GENE);
    EXPECT_EQ(orders(s)[0].second, s->genes->getGene(0)->id);
    EXPECT_EQ(sent(s, Modifier::MSG_ORDER)[0]->parameters[3].getInt(), Gene::TO_HEAL_SHIP);
    // the ship's own transfers move the gene on; here it stays on its way
    s->genes->getGene(0)->transferKind = Gene::TO_HEAL_SHIP;
    ticks(1);
    // A second order at this point would spend another gene before the first has healed anything.
    EXPECT_TRUE(orders(s).empty()) << "the gene is on its way";
    EXPECT_TRUE(state(s, "genetherapy").active);
    s->hitPoints = s->maxHitPoints;
    ticks(1);
    EXPECT_FALSE(state(s, "genetherapy").active);
}

// Each modifier strips others when it is put on. Iron will and a gene-given state survive both,
// fog survives neither, and the stabilizer survives purify alone. Placenta also closes the ship to
// new modifiers while it runs.
TEST_F(Control, PlacentaAndPurifySpareGeneGivenStatesAndTheNamedOnes) {
    struct Case {
        const char* name;
        bool stabilizerStays;
        bool closes;
    };
    for (const Case c : {Case{"placenta", false, true}, Case{"purify", true, false}}) {
        SCOPED_TRACE(c.name);
        Ship* s = watched(0, 0);
        put(s, "ironwill", 1);
        put(s, "stabilizer", 1);
        put(s, "fog", 1);
        s->genes->addGene(new Gene(ATTRIBUTE_MODIFIER, index("return"), 1));
        s->updateAttributes(true);
        ticks(1);
        put(s, c.name, 1);
        ticks(1);
        EXPECT_TRUE(state(s, "ironwill").active);
        EXPECT_EQ(state(s, "stabilizer").active, c.stabilizerStays);
        EXPECT_FALSE(state(s, "fog").active);
        EXPECT_TRUE(state(s, "return").active) << "gene-given";
        // The mark is 0 while the ship is closed and -1 while it is open.
        EXPECT_EQ(s->modifierMarks.accepted, c.closes ? 0 : -1);
        // Fog was stripped a moment ago, so putting it on again shows whether the ship takes new
        // modifiers: refused under placenta, accepted under purify.
        put(s, "fog", 1);
        EXPECT_EQ(state(s, "fog").active, !c.closes);
        ticks(4);
        EXPECT_FALSE(state(s, c.name).active);
        EXPECT_EQ(s->modifierMarks.accepted, -1) << "open again at the end";
        all.clear();
    }
}

TEST_F(Control, AGeneGivenPlacentaTakenOffOpensTheShipAgain) {
    Ship* s = watched(0, 0);
    // Neither the open value -1 nor the closed value 0, so the end of the test can tell restoring
    // the former mark from resetting it.
    s->modifierMarks.accepted = 5;
    s->genes->addGene(new Gene(ATTRIBUTE_MODIFIER, index("placenta"), 1));
    s->updateAttributes(true);
    // put on by the genetics after the first tick's modifiers, active from the second
    ticks(2);
    ASSERT_EQ(state(s, "placenta").origin, ModifierState::FROM_GENES);
    EXPECT_EQ(s->modifierMarks.accepted, 0);
    Attribute::removeModifier(s, index("placenta"));
    EXPECT_EQ(s->modifierMarks.accepted, 5);
}

// A breeder absorbs nothing in its activation tick. If that condition were shared between ships,
// b's activation, which runs first, would switch off the absorbing of a in the same tick.
TEST_F(Control, ABreederOnOneShipLeavesAnotherShipsBreederAbsorbing) {
    Ship* a = watched(0, 0);
    Ship* b = watched(0, 1000);
    put(a, "breeder", 1);
    ticks(2);
    // b's activation comes before a's update in the next tick
    all = {b, a};
    put(b, "breeder", 1);
    Message* hit = damage(a, 6.0f);
    ticks(1);
    EXPECT_FLOAT_EQ(hit->parameters[0].getFloat(), 0.0f);
    EXPECT_EQ(hit->tag, 1);
}

} // namespace

namespace {

// The price text normally has places for two numbers. This one asks for a string and for a write
// through a pointer, so it must be copied out unformatted instead of being handed the numbers.
TEST_F(Control, APriceTextThatIsNoSafeFormatIsShownAsItStands) {
    luafunctions::setGlobalText("TXT_GAME_PRICE_FOR_THAT_IS", "price %s %n");
    Ship* caster = ship(2, 100);
    Ship* wreck = ship(0, 200);
    wreck->isDead = true;
    wreck->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 2));
    // No blood at all, so the refusal is the one that uses the price text.
    match->players[2].bloodAmount = 0.0f;
    char reason[Modifier::REASON_SIZE] = {};
    EXPECT_EQ(score("reconstruct", handle(wreck), caster, reason), Modifier::REFUSED);
    EXPECT_STREQ(reason, "price %s %n");
}

TEST_F(Control, EmbraceEndsWithItsCreature) {
    Ship* s = watched(0, 0);
    Ship* other = ship(1, 500);
    put(s, "embrace", 1);
    ticks(1);
    Entity* creature = shotAt(other, s);
    ASSERT_NE(creature, nullptr);
    ModifierState& st = state(s, "embrace");
    // The test ties its own shot to the state in place of a creature that embrace would have made.
    st.setHandle(1, creature->getHandle());
    shotOf(creature)->hitPoints = 20.0f;
    ticks(1);
    EXPECT_TRUE(st.active) << "half its hit points left";
    shotOf(creature)->hitPoints = 0.0f;
    ticks(1);
    EXPECT_FALSE(st.active);
    EXPECT_EQ(ModifierState::getByte(st.extraWord(1)), 1) << "ended";
}

} // namespace

namespace {

// Each row breaks one condition on a target that is otherwise kept acceptable, so the text shows
// which check answered. A new check needs its own case here, with the neutral value in all other
// rows.
TEST_F(Control, TheTakeOverRefusalsInTheirOrder) {
    enum Case {
        NO_CASTER,
        MOTHERSHIP,
        UPGRADED_LAB,
        CLONING,
        NO_CLONE,
        DECAYED,
        LOADED_DEAD,
        OWNER_STATION,
        GROWING,
        ACTIVE,
        NO_GENES,
        WHOLE
    };
    struct Row {
        const char* name;
        Case on;
        const char* text;
    };
    const Row rows[] = {
        {"intruder", NO_CASTER, "TXT_GAME_NO_OWNER"},
        {"intruder", MOTHERSHIP, "TXT_GAME_TARGET_IS_MOTHERSHIP"},
        {"intruder", UPGRADED_LAB, "TXT_GAME_TARGET_IS_UPGRADED_LABORATORY"},
        {"intruder", CLONING, "TXT_GAME_TARGET_IS_ALREADY_CLONING"},
        {"intruder", NO_CLONE, "TXT_GAME_TARGET_CANNOT_CLONE"},
        {"intruder", ACTIVE, ""},
        {"reconstruct", DECAYED, "TXT_GAME_TARGET_IS_DECAYED_BEYOND_REPR"},
        {"reconstruct", LOADED_DEAD, "TXT_GAME_TARGET_IS_DECAYED_BEYOND_REPR"},
        {"reconstruct", MOTHERSHIP, "TXT_GAME_TARGET_IS_MOTHERSHIP"},
        {"exchange", NO_CASTER, "TXT_GAME_NO_OWNER"},
        {"exchange", OWNER_STATION, "TXT_GAME_OWNER_IS_STATION"},
        {"exchange", GROWING, "TXT_GAME_TARGET_IS_NOT_GROWNUP"},
        {"exchange", ACTIVE, ""},
        {"mirrorimage", MOTHERSHIP, "TXT_GAME_CANNOT_MIRROR_MOTHERSHIP"},
        {"genetherapy", ACTIVE, "TXT_GAME_TARGET_ALREADY_HAS_GENETHERAPY"},
        {"genetherapy", NO_GENES, "TXT_GAME_SHIP_HAS_NO_GENES"},
        {"genetherapy", WHOLE, "TXT_GAME_SHIP_HAS_MAXIMUM_HEALTH"},
    };
    // Plenty of both, so that price and maintenance do not refuse before the check under test.
    match->players[2].bloodAmount = 100000.0f;
    match->players[2].maintenanceLimit = 100;
    float x = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " case " + std::to_string(r.on));
        Ship* s = ship(0, x += 1000);
        Ship* caster = ship(2, x + 10);
        // Damaged by default, because genetherapy refuses a ship at full hit points.
        s->hitPoints = r.on == WHOLE ? s->maxHitPoints : 50.0f;
        if (r.on != NO_GENES)
            s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1));
        // Reconstruct wants a dead target and refuses a living one, so its rows start from a
        // wreck.
        const bool wreck = std::string(r.name) == "reconstruct";
        s->isDead = wreck;
        s->category = r.on == MOTHERSHIP     ? Ship::MOTHERSHIP
                      : r.on == UPGRADED_LAB ? Ship::LABORATORY
                                             : Ship::FIGHTER;
        s->upgradeFlags = r.on == UPGRADED_LAB ? 1 : 0;
        s->cloning = r.on == CLONING;
        s->mayClone = r.on != NO_CLONE;
        s->loadedDead = r.on == LOADED_DEAD;
        s->lifeState = r.on == GROWING ? Ship::GROWING : Ship::COMPLETE;
        // Decay is the state of the entity, a separate thing from the ship's isDead, which every
        // reconstruct row sets.
        if (r.on == DECAYED)
            s->getEntity()->setState(Entity::DEAD);
        if (r.on == OWNER_STATION)
            caster->category = Ship::STATION;
        if (r.on == ACTIVE)
            put(s, r.name, 1);
        char reason[Modifier::REASON_SIZE] = {};
        // A handle that names no entity stands for the missing caster, and that is why canApply is
        // called directly with handles.
        const Handle by = r.on == NO_CASTER ? Handle(400, 98765) : handle(caster);
        EXPECT_EQ(definition(r.name)->canApply(handle(s), index(r.name), by, reason), Modifier::REFUSED);
        EXPECT_STREQ(reason, r.text);
        s->getEntity()->setState(Entity::LIVE);
    }
}

} // namespace
