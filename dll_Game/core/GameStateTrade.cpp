/*
 * Runs trading between two parties, from the first call to the hand-over of ships, genes, blood
 * and friendship. Messages reach handleTradeEvent, which edits two offers, one per direction:
 * players[a].offers[b] holds what a gives to b. Placing or taking back an item and setting the
 * blood withdraw both acceptances. Accepting leads through acceptTrade to carryOutTransaction,
 * which checks both offers before anything moves and then calls giveItems once per direction. The
 * offers must stay intact until both calls are done, as each also reads the blood of the opposite
 * offer.
 */
#include "foundation/FormattedLine.h"
#include "foundation/IntConvert.h"
#include "framework/Framework.h"
#include "net/Session.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/MatchEvents.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>
#include <climits>

namespace {

// The message type of an order to a ship.
const int MSG_ORDER = 3;

// These numbers arrive as the second parameter of CHANGE_TRADE_STATUS, so senders must use the
// same ones.
enum TradeAction { END_TRADE = 0, SET_FLAG = 1, CLEAR_FLAG = 2, CLEAR_OFFERS = 3, ACCEPT = 4 };

bool validParty(int party) {
    return party >= 0 && party < Player::MAX_PARTIES;
}

// Tells the party a global message; with a name, 'p' holds it.
void tell(GameState& match, int party, int message, const char* name = nullptr) {
    if (name) {
        InsertedText inserts[2] = {{'p', name}, {0, nullptr}};
        match.announce(gGlobalMessages[message], inserts, party);
    } else {
        match.announce(gGlobalMessages[message], nullptr, party);
    }
}

Entity* entityOf(const Handle& ship) {
    World* w = World::current();
    Handle h = ship;
    return w ? w->getEntity(h) : nullptr;
}

// Maintenance of the ships of an offer that still exist.
int offeredMaintenance(const TradeOffer& o) {
    int sum = 0;
    for (const TradedItem& i : o.items)
        if (i.kind == TradedItem::SHIP)
            if (Ship* s = Ship::of(entityOf(i.ship)))
                sum += s->maintenance;
    return sum;
}

bool holdsFriendship(const TradeOffer& o) {
    for (const TradedItem& i : o.items)
        if (i.kind == TradedItem::FRIENDSHIP)
            return true;
    return false;
}

// The offer's blood, which the giver must still hold.
bool bloodCovered(const Player& giver, int other) {
    return float(giver.offers[other].blood) <= giver.bloodAmount;
}

// Called when the terms change and when a deal fails, so an acceptance does not carry over to
// other terms. partyIndex must equal the party's place in players[], as it selects the offer.
void clearAcceptance(Player& a, Player& b) {
    a.offers[b.partyIndex].accepted = false;
    b.offers[a.partyIndex].accepted = false;
}

// Removes the first item that matches, clearing both acceptances.
template <class Match> void takeBack(Player& owner, Player& temporary, Match match) {
    // Searches the owner's offer alone, so a party takes back its own items and not its partner's.
    // Without a match the acceptances stand, since the terms are the same.
    std::vector<TradedItem>& items = owner.offers[temporary.partyIndex].items;
    auto it = std::find_if(items.begin(), items.end(), match);
    if (it == items.end())
        return;
    items.erase(it);
    clearAcceptance(owner, temporary);
}

} // namespace

// Scans row by row over five columns, with no last row. Items at (0,0), (1,0) and (0,1) give
// (2,0); a full first row alone gives (0,1).
void GameState::findEmptyCell(const std::vector<TradedItem>& items, int* x, int* y) {
    // Only as many cells as there are items can be taken: one of the first
    // items + 1 cells is free.
    for (int row = 0;; ++row)
        for (int column = 0; column < 5; ++column)
            if (!isCellOccupied(items, column, row)) {
                *x = column;
                *y = row;
                return;
            }
}

bool GameState::isCellOccupied(const std::vector<TradedItem>& items, int x, int y) {
    for (const TradedItem& i : items)
        if (i.x == x && i.y == y)
            return true;
    return false;
}

void GameState::handleTradeEvent(int id, const Message& e) {
    const Message::Parameter* w = e.parameters;
    const int first = w[0].getInt();
    if (id == MatchEvents::CHANGE_TRADE_STATUS) {
        Player& p = players[first];
        // The partner comes from the record that CALL_TRADE filled, not from the message.
        const int partner = p.tradePartner;
        if (!takesPart(partner))
            return;
        Player& q = players[partner];
        switch (w[1].getInt()) {
        case END_TRADE:
            p.endTrading(partner);
            break;
        case SET_FLAG:
            p.tradeFlag = true;
            break;
        case CLEAR_FLAG:
            p.tradeFlag = false;
            break;
        case CLEAR_OFFERS:
            // Empties both directions but leaves their open flags, so the same trade can go on
            // from nothing.
            for (TradeOffer* o : {&p.offers[partner], &q.offers[first]}) {
                o->items.clear();
                o->cell = -1;
                o->blood = 0;
                o->accepted = false;
            }
            break;
        case ACCEPT:
            acceptTrade(first, partner);
            break;
        default:
            break;
        }
        return;
    }
    const int second = w[1].getInt();
    if (!commandAllowed(second) || !takesPart(second) || second == first)
        return;
    Player& a = players[first];
    Player& b = players[second];
    TradeOffer& ab = a.offers[second];
    TradeOffer& ba = b.offers[first];
    // Places a new item of a's offer to b; a cell off the grid counts as none.
    auto place = [&](TradedItem item, int x, int y) {
        // A taken cell also sends the item to the first free one: with one item at (0,0), requests
        // for (0,0) and for (7,2) both end at (1,0).
        if (x < 0 || x > 4 || y < 0 || isCellOccupied(ab.items, x, y))
            findEmptyCell(ab.items, &x, &y);
        item.x = x;
        item.y = y;
        ab.items.push_back(item);
        clearAcceptance(a, b);
    };
    switch (id) {
    case MatchEvents::CALL_TRADE:
        // Sets the caller's side alone. The partner's window and tradePartner wait for its own
        // call, and acceptTrade looks at them to decide on an invitation.
        a.tradeWindowOpen = true;
        a.tradeFlag = false;
        a.tradePartner = second;
        // If both offers are open already, neither branch runs, so calling again keeps the items
        // and blood on the table.
        if (!ba.open && !ab.open) {
            ba.reset();
            ab.reset();
            ba.open = ab.open = true;
        } else if (ba.open != ab.open) {
            TradeOffer& from = ba.open ? ba : ab;
            TradeOffer& to = ba.open ? ab : ba;
            to = from;
        }
        break;
    case MatchEvents::TRADE_GENE: {
        const int gene = w[2].getInt();
        if (a.isGeneOffered(gene))
            break;
        TradedItem item;
        item.kind = TradedItem::GENE;
        item.ship = Handle::dummy();
        item.geneId = gene;
        place(item, w[3].getInt(), w[4].getInt());
        break;
    }
    case MatchEvents::TRADE_SHIP: {
        // The handle takes two parameters, so a ship's cell follows in 4 and 5, where a gene's is
        // in 3 and 4 and a friendship's in 2 and 3.
        const Handle ship(w[2].getInt(), w[3].getInt());
        if (a.isShipOffered(ship))
            break;
        TradedItem item;
        item.kind = TradedItem::SHIP;
        item.ship = ship;
        place(item, w[4].getInt(), w[5].getInt());
        break;
    }
    case MatchEvents::TRADE_FRIENDSHIP: {
        // Friendship on offer from either side to the other rules out placing a second one.
        if (a.isFriendshipOffered(second) || b.isFriendshipOffered(first))
            break;
        TradedItem item;
        item.kind = TradedItem::FRIENDSHIP;
        item.ship = Handle::dummy();
        place(item, w[2].getInt(), w[3].getInt());
        break;
    }
    case MatchEvents::TAKE_BACK_TRADED_ITEM: {
        const int x = w[2].getInt();
        const int y = w[3].getInt();
        takeBack(a, b, [&](const TradedItem& i) { return i.x == x && i.y == y; });
        break;
    }
    case MatchEvents::TAKE_BACK_TRADED_SHIP: {
        const Handle ship(w[2].getInt(), w[3].getInt());
        takeBack(a, b, [&](const TradedItem& i) { return i.kind == TradedItem::SHIP && i.ship == ship; });
        break;
    }
    case MatchEvents::TAKE_BACK_TRADED_GENE: {
        const int gene = w[2].getInt();
        takeBack(a, b, [&](const TradedItem& i) { return i.kind == TradedItem::GENE && i.geneId == gene; });
        break;
    }
    case MatchEvents::TAKE_BACK_TRADED_FRIENDSHIP:
        takeBack(a, b, [](const TradedItem& i) { return i.kind == TradedItem::FRIENDSHIP; });
        break;
    case MatchEvents::TRADE_BLOOD: {
        const int32_t amount = w[2].getInt();
        // The sign tells who pays: 250 sets a's blood to 250 and b's to 0, while -100 sets a's to
        // 0 and b's to 100. Blood thus flows one way at a time.
        ab.blood = std::max(amount, 0);
        // The smallest int has no negative: it saturates.
        ba.blood = amount >= 0 ? 0 : amount == INT32_MIN ? INT32_MAX : -amount;
        clearAcceptance(a, b);
        break;
    }
    default:
        break;
    }
}

void GameState::acceptTrade(int party, int partner) {
    Player& p = players[party];
    Player& q = players[partner];
    // v is what the accepting party gives and w what it gets; with both 0 there is nothing to
    // trade.
    const int v = p.calcGivenValue(partner, true);
    const int w = q.calcGivenValue(party, true);
    if (v == 0 && w == 0)
        return;
    if (q.state == Player::COMPUTER) {
        // A computer partner answers at once, without the accepted flags. It will not give more
        // than it gets: v = 100 with w = 120 is refused, v = 120 with w = 100 goes on. A w of 0 is
        // a gift, which it turns down.
        if (w > v)
            tell(*this, party, GM_NO_DEAL_BAD_PRICE);
        else if (!bloodCovered(q, party))
            tell(*this, party, GM_NO_DEAL_THEY_LACK_RESOURCES);
        else if (w == 0)
            tell(*this, party, GM_NO_DEAL_THEY_DO_NOT_TAKE_GIFTS);
        else if (carryOutTransaction(party, partner))
            p.endTrading(partner);
        return;
    }
    // Otherwise the flag waits for the partner's, and the later of the two acceptances carries out
    // the deal. If that fails, carryOutTransaction clears both flags and trading is not ended, so
    // both must accept again.
    p.offers[partner].accepted = true;
    if (q.offers[party].accepted) {
        if (carryOutTransaction(party, partner))
            p.endTrading(partner);
        return;
    }
    // A partner whose trade window is already open on this party needs no invitation.
    if (!(q.tradeWindowOpen && q.tradePartner == party))
        tell(*this, partner, GM_PARTY_INVITES_YOU_TO_TRADE, p.name);
}

bool GameState::carryOutTransaction(int a, int b) {
    if (!validParty(a) || !validParty(b) || a == b)
        return false;
    Player& pa = players[a];
    Player& pb = players[b];
    // Blood offered beyond what the giver holds makes an offer invalid.
    const bool ok = pa.validateOffer(b) && bloodCovered(pa, b) && pb.validateOffer(a) && bloodCovered(pb, a);
    // Both sums are taken before anything moves, while the ships still count for their present
    // owners.
    const int ca = offeredMaintenance(pa.offers[b]);
    const int cb = offeredMaintenance(pb.offers[a]);
    bool deal = false;
    if (!ok) {
        tell(*this, a, GM_NO_DEAL_ITEMS_INVALID);
        tell(*this, b, GM_NO_DEAL_ITEMS_INVALID);
    } else if (pb.state == Player::COMPUTER && !holdsFriendship(pb.offers[a]) &&
               pa.attitude[b] == Player::HOSTILE) {
        // As long as a is hostile to the computer party b, b's own offer must include friendship
        // for the deal to pass.
        tell(*this, a, GM_NO_DEAL_WITH_ENEMY, pb.name);
    } else if (cb - ca > 0 && pa.maintenance - ca + cb > pa.maintenanceLimit) {
        // The limit matters only to the side whose maintenance would grow. At 90 of 100, giving 10
        // and getting 25 makes 105 and fails; a side already over its limit can still swap for
        // equal or less.
        tell(*this, a, GM_NO_DEAL_YOU_LACK_MAINTENANCE);
        tell(*this, b, GM_NO_DEAL_THEY_LACK_MAINTENANCE, pa.name);
    } else if (ca - cb > 0 && pb.maintenance - cb + ca > pb.maintenanceLimit) {
        tell(*this, a, GM_NO_DEAL_THEY_LACK_MAINTENANCE, pb.name);
        tell(*this, b, GM_NO_DEAL_YOU_LACK_MAINTENANCE);
    } else {
        tell(*this, a, GM_ITS_A_DEAL);
        tell(*this, b, GM_ITS_A_DEAL);
        deal = true;
    }
    if (!deal) {
        clearAcceptance(pa, pb);
        return false;
    }
    giveItems(a, b);
    giveItems(b, a);
    return true;
}

void GameState::giveItems(int from, int to) {
    if (!validParty(from) || !validParty(to) || from == to)
        return;
    Player& giver = players[from];
    Player& taker = players[to];
    const TradeOffer& o = giver.offers[to];
    // Read once before the loop, so the items share one factor even after a friendship item has
    // changed the attitude.
    const float pf = giver.getPriceFactor(to);
    // Nothing is checked here: carryOutTransaction has made sure that each giver holds the blood
    // it offers.
    giver.bloodAmount -= float(o.blood);
    taker.bloodAmount += float(o.blood);
    int64_t shipsValue = 0;
    int64_t genesValue = 0;
    // Copies: a friendship item changes attitudes, never the list, but the
    // hand-over must not depend on that.
    const std::vector<TradedItem> items = o.items;
    for (const TradedItem& i : items) {
        if (i.kind == TradedItem::SHIP) {
            Entity* e = entityOf(i.ship);
            Ship* s = Ship::of(e);
            if (!s)
                continue;
            // Runs while the ship still belongs to the giver. setPlayer must then come before
            // sendShipToNewOwner, which reads the new owner from the ship.
            s->completeGeneTransfers();
            e->setPlayer(to);
            taker.addBlueprints(s->genes);
            shipsValue += IntConvert::toInt(float(s->calcValueInBlood()) * pf);
            taker.IncStatField(Player::MSTAT_SHIPS_RECEIVED, 1);
            giver.IncStatField(Player::MSTAT_SHIPS_GIVEN, 1);
            sendShipToNewOwner(e, from);
        } else if (i.kind == TradedItem::GENE) {
            Gene* g = giver.genePool->getGeneById(i.geneId);
            if (!g)
                continue;
            // One reference keeps the gene while it changes pools.
            MCore::MSmartPtr<Gene> keep(g);
            taker.addBlueprint(g);
            genesValue += IntConvert::toInt(float(g->calcValueInBlood()) * pf);
            giver.genePool->removeGeneById(i.geneId);
            taker.genePool->addGene(g);
            taker.IncStatField(Player::MSTAT_GENES_RECEIVED, 1);
            giver.IncStatField(Player::MSTAT_GENES_SOLD, 1);
        } else if (i.kind == TradedItem::FRIENDSHIP) {
            // Friendship raises the attitude one step: hostile becomes neutral, and neutral
            // becomes friendly.
            const bool hostile = giver.attitude[to] == Player::HOSTILE;
            giver.changeRelationTo(to, hostile ? Player::NEUTRAL : Player::FRIENDLY, false,
                                   Player::CAUSE_TRADE);
        }
    }
    // Splits the payment for the statistics, genes first. With genes worth 300 and ships 500, a
    // payment of 600 books 300 for each, 200 goes wholly to genes, and 1000 books 300 and 500 with
    // the remaining 200 under neither.
    const int64_t paid = taker.offers[from].blood;
    const int64_t e = std::min(genesValue, paid);
    const int64_t g = std::min(shipsValue, std::max<int64_t>(paid - e, 0));
    giver.IncStatField(Player::MSTAT_BLOOD_FOR_SHIPS_GIVEN, int(g));
    taker.IncStatField(Player::MSTAT_BLOOD_FOR_SHIPS_RECEIVED, int(g));
    giver.IncStatField(Player::MSTAT_BLOOD_FOR_GENES_SOLD, int(e));
    taker.IncStatField(Player::MSTAT_BLOOD_FOR_GENES_RECEIVED, int(e));
}

void GameState::sendShipToNewOwner(Entity* ship, int formerOwner) {
    World* world = World::current();
    Ship* traded = Ship::of(ship);
    if (!world || !traded)
        return;
    const int owner = ship->getPlayer();
    Handle station;
    Handle mothership;
    Handle other;
    int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        // The traded ship already carries its new owner, so it is among the entities that pass
        // this test.
        if (e->getType() != 1u || e->getPlayer() != owner)
            continue;
        Ship* s = Ship::of(e);
        if (!s)
            continue;
        // A station ends the search at once, while for motherships and other ships the last one
        // found stays. Leaving by break still reaches closeIterator.
        if (s->category == Ship::STATION) {
            station = e->getHandle();
            break;
        }
        if (s->category == Ship::MOTHERSHIP)
            mothership = e->getHandle();
        else
            other = e->getHandle();
    }
    world->closeIterator(it);
    // An id of -1 marks a handle the search did not fill, which gives the preference station,
    // mothership, other ship.
    Handle target = station.getId() != -1 ? station : mothership.getId() != -1 ? mothership : other;
    Message::Parameter order[Message::NUM_PARAMETERS] = {};
    order[0].setInt(-1);
    order[1].setInt(3);
    // The target travels as two integers, its index and its id.
    order[2].setInt(target.getIndex());
    order[3].setInt(target.getId());
    const int delay = Framework::framework && Framework::framework->session ? Session::TickDelay : 1;
    if (Messenger* m = Framework::framework ? Framework::framework->messenger : nullptr)
        m->send(Handle::dummy(), ship->getHandle(), MSG_ORDER, delay, order, 5);
    // Reached without a Messenger too, when no order goes out.
    traded->setSafety(30.0f, false, formerOwner, true);
}
