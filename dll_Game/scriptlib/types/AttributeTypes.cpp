// The script types whose elements are the game's attribute and effect
// files, each binding its table so that the enumerations load it.
#include "core/EffectDefinitionTable.h"
#include "framework/Framework.h"
#include "scriptlib/types/TAbility.h"
#include "scriptlib/types/TEffectDefinition.h"
#include "scriptlib/types/TModifier.h"
#include "scriptlib/types/TShipAttribute.h"
#include "scriptlib/types/TWeapon.h"
#include "core/Attribute.h"
#include "core/ModifierTable.h"
#include "core/WeaponTable.h"

#include <string>

namespace {

// An empty string stands for both no framework and no world folder, so callers have one case to
// test.
std::string world() {
    return Framework::framework ? Framework::framework->worldFolder : "";
}

// The world's own elements, once a world folder is set: before it the
// folder would name one at the filesystem's root.
void scanWorld(Type& type, const char* folder, const char* extension) {
    // Each folder argument brings its own leading slash: a world folder "w" with
    // "/objects/effects" scans "w/objects/effects".
    const std::string w = world();
    if (!w.empty())
        type.scanFolders((w + folder).c_str(), "", extension, true, EnumElement::WORLD);
}

// For elements with no file behind them: the layer is NONE, and the state is set to PRESENT by
// hand because no scan does it.
EnumElement element(int value, const char* name) {
    EnumElement e;
    e.setName(name);
    e.value = value;
    e.layer = EnumElement::NONE;
    e.state = EnumElement::PRESENT;
    return e;
}

} // namespace

// The sort comes after both scans so that it orders the data's and the world's elements as one
// list.
void TEffectDefinition::initEnumeration(const char*) {
    beginFileEnumeration("effectdefs", "objects/effects");
    scanFolders("../data/objects/effects", "", "eff", true, EnumElement::DATA);
    scanWorld(*this, "/objects/effects", "eff");
    sortByExistence();
    externTable = EffectDefinitionTable::instance();
}

void TShipAttribute::addAbilities() {
    // Without this a second enumeration would append the same abilities again.
    elements.clear();
    for (int i = 0; i < Attribute::MAX_ABILITIES; ++i)
        elements.add(element(i, Attribute::getAbilityName(i)));
}

void TShipAttribute::initEnumeration(const char*) {
    addAbilities();
    // A weapon without a name is left out but keeps its number: with six abilities, if weapon 2
    // has no name, weapon 3 still gets the value 9.
    for (int j = 0; j < Attribute::numWeapons; ++j)
        if (const char* name = Attribute::getWeaponName(j))
            elements.add(element(Attribute::MAX_ABILITIES + j, name));
}

void TAbility::initEnumeration(const char*) {
    addAbilities();
}

// The elements are files here, so the base type's numbering, with weapons after the abilities,
// does not apply.
void TWeapon::initEnumeration(const char*) {
    beginFileEnumeration("weapons", "objects/weapons");
    scanFolders("../data/objects/weapons", "", "wpn", true, EnumElement::DATA);
    scanWorld(*this, "/objects/weapons", "wpn");
    sortByExistence();
    externTable = Attribute::getWeaponTable();
}

void TModifier::initEnumeration(const char*) {
    beginFileEnumeration("modifiers", "objects/modifiers");
    scanFolders("../data/objects/modifiers", "", "mdf", true, EnumElement::DATA);
    scanWorld(*this, "/objects/modifiers", "mdf");
    sortByExistence();
    externTable = Attribute::getModifierTable();
}
