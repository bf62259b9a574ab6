#pragma once

#include "world/PrototypeRef.h"

#include <cstdint>

class Burst;
class Damage;
class Effect;
class Entity;
class File;
class FiredWeaponEffect;
class Temperature;
struct CarriedParams;
struct ModifierState;

// One entry of an effect definition: what happens when the definition fires
// (kind and its objects) and on which events (the event words, which each
// user of the definition turns into its own mask).
class WeaponEffectParams {
public:
    enum Kind { CARRIER = 0, DAMAGE = 1, MODIFIER = 2, TEMPERATURE = 3, VISUAL = 4, SOUND = 5, QUAKER = 6 };
    enum Placement { OWNER = 0, PARENT = 1, TARGET = 2 };
    enum { NAME_SIZE = 50, EVENT_TEXT_SIZE = 302 };
    enum { STATE_MODE = 0, DEFINITION_MODE = 1 };
    // Sounds of effects are prototypes of this category.
    enum { SOUND_CATEGORY = 16 };
    // The messages firing sends.
    enum { MSG_DIE = 1, MSG_TAKE_DAMAGE = 6, MSG_CHANGE_TEMPERATURE = 8 };
    // The prototype of quaker entries.
    static constexpr const char* QUAKER_PROTOTYPE = "quaker";
    // The base class of visual entries.
    static const char* const VISUAL_BASE;

    WeaponEffectParams() = default;
    ~WeaponEffectParams();
    WeaponEffectParams(const WeaponEffectParams&) = delete;
    WeaponEffectParams& operator=(const WeaponEffectParams&) = delete;

    // Reads one entry: false at the end of the file or for an entry that
    // does not read (an unknown keyword or sound, with their messages).
    bool load(File* file, int mode);
    // Frees the owned objects and disables the entry, so that an entry read
    // again as "}" can never fire with its objects gone.
    void clear();
    // "owner" 0, "parent" 1, "target" 2 (exactly); anything else 1.
    static int parseTarget(const char* word);

    // Fires this entry in the context and records what it started in out.
    void fire(CarriedParams* context, FiredWeaponEffect* out);
    // The modifier states a parent lends its firings: a shot's copy of its
    // owner's, a ship's own; null for any other entity.
    static const ModifierState* parentStates(Entity* parent);

    bool enabled = false;
    bool ignore = false;
    int32_t kind = 0;
    char name[NAME_SIZE] = {};
    // The prototype of name once a carrier entry found it.
    PrototypeRef prototype;
    char eventText[EVENT_TEXT_SIZE] = {};
    int32_t eventMask = 0;
    int32_t placement = 0;
    Burst* burst = nullptr;
    Damage* damage = nullptr;
    Temperature* temperature = nullptr;
    int32_t modifier = -1;
    Effect* visual = nullptr;
    int32_t sound = -1;
    bool playOnce = true;
    float quakerStrength = 1.0f;
    float quakerLifetime = 3.0f;
    float quakerRadius = 100.0f;
    float quakerScaling = 0.0f;
};
