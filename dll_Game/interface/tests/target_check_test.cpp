// The target checks of the targeted orders and their refusals, and the
// selection filters.
#include "InterfaceFixture.h"

#include "foundation/FormattedLine.h"
#include "core/GlobalMessages.h"
#include "core/GlobalTexts.h"
#include "core/Weapon.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace MsGUI;

namespace {

// Runs the target filters on small groups of units and checks the return value, the targets left
// over and the refusal announced. The table ties message numbers to text keys; the fixture
// registers them as texts, so a test can compare a refusal by the part of the key after the slash.
// Tests set ship state and attitudes directly, run a filter, then read the refusal, which covers
// the time since the last read. Groups are built anew for most calls, because several filters cut
// down the group they are given.
const std::pair<int, const char*> KEYS[] = {
    {GM_CANNOT_ATTACK_SELF, "cannot_issue_order/cannot_attack_self"},
    {GM_CANNOT_ATTACK_EMBRYO, "cannot_issue_order/cannot_attack_embryo"},
    {GM_CANNOT_ATTACK_DOCKED, "cannot_issue_order/cannot_attack_docked"},
    {GM_TARGET_IS_PRODUCING, "cannot_issue_order/target_is_producing"},
    {GM_CANNOT_GUARD_SELF, "cannot_issue_order/cannot_guard_self"},
    {GM_CANNOT_GUARD_ENEMY, "cannot_issue_order/cannot_guard_enemy"},
    {GM_CANNOT_FOLLOW_SELF, "cannot_issue_order/cannot_follow_self"},
    {GM_CANNOT_HARVEST_SELF, "cannot_issue_order/cannot_harvest_self"},
    {GM_CANNOT_HARVEST_DOCKED, "cannot_issue_order/cannot_harvest_docked"},
    {GM_CANNOT_HARVEST_EMBRYO, "cannot_issue_order/cannot_harvest_embryo"},
    {GM_CANNOT_HARVEST_NON_STORAGE_AND_NON_CARCASS,
     "cannot_issue_order/cannot_harvest_non_storage_and_non_carcass"},
    {GM_CANNOT_INVADE_SELF, "cannot_issue_order/cannot_invade_self"},
    {GM_CANNOT_INVADE_NON_SHIP, "cannot_issue_order/cannot_invade_non_ship"},
    {GM_CANNOT_INVADE_WRECKAGE, "cannot_issue_order/cannot_invade_wreckage"},
    {GM_CANNOT_INVADE_FRIEND, "cannot_issue_order/cannot_invade_friend"},
    {GM_CANNOT_INVADE_EMBRYO, "cannot_issue_order/cannot_invade_embryo"},
    {GM_CANNOT_INVADE_UNINVADABLE, "cannot_issue_order/cannot_invade_uninvadable"},
    {GM_CANNOT_INVADE_INVADED, "cannot_issue_order/cannot_invade_invaded"},
    {GM_CANNOT_INVADE_INVADER, "cannot_issue_order/cannot_invade_invader"},
    {GM_CANNOT_INVADE_SUPERIOR_INVADER, "cannot_issue_order/cannot_invade_superior_invader"},
    {GM_CANNOT_FIRE_SPECIAL_AT_EMBRYO, "cannot_issue_order/cannot_fire_special_at_embryo"},
    {GM_CANNOT_FIRE_SPECIAL_AT_DOCKED, "cannot_issue_order/cannot_fire_special_at_docked"},
    {GM_WEAPON_IS_NOT_APPLICABLE, "cannot_issue_order/weapon_is_not_applicable"},
    {GM_WEAPON_MUST_TARGET_ENEMY, "cannot_issue_order/weapon_must_target_enemy"},
    {GM_WEAPON_MUST_TARGET_FRIEND, "cannot_issue_order/weapon_must_target_friend"},
    {GM_WEAPON_CANNOT_TARGET_SELF, "cannot_issue_order/weapon_cannot_target_self"},
    {GM_WEAPON_CANNOT_TARGET_ENEMY, "cannot_issue_order/weapon_cannot_target_enemy"}};

// Fixture seen from party 0, with one unit of its own and one of the hostile party 1 ready before
// each test. Tests that need more units add them and call tick() before they use them.
class TargetCheckTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        std::vector<Text> texts;
        // One text gets the suffix " %w", where the reason is filled in: the special weapon test
        // expects a space, a line break and a bracket after that message. The others are bare, so
        // they can be compared whole.
        for (const auto& k : KEYS)
            texts.push_back({k.first, k.second, k.first == GM_WEAPON_IS_NOT_APPLICABLE ? " %w" : ""});
        useTexts(texts);
        state->activePlayer = 0;
        gui->SetActivePlayerID(0);
        state->players[0].state = 0;
        state->players[1].state = 3;
        // These are party 0's attitudes towards parties 0, 1 and 2. Tests that need an ally of
        // another party turn the entry for party 2 to FRIENDLY.
        state->players[0].attitude[0] = Player::FRIENDLY;
        state->players[0].attitude[1] = Player::HOSTILE;
        state->players[0].attitude[2] = Player::NEUTRAL;
        mine = unit(0, {});
        enemy = unit(1, {});
        tick();
        // Takes away what set-up itself posted, so that the first refusal a test reads is its own.
        posted();
    }
    // The refusal announced since the last call, or "".
    std::string refusal() { return announced(); }
    Entity* mine = nullptr;
    Entity* enemy = nullptr;
};

// The receivers of the order are group 0; the active selection is empty
// while own units are selected, so the self check tested nothing.
TEST_F(TargetCheckTest, ALoneSelectedShipCannotBeOrderedAtItself) {
    Group own = groupOf({mine});
    gui->SetPlayerSelection(own, 0);
    ASSERT_TRUE(gui->GetActiveSelection()->isEmpty());
    struct Case {
        const char* message;
        int (*check)(Group&, Group*, int);
    };
    // The four filters share one signature, so the same steps run on each through a function
    // pointer.
    const Case cases[] = {{"cannot_attack_self", FilterAttackTargets},
                          {"cannot_guard_self", FilterGuardTargets},
                          {"cannot_follow_self", FilterFollowTargets},
                          {"cannot_harvest_self", FilterHarvestTargets}};
    for (const Case& c : cases) {
        Group targets = groupOf({mine});
        Group out;
        EXPECT_EQ(c.check(targets, &out, 1), 0) << c.message;
        EXPECT_TRUE(out.isEmpty()) << c.message;
        EXPECT_EQ(refusal(), c.message);
        // The filter takes its group by non-const reference, so the second call gets a fresh one
        // instead of whatever the first left behind.
        Group quiet = groupOf({mine});
        // The out group may be null when just the verdict is wanted.
        EXPECT_EQ(c.check(quiet, nullptr, 0), 0);
        EXPECT_EQ(refusal(), "") << "without announce";
    }
}

// The filter narrows the targets by attitude first. From a solid of the neutral party and a
// hostile ship, the ship alone is left; from two neutrals, both stay. When all are friends, the
// solid is preferred to the ship.
TEST_F(TargetCheckTest, AttackPrefersHostileTargetsAndRefusesEmbryos) {
    Entity* rock = spawn("solid", 2, nullptr);
    Entity* neutral = unit(2, {});
    tick();
    Group targets = groupOf({rock, enemy});
    Group out;
    EXPECT_EQ(FilterAttackTargets(targets, &out, 1), 1);
    ASSERT_EQ(out.getSize(), 1);
    EXPECT_EQ(out.getMember(0).getId(), enemy->getHandle().getId());
    Group calm = groupOf({rock, neutral});
    // The out group still holds the enemy from the call before. A size of 2 and not 3 shows that
    // the filter replaces its contents instead of adding to them.
    EXPECT_EQ(FilterAttackTargets(calm, &out, 1), 1);
    ASSERT_EQ(out.getSize(), 2) << "both neutral";
    Group own = groupOf({mine, rock});
    // The solid belongs to party 2, so it is now as friendly as the own ship, and attitude no
    // longer tells the two apart.
    state->players[0].attitude[2] = Player::FRIENDLY;
    EXPECT_EQ(FilterAttackTargets(own, &out, 1), 1);
    ASSERT_EQ(out.getSize(), 1) << "the solid among friends";
    EXPECT_EQ(out.getMember(0).getId(), rock->getHandle().getId());

    // The two unfinished life states are refused for different reasons: GROWING as an embryo,
    // BEING_CREATED as still in production.
    shipOf(enemy)->lifeState = Ship::GROWING;
    Group embryo = groupOf({enemy});
    EXPECT_EQ(FilterAttackTargets(embryo, &out, 1), 0);
    EXPECT_EQ(refusal(), "cannot_attack_embryo");
    shipOf(enemy)->lifeState = Ship::BEING_CREATED;
    Group producing = groupOf({enemy});
    EXPECT_EQ(FilterAttackTargets(producing, &out, 1), 0);
    EXPECT_EQ(refusal(), "target_is_producing");
}

// Guarding turns on attitude, harvesting on what the target is. The living enemy is refused by
// both with different messages; once dead, the same ship can be harvested.
TEST_F(TargetCheckTest, GuardAndHarvestRefusals) {
    Group hostile = groupOf({enemy});
    EXPECT_EQ(FilterGuardTargets(hostile, nullptr, 1), 0);
    EXPECT_EQ(refusal(), "cannot_guard_enemy");
    // The lone-ship test refuses this same unit because it is selected there. The self check
    // depends on the player's selection, not on who owns the target.
    Group friendly = groupOf({mine});
    EXPECT_EQ(FilterGuardTargets(friendly, nullptr, 1), 1) << "nothing selected: no self to remove";

    Group plain = groupOf({enemy});
    EXPECT_EQ(FilterHarvestTargets(plain, nullptr, 1), 0);
    EXPECT_EQ(refusal(), "cannot_harvest_non_storage_and_non_carcass");
    shipOf(enemy)->isDead = true;
    // One usable target is enough for a result of 1; the living ship is dropped from the out
    // group.
    Group carcass = groupOf({mine, enemy});
    Group out;
    EXPECT_EQ(FilterHarvestTargets(carcass, &out, 1), 1);
    ASSERT_EQ(out.getSize(), 1);
    EXPECT_EQ(out.getMember(0).getId(), enemy->getHandle().getId()) << "carcasses only";
}

// Both filters edit the group in place and return 1 while something is left in it. The own
// selection drops foreign units, and drops stations as soon as a ship is there to take their
// place. The foreign pick drops own units and the solid, so a group of the solid alone gives 0.
TEST_F(TargetCheckTest, SelectionFilters) {
    Entity* station = unit(0, {});
    Entity* rock = spawn("solid", -1, nullptr);
    tick();
    shipOf(station)->category = Ship::STATION;
    Group stations = groupOf({station});
    EXPECT_EQ(FilterOwnSelection(stations), 1);
    EXPECT_EQ(stations.getSize(), 1) << "stations alone are selected";
    Group mixed = groupOf({station, mine, enemy});
    EXPECT_EQ(FilterOwnSelection(mixed), 1);
    ASSERT_EQ(mixed.getSize(), 1);
    EXPECT_EQ(mixed.getMember(0).getId(), mine->getHandle().getId());
    Group pick = groupOf({rock, enemy, mine});
    EXPECT_EQ(FilterForeignPick(pick), 1);
    ASSERT_EQ(pick.getSize(), 1);
    EXPECT_EQ(pick.getMember(0).getId(), enemy->getHandle().getId());
    Group rocks = groupOf({rock});
    EXPECT_EQ(FilterForeignPick(rocks), 0);
}

// A ship still being made (not of stone) is no target of any order; a
// stone one is.
TEST_F(TargetCheckTest, ShipsBeingMadeAreNoTargets) {
    using Check = int (*)(Group&, Group*, int);
    const Check checks[] = {FilterAttackTargets, FilterGuardTargets, FilterFollowTargets,
                            FilterHarvestTargets};
    Entity* ally = unit(0, {});
    tick();
    shipOf(ally)->lifeState = Ship::BEING_CREATED;
    for (Check check : checks) {
        // Set again on each pass, because the pass before left the ship at STONE.
        shipOf(ally)->technology = Ship::ORGANID;
        Group targets = groupOf({ally});
        EXPECT_EQ(check(targets, nullptr, 1), 0);
        EXPECT_EQ(refusal(), "target_is_producing");
        shipOf(ally)->technology = Ship::STONE;
        Group stone = groupOf({ally});
        // The result is not checked, since a stone ship can still be refused on other grounds: a
        // living unit is no carcass to harvest, for one. Only the production refusal must be
        // absent.
        check(stone, nullptr, 1);
        EXPECT_NE(refusal(), "target_is_producing");
    }
    // The technology is still STONE from the last pass, so stone exempts a ship from the
    // production refusal but not from the embryo one.
    shipOf(ally)->lifeState = Ship::GROWING;
    Group embryo = groupOf({ally});
    EXPECT_EQ(FilterHarvestTargets(embryo, nullptr, 1), 0);
    EXPECT_EQ(refusal(), "cannot_harvest_embryo");
}

// Docking overrides what would otherwise make a good target: the enemy is hostile but cannot be
// attacked, and dead but cannot be harvested.
TEST_F(TargetCheckTest, DockedShipsAreNoTargets) {
    shipOf(enemy)->docking.docked = true;
    Group attack = groupOf({enemy});
    EXPECT_EQ(FilterAttackTargets(attack, nullptr, 1), 0);
    EXPECT_EQ(refusal(), "cannot_attack_docked");
    shipOf(enemy)->isDead = true;
    Group harvest = groupOf({enemy});
    EXPECT_EQ(FilterHarvestTargets(harvest, nullptr, 1), 0);
    EXPECT_EQ(refusal(), "cannot_harvest_docked") << "even a docked carcass";
    Entity* rock = spawn("solid", -1, nullptr);
    tick();
    Group mixed = groupOf({enemy, rock, mine});
    EXPECT_EQ(KeepPresentEntities(mixed), 1);
    EXPECT_EQ(mixed.getSize(), 2) << "only the docked ship goes";
    EXPECT_FALSE(mixed.isMember(enemy->getHandle()));
}

// Each case gives a target one flaw and expects exactly the message for it, then repeats the call
// without announcing and expects the same result in silence.
TEST_F(TargetCheckTest, EachInvasionRefusalHasItsMessage) {
    Entity* rock = spawn("solid", -1, nullptr);
    Entity* ally = unit(0, {});
    unit(1, {}); // the enemy's party lives on while its target dies
    tick();
    Group invader = groupOf({mine});
    // The invader's level is 2. A target at 2 already counts as superior, so equal strength is not
    // enough, while a target at 1 can be invaded.
    shipOf(mine)->invasion.level = 2;
    struct Case {
        const char* message;
        Entity* target;
        std::function<void(Ship*)> make;
    };
    const std::vector<Case> cases = {
        {"cannot_invade_self", mine, [](Ship*) {}},
        {"cannot_invade_non_ship", rock, [](Ship*) {}},
        {"cannot_invade_wreckage", enemy, [](Ship* s) { s->isDead = true; }},
        {"cannot_invade_friend", ally, [](Ship*) {}},
        {"cannot_invade_embryo", enemy, [](Ship* s) { s->lifeState = Ship::GROWING; }},
        {"cannot_invade_uninvadable", enemy, [](Ship* s) { s->invasion.invadable = false; }},
        {"cannot_invade_invaded", enemy, [](Ship* s) { s->invasion.beingInvaded = true; }},
        {"cannot_invade_invader", enemy, [](Ship* s) { s->invasion.invading = true; }},
        {"cannot_invade_superior_invader", enemy, [](Ship* s) { s->invasion.level = 2; }},
    };
    for (const Case& c : cases) {
        Ship* s = Ship::of(c.target);
        // The solid of the non-ship case has no ship state to prepare. The other targets are reset
        // first: six cases share the enemy, and a flag left from an earlier one could bring up the
        // wrong refusal.
        if (s) {
            s->isDead = false;
            s->lifeState = Ship::COMPLETE;
            s->invasion.invadable = true;
            s->invasion.beingInvaded = s->invasion.invading = false;
            // The own ship is both the invader and the first target. Resetting it to 1 would
            // weaken the invader for the later cases, where the enemy at 1 would then count as
            // superior.
            s->invasion.level = c.target == mine ? 2 : 1;
            c.make(s);
        }
        Group targets = groupOf({c.target});
        EXPECT_EQ(FilterInvadeTargets(invader, targets, 1), 0) << c.message;
        EXPECT_EQ(refusal(), c.message);
        Group quiet = groupOf({c.target});
        EXPECT_EQ(FilterInvadeTargets(invader, quiet, 0), 0) << c.message;
        EXPECT_EQ(refusal(), "") << c.message << " without announce";
    }
    // The last case left the enemy at 2, level with the invader.
    shipOf(enemy)->invasion.level = 1;
    // The own ship and the solid are removed from the group without a word, because a valid target
    // remains; each was refused aloud when it stood alone.
    Group weaker = groupOf({mine, rock, enemy});
    EXPECT_EQ(FilterInvadeTargets(invader, weaker, 1), 1);
    ASSERT_EQ(weaker.getSize(), 1);
    EXPECT_EQ(weaker.getMember(0).getId(), enemy->getHandle().getId());
    EXPECT_EQ(refusal(), "");
}

// An owner without the weapon is refused silently. With the weapon present, its three reach flags
// decide between self, friends and enemies, and a target that passes them must still be rated.
// Embryos and docked ships have refusals of their own.
TEST_F(TargetCheckTest, SpecialWeaponsAskTheirRecordsWhomTheyReach) {
    const int weapon = 3;
    Ship* owner = shipOf(mine);
    Group ownerGroup = groupOf({mine});
    Entity* ally = unit(2, {});
    tick();
    state->players[0].attitude[2] = Player::FRIENDLY;
    Group none = groupOf({enemy});
    EXPECT_EQ(FilterSpecialWeaponTargets(ownerGroup, weapon, none, 1), 0) << "the owner lacks the weapon";
    EXPECT_EQ(refusal(), "");
    // An index of -1 must also be taken and give no targets.
    EXPECT_EQ(FilterSpecialWeaponTargets(ownerGroup, -1, none, 1), 0);

    owner->weaponRecords[weapon].present = 1;
    Weapon& block = owner->weaponBlocks.edit(weapon);
    // Writes all three flags at once, so that no case inherits one from the case before.
    auto reach = [&](bool self, bool friends, bool enemies) {
        block.fields[Weapon::APPLICABLE_TO_SELF].yesNo = self;
        block.fields[Weapon::APPLICABLE_TO_FRIEND].yesNo = friends;
        block.fields[Weapon::APPLICABLE_TO_ENEMY].yesNo = enemies;
    };
    struct Case {
        bool self, friends, enemies;
        std::vector<Entity*> targets;
        const char* message;
    };
    // With friends out of reach the message is that an enemy must be targeted, whether or not self
    // is allowed. With enemies out of reach it depends on self: barred as well, a friend must be
    // targeted; allowed, the enemy cannot be.
    const std::vector<Case> cases = {
        {false, true, true, {mine}, "weapon_cannot_target_self"},
        {false, false, true, {mine, ally}, "weapon_must_target_enemy"},
        {true, false, true, {ally}, "weapon_must_target_enemy"},
        {false, true, false, {mine, enemy}, "weapon_must_target_friend"},
        {true, true, false, {enemy}, "weapon_cannot_target_enemy"},
    };
    for (const Case& c : cases) {
        reach(c.self, c.friends, c.enemies);
        Group targets = groupOf(c.targets);
        EXPECT_EQ(FilterSpecialWeaponTargets(ownerGroup, weapon, targets, 1), 0) << c.message;
        EXPECT_EQ(refusal(), c.message);
    }
    // A target left over is rated; with no such weapon in the table the
    // rating refuses, and the reason follows the message.
    reach(true, true, true);
    Group rated = groupOf({enemy});
    EXPECT_EQ(FilterSpecialWeaponTargets(ownerGroup, weapon, rated, 1), 0);
    // rfind from position 0 can match only at the start, so 0 means the text begins this way. The
    // wording of the reason stays open.
    EXPECT_EQ(refusal().rfind("weapon_is_not_applicable \n(", 0), 0u);

    // The reach flags are all still true, so the refusal comes from the life state and not from
    // whom the weapon reaches.
    shipOf(enemy)->lifeState = Ship::GROWING;
    Group embryo = groupOf({enemy});
    EXPECT_EQ(FilterSpecialWeaponTargets(ownerGroup, weapon, embryo, 1), 0);
    EXPECT_EQ(refusal(), "cannot_fire_special_at_embryo");
    // Set back to COMPLETE first, or the embryo refusal could hide the docked one.
    shipOf(enemy)->lifeState = Ship::COMPLETE;
    shipOf(enemy)->docking.docked = true;
    Group docked = groupOf({enemy});
    EXPECT_EQ(FilterSpecialWeaponTargets(ownerGroup, weapon, docked, 1), 0);
    EXPECT_EQ(refusal(), "cannot_fire_special_at_docked");
}

} // namespace
