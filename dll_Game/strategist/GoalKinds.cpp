/*
 * Builds an empty goal of a given type through a table that pairs a name with a builder function,
 * in the order of the type numbers. The builders pass neutral arguments: dummy handles, empty
 * groups, zeros and -1 for a party. A null builder marks an entry that has a name but cannot be
 * built here, so callers have to test for it. The builder also receives the type, which matters
 * where one class serves two entries.
 */
#include "strategist/Goals.h"

#include "world/Group.h"

namespace {

// Fits goal classes whose constructor takes a strategist and a style. The unnamed int only makes
// the signature match the table.
template <class G> Goal* blank(Strategist* s, int) {
    return new G(s, 0);
}

} // namespace

// In the order of `Goal::Type`, which saves and the tests hold.
const Goal::Kind Goal::KINDS[NUM_TYPES + 1] = {
    {"AidPartyAgainst", nullptr},
    {"HealSquad", nullptr},
    {"SetupOutpost", [](Strategist* s, int) -> Goal* { return new SetupOutpostGoal(s, Handle()); }},
    {"DestroyObject", [](Strategist* s, int) -> Goal* { return new DestroyObjectGoal(s, Handle(), 0.0f, false, false); }},
    {"DefendObject", [](Strategist* s, int) -> Goal* { return new DefendObjectGoal(s, Handle(), 0.0f, false, 0); }},
    {"DefendRegion", [](Strategist* s, int) -> Goal* { return new DefendRegionGoal(s, Handle(), 0, false, false); }},
    {"DefendBase", [](Strategist* s, int) -> Goal* { return new DefendBaseGoal(s, false, Handle()); }},
    {"PatrolRegions",
     [](Strategist* s, int) -> Goal* {
         // With no regions, the constructor skips choosing a first region and setting the squad
         // area from it.
         Group none;
         return new PatrolRegionsGoal(s, none, 0.0f);
     }},
    {"GroupPatrolRegions",
     [](Strategist* s, int) -> Goal* {
         Group none;
         return new GroupPatrolRegionsGoal(s, &none, none, 0.0f, 0.0f);
     }},
    {"MoveGroupToWithAttack",
     [](Strategist* s, int) -> Goal* {
         // The null destination becomes (0, 0, 0) in the constructor.
         Group none;
         return new MoveGroupToWithAttackGoal(s, &none, nullptr, 0.0f, 0.0f);
     }},
    {"DestroyParty", [](Strategist* s, int) -> Goal* { return new DestroyPartyGoal(s, -1); }},
    {"MoveToRallyPoint", nullptr},
    {"IgnoreShipsInRegion", nullptr},
    {"Trade", [](Strategist* s, int) -> Goal* { return new TradeGoal(s); }},
    {"RespawnOutposts", [](Strategist* s, int) -> Goal* { return new RespawnOutpostsGoal(s); }},
    {"AnswerHelpCall", [](Strategist* s, int) -> Goal* { return new AnswerHelpCallGoal(s); }},
    {"CollectResources", blank<CollectResourcesGoal>},
    {"ProduceUnits", blank<ProduceUnitsGoal>},
    {"GeneticEngineer", blank<GeneticEngineerGoal>},
    {"HealFleet", blank<HealFleetGoal>},
    {"UpgradeFleet", blank<UpgradeFleetGoal>},
    {"SalvageRemains", [](Strategist* s, int type) -> Goal* { return new SalvageRemainsGoal(s, type, 0); }},
    {"Expand", [](Strategist* s, int type) -> Goal* { return new SalvageRemainsGoal(s, type, 0); }},
    {"HelpAllies",
     [](Strategist* s, int type) -> Goal* {
         HelpPartyGoal* h = new HelpPartyGoal(s, 0);
         // The constructor files the goal as HELP_PARTY, so the type is replaced afterwards. By
         // then the policy defaults have come from the HELP_PARTY record, which both help entries
         // share.
         h->type = type;
         return h;
     }},
    {"HelpParty",
     [](Strategist* s, int type) -> Goal* {
         HelpPartyGoal* h = new HelpPartyGoal(s, 0);
         h->type = type;
         return h;
     }},
    {"maxGoals", nullptr},
};
