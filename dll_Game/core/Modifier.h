#pragma once

#include "foundation/Field.h"
#include "foundation/Handle.h"

#include <cstdint>
#include <initializer_list>

class Burst;
class Entity;
class File;
class Filter;
class Group;
class Message;
class Player;
class RunningEffects;
class Ship;
class FiredWeaponEffect;
class SpecificEntity;
class WeaponEffectParams;
struct ModifierState;

// The shared definition of one modifier (a ".mdf" file): its category, its
// levelled numbers and its effect definition, with the operations a ship's
// modifier state runs through. The classes are created by name under the
// base "Modifier" and fill the abstract operations.
//
// The definition is shared by every ship: each activate and update levels
// it with the state's level before reading a number.
class Modifier {
public:
    enum { OTHER = 4 };
    enum { REFUSED = -10000 };
    // A canApply reason buffer holds at least this many characters.
    enum { REASON_SIZE = 256 };
    // Event bits of the modifier's effect entries.
    enum { BIRTH = 1, DEATH = 2, EXTRA_EVENT = 4, ALL_BUT_DEATH = -3 };
    // Messages modifiers send, kept local.
    enum { MSG_DIE = 1, MSG_ORDER = 3, MSG_TAKE_DAMAGE = 6, MSG_HEAL = 7 };
    // Requests to a ship's behaviour script.
    enum {
        MSG_GIVE_ME_TAG = 35,
        MSG_RESURECT_SELF = 38,
        MSG_STUN = 39,
        MSG_REGAIN_CONTROL_OF_SELF = 40,
        MSG_BERSERK = 41,
        MSG_STOP_BERSERK = 42,
        MSG_RELOCATE = 44
    };
    // Template orders the modifiers send.
    enum { ORDER_STOP = 1, ORDER_CLONE = 25, ORDER_EXTRACT_GENE = 40, ORDER_OBEY = 46 };
    // Aura states: extra word 1 the source flag, extra word 2 the pulse timer.
    enum { SOURCE_WORD = 1, PULSE_WORD = 2 };
    static const char* const BASE_CLASS;

    Modifier();
    virtual ~Modifier() {}

    // The class's own field array (definition fields and a placeholder).
    virtual Field* getFields(int* total, int* definitionCount) = 0;
    // Definition field names, then "RUN_TIME_FIELDS" and "NUM_FIELDS".
    virtual const char* const* getFieldNames() = 0;
    virtual void execute(Ship* ship, int modifier);
    virtual void modifyDamage(WeaponEffectParams* entry, int modifier, Handle owner, Handle receiver,
                              ModifierState* state);
    virtual void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                       int origin) = 0;
    virtual void adapt(ModifierState* states, int modifier, int entityType) = 0;
    virtual void unused(int, int) {}
    // A score: REFUSED, or a value that is added up.
    virtual int canApply(Handle target, int modifier, Handle caster, char* reason) = 0;
    virtual void activate(Ship* ship, int modifier) = 0;
    virtual void update(Ship* ship, int modifier) = 0;
    // "birth" 1, "death" 2, anything else 0.
    virtual int parseEvent(const char* word);
    virtual void remove(Ship* ship, int modifier);
    // After the definition is read (path: the modifier file); the base does nothing.
    virtual void loaded(const char*) {}

    // Reads the definition part of a modifier file, after its header lines.
    bool loadDefinition(File* file, LoadType mode);
    // Levels weightFactor, lifetime and the class's definition fields.
    void levelAndModify(float level);
    // Fires the entries of the effect definition whose mask shares a bit
    // with mask, on target; other (null: none) is the context's target.
    void fireEffects(int mask, Handle target, ModifierState* state, const char* tagName, Handle* other);
    // Stops the running records of the definition's entries; answers their number.
    int stopEffects(int mask, RunningEffects& running);

    // The ships strictly within radius of the ship, filtered, in the match
    // state's order.
    static int shipsNear(Group* out, Ship* ship, float radius, Filter* filter);
    // The ship kind of a handle's entity, null for anything else.
    static Ship* shipOf(Handle h);

protected:
    // Whether the apply patterns may put the modifier on the target: a ship,
    // not dead (when testDead), accepting the category.
    Ship* applicable(SpecificEntity* target, bool testDead = true) const;
    // Resets the state and puts it on: application tick now, run state 1.
    static void start(ModifierState& s, Handle caster, int casterParty, float level, int origin);
    // The three apply patterns; each answers the state it put on or
    // refreshed, null when it did nothing.
    ModifierState* applyNew(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                            int origin);
    ModifierState* applyRefresh(SpecificEntity* target, Handle caster, int casterParty, int modifier,
                                float level, int origin);
    ModifierState* applyRaise(SpecificEntity* target, Handle caster, int casterParty, int modifier,
                              float level, int origin);
    // Starts an idle state; an active one of origin 1 gets the higher level,
    // elapsed time and the first working word 0 and the new caster.
    static void raiseOrStart(ModifierState* s, Handle caster, int casterParty, float level, int origin);
    // Placenta and Purify: raiseOrStart on a ship that is not dead, whatever
    // its categories; their score: no target, not a ship, dead, then 1
    // when carried, 5 when not.
    void applyCleansing(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                        int origin);
    int cleansingScore(Handle target, int modifier, char* reason) const;
    // Steps 1 to 3 (or 4 with the birth effects) of the standard
    // activation: false when the state waited too long and stays applied.
    bool activateSteps(Ship* ship, int modifier, bool birth);
    // The standard expiry; true when the state ended.
    bool expire(Ship* ship, int modifier);
    // Finishes the state, fires the death effects, stops the birth ones.
    void end(Ship* ship, ModifierState& s);
    // Steps 1 to 5 of the standard activation.
    void standardActivation(Ship* ship, int modifier);
    // The pulse pattern of auras; true when the state broadcasts.
    bool pulse(Ship* ship, ModifierState& s);
    // The ship spreads the aura: source flag 1, the ship as caster.
    void makeSource(Ship* ship, ModifierState& s);
    // Puts this modifier (origin 1, the state's level, the ship as caster)
    // on every ship of the group but skip.
    void spread(Ship* ship, int modifier, float level, Group& ships, Entity* skip);
    // Adds to a per-tick integer modification through a float.
    static void addTo(int32_t& modification, float amount);
    static void addBalance(Ship* ship, float amount);
    // The adapt rule: the state stays active only for the types in mask
    // (1 ships, 256 damage).
    static void keepFor(ModifierState* states, int modifier, int entityType, int typeMask);
    // Writes a global text into the reason buffer, within its size.
    static int refuse(char* reason, const char* textId, bool throughFormat = false);
    // The usual refusals in order (no target, not a ship, category, dead,
    // already active with alreadyText); 0 when none applies.
    int commonRefusal(Handle target, int modifier, char* reason, const char* alreadyText, bool testCategory,
                      bool throughFormat = false) const;
    bool accepts(const Ship* ship) const;
    static bool exists(Handle h);
    // The index of a name in a script enumeration (weapons, modifiers)
    // within capacity, -1 without a message when there is none.
    static int quietIndex(int typeId, const char* name, int capacity);
    // The same, found once for this definition: the enumerations it names
    // load with it, so an index found stays (a name not found is asked again).
    int knownIndex(int typeId, const char* name, int capacity) const;
    // Target and caster exist, the target is a ship accepting the category,
    // not dead (when testDead) and organic: 1, else REFUSED with no text.
    int organicTarget(Handle target, Handle caster, bool testDead) const;
    // The current tick's damage messages of the ship, handled or not.
    static Message* firstDamage(Ship* ship);
    static Message* nextDamage(Message* m);
    // The per-tick percent modification of a weapon block field.
    static void addPercent(Field& field, float amount);
    static ModifierState* stateOf(Ship* ship, int modifier);
    static int now();
    static float tick();
    // Local messages from the ship, delivered after one tick.
    static void sendDie(Entity* from, const Handle& to, int mode, int party);
    static void sendDamage(Entity* from, const Handle& to, float amount, int party);
    static void sendHeal(Entity* from, const Handle& to, float amount);
    // A local damage or death message with every word given.
    static void sendDamageFrom(const Handle& from, const Handle& to, float amount, int armour, int party,
                               int weapon, int delay);
    static void sendDieFrom(const Handle& from, const Handle& to, int party, int weapon, int delay);
    // A template order from the null handle, a tick later: -1, the order,
    // then its parameter words.
    static void sendOrder(Ship* ship, int templateOrder, std::initializer_list<int32_t> words = {});
    // Hands a request to the ship's behaviour script (none: nothing).
    static bool request(Ship* ship, const Handle& sender, int code);
    // "TXT_GAME_NO_TARGET", then the refusals of commonRefusal without the
    // already-active one; 0 when none applies.
    int basicRefusal(Handle target, int modifier, char* reason, bool testCategory, bool testDead) const;
    // "TXT_GAME_NO_TARGET", "TXT_GAME_NO_OWNER", then basicRefusal.
    int ownedRefusal(Handle target, Handle caster, int modifier, char* reason, bool testCategory,
                     bool testDead) const;
    // A ship the caster's party would take over: "TXT_GAME_TARGET_IS_MOTHERSHIP"
    // for a mothership, "TXT_GAME_TARGET_IS_STATION" for a station; 0 else.
    static int hullRefusal(const Ship* ship, char* reason);
    // Takes off every other active modifier of the ship whose origin is
    // not 2 and whose name is not among spared, in ascending number.
    void strip(Ship* ship, int modifier, std::initializer_list<const char*> spared) const;
    // The emitter of the particle effect a running record started on the ship.
    static Burst* burstOf(Ship* ship, const FiredWeaponEffect& running);
    // The base of an emitter's field (both bases of a range) and the value
    // it gives, set or scaled at once.
    static void setBase(Field& field, float first, float second);
    static void scaleBase(Field& field, float factor);
    static float baseOf(const Field& field, int which);
    // The match's record of the caster's party; null for a caster that is
    // gone or whose party lies outside 0 to 255.
    static Player* partyOf(const Handle& caster);
    // Whether a party index names one of the 256 parties.
    static bool validParty(int party) { return party >= 0 && party < 256; }

public:
    int32_t category = OTHER;
    Field weightFactor;
    Field lifetime;
    Field placeholder;
    int32_t effectDefinition = -1;

private:
    struct KnownIndex {
        int32_t typeId = -1;
        int32_t capacity = 0;
        int32_t index = -1;
        char name[32] = {};
    };
    mutable KnownIndex known[4];
};
