#pragma once

// The game's registry of everything a gene can give a ship: the six
// abilities, the weapon definitions (".wpn") and the modifier definitions
// (".mdf"). The ability table is built once at start-up; the weapon and
// modifier tables are the extern tables of the script enumerations
// "weapons" and "modifiers", refilled whenever a world's enumerations are.
// Every query takes an index from genes, saves or scripts, so an index
// outside its table answers -1, null or an empty handle.
//
// An Attribute object is also the per-ship record of one ability or weapon
// (6 + 55 in each ship): plain data, copied whole between ships, naming its
// running weapon block by the weapon index.

#include "core/Weapon.h"
#include "foundation/Handle.h"
#include "foundation/TextBuffer.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

#include <cstdint>

class Entity;
class Modifier;
class ModifierTable;
class SpecificEntity;
class WeaponEffectParams;
class WeaponTable;
struct ModifierState;

// What a gene gives: 0 an ability, 1 a weapon, 2 a modifier.
enum AttributeType : int32_t { ATTRIBUTE_ABILITY = 0, ATTRIBUTE_WEAPON = 1, ATTRIBUTE_MODIFIER = 2 };

class Attribute {
public:
    enum { ABILITY = ATTRIBUTE_ABILITY, WEAPON = ATTRIBUTE_WEAPON, MODIFIER = ATTRIBUTE_MODIFIER };
    enum Ability { SPEED, PERCEPTION, STEALTH, INVASION, HARVESTING, ARMOR, MAX_ABILITIES };
    enum { MAX_WEAPONS = 55, MAX_MODIFIERS = 45, MAX_APPLIED_MODIFIERS = 10 };
    // Which of an entry's three icons: 1 and 3 the loaded one, 0 the second,
    // anything else the third (both stay empty).
    typedef int IconType;
    enum { NOT_APPLICABLE = -10000 };
    // Script types of the two enumerations.
    enum { WEAPON_TYPE_ID = 47, MODIFIER_TYPE_ID = 52, EFFECT_DEFINITION_TYPE_ID = 44 };

    struct AbilityInfo {
        enum { NAME_SIZE = 532, TOOLTIP_LINES = 500 };
        ResourceHandle<ITexture> icons[3];
        char name[NAME_SIZE] = {};
        TextBuffer tooltip;
    };

    struct WeaponInfo {
        enum { DISPLAY_NAME_SIZE = 32, TOOLTIP_SIZE = 500, TOOLTIP_LINES = 15 };
        char displayName[DISPLAY_NAME_SIZE] = {};
        ResourceHandle<ITexture> icons[3];
        char rawTooltip[TOOLTIP_SIZE] = {};
        TextBuffer tooltip;
        Weapon definition;
        int32_t fireEffect = -1;
        int32_t unused[3] = {};
        int32_t appliedModifiers[MAX_APPLIED_MODIFIERS] = {};
        int32_t numAppliedModifiers = 0;
    };

    struct ModifierInfo {
        enum { NAME_SIZE = 30, DISPLAY_NAME_SIZE = 50, CLASS_NAME_SIZE = 50, TOOLTIP_SIZE = 502 };
        enum { TOOLTIP_LINES = 15 };
        ModifierInfo() = default;
        ~ModifierInfo();
        ModifierInfo(const ModifierInfo&) = delete;
        ModifierInfo& operator=(const ModifierInfo&) = delete;
        char name[NAME_SIZE] = {};
        char displayName[DISPLAY_NAME_SIZE] = {};
        char className[CLASS_NAME_SIZE] = {};
        char rawTooltip[TOOLTIP_SIZE] = {};
        ResourceHandle<ITexture> icons[3];
        TextBuffer tooltip;
        Modifier* modifier = nullptr;
    };

    // ---- the per-ship record ----
    Attribute() = default;

    float baseLevel = 0;
    float level = 0;
    uint8_t present = 0;
    uint8_t positive = 0;
    int32_t percentChange = 0;
    int32_t additiveChange = 0;
    uint8_t enabled = 0;
    float effectiveValue = 0;
    // The weapon index of the ship's running block, -1 none.
    int32_t runningWeapon = -1;
    uint8_t fixed = 0;

    // ---- life cycle ----
    static void initialize();
    static void initAdditionalWeaponInfo();
    static void uninitialize();
    static WeaponTable* getWeaponTable() { return weaponTable; }
    static ModifierTable* getModifierTable() { return modifierTable; }

    // ---- types ----
    static char getCharFromType(int type) { return type == ABILITY ? 'a' : type == WEAPON ? 'w' : 'm'; }
    static int getTypeFromChar(char c) { return c == 'a' ? ABILITY : c == 'w' ? WEAPON : MODIFIER; }

    // ---- names and indices ----
    static const char* getAbilityName(int index);
    static const char* getBeautifiedAbilityName(int index) { return getAbilityName(index); }
    static int getAbilityIndex(const char* name);
    static int getWeaponIndex(const char* name);
    static int getModifierIndex(const char* name);
    static int getIndex(int type, const char* name);
    static const char* getWeaponName(int index);
    static const char* getModifierName(int index);
    static const char* getName(int type, int index);
    static WeaponInfo* getWeaponInfo(int index);
    static const char* getBeautifiedWeaponName(int index);
    static const char* getBeautifiedModifierName(int index);
    static const char* getBeautifiedName(int type, int index);
    static int getNumWeapons();
    static int getNumModifiers();

    // ---- weapons ----
    static Weapon* getWeapon(int index);
    static void cloneWeapons(Weapon* out);
    static bool isItem(int type, int index);
    static bool getWeaponProperties(int type, int index, char* range, char* cooldown, char* heating,
                                    bool& self, bool& friendly, bool& enemy);
    // The rating of the weapon on a target; reason (reasonSize characters)
    // receives the last refusal.
    static int evaluateWeaponOnTarget(int weapon, Handle target, Handle owner, char* reason, int reasonSize);

    // ---- tooltips, icons, symbols, colours ----
    static TextBuffer* getAbilityTooltip(int index);
    static TextBuffer* getWeaponTooltip(int index);
    static TextBuffer* getTooltip(int type, int index);
    static ResourceHandle<ITexture> getAbilityIcon(int index, IconType icon);
    static ResourceHandle<ITexture> getWeaponIcon(int index, IconType icon);
    static ResourceHandle<ITexture> getModifierIcon(int index, IconType icon);
    static ResourceHandle<ITexture> getIcon(int type, int index, IconType icon);
    // Two letters and a zero.
    static void getSymbol(int type, int index, char* out);
    static void getColor(int type, int index, float* rgb);

    // ---- modifiers ----
    static Modifier* getModifier(int index);
    static void addModifier(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                            int origin);
    static void applyModifierToDamage(Handle first, Handle second, WeaponEffectParams* entry, int modifier,
                                      ModifierState* state);
    static void adaptModifierStates(ModifierState* states, int entityType);
    static void executeModifier(SpecificEntity* entity, int modifier);
    static void removeModifiers(Entity* entity, ModifierState* states);
    static void removeModifier(SpecificEntity* entity, int modifier);

    // ---- the tables (the extern tables fill them) ----
    static AbilityInfo abilityInfos[MAX_ABILITIES];
    static WeaponInfo* weaponInfos[MAX_WEAPONS];
    static int numWeapons;
    static ModifierInfo* modifierInfos[MAX_MODIFIERS];
    static int numModifiers;
    static WeaponTable* weaponTable;
    static ModifierTable* modifierTable;

    // The names that build the ability table, ending with "MAX_ABILITIES".
    static const char* const abilityNames[MAX_ABILITIES + 1];

private:
    static void createAbilityTable();
};

static_assert(sizeof(Attribute) == 9 * 4, "an attribute record is nine words");
