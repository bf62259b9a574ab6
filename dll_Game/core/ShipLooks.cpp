/*
 * Keeps a table that tells, for each named ship object, which weapons, abilities, animations or
 * blood level drive its look, and does the arithmetic for moving and scaling such objects. The
 * table is one shared list that build() empties and fills; find() and table() only read it, so
 * build() has to run first. Movement is split in two: start() sets a target and a pace in an
 * ObjectState, and advance() carries the value there over later calls. The remaining functions
 * turn blood, growth, smoke and organ sums into factors for display.
 */
#include "core/ShipLooks.h"

#include "foundation/Random.h"
#include "foundation/TextCut.h"
#include "foundation/math/Transcendental.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ShipLooks {

namespace {

std::vector<Organ>& rows() {
    static std::vector<Organ> t;
    return t;
}

// Finds the row of that name or appends an empty one, so each name has a single row. The reference
// points into the vector and may dangle once another new name is added; use it up before the next
// call.
Organ& record(const char* name) {
    for (Organ& o : rows())
        if (std::strcmp(o.object, name) == 0)
            return o;
    Organ o = {};
    TextCut::copy(o.object, sizeof o.object, name);
    // -1 marks a row that stands for no weapon category; build() puts the number in for the five
    // that do.
    o.weaponCategory = -1;
    rows().push_back(o);
    return rows().back();
}

void add(const char* object, int kind, const char* name, int index, bool keepVisible, int code) {
    Organ& o = record(object);
    // Set before the check for room, so the latest call for an object decides its visibility even
    // when its entry is dropped because the row is full.
    o.keepVisible = keepVisible;
    if (o.count >= Organ::MAX_ENTRIES)
        return;
    Entry& e = o.entries[o.count++];
    e.kind = kind;
    TextCut::copy(e.name, sizeof e.name, name);
    e.index = index;
    e.code = code;
}

// The position in this list is the category number that build() compares with, so the order must
// not change.
const char* const CATEGORY_ORGANS[] = {"short", "artillery", "disabler", "booster", "physics"};
const char* const PLAIN_ORGANS[] = {
    "duplicator_weapon_left",    "duplicator_weapon_right",   "source_weapon_left",
    "source_weapon_right",       "source_weapon_upper_left",  "source_weapon_upper_right",
    "source_weapon_middle",      "quadron_weapon_left_up",    "quadron_weapon_left_down",
    "quadron_weapon_left_left",  "quadron_weapon_left_right", "quadron_weapon_right_up",
    "quadron_weapon_right_down", "quadron_weapon_right_left", "quadron_weapon_right_right"};

} // namespace

const std::vector<Organ>& table() {
    return rows();
}

// The two lists run side by side, and the shorter one ends the walk. With categories 1, 0, 1 the
// "artillery" row gets weapons 0 and 2 and "short" gets weapon 1; index keeps the weapon's place
// in names. Positions got from find() earlier should be looked up again after a rebuild.
void build(const std::vector<const char*>& names, const std::vector<int>& categories) {
    rows().clear();
    for (int c = 0; c < 5; ++c) {
        Organ& o = record(CATEGORY_ORGANS[c]);
        o.weaponCategory = c;
        o.keepVisible = false;
        for (size_t w = 0; w < names.size() && w < categories.size(); ++w)
            if (categories[w] == c && o.count < Organ::MAX_ENTRIES) {
                Entry& e = o.entries[o.count++];
                e.kind = WEAPON;
                TextCut::copy(e.name, sizeof e.name, names[w]);
                e.index = (int32_t)w;
                e.code = NO_CODE;
            }
    }
    // These rows get no entries; they exist so that find() knows the names and keepVisible is set.
    for (const char* n : PLAIN_ORGANS)
        record(n).keepVisible = true;
    add("motor", ABILITY, "speed", 0, true, NO_CODE);
    add("engine", ABILITY, "speed", 0, true, NO_CODE);
    add("invasion", ABILITY, "invasion", 3, false, NO_CODE);
    add("harvest", ANIMATION, "harvest", -1, false, HARVEST);
    add("harvest", ANIMATION, "harvest", -1, false, HARVEST);
    add("invade", ANIMATION, "invade", -1, false, INVADE);
    for (const char* n : {"mehur", "blood_tank_meh", "provider_meh", "neutral_reservoir_belly"})
        add(n, BLOOD_TANK, "", -1, true, NO_CODE);
    for (const char* n : {"pipak", "cvet"})
        add(n, ANIMATION, "harvest", -1, true, HARVEST);
    add("invade_tube", ANIMATION, "invade", -1, false, INVADE);
    for (const char* n : {"mil_mothership", "def_mothership", "inq_mothership"})
        add(n, ANIMATION, "open", -1, true, OPEN);
    for (const char* n : {"def_laboratory_garage_left", "def_laboratory_garage_right"}) {
        add(n, ANIMATION, "garage", -1, true, GARAGE);
        add(n, ANIMATION, "open", -1, true, OPEN);
    }
    add("def_laboratory_garage_wing", ANIMATION, "garage", -1, true, GARAGE);
    for (const char* n : {"mil_laboratory", "def_laboratory"})
        add(n, ANIMATION, "storage", -1, true, STORAGE);
    add("inq_laboratory", ANIMATION, "inq_storage", -1, true, STORAGE);
}

// The result is a position in table(), or -1 for a null or unknown name. Names must match exactly,
// case included.
int find(const char* objectName) {
    if (!objectName)
        return -1;
    for (size_t i = 0; i < rows().size(); ++i)
        if (std::strcmp(rows()[i].object, objectName) == 0)
            return (int)i;
    return -1;
}

float durationFactor(int kind) {
    return kind == STORAGE ? 60.0f : kind == GARAGE ? 120.0f : 2.0f;
}

// speed is a divisor, so a larger one moves more slowly. From 0 to 1 with factor 2 it is 2, and at
// a tick length of 0.1 advance() adds 0.05 per tick, 20 ticks in all.
void start(ObjectState& s, float target, float factor, int now) {
    if (target > s.value) {
        s.state = OPENING;
        s.speed = factor * (target - s.value);
    } else if (target < s.value) {
        s.state = CLOSING;
        s.speed = factor * (s.value - target);
    } else {
        return;
    }
    s.target = target;
    s.startTick = now;
}

bool advance(ObjectState& s, int now, float tickLength) {
    if (s.state != OPENING && s.state != CLOSING)
        return false;
    const float before = s.value;
    const float step = s.speed > 0.0f ? (float)(now - s.startTick) * tickLength / s.speed : 1.0f;
    // The start moves along with each call, so the next step covers only the time since this one;
    // a second call in the same tick adds nothing.
    s.startTick = now;
    if (s.state == OPENING) {
        s.value += step;
        // Stops exactly on the target, so a long gap between calls cannot overshoot it.
        if (s.value >= s.target) {
            s.value = s.target;
            s.state = OPENED;
            s.speed = 0.0f;
        }
    } else {
        s.value -= step;
        if (s.value <= s.target) {
            s.value = s.target;
            s.state = CLOSED;
            s.speed = 0.0f;
        }
    }
    return s.value != before;
}

Random& looksRandom() {
    // One generator with a fixed seed serves all callers, so the numbers each gets depend on the
    // order of the calls.
    static Random random(0x5300e);
    return random;
}

float smokeShare(float smokeValue) {
    return looksRandom().genFloat(0.2f) + 0.8f * smokeValue;
}

float growthScale(int category, int lifeState, float growthTime, float duration, float limit) {
    // stations (2) and motherships (4) never grow; being created (1) and complete (8) show full size
    if (category == 2 || category == 4 || lifeState == 1 || lifeState == 8)
        return 1.0f;
    // a ship without production time has no creation times to divide by
    if (lifeState == 2)
        return duration > 0.0f ? 0.2f * growthTime / duration : 1.0f;
    // The two growth stages meet at 0.2. With a duration of 30 and a limit of 60, a growth time of
    // 15 in state 2 gives 0.1, and 45 in state 4 gives 0.2 + 0.8 * 15 / 30 = 0.6.
    if (lifeState == 4)
        return limit - duration > 0.0f ? 0.2f + 0.8f * (growthTime - duration) / (limit - duration) : 1.0f;
    return 1.0f;
}

float bloodTankValue(float additionalBlood) {
    // Rises quickly at first and then levels off towards 1: no blood gives 0, 300 gives one half.
    return MMath::atan(additionalBlood / 300.0f) / (float)(M_PI / 2.0);
}

float organValue(float sum, bool bloodTank) {
    // Only the top is limited. Sums other than blood are shared out over 7: 3.5 gives 0.5, and 7
    // or more gives 1.
    return std::min(bloodTank ? sum : sum / 7.0f, 1.0f);
}

} // namespace ShipLooks
