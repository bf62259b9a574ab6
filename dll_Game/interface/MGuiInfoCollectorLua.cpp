// The info collector's part of the in-game Lua API: the screens' controls,
// the minimap and camera, modes, notifications to the match, the ship, gene,
// player, objective and statistics tables, the tooltips and the debug
// displays; with the draw callbacks and the constants the screens pass back.
#include "interface/MGuiInfoCollector.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/LineTokens.h"
#include "foundation/RTProfiler.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "lua/EventData.h"
#include "lua/LuaArgs.h"
#include "lua/LuaScript.h"
#include "video/Capturer.h"
#include "gui/MBaseControl.h"
#include "gui/MDrawInfo.h"
#include "gui/MFunctionManager.h"
#include "gui/MGUIInterface.h"
#include "interface/GameFrameInput.h"
#include "interface/InGameDrawCallbacks.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiMiniMapInfo.h"
#include "script/EnumElement.h"
#include "script/Type.h"
#include "core/TParty.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/PlayerObjective.h"
#include "core/WorldDef.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace MsGUI {

namespace {

using luaargs::raise;
using luaargs::toInt;

// The number passed to both hasListeners and generateEvent in notify. The two calls have to agree,
// or the listener test would guard a different event from the one that is sent.
enum { EVENT_PLAYER_INTERACTED = 13 };
// The second value of the event record. The numbers are written out because they leave gaps, such
// as 4 and 5, and trigger scripts receive them as plain integers, so renumbering would change what
// those scripts see.
enum {
    INTERACTION_BATTLE_VIEW = 0,
    INTERACTION_LABORATORY = 1,
    INTERACTION_DIPLOMACY = 2,
    INTERACTION_STARMAP = 3,
    INTERACTION_PRODUCTION = 6,
    INTERACTION_DIPLOMAT_LIST_SHOWN = 7,
    INTERACTION_DIPLOMAT_LIST_HIDDEN = 8
};
// The primary key by which mSetWeaponInfo recognises the invasion icon, which takes its text from
// an ability rather than from a weapon.
constexpr int INVASION_WEAPON = 1000;
// The size in bytes of the buffer that formatted() hands to the text formatter.
constexpr int TOOLTIP_CHARS = 4096;

MGuiInfoCollector* collector() {
    return MGuiInfoCollector::Instance();
}

int args(lua_State* L) {
    return lua_gettop(L);
}

// Null while the GUI has no instance, so callers can treat a missing interface and a missing
// control alike with one test.
MBaseControl* guiControl(int id) {
    MGUIInterface* gui = MGUIInterface::Instance();
    return gui ? gui->GetControl(id) : nullptr;
}

// The lookup runs on a local copy, so the caller's handle stays as it was whatever getEntity does
// with its argument. Without a current world the result is null.
Entity* resolve(const Handle& h) {
    World* world = World::current();
    Handle copy = h;
    return world ? world->getEntity(copy) : nullptr;
}

// Turns a party index into a pointer into the game state's own array, so the caller must not
// delete it or keep it beyond that state. An index outside 0 to MAX_PARTIES - 1, such as -1 for no
// partner, gives null, which lets callers pass unchecked values and test the result once.
Player* party(int index) {
    GameState* gs = GameState::current();
    return gs && index >= 0 && index < GameState::MAX_PARTIES ? &gs->players[index] : nullptr;
}

// A party of a match record: a human or a computer player.
bool playing(const Player& p) {
    return p.state == Player::HUMAN || p.state == Player::COMPUTER;
}

// Ends a query function: it copies the collected data into a new Lua table and returns 1, the
// number of results Lua is to take from the stack. This counts on the new table being on top of
// the stack once it is filled.
int pushTable(lua_State* L, const EventData& data) {
    LuaScript script(L);
    LuaScript::Object table = script.NewTable();
    data.FillTable(table);
    return 1;
}

// Null text gives an empty string. The buffer starts zero-filled and its size is passed along; the
// returned string ends at the first zero byte.
std::string formatted(const TextBuffer* text) {
    if (!text)
        return std::string();
    std::vector<char> out(TOOLTIP_CHARS);
    text->toFormattedString(out.data(), int(out.size()));
    return out.data();
}

// The factor by which an item of that party is priced for the local party:
// what its trade partner asks, or what the local party asks of its partner.
float priceFactor(int owner) {
    // With local party 2 trading with party 5, an item of 5 is priced by what 5 asks of 2, and an
    // item of 2 by what 2 asks of 5. An item of party 7 keeps the factor 1. A missing local party
    // or partner also gives 1, so prices then show the plain value.
    const int local = collector()->GetActivePlayerID();
    Player* me = party(local);
    if (!me)
        return 1.0f;
    const int partner = me->tradePartner;
    Player* other = party(partner);
    if (!other)
        return 1.0f;
    if (owner == partner)
        return other->getPriceFactor(local);
    if (owner == local)
        return me->getPriceFactor(partner);
    return 1.0f;
}

// Event 13 with the local party and the interaction, to every machine's
// trigger scripts; nothing while nobody listens.
void notify(int interaction) {
    // The framework or its messenger may be absent, and both cases are dropped quietly, so the
    // callers need no check of their own.
    Framework* fw = Framework::framework;
    Messenger* m = fw ? fw->messenger : nullptr;
    if (!m || !m->hasListeners(EVENT_PLAYER_INTERACTED))
        return;
    // The order is fixed: party first, interaction second. Party 2 opening the star map sends {2,
    // 3}.
    const int32_t record[2] = {collector()->GetActivePlayerID(), interaction};
    m->generateEvent(EVENT_PLAYER_INTERACTED, record, true);
}

// ---- info controls ----

int mSetInfoControls(lua_State* L) {
    // Nothing returns after raise here or in the other argument checks, so the bodies below count
    // on raise not coming back.
    if (args(L) != 2)
        raise(L, "mSetInfoControls: incorrect argument count: expected object controlid, const Control info");
    collector()->SetInfoControlID(toInt(L, 1), toInt(L, 2));
    return 0;
}

// Translates an info control number into the id of the GUI control registered for it. When there
// is none it returns no result at all, which a script sees as nil.
int mGetInfoControlID(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mGetInfoControlID: invalid argument count; expected: InfoControlID");
    MBaseControl* c = collector()->GetInfoControl(toInt(L, 1));
    if (!c)
        return 0;
    lua_pushnumber(L, c->GetID());
    return 1;
}

// ---- camera and minimap ----

bool miniMapPoint(lua_State* L, MMath::MVector3& out) {
    // Reads the point and the minimap's size from arguments 1 to 4, so a caller must have checked
    // that there are four of them. The point in out counts only when the result is true.
    return collector()->GetWorldCoordFromMiniMap(toInt(L, 1), toInt(L, 2), toInt(L, 3), toInt(L, 4), out) !=
           0;
}

int mMoveCamera(lua_State* L) {
    if (args(L) != 4)
        raise(L, "mMoveCamera: incorrect argument count: expected object x,y,width,height");
    MMath::MVector3 p;
    if (miniMapPoint(L, p))
        MGameOrderDispatcher::Instance()->DispatchOrderMOVE_CAMERA(p.x, p.y, p.z);
    return 0;
}

// Sends the selected group to the world point under a minimap position. Both the point and the
// selection are checked before the dispatcher is touched, so a click that leads to no order leaves
// the order settings unchanged.
int mMoveUnitToMiniMapLocation(lua_State* L) {
    if (args(L) != 4)
        raise(L, "mMoveUnitToMiniMapLocation: incorrect argument count: expected object x,y,width,height");
    MMath::MVector3 p;
    if (!miniMapPoint(L, p))
        return 0;
    Group* group = collector()->GetPlayerSelection(0);
    if (group->isEmpty())
        return 0;
    MGameOrderDispatcher* orders = MGameOrderDispatcher::Instance();
    // Set before the move is dispatched, and set to 0 as well as 1, so that a shift key held
    // during an earlier order does not carry over into this one.
    orders->SetStackOrder(shiftKeyHeld() ? 1 : 0);
    orders->DispatchOrderMOVE(group, p);
    return 0;
}

int mZoomMiniMap(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mZoomMiniMap: incorrect argument count: expected object -1 or 1");
    // The sign alone counts: 1 or more zooms in, while 0 and negative numbers zoom out.
    if (toInt(L, 1) <= 0)
        collector()->MiniMapZoomOut();
    else
        collector()->MiniMapZoomIn();
    return 0;
}

int mCenterCameraToMiniMap(lua_State*) {
    collector()->SetCameraCenterToMiniMap();
    return 0;
}

int mChangeMiniMapViewFilter(lua_State*) {
    collector()->ChangeMiniMapViewFilter();
    return 0;
}

int mDefaultMiniMapView(lua_State*) {
    collector()->SetBestView();
    return 0;
}

// Reads a list of {x1, y1, x2, y2} entries and hands each one on as two points. For example {{0,
// 0, 10, 20}} adds the pair (0,0) and (10,20). The walk starts at 1 and stops at the first value
// that is not a table, so a gap in the list hides whatever follows it. An argument that is not a
// table is ignored without an error.
int mCreateCoordinateTable(lua_State* L) {
    if (!lua_istable(L, 1))
        return 0;
    for (int n = 1;; ++n) {
        lua_rawgeti(L, 1, n);
        // An absolute stack index, which stays valid while the fields are pushed above it; a
        // relative index such as -1 would shift.
        const int entry = lua_gettop(L);
        if (!lua_istable(L, entry)) {
            // Drops the value that ended the walk, leaving the stack as it was before the loop.
            lua_settop(L, entry - 1);
            break;
        }
        int v[4];
        for (int k = 0; k < 4; ++k) {
            // Lua arrays start at 1 and v at 0, hence the k + 1.
            lua_rawgeti(L, entry, k + 1);
            v[k] = toInt(L, -1);
            // Pops the field just read but keeps the entry, so the next field is read from the
            // same table.
            lua_settop(L, entry);
        }
        // Removes the entry before the next one is fetched; otherwise the stack would grow by one
        // slot with each entry in the list.
        lua_settop(L, entry - 1);
        collector()->AddCoordinate(MPoint(v[0], v[1]), MPoint(v[2], v[3]));
    }
    return 0;
}

// ---- selection and modes ----

int mSelectBattleGroup(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mSelectBattleGroup: invalid argument count; expected: BATTLEGROUPMODE");
    const int mode = toInt(L, 1);
    // A local group that GetBattleSelection fills, so the result is complete before the active
    // selection is cleared.
    Group group;
    collector()->GetBattleSelection(&group, mode);
    MGameOrderDispatcher::Instance()->SetOrderState(0, 0);
    // Cleared before the emptiness test, so a mode that finds no ships leaves nothing selected
    // instead of keeping the old selection.
    collector()->GetActiveSelection()->clear();
    if (!group.isEmpty())
        collector()->SetPlayerSelection(group, 0);
    return 0;
}

int mSetFireMode(lua_State* L) {
    collector()->SetFireMode(toInt(L, 1));
    return 0;
}

int mToggleSpecialFireMode(lua_State*) {
    collector()->ToggleSpecialFireMode();
    return 0;
}

int mToggleGeneMode(lua_State*) {
    collector()->ToggleGeneMode();
    return 0;
}

int mToggleFactionFlagMode(lua_State*) {
    collector()->ToggleFactionFlag();
    return 0;
}

// ---- notifications ----

int mNotifyOnFrameActivated(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mNotifyOnFrameActivated: invalid argument count; expected: FRAMEID");
    if (lua_isnil(L, 1))
        return 0;
    switch (toInt(L, 1)) {
    case NOTIFY_BATTLE_VIEW_ACTIVATED:
        notify(INTERACTION_BATTLE_VIEW);
        break;
    case NOTIFY_DIPLOMACY_ACTIVATED:
        notify(INTERACTION_DIPLOMACY);
        break;
    case NOTIFY_LABORATORY_ACTIVATED:
        notify(INTERACTION_LABORATORY);
        break;
    case NOTIFY_STARMAP_ACTIVATED:
        notify(INTERACTION_STARMAP);
        break;
    default:
        break;
    }
    return 0;
}

int mNotifyOnShowDiplomatList(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mNotifyOnShowDiplomatList: invalid argument count; expected: TRUE or FALSE");
    // Only nil counts as hidden. Another value, the number 0 included, reports the list as shown.
    notify(lua_isnil(L, 1) ? INTERACTION_DIPLOMAT_LIST_HIDDEN : INTERACTION_DIPLOMAT_LIST_SHOWN);
    return 0;
}

int mNotifyOnOpenProductionPannel(lua_State*) {
    notify(INTERACTION_PRODUCTION);
    return 0;
}

// ---- info tables ----

// The control whose tooltip that info control shows; null when none.
MBaseControl* tooltipOwner(int index) {
    // Two steps: the info control number leads to the tooltip control, and that control names its
    // owner by GUI id. A missing tooltip is treated as owner -1, the same as a tooltip that
    // belongs to nobody.
    MBaseControl* tip = collector()->GetInfoControl(index);
    const int owner = tip ? tip->GetToolTipOwner() : -1;
    return owner > -1 ? guiControl(owner) : nullptr;
}

// Returns the tag by value so that it can be used inside an expression. What the tag means depends
// on the control: the ship tooltip reads it as an entity handle, while the gene tooltip reads a
// party and a gene index out of it.
Handle tagOf(const MBaseControl* c) {
    Handle h;
    c->GetTag(h);
    return h;
}

// Collects the figures for the ship under the fleet panel's tooltip. The path runs from the
// tooltip to its owner control, to the owner's tag, to the entity and to its ship. A break
// anywhere in that chain yields an empty table, so the script can index the result without testing
// it first.
int mUpdateToolTipText(lua_State* L) {
    EventData table;
    // Marked as a table up front, because the early return pushes it before a key has been set.
    table.asTable();
    MBaseControl* owner = tooltipOwner(FLEET_PANEL_TOOLTIP);
    Entity* e = owner ? resolve(tagOf(owner)) : nullptr;
    // The specific part is tested before Ship::of is applied, so an entity without one ends in the
    // empty table.
    Ship* s = e && e->getSpecific() ? Ship::of(e) : nullptr;
    if (!s)
        return pushTable(L, table);
    table["NAME"] = s->displayName;
    table["HP"] = s->getDisplayHP();
    table["MAXHP"] = s->getDisplayMaxHP();
    table["MAINTENANCE"] = int(s->maintenance);
    // The blood value times the trade factor: a ship worth 200 whose owner asks 1.5 is shown with
    // 300. Outside a trade the factor is 1.
    table["PRICE"] = IntConvert::toInt(float(s->calcValueInBlood()) * priceFactor(e->getPlayer()));
    table["ARMOR"] = IntConvert::toInt(s->getAbility(Attribute::ARMOR));
    table["STEALTH"] = IntConvert::toInt(s->getAbility(Attribute::STEALTH));
    table["SPEED"] = IntConvert::toInt(s->getAbility(Attribute::SPEED));
    // Leaving a key out is how the script learns that a line does not apply. Motherships and ships
    // without capacity get neither blood key, stations get the current blood alone, and other
    // ships get both.
    if (s->bloodCapacity > 0.0f && s->category != Ship::MOTHERSHIP) {
        table["CURRENTBLOOD"] = IntConvert::toInt(s->blood);
        if (s->category != Ship::STATION)
            table["BLOODCAPACITY"] = IntConvert::toInt(s->bloodCapacity);
    }
    return pushTable(L, table);
}

// Collects the text, price and weapon figures for the gene under the gene tooltip. The two groups
// of keys are independent: a gene without tooltip text lacks DESCRIPTION and PRICE but can still
// carry the weapon keys, and the reverse.
int mGetGeneInfo(lua_State* L) {
    EventData table;
    table.asTable();
    MBaseControl* owner = tooltipOwner(GENE_TOOLTIP);
    if (!owner)
        return pushTable(L, table);
    const Handle tag = tagOf(owner);
    // An id of -1 in the tag stands for the local party. With local party 3, a tag of id -1 and
    // index 12 looks up gene 12 of party 3; a tag of id 5 looks in party 5.
    const int geneParty = tag.getId() == -1 ? collector()->GetActivePlayerID() : tag.getId();
    const Gene* gene = collector()->FindGene2(tag.getIndex(), geneParty);
    if (!gene)
        return pushTable(L, table);
    if (const TextBuffer* tip = Attribute::getTooltip(gene->type, gene->index)) {
        std::string text = formatted(tip);
        // Adds two characters, a backslash and the letter n, rather than a line feed.
        if (gene->type == ATTRIBUTE_ABILITY)
            text += "\\n";
        table["DESCRIPTION"] = text.c_str();
        // This buffer ends with the block while the table is pushed after it, so the code relies
        // on the assignment to PRICE copying the text. The price goes out as a string here,
        // whereas the ship's PRICE is a number.
        char price[32];
        std::snprintf(price, sizeof price, "%d",
                      IntConvert::toInt(float(gene->calcValueInBlood()) * priceFactor(geneParty)));
        table["PRICE"] = price;
    }
    // Left uninitialised, so they may be read only after getWeaponProperties has returned true.
    char range[32], cooldown[32], heating[32];
    bool self = false, friendly = false, enemy = false;
    if (Attribute::getWeaponProperties(gene->type, gene->index, range, cooldown, heating, self, friendly,
                                       enemy)) {
        table["MAXRANGE"] = range;
        table["COOLDOWN"] = cooldown;
        table["HEATING"] = heating;
        table["APPS"] = self ? 1 : 0;
        table["APPF"] = friendly ? 1 : 0;
        table["APPE"] = enemy ? 1 : 0;
    }
    return pushTable(L, table);
}

// Shared by both player list functions, so their entries keep the same keys. The flags are written
// as 1 or 0 in every entry rather than left out.
int playerTable(lua_State* L, const std::vector<PlayerNameAndID>& names) {
    EventData table;
    table.asTable();
    const auto& assistance = collector()->GetAssistance();
    int k = 0;
    for (const PlayerNameAndID& r : names) {
        // Incremented before use, which makes the first entry number 1, as Lua arrays expect.
        EventData& entry = table[++k];
        entry["NAME"] = r.name.GetString();
        entry["ID"] = r.id;
        entry["RELATION"] = r.attitude;
        entry["ISHUMAN"] = r.isHuman ? 1 : 0;
        // Being in the assistance map at all sets ASSISTING, and a dismissed record sets
        // COOLINGDOWN on top. A dismissed helper therefore shows 1 and 1, an active one 1 and 0,
        // and a party without a record 0 and 0.
        auto found = assistance.find(r.id);
        entry["ASSISTING"] = found != assistance.end() ? 1 : 0;
        entry["COOLINGDOWN"] = found != assistance.end() && found->second.dismissed ? 1 : 0;
    }
    return pushTable(L, table);
}

int mGetPlayersNamesAndIDs(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mGetPlayersNamesAndIDs: invalid argument count; expected: BYEVENT");
    // A positive argument selects the by-event list; 0 and negative numbers select the other.
    return playerTable(L, collector()->GetPlayerNames(toInt(L, 1) > 0));
}

int mGetPlayersNamesAndIDs1(lua_State* L) {
    return playerTable(L, collector()->GetPlayerNames());
}

int mGetPlayerNameById(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mGetPlayerNameById: invalid argument count; expected: ID");
    const int id = toInt(L, 1);
    EventData table;
    // Set before the search, so an unknown id gives the script an empty string and not nil.
    table["NAME"] = "";
    for (const PlayerNameAndID& r : collector()->GetPlayerNames())
        if (r.id == id) {
            table["NAME"] = r.name.GetString();
            break;
        }
    return pushTable(L, table);
}

// Lists the local party's objectives. Without a local party it returns no result, unlike a party
// that has no objectives, which gets an empty table.
int mGetPlayerObjectives(lua_State* L) {
    Player* me = party(collector()->GetActivePlayerID());
    if (!me)
        return 0;
    EventData table;
    table.asTable();
    int k = 0;
    for (const PlayerObjective* o : me->objectives) {
        if (!o)
            continue;
        // The number advances after the null test, so skipped slots leave no hole: objectives A,
        // null, B become entries 1 and 2.
        EventData& entry = table[++k];
        entry["STATE"] = int(o->state);
        entry["TEXT"] = formatted(o->title).c_str();
        entry["DESCRIPTION"] = formatted(o->text).c_str();
    }
    return pushTable(L, table);
}

// An index outside the party's statistics reads as 0, so the tables below can name fixed positions
// whatever the length of the vector.
int counter(const Player& p, int index) {
    return index >= 0 && index < int(p.stats.size()) ? int(p.stats[size_t(index)]) : 0;
}

std::string ratio(const Player& p, int first, int second) {
    // Two 32-bit integers take at most 11 characters each, so with the slash and the terminator 24
    // bytes would do.
    char text[48];
    std::snprintf(text, sizeof text, "%d%s%d", counter(p, first), "/", counter(p, second));
    return text;
}

// Fills one party's record in the statistics table. The scripts find a value by its position in a
// group, so the positions are part of the interface and may not be moved without changing the
// screens.
void statistics(EventData& entry, const Player& p) {
    // The length is bounded by the size of the array, so a name that fills it with no terminator
    // is not read past its end.
    entry["PNAME"] = std::string(p.name, strnlen(p.name, sizeof p.name)).c_str();
    // Maps screen positions to counters: position 2 shows counter 3, position 4 shows counter 1,
    // and position 6 shows counter 8.
    const int units[6] = {0, 3, 2, 1, 4, 8};
    EventData& u = entry["UNITS"];
    for (int i = 0; i < 6; ++i)
        u[i + 1] = counter(p, units[i]);
    EventData& g = entry["GENETIC"];
    // A party without blueprints is reported with level 0.
    g[1] = p.blueprints ? p.blueprints->findMaxLevel() : 0;
    g[2] = counter(p, 10);
    // A constant 0 that keeps the following values at positions 4 to 6.
    g[3] = 0;
    g[4] = counter(p, 12);
    g[5] = counter(p, 5);
    g[6] = counter(p, 11);
    EventData& r = entry["RESOURCE"];
    r[1] = p.GetBloodHarvested();
    r[2] = p.GetBloodSpent();
    // The higher-numbered counter comes first in these four pairs. With counter 26 at 4 and
    // counter 25 at 7 the text is "4/7".
    r[3] = ratio(p, 26, 25).c_str();
    r[4] = ratio(p, 24, 23).c_str();
    r[5] = ratio(p, 18, 17).c_str();
    r[6] = ratio(p, 20, 19).c_str();
    EventData& o = entry["OVERVIEW"];
    o[1] = p.GetUnitScore();
    o[2] = p.GetGeneticScore();
    o[3] = p.GetResourceScore();
    o[4] = p.GetTotalScore();
}

// Builds the match statistics in the order of the map's slots, not of the party indices. Without a
// game state or a world definition the loop does not start and the script gets an empty table.
int mGetGameStatistic(lua_State* L) {
    EventData table;
    table.asTable();
    GameState* gs = GameState::current();
    const WorldDef* def = gs ? gs->worldDef : nullptr;
    int k = 0;
    // Bounded by the map's slot count and by MAX_SLOTS, so a larger count in the definition cannot
    // run past slotParties.
    for (int s = 0; def && s < def->numSlots && s < WorldDef::MAX_SLOTS; ++s) {
        const Player* p = party(def->slotParties[s]);
        // Slots without a valid, active, playing party are passed over, and so are open slots that
        // were turned over to the computer. The entry number moves on after this test, so the
        // result has no gaps.
        if (!p || !playing(*p) || !p->active || p->slotKind == Player::SLOT_OPEN_TURNED_COMPUTER)
            continue;
        statistics(table[++k], *p);
    }
    return pushTable(L, table);
}

// ---- tooltips and the weapon panel ----

int mClearGenesFromToolTip(lua_State*) {
    if (MBaseControl* tip = collector()->GetInfoControl(FLEET_PANEL_TOOLTIP))
        tip->ClearDrawElements();
    return 0;
}

// Lays out the ship's weapon and ability icons in rows inside the fleet tooltip and then fits the
// tooltip's height to them. The arguments are, in order, the top of the first row, the usable
// width and the margin.
int mDrawGenesOnToolTip(lua_State* L) {
    if (args(L) != 3)
        raise(L, "mDrawGenesOnToolTip: invalid argument count; expected: height and width");
    const int top = toInt(L, 1);
    const int width = toInt(L, 2);
    const int margin = toInt(L, 3);
    MGuiInfoCollector* gui = collector();
    MBaseControl* tip = gui->GetInfoControl(FLEET_PANEL_TOOLTIP);
    if (!tip)
        return 0;
    // Cleared before the ship is looked up, so when the lookup fails the tooltip does not keep the
    // icons of the ship shown before.
    tip->ClearDrawElements();
    MBaseControl* owner = tooltipOwner(FLEET_PANEL_TOOLTIP);
    Entity* e = owner ? resolve(tagOf(owner)) : nullptr;
    if (!e || !e->getSpecific() || e->getPlayer() < 0)
        return 0;
    MPlayerInfo* info = gui->GetPlayerInfo(e->getPlayer());
    // The empty iterator merely gives the conditional a second operand of the same type. The next
    // test checks info first, so that iterator is not compared.
    auto found = info ? info->ships.find(e->getHandle()) : std::map<Handle, MShipInfo>::iterator();
    if (!info || found == info->ships.end())
        return 0;
    std::vector<MBaseControl*> icons;
    // Weapons are gathered before abilities, and this is also their order on the tooltip. Items
    // that have no control are left out.
    for (auto* items : {&found->second.weapons, &found->second.abilities})
        for (auto& item : *items)
            if (MBaseControl* c = item.second.GetControl())
                icons.push_back(c);
    // The height of the tallest icon serves as the row height and as the room an icon needs before
    // the row wraps.
    int tallest = 0;
    for (MBaseControl* c : icons)
        tallest = std::max(tallest, c->GetHeight());
    int x = margin;
    int y = top;
    for (MBaseControl* c : icons) {
        // With top 40, width 200, margin 10 and four icons of 50 by 50, three stand at x 10, 60
        // and 110. The fourth would need 160 + 50 = 210, so it goes to x 10 and y 40 + 10 + 50 =
        // 100.
        if (width < x + tallest) {
            x = margin;
            y += margin + tallest;
        }
        MDrawInfo d(MPoint(x, y), c, MColor(1, 1, 1, 1));
        // The drawn icon carries its control's tag, so it still refers to the same gene.
        d.SetTag(tagOf(c));
        tip->Draw(d);
        x += c->GetWidth();
    }
    // Moves y from the top of the last row to below it: in the example 100 + 50 + 10 + 5 = 165.
    // With no icons y is still top, so the tooltip falls back to that height.
    if (!icons.empty())
        y += tallest + margin + 5;
    MRectangle& r = tip->GetDimension();
    tip->SetDimension(MRectangle(r.left, r.top, tip->GetWidth(), y));
    return 0;
}

// Fills the weapon panel from the icon that was picked. All four controls are looked up before one
// is changed, so a missing control leaves the panel untouched.
int mSetWeaponInfo(lua_State* L) {
    if (args(L) != 4)
        raise(L, "mSetWeaponInfo: incorrect argument count: expected iconId, frameId, labelId, imageId");
    MBaseControl* icon = guiControl(toInt(L, 1));
    MBaseControl* frame = guiControl(toInt(L, 2));
    MBaseControl* label = guiControl(toInt(L, 3));
    MBaseControl* image = guiControl(toInt(L, 4));
    if (!icon || !frame || !label || !image)
        return 0;
    image->SetImage(icon->GetTexture(0), nullptr);
    const int weapon = icon->GetPrimaryKey();
    // The order of the tests matters. Key 1000 is taken as the invasion first; then a draw value 2
    // above zero marks the key as an ability; what remains is looked up as a weapon.
    const TextBuffer* text = weapon == INVASION_WEAPON     ? Attribute::getAbilityTooltip(Attribute::INVASION)
                             : icon->GetDrawData(2) > 0.0f ? Attribute::getAbilityTooltip(weapon)
                                                           : Attribute::getWeaponTooltip(weapon);
    label->SetText(MString(formatted(text).c_str()));
    // Has to follow SetText and precede GetTextRect, since the height below is taken from the
    // rectangle measured for the new text.
    label->CalculateTextRect(nullptr);
    const MRectangle textRect = label->GetTextRect();
    const int height = textRect.bottom - textRect.top;
    label->SetSize(label->GetWidth(), height);
    // The frame leaves 20 units around the text, so a text 60 high gives a frame of 80. It is
    // resized before the image is placed, because the image's position is computed from the
    // frame's new size.
    frame->SetSize(frame->GetWidth(), height + 20);
    image->SetPosition(frame->GetWidth() - image->GetWidth() - 6, frame->GetHeight() - image->GetWidth() - 6);
    return 0;
}

// ---- debug displays ----

struct DebugId {
    const char* name;
    int flag; // -1: the configuration value only
};

// Ties the names the scripts use to the collector's flags. An entry here makes a display reachable
// by name; the "ALL" branches below have their own lists and do not read this table.
const DebugId DEBUG_IDS[] = {
    {"SsAIs", MGuiInfoCollector::DBG_SSAIS},       {"Spheres", -1},
    {"FPS", MGuiInfoCollector::DBG_FPS},           {"Parties", MGuiInfoCollector::DBG_PARTIES},
    {"Entities", MGuiInfoCollector::DBG_ENTITIES}, {"Profile", MGuiInfoCollector::DBG_PROFILE},
    {"Recycle", MGuiInfoCollector::DBG_RECYCLE},   {"GeneDamage", MGuiInfoCollector::DBG_GENE_DAMAGE},
    {"SsAI", MGuiInfoCollector::DBG_SSAI},         {"StAI", MGuiInfoCollector::DBG_STAI},
    {"Particle", MGuiInfoCollector::DBG_PARTICLE},
};

// A configuration switch; a key the file lacks is left unwritten.
CfgVar* configSwitch(const char* name) {
    Framework* fw = Framework::framework;
    return fw && fw->config ? fw->config->get(name) : nullptr;
}

// Goes through configSwitch, so without a framework, a configuration or the key the write is
// simply dropped.
void writeSwitch(const char* name, bool on) {
    if (CfgVar* v = configSwitch(name))
        v->setBool(on);
}

// The single place that switches a display on or off. A negative flag has no state in the
// collector and lives in the configuration alone, while DBG_SSAIS is kept in both, so going round
// this function would let its two copies drift apart.
void setDebug(int flag, bool on) {
    if (flag < 0) {
        writeSwitch("dbgDrawSpheres", on);
        return;
    }
    collector()->SetDebugDraw(flag, on);
    if (flag == MGuiInfoCollector::DBG_SSAIS)
        writeSwitch("drawDebugInfo", on);
}

// Reads the state from where setDebug keeps it and, for a real flag, writes through setDebug so
// that the configuration copy of DBG_SSAIS follows. A negative flag is flipped in the
// configuration directly.
void toggleDebug(int flag) {
    if (flag >= 0) {
        setDebug(flag, !collector()->GetDebugDraw(flag));
    } else if (CfgVar* v = configSwitch("dbgDrawSpheres")) {
        v->setBool(!v->getBool());
    }
}

// Compares without regard to case; null for an unknown name, which both callers ignore.
const DebugId* debugId(const char* name) {
    for (const DebugId& d : DEBUG_IDS)
        if (LineTokens::sameNoCase(name, d.name))
            return &d;
    return nullptr;
}

int mEnableDebugDraw(lua_State* L) {
    if (args(L) != 2)
        raise(L, "mEnableDebugDraw: invalid argument count; expected: debugDrawID,bool");
    // Tests for the string type itself because lua_tostring also converts numbers, which are not
    // meant as names here.
    if (lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const char* id = lua_tostring(L, 1);
    // Nil means off and other values mean on; the number 0 is not nil and therefore switches on.
    const bool on = !lua_isnil(L, 2);
    if (LineTokens::sameNoCase(id, "ALL")) {
        // This list includes the spheres, by -1, but not DBG_GENE_DAMAGE, which is reached by its
        // own name. The casts give the enumerators and the plain -1 one common type, which the
        // braced list needs.
        for (int flag : {int(MGuiInfoCollector::DBG_SSAIS), -1, int(MGuiInfoCollector::DBG_STAI),
                         int(MGuiInfoCollector::DBG_FPS), int(MGuiInfoCollector::DBG_RECYCLE),
                         int(MGuiInfoCollector::DBG_PROFILE), int(MGuiInfoCollector::DBG_PARTICLE),
                         int(MGuiInfoCollector::DBG_PARTIES), int(MGuiInfoCollector::DBG_ENTITIES),
                         int(MGuiInfoCollector::DBG_SSAI)})
            setDebug(flag, on);
    } else if (const DebugId* d = debugId(id)) {
        setDebug(d->flag, on);
    }
    return 0;
}

int mToggleDebugDraw(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mToggleDebugDraw: invalid argument count; expected: debugDrawID");
    const char* id = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    if (!id)
        return 0;
    if (LineTokens::sameNoCase(id, "ALL")) {
        // Flips each display by itself, so a mixture of on and off stays a mixture, inverted.
        // Neither the spheres nor DBG_GENE_DAMAGE is in this list; both can still be toggled by
        // name.
        for (int flag :
             {MGuiInfoCollector::DBG_SSAIS, MGuiInfoCollector::DBG_SSAI, MGuiInfoCollector::DBG_FPS,
              MGuiInfoCollector::DBG_STAI, MGuiInfoCollector::DBG_PROFILE, MGuiInfoCollector::DBG_RECYCLE,
              MGuiInfoCollector::DBG_PARTICLE, MGuiInfoCollector::DBG_PARTIES,
              MGuiInfoCollector::DBG_ENTITIES})
            toggleDebug(flag);
    } else if (const DebugId* d = debugId(id)) {
        toggleDebug(d->flag);
    }
    return 0;
}

// One number serves two displays, and both react if both are on. With 3 the panel becomes 3 and
// the profiler shows set 2; with 9 the panel is held at 7 and the profiler is left alone.
int mDebugDrawPannelIndex(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mDebugDrawPannelIndex: invalid argument count; expected: index");
    if (lua_type(L, 1) != LUA_TNUMBER)
        return 0;
    const int index = toInt(L, 1);
    MGuiInfoCollector* gui = collector();
    if (gui->GetDebugDraw(MGuiInfoCollector::DBG_SSAIS))
        gui->SetDebugPanelIndex(std::min(std::max(index, 0), 7));
    Framework* fw = Framework::framework;
    if (gui->GetDebugDraw(MGuiInfoCollector::DBG_PROFILE) && fw && fw->profiler && index >= 1 && index <= 5)
        fw->profiler->setDisplayStats(index - 1);
    return 0;
}

int mShowHideGrid(lua_State* L) {
    if (args(L) != 1)
        raise(L, "mShowHideGrid: invalid argument count; expected: TEST");
    // lua_tonumber yields 0 for a value that is not a number, so nil hides the grid as 0 does.
    collector()->SetGridFlag(lua_tonumber(L, 1) != 0 ? 1 : 0);
    return 0;
}

// The party's name as the script types know it; null when none.
const char* partyName(int index) {
    // The name comes from the elements of the TParty script type, whose count can be smaller than
    // the number of parties, hence the range test. The pointer belongs to that type.
    Type* type = Type::getType(TParty::ID);
    if (!type || index < 0 || index >= type->elements.getSize())
        return nullptr;
    return type->elements[index].name;
}

// Steps the local party to the next one that plays, wrapping at 256; in a
// network game a player never takes over another party.
int switchPlayer(int step) {
    GameState* gs = GameState::current();
    Framework* fw = Framework::framework;
    if (!gs || (fw && fw->gameFlow && fw->gameFlow->isMultiplayer))
        return 0;
    int index = collector()->GetActivePlayerID();
    for (int visited = 0; visited < GameState::MAX_PARTIES; ++visited) {
        // MAX_PARTIES is added so that the remainder does not turn negative: from party 0 with
        // step -1 it gives (0 - 1 + 256) % 256 = 255.
        index = (index + step + GameState::MAX_PARTIES) % GameState::MAX_PARTIES;
        const Player& p = gs->players[index];
        // The last of the MAX_PARTIES rounds arrives back at the starting party, so if no other
        // party plays, the local one is picked again, provided it plays itself.
        if (!playing(p) || !p.active)
            continue;
        // A party whose index has no script name is still taken over, just without an
        // announcement.
        if (const char* name = partyName(index))
            gs->announce(name, -1);
        gs->activePlayer = index;
        return 0;
    }
    return 0;
}

int mPreviousPlayer(lua_State*) {
    return switchPlayer(-1);
}

int mNextPlayer(lua_State*) {
    return switchPlayer(1);
}

// Resets human and computer parties whether or not they are active, a wider choice than
// mGetGameStatistic makes.
int mResetStatistic(lua_State*) {
    if (GameState* gs = GameState::current())
        for (Player& p : gs->players)
            if (playing(p))
                p.ResetStatFields();
    return 0;
}

int mCaptureScreen(lua_State*) {
    Capturer::snap("screen", true);
    return 0;
}

struct Registration {
    const char* name;
    lua_CFunction function;
};

// The strings are the global names under which scripts call these functions, so a function missing
// here cannot be reached from Lua through this registration, and renaming an entry breaks the
// screens that use it.
const Registration FUNCTIONS[] = {
    {"mDebugDrawPannelIndex", mDebugDrawPannelIndex},
    {"mPreviousPlayer", mPreviousPlayer},
    {"mNextPlayer", mNextPlayer},
    {"mEnableDebugDraw", mEnableDebugDraw},
    {"mToggleDebugDraw", mToggleDebugDraw},
    {"mGetGeneInfo", mGetGeneInfo},
    {"mClearGenesFromToolTip", mClearGenesFromToolTip},
    {"mDrawGenesOnToolTip", mDrawGenesOnToolTip},
    {"mUpdateToolTipText", mUpdateToolTipText},
    {"mGetPlayersNamesAndIDs", mGetPlayersNamesAndIDs},
    {"mGetPlayersNamesAndIDs1", mGetPlayersNamesAndIDs1},
    {"mGetPlayerNameById", mGetPlayerNameById},
    {"mShowHideGrid", mShowHideGrid},
    {"mSetInfoControls", mSetInfoControls},
    {"mMoveCamera", mMoveCamera},
    {"mZoomMiniMap", mZoomMiniMap},
    {"mMoveUnitToMiniMapLocation", mMoveUnitToMiniMapLocation},
    {"mCenterCameraToMiniMap", mCenterCameraToMiniMap},
    {"mChangeMiniMapViewFilter", mChangeMiniMapViewFilter},
    {"mDefaultMiniMapView", mDefaultMiniMapView},
    {"mCreateCoordinateTable", mCreateCoordinateTable},
    {"mGetPlayerObjectives", mGetPlayerObjectives},
    {"mNotifyOnFrameActivated", mNotifyOnFrameActivated},
    {"mNotifyOnShowDiplomatList", mNotifyOnShowDiplomatList},
    {"mNotifyOnOpenProductionPannel", mNotifyOnOpenProductionPannel},
    {"mSetFireMode", mSetFireMode},
    {"mSelectBattleGroup", mSelectBattleGroup},
    {"mToggleFactionFlagMode", mToggleFactionFlagMode},
    {"mGetGameStatistic", mGetGameStatistic},
    {"mResetStatistic", mResetStatistic},
    {"mCaptureScreen", mCaptureScreen},
    {"mToggleSpecialFireMode", mToggleSpecialFireMode},
    {"mSetWeaponInfo", mSetWeaponInfo},
    {"mGetInfoControlID", mGetInfoControlID},
    {"mToggleGeneMode", mToggleGeneMode},
};

struct DrawCallback {
    const char* name;
    MRenderFunction function;
};

// These names go to the function manager and not into Lua globals.
const DrawCallback DRAW_CALLBACKS[] = {
    {"MiniMapRenderFunction", &MGuiMiniMapInfo::render},
    {"RenderBattleView", ingamedraw::RenderBattleView},
    {"RenderDiplomacyRoomView", ingamedraw::RenderDiplomacyRoomView},
    {"RenderCurrentEntityView", ingamedraw::RenderCurrentEntityView},
    {"RenderShipIcon", ingamedraw::RenderShipIcon},
    {"RenderShipInspectView", ingamedraw::RenderShipInspectView},
    {"RenderBuildUnitButton", ingamedraw::RenderBuildUnitButton},
    {"RenderWeaponGene", ingamedraw::RenderWeaponGene},
    {"RenderTexts", ingamedraw::RenderTexts},
    {"RenderGene", ingamedraw::RenderGene},
    {"RenderShipInvadeBar", ingamedraw::RenderShipInvadeBar},
    {"RenderModifier", ingamedraw::RenderModifier},
    {"RenderProjectile", ingamedraw::RenderProjectile},
};

// Holds whole numbers, which is why the fractional ROTATE_CAMERA_TIME is set separately from the
// tables.
struct Constant {
    const char* name;
    int value;
};

// Builds the global's name from the enumerator itself, so the two cannot differ. The entries
// written out by hand are those whose name in the scripts is spelled differently from the
// enumerator.
#define CONTROL(name)                                                                                        \
    { #name, name }
// Screens pass these values back as arguments, for instance the NOTIFY_ ones to
// mNotifyOnFrameActivated, so they have to come from the same enumerators the C++ side compares
// with.
const Constant CONTROLS[] = {
    {"FLEET_PANNEL_TOOLTIP", FLEET_PANEL_TOOLTIP},
    CONTROL(GENE_TOOLTIP),
    CONTROL(MAIN_GAME_SCREEN),
    CONTROL(ACTIVE_PLAYER_BLOOD_LABEL),
    CONTROL(ACTIVE_PLAYER_MAINTENANCE_LABEL),
    CONTROL(ACTIVE_PLAYER_SHIP_FRAME),
    CONTROL(SHIP_ICON_TEMPLATE),
    CONTROL(GENE_ICON_TEMPLATE),
    CONTROL(EMPTY_GENE_SLOT_TEMPLATE),
    CONTROL(EMPTY_GENE_SLOT_TEMPLATE_SMALL),
    CONTROL(TRADE_SHIP_TEMPLATE),
    CONTROL(TRADE_GENE_TEMPLATE),
    CONTROL(NOTIFY_BATTLE_VIEW_ACTIVATED),
    CONTROL(NOTIFY_DIPLOMACY_ACTIVATED),
    CONTROL(NOTIFY_LABORATORY_ACTIVATED),
    CONTROL(NOTIFY_STARMAP_ACTIVATED),
    CONTROL(TRADE_SHIP_LEFT),
    CONTROL(TRADE_GENE_LEFT),
    CONTROL(TRADE_ITEMS_LEFT),
    CONTROL(TRADE_SHIP_RIGHT),
    CONTROL(TRADE_GENE_RIGHT),
    CONTROL(TRADE_ITEMS_RIGHT),
    CONTROL(TRADING_FRAME),
    CONTROL(GENE_TOOLTIP_TEMPLATE),
    CONTROL(SHIP_TOOLTIP_TEMPLATE),
    CONTROL(SHIP_ORDER_FRAME),
    CONTROL(SHIP_ENEMY_ORDER_FRAME),
    CONTROL(ACTIVE_PLAYER_MINI_MAP_FRAME),
    CONTROL(ACTIVE_PLAYER_MINI_MAP_BACK),
    CONTROL(SOFT_SELECTION),
    CONTROL(INVADE_CONTROL),
    CONTROL(MASS_SELECTION),
    CONTROL(PLAYER_GENE_ICON),
    CONTROL(PLAYER_WEAPON_ICON),
    CONTROL(PLAYER_MODIFIER_ICON),
    CONTROL(TEXT_TEMPLATE),
    CONTROL(ATTACK_ORDER_BUTTON),
    CONTROL(MOVE_ORDER_BUTTON),
    CONTROL(CONSUME_ORDER_BUTTON),
    CONTROL(STORE_ORDER_BUTTON),
    CONTROL(PRODUCE_ORDER_BUTTON),
    CONTROL(HEAL_ORDER_BUTTON),
    {"TEHNO_HEAL_ORDER_BUTTON", TECHNO_HEAL_ORDER_BUTTON},
    CONTROL(HARVEST_ORDER_BUTTON),
    CONTROL(STOP_ORDER_BUTTON),
    CONTROL(HOLD_FIRE_ORDER_BUTTON),
    CONTROL(HOLD_POSITION_ORDER_BUTTON),
    CONTROL(ABORT_CREATION_ORDER_BUTTON),
    CONTROL(GUARD_ORDER_BUTTON),
    CONTROL(UPGRADE_PRODUCE_MOTHERSHIP_ORDER_BUTTON),
    CONTROL(ABORT_UPGRADE_PRODUCE_MOTHER_SHIP_ORDER_BUTTON),
    CONTROL(UPGRADE_PRODUCE_LAB_ORDER_BUTTON),
    CONTROL(ABORT_UPGRADE_PRODUCE_LAB_ORDER_BUTTON),
    CONTROL(UPGRADE_STORE_BLOOD_ORDER_BUTTON),
    CONTROL(ABORT_STORE_BLOOD_ORDER_BUTTON),
    CONTROL(MIL_AB_1_BUTTON),
    CONTROL(MIL_AB_2_BUTTON),
    CONTROL(MIL_AB_3_BUTTON),
    CONTROL(DEF_AB_1_BUTTON),
    CONTROL(DEF_AB_2_BUTTON),
    CONTROL(INQ_AB_1_BUTTON),
    CONTROL(INQ_AB_2_BUTTON),
    {"LABARATORY_FRAME", LABORATORY_FRAME},
    CONTROL(BUILTIN_ABILITY_ORDER_BUTTON),
    CONTROL(LAB_SPECIAL_ITEM_GENES),
    CONTROL(LAB_SHIP_LEFT),
    CONTROL(LAB_SHIP_RIGHT),
    {"LAB_FLEET_PANNEL", LAB_FLEET_PANEL},
};
#undef CONTROL

// After "ROTATE_CAMERA_TIME".
const Constant CODES[] = {
    {"STARTSELECTION_EV", 1},
    {"ENDSELECTION_EV", 2},
    {"ZOOMOUT_EV", 3},
    {"ZOOMIN_EV", 4},
    {"ACTION_EV", 5},
    {"POINTERMOVE_EV", 6},
    {"CAMERA_EV_ROTATE", 7},
    {"FLEET_SELECTION_EV", 8},
    {"FLEET_ACTION_EV", 9},
    {"FLEET_ACTION_SEL_EV", 10},
    {"FOCUS_EV", 11},
    {"NORMAL_KEY_EV", 0},
    {"SHIFT_KEY_EV", 1},
    {"CTRL_KEY_EV", 2},
    {"RELATION_HOSTILE", Player::HOSTILE},
    {"RELATION_NEUTRAL", Player::NEUTRAL},
    {"RELATION_FRIENDLY", Player::FRIENDLY},
    {"MNO_GENES", MNO_GENES},
    {"MSPECIAL_GENES", MSPECIAL_GENES},
    {"MALL_GENES", MALL_GENES},
    {"MALL_SHIPS", MALL_SHIPS},
    {"MALL_COMBAT", MALL_COMBAT},
    {"MALL_COMBAT_NO_MOTHERSHIP", MALL_COMBAT_NO_MOTHERSHIP},
    {"PLAYER_PROJECTILE_ICON", PLAYER_PROJECTILE_ICON},
    {"PLAYER_PROJECTILE_FRAME", PLAYER_PROJECTILE_FRAME},
};

// The screens' camera rotation step, the single-precision tenth as it is.
constexpr float ROTATE_CAMERA_TIME = 0.1f;

// The push has to come first, since SetGlobal names the value that was just put on the stack.
void setNumber(LuaScript& script, const char* name, double value) {
    script.PushNumber(value);
    script.SetGlobal(name);
}

} // namespace

// Registers with the global script; the overload with an argument does the same for a script of
// the caller's choice.
void MGuiInfoCollector::RegisterLuaFunctions() {
    RegisterLuaFunctions(GlobalScript);
}

// Publishes the functions and constants as globals of the given script, and the draw callbacks in
// the shared function manager. Calling it for a second script therefore registers the same
// callbacks there again.
void MGuiInfoCollector::RegisterLuaFunctions(LuaScript& script) {
    for (const Registration& r : FUNCTIONS) {
        // The 0 means that no upvalues are bound; the functions reach their state through the
        // singletons instead.
        script.PushCClosure(r.function, 0);
        script.SetGlobal(r.name);
    }
    MFunctionManager* functions = MFunctionManager::Instance();
    for (const DrawCallback& d : DRAW_CALLBACKS)
        functions->RegisterFunction(MString(d.name), d.function);
    for (const Constant& c : CONTROLS)
        setNumber(script, c.name, c.value);
    // Widened from float, so the script sees about 0.10000000149 and not the double nearest to
    // 0.1.
    setNumber(script, "ROTATE_CAMERA_TIME", double(ROTATE_CAMERA_TIME));
    for (const Constant& c : CODES)
        setNumber(script, c.name, c.value);
}

} // namespace MsGUI
