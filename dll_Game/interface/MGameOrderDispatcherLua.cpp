/*
 * Binds the GUI's Lua scripts to the game. A bound function reads its arguments from the Lua
 * stack, often turns a control id into a control, takes the ship, gene or weapon from that
 * control's tags and keys, and hands the work to the dispatcher, the collector, the camera, the
 * messenger or Trading. Answers go back as a number, a boolean or a table built in an EventData,
 * and the C return value is the count of results. The functions keep almost no state here; what
 * must last between calls lives in those singletons or on the controls. RegisterLuaFunctions
 * publishes the two tables at the end, and scripts can call nothing here before it has run.
 */
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "lua/LuaArgs.h"
#include "lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "core/EffectDefinition.h"
#include "core/EffectDefinitionTable.h"
#include "entities/EffectEntity.h"
#include "core/MorphTable.h"
#include "entities/Morpher.h"
#include "core/Weapon.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/Random.h"
#include "foundation/math/Quaternion.h"
#include "script/Type.h"
#include "interface/GameFrameInput.h"
#include "interface/MCameraManager.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Party.h"
#include "core/Player.h"
#include "core/WorldDef.h"
#include "interface/Trading.h"
#include "foundation/MSmartPtr.h"
#include "core/Attribute.h"
#include "core/Gene.h"
#include "script/Action.h"
#include "script/Sequence.h"
#include "core/DefiniteOrder.h"
#include "core/EntityFilters.h"
#include "core/Order.h"
#include "core/OrderPanel.h"
#include "core/Ship.h"
#include "world/EntityType.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <vector>

namespace MsGUI {

namespace {

using luaargs::raise;
using luaargs::toInt;

enum { EVENT_SPEECH_SKIPPED = 11, EVENT_PLAYER_INTERACTED = 13, EVENT_SKIP = 56 };
enum { DIPLOMACY_POSITIVE_ANSWER = 4, DIPLOMACY_NEGATIVE_ANSWER = 5 };
// A control with this primary key skips the overheating test in mActivateFireSpecialOrder, yet the
// number is still handed to the dispatcher as the weapon.
constexpr int INVASION_WEAPON = 1000;

MGameOrderDispatcher* dispatcher() {
    return MGameOrderDispatcher::Instance();
}

MGuiInfoCollector* collector() {
    return MGuiInfoCollector::Instance();
}

Framework* framework() {
    return Framework::framework;
}

GameState* gameState() {
    return GameState::current();
}

int args(lua_State* L) {
    return lua_gettop(L);
}

// Null when there is no GUI or when no control has the id in that argument. Scripts can hold the
// id of a control that is gone, so callers test the result before using it.
MBaseControl* controlAt(lua_State* L, int index) {
    MGUIInterface* gui = MGUIInterface::Instance();
    return gui ? gui->GetControl(toInt(L, index)) : nullptr;
}

// GetTag is overloaded on the type of its output argument, so the local's type decides whether the
// handle tag or, as in intTag, the integer tag is read.
Handle handleTag(const MBaseControl* c) {
    Handle h;
    c->GetTag(h);
    return h;
}

int intTag(const MBaseControl* c) {
    int v = 0;
    c->GetTag(v);
    return v;
}

// getEntity is given a copy, so the caller's const handle stays as it was whatever the lookup does
// to its argument.
Entity* resolve(const Handle& h) {
    World* world = World::current();
    Handle copy = h;
    return world ? world->getEntity(copy) : nullptr;
}

// Null in two cases that callers treat alike: the entity no longer exists, or it is there but is
// not a ship.
Ship* shipOf(const Handle& h) {
    Entity* e = resolve(h);
    return e ? Ship::of(e) : nullptr;
}

// Generates the event with the network flag: every machine's trigger
// scripts wait for this player's answer.
template <size_t N> void answer(int event, const int32_t (&record)[N], bool onlyWithListeners) {
    Framework* fw = framework();
    Messenger* m = fw ? fw->messenger : nullptr;
    // With onlyWithListeners set, an event that nobody waits for is dropped before it is
    // generated. The diplomacy answers pass false and go out regardless.
    if (!m || (onlyWithListeners && !m->hasListeners(event)))
        return;
    m->generateEvent(event, record, true);
}

// Callers return 1 straight after this, so it has to leave exactly one value, the finished table,
// on top of the Lua stack.
void pushTable(lua_State* L, const EventData& data) {
    LuaScript script(L);
    LuaScript::Object table = script.NewTable();
    data.FillTable(table);
}

// ---- order panel ----

int mSetOrderState(lua_State* L) {
    // A wrong argument count is quietly ignored here, while functions such as mCameraPan raise a
    // script error for it.
    if (args(L) != 1)
        return 0;
    const int button = toInt(L, 1);
    Group* selection = collector()->GetPlayerSelection(0);
    // The group is the collector's own, passed by reference, so ships that are dead or not the
    // player's are dropped from the stored selection too. If none remain, no order state is set.
    if (!KeepOwnLiveShips(*selection))
        return 0;
    // Stays -1 for buttons outside the cases below; the dispatcher then has only the button number
    // to go by.
    int state = -1;
    switch (button) {
    case ATTACK_ORDER_BUTTON:
        state = MOS_ATTACK;
        break;
    case MOVE_ORDER_BUTTON:
        state = MOS_MOVE;
        break;
    // Both buttons lead to the same state. The button number handed to SetOrderState below still
    // tells them apart.
    case CONSUME_ORDER_BUTTON:
    case HARVEST_ORDER_BUTTON:
        state = MOS_HARVEST;
        break;
    case GUARD_ORDER_BUTTON:
        state = MOS_GUARD;
        break;
    default:
        // The shift key is read at the moment of the click, and before SetOrderState, so the
        // stacking flag is already in place should that call act on the button at once.
        dispatcher()->SetStackOrder(shiftKeyHeld() ? 1 : 0);
        break;
    }
    dispatcher()->SetOrderState(state, button);
    return 0;
}

// Tells whether one more shot would push the heat past 99. With heat 60, a weapon that adds 39
// gives 99 and may fire, one that adds 40 gives 100 and may not. A ship with no heat at all may
// fire whatever the weapon adds. The range test also keeps the index inside weaponBlocks.
bool overheated(Ship& ship, int weapon) {
    if (weapon < 0 || weapon >= Attribute::MAX_WEAPONS || ship.heat == 0.0f)
        return false;
    return ship.weaponBlocks[weapon].value(Weapon::HEATING) + ship.heat > 99.0f;
}

int mActivateFireSpecialOrder(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mActivateFireSpecialOrder: invalid argument count; expected: controlID");
    MBaseControl* c = controlAt(L, 1);
    if (!c)
        return 0;
    // The control carries the whole order: its handle tag is the firing ship, its primary key the
    // weapon and a nonzero third key says that a target must be picked. Whoever builds these
    // buttons has to fill all three.
    const Handle ship = handleTag(c);
    const int weapon = c->GetPrimaryKey();
    const bool needsTarget = c->GetThirdKey() != 0;
    Ship* s = shipOf(ship);
    // A handle that resolves to no ship skips the heat test, and the order still goes on with the
    // bare handle.
    if (s && weapon != INVASION_WEAPON && overheated(*s, weapon)) {
        if (GameState* gs = gameState())
            gs->announce(gGlobalMessages[GM_SHIP_OVERHEATED], nullptr, -1);
        return 0;
    }
    // With a target still to come, the dispatcher is only put into the firing state and told which
    // ship and weapon are meant. Without one the order is dispatched at once for a group of that
    // single ship.
    if (needsTarget) {
        dispatcher()->SetOrderState(MOS_FIRE_SPECIAL, 0);
        dispatcher()->SetOrderOwner(ship, weapon);
    } else {
        Group owner(ship);
        dispatcher()->DispatchOrderFIRE_SPECIAL_NO_TARGET(&owner, weapon);
    }
    return 0;
}

// Arguments are the ability's weapon name, then optionally a target flag and a button number.
// However many ships are selected, only the first member of the selection gets the order.
int mActivateBuiltInAbilityOrder(lua_State* L) {
    Group* selection = collector()->GetPlayerSelection(0);
    if (selection->isEmpty())
        return 0;
    const char* name = luaargs::toText(L, 1);
    const int weapon = name ? Attribute::getWeaponIndex(name) : -1;
    // A name of no weapon would hand weapon -1 on.
    if (weapon < 0)
        return 0;
    const Handle ship = selection->getMember(0);
    if (args(L) >= 2 && !lua_isnil(L, 2)) {
        // The target variant needs the button number from the third argument; if it is not a
        // number, nothing is armed and the previous order state stays.
        if (!lua_isnumber(L, 3))
            return 0;
        dispatcher()->SetOrderState(MOS_BUILTIN_ABILITY, toInt(L, 3));
        dispatcher()->SetOrderOwner(ship, weapon);
        return 0;
    }
    Group owner(ship);
    dispatcher()->DispatchOrderBUILT_IN_ABILITY_NO_TARGET(&owner, weapon);
    return 0;
}

// Acts as a shortcut for the ability buttons: with exactly one ship selected it runs the event of
// the first button that is both visible and enabled. The break keeps one call from setting off
// several abilities.
int mActivateBuiltIn(lua_State*) {
    if (collector()->GetPlayerSelection(0)->getSize() != 1)
        return 0;
    for (int index = MIL_AB_1_BUTTON; index <= MIL_AB_3_BUTTON; ++index) {
        MBaseControl* c = collector()->GetInfoControl(index);
        if (c && c->GetVisible() && c->GetEnable()) {
            c->ExecuteEvent(CONTROL_EVENTS(3));
            break;
        }
    }
    return 0;
}

// ---- production menu ----

// A produced ship's description: its definition text, then its cost,
// maintenance and production time; "\n" stands as the two characters.
std::string productDescription(const Ship& unit) {
    std::string out;
    for (int i = 0; i < unit.description.getNumLines(); ++i)
        if (const char* line = unit.description.getLine(i))
            out += line;
    char figures[160];
    // Stone technology is listed at a cost of 0 whatever the base value is. Cost and maintenance
    // are cut to whole numbers while the time is rounded, so 12.6 reads as 12 in the first two and
    // as 13 seconds in the last. snprintf cuts text that would not fit the buffer.
    std::snprintf(figures, sizeof figures, "\\nCost: %d blood\\n      %d maintenance\\n      %.0f seconds\\n",
                  unit.technology == Ship::STONE ? 0 : int(unit.baseValue), int(unit.maintenance),
                  double(unit.productionTime));
    return out + figures;
}

// Index into a ship's orderPanels, so a ship needs at least two panels to have a production menu.
constexpr int PRODUCTION_PANEL = 1;

int mGetProductionMenuList(lua_State* L) {
    Handle h;
    if (!collector()->GetProduceMenu(h))
        return 0;
    Ship* ship = shipOf(h);
    if (!ship || ship->numOrderPanels <= PRODUCTION_PANEL)
        return 0;
    World* world = World::current();
    const OrderPanel& panel = ship->orderPanels[PRODUCTION_PANEL];
    EventData list;
    // Made a table up front so that a panel whose buttons are all skipped still gives the script
    // an empty table. Without a menu ship the function returns no value at all.
    list.asTable();
    int n = 0;
    // The second bound keeps the loop inside the array even if buttonCount is larger than the
    // panel can hold.
    for (int i = 0; i < panel.buttonCount && i < OrderPanel::MAX_BUTTONS; ++i) {
        const OrderButton& button = panel.buttons[i];
        const DefiniteOrder* order = Order::getDefiniteOrder(button.definiteOrder);
        if (!order || LineTokens::sameNoCase(order->name, "back") || !button.shown)
            continue;
        // n grows only for accepted buttons, so the Lua list runs from 1 without gaps: if buttons
        // 0 and 2 pass the test and 1 does not, they become entries 1 and 2.
        EventData& entry = list[++n];
        entry["ICONNAME"] = order->name;
        entry["ENABLE"] = button.enabled ? 1 : 0;
        // Only direct unit creation works without a target. This is the same choice that the
        // second argument of mSendProduceOrder makes.
        entry["NEEDTARGET"] = order->templateOrder == MGameOrderDispatcher::ORDER_CREATE_UNIT ? 0 : 1;
        // The text is looked for anywhere in the order name, and what follows it is the unit:
        // "produce_x" gives UNIT "x". An order without it stays in the list, but with the first
        // three fields only.
        const char* produce = std::strstr(order->name, "produce_");
        if (!produce)
            continue;
        const char* unitName = produce + std::strlen("produce_");
        entry["UNIT"] = unitName;
        // A unit name without a ship prototype, or a missing world, leaves IMAGE and DESCRIPTION
        // out, so scripts must expect nil for both.
        Entity* proto = world ? world->getPrototype(unitName, false) : nullptr;
        if (const Ship* unit = proto ? Ship::of(proto) : nullptr) {
            // The icon of the ship's definition by its texture index (-1 none).
            entry["IMAGE"] = unit->icons.main.getIndex();
            entry["DESCRIPTION"] = productDescription(*unit).c_str();
        }
    }
    pushTable(L, list);
    return 1;
}

// Clears the producing ship in the collector. mGetProductionMenuList and mSendProduceOrder both
// ask for it first and do nothing when there is none.
int mCloseProductionMenu(lua_State*) {
    collector()->SetProduceMenu(0, Handle::dummy());
    return 0;
}

int mSendProduceOrder(lua_State* L) {
    const char* unit = luaargs::toText(L, 1);
    Handle ship;
    if (!unit || lua_isnil(L, 1) || !collector()->GetProduceMenu(ship))
        return 0;
    // A missing argument, nil and 0 all mean that no target is needed. toInt comes last so that it
    // is never asked to convert a missing value.
    if (!lua_isnil(L, 2) && !lua_isnone(L, 2) && toInt(L, 2) != 0) {
        // The owner is stored with a unit name here, where the weapon orders store a weapon number
        // beside the ship.
        dispatcher()->SetOrderOwner(ship, std::string(unit));
        dispatcher()->SetOrderState(MOS_PRODUCE_FROM_TARGET, 0);
        return 0;
    }
    Group owner(ship);
    // Without a target the order goes out at once, for a group holding only the ship whose
    // production menu is open.
    dispatcher()->DispatchOrderCREATE_UNIT(&owner, unit);
    return 0;
}

// ---- camera ----

int mCameraPan(lua_State* L) {
    if (args(L) != 2)
        raise(L, "mCameraPan: invalid argument count; expected: dirX , dirY");
    // Both directions pass through an int, so a fraction such as 0.5 cannot reach the camera.
    MCameraManager::Instance()->QueuePan(float(toInt(L, 1)), float(toInt(L, 2)), 1.0f);
    return 0;
}

int mFocusOnProjectile(lua_State* L) {
    if (args(L) != 1)
        raise(L, "L_FocusOnProjectile: invalid argument count; expected: cntID");
    MBaseControl* c = controlAt(L, 1);
    if (!c)
        return 0;
    const Handle h = handleTag(c);
    // A tag can outlive its projectile, so the focus is queued only while the entity still exists;
    // otherwise the camera is left alone.
    if (resolve(h))
        MCameraManager::Instance()->QueueFocus(Group(h));
    return 0;
}

// ---- skipping and diplomacy answers ----

int mOrderSkip(lua_State* L) {
    const int32_t on[1] = {1};
    answer(EVENT_SKIP, on, true);
    // The result does not depend on whether the event was sent: it is true when a game is in play
    // and the player does not have control of the camera. mOrderSkipSequence sends the same event
    // without reporting anything.
    luaargs::pushBool(L, gameInPlay() && !MCameraManager::Instance()->IsCameraControlEnabled());
    return 1;
}

int mOrderSkipSequence(lua_State*) {
    const int32_t on[1] = {1};
    answer(EVENT_SKIP, on, true);
    return 0;
}

int mOrderDiplomacySkipTitle(lua_State*) {
    // C++ has no arrays of length zero, so the record holds a single 0.
    const int32_t none[1] = {0};
    answer(EVENT_SPEECH_SKIPPED, none, true);
    return 0;
}

// The record is the local player's id followed by the answer, in that order, since listeners read
// it by position. It is generated even when hasListeners would report none.
int diplomacyAnswer(int interaction) {
    const int32_t record[2] = {collector()->GetActivePlayerID(), interaction};
    answer(EVENT_PLAYER_INTERACTED, record, false);
    return 0;
}

int mOrderDiplomacyYES(lua_State*) {
    return diplomacyAnswer(DIPLOMACY_POSITIVE_ANSWER);
}

int mOrderDiplomacyNO(lua_State*) {
    return diplomacyAnswer(DIPLOMACY_NEGATIVE_ANSWER);
}

// ---- debugging: they change the world from a frame, so never in a
// network game, where no other machine would do the same ----

// The action of that id in the trigger scripts, script by script; the
// iterator is closed after the search.
Action* findAction(int id) {
    World* world = World::current();
    if (!world)
        return nullptr;
    // The iterator is given this filter's address, so the filter has to live until closeIterator
    // below.
    EntityTypeFilter scripts(EntityType::SEQUENCE);
    const int it = world->openIterator(&scripts);
    Action* found = nullptr;
    while (Entity* e = world->nextEntity(it)) {
        Sequence* sequence = e->getSpecific() ? static_cast<Sequence*>(e->getSpecific()) : nullptr;
        // The assignment replaces found on every round, so the break is what keeps a hit from
        // being overwritten with the null of the next sequence.
        if (sequence && (found = sequence->findAction(id)) != nullptr)
            break;
    }
    world->closeIterator(it);
    return found;
}

// Fills one level of a status table. COMMENT and NAME both carry the action's label, while CODE
// carries its text.
void describe(EventData& table, const Action& action) {
    table["ID"] = int(action.id);
    table["ACTIVE"] = action.active ? 1 : 0;
    table["COMMENT"] = action.label.c_str();
    table["CODE"] = action.text.c_str();
    table["NAME"] = action.label.c_str();
}

int mSeqStatus(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mSeqStatus: invalid argument count; expected: action ID");
    Action* action = findAction(toInt(L, 1));
    if (!action)
        return 0;
    EventData table;
    describe(table, *action);
    // The following action is searched for in all trigger scripts again, so it may sit in another
    // sequence. If its id matches nothing, NEXT is absent, and the chain is followed one step
    // only.
    if (Action* next = findAction(action->nextAction))
        describe(table["NEXT"], *next);
    pushTable(L, table);
    return 1;
}

// ---- debugging aids ----

// They change the world from a frame, which only this machine runs: outside
// a network game only.
bool aloneInTheMatch() {
    // A missing framework counts as being alone, so code behind this check still has to test the
    // framework before using it.
    return !(Framework::framework && Framework::framework->session);
}

// The interface's own numbers: the rules' generator stays the same on every
// machine.
Random& aidRandom() {
    // Built on the first call with a fixed seed and kept from then on, so later calls continue the
    // sequence instead of starting it again.
    static Random random(0x0a1d);
    return random;
}

enum { EFFECT_DEFINITION_TYPE = 44, EFFECT_ENTITY_BITS = 0x10000000 };
// The kinds of tag effect that restartEffects stops and starts on a ship, in this order. Other
// kinds on a ship are left running as they are.
const int RESTARTED_TAG_EFFECTS[] = {1, 10, 5};

// Loads again every effect definition whose file changed in the folder.
void reloadChangedEffects(const std::vector<std::string>& changed, std::size_t from, std::size_t to,
                          const char* folder) {
    Type* defs = Type::getType(EFFECT_DEFINITION_TYPE);
    EffectDefinitionTable* table = EffectDefinitionTable::instance();
    // Works on the part of the list from `from` up to but not including `to`, so one list can
    // serve two folders. The size test keeps a too large `to` harmless.
    for (std::size_t i = from; i < to && i < changed.size(); ++i) {
        const char* ext = File::getFileExt(changed[i].c_str());
        if (!defs || !ext || !LineTokens::sameNoCase(ext, "eff"))
            continue;
        // The element's index in the type is also its definition's index in the table, so both
        // lists must keep the same order.
        for (int d = 0; d < defs->elements.getSize(); ++d) {
            char path[600];
            std::snprintf(path, sizeof path, "objects/effects/%s.eff", defs->elements[d].name);
            EffectDefinition* definition = table->getDefinition(d);
            // Letter case is ignored but the folder part must agree: a changed
            // "objects/effects/Fire.eff" matches the element "fire". The search goes on after a
            // match, so every definition with that path is loaded again.
            if (!definition || !LineTokens::sameNoCase(path, changed[i].c_str()))
                continue;
            char full[900];
            std::snprintf(full, sizeof full, "%s/%s", folder, changed[i].c_str());
            // The existing definition is passed by reference and filled again in place, so its
            // position in the table does not change.
            EffectDefinitionTable::load(*definition, full);
        }
    }
}

void restartEffects() {
    World* world = World::current();
    if (!world)
        return;
    // No filter is given, so the walk covers all entities and the type bits below sort out ships
    // and effect carriers.
    const int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        if (Ship* ship = (e->getType() & EntityType::SHIP) ? Ship::of(e) : nullptr) {
            for (int k : RESTARTED_TAG_EFFECTS)
                if (ship->tagEffectsRunning(k)) {
                    // Only kinds that are running get here, so a reload never switches on an
                    // effect that was off. Stopping comes first, otherwise the old effect would
                    // still be there when the new one starts.
                    ship->stopTagEffects(k);
                    ship->startTagEffects(k, nullptr, Handle::dummy(), -1.0f, nullptr);
                }
        } else if (EffectEntity* carrier =
                       (e->getType() & EFFECT_ENTITY_BITS) ? EffectEntity::of(e) : nullptr) {
            carrier->stopEffects();
            carrier->restartEffects();
        }
    }
    world->closeIterator(it);
}

int mdbgReloadEffects(lua_State*) {
    if (!aloneInTheMatch())
        return 0;
    const char* worldFolder = Framework::framework ? Framework::framework->worldFolder : "";
    std::vector<std::string> changed;
    FileServer::recacheFiles(FileServer::findWatcher("../data"), changed);
    // Marks where the first folder's files end in the shared list. With 3 changed files in the
    // data folder and 2 in the world folder, global is 3 and the two reload calls take entries 0
    // to 2 and 3 to 4.
    const std::size_t global = changed.size();
    FileServer::recacheFiles(FileServer::findWatcher(worldFolder), changed);
    if (GameState* gs = GameState::current()) {
        char text[64];
        std::snprintf(text, sizeof text, "global: %d", int(global));
        gs->announce(text, -1);
        std::snprintf(text, sizeof text, "local: %d", int(changed.size() - global));
        gs->announce(text, -1);
    }
    reloadChangedEffects(changed, 0, global, "../data");
    reloadChangedEffects(changed, global, changed.size(), worldFolder);
    // Has to follow both reloads, so that the effects start again from the new definitions and not
    // from the old ones.
    restartEffects();
    return 0;
}

int mMorpher(lua_State*) {
    World* world = World::current();
    if (!aloneInTheMatch() || !world)
        return 0;
    GameState* gs = GameState::current();
    // Without a game state the new entity is created for player -1.
    const int player = gs ? gs->GetActivePlayerID() : -1;
    Random& r = aidRandom();
    const float x = float(r.genLong(1000)), z = float(r.genLong(1000));
    const float at[3] = {x, 0.0f, z};
    const Quaternion identity;
    Entity* e = world->createEntity("Morpher", -1, player, at, &identity, nullptr, nullptr, 1.0f, "Morpher",
                                    nullptr, nullptr);
    if (!e)
        return 0;
    e->setRealm(0);
    if (Morpher* m = Morpher::of(e))
        m->startEffect(Morpher::FORWARD, nullptr, -1, nullptr);
    return 0;
}

int mShowCharacter(lua_State* L) {
    if (args(L) != 2)
        raise(L, "mShowCharacter: invalid argument count; expected: id , index");
    World* world = World::current();
    if (!aloneInTheMatch() || !world)
        return 0;
    // The script passes id and then slot index, while Handle takes the index first, hence the
    // swapped arguments.
    const Handle morpher(toInt(L, 2), toInt(L, 1));
    Handle character = MorphTable::instance()->getMorphedShip(morpher);
    if (character.isDummy())
        return 0;
    if (Entity* e = world->getEntity(character))
        e->SetEntityVisible(true);
    // Done even when the character's entity is gone, so the morph does not stay open in the table
    // for a ship that can no longer be shown.
    MorphTable::instance()->setFinished(character);
    return 0;
}

// ---- genes ----

// A gene control's owner: its parent, or that parent's parent when there is one.
MBaseControl* geneOwner(const MBaseControl* gene) {
    MBaseControl* parent = gene->GetParentControl();
    if (parent && parent->GetParentControl())
        return parent->GetParentControl();
    return parent;
}

// The ship of an owner's or target's tag; slot -1 and -2 (nothing, the gene
// pool) are the null handle.
Handle shipTag(const MBaseControl* c) {
    const Handle h = handleTag(c);
    return h.getIndex() == -1 || h.getIndex() == -2 ? Handle::dummy() : h;
}

int mBuyGene(lua_State* L) {
    if (args(L) != 1)
        return 0;
    if (MBaseControl* c = controlAt(L, 1)) {
        // FindGene takes this by reference. Here it starts at 1, where the sell and transfer
        // functions start at 0, and its value after the call is not used.
        int where = 1;
        dispatcher()->DispatchProduceGene(collector()->FindGene(intTag(c), where));
    }
    return 0;
}

int mSellGene(lua_State* L) {
    if (args(L) != 1)
        return 0;
    MBaseControl* c = controlAt(L, 1);
    if (!c)
        return 0;
    int where = 0;
    Gene* gene = collector()->FindGene(intTag(c), where);
    // FindGene may change where; a gene found with a nonzero value is not sold.
    if (!gene || where != 0)
        return 0;
    MBaseControl* pool = collector()->GetInfoControl(LAB_SPECIAL_ITEM_GENES);
    // A gene lying directly in the laboratory's pool is sold without naming a ship. Any other gene
    // is sold together with the ship handle read from its owner control.
    if (pool && c->GetParentControl() == pool)
        dispatcher()->DispatchSellGene(gene);
    else if (MBaseControl* owner = geneOwner(c))
        dispatcher()->DispatchSellGene(shipTag(owner), gene);
    return 0;
}

int mTransferGene(lua_State* L) {
    if (args(L) != 2)
        return 0;
    MBaseControl* target = controlAt(L, 1);
    MBaseControl* geneControl = controlAt(L, 2);
    if (!target || !geneControl)
        return 0;
    int where = 0;
    MCore::MSmartPtr<Gene> gene(collector()->FindGene(intTag(geneControl), where));
    MBaseControl* owner = geneOwner(geneControl);
    // A target slot of -1 is refused, as there is nothing to receive the gene. Slot -2 passes, and
    // shipTag then turns it into the null handle that stands for the pool.
    if (!gene || !owner || handleTag(target).getIndex() == -1)
        return 0;
    // The sign of the id tells the dispatcher where the gene was found: id 42 goes out as -42 when
    // where is nonzero. Taking the absolute value first keeps an id that is already negative from
    // turning positive.
    const int id = where != 0 ? -std::abs(int(gene->id)) : int(gene->id);
    dispatcher()->DispatchTransferGene(shipTag(owner), shipTag(target), id);
    return 0;
}

// ---- laboratory and ship views ----

int mSetGenePoolFilterType(lua_State* L) {
    collector()->SetGenePoolFilterType(toInt(L, 1));
    return 0;
}

int mGetNonPlayerRenderingShipName(lua_State* L) {
    EventData table;
    Entity* e = resolve(collector()->GetInspectedUnit());
    // The script gets a NAME in every case. The entity must exist, be a ship and have a prototype
    // name, or else the fixed text is sent.
    table["NAME"] = e && Ship::of(e) && e->getProtoName() ? e->getProtoName() : "Ne_postoji";
    pushTable(L, table);
    return 1;
}

// A marker in m_ViewAngleX meaning that the view is reset, not an angle to draw by. Comparing it
// exactly is fine because it is assigned as a constant, not computed.
constexpr float RESET_ANGLE = 1000.0f;

int mRotateShipInView(lua_State* L) {
    MBaseControl* c = controlAt(L, 1);
    if (!c)
        return 0;
    // The first turn after a reset picks up where the player left off. An angle of 30 is saved by
    // mRotateShipReset and restored here; a mouse delta of 5 with a tick of 0.05 then adds 5 *
    // 0.05 * 2 = 0.5 and gives 30.5.
    if (c->m_ViewAngleX == RESET_ANGLE)
        c->m_ViewAngleX = c->m_SavedAngle;
    MMath::MVector3 d;
    if (globalCursor)
        globalCursor->GetTickDelta(d, 0);
    Framework* fw = framework();
    // Without a framework the tick length is 0 and the view does not turn.
    const float tick = fw ? fw->getTickLength() : 0.0f;
    c->m_ViewAngleX += d.x * tick * 2.0f;
    c->m_ViewAngleY += d.y * tick * 2.0f;
    return 0;
}

int mRotateShipReset(lua_State* L) {
    MBaseControl* c = controlAt(L, 1);
    if (!c)
        return 0;
    // Skipped when the view is already reset; a second reset would otherwise save the marker as
    // the angle and lose the real one.
    if (c->m_ViewAngleX != RESET_ANGLE)
        c->m_SavedAngle = c->m_ViewAngleX;
    c->m_ViewAngleX = RESET_ANGLE;
    return 0;
}

int mSetShipInLabView(lua_State* L) {
    if (args(L) != 2)
        return 0;
    MBaseControl* c = controlAt(L, 1);
    // The control's tag is the link to the ship: the second argument is looked up among the active
    // player's ships and the resulting handle is stored on the control.
    if (c)
        c->SetTag(collector()->FindShip(collector()->GetActivePlayerID(), toInt(L, 2)));
    return 0;
}

int mSetActiveShipInLabView(lua_State* L) {
    if (args(L) != 1)
        return 0;
    if (MBaseControl* c = controlAt(L, 1)) {
        Group* selection = collector()->GetPlayerSelection(0);
        // Follows the player's selection 0. With nothing selected, the player's first ship is
        // shown instead.
        c->SetTag(selection->isEmpty() ? collector()->GetPlayerFirstShip() : selection->getMember(0));
    }
    return 0;
}

// Differs from mSetActiveShipInLabView in its source: it reads the active selection, not the
// player's selection 0. The fallback is the same.
int mSetActiveShipOrderPanelView(lua_State* L) {
    if (args(L) != 1)
        return 0;
    if (MBaseControl* c = controlAt(L, 1)) {
        Group* active = collector()->GetActiveSelection();
        c->SetTag(active->isEmpty() ? collector()->GetPlayerFirstShip() : active->getMember(0));
    }
    return 0;
}

// Stands behind script names that need no work, so that scripts calling them find a function and
// not nil.
int mNothing(lua_State*) {
    return 0;
}

// ---- trade, for the local party ----

int mCallTrade(lua_State* L) {
    if (args(L) == 1)
        Trading::callTrade(toInt(L, 1));
    return 0;
}

int mChangeTradeStatus(lua_State* L) {
    if (args(L) == 1)
        Trading::changeTradeStatus(toInt(L, 1));
    return 0;
}

int mTradeGene(lua_State* L) {
    // The second argument is a control id, not a gene: the gene's id is read from the control's
    // integer tag. The ship variants read the handle tag in the same way.
    if (args(L) == 2)
        if (MBaseControl* c = controlAt(L, 2))
            Trading::tradeGene(toInt(L, 1), intTag(c));
    return 0;
}

int mTradeShip(lua_State* L) {
    if (args(L) == 2)
        if (MBaseControl* c = controlAt(L, 2))
            Trading::tradeShip(toInt(L, 1), handleTag(c));
    return 0;
}

int mTakeBackTradedGene(lua_State* L) {
    if (args(L) == 2)
        if (MBaseControl* c = controlAt(L, 2))
            Trading::takeBackTradedGene(toInt(L, 1), intTag(c));
    return 0;
}

int mTakeBackTradedShip(lua_State* L) {
    if (args(L) == 2)
        if (MBaseControl* c = controlAt(L, 2))
            Trading::takeBackTradedShip(toInt(L, 1), handleTag(c));
    return 0;
}

int mTakeBackTradedFriendship(lua_State* L) {
    if (args(L) == 1)
        Trading::takeBackTradedFriendship(toInt(L, 1));
    return 0;
}

int mTradeFriendship(lua_State*) {
    Trading::tradeFriendship();
    return 0;
}

int mTradeBlood(lua_State* L) {
    // The second argument is a flag for which only nil means false; 0 and even false count as
    // true.
    if (args(L) == 2)
        Trading::tradeBlood(toInt(L, 1), !lua_isnil(L, 2));
    return 0;
}

// The local party and its trade partner; false when either is missing.
bool tradePair(GameState*& gs, int& local, int& partner) {
    // The outputs may be partly written when the result is false, so callers use them only after
    // true. The local index is checked before it reaches players, and a partner outside 0 to
    // MAX_PARTIES - 1 means that nobody is trading.
    gs = gameState();
    local = collector()->GetActivePlayerID();
    if (!gs || local < 0 || local >= GameState::MAX_PARTIES)
        return false;
    partner = gs->players[local].tradePartner;
    return partner >= 0 && partner < GameState::MAX_PARTIES;
}

int mTradeGetBloodGiven(lua_State* L) {
    if (args(L) != 1)
        return 0;
    const int side = toInt(L, 1);
    GameState* gs = nullptr;
    int local = -1;
    int partner = -1;
    int blood = 0;
    // Each side's offer is stored under the giver and indexed by the receiver. With local 1 and
    // partner 3, side 0 reads players[1].offers[3] and any other side players[3].offers[1]. When
    // no trade is running the script gets 0, not nil.
    if (gameInPlay() && tradePair(gs, local, partner))
        blood =
            side != 0 ? gs->players[partner].offers[local].blood : gs->players[local].offers[partner].blood;
    lua_pushnumber(L, blood);
    return 1;
}

// ---- player information ----

// Stores the display image of the player's party (a fixed field, read no
// further than its size); nothing without a world definition.
void putPartyImage(EventData& table, GameState& gs, int player) {
    // Players and the world definition's parties are numbered separately; partyIndex leads from
    // one to the other and must be checked against the definition's own limit.
    const int party = gs.players[player].partyIndex;
    if (!gs.worldDef || party < 0 || party >= WorldDef::MAX_PARTIES)
        return;
    const char* image = gs.worldDef->parties[party].displayImage;
    table["IMAGE"] = std::string(image, strnlen(image, Party::IMAGE_SIZE)).c_str();
}

int mGetActivePlayerInfo(lua_State* L) {
    EventData table;
    table.asTable();
    GameState* gs = gameState();
    const int local = collector()->GetActivePlayerID();
    if (gs && local >= 0 && local < GameState::MAX_PARTIES) {
        putPartyImage(table, *gs, local);
        // ISHUMAN is set or left out, never 0, because Lua treats 0 as true while a missing field
        // reads as nil.
        if (gs->players[local].slotKind == 1)
            table["ISHUMAN"] = 1;
    }
    pushTable(L, table);
    return 1;
}

int mGetCurrentTraderInfo(lua_State* L) {
    GameState* gs = nullptr;
    int local = -1;
    int partner = -1;
    if (!tradePair(gs, local, partner))
        return 0;
    EventData table;
    // This is how the local player regards the partner; the partner's own attitude may differ and
    // is not sent.
    table["RELATION"] = int(gs->players[local].attitude[partner]);
    putPartyImage(table, *gs, partner);
    const int kind = gs->players[partner].slotKind;
    // Accepts slot kinds 1 and 2, whereas mGetActivePlayerInfo accepts only 1 for the local
    // player.
    if (kind == 1 || kind == 2)
        table["ISHUMAN"] = 1;
    pushTable(L, table);
    return 1;
}

int mGetDiplomacyListVisibility(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mGetDiplomacyListVisibility: invalid argument count; expected: VISIBILITY");
    toInt(L, 1);
    return 0;
}

struct Registration {
    const char* name;
    lua_CFunction function;
};

// The strings are what scripts call, so changing one breaks those scripts, while the C++ function
// beside it can be renamed freely. A function without a row stays out of their reach.
const Registration FUNCTIONS[] = {
    {"mFocusOnProjectile", mFocusOnProjectile},
    {"mSeqStatus", mSeqStatus},
    {"mMorpher", mMorpher},
    {"mShowCharacter", mShowCharacter},
    {"mdbgReloadEffects", mdbgReloadEffects},
    {"mGetActivePlayerInfo", mGetActivePlayerInfo},
    {"mGetDiplomacyListVisibility", mGetDiplomacyListVisibility},
    {"mGetCurrentTraderInfo", mGetCurrentTraderInfo},
    {"mOrderSkip", mOrderSkip},
    {"mOrderDiplomacySkipTitle", mOrderDiplomacySkipTitle},
    {"mOrderDiplomacyYES", mOrderDiplomacyYES},
    {"mOrderDiplomacyNO", mOrderDiplomacyNO},
    {"mSetGenePoolFilterType", mSetGenePoolFilterType},
    {"mBuyGene", mBuyGene},
    {"mSellGene", mSellGene},
    {"mTransferGene", mTransferGene},
    {"mSetOrderState", mSetOrderState},
    {"mUpdateGameFrame", mUpdateGameFrame},
    {"mGetNonPlayerRenderingShipName", mGetNonPlayerRenderingShipName},
    {"mRotateShipInView", mRotateShipInView},
    {"mRotateShipReset", mRotateShipReset},
    {"mSetShipInLabView", mSetShipInLabView},
    {"mSetActiveShipInLabView", mSetActiveShipInLabView},
    {"mSetActiveShipOrderPanelView", mSetActiveShipOrderPanelView},
    {"mGetShipInLabView", mNothing},
    {"mSetLabActiveView", mNothing},
    {"mActivateFireSpecialOrder", mActivateFireSpecialOrder},
    {"mTakeBackTradedFriendship", mTakeBackTradedFriendship},
    {"mTakeBackTradedShip", mTakeBackTradedShip},
    {"mTakeBackTradedGene", mTakeBackTradedGene},
    {"mTradeShip", mTradeShip},
    {"mTradeGene", mTradeGene},
    {"mTradeFriendship", mTradeFriendship},
    {"mTradeBlood", mTradeBlood},
    {"mTradeGetBloodGiven", mTradeGetBloodGiven},
    {"mCallTrade", mCallTrade},
    {"mChangeTradeStatus", mChangeTradeStatus},
    {"mGetProductionMenuList", mGetProductionMenuList},
    {"mCloseProductionMenu", mCloseProductionMenu},
    {"mSendProduceOrder", mSendProduceOrder},
    {"mActivateBuiltInAbilityOrder", mActivateBuiltInAbilityOrder},
    {"mCameraPan", mCameraPan},
    {"mActivateBuiltIn", mActivateBuiltIn},
    {"mOrderSkipSequence", mOrderSkipSequence},
};

// Several names share a value: TRADING_GIVE, TRADING_PLAYER and TRADING_QUIT are all 0, so a
// constant makes sense only as the argument it was made for. The strings are the script side's
// spelling and need not match the enum, as BACK_SHIP_RENDER_PANNEL shows.
const struct {
    const char* name;
    int value;
} CONSTANTS[] = {
    {"TRADING_GIVE", 0},
    {"TRADING_TAKE", 1},
    {"TRADING_PLAYER", 0},
    {"TRADING_TRADER", 1},
    {"TRADING_RESET", 3},
    {"TRADING_CONFIRM", 4},
    {"TRADING_QUIT", 0},
    {"TRADING_AWAY", 1},
    {"TRADING_RESUME", 2},
    {"FRIEND_BUTTON", FRIEND_BUTTON},
    {"NEUTRAL_BUTTON", NEUTRAL_BUTTON},
    {"BACK_SHIP_RENDER_PANNEL", BACK_SHIP_RENDER_PANEL},
    {"SPACE_SHIP_NAME_LABEL_1", SPACE_SHIP_NAME_LABEL_1},
    {"SPACE_SHIP_NAME_LABEL_2", SPACE_SHIP_NAME_LABEL_2},
    {"SPACE_SHIP_NAME_LABEL_3", SPACE_SHIP_NAME_LABEL_3},
};

} // namespace

// Registers everything in the shared GlobalScript; the overload below does the work and can serve
// any other script state.
void MGameOrderDispatcher::RegisterLuaFunctions() {
    RegisterLuaFunctions(GlobalScript);
}

void MGameOrderDispatcher::RegisterLuaFunctions(LuaScript& script) {
    for (const Registration& r : FUNCTIONS)
        script.Register(r.name, r.function);
    for (const auto& c : CONSTANTS) {
        // The push has to come first: SetGlobal then gives the pushed value its name.
        script.PushInt(c.value);
        script.SetGlobal(c.name);
    }
}

} // namespace MsGUI
