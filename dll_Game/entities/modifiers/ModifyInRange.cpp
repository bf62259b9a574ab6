/*
 * Spreads a second modifier from one ship to the ships around it, once, at activation. activate
 * collects the living ships in range that pass the toWhom filter, resolves modifierEnumIndex
 * through a fixed name table, and adds the resulting modifier to each of them. After that, update
 * only keeps the carrier's own state going until it expires. loaded checks the name earlier, when
 * a definition file is read, and reports a missing one with a message box.
 */
#include "entities/modifiers/ModifyInRange.h"

#include "core/MatchFilters.h"
#include "core/EntityFilters.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <set>
#include <string>
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* ModifyInRange::create(void*) {
    return static_cast<Modifier*>(new ModifyInRange);
}

// The field kinds, the names below and the F_ constants share one order; a new field has to go
// into the same place in all three.
ModifyInRange::ModifyInRange() : FieldedModifier({Field::FLOAT, Field::INT, Field::INT, Field::YES_NO}) {}

const char* const* ModifyInRange::getFieldNames() {
    static const char* const names[] = {"range",        "modifierEnumIndex", "toWhom",
                                        "modifyCaster", "RUN_TIME_FIELDS",   "NUM_FIELDS"};
    return names;
}

namespace {

// What modifierEnumIndex names; any other value gives "Embrace".
const char* const TABLE[] = {
    "ArmorAura", "BlueFog",        "Breeder",      "ChurchBellAura", "Cooldown",    "Embrace", "Exchange",
    "Fog",       "Forbidden",      "Hybernate",    "Intruder",       "MirrorImage", "Obey",    "Parasites",
    "Petrifier", "Placenta",       "Purify",       "Punisher",       "Reconstruct", "Return",  "Soften",
    "Speed",     "TemperatureMod", "Tranquilizer", "ArmorIncrease"};
const int TABLE_SIZE = int(sizeof TABLE / sizeof TABLE[0]);

// With 25 entries, 0 to 24 pick a name, while -1 and 25 both fall back.
const char* tableName(int index) {
    return index >= 0 && index < TABLE_SIZE ? TABLE[index] : "Embrace";
}

} // namespace

// Two things must hold: the name has an index, and a definition stands behind that index. loaded
// tests only the first, so a name that passes there can still give -1 here.
int ModifyInRange::resolve() const {
    int index = knownIndex(Attribute::MODIFIER_TYPE_ID, tableName(fields[F_MODIFIERENUMINDEX].integer.base),
                           Attribute::MAX_MODIFIERS);
    return index >= 0 && Attribute::getModifier(index) ? index : -1;
}

void ModifyInRange::loaded(const char* path) {
    // The other definitions may not be read yet, but their names are.
    const char* name = tableName(fields[F_MODIFIERENUMINDEX].integer.base);
    // the table checks a file before it reads it: one box per file
    static std::set<std::string> reported;
    // The insert runs only when the name is missing, so a good file never enters the set. A null
    // path is recorded as the empty string, and so gets one box too.
    if (knownIndex(Attribute::MODIFIER_TYPE_ID, name, Attribute::MAX_MODIFIERS) >= 0 ||
        !reported.insert(path ? path : "").second)
        return;
    char text[600];
    std::snprintf(text, sizeof text,
                  "Modifier \"%s\" puts on \"%s\", which does not exist: it puts nothing on",
                  path ? path : "", name);
    ISystem::showMsgBox(text, "Error loading modifier!", MB_OK | MB_ICONERROR);
}

void ModifyInRange::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                          int origin) {
    applyNew(target, caster, casterParty, modifier, level, origin);
}

void ModifyInRange::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int ModifyInRange::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = commonRefusal(target, modifier, reason, "TXT_GAME_TARGET_ALREADY_HAS_MODIFYINRNG", true);
    return refusal ? refusal : 1;
}

void ModifyInRange::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    ModifierState* s = stateOf(ship, modifier);
    Entity* e = ship->getEntity();
    const int party = e->getPlayer();
    // The sides are judged from the carrier's present party, not from the casterParty kept in the
    // state.
    FriendlyFilter friendly(party);
    HostileFilter hostile(party);
    VisibleToPartyFilter visible(party);
    DeadFilter alive;
    alive.negate();
    const int toWhom = integer(F_TOWHOM);
    // 0 picks friends, 1 picks enemies, and any other number takes whatever the party can see.
    Filter* side = toWhom == 0   ? static_cast<Filter*>(&friendly)
                   : toWhom == 1 ? static_cast<Filter*>(&hostile)
                                 : static_cast<Filter*>(&visible);
    AllOfFilter filter(side, &alive);
    // The group is a member of the modifier, not of the ship's state, so ships left from an
    // earlier activation must go before it is refilled.
    group.clear();
    shipsNear(&group, ship, real(F_RANGE), &filter);
    resolved = resolve();
    // a name without a definition puts nothing on
    if (resolved >= 0) {
        const bool caster = yes(F_MODIFYCASTER);
        for (int i = 0; i < group.getSize(); ++i) {
            Entity* other = group.getEntity(i);
            // The carrier can turn up in its own range; it gets the modifier only if modifyCaster
            // says yes.
            if (!other || (other == e && !caster))
                continue;
            // The carrier stands as caster, and its level is passed on unchanged.
            Attribute::addModifier(other->getSpecific(), e->getHandle(), party, resolved, s->level,
                                   ModifierState::FROM_EFFECT);
        }
    }
    update(ship, modifier);
}

void ModifyInRange::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    expire(ship, modifier);
}

void ModifyInRange::remove(Ship* ship, int modifier) {
    group.clear();
    Modifier::remove(ship, modifier);
}
