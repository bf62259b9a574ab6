/*
 * Turns requests of the trade screen into match events and leaves the match state itself
 * unchanged. A request first resolves the local party and, except for calling a trade or changing
 * its status, that party's current partner; if either is missing it is silently dropped. Item
 * requests then order the two parties by direction or owner, and post sends the words through the
 * framework's messenger.
 */
#include "interface/Trading.h"

#include "framework/Framework.h"
#include "interface/MGuiInfoCollector.h"
#include "foundation/IntConvert.h"
#include "core/GameState.h"
#include "core/MatchEvents.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

// The local party, -1 when there is none or no match.
int localParty() {
    // The id later indexes the players array, so one outside its range counts as no party.
    const int p = MsGUI::MGuiInfoCollector::Instance()->GetActivePlayerID();
    return GameState::current() && p >= 0 && p < Player::MAX_PARTIES ? p : -1;
}

// The local party's trade partner, -1 when it has none.
int partnerOf(int p) {
    // This test must come first: -1 can also mean that there is no match, and the next line
    // dereferences it.
    if (p < 0)
        return -1;
    const int q = GameState::current()->players[p].tradePartner;
    return q >= 0 && q < Player::MAX_PARTIES ? q : -1;
}

void post(int id, std::initializer_list<int32_t> words) {
    Messenger* m = Framework::framework ? Framework::framework->messenger : nullptr;
    if (!m)
        return;
    // Words not given stay 0. The list must not be longer than NUM_PARAMETERS, since the copy does
    // not check.
    int32_t data[Message::NUM_PARAMETERS] = {};
    std::copy(words.begin(), words.end(), data);
    m->generateEvent(id, data, true);
}

// The pair (from, to) of a direction or owner: the local party first for 0.
void sides(int p, int q, int which, int32_t* first, int32_t* second) {
    *first = which == 0 ? p : q;
    *second = which == 0 ? q : p;
}

} // namespace

void Trading::callTrade(int callee) {
    const int p = localParty();
    if (p >= 0)
        post(MatchEvents::CALL_TRADE, {p, callee});
}

void Trading::changeTradeStatus(int action) {
    const int p = localParty();
    if (p >= 0)
        post(MatchEvents::CHANGE_TRADE_STATUS, {p, action});
}

void Trading::tradeGene(ITEM_DIRECTION d, int geneId) {
    const int p = localParty();
    const int q = partnerOf(p);
    if (q < 0 || geneId == -1)
        return;
    int32_t giver, receiver;
    // With local party 0 and partner 2, direction 0 gives giver 0 and receiver 2; any other
    // direction swaps them.
    sides(p, q, d, &giver, &receiver);
    post(MatchEvents::TRADE_GENE, {giver, receiver, geneId, -1, -1});
}

void Trading::tradeShip(ITEM_DIRECTION d, Handle ship) {
    const int p = localParty();
    const int q = partnerOf(p);
    if (q < 0)
        return;
    int32_t giver, receiver;
    sides(p, q, d, &giver, &receiver);
    // A ship already in the giver's offer is not posted a second time.
    if (GameState::current()->players[giver].isShipOffered(ship))
        return;
    // The handle travels as two words, its index and its id.
    post(MatchEvents::TRADE_SHIP, {giver, receiver, ship.getIndex(), ship.getId(), -1, -1});
}

void Trading::takeBackTradedShip(ITEM_OWNER o, Handle ship) {
    const int p = localParty();
    const int q = partnerOf(p);
    if (q < 0)
        return;
    int32_t owner, temporary;
    sides(p, q, o, &owner, &temporary);
    post(MatchEvents::TAKE_BACK_TRADED_SHIP, {owner, temporary, ship.getIndex(), ship.getId()});
}

void Trading::takeBackTradedGene(ITEM_OWNER o, int geneId) {
    const int p = localParty();
    const int q = partnerOf(p);
    if (q < 0)
        return;
    int32_t owner, temporary;
    sides(p, q, o, &owner, &temporary);
    post(MatchEvents::TAKE_BACK_TRADED_GENE, {owner, temporary, geneId});
}

void Trading::takeBackTradedFriendship(ITEM_OWNER o) {
    const int p = localParty();
    const int q = partnerOf(p);
    if (q < 0)
        return;
    int32_t owner, temporary;
    sides(p, q, o, &owner, &temporary);
    post(MatchEvents::TAKE_BACK_TRADED_FRIENDSHIP, {owner, temporary});
}

void Trading::tradeBlood(int amount, bool) {
    const int p = localParty();
    const int q = partnerOf(p);
    if (q < 0)
        return;
    const Player* players = GameState::current()->players;
    int64_t value = amount;
    // Partner value 500 against 300 of the local party gives 200; the reverse gives -200. The
    // subtraction is done in 64 bits so that it cannot overflow.
    if (amount == 0)
        value = int64_t(players[q].calcGivenValue(p, false)) - players[p].calcGivenValue(q, false);
    // The cap holds for a typed amount as well as for the balance: 200 asked with 150 in stock
    // becomes 150.
    if (double(value) > double(players[p].bloodAmount))
        value = IntConvert::toInt(players[p].bloodAmount);
    // The balance of two large offers saturates.
    post(MatchEvents::TRADE_BLOOD, {p, q, int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX))});
}

void Trading::tradeFriendship() {
    const int p = localParty();
    const int q = partnerOf(p);
    if (q < 0)
        return;
    const Player* players = GameState::current()->players;
    // One offer of friendship in either direction is enough to block another.
    if (players[p].isFriendshipOffered(q) || players[q].isFriendshipOffered(p))
        return;
    // The partner is the first word here, whereas TRADE_BLOOD puts the local party first.
    post(MatchEvents::TRADE_FRIENDSHIP, {q, p, -1, -1});
}
