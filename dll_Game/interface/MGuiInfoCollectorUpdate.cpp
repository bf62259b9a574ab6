// The collector's per-tick pass: the selection groups kept valid, the
// panels' data rebuilt from the match, the diplomacy, trade and assistance
// news told to the Lua screens, then the other services of the battle
// screen in their fixed order. It reads the match and changes nothing in
// it; it writes its own records and the last-seen copies.
#include "interface/MGuiInfoCollector.h"

#include "foundation/FormattedLine.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "gui/MBaseControl.h"
#include "gui/MGUIInterface.h"
#include "interface/GuiEventsOff.h"
#include "interface/MCursor3d.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MUiOrderProcessor.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

namespace MsGUI {

namespace {

// Null when there is no framework, no world or no such entity; the callers treat all three as an
// object that is gone.
Entity* entityOf(Handle h) {
    Framework* fw = Framework::framework;
    return fw && fw->world ? fw->world->getEntity(h) : nullptr;
}

// Adapts CompareSelectionOrder to the untyped element pointers the group's sort hands over.
int compareSelection(const void* a, const void* b) {
    return CompareSelectionOrder(*static_cast<const Handle*>(a), *static_cast<const Handle*>(b));
}

// Also turns away -1, the value activePlayerID has while there is no game state.
bool validParty(int p) {
    return p >= 0 && p < GameState::MAX_PARTIES;
}

} // namespace

void MGuiInfoCollector::PurgeSelectionGroups() {
    for (int g = 0; g < NUM_GROUPS; ++g) {
        Group& group = selection.groups[g];
        // The survivors go into a second group, so the indices of the one being walked do not
        // shift.
        Group kept;
        for (int i = 0; i < group.getSize(); ++i) {
            const Handle h = group.getMember(i);
            Entity* e = entityOf(h);
            Ship* s = e ? Ship::of(e) : nullptr;
            // A member stays while it exists, belongs to the local party, has its specific part
            // and is not a dead ship. An entity that is no ship passes the last test because s is
            // null.
            const bool keep = e && e->getPlayer() == activePlayerID && e->getSpecific() && !(s && s->isDead);
            if (keep)
                kept.add(h);
        }
        // kept takes its members from group alone, so equal sizes mean that nothing was dropped
        // and the copy can be spared.
        if (kept.getSize() != group.getSize())
            group = kept;
        // Posted only on the pass in which a group turns empty. The test needs the size of the
        // previous pass, so it has to stand before lastGroupSizes is written.
        if (group.isEmpty() && selection.lastGroupSizes[g] != 0)
            gEventReactor.postEvent("HideSelectionButton", EventData(g));
        selection.lastGroupSizes[g] = group.getSize();
        if (group.getSize() > 1)
            group.sort(compareSelection);
    }
}

// Compares each active party with its last-seen copies, posts the news, brings the copies up to
// date and then collects the panel data. Without a valid local party the comparison is skipped but
// the data are still collected.
void MGuiInfoCollector::UpdateParties(GameState& gs) {
    // Holds the list event with value 2 to one per pass, however many parties are new or changed
    // their attitude. Invitations post value 1 and are not held back by it.
    bool listPosted = false;
    const int local = activePlayerID;
    Player* me = validParty(local) ? &gs.players[local] : nullptr;
    for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
        Player& p = gs.players[i];
        if ((p.state != Player::HUMAN && p.state != Player::COMPUTER) || !p.active)
            continue;
        if (me) {
            // find is used because the index operator would create the record and so hide that the
            // party is new. The record comes into being at the CollectPlayerInfo call below, so
            // this test must run before it.
            if (!listPosted && panels.players.find(i) == panels.players.end()) {
                gEventReactor.postEvent("UpdateDiplomatList", EventData(2));
                listPosted = true;
            }
            TradeOffer& r = p.offers[local];
            const bool tradingWithIt = me->tradePartner != -1 && me->tradePartner == i;
            // News only when the offer has just been opened; a closed one is absorbed in silence.
            // A party already trading with the local one is not announced as inviting.
            if (r.open != r.displayedOpen && r.open) {
                if (!tradingWithIt) {
                    gEventReactor.postEvent("UpdateDiplomatList", EventData(1));
                    // The entry with key 0 ends the list of inserts.
                    InsertedText inserts[] = {{'p', p.name}, {0, nullptr}};
                    gs.announce(gGlobalMessages[GM_PARTY_INVITES_YOU_TO_TRADE], inserts, local);
                }
            } else if (!listPosted && p.attitude[local] != p.displayedAttitude[local] && !tradingWithIt) {
                gEventReactor.postEvent("UpdateDiplomatList", EventData(2));
                listPosted = true;
            }
            // A change is absorbed also when nothing was posted.
            r.displayedOpen = r.open;
            p.displayedAttitude[local] = p.attitude[local];
        }
        CollectPlayerInfo(p, panels.players[i]);
    }
}

void MGuiInfoCollector::CollectCarcasses(GameState& gs) {
    Group* ships = gs.ships;
    for (int i = 0; ships && i < ships->getSize(); ++i) {
        const Handle h = ships->getMember(i);
        Entity* e = entityOf(h);
        // Ship::of is asked only for an entity that has its specific part.
        Ship* s = e && e->getSpecific() ? Ship::of(e) : nullptr;
        // A wreck of no party has no panel to go to.
        if (!s || !s->isDead || s->zombie || !validParty(e->getPlayer()))
            continue;
        // UpdateParties skips parties that are out of play, so the owner's record may first be
        // created by this index; it is stamped here for the same reason.
        MPlayerInfo& owner = panels.players[e->getPlayer()];
        owner.stamp = updateStamp;
        MShipInfo& info = owner.ships[e->getHandle()];
        info.ship = e->getHandle();
        CollectShipInfo(*s, info);
    }
}

// activePlayerID must be a valid party, as it indexes players before any test; Update calls this
// only when it is.
void MGuiInfoCollector::UpdateRunningTrade(GameState& gs) {
    const int local = activePlayerID;
    Player& me = gs.players[local];
    // Without a running trade this is -1, which validParty turns away.
    const int t = me.tradePartner;
    if (!validParty(t))
        return;
    Player& partner = gs.players[t];
    // Each side's offers to the other go into that side's own tradeItems.
    CollectTradeItemsInfo(&me, t, panels.players[local].tradeItems);
    CollectTradeItemsInfo(&partner, local, panels.players[t].tradeItems);
    TradeOffer& mine = me.offers[t];
    TradeOffer& theirs = partner.offers[local];
    // The event carries no values, so one is enough when both sides changed. The displayed copies
    // are written after the comparison, or no change would ever be noticed.
    if (mine.blood != mine.displayedBlood || theirs.blood != theirs.displayedBlood)
        gEventReactor.postEvent("BLOOD_VALUE_CHANGED");
    mine.displayedBlood = mine.blood;
    theirs.displayedBlood = theirs.blood;
    if (me.bloodAmount != me.displayedBlood || partner.bloodAmount != partner.displayedBlood) {
        // Both amounts are sent when either changed: 0 marks the local party's, 1 the partner's.
        gEventReactor.postEvent("BLOOD_AMOUNT_CHANGED", EventData(0), EventData(double(me.bloodAmount)));
        gEventReactor.postEvent("BLOOD_AMOUNT_CHANGED", EventData(1), EventData(double(partner.bloodAmount)));
    }
    me.displayedBlood = me.bloodAmount;
    partner.displayedBlood = partner.bloodAmount;
}

// Each help call runs through two phases: active until helpCallActiveTime has passed since the
// request, then reloading until helpCallReloadTime has passed since the dismissal, after which its
// record is erased.
void MGuiInfoCollector::AgeAssistance() {
    gEventReactor.postEvent("ResetStiches");
    Framework* fw = Framework::framework;
    // Multiplied as doubles and cut to whole units afterwards, so a fractional tick length loses
    // nothing before the product.
    const unsigned now = fw ? unsigned(double(fw->getTickCount()) * double(fw->getTickLength())) : 0u;
    for (auto it = diplomacy.assistance.begin(); it != diplomacy.assistance.end();) {
        const int ally = it->first;
        Assistance& a = it->second;
        if (!a.dismissed) {
            const unsigned elapsed = now - unsigned(a.requestTime);
            if (float(elapsed) >= Player::helpCallActiveTime) {
                gEventReactor.postEvent("UpdateDiplomatList", EventData(3));
                a.dismissed = 1;
                // The reload phase counts from here. As the iterator is not advanced, the next
                // turn of the loop sees elapsed 0 and posts a reload progress of 0, or erases the
                // record at once if the reload time is 0.
                a.dismissTime = int(now);
                MGameOrderDispatcher::Instance()->DispatchOrderDISMISS(ally);
                // The same record again, now in its reload phase.
                continue;
            }
            // Progress in percent: 15 of 60 gives 25. It stays below 100, because a finished phase
            // has left by the branch above.
            gEventReactor.postEvent("TickAssistanceStich", EventData(0), EventData(ally),
                                    EventData(double(100.0f * float(elapsed) / Player::helpCallActiveTime)));
            ++it;
            continue;
        }
        const unsigned elapsed = now - unsigned(a.dismissTime);
        if (float(elapsed) >= Player::helpCallReloadTime) {
            // erase gives back the next record; the old iterator may not be advanced after it.
            it = diplomacy.assistance.erase(it);
            gEventReactor.postEvent("UpdateDiplomatList", EventData(3));
            continue;
        }
        gEventReactor.postEvent("TickAssistanceStich", EventData(1), EventData(ally),
                                EventData(double(100.0f * float(elapsed) / Player::helpCallReloadTime)));
        ++it;
    }
    MBaseControl* fleetTip = GetInfoControl(FLEET_PANEL_TOOLTIP);
    // An owner above -1 means the tooltip is attached to something; otherwise there is nothing to
    // refresh.
    if (fleetTip && fleetTip->GetToolTipOwner() > -1)
        gEventReactor.postEvent("UpdateASctiveToolTip");
    MBaseControl* geneTip = GetInfoControl(GENE_TOOLTIP);
    if (geneTip && geneTip->GetToolTipOwner() > -1)
        gEventReactor.postEvent("UpdateGeneToolTip");
}

void MGuiInfoCollector::UpdateInspectedUnit() {
    if (selection.inspected == Handle())
        return;
    // The pick is filtered first, so the membership test below sees the group as it stands after
    // the filter.
    FilterForeignPick(selection.active);
    if (selection.active.isMember(selection.inspected)) {
        gEventReactor.postEvent("RenderNonPlayerShip");
        // The gene frame of the last pass is removed before the new one is drawn into the same
        // panel.
        RemoveGenesFrame(BACK_SHIP_RENDER_PANEL);
        DrawGenesToFrame(BACK_SHIP_RENDER_PANEL, SPACE_SHIP_NAME_LABEL_1, SPACE_SHIP_NAME_LABEL_2,
                         SPACE_SHIP_NAME_LABEL_3, 227, 170, 5, DRAW_COLUMNS_FROM_LEFT,
                         entityOf(selection.inspected));
        return;
    }
    // Clearing the handle makes the next call return at its first test, so the stop event is
    // posted once.
    selection.inspected = Handle();
    gEventReactor.postEvent("StopRenderNonPlayerShip");
    RemoveGenesFrame(BACK_SHIP_RENDER_PANEL);
}

void MGuiInfoCollector::AdvanceTick() {
    GameState* gs = GameState::current();
    // Refreshed before the orders are processed, so they do not run with the party of an earlier
    // tick.
    activePlayerID = gs ? gs->GetActivePlayerID() : -1;
    MUiOrderProcessor::Instance()->ProcessUiOrders();
}

void MGuiInfoCollector::Update() {
    // No one watches: the panels, the map and the records of what is seen
    // are left alone.
    if (Framework::framework && !Framework::framework->presentation)
        return;
    // Raised before any collecting: records met in this pass take the new value, and those left
    // with an older one were not met.
    ++updateStamp;
    ++updates;
    GameState* gs = GameState::current();
    activePlayerID = gs ? gs->GetActivePlayerID() : -1;
    const bool local = validParty(activePlayerID);
    {
        // No control event runs while the panel data are rebuilt.
        GuiEventsOff off;
        if (local)
            PurgeSelectionGroups();
        // The parties go first, since the wrecks and the running trade write into the same player
        // records.
        if (gs) {
            UpdateParties(*gs);
            CollectCarcasses(*gs);
            if (local)
                UpdateRunningTrade(*gs);
        }
    }
    // Runs after the GuiEventsOff block has closed, because it posts events of its own and may
    // dispatch a dismiss order.
    if (local)
        AgeAssistance();
    CollectVisibleObjectInfos();
    // Has to follow the collectors above, which stamp the records; run sooner, it would look at
    // records this pass had not reached yet.
    ClearPlayerMap(panels.players);
    UpdateGuiControls();
    UpdateProjectiles();
    GetMoveCursor()->advance();
    UpdateInspectedUnit();
    // The formation cache keeps nothing between ticks yet: formations are
    // made and released inside the move order.
}

} // namespace MsGUI
