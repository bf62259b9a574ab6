/*
 * Drives trades between two parties through events 60 to 69 and checks what the next tick makes of
 * them. Each ordered pair of parties has its own offer block, so a trade consists of two blocks,
 * one for each direction. Calling opens both, later events fill or empty them, and such a change
 * withdraws both acceptances. Accepting runs the exchange, which either refuses and leaves the
 * offers or hands everything over and closes them. Many tests write the blocks directly to reach a
 * state quickly, so the order of writes and ticks matters: every tick also checks the offers
 * against what the parties still own. The calls of the trade screen only post these events and
 * need one tick more.
 */
#include "PartiesFixture.h"

#include "interface/MGuiInfoCollector.h"
#include "interface/Trading.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/WorldHooks.h"

#include <climits>

namespace {

// Adds short forms for the offer blocks to the parties' fixture. Parties 0, 1 and 2 appear in the
// notices as Ann, Bob and Cy. An event has no effect until the next tick.
class TradingTest : public PartiesTest {
protected:
    Player& p(int i) { return state->players[i]; }
    // What the first party gives to the second. The block with the arguments swapped is the other
    // half of the same trade.
    TradeOffer& offer(int from, int to) { return state->players[from].offers[to]; }
    // The first party calls the second. Only the caller's window opens, but both offer blocks do.
    void open(int a, int b) {
        event(60, {a, b});
        tick();
    }
    // Sets the flags without event 61, so no exchange starts. Tests use it to see whether the next
    // change withdraws the acceptances.
    void acceptAll(int a, int b) {
        offer(a, b).accepted = true;
        offer(b, a).accepted = true;
    }
    void expectUnaccepted(int a, int b) {
        EXPECT_FALSE(offer(a, b).accepted);
        EXPECT_FALSE(offer(b, a).accepted);
    }
    // The dummy handle only fills the field. For a ship the caller must put in the real one.
    TradedItem item(int kind, int x, int y, int geneId = 0) {
        TradedItem i;
        i.kind = kind;
        i.x = x;
        i.y = y;
        i.geneId = geneId;
        i.ship = Handle::dummy();
        return i;
    }
    // The cells keep the order of the item list, so comparing them also checks which items were
    // added first.
    std::vector<std::pair<int, int>> cells(int from, int to) {
        std::vector<std::pair<int, int>> out;
        for (const TradedItem& i : offer(from, to).items)
            out.push_back({i.x, i.y});
        return out;
    }
    // A grown ship of that party worth value blood with that maintenance.
    Entity* tradedShip(int party, int value, int maintenance, int category = Ship::FIGHTER) {
        const float at[3] = {0.0f, 0.0f, 0.0f};
        Entity* e = ship(party, category, at);
        // Set after the ship is made, so that the test's numbers replace those it was made with.
        shipOf(e)->baseValue = value;
        shipOf(e)->maintenance = maintenance;
        return e;
    }
};

TEST_F(TradingTest, CallingOpensOrCopiesTheOffers) {
    open(0, 1);
    EXPECT_TRUE(p(0).tradeWindowOpen);
    EXPECT_EQ(p(0).tradePartner, 1);
    EXPECT_TRUE(offer(0, 1).open);
    EXPECT_TRUE(offer(1, 0).open);
    EXPECT_FALSE(p(1).tradeWindowOpen);
    // Exactly one open: it is copied over the other.
    offer(0, 2).reset();
    offer(2, 0).open = true;
    offer(2, 0).blood = 50;
    offer(2, 0).items.push_back(item(TradedItem::FRIENDSHIP, 1, 0));
    // Party 0's block is closed and party 2's is open, so the copy goes from 2 to 0, even though 0
    // is the caller: 50 blood and one item.
    open(0, 2);
    EXPECT_TRUE(offer(0, 2).open);
    EXPECT_EQ(offer(0, 2).blood, 50);
    EXPECT_EQ(offer(0, 2).items.size(), 1u);
    // Both open: nothing else changes.
    offer(0, 2).blood = 7;
    // The two amounts differ, 7 and 50, so a copy in either direction would show.
    open(2, 0);
    EXPECT_EQ(offer(0, 2).blood, 7);
    EXPECT_EQ(offer(2, 0).blood, 50);
}

// Event 61 carries a party and an action: 1 raises the flag, 2 lowers it, 3 clears the offers, 0
// ends the trade and 4, used further down, accepts. The other party isn't named, it is the current
// trade partner. Without one the event does nothing.
TEST_F(TradingTest, StatusActions) {
    event(61, {0, 1});
    tick();
    EXPECT_FALSE(p(0).tradeFlag) << "no partner: nothing";
    open(0, 1);
    event(61, {0, 1});
    tick();
    EXPECT_TRUE(p(0).tradeFlag);
    event(61, {0, 2});
    tick();
    EXPECT_FALSE(p(0).tradeFlag);
    offer(0, 1).items.push_back(item(TradedItem::FRIENDSHIP, 0, 0));
    offer(1, 0).blood = 30;
    acceptAll(0, 1);
    // Sent by one party, it empties the blocks of both directions.
    event(61, {0, 3});
    tick();
    EXPECT_TRUE(offer(0, 1).items.empty());
    EXPECT_EQ(offer(1, 0).blood, 0);
    expectUnaccepted(0, 1);
    EXPECT_TRUE(offer(0, 1).open) << "cleared offers stay open";
    // Ending: both blocks reset, the screen closed, event 12 for listeners.
    fw->messenger->registerListener(12);
    // Party 1 looks at the trade as well, so that the end called by party 0 can be seen to release
    // both.
    p(1).tradeWindowOpen = true;
    p(1).tradePartner = 0;
    event(61, {0, 0});
    tick();
    EXPECT_FALSE(offer(0, 1).open);
    EXPECT_FALSE(offer(1, 0).open);
    EXPECT_FALSE(p(0).tradeWindowOpen);
    EXPECT_EQ(p(0).tradePartner, -1);
    EXPECT_EQ(p(1).tradePartner, -1);
    // Stops the test if the event didn't come, since the lines below read the first entry of the
    // collection. The parameters are the party that ended the trade and its partner.
    ASSERT_EQ(fw->messenger->pollEvent(12), 1);
    const Message* over = fw->messenger->getEventCollection()[0];
    EXPECT_EQ(over->parameters[0].getInt(), 0);
    EXPECT_EQ(over->parameters[1].getInt(), 1);
    fw->messenger->unregisterListener(12);
}

TEST_F(TradingTest, ItemsLandOnFreeCellsAndComeBack) {
    open(0, 1);
    // The genes must be in the giver's pool before they are offered, since the check in each tick
    // drops what the giver doesn't own.
    gene(0, 5, 1);
    gene(0, 6, 1);
    gene(0, 7, 1);
    gene(0, 8, 1);
    Entity* s = tradedShip(0, 100, 1);
    tick();
    acceptAll(0, 1);
    // Giver, receiver, gene id and wished cell. A cell that is taken, negative or off the grid is
    // replaced by the first free one, searched along the top row: gene 6 goes to (1, 0), gene 7 to
    // (2, 0) and gene 8 to (3, 0). Offering gene 5 again adds nothing and doesn't move it.
    event(62, {0, 1, 5, 0, 0});
    event(62, {0, 1, 6, 0, 0});  // occupied
    event(62, {0, 1, 7, -1, 3}); // negative
    event(62, {0, 1, 8, 9, 0});  // off the grid
    event(62, {0, 1, 5, 4, 4});  // already offered
    // A handle travels as two parameters, index and id. The wished cell (2, 1) is free and is used
    // as it is. The second event names the same ship and is ignored.
    event(63, {0, 1, s->getHandle().getIndex(), s->getHandle().getId(), 2, 1});
    event(63, {0, 1, s->getHandle().getIndex(), s->getHandle().getId(), 3, 1});
    tick();
    EXPECT_EQ(cells(0, 1), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 1}}));
    expectUnaccepted(0, 1);
    // Friendship is asked of the partner, once for either side.
    event(69, {1, 0, 0, 0});
    // The second request repeats the first. The third would put friendship into the opposite
    // block, and is refused because the trade already has it.
    event(69, {1, 0, 1, 0});
    event(69, {0, 1, 1, 0});
    tick();
    ASSERT_EQ(offer(1, 0).items.size(), 1u);
    EXPECT_EQ(offer(1, 0).items[0].kind, TradedItem::FRIENDSHIP);
    EXPECT_EQ(offer(0, 1).items.size(), 5u);
    // Taking back: by cell, ship, the first gene of an id, friendship.
    offer(0, 1).items.push_back(item(TradedItem::GENE, 0, 2, 6));
    // The extra gene 6 was written straight into the list, since event 62 wouldn't take it twice.
    acceptAll(0, 1);
    // The list is gene 5, gene 6, gene 7, gene 8, the ship and gene 6 again. Cell (2, 0) removes
    // gene 7, the handle removes the ship and id 6 removes only the gene at (1, 0). Left are (0,
    // 0), (3, 0) and the second gene 6 at (0, 2).
    event(64, {0, 1, 2, 0});
    event(65, {0, 1, s->getHandle().getIndex(), s->getHandle().getId()});
    event(66, {0, 1, 6});
    event(67, {1, 0});
    event(64, {0, 1, 4, 4}); // nothing there
    tick();
    EXPECT_EQ(cells(0, 1), (std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {0, 2}}));
    EXPECT_TRUE(offer(1, 0).items.empty());
    expectUnaccepted(0, 1);
}

// One signed amount sets the blood of both blocks. A positive one is paid by the first party, a
// negative one by the second, and the other side becomes 0. INT32_MIN has no positive counterpart
// in 32 bits, as 2147483648 is one too many, so it becomes INT32_MAX.
TEST_F(TradingTest, BloodBothWaysAndTheSmallestInt) {
    open(0, 1);
    struct Row {
        int32_t amount, mine, theirs;
    } rows[] = {
        {300, 300, 0}, {-200, 0, 200}, {0, 0, 0}, {INT32_MIN, 0, INT32_MAX}, {INT32_MAX, INT32_MAX, 0}};
    // The blocks aren't reset between rows, so each row also shows that the amount replaces the
    // last one: -200 after 300 gives 0 and 200.
    for (const Row& r : rows) {
        acceptAll(0, 1);
        event(68, {0, 1, r.amount});
        tick();
        EXPECT_EQ(offer(0, 1).blood, r.mine) << r.amount;
        EXPECT_EQ(offer(1, 0).blood, r.theirs) << r.amount;
        expectUnaccepted(0, 1);
    }
}

// Event parameters become indexes into the players and their offers, so a bad number has to be
// refused before it is used.
TEST_F(TradingTest, PartiesOutsideTheTablesOrTakingNoPartAreIgnored) {
    p(5).state = Player::CLOSED;
    // Three numbers outside the table, a party that is closed, and the caller itself.
    for (int other : {-1, 256, INT32_MIN, 5, 0}) {
        event(60, {0, other});
        event(68, {0, other, 10});
        event(62, {0, other, 1, 0, 0});
    }
    // The caller's own number is checked too, not just the partner's.
    event(60, {300, 0});
    tick();
    EXPECT_EQ(p(0).tradePartner, -1);
    for (int i = 0; i < Player::MAX_PARTIES; ++i)
        EXPECT_FALSE(offer(0, i).open) << i;
}

TEST_F(TradingTest, TheTradeScreensCallsPostTheirEvents) {
    p(1).state = Player::HUMAN; // no price factors
    gene(0, 5, 1);
    gene(1, 6, 4);
    Trading::tradeGene(0, 5); // no partner yet
    Trading::callTrade(1);
    // Posted for the next tick.
    tick(2);
    // The partner set by the call is what the next calls rely on: they name only the giver and
    // take the other side from the local party's trade.
    ASSERT_EQ(p(0).tradePartner, 1);
    Trading::tradeGene(0, 5);
    Trading::tradeGene(1, 6);
    // A negative id names no gene, so each side ends up with one item.
    Trading::tradeGene(0, -1);
    tick(2);
    ASSERT_EQ(offer(0, 1).items.size(), 1u);
    ASSERT_EQ(offer(1, 0).items.size(), 1u);
    // Balancing: the partner's offer is worth 3 genes' value more.
    p(0).bloodAmount = 5000.0f;
    Trading::tradeBlood(0, false);
    tick(2);
    // Gene 6 has level 4 and gene 5 level 1, so party 0 adds the value of 4 - 1 = 3 levels.
    EXPECT_EQ(offer(0, 1).blood, 3 * Gene::VALUE_IN_BLOOD);
    // Never more than one holds.
    p(0).bloodAmount = 100.5f;
    // The difference is unchanged, but of 100.5 blood only the whole 100 can be offered.
    Trading::tradeBlood(0, false);
    tick(2);
    EXPECT_EQ(offer(0, 1).blood, 100);
    // The other way round the partner pays the difference.
    Trading::takeBackTradedGene(1, 6);
    Trading::takeBackTradedGene(0, 5);
    // Posted after the taking back, but the order of posting doesn't decide here. Gene 5 is still
    // on offer when this is applied, so it adds nothing, and then the gene is removed.
    Trading::tradeGene(0, 5);
    tick(2);
    Trading::tradeGene(1, 6);
    gene(0, 7, 2);
    Trading::tradeGene(0, 7);
    tick(2);
    // A gene that has left the pool counts for nothing. That leaves gene 7 of level 2 against an
    // empty side, so the partner owes two levels.
    p(1).genePool->removeGeneById(6);
    Trading::tradeBlood(0, false);
    tick(2);
    EXPECT_EQ(offer(0, 1).blood, 0);
    // Gene 5 came back in the same tick as it was offered again: the offer
    // is taken before the taking back, so only gene 7 is left.
    EXPECT_EQ(offer(1, 0).blood, 2 * Gene::VALUE_IN_BLOOD);
    // Friendship is asked of the partner, so it lands in party 1's block, and the second request
    // adds nothing.
    Trading::tradeFriendship();
    Trading::tradeFriendship();
    tick(2);
    ASSERT_EQ(offer(1, 0).items.size(), 1u);
    EXPECT_EQ(offer(1, 0).items[0].kind, TradedItem::FRIENDSHIP);
    Trading::takeBackTradedFriendship(1);
    tick(2);
    EXPECT_TRUE(offer(1, 0).items.empty());
    // The same action 0 as in event 61: the trade ends.
    Trading::changeTradeStatus(0);
    tick(2);
    EXPECT_FALSE(offer(0, 1).open);
    // Without a local party nothing is posted.
    MsGUI::MGuiInfoCollector::Instance()->SetActivePlayerID(-1);
    Trading::callTrade(2);
    tick(2);
    EXPECT_EQ(p(0).tradePartner, -1);
}

// Checks what a tick does to offers that were valid when made but no longer are.
TEST_F(TradingTest, OffersAreValidatedEveryTick) {
    open(0, 1);
    gene(0, 5, 1);
    const float at[3] = {0.0f, 0.0f, 0.0f};
    Entity* s = ship(0, Ship::FIGHTER, at);
    Entity* t = ship(0, Ship::FIGHTER, at);
    tick();
    TradedItem a = item(TradedItem::SHIP, 0, 0);
    a.ship = s->getHandle();
    TradedItem b = item(TradedItem::SHIP, 1, 0);
    b.ship = t->getHandle();
    offer(0, 1).items = {a, b, item(TradedItem::GENE, 2, 0, 5), item(TradedItem::FRIENDSHIP, 3, 0)};
    acceptAll(0, 1);
    // Nothing has changed yet. Four valid items must pass without losing the acceptance, or no
    // trade could wait for the other side.
    tick();
    EXPECT_EQ(offer(0, 1).items.size(), 4u);
    EXPECT_TRUE(offer(0, 1).accepted);
    // A dead ship, a ship given away, a gene gone and friendship reached.
    shipOf(s)->isDead = true;
    t->setPlayer(2);
    p(0).genePool->removeGeneById(5);
    // The attitude is now 2, so friendship has nothing more to give and its item goes. Losing
    // items withdraws the acceptance of both sides.
    relate(0, 1, 2);
    tick();
    EXPECT_TRUE(offer(0, 1).items.empty());
    expectUnaccepted(0, 1);
    // Blood beyond the amount: only this side loses its acceptance.
    p(0).bloodAmount = 10.0f;
    offer(0, 1).blood = 11;
    acceptAll(0, 1);
    // 11 blood is offered and 10 is held. The amount is a matter for the giver alone, so the
    // partner's acceptance stands.
    tick();
    EXPECT_FALSE(offer(0, 1).accepted);
    EXPECT_TRUE(offer(1, 0).accepted);
}

// One exchange as seen from party 0: "my" is Ann's side, "their" is Bob's, the computer's. The two
// lists hold the notices expected when that party is the local one.
struct Decision {
    const char* what;
    // 0 makes the two enemies, 1 is one step friendlier.
    int attitude;
    int myGeneLevel, theirGeneLevel; // 0 none
    int myBlood, myAmount;           // my offer's blood and what I hold
    int theirBlood, theirAmount;
    int myShipMaintenance, theirShipMaintenance; // -1 no ship
    int myMaintenance, theirMaintenance;
    bool deal;
    // Only the first notices are compared, in order. An empty list therefore asks for no
    // particular one.
    std::vector<std::string> toMe, toThem;
};

TEST_F(TradingTest, EachDecisionOfTheExchangeWithItsMessages) {
    // Each row is built so that one reason decides. Level 1 against level 1 is even, yet the
    // hostile computer rates its own gene higher and finds the price bad. With level 3 against
    // level 1 the price is good enough, and the refusal is about the enmity alone. A gift of one
    // gene for nothing is refused although it costs the computer nothing.
    const Decision cases[] = {
        {"a hostile computer values its side higher",
         0,
         1,
         1,
         0,
         0,
         0,
         0,
         -1,
         -1,
         0,
         0,
         false,
         {"no_deal_bad_price:"},
         {}},
        {"the computer lacks the blood it offers",
         1,
         2,
         0,
         0,
         0,
         100,
         50,
         -1,
         -1,
         0,
         0,
         false,
         {"no_deal_they_lack_resources:"},
         {}},
        {"the computer takes no gifts",
         1,
         1,
         0,
         0,
         0,
         0,
         0,
         -1,
         -1,
         0,
         0,
         false,
         {"no_deal_they_do_not_take_gifts:"},
         {}},
        {"no deal with an enemy without its friendship",
         0,
         3,
         1,
         0,
         0,
         0,
         0,
         -1,
         -1,
         0,
         0,
         false,
         {"no_deal_with_enemy:Bob"},
         {}},
        {"blood beyond what I hold is an invalid item",
         1,
         1,
         1,
         1000,
         10,
         0,
         0,
         -1,
         -1,
         0,
         0,
         false,
         {"no_deal_items_invalid:"},
         {"no_deal_items_invalid:"}},
        {"I lack the maintenance for their ship",
         1,
         2,
         0,
         0,
         0,
         0,
         0,
         -1,
         10,
         95,
         0,
         false,
         {"no_deal_you_lack_maintenance:"},
         {"no_deal_they_lack_maintenance:Ann"}},
        {"they lack the maintenance for my ship",
         1,
         0,
         1,
         0,
         0,
         0,
         0,
         10,
         -1,
         0,
         95,
         false,
         {"no_deal_they_lack_maintenance:Bob"},
         {"no_deal_you_lack_maintenance:"}},
        {"a deal", 1, 2, 1, 0, 0, 0, 0, -1, -1, 0, 0, true, {"its_a_deal:"}, {"its_a_deal:"}},
    };
    // Notices reach only the local party, so each row is played twice, once for each listener.
    // Both runs use the same state, so everything a row depends on is set anew.
    for (const Decision& c : cases)
        for (int observer : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", told to " + std::to_string(observer));
            state->activePlayer = observer;
            relate(0, 1, c.attitude);
            open(0, 1);
            // A deal in an earlier run moved genes between the pools, and the same ids are about
            // to be used again.
            p(0).genePool->clear();
            p(1).genePool->clear();
            std::vector<TradedItem> mine, theirs;
            if (c.myGeneLevel) {
                gene(0, 10, float(c.myGeneLevel));
                mine.push_back(item(TradedItem::GENE, 0, 0, 10));
            }
            if (c.theirGeneLevel) {
                gene(1, 11, float(c.theirGeneLevel));
                theirs.push_back(item(TradedItem::GENE, 0, 0, 11));
            }
            for (int side : {0, 1}) {
                const int m = side == 0 ? c.myShipMaintenance : c.theirShipMaintenance;
                if (m < 0)
                    continue;
                TradedItem i = item(TradedItem::SHIP, 1, 0);
                // Party 0's ship is worth much and party 1's little, so in both maintenance rows
                // the computer gains by the trade and the price can't be the reason for a refusal.
                i.ship = tradedShip(side, side == 0 ? 2000 : 10, m)->getHandle();
                (side == 0 ? mine : theirs).push_back(i);
            }
            // This tick comes before the amounts are written, because a tick recounts maintenance
            // and would overwrite them.
            tick();
            offer(0, 1).items = mine;
            offer(1, 0).items = theirs;
            offer(0, 1).blood = c.myBlood;
            offer(1, 0).blood = c.theirBlood;
            p(0).bloodAmount = float(c.myAmount);
            p(1).bloodAmount = float(c.theirAmount);
            p(0).maintenance = c.myMaintenance;
            p(1).maintenance = c.theirMaintenance;
            // With 95 in use, a ship that needs 10 would bring the sum to 105, above the limit of
            // 100.
            p(0).maintenanceLimit = p(1).maintenanceLimit = 100;
            // Reading the notices empties them, so only those of the exchange are seen below.
            notices();
            event(61, {0, 4});
            // Applied before the parties advance and recount maintenance.
            tick();
            const std::vector<std::string> told = notices();
            std::vector<std::string> expected = observer == 0 ? c.toMe : c.toThem;
            // Notices of the hand-over (blueprints) follow the decision.
            ASSERT_GE(told.size(), expected.size());
            EXPECT_EQ(std::vector<std::string>(told.begin(), told.begin() + long(expected.size())), expected);
            EXPECT_EQ(offer(0, 1).open, !c.deal) << "a deal ends the trade";
            if (!c.deal) {
                EXPECT_EQ(offer(0, 1).items.size(), mine.size()) << "a refusal leaves the offers";
            }
            if (c.myBlood > c.myAmount) {
                // 1000 was offered and 10 held: the refusal must leave the 10, not take what there
                // is.
                EXPECT_EQ(p(0).bloodAmount, float(c.myAmount)) << "no blood below what one has";
            }
            // A refused trade is still open with its items. Ending it gives the next run empty
            // blocks, and the last read drops the notices this causes.
            event(61, {0, 0});
            tick();
            notices();
        }
}

TEST_F(TradingTest, TheHandOverOfBloodGenesFriendshipAndShips) {
    // The hook is global and outlives the test, so it is cleared at the end.
    worldHooks().playing = [] { return true; };
    const float at[3] = {0.0f, 0.0f, 0.0f};
    // The receiver has a station and a mothership. The order further down must name the station,
    // which shows that it comes first as a target.
    Entity* station = ship(1, Ship::STATION, at);
    ship(1, Ship::MOTHERSHIP, at);
    Entity* mine = tradedShip(0, 5000, 0);
    // A gene built into the ship, by which the test can tell that the new owner learns the
    // blueprint of what comes aboard.
    shipOf(mine)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 2));
    Gene* theirs = gene(1, 11, 2);
    open(0, 1);
    TradedItem s = item(TradedItem::SHIP, 0, 0);
    s.ship = mine->getHandle();
    offer(0, 1).items = {s};
    offer(0, 1).blood = 400;
    offer(1, 0).items = {item(TradedItem::GENE, 0, 0, 11), item(TradedItem::FRIENDSHIP, 1, 0)};
    offer(1, 0).blood = 700;
    p(0).bloodAmount = 1000.0f;
    p(1).bloodAmount = 1000.0f;
    // Worked out before the exchange, since it changes the gene's pool, the ship's owner and the
    // attitudes. The fraction is dropped.
    const int geneValue = int(float(theirs->calcValueInBlood()) * p(1).getPriceFactor(0));
    const int shipValue = int(float(shipOf(mine)->calcValueInBlood()) * p(0).getPriceFactor(1));
    event(61, {0, 4});
    tick();
    // Both payments are made in full, each from its own side: 1300 is left here and 700 on the
    // other side.
    EXPECT_EQ(p(0).bloodAmount, 1000.0f - 400.0f + 700.0f);
    EXPECT_EQ(p(1).bloodAmount, 1000.0f + 400.0f - 700.0f);
    // The ship: owner, blueprints, ordered home, safe.
    EXPECT_EQ(mine->getPlayer(), 1);
    EXPECT_EQ(p(1).blueprints->countGenes(ATTRIBUTE_ABILITY, Attribute::ARMOR, 2), 1);
    // The former owner is the one the ship is protected from.
    EXPECT_TRUE(shipOf(mine)->isSafeFrom(0));
    EXPECT_EQ(shipOf(mine)->safetyFrom(0).amount, 30.0f);
    const Message* order = mine->getMessages();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->type, 3);
    EXPECT_EQ(order->parameters[0].getInt(), -1);
    EXPECT_EQ(order->parameters[1].getInt(), 3);
    EXPECT_EQ(order->parameters[2].getInt(), station->getHandle().getIndex());
    EXPECT_EQ(order->parameters[3].getInt(), station->getHandle().getId());
    // The gene changed pools; the local user is told of the new blueprint.
    EXPECT_EQ(p(1).genePool->getGeneById(11), nullptr);
    EXPECT_NE(p(0).genePool->getGeneById(11), nullptr);
    // A gene that changes pools also becomes a blueprint of its new owner.
    EXPECT_EQ(p(0).blueprints->countGenes(ATTRIBUTE_ABILITY, Attribute::SPEED, 2), 1);
    const std::vector<std::string> told = notices();
    EXPECT_NE(std::find(told.begin(), told.end(), "New blueprint: Speed 2"), told.end());
    EXPECT_NE(std::find(told.begin(), told.end(), "party_converts_to_ally:Bob"), told.end());
    // Friendship: one step friendlier.
    EXPECT_EQ(p(1).attitude[0], 2);
    // Friendship works both ways, whichever side had it in its block.
    EXPECT_EQ(p(0).attitude[1], 2);
    // Counters.
    EXPECT_EQ(p(1).stats[Player::MSTAT_SHIPS_RECEIVED], 1);
    EXPECT_EQ(p(0).stats[Player::MSTAT_SHIPS_GIVEN], 1);
    EXPECT_EQ(p(0).stats[Player::MSTAT_GENES_RECEIVED], 1);
    EXPECT_EQ(p(1).stats[Player::MSTAT_GENES_SOLD], 1);
    // Bob paid 700 for Ann's ship: none of it pays for genes Ann gave.
    EXPECT_EQ(p(0).stats[Player::MSTAT_BLOOD_FOR_SHIPS_GIVEN], std::min(shipValue, 700));
    // Both parties book the same sum, one as giver and one as receiver. It is the ship's value,
    // but at most the blood that was paid.
    EXPECT_EQ(p(1).stats[Player::MSTAT_BLOOD_FOR_SHIPS_RECEIVED], std::min(shipValue, 700));
    // Ann paid 400 back: for Bob's gene first.
    EXPECT_EQ(p(1).stats[Player::MSTAT_BLOOD_FOR_GENES_SOLD], std::min(geneValue, 400));
    // For example, a gene worth 250 would book 250 of the 400, and one worth 900 would book the
    // whole 400.
    EXPECT_EQ(p(0).stats[Player::MSTAT_BLOOD_FOR_GENES_RECEIVED], std::min(geneValue, 400));
    EXPECT_FALSE(offer(0, 1).open);
    worldHooks().playing = nullptr;
}

// Calls the step that sends a ship home directly, for an owner without a station.
TEST_F(TradingTest, TheNewOwnersMothershipOrLastShipIsTheTarget) {
    worldHooks().playing = [] { return true; };
    const float at[3] = {0.0f, 0.0f, 0.0f};
    Entity* first = ship(1, Ship::FIGHTER, at);
    Entity* mother = ship(1, Ship::MOTHERSHIP, at);
    Entity* traded = tradedShip(0, 10, 0);
    tick();
    // The owner must change first, because the target is looked for among the ships of the ship's
    // present owner. The second argument is the party it came from.
    traded->setPlayer(1);
    state->sendShipToNewOwner(traded, 0);
    ASSERT_NE(traded->getMessages(), nullptr);
    EXPECT_EQ(traded->getMessages()->parameters[3].getInt(), mother->getHandle().getId());
    // Now neither a station nor a mothership is left, so the choice falls back to an ordinary ship
    // of the owner.
    shipOf(mother)->category = Ship::FIGHTER;
    Entity* other = tradedShip(0, 10, 0);
    tick();
    other->setPlayer(1);
    state->sendShipToNewOwner(other, 0);
    ASSERT_NE(other->getMessages(), nullptr);
    // Several ships qualify by now, and only the one made first is ruled out.
    EXPECT_NE(other->getMessages()->parameters[3].getInt(), first->getHandle().getId())
        << "the last one found";
    worldHooks().playing = nullptr;
}

// Between two humans the first acceptance only waits. A computer partner answers at once, as the
// decisions above show.
TEST_F(TradingTest, TwoHumansTradeAtTheSecondAcceptance) {
    p(2).state = Player::HUMAN;
    gene(0, 5, 1);
    gene(2, 6, 1);
    open(0, 2);
    offer(0, 2).items = {item(TradedItem::GENE, 0, 0, 5)};
    offer(2, 0).items = {item(TradedItem::GENE, 0, 0, 6)};
    // The notices are read as party 2 from here on, since the invitation goes to the one who
    // hasn't accepted yet.
    state->activePlayer = 2;
    event(61, {0, 4});
    tick();
    EXPECT_EQ(notices(), std::vector<std::string>{"party_invites_you_to_trade:Ann"});
    EXPECT_TRUE(offer(0, 2).accepted);
    // Nothing has changed hands so far.
    EXPECT_NE(p(0).genePool->getGeneById(5), nullptr);
    // Cy's screen open on Ann: no invitation, the trade runs.
    open(2, 0);
    // Both blocks were open when Cy called back, so that call copied nothing and left Ann's
    // acceptance standing. This one completes the pair, and the exchange runs in the same tick.
    event(61, {2, 4});
    tick();
    EXPECT_NE(p(0).genePool->getGeneById(6), nullptr);
    EXPECT_NE(p(2).genePool->getGeneById(5), nullptr);
    EXPECT_FALSE(offer(0, 2).open);
}

} // namespace

namespace {

// Two humans accept an offer of more blood than its giver holds: the
// exchange refuses it and nobody's blood goes below 0.
TEST_F(TradingTest, BloodBeyondTheGiversAmountIsNeverHandedOver) {
    p(2).state = Player::HUMAN;
    gene(2, 6, 1);
    open(0, 2);
    // Each side calls the other, so both have a partner for their acceptance to apply to.
    open(2, 0);
    p(0).bloodAmount = 100.0f;
    offer(2, 0).items = {item(TradedItem::GENE, 0, 0, 6)};
    // The event stores the full 500 although only 100 is held. It also has to come before the
    // acceptances, since it would withdraw them.
    event(68, {0, 2, 500});
    tick();
    // Cy accepts first. If Ann did, the check in each tick would withdraw her acceptance, as 500
    // is more than 100, and the exchange would never be tried.
    event(61, {2, 4});
    tick();
    EXPECT_TRUE(offer(2, 0).accepted);
    event(61, {0, 4});
    tick();
    // The refusal is complete: neither the blood nor the gene moves, not even in part.
    EXPECT_EQ(p(0).bloodAmount, 100.0f);
    EXPECT_EQ(p(2).bloodAmount, 0.0f);
    EXPECT_NE(p(2).genePool->getGeneById(6), nullptr);
    EXPECT_EQ(offer(0, 2).blood, 500) << "the offers stay";
    EXPECT_EQ(notices(), std::vector<std::string>{"no_deal_items_invalid:"});
}

} // namespace
