/*
 * Translates between an attribute's type, index and name, and between a type and its one-letter
 * code. The type-based lookups pass the call on to the table for that type. Only the ability table
 * has entries, so weapon and modifier lookups answer -1 or null, just as an unknown type does.
 */
#include "ships/Attribute.h"

#include "foundation/LineTokens.h"

namespace {

// The position in this table is the ability's index, so the order must follow the Ability enum;
// swapping two names would silently relabel genes.
const char* const ABILITY_NAMES[Attribute::MAX_ABILITIES] = {"Speed",    "Perception", "Stealth",
                                                             "Invasion", "Harvesting", "Armor"};

} // namespace

char Attribute::getCharFromType(int type) {
    return type == ATTRIBUTE_ABILITY ? 'a' : type == ATTRIBUTE_WEAPON ? 'w' : 'm';
}

// Unknown letters become modifiers, so 'x' gives 2 and turns back into 'm'.
int Attribute::getTypeFromChar(char c) {
    return c == 'a' ? ATTRIBUTE_ABILITY : c == 'w' ? ATTRIBUTE_WEAPON : ATTRIBUTE_MODIFIER;
}

const char* Attribute::getAbilityName(int index) {
    return index >= 0 && index < MAX_ABILITIES ? ABILITY_NAMES[index] : nullptr;
}

int Attribute::getAbilityIndex(const char* name) {
    for (int i = 0; i < MAX_ABILITIES; ++i)
        if (LineTokens::sameNoCase(ABILITY_NAMES[i], name))
            return i;
    return -1;
}

int Attribute::getWeaponIndex(const char*) {
    return -1;
}

int Attribute::getModifierIndex(const char*) {
    return -1;
}

const char* Attribute::getWeaponName(int) {
    return nullptr;
}

const char* Attribute::getModifierName(int) {
    return nullptr;
}

int Attribute::getIndex(int type, const char* name) {
    switch (type) {
    case ATTRIBUTE_ABILITY:
        return getAbilityIndex(name);
    case ATTRIBUTE_WEAPON:
        return getWeaponIndex(name);
    case ATTRIBUTE_MODIFIER:
        return getModifierIndex(name);
    default:
        return -1;
    }
}

const char* Attribute::getName(int type, int index) {
    switch (type) {
    case ATTRIBUTE_ABILITY:
        return getAbilityName(index);
    case ATTRIBUTE_WEAPON:
        return getWeaponName(index);
    case ATTRIBUTE_MODIFIER:
        return getModifierName(index);
    default:
        return nullptr;
    }
}

bool Attribute::isItem(int, int) {
    return false;
}
