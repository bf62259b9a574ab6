/*
 * Builds a script type table without the game module. buildTable registers a factory function
 * under each type name, nearly all of them as plain enumerations and two as entities, and then
 * starts the type system. Registration comes first so that the names are known to the factory when
 * Type::init runs.
 */
#pragma once

// The script type table as the fuzz targets build it: the game module's
// type classes stood in for by enumerations and entities.
#include "framework/ObjectFactory.h"
#include "script/Type.h"
#include "script/values/TEntity.h"
#include "script/values/TEnum.h"

#include <sstream>
#include <string>

namespace {

// Converts to Type* before the pointer becomes void*, so a cast back to Type* is valid whichever
// class T is.
template <class T> void* make(void*) {
    return static_cast<Type*>(new T);
}

// The game module's type classes, as enumerations or entities.
inline void buildTable() {
    // The pieces join into one string, so each needs its trailing space; without it two names
    // would merge into one.
    const char* enums =
        "ShipOrder Objective Gene EntityType ShipSubsystem GeneLocation ShipCategory "
        "OrderDoneStatus Party PartyColor EffectDefinition ShipAttribute Ability Weapon "
        "WeaponTargetingEntity WeaponTargetingLocation WeaponTargetless WeaponAutofireCapable "
        "Modifier WeaponCategory SoundCategory UIElement PlayerInteraction MorphDirection Sound "
        "Effect MouseSelectionStyle SelectionKeyOperation CameraFocusStyle CameraDefocusStyle "
        "CameraMovementMode SelectionOwnership MouseSelectionOperation PartyRelation GridMode "
        "UpgradeType Material TradeAction DiplomaticAnswerStyle MapLocation MapLocationStatus "
        "ShipUpgrade ShipProduce DefendStyle CollectResourcesStyle ProduceUnitsStyle "
        "UpgradeFleetStyle SalvageRemainsStyle ExpandStyle HelpAlliesStyle HelpPartyStyle "
        "HealFleetStyle GeneticEngineerStyle LimitStrengthStyle Policy "
        "UseDefaultStrategicAreasStyle UseResourcesOutsideAreasStyle";
    std::istringstream names(enums);
    std::string name;
    // Reads one name per pass and puts a T in front: "ShipOrder" is registered as "TShipOrder".
    while (names >> name)
        ObjectFactory::instance()->registerClass(("T" + name).c_str(), "TEnum", make<TEnum>);
    for (const char* entity : {"TShip", "TCharacter"})
        ObjectFactory::instance()->registerClass(entity, "TEntity", make<TEntity>);
    Type::init();
}

} // namespace
