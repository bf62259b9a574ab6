/*
 * Keeps a weapon's parameters as one array of typed fields, addressed by position. The name table,
 * the kind table and the FieldIndex enumeration share a single order, which ties a line's name to
 * its storage and its type. The constructor gives each field its kind, load fills the fields from
 * a file, and levelAndModify and resetLevels hand the whole array to levelFields. value then reads
 * any field as a float, so that callers need not know its kind.
 */
#include "core/Weapon.h"

#include "core/FieldLines.h"

const char* const Weapon::fieldNames[NUM_FIELDS] = {"weaponType",
                                                    "targetType",
                                                    "category",
                                                    "carrierType",
                                                    "isItem",
                                                    "price",
                                                    "applicableToSelf",
                                                    "applicableToFriend",
                                                    "applicableToEnemy",
                                                    "fireAndForget",
                                                    "onSelfEffect",
                                                    "onFriendEffect",
                                                    "onEnemyEffect",
                                                    "minRange",
                                                    "maxRange",
                                                    "allowedFiringDeviation",
                                                    "allowedTargetDeviation",
                                                    "globalAOEradius",
                                                    "cooldown",
                                                    "heating",
                                                    "bloodCostType",
                                                    "bloodCost",
                                                    "effectOnHP",
                                                    "effectOnWeapons",
                                                    "effectOnBehavior",
                                                    "effectOnDamage"};

namespace {

// Position decides the pairing with fieldNames: index 5, price, is INT and index 13, minRange, is
// FLOAT. A field added in the middle must be added at the same place in both tables and in the
// enumeration. A list that is too short still compiles, with zeros in the places left over.
const int32_t KINDS[Weapon::NUM_FIELDS] = {
    Field::FLAGS,  Field::FLAGS,  Field::FLAGS,  Field::FLAGS, Field::YES_NO, Field::INT,   Field::YES_NO,
    Field::YES_NO, Field::YES_NO, Field::YES_NO, Field::INT,   Field::INT,    Field::INT,   Field::FLOAT,
    Field::FLOAT,  Field::FLOAT,  Field::FLOAT,  Field::FLOAT, Field::FLOAT,  Field::FLOAT, Field::FLAGS,
    Field::FLOAT,  Field::FLAGS,  Field::FLAGS,  Field::FLAGS, Field::FLAGS};

} // namespace

Weapon::Weapon() {
    for (int i = 0; i < NUM_FIELDS; ++i)
        fields[i].init(KINDS[i], 0);
}

bool Weapon::load(File* file, int mode) {
    // Only a definition starts over: valid stays false after it until resetLevels is called. State
    // mode leaves the four header members as they are.
    if (mode == DEFINITION_MODE) {
        valid = false;
        loaded = false;
        workTime = 0;
        workCount = 0;
    }
    loadFieldLines(file, fields, fieldNames, NUM_FIELDS);
    loaded = true;
    return true;
}

void Weapon::levelAndModify(float level) {
    levelFields(fields, NUM_FIELDS, level);
}

void Weapon::resetLevels() {
    // Level -1 goes through the same path as a real level, so all fields are recomputed before the
    // block is marked valid.
    levelAndModify(-1);
    valid = true;
}

float Weapon::value(int field) const {
    if (field < 0 || field >= NUM_FIELDS)
        return 0.0f;
    const Field& f = fields[field];
    // The kind selects which member of the field holds the number. A range answers with its upper
    // end, a yes/no field with 1 or 0, and a bit mask with its numeric value, so flags of 32 give
    // 32.0.
    switch (f.kind) {
    case Field::INT:
        return float(f.integer.value);
    case Field::FLOAT:
        return f.real.value;
    case Field::RANGE:
        return f.range.valueMax;
    case Field::YES_NO:
        return f.yesNo ? 1.0f : 0.0f;
    case Field::FLAGS:
        return float(f.flags);
    default:
        return 0.0f;
    }
}
