// The trade panels' items and the diplomacy and trade lists.
#include "interface/MGuiInfoCollector.h"

#include "gui/MBaseControl.h"
#include "core/GameState.h"
#include "core/Party.h"
#include "core/Player.h"
#include "core/WorldDef.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cstdio>

namespace MsGUI {

namespace {

const MPoint TOOLTIP_OFFSET(15, 10);

// The item of that kind the test picks out of the offered list, or a new
// one of type T appended to it.
template <class T, class Make, class Test>
T& offeredItem(std::list<std::unique_ptr<MGICInfo>>& items, int kind, Make make, Test test) {
    // The kind is compared before the cast, since a record may be read as T only when it was made
    // as that kind; the test then looks at T's own fields.
    for (auto& item : items)
        if (item->kind == kind && test(static_cast<T&>(*item)))
            return static_cast<T&>(*item);
    // The new record is handed back without its key. The caller has to set the gene or ship the
    // test compares, or the next pass finds no match and appends a second record for the same
    // offer.
    items.push_back(make());
    return static_cast<T&>(*items.back());
}

// Passed by name as the make argument of offeredItem; the unique_ptr to T converts to one of the
// base type when it is pushed into the list.
template <class T> std::unique_ptr<MGICInfo> made() {
    return std::make_unique<T>();
}

// A party the diplomacy list may show, by the rules of the list; the
// local party never.
bool diplomat(const GameState& gs, int id, int local) {
    // The range test on id comes before the two arrays it indexes. The range of local is not
    // tested here, though attitude[local] is read below, so the caller must have checked it.
    if (id == local || id < 0 || id >= GameState::MAX_PARTIES || !gs.worldDef)
        return false;
    const Player& p = gs.players[id];
    const Party& definition = gs.worldDef->parties[id];
    if ((p.state != Player::HUMAN && p.state != Player::COMPUTER) || !p.active ||
        p.slotKind == Player::SLOT_OPEN_TURNED_COMPUTER || !definition.isDiplomat)
        return false;
    // A computer party hostile for good has nothing to talk about.
    return p.state != Player::COMPUTER || p.attitude[local] != Player::HOSTILE ||
           definition.attitudeImprovable;
}

// The attitude is the one the listed party holds towards the local party, not the reverse. isHuman
// is not set here; a caller that needs it sets it on the finished row.
PlayerNameAndID row(const Player& p, int id, int local) {
    PlayerNameAndID r;
    r.name = MString(p.name);
    r.id = id;
    r.attitude = p.attitude[local];
    return r;
}

} // namespace

void MGuiInfoCollector::CollectTradeShipInfo(Player* party, Ship& ship, MShipInfo& info, int offeredMode) {
    // With offeredMode 1 only ships on offer pass, with another value only those not on offer. The
    // question is asked about info.ship, so the caller must fill that in first. A ship turned away
    // here keeps its old stamp.
    if (!party || !ship.isTradable() || party->isShipOffered(info.ship) != (offeredMode == 1))
        return;
    info.stamp = updateStamp;
    // Image, tag and tooltip are set once, when the button is made; the health below is worked out
    // again on each call.
    if (info.NeedsButton())
        if (MBaseControl* b = MakeButton(info, TRADE_SHIP_TEMPLATE)) {
            MRectangle rect(0, 0, 174, 60);
            b->SetImage(ship.icons.main, &rect);
            b->SetTag(info.ship);
            b->SetDrawData(1.0f, 2);
            AddPanelToolTip(b, FLEET_PANEL_TOOLTIP);
        }
    // A maximum of 0 gives health 0 instead of a division by zero; otherwise 150 of 200 points
    // gives 0.75.
    const int maxHP = ship.getDisplayMaxHP();
    info.health = maxHP != 0 ? float(ship.getDisplayHP()) / float(maxHP) : 0.0f;
}

void MGuiInfoCollector::CollectTradeGeneInfo(const Gene& gene, MGeneInfo& info, int owner) {
    info.stamp = updateStamp;
    if (info.NeedsButton()) {
        // Set ahead of MakeButton, so the record already holds its level while the button is made.
        // The assignment after the block serves records that have their button from an earlier
        // pass.
        info.level = int(gene.level);
        if (MBaseControl* b = MakeButton(info, TRADE_GENE_TEMPLATE)) {
            b->SetImage(Attribute::getIcon(gene.type, gene.index, 1), nullptr);
            b->SetControlKey(gene.id, 0, 0);
            b->SetTag(Handle(gene.id, owner));
            AddPanelToolTip(b, GENE_TOOLTIP);
        }
    }
    info.level = int(gene.level);
    // There may be no control, for instance when MakeButton returned null. Text and group are
    // written on each pass, so a changed level shows on an existing button.
    if (MBaseControl* b = info.GetControl()) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", info.level);
        b->SetText(MString(text));
        // Type, index and level are packed into one number, so genes alike in all three share a
        // group: type 3, index 2, level 5 gives 3 + 512 + 327680 = 328195. Different genes stay
        // apart while type and index are each below 256.
        b->SetGroupID(gene.type + 256 * gene.index + 65536 * info.level);
    }
}

void MGuiInfoCollector::CollectTradeDnaInfo(Player* party, DNA& dna, std::map<int, MGeneInfo>& genes) {
    if (!party)
        return;
    for (int i = 0; i < dna.getSize(); ++i) {
        Gene* gene = dna.getGene(i);
        // A gene in transfer or a ghost cannot be given away.
        if (!gene || gene->state != Gene::STABLE || party->isGeneOffered(gene->id))
            continue;
        // The index creates the record the first time a gene is met and finds the same one, with
        // its button, on later passes.
        MGeneInfo& info = genes[gene->id];
        info.gene = gene;
        info.layoutSlot = -1;
        CollectTradeGeneInfo(*gene, info, party->partyIndex);
    }
}

void MGuiInfoCollector::CollectTradeItemsInfo(Player* party, int partner,
                                              std::list<std::unique_ptr<MGICInfo>>& items) {
    // The partner indexes the offers array below, so the value -1 for no partner must stop here.
    if (!party || partner < 0 || partner >= Player::MAX_PARTIES)
        return;
    World* world = World::current();
    for (const TradedItem& offer : party->offers[partner].items) {
        if (offer.kind == TradedItem::GENE) {
            // An offer can name a gene the pool does not return; it is passed over, and a record
            // made for it earlier is not stamped in this pass.
            Gene* gene = party->genePool ? party->genePool->getGeneById(offer.geneId) : nullptr;
            if (!gene)
                continue;
            // The pointer held by the record is tested before its id is read, as it may be empty.
            MGeneInfo& info =
                offeredItem<MGeneInfo>(items, MGICInfo::GENE, made<MGeneInfo>, [&](const MGeneInfo& g) {
                    return g.gene.get() && g.gene->id == offer.geneId;
                });
            info.gene = gene;
            info.layoutSlot = -1;
            CollectTradeGeneInfo(*gene, info, party->partyIndex);
        } else if (offer.kind == TradedItem::SHIP) {
            Handle h = offer.ship;
            Entity* e = world ? world->getEntity(h) : nullptr;
            Ship* ship = e ? Ship::of(e) : nullptr;
            if (!ship)
                continue;
            MShipInfo& info =
                offeredItem<MShipInfo>(items, MGICInfo::SHIP, made<MShipInfo>,
                                       [&](const MShipInfo& s) { return s.ship == offer.ship; });
            // Must be set before the call below, which asks the party whether info.ship is on
            // offer.
            info.ship = offer.ship;
            CollectTradeShipInfo(party, *ship, info, 1);
        } else if (offer.kind == TradedItem::FRIENDSHIP) {
            // This is the offering party's attitude towards the partner. Friendship rises one step
            // at a time: a hostile party offers neutrality, a neutral one friendship, and a
            // friendly one has nothing left to offer.
            const int attitude = party->attitude[partner];
            if (attitude == Player::FRIENDLY)
                continue;
            // The test accepts any record of this kind, so one list holds at most one friendship
            // item however many offers ask for it.
            MGICInfo& info = offeredItem<MGICInfo>(
                items, MGICInfo::FRIENDSHIP, [] { return std::make_unique<MGICInfo>(MGICInfo::FRIENDSHIP); },
                [](const MGICInfo&) { return true; });
            if (info.NeedsButton())
                MakeButton(info, attitude == Player::HOSTILE ? NEUTRAL_BUTTON : FRIEND_BUTTON);
            info.stamp = updateStamp;
        }
    }
}

std::vector<PlayerNameAndID> MGuiInfoCollector::GetPlayerNames() {
    std::vector<PlayerNameAndID> out;
    GameState* gs = GameState::current();
    // Checked here because diplomat and row index the attitudes with it untested.
    const int local = activePlayerID;
    if (!gs || local < 0 || local >= GameState::MAX_PARTIES)
        return out;
    for (const auto& entry : panels.players) {
        if (!diplomat(*gs, entry.first, local))
            continue;
        const Player& p = gs->players[entry.first];
        out.push_back(row(p, entry.first, local));
        out.back().isHuman = p.slotKind == Player::SLOT_HUMAN;
    }
    return out;
}

// The two lists follow different rules. The outgoing one filters the diplomats of the other
// overload; the incoming one takes parties whose trade partner is the local party, without the
// diplomat test and without setting isHuman. Both leave out the current partner.
std::vector<PlayerNameAndID> MGuiInfoCollector::GetPlayerNames(bool incoming) {
    std::vector<PlayerNameAndID> out;
    GameState* gs = GameState::current();
    const int local = activePlayerID;
    if (!gs || local < 0 || local >= GameState::MAX_PARTIES)
        return out;
    const int partner = gs->players[local].tradePartner;
    if (!incoming) {
        for (PlayerNameAndID& r : GetPlayerNames())
            if (r.id != partner)
                out.push_back(r);
        return out;
    }
    for (const auto& entry : panels.players) {
        const int id = entry.first;
        // These ids do not pass through diplomat, so their range is tested here before players is
        // indexed.
        if (id < 0 || id >= GameState::MAX_PARTIES || id == partner)
            continue;
        const Player& p = gs->players[id];
        if (p.tradePartner == local)
            out.push_back(row(p, id, local));
    }
    return out;
}

} // namespace MsGUI
