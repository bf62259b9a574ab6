/*
 * Fires effect entries and checks what comes of it: messages on the entity that is hit, shots
 * spawned in the world, and the record that fire fills in. writeExtra adds the effect and modifier
 * files to the run tree through the base fixture's constructor; read then parses one of them and
 * context builds the parameters of a firing. DamageBoost notes its calls in static members, which
 * the fixture clears for each test. Further tests stop records by event mask, take EffectId
 * through its text form and collect the modifiers that a weapon's shots carry.
 */
#include "BattleFixture.h"

#include "../../core/tests/GeneticsFixture.h"

#include "entities/CarrierBurst.h"
#include "core/Damage.h"
#include "core/EffectDefinition.h"
#include "core/EffectId.h"
#include "core/FiredWeaponEffect.h"
#include "foundation/File.h"
#include "core/ModifierState.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A damage modifier of the tests: it adds its bonus to the damage and
// notes the order of the calls and what it was put on with.
class DamageBoost : public TestModifier {
public:
    // The notes are static because the factory makes the modifiers and the tests hold no pointer
    // to them. All instances share the notes, so boost_a and boost_b write into the same lists.
    static std::vector<int> calls;
    static std::vector<Handle> seen;
    static int origin;
    static Handle caster;
    // Raises modAdd and leaves the base amount alone, 5 per call, so two active boosts add 10.
    // Owner and receiver are pushed one after the other, which makes seen twice as long as calls.
    void modifyDamage(WeaponEffectParams* entry, int modifier, Handle owner, Handle receiver,
                      ModifierState*) override {
        calls.push_back(modifier);
        seen.push_back(owner);
        seen.push_back(receiver);
        entry->damage->fields[Damage::AMOUNT].real.modAdd += 5.0f;
    }
    // Keeps just the last caster and origin. A test that wants to know whether a modifier was put
    // on sets origin to -1 first.
    void apply(SpecificEntity*, Handle by, int, int, float, int from) override {
        caster = by;
        origin = from;
    }
};
std::vector<int> DamageBoost::calls;
std::vector<Handle> DamageBoost::seen;
int DamageBoost::origin = -1;
Handle DamageBoost::caster;

// Goes through Modifier* for the same reason as any factory function returning void*: the cast
// back must name the type that went in.
void* makeBoost(void*) {
    return static_cast<Modifier*>(new DamageBoost);
}

void writeExtra(const RunTree& tree) {
    // The class is registered before anything can load the two files that name it.
    ObjectFactory::instance()->registerClass("DamageBoost", "Modifier", makeBoost);
    tree.write("data/objects/modifiers/boost_a.mdf", modifierFile("DamageBoost"));
    tree.write("data/objects/modifiers/boost_b.mdf", modifierFile("DamageBoost"));
    // Shared by target.eff and owner.eff, with %d as the place for toWhom: 0 sends the damage to
    // the target, 1 to the owner. The text is used as a format string, so a literal percent sign
    // in it would have to be doubled.
    const std::string damage = "toWhom %d\nparentAgeEffect 2\ntargetDistanceEffect 1\nconsiderArmor yes\n"
                               "amount 10 additive 4\n}\n";
    // Must hold the opening line and the whole block; snprintf cuts longer text without a word.
    char text[400];
    std::snprintf(text, sizeof text, ("damage hit {\n" + damage).c_str(), 0);
    tree.write("data/objects/effects/test/target.eff", text);
    std::snprintf(text, sizeof text, ("damage hit {\n" + damage).c_str(), 1);
    tree.write("data/objects/effects/test/owner.eff", text);
    // The order matters, as a test fires these by index: 0 is the ignored damage, 1 the modifier,
    // 2 the temperature and 3 the quaker. The modifier entry is a single line and has no closing
    // brace.
    tree.write("data/objects/effects/test/kinds.eff",
               "ignore damage hit {\ntoWhom 0\nparentAgeEffect 0\ntargetDistanceEffect 0\nconsiderArmor "
               "no\namount 1\n}\n"
               "modifier boost_a hit\n"
               "temperature hit {\ntoWhom 0\nparentAgeEffect 0\ntargetDistanceEffect 0\namount 7\n}\n"
               "quaker target death {\nlifetime 5\n}\n");
    // With a spawnTime of 0 the three shots come at once, within the call to fire.
    tree.write("data/objects/effects/test/three.eff",
               "carrier bolt birth {\nspawnTime 0\nspawnFreq 3\nsrcLocation 0\nfireDirection 3\nfireSpeed "
               "100 0\nlifetime 100 0\n}\n");
    // With a spawnTime of 1 and a spawnFreq of 15 the shots are spread over a second, one for each
    // of its 15 ticks.
    tree.write("data/objects/effects/test/burst.eff",
               "carrier bolt birth {\nspawnTime 1\nspawnFreq 15\nsrcLocation 0\nfireDirection 3\nfireSpeed "
               "100 0\nlifetime 100 0\n}\n");
}

class FiringTest : public BattleFixture {
protected:
    FiringTest() : BattleFixture(writeExtra) {
        // Static notes outlive a test, so whatever an earlier test of the same process left is
        // dropped here.
        DamageBoost::calls.clear();
        DamageBoost::seen.clear();
        DamageBoost::origin = -1;
        // The ships stand 100 apart, the distance that the expected damage sums count on.
        const float a[3] = {0, 0, 0}, b[3] = {100, 0, 0};
        owner = battle.spawn(0, a, nullptr);
        target = battle.spawn(1, b, nullptr);
    }
    // Parses the file into an object of the caller's own, so the entries fired here are not the
    // ones held by the table.
    std::unique_ptr<EffectDefinition> read(const char* name) {
        std::unique_ptr<EffectDefinition> d(new EffectDefinition);
        EffectDefinitionTable::load(*d,
                                    (std::string("../data/objects/effects/test/") + name + ".eff").c_str());
        return d;
    }
    // Level and age feed the damage formula. The parent is the one handle a test chooses; owner
    // and target are the fixture's ships. The closing 7 is there to be found again as
    // parameters[4] of the damage message.
    CarriedParams context(Handle parent, float level = 2.0f, float age = 3.0f) {
        float at[3] = {0, 0, 0}, aim[3] = {100, 0, 0};
        return CarriedParams(level, 0, handle(owner), at, parent, -1, nullptr, age, aim, handle(target), -1,
                             nullptr, 7);
    }
    static Handle handle(Ship* s) { return s->getEntity()->getHandle(); }
    int modifier(const char* name) { return Attribute::getModifierIndex(name); }

    Ship* owner = nullptr;
    Ship* target = nullptr;
};

TEST_F(FiringTest, DamageCarriesTheContextAndItsThirdWordByParent) {
    // distance 100 x 1 x 0.01 + age 3 x 2 + amount at level 2 (14)
    const float expected = 1.0f + 6.0f + 14.0f;
    Entity* bolt = battle.world->createEntity("bolt", -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f,
                                              nullptr, nullptr, nullptr);
    Entity* ray = battle.world->createEntity("ray", -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f, nullptr,
                                             nullptr, nullptr);
    WeaponEntity* boltShot = dynamic_cast<WeaponEntity*>(bolt->getSpecific());
    boltShot->context.target = handle(owner); // the bolt was aimed elsewhere
    // third is what parameters[2] must hold. It is 1 when the parent cannot be found or is a bolt
    // aimed at another entity, and 0 for a ship or a beam.
    struct Case {
        const char* what;
        Handle parent;
        int third;
    };
    const Case cases[] = {{"a ship", handle(owner), 0},
                          {"a parent that is gone", Handle(999, 999), 1},
                          {"a beam", ray->getHandle(), 0},
                          {"a bolt aimed elsewhere", bolt->getHandle(), 1}};
    auto d = read("target");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target->getEntity()->clearMessages();
        // The previous message was due one tick after its firing. Moving the clock by two makes
        // the tickNo expected below differ from that one.
        sim.fw().tickCount += 2;
        CarriedParams firing = context(c.parent);
        FiredWeaponEffect out;
        d->entries[0].fire(&firing, &out);
        const Message* m = firstMessage(target->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE);
        ASSERT_NE(m, nullptr);
        // A message sent by a firing is due on the next tick, not on the current one.
        EXPECT_EQ(m->tickNo, sim.fw().tickCount + 1);
        EXPECT_EQ(m->sender, handle(owner));
        EXPECT_FLOAT_EQ(m->parameters[0].getFloat(), expected);
        EXPECT_EQ(m->parameters[1].getInt(), 1);
        EXPECT_EQ(m->parameters[2].getInt(), c.third);
        EXPECT_EQ(m->parameters[3].getInt(), 0);
        EXPECT_EQ(m->parameters[4].getInt(), 7);
        // The record names what was started and on whom.
        EXPECT_TRUE(out.active);
        EXPECT_EQ(out.kind, WeaponEffectParams::DAMAGE);
        EXPECT_EQ(out.target, handle(target));
    }
    // the bolt's own target is not hit "elsewhere"
    boltShot->context.target = handle(target);
    // The same bolt gave 1 in the loop above; all that changed is the target in its context, so
    // the 0 below comes from that comparison.
    target->getEntity()->clearMessages();
    sim.fw().tickCount += 2;
    CarriedParams firing = context(bolt->getHandle());
    FiredWeaponEffect out;
    d->entries[0].fire(&firing, &out);
    EXPECT_EQ(firstMessage(target->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE)->parameters[2].getInt(),
              0);
}

TEST_F(FiringTest, ActiveModifiersChangeTheDamageInAscendingOrderSeeingTheOwnerForToOwner) {
    // boost_b is switched on first, so calls in order of activation would fail the ascending
    // check.
    owner->modifierStates[modifier("boost_b")].active = true;
    owner->modifierStates[modifier("boost_a")].active = true;
    auto d = read("owner");
    // An age of 0 removes the age part from the sum, leaving the distance, the amount and the
    // bonuses.
    CarriedParams firing = context(handle(owner), 2.0f, 0.0f);
    FiredWeaponEffect out;
    d->entries[0].fire(&firing, &out);
    // ASSERT, because the next line reads both elements.
    ASSERT_EQ(DamageBoost::calls.size(), 2u);
    EXPECT_LT(DamageBoost::calls[0], DamageBoost::calls[1]);
    // The list holds owner and receiver of both calls. An entry aimed at the owner makes the owner
    // the receiver as well, so all four handles are the same.
    for (const Handle& h : DamageBoost::seen)
        EXPECT_EQ(h, handle(owner));
    // to the owner, the distance counted all the same: 1 + 14 and two bonuses of 5
    const Message* m = firstMessage(owner->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->parameters[0].getFloat(), 25.0f);
    EXPECT_EQ(firstMessage(target->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE), nullptr);
    // the bonuses were the copy's: the next firing without modifiers starts clean
    owner->modifierStates[modifier("boost_b")].active = false;
    owner->modifierStates[modifier("boost_a")].active = false;
    owner->getEntity()->clearMessages();
    sim.fw().tickCount += 2;
    // The same entry object is fired again. Had the bonuses stayed in it, the result would be 25
    // once more instead of 1 + 14.
    d->entries[0].fire(&firing, &out);
    EXPECT_FLOAT_EQ(
        firstMessage(owner->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE)->parameters[0].getFloat(),
        15.0f);
}

TEST_F(FiringTest, TheOtherKindsRecordWhatTheyStarted) {
    auto d = read("kinds");
    CarriedParams firing = context(handle(owner));
    // One record per entry, with matching indices.
    FiredWeaponEffect out[4];
    for (int i = 0; i < 4; ++i)
        d->entries[i].fire(&firing, &out[i]);
    EXPECT_FALSE(out[0].active); // ignored
    EXPECT_EQ(firstMessage(target->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE), nullptr);
    EXPECT_TRUE(out[1].active);
    EXPECT_EQ(out[1].kind, WeaponEffectParams::MODIFIER);
    EXPECT_EQ(out[1].modifier, modifier("boost_a"));
    EXPECT_EQ(out[1].target, handle(target));
    // apply sets origin, so this value also shows that the modifier was really put on during the
    // firing.
    EXPECT_EQ(DamageBoost::origin, ModifierState::FROM_EFFECT);
    EXPECT_EQ(DamageBoost::caster, handle(owner));
    EXPECT_EQ(out[2].kind, WeaponEffectParams::TEMPERATURE);
    const Message* t = firstMessage(target->getEntity(), WeaponEffectParams::MSG_CHANGE_TEMPERATURE);
    ASSERT_NE(t, nullptr);
    // Both effect factors of the entry are 0 and its amount has no additive part, so level, age
    // and distance leave the 7 unchanged.
    EXPECT_FLOAT_EQ(t->parameters[0].getFloat(), 7.0f);
    EXPECT_TRUE(out[3].active);
    EXPECT_EQ(out[3].kind, WeaponEffectParams::QUAKER);
    // a modifier entry without its target puts nothing on
    DamageBoost::origin = -1;
    firing.target = Handle(999, 999);
    // The record is used again on purpose: it still names the earlier target, and the firing must
    // replace that with an empty handle.
    d->entries[1].fire(&firing, &out[1]);
    EXPECT_TRUE(out[1].target.isDummy());
    EXPECT_EQ(DamageBoost::origin, -1);
}

TEST_F(FiringTest, ACarrierRecordsItsShotOnlyWhenItSpawnedOne) {
    struct Case {
        const char* file;
        int shots;
        bool recorded;
    };
    for (Case c : {Case{"three", 3, false}}) {
        auto d = read(c.file);
        // The world's next free id rises with every entity made, so the difference counts the
        // shots without searching for them.
        int before = battle.world->getFreeId();
        CarriedParams firing = context(handle(owner));
        FiredWeaponEffect out;
        d->entries[0].fire(&firing, &out);
        EXPECT_EQ(battle.world->getFreeId() - before, c.shots);
        // A record has room for one carrier handle; three shots at once leave it empty.
        EXPECT_EQ(!out.carrier.isDummy(), c.recorded);
    }
    // one particle: the bolter's
    EffectDefinition* bolter = EffectDefinitionTable::instance()->getDefinitionByValue(
        Attribute::getWeaponInfo(battle.weapon(0))->fireEffect);
    CarriedParams firing = context(handle(owner));
    FiredWeaponEffect out;
    bolter->entries[0].fire(&firing, &out);
    Entity* shot = find(out.carrier);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(std::string(shot->getProtoName()), "bolt");
    EXPECT_EQ(shot->getPlayer(), 0);
    EXPECT_TRUE(dynamic_cast<WeaponEntity*>(shot->getSpecific())->launched);
}

TEST_F(FiringTest, ACarrierWithASpawningTimeMakesACarrierBurstThatSpawnsOverTicks) {
    auto d = read("burst");
    CarriedParams firing = context(handle(owner));
    FiredWeaponEffect out;
    d->entries[0].fire(&firing, &out);
    // The shots come later, from an entity of its own, so the record has no carrier to name.
    EXPECT_TRUE(out.carrier.isDummy());
    int bolts = 0, carriers = 0;
    // Walks the whole entity map and starts again from 0, so the two numbers describe the moment
    // of the last call.
    auto count = [&] {
        bolts = carriers = 0;
        for (auto it = battle.world->dbgGetEntityMapBegin(); it != battle.world->dbgGetEntityMapEnd(); ++it) {
            const std::string name = it->second->getProtoName();
            bolts += name == "bolt";
            carriers += name == CarrierBurst::PROTOTYPE;
        }
    };
    ticks(1);
    count();
    EXPECT_EQ(carriers, 1);
    // After the first tick the burst's carrier is in the world, but it has not yet made a shot.
    EXPECT_EQ(bolts, 0);
    std::vector<int> made;
    // Taken once the carrier exists, so that the carrier's own id is not counted among the shots.
    const int first = battle.world->getFreeId();
    for (int i = 0; i < 20; ++i) {
        ticks(1);
        count();
        // A running total: made[i] is the number of ids handed out since first, after i + 1
        // further ticks.
        made.push_back(battle.world->getFreeId() - first);
    }
    // one a tick for a second (15 ticks), then the carrier is gone
    EXPECT_GE(made[0], 1);
    // Four ticks bring four more shots, which is the rate of one a tick.
    EXPECT_EQ(made[4] - made[0], 4);
    EXPECT_GE(made.back(), 15);
    EXPECT_LE(made.back(), 17);
    // No id was handed out in the last two ticks: the burst has ended and not merely slowed down.
    EXPECT_EQ(made[19], made[17]);
    EXPECT_EQ(carriers, 0);
}

TEST_F(FiringTest, StoppingByMaskEndsOnlyWhatSharesABit) {
    Entity* bolt = battle.world->createEntity("bolt", -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f,
                                              nullptr, nullptr, nullptr);
    struct Case {
        int recordMask, stopMask;
        bool stops;
    };
    // The masks are compared bit by bit: 2 & 4 is 0 and nothing stops, 6 & 4 is 4 and the record
    // ends. A stop mask of -1 has all bits set, so it meets the 1.
    for (Case c : {Case{2, 4, false}, Case{6, 4, true}, Case{1, -1, true}}) {
        // Built by hand with the fields a carrier record needs; no firing takes part.
        FiredWeaponEffect r;
        r.active = true;
        r.kind = WeaponEffectParams::CARRIER;
        r.eventMask = c.recordMask;
        r.carrier = bolt->getHandle();
        bolt->clearMessages();
        sim.fw().tickCount += 2;
        r.stop(c.stopMask);
        EXPECT_EQ(r.active, !c.stops);
        // Stopping a carrier record does not remove the shot at once. It sends the shot a message
        // to die, due on the next tick.
        const Message* m = firstMessage(bolt, WeaponEffectParams::MSG_DIE);
        EXPECT_EQ(m != nullptr, c.stops);
        if (m) {
            EXPECT_EQ(m->tickNo, sim.fw().tickCount + 1);
            EXPECT_EQ(m->parameters[3].getInt(), -1);
        }
        // stopping is one-way
        r.stop(-1);
        EXPECT_FALSE(r.active);
    }
}

// ---- the text form ----

class EffectIdText : public ::testing::Test {
protected:
    // The inner block ends the File's life before the text is read back, so that everything
    // written has reached the file.
    std::string saved(const EffectId& id, int indent) {
        {
            File out("../temp_effects.txt", File::WRITE, File::TEXT);
            id.save(&out, indent);
        }
        return sim.tree().read("temp_effects.txt");
    }
    bool load(EffectId& id, const std::string& text) {
        sim.tree().write("effects.txt", text);
        File in("../effects.txt", File::READ, File::TEXT);
        return id.load(&in);
    }
    SimFramework sim;
};

TEST_F(EffectIdText, SavesTheActiveRecordsByIndexAndReadsThemBack) {
    EffectId id;
    char text[32];
    id.toString(text);
    EXPECT_STREQ(text, "0 fired");
    id.entries[2].active = true;
    id.entries[2].kind = WeaponEffectParams::MODIFIER;
    id.entries[2].eventMask = 8;
    id.entries[2].target = Handle(-1, 41);
    id.entries[2].modifier = 3;
    id.entries[7].active = true;
    id.entries[7].kind = WeaponEffectParams::VISUAL;
    id.entries[7].eventMask = 1;
    id.entries[7].visualId = 5;
    // The count 2 comes first, then for each record its index, "yes", kind, mask, target and the
    // field of its kind. Record 2 reads 2, yes, 2, 8, 41, 3. Record 7 has no target, which is
    // written as -1. The indent of 1 puts one tab before each line.
    EXPECT_EQ(saved(id, 1), "\t2\n\t2\n\tyes\n\t2\n\t8\n\t41\n\t3\n\t7\n\tyes\n\t4\n\t1\n\t-1\n\t5\n");
    id.toString(text);
    EXPECT_STREQ(text, "2 fired");
    EffectId back;
    // Saved with two tabs this time: the indent has no meaning to load.
    ASSERT_TRUE(load(back, saved(id, 2)));
    EXPECT_TRUE(back == id);
    EXPECT_EQ(back.entries[2].modifier, 3);
    // The text holds just the id of a handle, so that is the part that can be compared after
    // loading.
    EXPECT_EQ(back.entries[2].target.getId(), 41);
    // For a visual record the comparison includes visualId, the field that belongs to its kind.
    back.entries[7].visualId = 6;
    EXPECT_FALSE(back == id);
    back.clear();
    EXPECT_EQ(back.countActive(), 0);
}

TEST_F(EffectIdText, ACountOrIndexOutOfRangeFailsAndChangesNothing) {
    EffectId id;
    // Something to lose: a failed load must leave this record as it is.
    id.entries[0].active = true;
    id.entries[0].eventMask = 9;
    const EffectId before = id;
    // In order: a count of 21, an index just past the last record, an index of -1, a count of 2
    // with one record behind it, a record that breaks off after its kind, no text at all, and a
    // negative count.
    for (const char* text : {"\t21\n", "\t1\n\t20\n\tyes\n\t1\n\t1\n\t-1\n", "\t1\n\t-1\n\tno\n",
                             "\t2\n\t3\n\tno\n", "\t1\n\t4\n\tyes\n\t1\n", "", "\t-1\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(load(id, text));
        EXPECT_TRUE(id == before);
        // Looked at separately, so the check does not depend on which fields operator== compares.
        EXPECT_EQ(id.entries[0].eventMask, 9);
    }
    // a record named inactive, the others kept
    ASSERT_TRUE(load(id, "\t1\n\t3\n\tnot\n"));
    EXPECT_TRUE(id.entries[0].active);
    EXPECT_FALSE(id.entries[3].active);
}

} // namespace

namespace {

TEST_F(FiringTest, AWeaponAppliesTheModifiersOfTheShotsItCarries) {
    Entity* proto = battle.world->getPrototype("bolt", false);
    WeaponEntity* bolt = dynamic_cast<WeaponEntity*>(proto->getSpecific());
    EffectDefinition* d = bolt->getDefinition();
    ASSERT_NE(d, nullptr);
    // The entry is added to the definition that the bolt's prototype uses, so it counts for
    // whatever weapon fires bolts. Raising count is what makes the new place part of the
    // definition.
    WeaponEffectParams& added = d->entries[d->count++];
    added.enabled = true;
    added.kind = WeaponEffectParams::MODIFIER;
    added.modifier = modifier("boost_b");
    int count = 0, indices[10];
    bolt->collectModifiers(&count, indices, 10);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(indices[0], modifier("boost_b"));
    // Run again after the entry was added, as the weapon infos looked at below must take the
    // changed definition into account.
    Attribute::initAdditionalWeaponInfo();
    const Attribute::WeaponInfo* bolter = Attribute::getWeaponInfo(battle.weapon(0));
    ASSERT_EQ(bolter->numAppliedModifiers, 1);
    EXPECT_EQ(bolter->appliedModifiers[0], modifier("boost_b"));
    // the swarmer carries bolts too; the orber carries none of them
    EXPECT_EQ(Attribute::getWeaponInfo(battle.weapon(3))->numAppliedModifiers, 1);
    EXPECT_EQ(Attribute::getWeaponInfo(battle.weapon(1))->numAppliedModifiers, 0);
    // room for fewer than there are: the rest are left out
    bolt->collectModifiers(&count, indices, 1);
    EXPECT_EQ(count, 1);
}

} // namespace
