/*
 * Computes the amount of a damage or temperature entry from a set of typed fields that can be
 * loaded from a file and scaled by level. The constructors give each field its kind, load fills
 * the fields by name, levelAndModify adjusts the definition fields, and compute reads the result.
 * Both classes share one formula, and only damage also reports whether armor counts.
 */
#include "core/Damage.h"
// Damage and temperature entries share their numbers and formula.
#include "core/Temperature.h"

#include "core/FieldLines.h"
#include "world/Entity.h"
#include "world/World.h"

// Names and kinds are matched by position, so a field added or moved here needs the same change in
// DAMAGE_KINDS and in the field numbering.
const char* const Damage::fieldNames[NUM_FIELDS] = {
    "toWhom", "parentAgeEffect", "targetDistanceEffect", "considerArmor", "amount", "RUN_TIME_FIELDS"};
const char* const Temperature::fieldNames[NUM_FIELDS] = {"toWhom", "parentAgeEffect", "targetDistanceEffect",
                                                         "amount", "RUN_TIME_FIELDS"};

namespace {

const int32_t DAMAGE_KINDS[Damage::NUM_FIELDS] = {Field::FLAGS,  Field::FLOAT, Field::FLOAT,
                                                  Field::YES_NO, Field::FLOAT, Field::NONE};
const int32_t TEMPERATURE_KINDS[Temperature::NUM_FIELDS] = {Field::FLAGS, Field::FLOAT, Field::FLOAT,
                                                            Field::FLOAT, Field::NONE};

void initKinds(Field* fields, const int32_t* kinds, int count) {
    for (int i = 0; i < count; ++i)
        fields[i].init(kinds[i], 0);
}

// The distance of two entities, 0 when either is not in the world.
float distanceBetween(Handle first, Handle second) {
    World* world = World::current();
    if (!world)
        return 0;
    Entity* a = world->getEntity(first);
    Entity* b = world->getEntity(second);
    return a && b ? a->distanceTo(b) : 0.0f;
}

// The distance effect is a percentage of the distance, while the age effect applies per unit of
// age. Distance 200 with effect 50, age 3 with effect 2 and amount 10 give 100 + 6 + 10 = 116.
float formula(Handle first, Handle second, float age, const Field& distanceEffect, const Field& ageEffect,
              const Field& amount) {
    return distanceBetween(first, second) * distanceEffect.real.value * 0.01f + age * ageEffect.real.value +
           amount.real.value;
}

} // namespace

Damage::Damage() {
    initKinds(fields, DAMAGE_KINDS, NUM_FIELDS);
}

bool Damage::load(File* file, int mode) {
    // Mode 1 reads only the definition fields; any other mode reads the full set.
    loadFieldLines(file, fields, fieldNames, mode == 1 ? NUM_DEFINITION_FIELDS : NUM_FIELDS);
    return true;
}

void Damage::levelAndModify(float level) {
    levelFields(fields, NUM_DEFINITION_FIELDS, level);
}

// Either output may be null when the caller does not need it. Entities that cannot be found count
// as distance 0, so the age and base amount still apply.
void Damage::compute(Handle first, Handle second, float age, float* amount, bool* considerArmor) {
    if (amount)
        *amount = formula(first, second, age, fields[TARGET_DISTANCE_EFFECT], fields[PARENT_AGE_EFFECT],
                          fields[AMOUNT]);
    if (considerArmor)
        *considerArmor = fields[CONSIDER_ARMOR].yesNo;
}

Temperature::Temperature() {
    initKinds(fields, TEMPERATURE_KINDS, NUM_FIELDS);
}

bool Temperature::load(File* file, int mode) {
    loadFieldLines(file, fields, fieldNames, mode == 1 ? NUM_DEFINITION_FIELDS : NUM_FIELDS);
    return true;
}

void Temperature::levelAndModify(float level) {
    levelFields(fields, NUM_DEFINITION_FIELDS, level);
}

void Temperature::compute(Handle first, Handle second, float age, float* amount) {
    if (amount)
        *amount = formula(first, second, age, fields[TARGET_DISTANCE_EFFECT], fields[PARENT_AGE_EFFECT],
                          fields[AMOUNT]);
}
