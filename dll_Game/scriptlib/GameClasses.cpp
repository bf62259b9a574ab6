#include "scriptlib/GameClasses.h"

#include "framework/ObjectFactory.h"

#include <new>

#include "scriptlib/types/TAbility.h"
#include "scriptlib/types/TCharacter.h"
#include "scriptlib/types/TEffect.h"
#include "scriptlib/types/TEffectDefinition.h"
#include "scriptlib/types/TGene.h"
#include "scriptlib/types/TMapLocation.h"
#include "scriptlib/types/TModifier.h"
#include "scriptlib/types/TObjective.h"
#include "scriptlib/types/TParty.h"
#include "scriptlib/types/TPartyColor.h"
#include "scriptlib/types/TShip.h"
#include "scriptlib/types/TShipAttribute.h"
#include "scriptlib/types/TShipOrder.h"
#include "scriptlib/types/TSound.h"
#include "scriptlib/types/TWeapon.h"
#include "scriptlib/types/TWeaponAutofireCapable.h"
#include "scriptlib/types/TWeaponTargetingEntity.h"
#include "scriptlib/types/TWeaponTargetingLocation.h"
#include "scriptlib/types/TWeaponTargetless.h"
#include "script/Type.h"
#include "script/values/TEnum.h"
#include "entities/Beam.h"
#include "entities/CarrierBurst.h"
#include "entities/EffectEntity.h"
#include "effects/ParticleBurst.h"
#include "effects/ReplaceShader.h"
#include "effects/SignalLights.h"
#include "entities/JumpGate.h"
#include "entities/Projectile.h"
#include "entities/Prop.h"
#include "entities/Quaker.h"
#include "entities/Region.h"
#include "entities/Solid.h"
#include "entities/StartPos.h"
#include "shipai/FlightModels.h"
#include "shipai/GhostScript.h"
#include "shipai/ShipScript.h"
#include "ships/Ship.h"
#include "strategist/Strategist.h"

namespace {

template <class T> void* make(void*) {
    return static_cast<Type*>(new (std::nothrow) T);
}

// The enumerations are plain engine enumerations: one create function
// serves them all.
void* makeEnum(void* param) {
    return make<TEnum>(param);
}

struct GameClass {
    const char* name;
    const char* base;
    void* (*create)(void*);
};

// In type id order: the n-th record becomes script type 32 + n.
const GameClass SCRIPT_TYPES[] = {
    {"TShipOrder", "Type", make<TShipOrder>},
    {"TObjective", "TInt", make<TObjective>},
    {"TGene", "Type", make<TGene>},
    {"TShip", "TEntity", make<TShip>},
    {"TCharacter", "TEntity", make<TCharacter>},
    {"TEntityType", "TEnum", makeEnum},
    {"TShipSubsystem", "TEnum", makeEnum},
    {"TGeneLocation", "TEnum", makeEnum},
    {"TShipCategory", "TEnum", makeEnum},
    {"TOrderDoneStatus", "TEnum", makeEnum},
    {"TParty", "TReference", make<TParty>},
    {"TPartyColor", "TResource", make<TPartyColor>},
    {"TEffectDefinition", "TReference", make<TEffectDefinition>},
    {"TShipAttribute", "TResource", make<TShipAttribute>},
    {"TAbility", "TShipAttribute", make<TAbility>},
    {"TWeapon", "TShipAttribute", make<TWeapon>},
    {"TWeaponTargetingEntity", "TWeapon", make<TWeaponTargetingEntity>},
    {"TWeaponTargetingLocation", "TWeapon", make<TWeaponTargetingLocation>},
    {"TWeaponTargetless", "TWeapon", make<TWeaponTargetless>},
    {"TWeaponAutofireCapable", "TWeapon", make<TWeaponAutofireCapable>},
    {"TModifier", "TShipAttribute", make<TModifier>},
    {"TWeaponCategory", "TEnum", makeEnum},
    {"TSoundCategory", "TEnum", makeEnum},
    {"TUIElement", "TEnum", makeEnum},
    {"TPlayerInteraction", "TEnum", makeEnum},
    {"TMorphDirection", "TEnum", makeEnum},
    {"TSound", "TReference", make<TSound>},
    {"TEffect", "Type", make<TEffect>},
    {"TMouseSelectionStyle", "TEnum", makeEnum},
    {"TSelectionKeyOperation", "TEnum", makeEnum},
    {"TCameraFocusStyle", "TEnum", makeEnum},
    {"TCameraDefocusStyle", "TEnum", makeEnum},
    {"TCameraMovementMode", "TEnum", makeEnum},
    {"TSelectionOwnership", "TEnum", makeEnum},
    {"TMouseSelectionOperation", "TEnum", makeEnum},
    {"TPartyRelation", "TEnum", makeEnum},
    {"TGridMode", "TEnum", makeEnum},
    {"TUpgradeType", "TEnum", makeEnum},
    {"TMaterial", "TEnum", makeEnum},
    {"TTradeAction", "TEnum", makeEnum},
    {"TDiplomaticAnswerStyle", "TEnum", makeEnum},
    {"TMapLocation", "TReference", make<TMapLocation>},
    {"TMapLocationStatus", "TEnum", makeEnum},
    {"TShipUpgrade", "TEnum", makeEnum},
    {"TShipProduce", "TEnum", makeEnum},
    {"TDefendStyle", "TEnum", makeEnum},
    {"TCollectResourcesStyle", "TEnum", makeEnum},
    {"TProduceUnitsStyle", "TEnum", makeEnum},
    {"TUpgradeFleetStyle", "TEnum", makeEnum},
    {"TSalvageRemainsStyle", "TEnum", makeEnum},
    {"TExpandStyle", "TEnum", makeEnum},
    {"THelpAlliesStyle", "TEnum", makeEnum},
    {"THelpPartyStyle", "TEnum", makeEnum},
    {"THealFleetStyle", "TEnum", makeEnum},
    {"TGeneticEngineerStyle", "TEnum", makeEnum},
    {"TLimitStrengthStyle", "TEnum", makeEnum},
    {"TPolicy", "TEnum", makeEnum},
    {"TUseDefaultStrategicAreasStyle", "TEnum", makeEnum},
    {"TUseResourcesOutsideAreasStyle", "TEnum", makeEnum},
};

static_assert(sizeof(SCRIPT_TYPES) / sizeof(SCRIPT_TYPES[0]) == Type::COUNT - Type::FIRST_GAME_TYPE,
              "one class for every game script type");

// The entity kinds and behaviours of the game, made by class name.
const GameClass ENTITY_CLASSES[] = {
    {"Ship", "SpecificEntity", Ship::create},
    {"Strategist", "AIScript", Strategist::create},
    {"Solid", "SpecificEntity", Solid::create},
    {"Beam", "SpecificEntity", Beam::create},
    {"Projectile", "SpecificEntity", Projectile::create},
    {"CarrierBurst", "SpecificEntity", CarrierBurst::create},
    {"StartPos", "SpecificEntity", StartPos::create},
    {"JumpGate", "SpecificEntity", JumpGate::create},
    {"Region", "SpecificEntity", Region::create},
    {"Quaker", "SpecificEntity", Quaker::create},
    {"Prop", "SpecificEntity", Prop::create},
    {"EffectEntity", "SpecificEntity", EffectEntity::create},
    {"ParticleBurst", "Effect", ParticleBurst::create},
    {"ReplaceShader", "Effect", ReplaceShader::create},
    {"SignalLights", "Effect", SignalLights::create},
    {"ShipScript", "AIScript", ShipScript::create},
    {"GhostScript", "AIScript", GhostScript::create},
    {"Thrust_Heading", "PhysicsScript", Thrust_Heading::create},
    {"Attached_Detached", "PhysicsScript", Attached_Detached::create},
    {"Speed_Heading", "PhysicsScript", Speed_Heading::create},
    {"RollPitchYaw", "PhysicsScript", RollPitchYaw::create},
};

} // namespace

void registerGameClasses() {
    for (const GameClass& r : SCRIPT_TYPES)
        ObjectFactory::instance()->registerClass(r.name, r.base, r.create);
    for (const GameClass& r : ENTITY_CLASSES)
        ObjectFactory::instance()->registerClass(r.name, r.base, r.create);
}

void unregisterGameClasses() {}

void registerGameFunctions() {
    registerMatchStateFunctions();
}
