/*
 * Feeds the engine two tables of classes that it can then create by name, and starts the binding
 * of the script functions. Each table row joins a name, a base name and a create function;
 * registration walks the rows and passes them one by one to the shared object factory, logging
 * those that did not take. The script type table also fixes numeric type ids through its row
 * order, so its rows must not be moved, while the component table is looked up by name. Removal
 * covers just the component table. Script handlers take a separate path: one call per group of
 * functions, each handler being attached by name to an entry the engine already has.
 */
#include "scriptlib/GameClasses.h"

#include "foundation/Log.h"
#include "framework/Framework.h"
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
#include "core/TParty.h"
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
#include "script/Func.h"
#include "script/Type.h"
#include "script/values/TEnum.h"
#include "entities/Character.h"
#include "entities/EffectEntity.h"
#include "entities/Morpher.h"
#include "effects/ParticleBurst.h"
#include "effects/ReplaceShader.h"
#include "effects/SignalLights.h"
#include "entities/JumpGate.h"
#include "entities/Prop.h"
#include "entities/Region.h"
#include "entities/StartPos.h"
#include "entities/modifiers/Amplify.h"
#include "entities/modifiers/Breeder.h"
#include "entities/modifiers/Freezer.h"
#include "entities/modifiers/Parasites.h"
#include "entities/modifiers/Punisher.h"
#include "entities/modifiers/Soften.h"
#include "entities/modifiers/Return.h"
#include "entities/modifiers/Hybernate.h"
#include "entities/modifiers/Embrace.h"
#include "entities/modifiers/Sacrifice.h"
#include "entities/modifiers/Obey.h"
#include "entities/modifiers/Forbidden.h"
#include "entities/modifiers/Petrifier.h"
#include "entities/modifiers/Exchange.h"
#include "entities/modifiers/Intruder.h"
#include "entities/modifiers/MirrorImage.h"
#include "entities/modifiers/Reconstruct.h"
#include "entities/modifiers/GeneTherapy.h"
#include "entities/modifiers/Placenta.h"
#include "entities/modifiers/Purify.h"
#include "entities/modifiers/ArmorAura.h"
#include "entities/modifiers/ArmorIncrease.h"
#include "entities/modifiers/BloodRain.h"
#include "entities/modifiers/BlueFog.h"
#include "entities/modifiers/ChurchBellAura.h"
#include "entities/modifiers/Cooldown.h"
#include "entities/modifiers/Fog.h"
#include "entities/modifiers/Invulnerability.h"
#include "entities/modifiers/ModifyInRange.h"
#include "entities/modifiers/OneForAll.h"
#include "entities/modifiers/Speed.h"
#include "entities/modifiers/TemperatureMod.h"
#include "entities/modifiers/Tranquilizer.h"
#include "entities/Beam.h"
#include "entities/CarrierBurst.h"
#include "entities/Projectile.h"
#include "entities/Quaker.h"
#include "core/Solid.h"
#include "shipai/FlightModels.h"
#include "shipai/GhostScript.h"
#include "shipai/ShipScript.h"
#include "core/Ship.h"
#include "strategist/Strategist.h"

namespace {

// Creates a script type object behind the signature the factory wants, which is why the parameter
// is there but unused. The result is turned into a Type pointer before it becomes void*: once the
// static type is lost, a reader can only cast back to Type, and with a derived class whose Type
// part does not sit at offset zero the plain address would be wrong. When memory runs out, the
// nothrow form gives null, and the cast keeps it null.
template <class T> void* make(void*) {
    return static_cast<Type*>(new (std::nothrow) T);
}

// The enumerations are plain engine enumerations: one create function
// serves them all.
void* makeEnum(void* param) {
    // The parameter goes on to make, which ignores it, so the objects made for TEntityType and
    // TGridMode start out alike. Only the name in the record tells the enumerations apart at this
    // point.
    return make<TEnum>(param);
}

// One row of the tables below. The same three values serve to register a class and, afterwards, to
// check that the registry really holds our record.
struct GameClass {
    // The key in the registry, used again for the check after registering and for removal. The
    // tables fill it with string literals, which live as long as the module stays loaded.
    const char* name;
    // The parent, given by name too. Where a parent is itself a row of the script type table, it
    // stands above its children: TShipAttribute comes before TWeapon, and TWeapon before
    // TWeaponTargetless. Keep that order when adding rows.
    const char* base;
    // Makes one object. For the script types the returned address is that of a Type, as make
    // arranges it; the component classes bring their own static create functions.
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

// Ties the table's length to the id range: 59 rows starting at id 32 end at id 90. Counting from
// zero, TParty is row 10 and so gets id 42. The check sees the number of rows and not their order,
// so two swapped rows would still compile and exchange their ids. A new type needs a row here and
// a matching change of the constants in Type.
static_assert(sizeof(SCRIPT_TYPES) / sizeof(SCRIPT_TYPES[0]) == Type::COUNT - Type::FIRST_GAME_TYPE,
              "one class for every game script type");

// The classes made for the entities, in registration order.
const GameClass COMPONENT_CLASSES[] = {
    // visual effects
    {"ParticleBurst", "Effect", ParticleBurst::create},
    {"ReplaceShader", "Effect", ReplaceShader::create},
    {"SignalLights", "Effect", SignalLights::create},
    // behaviour scripts
    {"ShipScript", "AIScript", ShipScript::create},
    {"GhostScript", "AIScript", GhostScript::create},
    {"Strategist", "AIScript", Strategist::create},
    // flight models
    {"Thrust_Heading", "PhysicsScript", Thrust_Heading::create},
    {"RollPitchYaw", "PhysicsScript", RollPitchYaw::create},
    {"Speed_Heading", "PhysicsScript", Speed_Heading::create},
    {"Attached_Detached", "PhysicsScript", Attached_Detached::create},
    // entity kinds
    {"Prop", "SpecificEntity", Prop::create},
    {"Region", "SpecificEntity", Region::create},
    {"StartPos", "SpecificEntity", StartPos::create},
    {"Ship", "SpecificEntity", Ship::create},
    {"Solid", "SpecificEntity", Solid::create},
    {"Quaker", "SpecificEntity", Quaker::create},
    {"Character", "SpecificEntity", Character::create},
    {"Projectile", "SpecificEntity", Projectile::create},
    {"Beam", "SpecificEntity", Beam::create},
    {"CarrierBurst", "SpecificEntity", CarrierBurst::create},
    {"EffectEntity", "SpecificEntity", EffectEntity::create},
    {"JumpGate", "SpecificEntity", JumpGate::create},
    {"Morpher", "SpecificEntity", Morpher::create},
    // modifiers
    {"Speed", "Modifier", Speed::create},
    {"Tranquilizer", "Modifier", Tranquilizer::create},
    {"Punisher", "Modifier", Punisher::create},
    {"Parasites", "Modifier", Parasites::create},
    {"Fog", "Modifier", Fog::create},
    {"Forbidden", "Modifier", Forbidden::create},
    {"BlueFog", "Modifier", BlueFog::create},
    {"Hybernate", "Modifier", Hybernate::create},
    {"Obey", "Modifier", Obey::create},
    {"Return", "Modifier", Return::create},
    {"Intruder", "Modifier", Intruder::create},
    {"Breeder", "Modifier", Breeder::create},
    {"Reconstruct", "Modifier", Reconstruct::create},
    {"Petrifier", "Modifier", Petrifier::create},
    {"Soften", "Modifier", Soften::create},
    {"ArmorAura", "Modifier", ArmorAura::create},
    {"ChurchBellAura", "Modifier", ChurchBellAura::create},
    {"Placenta", "Modifier", Placenta::create},
    {"Purify", "Modifier", Purify::create},
    {"Exchange", "Modifier", Exchange::create},
    {"TemperatureMod", "Modifier", TemperatureMod::create},
    {"MirrorImage", "Modifier", MirrorImage::create},
    {"Embrace", "Modifier", Embrace::create},
    {"Cooldown", "Modifier", Cooldown::create},
    {"ModifyInRange", "Modifier", ModifyInRange::create},
    {"Amplify", "Modifier", Amplify::create},
    {"ArmorIncrease", "Modifier", ArmorIncrease::create},
    {"OneForAll", "Modifier", OneForAll::create},
    {"BloodRain", "Modifier", BloodRain::create},
    {"GeneTherapy", "Modifier", GeneTherapy::create},
    {"Invulnerability", "Modifier", Invulnerability::create},
    {"Sacrifice", "Modifier", Sacrifice::create},
    {"Freezer", "Modifier", Freezer::create},
};

// The 56 are 3 effects, 3 behaviour scripts, 4 flight models, 13 entity kinds and 33 modifiers.
// Adding or dropping a row means changing this number as well, which guards against a row lost by
// accident.
static_assert(sizeof(COMPONENT_CLASSES) / sizeof(COMPONENT_CLASSES[0]) == 56, "56 classes beside the types");

// The format must hold exactly one %s, since the name is the single argument passed on.
void log(const char* format, const char* name) {
    // Both pointers are tested, the framework first, because its log member cannot be read through
    // a null framework. Without a log the message is dropped and the caller carries on.
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append(format, name);
}

// The registry keeps the first record of a name and refuses any later one:
// a class another module took first is not ours.
void enter(const GameClass& r) {
    // The factory is one shared object, so names entered by other modules are in the same registry
    // as ours.
    ObjectFactory* f = ObjectFactory::instance();
    // Two tests are needed: the first catches a refusal, the second reads the creator back and
    // compares it with ours, which also catches a name held by someone else's class. If the first
    // fails, the second is not evaluated. Either way the outcome is a line in the log, and the
    // remaining rows are still entered.
    if (!f->registerClass(r.name, r.base, r.create) || f->creator(r.name) != r.create)
        log("game class %s was not registered\n", r.name);
}

} // namespace

// Enters both tables row by row; a row that fails does not stop the loop.
void registerGameClasses() {
    // The script types must go in from first to last, as their place in this sequence decides
    // their ids. Sorting the table or filtering rows here would shift every id after the change.
    for (const GameClass& r : SCRIPT_TYPES)
        enter(r);
    // These classes come after the script types, so they cannot push in between the type ids.
    for (const GameClass& r : COMPONENT_CLASSES)
        enter(r);
}

// Walks the same table as the registration, so a component row added there is removed here without
// further edits. The script type table is left out on purpose of the contract in the header, and
// its entries stay in the registry.
void unregisterGameClasses() {
    for (const GameClass& r : COMPONENT_CLASSES)
        ObjectFactory::instance()->unregisterClass(r.name);
}

// Attaches a handler to a function the engine already knows by name; it does not create new script
// functions. Handlers receive the running action, the place for the result and the parameter
// block, in that order.
bool bindGameFunction(const char* name, void (*handler)(Action*, void*, void*)) {
    if (Func::registerPtr(name, handler))
        return true;
    // A misspelt name shows up here and nowhere at compile time, since names are matched as
    // strings at run time.
    log("game script function %s was not found\n", name);
    // Callers may ignore this value, as the gene functions do, because the failure has already
    // been logged.
    return false;
}

// Calls one registration function for each group of handlers. A new group needs its own call here,
// otherwise its handlers are compiled but never attached.
void registerGameFunctions() {
    registerMatchStateFunctions();
    registerAIOrderFunctions();
    registerUnitOrderFunctions();
    // As an example of a group, this one loops over a table of names and handlers and passes each
    // pair to bindGameFunction.
    registerGeneFunctions();
    registerShipQueryFunctions();
    registerShipActionFunctions();
    registerJumpGateFunctions();
    registerCutSceneFunctions();
}
