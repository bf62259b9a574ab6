/*
 * Registers a table of substitute classes with the object factory, one row for each script type
 * the game module would supply. A row pairs the class name and its parent's name with a function
 * that makes the object. ScriptTypesFixture registers them before Type::init, and TestGameFlow
 * does so when asked for the game's classes, so registration can run several times in a process.
 */
#include "ScriptTypeStandIns.h"

#include "framework/ObjectFactory.h"
#include "script/values/TEntity.h"
#include "script/values/TEnum.h"
#include "script/values/TInt.h"
#include "script/values/TReference.h"
#include "script/values/TResource.h"

namespace {

// The game's own value classes (orders, genes, effects) bring their own
// operations; a word stands in for them.
class StandInValue : public TWord {};

// Converts to Type* before the pointer loses its type, so a receiver can cast the void* straight
// back to Type* even if that base does not sit at the object's start.
template <class T> void* make(void*) {
    return static_cast<Type*>(new T);
}

// The parent is only a name for the factory and need not match the C++ base: "TAbility" names
// "TShipAttribute" as its parent, yet the object made is a plain TResource.
struct StandIn {
    const char* className;
    const char* parent;
    void* (*create)(void*);
};

const StandIn STAND_INS[] = {
    {"TShipOrder", "Type", make<StandInValue>},
    {"TObjective", "TInt", make<TInt>},
    {"TGene", "Type", make<StandInValue>},
    {"TShip", "TEntity", make<TEntity>},
    {"TCharacter", "TEntity", make<TEntity>},
    {"TEntityType", "TEnum", make<TEnum>},
    {"TShipSubsystem", "TEnum", make<TEnum>},
    {"TGeneLocation", "TEnum", make<TEnum>},
    {"TShipCategory", "TEnum", make<TEnum>},
    {"TOrderDoneStatus", "TEnum", make<TEnum>},
    {"TParty", "TReference", make<TReference>},
    {"TPartyColor", "TResource", make<TResource>},
    {"TEffectDefinition", "TReference", make<TReference>},
    {"TShipAttribute", "TResource", make<TResource>},
    {"TAbility", "TShipAttribute", make<TResource>},
    {"TWeapon", "TShipAttribute", make<TResource>},
    {"TWeaponTargetingEntity", "TWeapon", make<TResource>},
    {"TWeaponTargetingLocation", "TWeapon", make<TResource>},
    {"TWeaponTargetless", "TWeapon", make<TResource>},
    {"TWeaponAutofireCapable", "TWeapon", make<TResource>},
    {"TModifier", "TShipAttribute", make<TResource>},
    {"TWeaponCategory", "TEnum", make<TEnum>},
    {"TSoundCategory", "TEnum", make<TEnum>},
    {"TUIElement", "TEnum", make<TEnum>},
    {"TPlayerInteraction", "TEnum", make<TEnum>},
    {"TMorphDirection", "TEnum", make<TEnum>},
    {"TSound", "TReference", make<TReference>},
    {"TEffect", "Type", make<StandInValue>},
    {"TMouseSelectionStyle", "TEnum", make<TEnum>},
    {"TSelectionKeyOperation", "TEnum", make<TEnum>},
    {"TCameraFocusStyle", "TEnum", make<TEnum>},
    {"TCameraDefocusStyle", "TEnum", make<TEnum>},
    {"TCameraMovementMode", "TEnum", make<TEnum>},
    {"TSelectionOwnership", "TEnum", make<TEnum>},
    {"TMouseSelectionOperation", "TEnum", make<TEnum>},
    {"TPartyRelation", "TEnum", make<TEnum>},
    {"TGridMode", "TEnum", make<TEnum>},
    {"TUpgradeType", "TEnum", make<TEnum>},
    {"TMaterial", "TEnum", make<TEnum>},
    {"TTradeAction", "TEnum", make<TEnum>},
    {"TDiplomaticAnswerStyle", "TEnum", make<TEnum>},
    {"TMapLocation", "TReference", make<TReference>},
    {"TMapLocationStatus", "TEnum", make<TEnum>},
    {"TShipUpgrade", "TEnum", make<TEnum>},
    {"TShipProduce", "TEnum", make<TEnum>},
    {"TDefendStyle", "TEnum", make<TEnum>},
    {"TCollectResourcesStyle", "TEnum", make<TEnum>},
    {"TProduceUnitsStyle", "TEnum", make<TEnum>},
    {"TUpgradeFleetStyle", "TEnum", make<TEnum>},
    {"TSalvageRemainsStyle", "TEnum", make<TEnum>},
    {"TExpandStyle", "TEnum", make<TEnum>},
    {"THelpAlliesStyle", "TEnum", make<TEnum>},
    {"THelpPartyStyle", "TEnum", make<TEnum>},
    {"THealFleetStyle", "TEnum", make<TEnum>},
    {"TGeneticEngineerStyle", "TEnum", make<TEnum>},
    {"TLimitStrengthStyle", "TEnum", make<TEnum>},
    {"TPolicy", "TEnum", make<TEnum>},
    {"TUseDefaultStrategicAreasStyle", "TEnum", make<TEnum>},
    {"TUseResourcesOutsideAreasStyle", "TEnum", make<TEnum>},
};

// Compares counts only: a new game type without a row stops the build, while a misspelt or
// repeated name still compiles.
static_assert(sizeof(STAND_INS) / sizeof(STAND_INS[0]) == Type::COUNT - Type::FIRST_GAME_TYPE,
              "one stand-in for every game type");

} // namespace

void registerScriptTypeStandIns() {
    for (const StandIn& s : STAND_INS)
        ObjectFactory::instance()->registerClass(s.className, s.parent, s.create);
}

// The class stays away until registerScriptTypeStandIns runs again, as it does in the next
// ScriptTypesFixture::SetUp.
void unregisterScriptTypeStandIn(const char* className) {
    ObjectFactory::instance()->unregisterClass(className);
}
