/*
 * Common machinery for modifiers that act on ships: loading, applying, running, ending, effects
 * and refusals. The state lives in the ship's array under the modifier's number, while the
 * Modifier object with its fields is shared between ships and levelled to a state when that state
 * activates. An apply helper readies a state through start; execute then leads it from TO_ACTIVATE
 * through activate to RUNNING and update. It ends through expire, which fires the death effects,
 * or through remove, which forces that expiry. Effects started for a state are kept in its records
 * by entry position, so they can be stopped later.
 */
#include "core/Modifier.h"

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "core/EffectDefinition.h"
#include "core/EffectDefinitionTable.h"
#include "core/FieldLines.h"
#include "core/FiredWeaponEffect.h"
#include "core/WeaponEffectParams.h"
#include "effects/ParticleBurst.h"
#include "core/AIRequest.h"
#include "world/AIScript.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "flow/EngineLuaFunctions.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "graphics/particles/CarriedParams.h"
#include "script/Type.h"
#include "core/GameState.h"
#include "core/ModifierState.h"
#include "core/NameText.h"
#include "foundation/TextCut.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const Modifier::BASE_CLASS = "Modifier";

namespace {

const char* const CAPTION = "Error loading modifier!";
const int EFFECT_DEFINITION_TYPE = 44;

// The format must take exactly one string. Text beyond 800 characters is cut off.
void report(const char* format, const char* path) {
    char text[800];
    std::snprintf(text, sizeof text, format, path ? path : "");
    ISystem::showMsgBox(text, CAPTION, MB_OK | MB_ICONERROR);
}

} // namespace

Modifier::Modifier() {
    weightFactor.init(Field::FLOAT, 0);
    lifetime.init(Field::FLOAT, 0);
    placeholder.init(Field::NONE, 0);
}

// Each call takes one branch only. A modifier that wants its first update in the activation tick
// has to make that call from activate, as standardActivation does.
void Modifier::execute(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    if (s->runState == ModifierState::TO_ACTIVATE)
        activate(ship, modifier);
    else if (s->runState == ModifierState::RUNNING)
        update(ship, modifier);
}

void Modifier::modifyDamage(WeaponEffectParams*, int, Handle, Handle, ModifierState*) {}

// The results are bits that loadDefinition joins, so "birth death" gives 3 and an unknown word
// adds nothing.
int Modifier::parseEvent(const char* word) {
    if (LineTokens::sameNoCase(word, "death"))
        return 2;
    if (LineTokens::sameNoCase(word, "birth"))
        return 1;
    return 0;
}

void Modifier::remove(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s || !ship->getEntity() || ship->getEntity()->getType() != EntityType::SHIP || !s->active)
        return;
    if (s->runState != ModifierState::IDLE) {
        // runs the class's expiry for states of origin 1
        s->elapsedTime = 2.0f * lifetime.real.value;
        update(ship, modifier);
    }
    // The mask spares the death effects, which the expiry above may just have fired. The finish
    // afterwards also covers states that update did not end, such as those of another origin.
    stopEffects(ALL_BUT_DEATH, s->runningEffects);
    s->finish();
}

// A bad category is reported and replaced, never a reason to fail. The remaining lines are read in
// a fixed order: weightFactor, lifetime, then the fields of the class itself.
bool Modifier::loadDefinition(File* file, LoadType mode) {
    const char* path = file ? file->getName() : "";
    const char* line = file ? file->getLine(false) : nullptr;
    LineTokens tokens(line, File::LINE_SIZE);
    if (line && LineTokens::sameNoCase(tokens.next(), "category")) {
        const char* value = tokens.next();
        category = value ? (int32_t)std::strtol(value, nullptr, 10) : 0;
    } else {
        report("Missing category for modifier: \"%s\"\nSetting category to: \"OTHER\"", path);
        category = OTHER;
    }
    // A category of 0 shares no bit with any mask, so accepts would turn the modifier away from
    // every ship.
    if (category == 0) {
        report("Category for modifier: \"%s\" is 0 (NONE)\nCategory cannon be \"NONE\"\nSetting category to: "
               "\"OTHER\"",
               path);
        category = OTHER;
    }
    weightFactor.load(file, "weightFactor", mode);
    lifetime.load(file, "lifetime", mode);
    int total = 0, definitionCount = 0;
    Field* fields = getFields(&total, &definitionCount);
    const char* const* names = getFieldNames();
    if (fields && names)
        loadFieldLines(file, fields, names, definitionCount);

    // The modifier's own effects are the definition "weapon/<file>_mdf".
    std::string element = "weapon/" + NameText::baseName(path) + "_mdf";
    Type* effects = Type::getType(EFFECT_DEFINITION_TYPE);
    int index = effects ? effects->elements.findIndex(element.c_str(), false) : -1;
    // The value is kept here, not the index; fireEffects and stopEffects look the definition up by
    // value, while getDefinition below takes the index.
    effectDefinition = index >= 0 ? effects->elements[index].value : -1;
    if (EffectDefinition* definition = EffectDefinitionTable::instance()->getDefinition(index)) {
        for (WeaponEffectParams& entry : definition->inUse()) {
            // Built anew from the text on each load, so bits from an earlier load do not linger.
            // Reading stops at a word that begins with a brace: "birth {" gives 1.
            entry.eventMask = 0;
            // A copy: the stored text is read again by other users of the definition.
            char text[WeaponEffectParams::EVENT_TEXT_SIZE];
            TextCut::copy(text, sizeof text, entry.eventText);
            LineTokens words(text, sizeof text);
            for (const char* w = words.next(); w && w[0] != '{'; w = words.next())
                entry.eventMask |= parseEvent(w);
        }
    }
    loaded(path);
    return true;
}

// The fields belong to the modifier, not to one ship, so this replaces whatever the last level
// left in them.
void Modifier::levelAndModify(float level) {
    weightFactor.levelAndModify(level);
    lifetime.levelAndModify(level);
    int total = 0, definitionCount = 0;
    if (Field* fields = getFields(&total, &definitionCount))
        levelFields(fields, definitionCount, level);
}

// ---- effects ----

namespace {

// The first tag of the body, bone by bone, whose name contains tagName, as
// an index of the entity's tag list; -1 for none.
int findTag(Entity* e, const char* tagName) {
    if (!tagName || std::strcmp(tagName, "none") == 0 || !e->getBody())
        return -1;
    Body* body = e->getBody();
    for (int b = 0; b < body->getNumBones(); ++b) {
        Bone* bone = body->getBone(b);
        for (int t = 0; bone && t < bone->getNumTags(); ++t) {
            Tag* tag = bone->getTag(t);
            // A part of the name is enough: "gun" finds "left_gun_1". The first match decides, and
            // if the entity has no link to that tag the answer is -1 without looking further.
            if (!tag || !std::strstr(tag->getDescription(), tagName))
                continue;
            for (int i = 0; i < e->getTagLinkCount(); ++i)
                if (e->getTagLink(i)->tag == tag)
                    return i;
            return -1;
        }
    }
    return -1;
}

Entity* entityOf(Handle h) {
    World* world = World::current();
    return world && !h.isDummy() ? world->getEntity(h) : nullptr;
}

} // namespace

// Starts the entries whose event mask shares a bit with mask. The carrying ship is the parent of
// the effects and the caster their owner; without the ship's entity nothing fires.
void Modifier::fireEffects(int mask, Handle target, ModifierState* state, const char* tagName,
                           Handle* other) {
    EffectDefinition* definition = EffectDefinitionTable::instance()->getDefinitionByValue(effectDefinition);
    if (effectDefinition == -1 || !definition || !state)
        return;
    Entity* parent = entityOf(target);
    if (!parent)
        return;
    CarriedParams context;
    context.level = state->level;
    context.word2 = state->casterParty;
    context.owner = state->caster;
    context.parent = target;
    // Without another entity the ship is its own target.
    context.target = other ? *other : target;
    parent->getPosition(context.parentPoint, 1);
    Entity* otherEntity = other ? entityOf(*other) : nullptr;
    // If the other entity is missing or cannot be found, its point falls back to the parent's and
    // the direction below becomes zero.
    if (otherEntity)
        otherEntity->getPosition(context.targetPoint, 1);
    else
        std::memcpy(context.targetPoint, context.parentPoint, sizeof context.targetPoint);
    parent->getVelocity(context.parentPointVelocity, 1);
    context.word14 = 0.0f;
    for (int k = 0; k < 3; ++k)
        context.inheritedDirection[k] = context.targetPoint[k] - context.parentPoint[k];
    context.parentTag = findTag(parent, tagName);
    context.targetTag = context.parentTag;
    for (int i = 0; i < definition->used(); ++i) {
        WeaponEffectParams& entry = definition->entries[i];
        if (!(entry.eventMask & mask))
            continue;
        // Record i belongs to entry i, as stopEffects relies on. Firing an entry again overwrites
        // its record.
        entry.fire(&context, &state->runningEffects.edit().entries[i]);
    }
}

// Returns the number of entries in use, not the number stopped, and 0 without a definition.
int Modifier::stopEffects(int mask, RunningEffects& running) {
    EffectDefinition* definition = EffectDefinitionTable::instance()->getDefinitionByValue(effectDefinition);
    if (effectDefinition == -1 || !definition)
        return 0;
    const int n = definition->used();
    // records never made were never fired: none is active
    if (!running.made())
        return n;
    for (int i = 0; i < n; ++i)
        running.edit().entries[i].stop(mask);
    return n;
}

// ---- the patterns ----

Ship* Modifier::shipOf(Handle h) {
    Entity* e = entityOf(h);
    return e && e->getType() == EntityType::SHIP ? Ship::of(e) : nullptr;
}

// Returns 0 and leaves the group as it came when there is no match, no entity or no group.
int Modifier::shipsNear(Group* out, Ship* ship, float radius, Filter* filter) {
    GameState* match = GameState::current();
    Entity* e = ship ? ship->getEntity() : nullptr;
    if (!match || !e || !out)
        return 0;
    float at[3];
    e->getPosition(at, 2);
    return match->shipsInRadius(out, at, radius, filter);
}

// Null for an index out of range as well as for a missing ship or array, so a failed lookup of -1
// can be passed straight in.
ModifierState* Modifier::stateOf(Ship* ship, int modifier) {
    if (!ship || !ship->modifierStates || modifier < 0 || modifier >= Attribute::MAX_MODIFIERS)
        return nullptr;
    return &ship->modifierStates[modifier];
}

int Modifier::now() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

// Without a framework the tick has no length, so the clocks of running states stand still.
float Modifier::tick() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

// One shared bit is enough. A mask of 3 refuses category 4, a mask of -1 takes any nonzero
// category, and the 0 that a gate passage sets takes none.
bool Modifier::accepts(const Ship* ship) const {
    return ship && (ship->modifierMarks.accepted & category) != 0;
}

Ship* Modifier::applicable(SpecificEntity* target, bool testDead) const {
    Entity* e = target ? target->getEntity() : nullptr;
    // The kind bit guards the cast; a target of another class gives null.
    Ship* ship = e && e->getType() == EntityType::SHIP
                     ? (target->kinds & Ship::KIND ? static_cast<Ship*>(target) : nullptr)
                     : nullptr;
    if (!ship || (testDead && ship->isDead) || !accepts(ship))
        return nullptr;
    return ship;
}

void Modifier::start(ModifierState& s, Handle caster, int casterParty, float level, int origin) {
    // The reset must come first or it would wipe what follows. The state only waits after this:
    // nothing runs until execute finds it TO_ACTIVATE.
    s.reset();
    s.applicationTick = now();
    s.active = true;
    s.origin = origin;
    s.level = level;
    s.runState = ModifierState::TO_ACTIVATE;
    s.caster = caster;
    s.casterParty = casterParty;
}

// A running state is left as it is, and null tells the caller that nothing was applied.
ModifierState* Modifier::applyNew(SpecificEntity* target, Handle caster, int casterParty, int modifier,
                                  float level, int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s || s->active)
        return nullptr;
    start(*s, caster, casterParty, level, origin);
    return s;
}

ModifierState* Modifier::applyRefresh(SpecificEntity* target, Handle caster, int casterParty, int modifier,
                                      float level, int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return nullptr;
    // Only the clock restarts. A state running at level 3 that is applied again at level 5 keeps
    // level 3 and its first caster.
    if (s->active)
        s->elapsedTime = 0.0f;
    else
        start(*s, caster, casterParty, level, origin);
    return s;
}

ModifierState* Modifier::applyRaise(SpecificEntity* target, Handle caster, int casterParty, int modifier,
                                    float level, int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return nullptr;
    if (!s->active) {
        start(*s, caster, casterParty, level, origin);
    } else if (s->origin == ModifierState::FROM_EFFECT) {
        // The higher level wins: 3 running and 5 applied gives 5, while 2 applied leaves 3. The
        // clock restarts and the caster changes either way.
        s->level = level > s->level ? level : s->level;
        s->elapsedTime = 0.0f;
        s->caster = caster;
        s->casterParty = casterParty;
    } else {
        // An active state of another origin does not give way to a new application.
        return nullptr;
    }
    return s;
}

// Returns true when the state now runs, which tells the caller that it may go on to update.
bool Modifier::activateSteps(Ship* ship, int modifier, bool birth) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return false;
    levelAndModify(s->level);
    // a state applied more than one tick ago waits for good
    if (s->applicationTick + 1 < now())
        return false;
    s->runState = ModifierState::RUNNING;
    if (birth && ship->getEntity())
        fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    return true;
}

void Modifier::standardActivation(Ship* ship, int modifier) {
    if (activateSteps(ship, modifier, true))
        update(ship, modifier);
}

void Modifier::end(Ship* ship, ModifierState& s) {
    // The death effects are fired from the finished state, with its level, caster and party, so
    // finish must not lose those. Birth effects stop last, and the mask leaves the new death
    // effects running.
    s.finish();
    if (ship->getEntity())
        fireEffects(DEATH, ship->getEntity()->getHandle(), &s, "none", nullptr);
    stopEffects(BIRTH, s.runningEffects);
}

// The clock runs for every origin, but only a state from an effect ends by it. With a lifetime of
// 1 and ticks of 0.25 the fourth call stands at exactly 1 and goes on; the fifth ends it. True
// means the state is finished and update should leave it.
bool Modifier::expire(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return false;
    s->elapsedTime += tick();
    if (s->origin != ModifierState::FROM_EFFECT || !(s->elapsedTime > lifetime.real.value))
        return false;
    end(ship, *s);
    return true;
}

// True once the state is a source. A state not from an effect becomes one by itself near the end
// of its lifetime; one from an effect has to be made one through makeSource.
bool Modifier::pulse(Ship*, ModifierState& s) {
    int32_t& source = s.extraWord(SOURCE_WORD);
    if (source == 1)
        return true;
    if (s.origin != ModifierState::FROM_EFFECT) {
        int32_t& timer = s.extraWord(PULSE_WORD);
        float t = ModifierState::getFloat(timer) + tick();
        ModifierState::setFloat(timer, t);
        // With a lifetime of 2 and ticks of 0.25 the timer passes 1.9 on the eighth call. That
        // call still returns false, and the ninth returns true.
        if (lifetime.real.value - 0.1f < t) {
            ModifierState::setFloat(timer, 0.0f);
            source = 1;
        }
    }
    return false;
}

// From here on the ship counts as its own caster, so effects fired later from this state belong to
// it and its party.
void Modifier::makeSource(Ship* ship, ModifierState& s) {
    s.extraWord(SOURCE_WORD) = 1;
    ModifierState::setFloat(s.extraWord(PULSE_WORD), 0.0f);
    Entity* e = ship->getEntity();
    s.casterParty = e ? e->getPlayer() : -1;
    s.caster = e ? e->getHandle() : Handle();
}

void Modifier::spread(Ship* ship, int modifier, float level, Group& ships, Entity* skip) {
    Entity* e = ship->getEntity();
    if (!e)
        return;
    const Handle self = e->getHandle();
    const int party = e->getPlayer();
    for (int i = 0; i < ships.getSize(); ++i) {
        Entity* other = ships.getEntity(i);
        // Only skip is left out; the ship itself is not excluded unless it is passed here or
        // absent from the group.
        if (!other || other == skip)
            continue;
        // The origin makes the passed-on states subject to expire, even if the state they come
        // from is not.
        apply(other->getSpecific(), self, party, modifier, level, ModifierState::FROM_EFFECT);
    }
}

void Modifier::addTo(int32_t& modification, float amount) {
    // The sum is cut toward zero each time, so fractions do not build up: adding 0.4 to 0 ten
    // times leaves 0, and 10 plus 2.7 gives 12.
    modification = int32_t(float(modification) + amount);
}

void Modifier::addBalance(Ship* ship, float amount) {
    addTo(ship->modifierMarks.balance, amount);
}

// Ends the state unless the entity type shares a bit with the mask. Only finish is called, so
// effects already running are not stopped here.
void Modifier::keepFor(ModifierState* states, int modifier, int entityType, int typeMask) {
    if (!states || modifier < 0 || modifier >= Attribute::MAX_MODIFIERS)
        return;
    ModifierState& s = states[modifier];
    if (s.active && !(entityType & typeMask))
        s.finish();
}

// A caller that wants only the verdict may pass a null reason; otherwise the buffer must hold
// REASON_SIZE characters. The text goes through "%s", so percent signs in it are not taken as
// formats.
int Modifier::refuse(char* reason, const char* textId, bool throughFormat) {
    if (reason && textId) {
        const char* text = GetGlobalText(textId);
        if (throughFormat)
            std::snprintf(reason, REASON_SIZE, "%s", text);
        else
            TextCut::copy(reason, REASON_SIZE, text);
    }
    return REFUSED;
}

// The order of the tests decides which text the player gets when several apply. Zero means no
// objection. A missing entity is refused without a text, and a null alreadyText skips the test for
// a running state.
int Modifier::commonRefusal(Handle target, int modifier, char* reason, const char* alreadyText,
                            bool testCategory, bool throughFormat) const {
    Entity* e = entityOf(target);
    if (!e)
        return REFUSED;
    Ship* ship = e->getType() == EntityType::SHIP ? Ship::of(e) : nullptr;
    if (!ship)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_SHIP", throughFormat);
    if (testCategory && !accepts(ship))
        return refuse(reason, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY", throughFormat);
    if (ship->isDead)
        return refuse(reason, "TXT_GAME_TARGET_IS_DEAD", throughFormat);
    ModifierState* s = stateOf(ship, modifier);
    if (alreadyText && s && s->active)
        return refuse(reason, alreadyText, throughFormat);
    return 0;
}

namespace {

void sendWords(Entity* from, const Handle& to, int type, const Message::Parameter* words) {
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    if (messenger && from)
        messenger->send(from->getHandle(), to, type, 1, words, -1);
}

} // namespace

// The -1 stands where sendDieFrom puts the weapon, since no weapon is involved.
void Modifier::sendDie(Entity* from, const Handle& to, int mode, int party) {
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setInt(mode);
    words[3].setInt(party);
    words[4].setInt(-1);
    sendWords(from, to, MSG_DIE, words);
}

void Modifier::sendDamage(Entity* from, const Handle& to, float amount, int party) {
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setFloat(amount);
    // Has the armour count, as the considerArmor word of a damage entry does.
    words[1].setInt(1);
    words[3].setInt(party);
    words[4].setInt(-1);
    sendWords(from, to, MSG_TAKE_DAMAGE, words);
}

void Modifier::sendHeal(Entity* from, const Handle& to, float amount) {
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setFloat(amount);
    sendWords(from, to, MSG_HEAL, words);
}

bool Modifier::exists(Handle h) {
    return entityOf(h) != nullptr;
}

// The result is meant as an array index, so an element at or past the capacity counts as not
// found: index 70 with a capacity of 64 gives -1.
int Modifier::quietIndex(int typeId, const char* name, int capacity) {
    Type* type = Type::getType(typeId);
    int i = type && name ? type->elements.findIndex(name, false) : -1;
    return i >= 0 && i < capacity ? i : -1;
}

int Modifier::knownIndex(int typeId, const char* name, int capacity) const {
    if (!name)
        return -1;
    // The capacity is part of the key, because the same name can be in range for one array and out
    // of range for a smaller one.
    for (const KnownIndex& k : known)
        if (k.typeId == typeId && k.capacity == capacity && std::strcmp(k.name, name) == 0)
            return k.index;
    const int i = quietIndex(typeId, name, capacity);
    // Failures are not remembered, so an element that appears later is still found. Names too long
    // for a slot are simply looked up each time.
    if (i < 0 || std::strlen(name) >= sizeof known[0].name)
        return i;
    // A typeId of -1 marks a free slot. Once all are taken, further names still resolve but are
    // not kept. Kept indices are never refreshed, so they rely on elements holding their
    // positions.
    for (KnownIndex& k : known)
        if (k.typeId == -1) {
            k.typeId = typeId;
            k.capacity = capacity;
            k.index = i;
            std::memcpy(k.name, name, std::strlen(name) + 1);
            break;
        }
    return i;
}

// The caster must still exist too, although only the target's properties are judged.
int Modifier::organicTarget(Handle target, Handle caster, bool testDead) const {
    Ship* ship = shipOf(target);
    if (!ship || !entityOf(caster) || !accepts(ship) || (testDead && ship->isDead) || !ship->isOrganic)
        return REFUSED;
    return 1;
}

Message* Modifier::firstDamage(Ship* ship) {
    Entity* e = ship ? ship->getEntity() : nullptr;
    return e ? nextDamage(e->getMessages()) : nullptr;
}

Message* Modifier::nextDamage(Message* m) {
    const int tickNo = now();
    // Relies on the list being in tick order: older messages are passed over and the first later
    // one ends the search. To go on after a hit, pass its next message, since the same one would
    // be found again.
    for (; m && m->tickNo <= tickNo; m = m->next)
        if (m->tickNo == tickNo && m->type == MSG_TAKE_DAMAGE)
            return m;
    return nullptr;
}

void Modifier::addPercent(Field& field, float amount) {
    if (field.kind == Field::INT)
        addTo(field.integer.modPercent, amount);
    else if (field.kind == Field::FLOAT)
        field.real.modPercent += amount;
    else if (field.kind == Field::RANGE) {
        field.range.modPercentMin += amount;
        field.range.modPercentMax += amount;
    }
}

// Takes handles instead of an entity, so the sender need not be found in the world, and leaves
// armour, weapon and delay to the caller.
void Modifier::sendDamageFrom(const Handle& from, const Handle& to, float amount, int armour, int party,
                              int weapon, int delay) {
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    if (!messenger)
        return;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setFloat(amount);
    words[1].setInt(armour);
    words[3].setInt(party);
    words[4].setInt(weapon);
    messenger->send(from, to, MSG_TAKE_DAMAGE, delay, words, -1);
}

void Modifier::sendDieFrom(const Handle& from, const Handle& to, int party, int weapon, int delay) {
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    if (!messenger)
        return;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[3].setInt(party);
    words[4].setInt(weapon);
    messenger->send(from, to, MSG_DIE, delay, words, -1);
}

void Modifier::sendOrder(Ship* ship, int templateOrder, std::initializer_list<int32_t> parameters) {
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    Entity* e = ship ? ship->getEntity() : nullptr;
    if (!messenger || !e)
        return;
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setInt(-1);
    words[1].setInt(templateOrder);
    int i = 2;
    // Parameters start at word 2, so {a, b} fills words 2 and 3; whatever does not fit in the
    // block is dropped.
    for (int32_t w : parameters)
        if (i < Message::NUM_PARAMETERS)
            words[i++].setInt(w);
    messenger->send(Handle(), e->getHandle(), MSG_ORDER, 1, words, -1);
}

bool Modifier::request(Ship* ship, const Handle& sender, int code) {
    Entity* e = ship ? ship->getEntity() : nullptr;
    AIScript* script = e ? e->getAIScript() : nullptr;
    if (!script)
        return false;
    // The request lives on the stack, so it is valid only during this call.
    AIRequest r(sender, code);
    return script->handleRequest(&r, nullptr);
}

// Unlike commonRefusal, this gives a text for a missing target too and never asks whether the
// modifier already runs.
int Modifier::basicRefusal(Handle target, int modifier, char* reason, bool testCategory,
                           bool testDead) const {
    if (!exists(target))
        return refuse(reason, "TXT_GAME_NO_TARGET");
    Ship* ship = shipOf(target);
    if (!ship)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_SHIP");
    if (testCategory && !accepts(ship))
        return refuse(reason, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY");
    if (testDead && ship->isDead)
        return refuse(reason, "TXT_GAME_TARGET_IS_DEAD");
    (void)modifier;
    return 0;
}

void Modifier::strip(Ship* ship, int modifier, std::initializer_list<const char*> spared) const {
    // Only the first four names are spared. A name that is not found gives -1, which matches no
    // index below.
    int keep[4] = {-1, -1, -1, -1};
    int k = 0;
    for (const char* name : spared)
        if (k < 4)
            keep[k++] = knownIndex(Attribute::MODIFIER_TYPE_ID, name, Attribute::MAX_MODIFIERS);
    for (int i = 0; i < Attribute::MAX_MODIFIERS; ++i) {
        ModifierState* s = stateOf(ship, i);
        // The calling modifier's own state and those from genes are kept.
        if (i == modifier || !s || !s->active || s->origin == ModifierState::FROM_GENES)
            continue;
        bool spare = false;
        for (int j = 0; j < k; ++j)
            spare = spare || keep[j] == i;
        if (Modifier* m = spare ? nullptr : Attribute::getModifier(i))
            m->remove(ship, i);
    }
}

// Leads into the live effect on the entity, so the pointer lasts no longer than that effect and
// should be fetched anew for each use.
Burst* Modifier::burstOf(Ship* ship, const FiredWeaponEffect& running) {
    Entity* e = ship ? ship->getEntity() : nullptr;
    if (!e || !running.active || running.visualId < 0)
        return nullptr;
    ParticleBurst* effect = ParticleBurst::of(e->getEffect(running.visualId));
    return effect ? &effect->burst : nullptr;
}

// Sets the current value along with the base, so the change shows without another levelling. Only
// a range uses second, and a whole-number field cuts 2.9 to 2.
void Modifier::setBase(Field& field, float first, float second) {
    if (field.kind == Field::RANGE) {
        field.range.min = field.range.valueMin = first;
        field.range.max = field.range.valueMax = second;
    } else if (field.kind == Field::FLOAT) {
        field.real.base = field.real.value = first;
    } else if (field.kind == Field::INT) {
        field.integer.base = field.integer.value = int32_t(first);
    }
}

float Modifier::baseOf(const Field& field, int which) {
    if (field.kind == Field::RANGE)
        return which == 0 ? field.range.min : field.range.max;
    if (field.kind == Field::FLOAT)
        return field.real.base;
    return field.kind == Field::INT ? float(field.integer.base) : 0.0f;
}

void Modifier::scaleBase(Field& field, float factor) {
    // Works from the base, so repeated calls add up: 10 scaled by 0.5 twice gives 2.5.
    setBase(field, baseOf(field, 0) * factor, baseOf(field, 1) * factor);
}

Player* Modifier::partyOf(const Handle& caster) {
    Entity* e = entityOf(caster);
    GameState* match = GameState::current();
    // The party is checked because it indexes the players' array directly.
    if (!e || !match || !validParty(e->getPlayer()))
        return nullptr;
    return &match->players[e->getPlayer()];
}

// Follows the rule of applyRaise for a state already found and also clears work1. An active state
// of another origin is left alone without any sign to the caller.
void Modifier::raiseOrStart(ModifierState* s, Handle caster, int casterParty, float level, int origin) {
    if (!s)
        return;
    if (!s->active) {
        start(*s, caster, casterParty, level, origin);
    } else if (s->origin == ModifierState::FROM_EFFECT) {
        s->level = level > s->level ? level : s->level;
        s->elapsedTime = 0.0f;
        s->work1 = 0;
        s->caster = caster;
        s->casterParty = casterParty;
    }
}

// Does not ask accepts, so a ship whose mask refuses this category still receives the modifier.
// Dead ships are left out.
void Modifier::applyCleansing(SpecificEntity* target, Handle caster, int casterParty, int modifier,
                              float level, int origin) {
    Entity* e = target ? target->getEntity() : nullptr;
    Ship* ship = e && e->getType() == EntityType::SHIP
                     ? (target->kinds & Ship::KIND ? static_cast<Ship*>(target) : nullptr)
                     : nullptr;
    if (ship && !ship->isDead)
        raiseOrStart(stateOf(ship, modifier), caster, casterParty, level, origin);
}

int Modifier::cleansingScore(Handle target, int modifier, char* reason) const {
    if (int refusal = basicRefusal(target, modifier, reason, false, true))
        return refusal;
    // An already running modifier scores 1 and a fresh one 5. basicRefusal has proved the ship but
    // not the index, so modifier must be in range here.
    return stateOf(shipOf(target), modifier)->active ? 1 : 5;
}

// The target is tested before the caster, so a missing target is the reason given when both are
// gone.
int Modifier::ownedRefusal(Handle target, Handle caster, int modifier, char* reason, bool testCategory,
                           bool testDead) const {
    if (!exists(target))
        return refuse(reason, "TXT_GAME_NO_TARGET");
    if (!exists(caster))
        return refuse(reason, "TXT_GAME_NO_OWNER");
    return basicRefusal(target, modifier, reason, testCategory, testDead);
}

// Expects a ship the caller has already found; there is no null test here.
int Modifier::hullRefusal(const Ship* ship, char* reason) {
    if (ship->category == Ship::MOTHERSHIP)
        return refuse(reason, "TXT_GAME_TARGET_IS_MOTHERSHIP");
    if (ship->category == Ship::STATION)
        return refuse(reason, "TXT_GAME_TARGET_IS_STATION");
    return 0;
}
