// A battle of a few hundred ships run twice from the same seed, the second
// time after another pattern of allocations: every tick's ships, shots,
// modifier states and generator must come out the same bits. A tenth of the
// ships spread auras and the shots put every other modifier class on what
// they hit.
#include "BattleDriver.h"
#include "SimFramework.h"

#include "entities/WeaponEntity.h"
#include "view/particles/Particle.h"
#include "core/ModifierState.h"
#include "world/Message.h"
#include "foundation/FloatBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One value of the digest: which entity, which field, its bits.
struct Row {
    // -1 in the generator's rows, which belong to no entity.
    int32_t entity;
    // Points to one of the literals in state(), so the test can compare pointers instead of
    // characters.
    const char* field;
    uint32_t bits;
};

// Flattens the battle into rows, the generator first and then the entities in map order. The
// number of rows varies with the entities and their active modifiers, so a lost ship or an ended
// modifier shows up as shifted rows.
std::vector<Row> state(BattleWorld& battle) {
    std::vector<Row> rows;
    Random& r = *battle.fw.random;
    rows.push_back({-1, "seed low", uint32_t(r.getSeed())});
    // The seed is wider than a row's 32 bits, so its upper half gets a row of its own.
    rows.push_back({-1, "seed high", uint32_t(r.getSeed() >> 32)});
    rows.push_back({-1, "usage", uint32_t(r.getUsage())});
    World* w = battle.world;
    for (auto it = w->dbgGetEntityMapBegin(); it != w->dbgGetEntityMapEnd(); ++it) {
        Entity* e = it->second;
        const int32_t id = e->getHandle().getId();
        float p[3];
        e->getPosition(p, 1);
        if (Ship* s = Ship::of(e)) {
            rows.push_back({id, "hit points", FloatBits::of(s->hitPoints)});
            rows.push_back({id, "heat", FloatBits::of(s->heat)});
            rows.push_back({id, "blood", FloatBits::of(s->additionalBlood)});
            for (int m = 0; m < Attribute::MAX_MODIFIERS; ++m)
                if (s->modifierStates[m].active) {
                    // Folds index and level into one value: modifier 3 at level 1.0, whose bits
                    // are 0x3F800000, gives 0x3F800003.
                    rows.push_back(
                        {id, "modifier state", uint32_t(m) ^ FloatBits::of(s->modifierStates[m].level)});
                    rows.push_back({id, "modifier time", FloatBits::of(s->modifierStates[m].elapsedTime)});
                }
            rows.push_back({id, "armour", uint32_t(s->abilityRecords[Attribute::ARMOR].percentChange)});
        } else if (!(e->getType() & EntityType::CARRIER)) {
            // An entity that is neither a ship nor of a CARRIER type leaves no rows at all, not
            // even its position.
            continue;
        }
        rows.push_back({id, "x", FloatBits::of(p[0])});
        rows.push_back({id, "y", FloatBits::of(p[1])});
        rows.push_back({id, "z", FloatBits::of(p[2])});
        rows.push_back({id, "state", uint32_t(e->getState())});
    }
    return rows;
}

// Allocations and frees of the pools and the heap that the battle uses, so
// that the second run's objects sit at other addresses.
void shuffleMemory() {
    std::vector<std::unique_ptr<Particle>> particles;
    std::vector<std::unique_ptr<Message>> messages;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 500; ++i) {
        particles.emplace_back(new Particle);
        messages.emplace_back(new Message(Handle(), 0, 0, nullptr, 0));
        // Sizes run from 16 to at most 3015 bytes; i = 82 gives 16 + 3034 % 3000 = 50.
        blocks.emplace_back(new char[std::size_t(16 + (i * 37) % 3000)]);
    }
    // Freeing every second object leaves holes between live ones, so later allocations can land in
    // a different order.
    for (std::size_t i = 0; i < particles.size(); i += 2) {
        particles[i].reset();
        messages[i].reset();
        blocks[i].reset();
    }
    // Static, so the remaining blocks stay allocated through the second run; the remaining
    // particles and messages are freed on return.
    static std::vector<std::unique_ptr<char[]>> kept;
    kept = std::move(blocks);
}

// Plays one battle in a framework of its own and returns a digest for each tick. The expectations
// at the end guard the comparison, since two battles in which nothing happens would agree too.
std::vector<std::vector<Row>> run(int ships, int ticks) {
    SimFramework sim;
    sim.fw().tickLength = 1.0f / 15.0f;
    const float half = 1800.0f;
    BattleWorld battle(sim.tree(), sim.fw(), true, half + 200.0f, true);
    BattleDriver driver(battle, ships, half);
    std::vector<std::vector<Row>> out;
    // ships carrying a copy of an aura, and ships slowed or blinded by a hit
    int receivers = 0, hitByModifiers = 0;
    // which modifiers ran at all, on any ship (images too)
    std::vector<bool> ran(Attribute::MAX_MODIFIERS, false);
    for (int t = 0; t < ticks; ++t) {
        driver.tick();
        out.push_back(state(battle));
        World* w = battle.world;
        for (auto it = w->dbgGetEntityMapBegin(); it != w->dbgGetEntityMapEnd(); ++it)
            if (Ship* s = Ship::of(it->second))
                for (int m = 0; m < Attribute::MAX_MODIFIERS; ++m)
                    if (s->modifierStates[m].active)
                        ran[std::size_t(m)] = true;
        // Looks at the ships in the driver's slots, while the loop above covers every ship in the
        // world.
        for (BattleDriver::Slot& slot : driver.slots)
            if (Ship* s = Ship::of(battle.world->getEntity(slot.ship)))
                for (const char* name : {"armoraura", "churchbellaura", "tranquilizer", "bluefog"}) {
                    const ModifierState& m = s->modifierStates[Attribute::getModifierIndex(name)];
                    // A state that did not come from an effect is not counted. The first letter
                    // sorts the names: a or c means an aura, the others a hit, so a name added to
                    // the list must fit that. The counts are per ship and tick: one aura held for
                    // ten ticks adds ten.
                    if (m.active && m.origin == ModifierState::FROM_EFFECT)
                        ++(name[0] == 'a' || name[0] == 'c' ? receivers : hitByModifiers);
                }
    }
    EXPECT_GT(driver.shots, ships);
    EXPECT_GT(driver.replaced, 0);
    // More than one receiver per tick on average: 400 ticks need at least 401.
    EXPECT_GT(receivers, ticks);
    EXPECT_GT(hitByModifiers, 0);
    std::string missing;
    for (int m = 0; m < Attribute::getNumModifiers(); ++m)
        if (!ran[std::size_t(m)])
            missing += std::string(" ") + Attribute::getModifierName(m);
    // The catalogue's size is fixed here, so adding or removing a modifier means changing this
    // number.
    EXPECT_EQ(Attribute::getNumModifiers(), 33);
    EXPECT_EQ(missing, "") << "every class of the catalogue runs in the battle";
    return out;
}

TEST(BattleLockstep, TwoRunsFromOneSeedAgreeTickByTick) {
    const int SHIPS = 240, TICKS = 400;
    auto first = run(SHIPS, TICKS);
    shuffleMemory();
    auto second = run(SHIPS, TICKS);
    // Must stop the test on a mismatch, because the loop indexes both runs by the same tick.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t t = 0; t < first.size(); ++t) {
        const auto& a = first[t];
        const auto& b = second[t];
        // Runs to the end of the longer list, so extra rows in either run are found as well.
        for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
            if (i < a.size() && i < b.size() && a[i].entity == b[i].entity && a[i].field == b[i].field &&
                a[i].bits == b[i].bits)
                continue;
            // Has to come before the message below, which reads row i of both lists. FAIL leaves
            // the test, so the earliest difference is the one reported.
            if (i >= a.size() || i >= b.size())
                FAIL() << "tick " << t << ": the second run has " << b.size() << " values, the first "
                       << a.size();
            FAIL() << "tick " << t << ", entity " << a[i].entity << ", " << a[i].field << ": " << a[i].bits
                   << " then " << b[i].bits << " (entity " << b[i].entity << ", " << b[i].field << ")";
        }
    }
}

// The sight pass that asks only near viewers gives the bits of the one that
// asks them all, in a battle where some ships see farther and two parties
// are friends.
TEST(BattleSight, NearViewersGiveWhatAllViewersGive) {
    SimFramework sim;
    sim.fw().tickLength = 1.0f / 15.0f;
    BattleWorld battle(sim.tree(), sim.fw(), true, 2000.0f);
    // Attitudes are stored per direction, so the friendship is set on both sides.
    battle.match->players[0].attitude[2] = Player::FRIENDLY;
    battle.match->players[2].attitude[0] = Player::FRIENDLY;
    BattleDriver driver(battle, 240, 1800.0f);
    for (int t = 0; t < 40; ++t)
        driver.tick();
    World* w = battle.world;
    int i = 0;
    // The counter advances on ships alone and gives 0, 1, 0, 1 and so on, so every second ship
    // gets the perception bonus.
    for (auto it = w->dbgGetEntityMapBegin(); it != w->dbgGetEntityMapEnd(); ++it)
        if (Ship* s = Ship::of(it->second))
            s->setAbility(Attribute::PERCEPTION, float((i++ * 7) % 2));
    auto snapshot = [&] {
        std::vector<uint32_t> out;
        for (auto it = w->dbgGetEntityMapBegin(); it != w->dbgGetEntityMapEnd(); ++it)
            for (int p = 0; p < 3; ++p)
                out.push_back(FloatBits::of(it->second->getVisibility(p)));
        return out;
    };
    // Reads the values back in the order snapshot() wrote them, three per entity, so no entity may
    // be added or removed in between. The bits are copied, not converted, which keeps each float
    // exact.
    auto restore = [&](const std::vector<uint32_t>& from) {
        std::size_t k = 0;
        for (auto it = w->dbgGetEntityMapBegin(); it != w->dbgGetEntityMapEnd(); ++it)
            for (int p = 0; p < 3; ++p) {
                float f;
                std::memcpy(&f, &from[k++], sizeof f);
                it->second->setVisibility(p, f);
            }
    };
    int differences = 0;
    for (int round = 0; round < 10; ++round) {
        driver.tick();
        // Both passes must start from the same visibility, so the values are saved before the
        // first and put back before the second.
        const std::vector<uint32_t> before = snapshot();
        battle.match->updateVisibility();
        const std::vector<uint32_t> near = snapshot();
        restore(before);
        // The switch is static and outlives this test, so it is set back right after the one pass
        // that needs it, before any assertion can leave the function.
        GameState::sightByGrid = false;
        battle.match->updateVisibility();
        GameState::sightByGrid = true;
        const std::vector<uint32_t> all = snapshot();
        ASSERT_EQ(near.size(), all.size());
        for (std::size_t k = 0; k < near.size(); ++k)
            differences += near[k] != all[k];
        // Without this, two passes that both did nothing would count as equal.
        EXPECT_NE(near, before) << "the pass changes something";
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
