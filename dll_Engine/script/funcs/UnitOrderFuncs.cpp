// Unit orders: the orders a script gives to a collection of entities. Every
// one is latent, returns nothing, takes its order parameters and then the
// entities, and counts down the recipients still busy; the game module binds
// the handlers.
#include "script/funcs/FuncRow.h"

#include "script/Func.h"

#include <string>

namespace {

// The three things that differ from one unit order to the next. The kind, the return type and the
// local are the same for all, so addUnitOrderFuncs fills them in.
struct OrderRow {
    int id;
    const char* name;
    // Has to end in a semicolon, since the entities parameter is appended straight after it. An
    // order without parameters of its own therefore has ";" and not an empty text.
    const char* params;
};

// The ids run from 368 to 406 without a gap, and 407 is already the first of the interface
// requests in UiOrderFuncs.cpp, so a new order can't simply take the next number.
const OrderRow ORDERS[] = {
    {368, "Attack", "VEntity target;"},
    {369, "Stop", ";"},
    {370, "StopExclusive", ";"},
    {371, "MoveToEntity", "VEntity target;"},
    {372, "MoveToEntityExclusive", "VEntity target;"},
    {373, "MoveToLocation", "VPoint location;"},
    {374, "MoveToLocationExclusive", "VPoint location;"},
    {375, "FormationMove", "VPoint location;"},
    {376, "JumpToGate", "VEntity jumpGate;"},
    {377, "JumpFromGate", "VEntity jumpGate; VPoint groupPoint;"},
    {378, "Follow", "VEntity target;"},
    {379, "SlowMove", "VPoint location; VFloat speed;"},
    {380, "GuardEntity", "VEntity target;"},
    {381, "GuardLocation", "VPoint location;"},
    {382, "GuardAttack", "VEntity target; VFloat range;"},
    {383, "FireSpecialAtEntity", "VWeaponTargetingEntity weapon; VEntity target;"},
    {384, "FireSpecialAtLocation", "VWeaponTargetingLocation weapon; VPoint location;"},
    {385, "FireSpecialNoTarget", "VWeaponTargetless weapon;"},
    {386, "ActivateWeapon", "VWeaponAutofireCapable weapon; VBool on;"},
    {387, "Harvest", "VShip target;"},
    {388, "Store", ";"},
    {389, "Heal", "VBool on;"},
    {390, "HoldPosition", ";"},
    {391, "HoldFire", "VBool on;"},
    {392, "CreateUnit", "fixed VString name;"},
    {393, "Clone", "VParty playerOverride;"},
    {394, "Invade", "VShip target;"},
    {395, "AbortProduction", ";"},
    {396, "Dock", "VShip target;"},
    {397, "Upgrade", "fixed VUpgradeType type; fixed VBool abort;"},
    {398, "GoToGarage", "VShip garage;"},
    {399, "CreateUnitFromTarget", "fixed VString name; VEntity target; VInt uinfoID;"},
    {400, "PlayDead", ";"},
    {401, "BecomeAlive", ";"},
    {402, "Suspend", "VShipSubsystem toSuspend;"},
    {403, "Activate", "VShipSubsystem toActivate;"},
    {404, "UseBuiltInAbility", "VWeaponTargetingEntity weapon; VEntity target;"},
    {405, "UseBuiltInAbilityNoTarget", "VWeaponTargetingEntity weapon;"},
    {406, "BeInJumpGate", "VEntity jumpGate;"},
};

} // namespace

void addUnitOrderFuncs(FuncRowSink& sink) {
    for (const OrderRow& order : ORDERS) {
        // Only the joined parameter text goes through sink.keep, because the std::string it is
        // built in ends with this statement; the other texts are literals. For Attack the result
        // is "VEntity target; collection(VEntity, 1) entities;", and for Stop it is ";
        // collection(VEntity, 1) entities;".
        FuncRow row{order.id,
                    order.name,
                    Func::LATENT,
                    "VVoid",
                    sink.keep(std::string(order.params) + " collection(VEntity, 1) entities;"),
                    "VInt recipientsLeft;",
                    nullptr};
        sink.add(Func::UNIT_ORDER, row);
    }
}
