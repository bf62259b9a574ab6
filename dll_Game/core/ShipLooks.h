#pragma once

#include <cstdint>
#include <vector>

class Random;

// What a ship's body shows of the ship: the organ table that ties graphics
// objects to weapons, abilities, blood tanks and bay animations, each
// object's opening state, and the values the visual update computes.
namespace ShipLooks {

enum EntryKind { ANIMATION = 0, WEAPON = 1, ABILITY = 2, BLOOD_TANK = 3, SMOKE = 4 };
enum Code { NO_CODE = -1, OPEN = 0, HARVEST = 1, INVADE = 2, STORAGE = 4, GARAGE = 5 };
enum State { OPENING = 0, CLOSING = 1, CLOSED = 2, OPENED = 3 };

struct Entry {
    int32_t kind;
    char name[100];
    int32_t index;
    int32_t code;
};

struct Organ {
    enum { NAME_SIZE = 100, MAX_ENTRIES = 20 };
    char object[NAME_SIZE];
    Entry entries[MAX_ENTRIES];
    int32_t count;
    bool keepVisible;
    int32_t weaponCategory;
};

// The shared table, in the order its rows are made. weaponNames and their
// categories (0 short .. 4 physics) give the weapon rows.
const std::vector<Organ>& table();
void build(const std::vector<const char*>& weaponNames, const std::vector<int>& weaponCategories);
// The record for a graphics object's name, -1 when none.
int find(const char* objectName);

// One graphics object's animation state.
struct ObjectState {
    int32_t organ = -1;
    float speed = 0.0f; // the duration value of the running opening or closing
    int32_t startTick = 0;
    float value = 0.0f;
    float target = 1.0f;
    // The value the rules last acted on (the bay's effects, the tags), -1
    // none yet.
    float applied = -1.0f;
    int32_t state = CLOSED;
    // The value the presentation last showed, -1 none yet.
    float shown = -1.0f;
};

// The duration factor of a garage animation kind.
float durationFactor(int kind);
// Starts an opening (target above the value) or closing (below) at tick now.
void start(ObjectState& s, float target, float factor, int now);
// Moves an opening or closing object to tick now; true when the value moved.
bool advance(ObjectState& s, int now, float tickLength);

// The scale of a growing ship; 1 where the creation times give none.
float growthScale(int category, int lifeState, float growthTime, float creationDuration, float creationLimit);
// How full a blood tank looks with that much additional blood.
float bloodTankValue(float additionalBlood);
// The value of an organ from the sum of its entries.
float organValue(float sum, bool bloodTank);
// The flicker of smoke organs is for the eye only: it draws from a
// generator of its own, never from the rules' one.
Random& looksRandom();
// A smoke organ's share: a flicker of up to 0.2 over 0.8 of the ship's
// smoke value.
float smokeShare(float smokeValue);

} // namespace ShipLooks
