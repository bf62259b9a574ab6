/*
 * Gives the fuzz targets attribute tables with something in them. Targets call setUp, which takes
 * up the game state, registers the two classes below with the object factory, writes one effect,
 * one modifier and two weapons as files, and then builds the tables and the script enumerations.
 * The order matters: the modifier file names its class, and the weapon files name the effect, so
 * classes and files are in place before the tables start.
 */
#pragma once

// The game's attribute tables for the fuzz targets of genes, DNA, weapons,
// modifiers, effects and symbols: the game's script types, a modifier class
// and a visual class of our own, and a small arsenal in the scratch run
// tree, so that names in the inputs can resolve.
#include "FuzzGame.h"
#include "RunTree.h"

#include "core/EffectDefinitionTable.h"
#include "core/Modifier.h"
#include "framework/ObjectFactory.h"
#include "graphics/Effect.h"
#include "script/Type.h"
#include "core/Attribute.h"

#include <cstdio>
#include <string>

namespace fuzzgame {

// A modifier whose hooks do nothing and whose canApply accepts everything, so only its field
// handling has any effect.
class FuzzModifier : public Modifier {
public:
    FuzzModifier() { fields[0].init(Field::INT, 0); }
    // Two fields in total, the first of them settable from a definition: the line "power 3" in
    // burn.mdf matches the first name below.
    Field* getFields(int* total, int* definitionCount) override {
        *total = 2;
        *definitionCount = 1;
        return fields;
    }
    const char* const* getFieldNames() override {
        static const char* const names[] = {"power", "RUN_TIME_FIELDS", "NUM_FIELDS"};
        return names;
    }
    void apply(SpecificEntity*, Handle, int, int, float, int) override {}
    void adapt(ModifierState*, int, int) override {}
    int canApply(Handle, int, Handle, char*) override { return 1; }
    void activate(Ship*, int) override {}
    void update(Ship*, int) override {}
    Field fields[2];
};

class FuzzVisual : public Effect {};

inline void setUp() {
    // The static initialiser runs once per process, so a target can call setUp for every input.
    static bool ready = [] {
        fuzz::gameState();
        // The factory hands objects on as void*, which forgets the type, so the pointer is
        // converted to the base class first.
        ObjectFactory::instance()->registerClass("FuzzModifier", "Modifier", [](void*) -> void* {
            return static_cast<Modifier*>(new FuzzModifier);
        });
        ObjectFactory::instance()->registerClass(
            "FuzzVisual", "Effect", [](void*) -> void* { return static_cast<Effect*>(new FuzzVisual); });
        RunTree& t = fuzz::tree();
        t.write("data/objects/effects/weapon/laser.eff",
                "damage hit {\ntoWhom 0\nparentAgeEffect 0\n"
                "targetDistanceEffect 0\nconsiderArmor yes\namount 5\n}\n");
        t.write("data/objects/modifiers/burn.mdf",
                "class FuzzModifier\ndisplayName Burn\nicon global burn.dds\ntooltip Burns\ncategory 1\n"
                "weightFactor 1\nlifetime 2\npower 3\n");
        t.write("data/objects/weapons/laser.wpn", "fireEffect laser\nname Laser\n");
        t.write("data/objects/weapons/mortar.wpn",
                "fireEffect laser\nicon none m.dds\nname Mortar\ntooltip t\n"
                "weaponType 1\ntargetType 1\ncategory 1\ncarrierType 1\nisItem yes\n");
        Attribute::initialize();
        static const int IDS[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                                  Attribute::MODIFIER_TYPE_ID};
        // The count passed here has to match the length of IDS.
        Type::initEnumerations(true, 3, IDS);
        Attribute::initAdditionalWeaponInfo();
        return true;
    }();
    (void)ready;
}

} // namespace fuzzgame
