#pragma once

#include "foundation/Handle.h"

// What the trade screen asks for on behalf of the local party. Nothing here
// changes an offer: each call posts its trade event to every machine, and
// the match state applies it at the tick it is stamped for.
class Trading {
public:
    // 0: the local party gives the item; otherwise its partner does.
    typedef int ITEM_DIRECTION;
    // 0: the item is in the local party's offer; otherwise in the partner's.
    typedef int ITEM_OWNER;

    static void callTrade(int callee);
    static void changeTradeStatus(int action);
    static void tradeGene(ITEM_DIRECTION d, int geneId);
    static void tradeShip(ITEM_DIRECTION d, Handle ship);
    static void takeBackTradedShip(ITEM_OWNER o, Handle ship);
    static void takeBackTradedGene(ITEM_OWNER o, int geneId);
    static void takeBackTradedFriendship(ITEM_OWNER o);
    // 0 offers the balance of the two offers; never more than the party has.
    static void tradeBlood(int amount, bool unused);
    static void tradeFriendship();
};
