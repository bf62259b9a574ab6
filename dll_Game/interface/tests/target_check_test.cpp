// The target checks of the targeted orders and their refusals, and the
// selection filters.
#include "InterfaceFixture.h"

#include "foundation/FormattedLine.h"
#include "session/GlobalMessages.h"
#include "session/GlobalTexts.h"
#include "ships/Ship.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace MsGUI;

namespace {

class TargetCheckTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "%s", "../worlds/test");
        const std::pair<int, const char*> keys[] = {
            {GM_CANNOT_ATTACK_SELF, "cannot_attack_self"},
            {GM_CANNOT_ATTACK_EMBRYO, "cannot_attack_embryo"},
            {GM_TARGET_IS_PRODUCING, "target_is_producing"},
            {GM_CANNOT_GUARD_SELF, "cannot_guard_self"},
            {GM_CANNOT_GUARD_ENEMY, "cannot_guard_enemy"},
            {GM_CANNOT_FOLLOW_SELF, "cannot_follow_self"},
            {GM_CANNOT_HARVEST_SELF, "cannot_harvest_self"},
            {GM_CANNOT_HARVEST_NON_STORAGE_AND_NON_CARCASS, "cannot_harvest_non_storage_and_non_carcass"}};
        for (const auto& k : keys)
            write(std::string("data/texts/global_messages/common/cannot_issue_order/") + k.second + ".txt",
                  std::string(k.second) + "\n\n");
        state->initWorldDependentState();
        clearGlobalTexts();
        FormattedLine::clear();
        for (const auto& k : keys)
            gGlobalMessages[k.first] = registerGlobalText(
                (std::string("global_messages/common/cannot_issue_order/") + k.second).c_str());
        state->activePlayer = 0;
        gui->SetActivePlayerID(0);
        state->players[0].state = 0;
        state->players[1].state = 3;
        state->players[0].attitude[0] = Player::FRIENDLY;
        state->players[0].attitude[1] = Player::HOSTILE;
        state->players[0].attitude[2] = Player::NEUTRAL;
        mine = unit(0, {});
        enemy = unit(1, {});
        tick();
        posted();
    }
    // The refusal announced since the last call, or "".
    std::string refusal() {
        tick();
        for (const std::string& p : posted())
            if (p.rfind("show_announce(", 0) == 0)
                return p.substr(14, p.find(',') - 14);
        return "";
    }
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
        Group quiet = groupOf({mine});
        EXPECT_EQ(c.check(quiet, nullptr, 0), 0);
        EXPECT_EQ(refusal(), "") << "without announce";
    }
}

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
    EXPECT_EQ(FilterAttackTargets(calm, &out, 1), 1);
    ASSERT_EQ(out.getSize(), 2) << "both neutral";
    Group own = groupOf({mine, rock});
    state->players[0].attitude[2] = Player::FRIENDLY;
    EXPECT_EQ(FilterAttackTargets(own, &out, 1), 1);
    ASSERT_EQ(out.getSize(), 1) << "the solid among friends";
    EXPECT_EQ(out.getMember(0).getId(), rock->getHandle().getId());

    shipOf(enemy)->lifeState = Ship::GROWING;
    Group embryo = groupOf({enemy});
    EXPECT_EQ(FilterAttackTargets(embryo, &out, 1), 0);
    EXPECT_EQ(refusal(), "cannot_attack_embryo");
    shipOf(enemy)->lifeState = Ship::BEING_CREATED;
    Group producing = groupOf({enemy});
    EXPECT_EQ(FilterAttackTargets(producing, &out, 1), 0);
    EXPECT_EQ(refusal(), "target_is_producing");
}

TEST_F(TargetCheckTest, GuardAndHarvestRefusals) {
    Group hostile = groupOf({enemy});
    EXPECT_EQ(FilterGuardTargets(hostile, nullptr, 1), 0);
    EXPECT_EQ(refusal(), "cannot_guard_enemy");
    Group friendly = groupOf({mine});
    EXPECT_EQ(FilterGuardTargets(friendly, nullptr, 1), 1) << "nothing selected: no self to remove";

    Group plain = groupOf({enemy});
    EXPECT_EQ(FilterHarvestTargets(plain, nullptr, 1), 0);
    EXPECT_EQ(refusal(), "cannot_harvest_non_storage_and_non_carcass");
    shipOf(enemy)->isDead = true;
    Group carcass = groupOf({mine, enemy});
    Group out;
    EXPECT_EQ(FilterHarvestTargets(carcass, &out, 1), 1);
    ASSERT_EQ(out.getSize(), 1);
    EXPECT_EQ(out.getMember(0).getId(), enemy->getHandle().getId()) << "carcasses only";
}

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

} // namespace
