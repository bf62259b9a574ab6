#pragma once

// What a gene can give a ship: one of the six abilities, a weapon or a
// modifier. Least form: the ability table by name and index; the weapon and
// modifier tables come with the ships' weapons and modifiers, and until then
// they hold nothing, so their names and indices answer none.
enum AttributeType { ATTRIBUTE_ABILITY = 0, ATTRIBUTE_WEAPON = 1, ATTRIBUTE_MODIFIER = 2 };

class Attribute {
public:
    enum Ability { SPEED = 0, PERCEPTION, STEALTH, INVASION, HARVESTING, ARMOR, MAX_ABILITIES };

    // 'a' for abilities, 'w' for weapons, 'm' for everything else.
    static char getCharFromType(int type);
    // 0 for 'a', 1 for 'w', 2 for any other character.
    static int getTypeFromChar(char c);

    // The beautified name ("Speed", "Harvesting"); null outside 0..5.
    static const char* getAbilityName(int index);
    static const char* getBeautifiedAbilityName(int index) { return getAbilityName(index); }
    // The ability whose name equals the text without regard to case; -1 if none.
    static int getAbilityIndex(const char* name);
    static int getWeaponIndex(const char* name);
    static int getModifierIndex(const char* name);
    static const char* getWeaponName(int index);
    static const char* getModifierName(int index);
    // By type: 0 ability, 1 weapon, 2 modifier; -1 (or null) for other types.
    static int getIndex(int type, const char* name);
    static const char* getName(int type, int index);
    static int getNumWeapons() { return 0; }
    static int getNumModifiers() { return 0; }
    // Only a weapon whose definition is an item; no weapon is defined yet.
    static bool isItem(int type, int index);
};
