// The control update of each tick: the panel data pushed into the controls
// the Lua screens registered, the highlights over units, the laboratory's
// gene pool, the trading panel and the under-attack alarms; and the gene
// drawing of one unit into a frame.
#include "interface/MGuiInfoCollector.h"

#include "core/Weapon.h"
#include "foundation/IntConvert.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "gui/MBaseControl.h"
#include "gui/MDrawInfo.h"
#include "gui/MGameEvent.h"
#include "interface/GuiEventsOff.h"
#include "interface/MGameOrderDispatcher.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace MsGUI {

namespace {

// The width and height that screen positions are tested against. Positions in view.visibleObjects
// count y upward, while controls count it downward, so the drawing code converts with SCREEN_H -
// y.
constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 1024;
// Floor for the highlight radius, so that a tiny or distant unit still gets a visible mark.
constexpr float MIN_RADIUS = 18.0f;

Entity* entityOf(Handle h) {
    Framework* fw = Framework::framework;
    return fw && fw->world ? fw->world->getEntity(h) : nullptr;
}

// Gives null for a handle without an entity, an entity without its specific part, one that is no
// ship, and a dead ship, so callers need a single test.
Ship* liveShip(const Handle& h) {
    Entity* e = entityOf(h);
    Ship* s = e && e->getSpecific() ? Ship::of(e) : nullptr;
    return s && !s->isDead ? s : nullptr;
}

// Adapter in the form Group::sort takes: two untyped pointers to Handle, ordered by
// CompareSelectionOrder.
int compareSelection(const void* a, const void* b) {
    return CompareSelectionOrder(*static_cast<const Handle*>(a), *static_cast<const Handle*>(b));
}

// A control that was not registered counts as hidden.
bool shown(MBaseControl* c) {
    return c && c->GetVisible();
}

bool onScreen(int x, int y) {
    return x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H;
}

void setText(MBaseControl* c, const char* text) {
    if (c)
        c->SetText(MString(text));
}

// The text rectangle must be calculated before it is read, or the height would belong to an
// earlier text. The control must not be null.
int textHeight(MBaseControl* c) {
    c->CalculateTextRect(nullptr);
    const MRectangle r = c->GetTextRect();
    return r.bottom - r.top;
}

// A highlight over a unit: one tick's draw stamp of the template.
struct Highlight {
    MDrawInfo info;
    explicit Highlight(MBaseControl* templ, const Handle& unit)
        : info(MPoint(0, 0), templ, MColor(1, 1, 1, 1)) {
        info.SetTag(unit);
    }
};

float weaponDrawValue(const MWeaponInfo& w) {
    return w.cooldownLeft;
}

void placeIcon(MBaseControl* icon, MBaseControl* parent, int x, int y) {
    icon->SetPosition(x, y);
    parent->AddControl(icon);
}

} // namespace

// Folds the groups, the hovered units and the active units into one bit mask per handle: bit g
// stands for group g, so HOVERED_BIT and ACTIVE_BIT must lie above the group bits. Later steps of
// the tick look units up here instead of scanning the groups, so it has to be rebuilt before them.
void MGuiInfoCollector::BuildSelectionIndex() {
    selection.index.clear();
    for (int g = 0; g < NUM_GROUPS; ++g)
        for (int i = 0; i < selection.groups[g].getSize(); ++i)
            selection.index[selection.groups[g].getMember(i)] |= 1 << g;
    for (int i = 0; i < selection.potential.getSize(); ++i)
        selection.index[selection.potential.getMember(i)] |= HOVERED_BIT;
    for (int i = 0; i < selection.active.getSize(); ++i)
        selection.index[selection.active.getMember(i)] |= ACTIVE_BIT;
}

bool MGuiInfoCollector::Indexed(const Handle& h, int bit) const {
    auto it = selection.index.find(h);
    return it != selection.index.end() && (it->second & bit);
}

// Groups from 1 up take precedence over group 0, and the lowest number wins: a unit in groups 0
// and 3 has mask 9 and yields 3. A unit that is merely hovered or active yields -1, like one that
// is not indexed.
int MGuiInfoCollector::CachedSelectionID(const Handle& h) const {
    auto it = selection.index.find(h);
    if (it == selection.index.end())
        return -1;
    for (int n = 1; n < NUM_GROUPS; ++n)
        if (it->second & (1 << n))
            return n;
    return it->second & 1 ? 0 : -1;
}

bool MGuiInfoCollector::InGroup0(const Handle& h) const {
    // Mask value 1 is bit 0, the bit of group 0.
    return Indexed(h, 1);
}

// Raises an event at each attacked ship that has been out of sight for a while, then makes one
// announcement for them together. The caller must have checked activePlayerID, which is used here
// as an array index.
void MGuiInfoCollector::RaiseUnderAttackAlarm(GameState& gs) {
    Framework* fw = Framework::framework;
    if (!fw)
        return;
    const int now = fw->getTickCount();
    const float length = fw->getTickLength();
    // Ticks times tick length gives the time since the last announcement. At a length of 0.25, 80
    // ticks make exactly 20 and are still too few; the 81st passes.
    if (float(now - lastAnnounceTick) * length <= 20.0f)
        return;
    const Collection<Handle>& ships = gs.players[activePlayerID].shipsList;
    int alarms = 0;
    bool base = false;
    // The search ends at the first attacked ship in the base, since that already settles which
    // announcement is made; ships after it get no event.
    for (int i = 0; i < ships.getSize() && !base; ++i) {
        Entity* e = entityOf(ships[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        // Ships seen on screen within the last 5 units of time are left out, as the player could
        // see that attack.
        if (!s || !s->isUnderAttack() || float(now - s->lastSeenOnScreenTick) * length <= 5.0f)
            continue;
        float p[3];
        e->interpPosition(p);
        MGameEvent::Instance()->AddEvent(MMath::MVector3(p), MSIGNAL_TYPE(2), 15.0f, Handle(), -1);
        ++alarms;
        base = s->isInBase();
    }
    if (!alarms)
        return;
    gs.announce(gGlobalMessages[base ? GM_BASE_UNDER_ATTACK : GM_FORCES_UNDER_ATTACK], nullptr,
                activePlayerID);
    // Stamped only after an alarm was raised, so quiet ticks do not restart the waiting time.
    lastAnnounceTick = now;
}

// Fills the list in display order: first the sorted ships without a numbered group, then the
// members of groups 1 and up. A ship in both group 0 and group 3 comes in with group 3, because
// CachedSelectionID reports the higher group for it.
void MGuiInfoCollector::BuildFleetList(Group& fleet) {
    MPlayerInfo* me = GetPlayerInfo(activePlayerID);
    if (!me)
        return;
    for (const auto& entry : me->ships) {
        const int id = CachedSelectionID(entry.first);
        if (id == -1 || id == 0)
            fleet.add(entry.first);
    }
    // Sorted before the groups are appended, so that the comparison cannot mix group members in
    // among the ungrouped ships.
    if (fleet.getSize() > 1)
        fleet.sort(compareSelection);
    for (int g = 1; g < NUM_GROUPS; ++g)
        for (int i = 0; i < selection.groups[g].getSize(); ++i)
            fleet.add(selection.groups[g].getMember(i));
}

// Marks the units that fleet ships are invading or being invaded by. Partners are collected first
// and drawn afterwards.
void MGuiInfoCollector::DrawInvadeHighlights(const Group& fleet) {
    MBaseControl* screen = GetInfoControl(MAIN_GAME_SCREEN);
    MBaseControl* templ = GetInfoControl(INVADE_CONTROL);
    Group partners;
    for (int i = 0; i < fleet.getSize(); ++i) {
        Entity* e = entityOf(fleet.getMember(i));
        Ship* s = e && e->getSpecific() ? Ship::of(e) : nullptr;
        ShipScript* script = s ? ShipScript::of(e) : nullptr;
        // Invasion runs while either side of one is set.
        if (script && (s->invasion.invading || s->invasion.beingInvaded))
            partners.add(script->invasionPartner());
    }
    if (!screen || !templ)
        return;
    for (int i = 0; i < partners.getSize(); ++i) {
        const Handle h = partners.getMember(i);
        // Active and hovered units are left out here.
        if (Indexed(h, ACTIVE_BIT | HOVERED_BIT))
            continue;
        auto seen = view.visibleObjects.find(h);
        Highlight hl(templ, h);
        hl.info.SetDrawData(seen == view.visibleObjects.end() ? MIN_RADIUS : seen->second.radius, 0);
        // A partner out of view keeps the position 0, 0 from the Highlight constructor and the
        // minimum radius.
        if (seen != view.visibleObjects.end())
            hl.info.SetPos(MPoint(IntConvert::toInt(seen->second.screen[0]),
                                  SCREEN_H - IntConvert::toInt(seen->second.screen[1])));
        screen->Draw(hl.info);
    }
}

// Lays the item icons of a ship in a row above it and returns the height the row takes, which
// callers pass on to the highlight: 35 with a player-fired weapon placed, 25 with other items
// alone, 0 with none.
int MGuiInfoCollector::PlaceWeaponRow(MShipInfo& info, int sx, int sy, int rowY, bool allItems) {
    MBaseControl* screen = GetInfoControl(MAIN_GAME_SCREEN);
    if (!screen)
        return 0;
    int special = 0;
    for (auto& w : info.weapons)
        special += w.second.playerFired ? 1 : 0;
    // Half of the 36 step per player-fired weapon centres these on the unit: three of them start
    // at sx - 54 and follow at sx - 18 and sx + 18.
    int x = sx - 18 * special;
    bool placedSpecial = false, placedOther = false;
    auto place = [&](MWeaponInfo& item, int y, float value) {
        MBaseControl* icon = item.GetControl();
        if (!icon)
            return false;
        icon->SetDrawData(value, 1);
        // Elements 3 and 4 carry the position of the unit the icon belongs to; the icons put into
        // the fleet bar get -1 there instead.
        icon->SetDrawData(float(sx), 3);
        icon->SetDrawData(float(sy), 4);
        placeIcon(icon, screen, x, y);
        return true;
    };
    for (auto& w : info.weapons)
        if (w.second.playerFired) {
            placedSpecial |= place(w.second, rowY, weaponDrawValue(w.second));
            x += 36;
        }
    // The remaining items continue to the right of the player-fired ones, 5 lower and in steps of
    // 25. x moves on even where an item has no control, which leaves a gap.
    if (allItems) {
        for (auto& w : info.weapons)
            if (!w.second.playerFired) {
                placedOther |= place(w.second, rowY + 5, weaponDrawValue(w.second));
                x += 25;
            }
        for (auto& a : info.abilities) {
            placedOther |= place(a.second, rowY + 5, 0.0f);
            x += 25;
        }
    }
    return placedSpecial ? 35 : placedOther ? 25 : 0;
}

// Takes the ship icons of the last tick out of the bar and keeps its other children in their
// order. UpdateFleetBar then adds back the icons of living ships, so the icon of a dead one stays
// out.
void MGuiInfoCollector::UnlinkShipIcons(MBaseControl& bar, const MPlayerInfo& me) {
    // The icons leave the bar in one pass: adding each back would search
    // the bar's list for it first, a cost that grows with the fleet.
    std::set<int> icons;
    for (const auto& entry : me.ships)
        icons.insert(entry.second.controlId);
    std::vector<MBaseControl*> others;
    for (MBaseControl* c : bar.GetChilds())
        if (!icons.count(c->GetID()))
            others.push_back(c);
    // Equal sizes mean that no ship icon was in the bar, so it need not be rebuilt.
    if (others.size() == bar.GetChilds().size())
        return;
    bar.ClearChilds();
    for (MBaseControl* c : others)
        bar.AddControl(c);
}

// Goes through the fleet once and, per ship, refreshes its bar icon, collects order panels if it
// is selected, places its weapons or genes, and draws its highlight. It relies on the selection
// index of this tick, and on the order panel masks having been cleared before.
void MGuiInfoCollector::UpdateFleetBar(const Group& fleet) {
    MPlayerInfo* me = GetPlayerInfo(activePlayerID);
    MBaseControl* bar = GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME);
    MBaseControl* screen = GetInfoControl(MAIN_GAME_SCREEN);
    MBaseControl* soft = GetInfoControl(SOFT_SELECTION);
    MBaseControl* lab = GetInfoControl(LABORATORY_FRAME);
    MBaseControl* emptySlot = GetInfoControl(EMPTY_GENE_SLOT_TEMPLATE_SMALL);
    if (!me)
        return;
    if (bar)
        UnlinkShipIcons(*bar, *me);
    for (int i = 0; i < fleet.getSize(); ++i) {
        const Handle h = fleet.getMember(i);
        auto found = me->ships.find(h);
        // The fleet list also takes in group members, which need not be among the player's ships;
        // those and dead ships are skipped.
        Ship* s = found == me->ships.end() ? nullptr : liveShip(h);
        if (!s)
            continue;
        MShipInfo& info = found->second;
        MBaseControl* icon = info.GetControl();
        const int group = CachedSelectionID(h);
        if (icon) {
            icon->SetState(CONTROL_STATES(0));
            icon->SetDrawData(float(group), 0);
            if (bar)
                bar->AddControl(icon);
            // Weapon icons and gene stamps of the last tick must go before new ones are put on the
            // icon, or they would pile up.
            icon->ClearChilds();
            icon->ClearDrawElements();
        }
        const bool docked = s->docking.docked;
        auto seen = view.visibleObjects.find(h);
        // A ship without a view entry gets a position outside the screen, so the onScreen test
        // below sends its contents to the bar icon.
        float px = -100.0f, py = -100.0f, radius = MIN_RADIUS;
        if (seen != view.visibleObjects.end()) {
            px = seen->second.screen[0];
            py = seen->second.screen[1];
            radius = std::max(seen->second.radius, MIN_RADIUS);
        }
        const int sx = IntConvert::toInt(px), sy = SCREEN_H - IntConvert::toInt(py);
        const bool hovered = Indexed(h, HOVERED_BIT);
        const bool selected = InGroup0(h);
        Highlight hl(soft, h);
        // Docked ships get no highlight. In normal fire mode unselected ships get none here
        // either; in the other fire modes they are marked whether selected or not.
        bool drawHighlight = !docked;
        hl.info.SetDrawData(radius, 1);
        if (selected) {
            if (icon)
                icon->SetState(CONTROL_STATES(1));
        } else if (modes.fire == MFIRE_NORMAL) {
            drawHighlight = false;
        }
        // When this is false, the highlight has been switched off above and needs no position.
        if (selected || modes.fire != MFIRE_NORMAL) {
            if (hovered || modes.fire != MFIRE_NORMAL)
                hl.info.SetDrawData(1.0f, 4);
            hl.info.SetPos(MPoint(sx, sy));
        }
        if (selected)
            CollectShipOrderPanels(info);
        // The row sits 56 above the upper edge of the highlight. With py 500 and radius 20 it lies
        // at 448, while the unit's centre is at 524.
        const int rowY = IntConvert::toInt(float(SCREEN_H) - (py + radius + 56.0f));
        int rowHeight = 0;
        const bool labShown = shown(lab);
        // Chooses what hangs on the bar icon. Genes win while the laboratory is shown. Otherwise a
        // ship off the screen shows its weapons on the icon, as does one on screen in gene mode 2,
        // while other ships on screen may get the row above the unit instead. Docked ships show no
        // weapons.
        enum { NONE, GENES, WEAPONS } contents = NONE;
        if (onScreen(IntConvert::toInt(px), IntConvert::toInt(py))) {
            if (labShown)
                contents = GENES;
            else if (modes.gene == 2)
                contents = docked ? NONE : WEAPONS;
            else if (!docked && !(modes.fire == MFIRE_NORMAL && !hovered))
                rowHeight = PlaceWeaponRow(info, sx, sy, rowY, hovered || modes.fire == 3);
        } else {
            contents = labShown ? GENES : docked ? NONE : WEAPONS;
        }
        // Icons run leftward from the bar icon. The step is subtracted before placing, so the
        // first player-fired weapon lands at -40 when nothing precedes it. In fire mode 3
        // abilities and ordinary weapons come first, at -30, -56 and so on.
        if (contents == WEAPONS && icon && modes.fire != MFIRE_NORMAL) {
            int x = -4;
            auto put = [&](MWeaponInfo& item, int step) {
                x -= step;
                if (MBaseControl* c = item.GetControl()) {
                    c->SetDrawData(weaponDrawValue(item), 1);
                    c->SetDrawData(-1.0f, 3);
                    c->SetDrawData(-1.0f, 4);
                    placeIcon(c, icon, x, 21);
                }
            };
            if (modes.fire == 3) {
                for (auto& a : info.abilities)
                    put(a.second, 26);
                for (auto& w : info.weapons)
                    if (!w.second.playerFired)
                        put(w.second, 26);
            }
            for (auto& w : info.weapons)
                if (w.second.playerFired)
                    put(w.second, 36);
        }
        if (contents == GENES && icon && s->isOrganic) {
            // Genes fill columns of two, going left: numbers 0 and 1 stand at x -34 with y -7 and
            // 20, number 2 at -57 and -7.
            int k = 0;
            for (auto& g : info.genes) {
                MBaseControl* gi = g.second.GetControl();
                const int x = -34 - 23 * (k / 2);
                const int y = k % 2 ? 20 : -7;
                if (gi) {
                    // Drawn as a half-size stamp instead of being added as a child:
                    // LayOutLabShipGenes places the same controls in the laboratory, and their
                    // position there is left alone.
                    MDrawInfo d(MPoint(x, y), gi, MColor(1, 1, 1, 1));
                    d.SetScale(MMath::MVector2(0.5f, 0.5f));
                    d.SetDrawData(1.0f, 0);
                    icon->Draw(d);
                }
                ++k;
            }
            const DNA* dna = s->genes;
            // Without DNA or with a negative maximum there are no free slots to show. If the size
            // exceeds the maximum the count is negative and the loop does not run.
            const int free = dna && dna->getMaxSize() >= 0 ? dna->getMaxSize() - dna->getSize() : 0;
            // k carries on from the genes, so empty slots follow them in the same grid: after
            // three genes the first empty slot is number 3, at -48 and 26.
            for (int f = 0; f < free && emptySlot; ++f, ++k) {
                const int x = -34 - 23 * (k / 2) + 9;
                const int y = k % 2 ? 26 : 2;
                icon->Draw(MDrawInfo(MPoint(x, y), emptySlot, MColor(1, 1, 1, 1)));
            }
        }
        // Drawn last, because the row height is known only once the weapon row has been placed.
        if (drawHighlight && screen && soft) {
            hl.info.SetDrawData(float(rowHeight), 2);
            screen->Draw(hl.info);
        }
    }
}

// Highlights hovered units of whatever owner, with their full item row. Group 0 members are
// skipped, since UpdateFleetBar deals with selected ships.
void MGuiInfoCollector::DrawHoveredUnits() {
    MBaseControl* screen = GetInfoControl(MAIN_GAME_SCREEN);
    MBaseControl* soft = GetInfoControl(SOFT_SELECTION);
    for (int i = 0; i < selection.potential.getSize(); ++i) {
        const Handle h = selection.potential.getMember(i);
        auto seen = view.visibleObjects.find(h);
        if (InGroup0(h) || !entityOf(h) || seen == view.visibleObjects.end())
            continue;
        const float radius = std::max(seen->second.radius, MIN_RADIUS);
        const int sx = IntConvert::toInt(seen->second.screen[0]),
                  sy = SCREEN_H - IntConvert::toInt(seen->second.screen[1]);
        int rowHeight = 0;
        int owner = -1;
        // A unit that FindShip does not know, or one off the screen, is still highlighted, with a
        // row height of 0.
        if (MShipInfo* info = FindShip(h, owner))
            if (onScreen(IntConvert::toInt(seen->second.screen[0]),
                         IntConvert::toInt(seen->second.screen[1])))
                rowHeight = PlaceWeaponRow(
                    *info, sx, sy,
                    IntConvert::toInt(float(SCREEN_H) - (seen->second.screen[1] + radius + 56.0f)), true);
        if (!screen || !soft)
            continue;
        Highlight hl(soft, h);
        hl.info.SetDrawData(radius, 1);
        hl.info.SetDrawData(float(rowHeight), 2);
        hl.info.SetDrawData(1.0f, 4);
        hl.info.SetPos(MPoint(sx, sy));
        screen->Draw(hl.info);
    }
}

// In special fire mode, marks the ships on screen that the earlier steps have not dealt with:
// those neither selected, hovered nor in the fleet.
void MGuiInfoCollector::DrawSpecialFireTargets(const Group& fleet) {
    MBaseControl* screen = GetInfoControl(MAIN_GAME_SCREEN);
    MBaseControl* soft = GetInfoControl(SOFT_SELECTION);
    if (!screen || !soft || modes.fire != MFIRE_SPECIAL)
        return;
    // A lookup table, so that the fleet is not scanned again for each visible object.
    std::map<Handle, int> inFleet;
    for (int i = 0; i < fleet.getSize(); ++i)
        inFleet[fleet.getMember(i)] = 1;
    for (const auto& entry : view.visibleObjects) {
        const MGuiObjectInfo& r = entry.second;
        Entity* e = entityOf(entry.first);
        if (!r.onScreen || !e || !Ship::of(e) || InGroup0(entry.first) || Indexed(entry.first, HOVERED_BIT) ||
            inFleet.count(entry.first))
            continue;
        Highlight hl(soft, entry.first);
        hl.info.SetDrawData(std::max(r.radius, MIN_RADIUS), 1);
        hl.info.SetDrawData(0.0f, 2);
        // Of the highlights drawn from the SOFT_SELECTION template, this is the one that sets
        // element 3.
        hl.info.SetDrawData(1.0f, 3);
        hl.info.SetDrawData(1.0f, 4);
        hl.info.SetPos(MPoint(IntConvert::toInt(r.screen[0]), SCREEN_H - IntConvert::toInt(r.screen[1])));
        screen->Draw(hl.info);
    }
}

void MGuiInfoCollector::UpdateTradingPanel(GameState& gs) {
    Player& me = gs.players[activePlayerID];
    const int t = me.tradePartner;
    // A partner outside the party range means that no trade is on; the event then goes out without
    // data. The test also guards the array accesses below.
    if (t < 0 || t >= GameState::MAX_PARTIES) {
        gEventReactor.postEvent("SHOW_TRADING");
        return;
    }
    // The opening event is sent while the frame is hidden, so it stops once the screen has shown
    // it.
    if (!shown(GetInfoControl(TRADING_FRAME)))
        gEventReactor.postEvent("SHOW_TRADING", EventData(1));
    auto fillShips = [&](MINFOCONTROLS where, std::map<Handle, MShipInfo>& ships) {
        MBaseControl* list = GetInfoControl(where);
        if (!list)
            return;
        list->ClearChilds();
        for (auto& entry : ships)
            if (MBaseControl* icon = entry.second.GetControl()) {
                Entity* e = entityOf(entry.first);
                Ship* s = e ? Ship::of(e) : nullptr;
                const int maxHP = s ? s->getDisplayMaxHP() : 0;
                // The icon gets health as a fraction: 30 of 40 gives 0.75. A unit that is gone, or
                // one with a maximum of 0, counts as full, which also avoids dividing by zero.
                icon->SetDrawData(s && maxHP ? float(s->getDisplayHP()) / float(maxHP) : 1.0f, 0);
                icon->SetState(CONTROL_STATES(0));
                list->AddControl(icon);
            }
        list->SortChild(MBaseControl::SORT_VERTICAL_LIST, 3);
    };
    auto fillGenes = [&](MINFOCONTROLS where, std::map<int, MGeneInfo>& genes) {
        MBaseControl* list = GetInfoControl(where);
        if (!list)
            return;
        list->ClearChilds();
        for (auto& entry : genes)
            if (MBaseControl* icon = entry.second.GetControl())
                list->AddControl(icon);
        list->SortChild(MBaseControl::SORT_VERTICAL_LIST, 3);
    };
    auto fillItems = [&](MINFOCONTROLS where, std::list<std::unique_ptr<MGICInfo>>& items) {
        MBaseControl* list = GetInfoControl(where);
        if (!list)
            return;
        list->ClearChilds();
        for (auto& item : items)
            if (MBaseControl* icon = item->GetControl())
                list->AddControl(icon);
        list->SortChild(MBaseControl::SORT_VERTICAL_LIST, 3);
    };
    MPlayerInfo& mine = panels.players[activePlayerID];
    fillShips(TRADE_SHIP_RIGHT, mine.tradeShips);
    fillGenes(TRADE_GENE_RIGHT, mine.tradeGenes);
    fillItems(TRADE_ITEMS_RIGHT, mine.tradeItems);
    MPlayerInfo& theirs = panels.players[t];
    // What counts is the local player's attitude toward the partner. If it is hostile, the
    // partner's ship list is emptied, while the offered items are still filled in below.
    if (me.attitude[t] != Player::HOSTILE) {
        fillShips(TRADE_SHIP_LEFT, theirs.tradeShips);
        fillGenes(TRADE_GENE_LEFT, theirs.tradeGenes);
    } else if (MBaseControl* list = GetInfoControl(TRADE_SHIP_LEFT)) {
        list->ClearChilds();
    }
    fillItems(TRADE_ITEMS_LEFT, theirs.tradeItems);
}

// Runs one tick of the interface. The selection index comes first because the later steps read it;
// then last tick's temporary children and drawings are cleared, the fleet is listed and drawn, and
// the order panel is updated after the selected ships have been collected. Without a valid local
// player, the steps that index by party are skipped.
void MGuiInfoCollector::UpdateGuiControls() {
    GameState* gs = GameState::current();
    const bool local = gs && activePlayerID >= 0 && activePlayerID < GameState::MAX_PARTIES;
    BuildSelectionIndex();
    MPlayerInfo* me = local ? GetPlayerInfo(activePlayerID) : nullptr;
    if (me) {
        char text[64];
        std::snprintf(text, sizeof text, "%d", me->blood);
        setText(GetInfoControl(ACTIVE_PLAYER_BLOOD_LABEL), text);
        std::snprintf(text, sizeof text, "%d%s%d", me->maintenanceUsed, "/", me->maintenanceLimit);
        setText(GetInfoControl(ACTIVE_PLAYER_MAINTENANCE_LABEL), text);
    }
    if (MBaseControl* bar = GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME))
        bar->ClearTempChilds();
    if (MBaseControl* screen = GetInfoControl(MAIN_GAME_SCREEN)) {
        screen->ClearDrawElements();
        screen->ClearTempChilds();
    }
    ClearOrderPanelMasks();
    // Stays empty without a local player, and DrawSpecialFireTargets then excludes no ship on
    // account of the fleet.
    Group fleet;
    if (local) {
        RaiseUnderAttackAlarm(*gs);
        SortGenesInLabView();
        BuildFleetList(fleet);
        DrawInvadeHighlights(fleet);
        UpdateFleetBar(fleet);
    }
    DrawHoveredUnits();
    DrawSpecialFireTargets(fleet);
    if (local)
        UpdateTradingPanel(*gs);
    UpdateOrderPanel(0);
    // The bar is sorted at the end, when UpdateFleetBar has put the ship icons back.
    if (MBaseControl* bar = GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME))
        bar->SortChild(MBaseControl::SORT_FLEET_PANEL, 3);
}

// ---- the laboratory ----

namespace {

// The laboratory column of an attribute slot.
int labColumn(int kind, int index) {
    // Items are tested first, so one that is also an ability or weapon goes to column 6 and not to
    // its usual one. Columns are laid out from the right: column 6 starts at x 0, column 5 at 135
    // and column 0 at 810.
    if (Attribute::isItem(kind, index))
        return 6;
    if (kind == ATTRIBUTE_ABILITY)
        return 5;
    // A modifier takes the column of the weapon of its index; one without
    // such a weapon goes with the items.
    if (index < 0 || index >= Attribute::getNumWeapons())
        return 6;
    const Weapon* w = Attribute::getWeapon(index);
    if (!w)
        return 6;
    const int column = IntConvert::toInt(w->value(Weapon::CATEGORY));
    // A category outside 0 to 6 falls into the item column, which keeps the index into the
    // counters array in range.
    return column >= 0 && column <= 6 ? column : 6;
}

// Accepts a null gene and returns null for it, as for a gene whose id has no entry, so callers can
// pass on a failed search.
MGeneInfo* findInfo(std::map<int, MGeneInfo>& genes, const Gene* g) {
    auto it = g ? genes.find(g->id) : genes.end();
    return it == genes.end() ? nullptr : &it->second;
}

} // namespace

// Rebuilds the laboratory: first the gene pool, sorted into columns by kind and into rows by
// attribute and level, then the genes of the two ships on display. While the laboratory is hidden
// it just clears the controls.
void MGuiInfoCollector::SortGenesInLabView() {
    GameState* gs = GameState::current();
    if (!gs || activePlayerID < 0 || activePlayerID >= GameState::MAX_PARTIES)
        return;
    MBaseControl* pool = GetInfoControl(LAB_SPECIAL_ITEM_GENES);
    if (!shown(GetInfoControl(LABORATORY_FRAME))) {
        if (pool)
            pool->ClearTempChilds();
        for (int side : {LAB_SHIP_LEFT, LAB_SHIP_RIGHT})
            if (MBaseControl* c = GetInfoControl(side)) {
                c->ClearTempChilds();
                c->ClearDrawElements();
            }
        return;
    }
    Player& p = gs->players[activePlayerID];
    MPlayerInfo& me = panels.players[activePlayerID];
    if (pool && p.genePool && p.blueprints) {
        pool->ClearTempChilds();
        // The number of rows used so far in each column; times the icon height it gives the y of
        // the next row.
        int counters[7] = {};
        auto slot = [&](int kind, int index) {
            // The pool and the blueprints may reach different levels, so the higher of the two
            // bounds the loop. If neither holds the attribute and both give 0, the loop does not
            // run.
            const int highest = std::max(p.genePool->findMaxLevel(AttributeType(kind), index),
                                         p.blueprints->findMaxLevel(AttributeType(kind), index));
            for (int level = 1; level <= highest; ++level) {
                const int count = p.genePool->countGenes(kind, index, level);
                if (!VisibleInPool(kind, index, level, count, highest))
                    continue;
                const int column = labColumn(kind, index);
                int placed = 0;
                for (int g = 0; g < p.genePool->getSize(); ++g) {
                    Gene* gene = p.genePool->getGene(g);
                    MGeneInfo* info =
                        gene && gene->equalTo(kind, index, level) ? findInfo(me.poolGenes, gene) : nullptr;
                    MBaseControl* icon = info ? info->GetControl() : nullptr;
                    if (!icon)
                        continue;
                    // Copies of the same gene overlap in one row, each 10 further right, up to 70.
                    // In column 5 they stand at 135, 145 and on to 205, where the eighth and later
                    // copies share one place.
                    const int x = 135 * (6 - column) + 10 * std::min(placed, 7);
                    GuiEventsOff off;
                    icon->SetPosition(x, icon->GetHeight() * counters[column]);
                    icon->SetDrawData(float(info->level), 0);
                    icon->SetDrawData(0.0f, 1);
                    pool->AddControl(icon);
                    ++placed;
                }
                // Genes in the pool take up one row together, whatever their number, and then the
                // blueprint is not shown for that level.
                if (count > 0) {
                    ++counters[column];
                    continue;
                }
                Gene* blueprint = p.blueprints->getGene(kind, index, level);
                MGeneInfo* info = findInfo(me.blueprintGenes, blueprint);
                if (MBaseControl* icon = info ? info->GetControl() : nullptr) {
                    GuiEventsOff off;
                    icon->SetPosition(135 * (6 - column), icon->GetHeight() * counters[column]);
                    // A blueprint without a matching gene in the pool appears mostly transparent.
                    icon->SetColor(1.0f, 1.0f, 1.0f, 0.3f);
                    icon->SetDrawData(float(info->level), 0);
                    icon->SetDrawData(0.0f, 1);
                    pool->AddControl(icon);
                    ++counters[column];
                }
            }
        };
        // The counters are shared, so this order decides the rows: a modifier stands below the
        // weapons that fall into its column.
        for (int a = 0; a < Ship::NUM_ABILITIES; ++a)
            slot(ATTRIBUTE_ABILITY, a);
        for (int w = 0; w < Attribute::getNumWeapons(); ++w)
            slot(ATTRIBUTE_WEAPON, w);
        for (int m = 0; m < Attribute::getNumModifiers(); ++m)
            slot(ATTRIBUTE_MODIFIER, m);
        // The scroll range depends on the children, so it is calculated once they are placed.
        pool->CalculateFrameScrollOffset();
    }
    Handle rightUnit;
    // The right side goes first so that its unit is known when the left is handled. If both show
    // the same unit, the left stays empty after clearing, since a gene has one icon control and
    // cannot be laid out in two places.
    for (int side : {LAB_SHIP_RIGHT, LAB_SHIP_LEFT}) {
        MBaseControl* c = GetInfoControl(side);
        if (!c)
            continue;
        MBaseControl* target = c->GetFirstChild() ? c->GetFirstChild() : c;
        target->ClearChilds();
        target->ClearDrawElements();
        Handle unit;
        c->GetTag(unit);
        if (side == LAB_SHIP_RIGHT)
            rightUnit = unit;
        else if (unit == rightUnit)
            continue;
        LayOutLabShipGenes(target, unit);
    }
}

// Lays out a ship's genes with one row per attribute: genes of the same type and index stand side
// by side, and the free slots of its DNA follow below. Only organic ships listed under the local
// player are shown.
void MGuiInfoCollector::LayOutLabShipGenes(MBaseControl* target, const Handle& unit) {
    Entity* e = entityOf(unit);
    Ship* s = e ? Ship::of(e) : nullptr;
    MPlayerInfo* me = GetPlayerInfo(activePlayerID);
    auto found = me && s && s->isOrganic ? me->ships.find(unit) : std::map<Handle, MShipInfo>::iterator();
    // The null tests must stand before the iterator comparison, because found is a mere
    // placeholder when the lookup was not made.
    if (!me || !s || !s->isOrganic || found == me->ships.end())
        return;
    std::map<int, MGeneInfo>& genes = found->second.genes;
    std::map<int, bool> placed;
    int y = 10;
    // The vertical scale shows a transfer in progress. With a duration of 4 and a transfer time of
    // 1, a leaving gene is drawn at 0.75 and an arriving one at 0.25. A missing gene or a duration
    // of 0 gives full size and avoids the division.
    auto scaleOf = [](const Gene* g) {
        const float duration = g ? g->cloningDuration : 0.0f;
        if (!g || duration <= 0.0f)
            return 1.0f;
        if (g->state == Gene::LEAVING)
            return 1.0f - g->transferTime / duration;
        if (g->state == Gene::ARRIVING)
            return g->transferTime / duration;
        return 1.0f;
    };
    auto put = [&](MGeneInfo& info, int x, int yy) {
        MBaseControl* icon = info.GetControl();
        if (!icon)
            return;
        GuiEventsOff off;
        icon->SetPosition(x, yy);
        icon->SetDrawData(float(info.level), 0);
        icon->SetScale(MMath::MVector2(1.0f, scaleOf(info.gene.get())));
        target->AddControl(icon);
    };
    for (auto& first : genes) {
        // Looking up an id adds it as false, so a gene not yet met counts as unplaced. Those that
        // already joined an earlier row are passed over.
        if (placed[first.first] || !first.second.gene.get())
            continue;
        placed[first.first] = true;
        MBaseControl* firstIcon = first.second.GetControl();
        put(first.second, 10, y);
        if (firstIcon)
            firstIcon->SetDrawData(0.0f, 1);
        int x = 10;
        const Gene* g0 = first.second.gene.get();
        for (auto& other : genes) {
            const Gene* g = other.second.gene.get();
            if (placed[other.first] || !g || g->type != g0->type || g->index != g0->index)
                continue;
            placed[other.first] = true;
            // x moves by the icon's own width before it is placed, so the second gene starts
            // beside the first: with a width of 40 it stands at 50.
            if (MBaseControl* icon = other.second.GetControl())
                x += icon->GetWidth();
            put(other.second, x, y);
        }
        if (firstIcon)
            y += firstIcon->GetHeight();
    }
    MBaseControl* emptySlot = GetInfoControl(EMPTY_GENE_SLOT_TEMPLATE);
    const DNA* dna = s->genes;
    if (!emptySlot || !dna)
        return;
    for (int n = dna->getSize(); n < dna->getMaxSize(); ++n) {
        target->Draw(MDrawInfo(MPoint(10, y), emptySlot, MColor(1, 1, 1, 1)));
        y += emptySlot->GetWidth();
    }
}

// ---- one unit's genes in a frame ----

void MGuiInfoCollector::DrawGenesToFrame(MINFOCONTROLS frame, MINFOCONTROLS nameLabel,
                                         MINFOCONTROLS ownerLabel, MINFOCONTROLS hpLabel, int width,
                                         int height, int margin, int style, Entity* unit) {
    // A null unit ends the call here with the labels left as they were, whereas a unit without a
    // known ship entry has its labels emptied below.
    MBaseControl* target = unit ? GetInfoControl(frame) : nullptr;
    if (!target)
        return;
    MBaseControl* name = GetInfoControl(nameLabel);
    MBaseControl* owner = GetInfoControl(ownerLabel);
    MBaseControl* hp = GetInfoControl(hpLabel);
    Ship* s = unit->getSpecific() ? Ship::of(unit) : nullptr;
    MPlayerInfo* info = s ? GetPlayerInfo(unit->getPlayer()) : nullptr;
    auto found = info ? info->ships.find(unit->getHandle()) : std::map<Handle, MShipInfo>::iterator();
    if (!info || found == info->ships.end()) {
        for (MBaseControl* label : {name, owner, hp})
            setText(label, "");
        return;
    }
    std::vector<MBaseControl*> icons;
    for (auto& w : found->second.weapons)
        if (MBaseControl* c = w.second.GetControl())
            icons.push_back(c);
    for (auto& a : found->second.abilities)
        if (MBaseControl* c = a.second.GetControl())
            icons.push_back(c);
    // The widest icon sets the distance between rows or columns, so that icons of different sizes
    // do not overlap. Widths serve as heights too, which treats the icons as square.
    int big = 0;
    for (MBaseControl* c : icons)
        big = std::max(big, c->GetWidth());
    // Start for the styles not listed below; these run in a single row and do not wrap.
    int x = 5, y = 5;
    switch (style) {
    case DRAW_ROWS_FROM_TOP:
    case DRAW_COLUMNS_FROM_LEFT:
        x = y = margin;
        break;
    case DRAW_ROWS_FROM_BOTTOM:
        x = margin;
        // The first row stands on the lower margin: a height of 200, a widest icon of 32 and a
        // margin of 4 give y 164. The next row then moves up to 132.
        y = height - big - margin;
        break;
    case DRAW_COLUMNS_FROM_RIGHT:
        x = width - big - margin;
        y = margin;
        break;
    default:
        break;
    }
    for (MBaseControl* c : icons) {
        const int w = c->GetWidth();
        // An icon that would pass the far margin starts a new line. With width 100 and margin 5,
        // an icon 30 wide at x 70 would end at 100, beyond 95, and so wraps.
        if ((style == DRAW_ROWS_FROM_TOP || style == DRAW_ROWS_FROM_BOTTOM) && x + w > width - margin) {
            y += style == DRAW_ROWS_FROM_TOP ? big : -big;
            x = margin;
        } else if ((style == DRAW_COLUMNS_FROM_LEFT || style == DRAW_COLUMNS_FROM_RIGHT) &&
                   y + w > height - margin) {
            x += style == DRAW_COLUMNS_FROM_LEFT ? big : -big;
            y = margin;
        }
        // The icon is stamped into the frame with its own tag copied along, so the drawing refers
        // to the same handle while the control itself is not moved.
        MDrawInfo d(MPoint(x, y), c, MColor(1, 1, 1, 1));
        Handle tag;
        c->GetTag(tag);
        d.SetTag(tag);
        target->Draw(d);
        if (style == DRAW_COLUMNS_FROM_LEFT || style == DRAW_COLUMNS_FROM_RIGHT)
            y += w;
        else
            x += w;
    }
    // Labels stand to the right of where the icons ended and fill the rest of the frame. With
    // width 200, x 69 and a widest icon of 32, they start at 106 and are 94 wide.
    const int labelX = x + big + 5;
    const int labelW = width - x - big - 5;
    // The text has to be set before it is measured, because the control's height is taken from it.
    // The height is returned so that the caller can place things below or above.
    auto label = [&](MBaseControl* c, const char* text) {
        c->SetText(MString(text));
        c->SetTextAligment(1, 4);
        c->SetPositionX(labelX);
        const int h = textHeight(c);
        c->SetSize(labelW, h);
        return h;
    };
    // Stays 0 without a name label, and the owner label then moves up to y 7.
    int nameHeight = 0;
    if (name) {
        nameHeight = label(name, s->displayName);
        name->SetPositionY(5);
    }
    GameState* gs = GameState::current();
    const int party = unit->getPlayer();
    if (owner && gs && party >= 0 && party < GameState::MAX_PARTIES) {
        const Player& p = gs->players[party];
        label(owner, p.name);
        owner->SetPositionY(nameHeight + 7);
        // A colour number outside the table leaves the label in its present colour.
        if (p.color >= 0 && p.color < GameState::MAX_COLORS)
            owner->SetTextColor(
                MColor(gs->colors[p.color][0], gs->colors[p.color][1], gs->colors[p.color][2], 1.0f));
    }
    if (hp) {
        char text[32];
        std::snprintf(text, sizeof text, "HP: %d", s->getDisplayHP());
        const int h = label(hp, text);
        // Placed from the bottom up, so that the label ends 5 above the lower edge whatever its
        // text height.
        hp->SetPositionY(height - h - 5);
    }
}

// Returns the first living ship in the handle order of the map, or an empty handle when there is
// none; dead ships that are still listed are passed over.
Handle MGuiInfoCollector::GetPlayerFirstShip() {
    MPlayerInfo* me = GetPlayerInfo(activePlayerID);
    if (me)
        for (const auto& entry : me->ships)
            if (liveShip(entry.first))
                return entry.first;
    return Handle();
}

// Finds the ship whose icon has the given control id among those of the active player. A player of
// -1 gives an empty handle without a search, the same result as an unknown id.
Handle MGuiInfoCollector::FindShip(int player, int controlId) {
    MPlayerInfo* me = player == -1 ? nullptr : GetPlayerInfo(activePlayerID);
    if (me)
        for (const auto& entry : me->ships)
            if (entry.second.controlId == controlId)
                return entry.first;
    return Handle();
}

} // namespace MsGUI
