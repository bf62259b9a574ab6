/*
 * Answers questions about three kinds of attribute, abilities, weapons and modifiers, by kind and
 * index: name, icon, tooltip, symbol and colour. Abilities are a fixed list whose table is built
 * here; the names of weapons and modifiers come from two script enumerations, while their data
 * lies in the static info arrays. initialize sets up the ability table and the two table objects,
 * and uninitialize takes them down while the script types and textures can still be reached. An
 * unknown index gives null, -1 or an empty handle, and the calls that apply modifiers skip it.
 */
#include "core/Attribute.h"

#include "core/MatchHooks.h"
#include "world/Entity.h"
#include "world/World.h"

#include "core/EffectDefinition.h"
#include "core/EffectDefinitionTable.h"
#include "core/Modifier.h"
#include "core/WeaponEffectParams.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "script/Type.h"
#include "core/AttributeFiles.h"
#include "core/ModifierState.h"
#include "core/ModifierTable.h"
#include "core/NameText.h"
#include "foundation/TextCut.h"
#include "core/WeaponTable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// The last entry names the limit itself; isAbility shuts it out, so no lookup returns it.
const char* const Attribute::abilityNames[MAX_ABILITIES + 1] = {
    "SPEED", "PERCEPTION", "STEALTH", "INVASION", "HARVESTING", "ARMOR", "MAX_ABILITIES"};
Attribute::AbilityInfo Attribute::abilityInfos[MAX_ABILITIES];
// An entry below the count can still be null, so readers have to check both the bound and the
// pointer. The modifier array follows the same rule.
Attribute::WeaponInfo* Attribute::weaponInfos[MAX_WEAPONS] = {};
int Attribute::numWeapons = 0;
Attribute::ModifierInfo* Attribute::modifierInfos[MAX_MODIFIERS] = {};
int Attribute::numModifiers = 0;
// Both tables are made in initialize and deleted in uninitialize; they are null outside that span.
WeaponTable* Attribute::weaponTable = nullptr;
ModifierTable* Attribute::modifierTable = nullptr;

namespace {

// The type is asked for on each call instead of being kept, and the helpers below accept null for
// it.
Type* weaponType() {
    return Type::getType(Attribute::WEAPON_TYPE_ID);
}

Type* modifierType() {
    return Type::getType(Attribute::MODIFIER_TYPE_ID);
}

bool isAbility(int index) {
    return index >= 0 && index < Attribute::MAX_ABILITIES;
}

// The name of an element of an enumeration, null outside it.
const char* elementName(Type* type, int index, int limit) {
    // The limit is the size of the info array. It keeps an enumeration that has outgrown the array
    // from naming an element that has no place there.
    if (!type || index < 0 || index >= limit || index >= type->elements.getSize())
        return nullptr;
    return type->elements[index].name;
}

int elementIndex(Type* type, const char* name) {
    return type && name ? type->elements.findIndex(name, true) : -1;
}

// An enumeration longer than the array counts as the capacity, and a missing type as 0.
int countElements(Type* type, int capacity) {
    int n = type ? type->elements.getSize() : 0;
    return n < capacity ? n : capacity;
}

// Kinds 1 and 3 share the first icon, kind 0 takes the second and the rest take the third. The
// result refers into the given array, which must hold three.
const ResourceHandle<ITexture>& pickIcon(const ResourceHandle<ITexture>* icons, Attribute::IconType icon) {
    if (icon == 1 || icon == 3)
        return icons[0];
    if (icon == 0)
        return icons[1];
    return icons[2];
}

// The name symbols and colours are made from.
const char* symbolName(int type, int index) {
    // A kind that is neither ability nor weapon is looked up as a modifier here, while getName
    // gives null for an unknown kind.
    if (type == Attribute::ABILITY)
        return Attribute::getAbilityName(index);
    if (type == Attribute::WEAPON)
        return Attribute::getWeaponName(index);
    return Attribute::getModifierName(index);
}

} // namespace

Attribute::ModifierInfo::~ModifierInfo() {
    // The info owns its modifier, so getModifier lends out pointers that last no longer than the
    // info.
    delete modifier;
}

// ---- life cycle ----

void Attribute::initialize() {
    // A second call reads the ability files again but keeps the tables that already exist.
    createAbilityTable();
    if (!weaponTable)
        weaponTable = new WeaponTable;
    if (!modifierTable)
        modifierTable = new ModifierTable;
}

void Attribute::createAbilityTable() {
    for (int i = 0; i < MAX_ABILITIES; ++i) {
        AbilityInfo& info = abilityInfos[i];
        std::string name = getAbilityName(i);
        TextCut::copy(info.name, sizeof info.name, name.c_str());
        // The icon's file carries the raw name, such as SPEED.dds, while the tooltip's file below
        // carries the beautified one. Renaming an ability touches both.
        std::string icon =
            std::string("../data/resources/textures/interface/icons/abilities/") + abilityNames[i] + ".dds";
        // Just the first of the three icons is filled, so an ability has a picture for kinds 1 and
        // 3.
        info.icons[0] = AttributeFiles::loadIcon(icon.c_str());
        std::string path = "../data/texts/global_tooltips/abilities/" + name + ".txt";
        File file(path.c_str(), File::READ, File::TEXT);
        // The tooltip is the first line of the file; a missing or empty file gives an empty
        // tooltip, not an error.
        const char* line = file.isOpen() ? file.getLine(false) : nullptr;
        AttributeFiles::formatTooltip(info.tooltip, line ? line : "");
    }
}

// Works out which modifiers each weapon applies, from the effect definition it fires. The weapon
// infos and effect definitions must be loaded by then, and carriers also need a current world, or
// their shots are left out.
void Attribute::initAdditionalWeaponInfo() {
    for (int w = 0; w < numWeapons; ++w) {
        WeaponInfo* info = weaponInfos[w];
        if (!info)
            continue;
        // Reset before the lookup, so a repeated run does not append to the old list and a weapon
        // without a definition ends with none.
        info->numAppliedModifiers = 0;
        EffectDefinition* definition =
            EffectDefinitionTable::instance()->getDefinitionByValue(info->fireEffect);
        if (!definition)
            continue;
        // The modifiers of the entries, and through carriers those of the shots they carry.
        int found[MAX_APPLIED_MODIFIERS + 1];
        // The array has one place more than may be kept. A count of MAX_APPLIED_MODIFIERS + 1
        // therefore means too many, and the loop stops there without writing past the end.
        int count = 0;
        World* world = World::current();
        for (int e = 0; e < definition->count && count <= MAX_APPLIED_MODIFIERS; ++e) {
            const WeaponEffectParams& entry = definition->entries[e];
            if (!entry.enabled)
                continue;
            if (entry.kind == WeaponEffectParams::MODIFIER && entry.modifier >= 0) {
                // The same modifier found in two entries is listed twice.
                found[count++] = entry.modifier;
            } else if (entry.kind == WeaponEffectParams::CARRIER && world) {
                Entity* proto = world->getPrototype(entry.name, false);
                // The hook adds to the same array and count, so its capacity must include the
                // extra place. Without a hook the carrier adds nothing.
                if (matchHooks().collectShotModifiers)
                    matchHooks().collectShotModifiers(proto, &count, found, MAX_APPLIED_MODIFIERS + 1);
            }
        }
        if (count > MAX_APPLIED_MODIFIERS) {
            char text[400];
            std::snprintf(text, sizeof text,
                          "Weapon %s applies more than %d modifiers; the rest are left out", getWeaponName(w),
                          int(MAX_APPLIED_MODIFIERS));
            ISystem::showMsgBox(text, "Error loading weapon", MB_OK | MB_ICONERROR);
            // Cut back after the warning, so the copy below stays within the kept limit.
            count = MAX_APPLIED_MODIFIERS;
        }
        for (int i = 0; i < count; ++i)
            info->appliedModifiers[info->numAppliedModifiers++] = found[i];
    }
}

void Attribute::uninitialize() {
    // Both tables are cleared before anything is deleted. The null checks let this run without an
    // earlier initialize, or twice.
    if (weaponTable)
        weaponTable->clear();
    if (modifierTable)
        modifierTable->clear();
    // the script types must not reach the tables after they are gone
    for (int id : {int(WEAPON_TYPE_ID), int(MODIFIER_TYPE_ID)}) {
        Type* type = Type::getType(id);
        // A type is cut loose just when it points to one of these two tables; another table stays
        // attached. The test compares addresses, so it must come before the pointers are deleted
        // and set to null.
        if (type && (type->externTable == static_cast<ExternTable*>(weaponTable) ||
                     type->externTable == static_cast<ExternTable*>(modifierTable)))
            type->externTable = nullptr;
    }
    // the icons go back while the texture manager is still there
    for (AbilityInfo& info : abilityInfos)
        for (ResourceHandle<ITexture>& icon : info.icons)
            icon = ResourceHandle<ITexture>();
    delete weaponTable;
    delete modifierTable;
    weaponTable = nullptr;
    modifierTable = nullptr;
}

// ---- names and indices ----

// The names hold before the table is built: genes read and write them from the start.
const char* Attribute::getAbilityName(int index) {
    // The names are built on the first call and kept in static strings, so the returned pointers
    // stay good until the program ends. Reading abilityInfos here instead would give empty names
    // before createAbilityTable.
    static const std::string* names = [] {
        static std::string built[MAX_ABILITIES];
        for (int i = 0; i < MAX_ABILITIES; ++i)
            built[i] = NameText::beautify(abilityNames[i]);
        return built;
    }();
    return isAbility(index) ? names[index].c_str() : nullptr;
}

// Compares with the beautified names, ignoring case; the raw spelling matches just where
// beautifying changed nothing but case.
int Attribute::getAbilityIndex(const char* name) {
    if (!name)
        return -1;
    for (int i = 0; i < MAX_ABILITIES; ++i)
        if (LineTokens::sameNoCase(getAbilityName(i), name))
            return i;
    return -1;
}

int Attribute::getWeaponIndex(const char* name) {
    int i = elementIndex(weaponType(), name);
    // An element beyond the array counts as not found; the -1 of a failed search passes the test
    // unchanged.
    return i < MAX_WEAPONS ? i : -1;
}

int Attribute::getModifierIndex(const char* name) {
    int i = elementIndex(modifierType(), name);
    return i < MAX_MODIFIERS ? i : -1;
}

int Attribute::getIndex(int type, const char* name) {
    switch (type) {
    case ABILITY:
        return getAbilityIndex(name);
    case WEAPON:
        return getWeaponIndex(name);
    case MODIFIER:
        return getModifierIndex(name);
    default:
        return -1;
    }
}

const char* Attribute::getWeaponName(int index) {
    return elementName(weaponType(), index, MAX_WEAPONS);
}

const char* Attribute::getModifierName(int index) {
    return elementName(modifierType(), index, MAX_MODIFIERS);
}

// Weapons and modifiers give their enumeration names here, which getIndex can look up again. The
// names for display come from getBeautifiedName.
const char* Attribute::getName(int type, int index) {
    switch (type) {
    case ABILITY:
        return getAbilityName(index);
    case WEAPON:
        return getWeaponName(index);
    case MODIFIER:
        return getModifierName(index);
    default:
        return nullptr;
    }
}

Attribute::WeaponInfo* Attribute::getWeaponInfo(int index) {
    // The bound is the number of loaded infos, while getNumWeapons counts the enumeration. An
    // index below that second count can therefore still give null.
    return index >= 0 && index < numWeapons ? weaponInfos[index] : nullptr;
}

const char* Attribute::getBeautifiedWeaponName(int index) {
    WeaponInfo* info = getWeaponInfo(index);
    return info ? info->displayName : nullptr;
}

const char* Attribute::getBeautifiedModifierName(int index) {
    return index >= 0 && index < numModifiers && modifierInfos[index] ? modifierInfos[index]->name : nullptr;
}

const char* Attribute::getBeautifiedName(int type, int index) {
    switch (type) {
    case ABILITY:
        // Ability names are already beautified, so both name calls share one source.
        return getAbilityName(index);
    case WEAPON:
        return getBeautifiedWeaponName(index);
    case MODIFIER:
        return getBeautifiedModifierName(index);
    default:
        return nullptr;
    }
}

int Attribute::getNumWeapons() {
    return countElements(weaponType(), MAX_WEAPONS);
}

int Attribute::getNumModifiers() {
    return countElements(modifierType(), MAX_MODIFIERS);
}

// ---- weapons ----

Weapon* Attribute::getWeapon(int index) {
    // The pointer leads into the shared info, not to a copy, so a change through it is seen by
    // everyone who asks for this weapon.
    WeaponInfo* info = getWeaponInfo(index);
    return info ? &info->definition : nullptr;
}

// The output needs room for numWeapons entries, since each weapon keeps its own index. Places
// without an info are left as the caller had them.
void Attribute::cloneWeapons(Weapon* out) {
    if (!out)
        return;
    for (int i = 0; i < numWeapons && i < MAX_WEAPONS; ++i)
        if (weaponInfos[i])
            out[i] = weaponInfos[i]->definition;
}

bool Attribute::isItem(int type, int index) {
    if (type != WEAPON)
        return false;
    Weapon* weapon = getWeapon(index);
    return weapon && weapon->yes(Weapon::IS_ITEM);
}

// The outputs are set in either case: for anything but a known weapon the texts become empty and
// the flags false. The buffers must not be null, and each needs 12 characters to hold any 32-bit
// number with its sign and end.
bool Attribute::getWeaponProperties(int type, int index, char* range, char* cooldown, char* heating,
                                    bool& self, bool& friendly, bool& enemy) {
    Weapon* weapon = type == WEAPON ? getWeapon(index) : nullptr;
    if (!weapon) {
        range[0] = cooldown[0] = heating[0] = 0;
        self = friendly = enemy = false;
        return false;
    }
    // The conversion to int drops the fraction, so a range of 12.9 is shown as 12.
    std::sprintf(range, "%d", int(weapon->baseFloat(Weapon::MAX_RANGE)));
    std::sprintf(cooldown, "%d", int(weapon->baseFloat(Weapon::COOLDOWN)));
    std::sprintf(heating, "%d", int(weapon->baseFloat(Weapon::HEATING)));
    self = weapon->yes(Weapon::APPLICABLE_TO_SELF);
    friendly = weapon->yes(Weapon::APPLICABLE_TO_FRIEND);
    enemy = weapon->yes(Weapon::APPLICABLE_TO_ENEMY);
    return true;
}

// ---- tooltips, icons, symbols, colours ----

TextBuffer* Attribute::getAbilityTooltip(int index) {
    return isAbility(index) ? &abilityInfos[index].tooltip : nullptr;
}

TextBuffer* Attribute::getWeaponTooltip(int index) {
    WeaponInfo* info = getWeaponInfo(index);
    return info ? &info->tooltip : nullptr;
}

// Modifiers have no tooltip here and get null like an unknown kind.
TextBuffer* Attribute::getTooltip(int type, int index) {
    if (type == ABILITY)
        return getAbilityTooltip(index);
    if (type == WEAPON)
        return getWeaponTooltip(index);
    return nullptr;
}

ResourceHandle<ITexture> Attribute::getAbilityIcon(int index, IconType icon) {
    return isAbility(index) ? pickIcon(abilityInfos[index].icons, icon) : ResourceHandle<ITexture>();
}

ResourceHandle<ITexture> Attribute::getWeaponIcon(int index, IconType icon) {
    WeaponInfo* info = getWeaponInfo(index);
    return info ? pickIcon(info->icons, icon) : ResourceHandle<ITexture>();
}

ResourceHandle<ITexture> Attribute::getModifierIcon(int index, IconType icon) {
    bool known = index >= 0 && index < numModifiers && modifierInfos[index];
    return known ? pickIcon(modifierInfos[index]->icons, icon) : ResourceHandle<ITexture>();
}

ResourceHandle<ITexture> Attribute::getIcon(int type, int index, IconType icon) {
    switch (type) {
    case ABILITY:
        return getAbilityIcon(index, icon);
    case WEAPON:
        return getWeaponIcon(index, icon);
    case MODIFIER:
        return getModifierIcon(index, icon);
    default:
        return ResourceHandle<ITexture>();
    }
}

void Attribute::getSymbol(int type, int index, char* out) {
    if (!out)
        return;
    const char* name = symbolName(type, index);
    // The output needs three characters. They are cleared first, so an unknown or empty name
    // leaves an empty text.
    out[0] = out[1] = out[2] = 0;
    if (!name || !name[0])
        return;
    // The casts matter because toupper and tolower are not defined for negative characters. A name
    // of one letter puts its end mark in the second place, which is a valid shorter symbol.
    out[0] = char(std::toupper((unsigned char)name[0]));
    out[1] = char(std::tolower((unsigned char)name[1]));
}

// Makes a colour from the first three letters, with a as 0 and z as 1. A name that begins with Spe
// gives 18/25, 15/25 and 4/25, so 0.72, 0.6 and 0.16.
void Attribute::getColor(int type, int index, float* rgb) {
    if (!rgb)
        return;
    const char* name = symbolName(type, index);
    bool more = name != nullptr;
    for (int i = 0; i < 3; ++i) {
        // Once the end of the name is met this stays false, so nothing behind it is read and the
        // remaining parts are 0.
        more = more && name[i] != 0;
        rgb[i] = more ? float(std::tolower((unsigned char)name[i]) - 'a') / 25.0f : 0.0f;
    }
}

// ---- modifiers ----

Modifier* Attribute::getModifier(int index) {
    // Null stands for a bad index, an empty place or an info without a modifier; the three calls
    // below skip in each of these cases.
    return index >= 0 && index < numModifiers && modifierInfos[index] ? modifierInfos[index]->modifier
                                                                      : nullptr;
}

void Attribute::addModifier(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                            int origin) {
    // The index travels along with the call, so the modifier object is told which entry it is
    // applied as.
    if (Modifier* m = getModifier(modifier))
        m->apply(target, caster, casterParty, modifier, level, origin);
}

void Attribute::applyModifierToDamage(Handle first, Handle second, WeaponEffectParams* entry, int modifier,
                                      ModifierState* state) {
    if (Modifier* m = getModifier(modifier))
        m->modifyDamage(entry, modifier, first, second, state);
}

void Attribute::adaptModifierStates(ModifierState* states, int entityType) {
    // Each modifier gets the whole state array and its own index. Gaps are skipped without moving
    // the later ones up, so the index keeps matching modifierInfos.
    for (int i = 0; i < numModifiers; ++i)
        if (Modifier* m = getModifier(i))
            m->adapt(states, i, entityType);
}
