/*
 * Works on the offers a party has made, one for each other party: tells what is in them, values
 * them, strikes out items that no longer hold and ends the trade. Each party stores its own half,
 * so one trade is offers[other] here and offers[partyIndex] in the other player. validateOffered
 * runs validateOffer over the open offers and withdraws acceptance where needed; endTrading clears
 * both halves and reports it. Items hold ship handles and gene ids, which are looked up anew on
 * each use.
 */
#include "foundation/IntConvert.h"
#include "framework/Framework.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>

namespace {

bool validParty(int party) {
    return party >= 0 && party < Player::MAX_PARTIES;
}

// The living ship entity of an item, null when it is gone.
Entity* itemEntity(const TradedItem& item) {
    World* w = World::current();
    Handle h = item.ship;
    return w ? w->getEntity(h) : nullptr;
}

int32_t clampToInt(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

bool Player::isGeneOffered(int geneId) const {
    // Searches the open offers to all parties, so a gene on the table with one partner counts as
    // offered whoever asks.
    for (const TradeOffer& o : offers)
        if (o.open)
            for (const TradedItem& i : o.items)
                if (i.kind == TradedItem::GENE && i.geneId == geneId)
                    return true;
    return false;
}

bool Player::isShipOffered(const Handle& ship) const {
    for (const TradeOffer& o : offers)
        if (o.open)
            for (const TradedItem& i : o.items)
                if (i.kind == TradedItem::SHIP && i.ship == ship)
                    return true;
    return false;
}

bool Player::isFriendshipOffered(int other) const {
    if (!validParty(other))
        return false;
    for (const TradedItem& i : offers[other].items)
        if (i.kind == TradedItem::FRIENDSHIP)
            return true;
    return false;
}

int Player::calcGivenValue(int other, bool blood) const {
    if (!validParty(other))
        return 0;
    const TradeOffer& o = offers[other];
    // Summed in 64 bits and clamped at the end, so many dear items cannot wrap around. The price
    // factor touches ships and genes only: blood 100 and a ship worth 200 at factor 1.5 give 100 +
    // 300 = 400. Items whose ship or gene is gone add nothing.
    int64_t value = blood ? o.blood : 0;
    const float f = getPriceFactor(other);
    for (const TradedItem& i : o.items) {
        if (i.kind == TradedItem::SHIP) {
            if (Ship* s = Ship::of(itemEntity(i)))
                value += IntConvert::toInt(f * float(s->calcValueInBlood()));
        } else if (i.kind == TradedItem::GENE) {
            if (Gene* g = genePool->getGeneById(i.geneId))
                value += IntConvert::toInt(f * float(g->calcValueInBlood()));
        } else if (i.kind == TradedItem::FRIENDSHIP) {
            value += getPriceOfFriendship(other);
        }
    }
    return clampToInt(value);
}

bool Player::validateOffer(int other) {
    if (!validParty(other))
        return true;
    std::vector<TradedItem>& items = offers[other].items;
    const std::size_t before = items.size();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const TradedItem& i) {
                                   if (i.kind == TradedItem::SHIP) {
                                       Entity* e = itemEntity(i);
                                       Ship* s = Ship::of(e);
                                       // The test of s comes first because a null entity also
                                       // gives a null ship, and e is used right after it.
                                       return !s || e->getPlayer() != partyIndex || s->isDead;
                                   }
                                   if (i.kind == TradedItem::GENE)
                                       return genePool->getGeneById(i.geneId) == nullptr;
                                   // What is left is friendship, which is pointless to offer once
                                   // the attitude is friendly.
                                   return attitude[other] == FRIENDLY;
                               }),
                items.end());
    // True means nothing was struck out; the caller takes false as a changed offer.
    return items.size() == before;
}

void Player::validateOffered() {
    GameState* match = GameState::current();
    if (!match || !validParty(partyIndex))
        return;
    for (int j = 0; j < MAX_PARTIES; ++j) {
        TradeOffer& o = offers[j];
        if (!o.open)
            continue;
        if (!validateOffer(j)) {
            // A changed offer voids both acceptances, since the other side agreed to something
            // else. Too much blood, below, withdraws only this party's own.
            o.accepted = false;
            match->players[j].offers[partyIndex].accepted = false;
        } else if (float(o.blood) > bloodAmount) {
            o.accepted = false;
        }
    }
}

void Player::endTrading(int other) {
    GameState* match = GameState::current();
    if (!match || !validParty(other) || !validParty(partyIndex))
        return;
    Player& q = match->players[other];
    offers[other].reset();
    q.offers[partyIndex].reset();
    // A window is closed only if it shows this very trade; one open with a third party stays.
    if (tradeWindowOpen && tradePartner == other) {
        tradeWindowOpen = false;
        tradePartner = -1;
    }
    if (q.tradeWindowOpen && q.tradePartner == partyIndex) {
        q.tradeWindowOpen = false;
        q.tradePartner = -1;
    }
    Messenger* m = Framework::framework ? Framework::framework->messenger : nullptr;
    if (m && m->hasListeners(GameState::TRADE_OVER_EVENT)) {
        int32_t words[Message::NUM_PARAMETERS] = {partyIndex, other};
        m->generateEvent(GameState::TRADE_OVER_EVENT, words, false);
    }
}
