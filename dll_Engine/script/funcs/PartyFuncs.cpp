// Parties: ownership, pools, relations.
#include "script/funcs/FuncRow.h"

#include "script/Func.h"

namespace {

// Rows of kind 0 are the queries and return a value; those of kind 1 act on a party or setting and
// are VVoid. None is of kind 2, so the locals are null throughout. The three Remove rows take a
// late condition with a gene as its own parameter, where the late conditions in flow control have
// an empty list. Blueprints have no type of their own here: they are passed and returned as VGene,
// like genes. With a null description, PartyRelation gets a built one with two "%", for party1 and
// party2.
const FuncRow ROWS[] = {
    {130, "DefaultVictoryCheck", 1, "VVoid", "VBool enabled;", nullptr, nullptr},
    {131, "AllowIntialAISpawn", 1, "VVoid", "VBool enabled;", nullptr, nullptr},
    {132, "SetActiveParties", 1, "VVoid", "collection(VParty, 1) parties;", nullptr, nullptr},
    {135, "GiveGenesToParty", 1, "VVoid", "collection(VGene, 1) genes; VParty party;", nullptr, nullptr},
    {136, "GiveBlueprintsToParty", 1, "VVoid", "collection(VGene, 1) blueprints; VParty party;", nullptr,
     nullptr},
    {137, "RemoveGenesOfParty", 1, "VVoid", "VParty party; late(VBool,condition, VGene gene);", nullptr,
     nullptr},
    {138, "RemoveBlueprintsOfParty", 1, "VVoid", "VParty party; late(VBool,condition, VGene gene);", nullptr,
     nullptr},
    {139, "RemoveGenesOfPartyButNotItems", 1, "VVoid", "VParty party; late(VBool,condition, VGene gene);",
     nullptr, nullptr},
    {140, "SetPartyColor", 1, "VVoid", "VParty party; VPartyColor color;", nullptr, nullptr},
    {141, "SetPartyName", 1, "VVoid", "VParty party; VString name;", nullptr, nullptr},
    {142, "SetPartyBloodReserves", 1, "VVoid", "VParty party; VInt bloodAmount;", nullptr, nullptr},
    {163, "ChangePartyRelations", 1, "VVoid",
     "VParty changer; VParty targetParty; VPartyRelation newRelation;", nullptr, nullptr},
    {164, "SetMaintenance", 1, "VVoid", "VParty party; VInt value;", nullptr, nullptr},
    {165, "LockMaintenance", 1, "VVoid", "VParty party; VInt value;", nullptr, nullptr},
    {185, "SinglePlayer", 0, "VParty", ";", nullptr, nullptr},
    {186, "RandomParty", 0, "VParty", ";", nullptr, nullptr},
    {187, "BloodReservesOfParty", 0, "VInt", "VParty party;", nullptr, nullptr},
    {188, "CurrentMaintenanceOfParty", 0, "VInt", "VParty party;", nullptr, nullptr},
    {189, "MaintenanceLimitOfParty", 0, "VInt", "VParty party;", nullptr, nullptr},
    {190, "NumGenesInPool", 0, "VInt", "VParty party;", nullptr, nullptr},
    {191, "GenePoolOfParty", 0, "collection(VGene, 1)", "VParty party;", nullptr, nullptr},
    {192, "NumBlueprintsInPool", 0, "VInt", "VParty party;", nullptr, nullptr},
    {193, "BlueprintPoolOfParty", 0, "collection(VGene, 1)", "VParty party;", nullptr, nullptr},
    {194, "PartyName", 0, "VString", "VParty party;", nullptr, nullptr},
    {195, "PartyRelation", 0, "VPartyRelation", "VParty party1; VParty party2;", nullptr, nullptr},
    {196, "PartiesHostile", 0, "VBool", "VParty party1; VParty party2;", nullptr, nullptr},
    {197, "PartiesNeutral", 0, "VBool", "VParty party1; VParty party2;", nullptr, nullptr},
    {198, "PartiesFriendly", 0, "VBool", "VParty party1; VParty party2;", nullptr, nullptr},
    {240, "CreateSentinel", 0, "VEntity", "VParty owner; VInt perception; VFloat lifetime; VPoint location;",
     nullptr, nullptr},
};

} // namespace

// The sink takes copies of the rows but keeps their text pointers as they are. That holds here
// because the texts are string literals, which last as long as the process; a text built at run
// time would have to go through the sink's keep first.
void addPartyFuncs(FuncRowSink& sink) {
    // The size of the array over the size of one row gives 29.
    sink.add(Func::PARTY, ROWS, int(sizeof ROWS / sizeof ROWS[0]));
}
