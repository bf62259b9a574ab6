// The trade panels' items for both parties of a trade, and the diplomacy
// and trade lists.
#include "PanelsFixture.h"

#include "gui/MToolTip.h"
#include "core/Party.h"
#include "core/WorldDef.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <algorithm>

using namespace MsGUI;

namespace {

// Checks what the trade panels hold for both parties, what has been offered already, and which
// parties the diplomacy and trade lists name. Tests write partners, offers, attitudes and genes
// straight into the game state, run an update pass, and read the resulting items and buttons from
// the player infos; the party lists are asked for directly, without a pass. An item holds the id
// of its button, and the two must come and go together, so tests keep that id to look for the
// button once the item is gone.
TradedItem offered(int kind, Handle ship = Handle(), int gene = 0) {
    TradedItem t;
    t.kind = kind;
    t.ship = ship;
    t.geneId = gene;
    return t;
}

// Cuts the rows down to their ids in list order, so one comparison checks both who is listed and
// in what order.
std::vector<int> ids(const std::vector<PlayerNameAndID>& rows) {
    std::vector<int> out;
    for (const PlayerNameAndID& r : rows)
        out.push_back(r.id);
    return out;
}

} // namespace

class TradePanelTest : public PanelsTest {
protected:
    // Parties 0 (local) and 1 trade with each other.
    void trade() {
        // A trade has two ends: each party holds its own partner and its own offer, and the offer
        // is indexed by the other party's number.
        state->players[0].tradePartner = 1;
        state->players[1].tradePartner = 0;
        state->players[0].offers[1].open = true;
        state->players[1].offers[0].open = true;
    }
    // One pass of the collector while trading: both parties, each side's
    // offered items, then the pruning.
    void tradePass() { gui->Update(); }
    // Gives the first traded item of a kind, or null. The cast is unchecked, so T must fit the
    // kind: MShipInfo for SHIP, MGeneInfo for GENE. The list keeps ownership, so fetch the pointer
    // again after a pass, which may drop the item.
    template <class T> const T* item(int player, int kind) {
        for (auto& i : gui->GetPlayerInfo(player)->tradeItems)
            if (i->kind == kind)
                return static_cast<const T*>(i.get());
        return nullptr;
    }
};

// Party 0 has two ships and four genes. One ship and one gene are already on offer and two genes
// are not stable, which leaves one of each to offer. Party 1 has a ship and a station, and only
// the ship may be listed.
TEST_F(TradePanelTest, OfferableShipsAndGenesForBothSides) {
    Entity* mine = plainShip(0);
    Entity* offeredShip = plainShip(0);
    Entity* theirs = plainShip(1);
    Entity* station = plainShip(1, Ship::STATION);
    tick();
    Gene* stable = new Gene(ATTRIBUTE_WEAPON, 0, 2);
    Gene* ghost = new Gene(ATTRIBUTE_WEAPON, 1, 2);
    ghost->state = Gene::GHOST;
    Gene* leaving = new Gene(ATTRIBUTE_WEAPON, 2, 2);
    leaving->state = Gene::LEAVING;
    Gene* given = new Gene(ATTRIBUTE_ABILITY, 0, 4);
    for (Gene* g : {stable, ghost, leaving, given})
        state->players[0].genePool->addGene(g);
    Gene* partnerGene = new Gene(ATTRIBUTE_ABILITY, 1, 1);
    state->players[1].genePool->addGene(partnerGene);
    state->players[0].offers[1].items = {offered(TradedItem::SHIP, offeredShip->getHandle()),
                                         offered(TradedItem::GENE, Handle(), given->id)};
    trade();
    tradePass();

    // This pointer is used again after a second pass, so a pass has to update the player's info in
    // place.
    const MPlayerInfo* me = gui->GetPlayerInfo(0);
    // Only stable genes not yet offered can be offered.
    ASSERT_EQ(me->tradeGenes.size(), 1u);
    const MGeneInfo& g = me->tradeGenes.at(stable->id);
    MBaseControl* gb = button(g);
    ASSERT_TRUE(gb);
    EXPECT_EQ(gb->GetWidth(), 45);
    EXPECT_EQ(gb->GetTexture(0), weaponIcons[0]);
    EXPECT_EQ(gb->GetKeys(), (MGuiKey{stable->id, 0, 0}));
    Handle tag;
    gb->GetTag(tag);
    EXPECT_TRUE(tag.equalTo(stable->id, 0));
    EXPECT_EQ(gb->GetToolTips().front()->tooltipId, info(GENE_TOOLTIP)->GetID());
    EXPECT_EQ(std::string(gb->GetText().GetString()), "2");
    // The 2 the gene was made with appears twice: as the button's text, and times 65536 in the
    // group id, which comes to 131073 here.
    EXPECT_EQ(gb->GetGroupID(), 1 + 0 + 65536 * 2);
    // The partner's genes carry their owner in the tag.
    MBaseControl* pb = button(gui->GetPlayerInfo(1)->tradeGenes.at(partnerGene->id));
    pb->GetTag(tag);
    EXPECT_TRUE(tag.equalTo(partnerGene->id, 1));

    // Ships not yet offered; stations are never tradable.
    ASSERT_EQ(me->tradeShips.size(), 1u);
    const MShipInfo& s = me->tradeShips.at(mine->getHandle());
    MBaseControl* sb = button(s);
    ASSERT_TRUE(sb);
    EXPECT_EQ(sb->GetWidth(), 175);
    EXPECT_EQ(sb->GetTexture(0), shipIcon);
    EXPECT_FLOAT_EQ(sb->GetDrawData(2), 1.0f);
    sb->GetTag(tag);
    EXPECT_EQ(tag, mine->getHandle());
    EXPECT_EQ(sb->GetToolTips().front()->tooltipId, info(FLEET_PANEL_TOOLTIP)->GetID());
    EXPECT_FLOAT_EQ(s.health, 0.5f);
    EXPECT_EQ(gui->GetPlayerInfo(1)->tradeShips.count(theirs->getHandle()), 1u);
    EXPECT_EQ(gui->GetPlayerInfo(1)->tradeShips.count(station->getHandle()), 0u);

    // The offered items: the ship and the gene, made once.
    const MShipInfo* os = item<MShipInfo>(0, MGICInfo::SHIP);
    const MGeneInfo* og = item<MGeneInfo>(0, MGICInfo::GENE);
    ASSERT_TRUE(os && og);
    EXPECT_EQ(os->ship, offeredShip->getHandle());
    EXPECT_EQ(og->gene.get(), given);
    // Kept to show that a second pass finds the existing item again: the same id means that no new
    // button was made.
    const int shipButton = os->controlId;
    tradePass();
    EXPECT_EQ(gui->GetPlayerInfo(0)->tradeItems.size(), 2u);
    EXPECT_EQ(item<MShipInfo>(0, MGICInfo::SHIP)->controlId, shipButton);

    // A ship under attack leaves both lists at the next pass, with its buttons.
    const int offerable = me->tradeShips.at(mine->getHandle()).controlId;
    // Damage in the current tick counts as being under attack. Both button ids were read
    // beforehand, since the items that hold them are gone after the pass.
    shipOf(mine)->lastDamageTick = fw->tickCount;
    shipOf(offeredShip)->lastDamageTick = fw->tickCount;
    tradePass();
    EXPECT_EQ(gui->GetPlayerInfo(0)->tradeShips.count(mine->getHandle()), 0u);
    EXPECT_FALSE(item<MShipInfo>(0, MGICInfo::SHIP));
    EXPECT_FALSE(mgui->GetControl(offerable));
    EXPECT_FALSE(mgui->GetControl(shipButton));

    // The trade ends: nothing more to offer.
    state->players[0].tradePartner = -1;
    // Ending the trade on party 0's side is enough to empty its list, although party 1 still names
    // party 0 as its partner.
    tradePass();
    EXPECT_TRUE(gui->GetPlayerInfo(0)->tradeShips.empty());
}

// The item offers the next better attitude: a hostile party gets the neutral button, a neutral one
// the friend button, and with a friend there is nothing left to offer. The test tells the
// templates apart by the button's width and height.
TEST_F(TradePanelTest, TheFriendshipItemFollowsTheAttitude) {
    trade();
    state->players[0].offers[1].items = {offered(TradedItem::FRIENDSHIP)};
    struct Case {
        int attitude;
        int templateIndex; // -1: no item
    };
    const Case cases[] = {
        {Player::HOSTILE, NEUTRAL_BUTTON}, {Player::NEUTRAL, FRIEND_BUTTON}, {Player::FRIENDLY, -1}};
    for (const Case& c : cases) {
        // A fresh item each time: the friendship item keeps its first button.
        gui->PlayerInfo(0).ReleaseControl();
        // The items go only after the controls are released, because they hold the ids of their
        // buttons.
        gui->PlayerInfo(0).tradeItems.clear();
        state->players[0].attitude[1] = c.attitude;
        tradePass();
        const MGICInfo* f = item<MGICInfo>(0, MGICInfo::FRIENDSHIP);
        if (c.templateIndex < 0) {
            EXPECT_FALSE(f) << c.attitude;
            continue;
        }
        ASSERT_TRUE(f) << c.attitude;
        ASSERT_TRUE(button(*f));
        EXPECT_EQ(button(*f)->GetWidth(), info(c.templateIndex)->GetWidth()) << c.attitude;
        EXPECT_EQ(button(*f)->GetHeight(), info(c.templateIndex)->GetHeight()) << c.attitude;
    }
    // Made friends while offering: the item goes at the next pass.
    gui->PlayerInfo(0).ReleaseControl();
    gui->PlayerInfo(0).tradeItems.clear();
    state->players[0].attitude[1] = Player::NEUTRAL;
    tradePass();
    // Read while the item still exists, to ask for its button after the item is gone.
    const int id = item<MGICInfo>(0, MGICInfo::FRIENDSHIP)->controlId;
    state->players[0].attitude[1] = Player::FRIENDLY;
    tradePass();
    EXPECT_FALSE(item<MGICInfo>(0, MGICInfo::FRIENDSHIP));
    EXPECT_FALSE(mgui->GetControl(id));
}

// Nine parties differ in state, slot, diplomat flag, attitude and activity, and only 1, 3 and 4
// pass all the rules.
TEST_F(TradePanelTest, PlayerListsFollowTheDiplomacyRules) {
    delete state->worldDef; // the match start made one
    state->worldDef = new WorldDef();
    struct Party {
        int state;
        int slotKind;
        bool diplomat;
        int attitudeToUs;
        bool improvable;
        bool active;
    };
    // Party 0 is the local one.
    const Party parties[] = {
        {Player::HUMAN, Player::SLOT_HUMAN, true, 2, false, true},                   // 0 us
        {Player::HUMAN, Player::SLOT_HUMAN, true, 0, false, true},                   // 1 listed
        {Player::COMPUTER, Player::SLOT_COMPUTER, true, 0, false, true},             // 2 hostile for good
        {Player::COMPUTER, Player::SLOT_COMPUTER, true, 0, true, true},              // 3 improvable
        {Player::COMPUTER, Player::SLOT_COMPUTER, true, 1, false, true},             // 4 neutral
        {Player::COMPUTER, Player::SLOT_OPEN_TURNED_COMPUTER, true, 1, false, true}, // 5 open slot
        {Player::HUMAN, Player::SLOT_HUMAN, false, 1, false, true},                  // 6 no diplomat
        {Player::HUMAN, Player::SLOT_HUMAN, true, 1, false, false},                  // 7 takes no part
        {Player::CLOSED, Player::SLOT_NONE, true, 1, false, true},                   // 8 closed
    };
    for (int i = 0; i < 9; ++i) {
        Player& p = state->players[i];
        p.state = parties[i].state;
        p.partyIndex = i;
        p.slotKind = parties[i].slotKind;
        p.active = parties[i].active;
        // This is each party's attitude towards party 0, the opposite direction to the one the
        // friendship test sets.
        p.attitude[0] = parties[i].attitudeToUs;
        std::snprintf(p.name, sizeof p.name, "party%d", i);
        state->worldDef->parties[i].isDiplomat = parties[i].diplomat;
        state->worldDef->parties[i].attitudeImprovable = parties[i].improvable;
        gui->PlayerInfo(i);
    }
    const std::vector<PlayerNameAndID> list = gui->GetPlayerNames();
    // Attitude 0 keeps a computer party out unless its attitude can be improved: party 2 is
    // missing and party 3 listed. Party 1 is human and stays listed at 0 without that flag.
    EXPECT_EQ(ids(list), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(list[0].isHuman);
    EXPECT_FALSE(list[1].isHuman);
    EXPECT_EQ(std::string(list[0].name.GetString()), "party1");
    EXPECT_EQ(list[2].attitude, 1);

    // Trading with party 4; parties 1 and 4 have us as their partner.
    EXPECT_EQ(ids(gui->GetPlayerNames(false)), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(gui->GetPlayerNames(true).empty());
    state->players[0].tradePartner = 4;
    state->players[1].tradePartner = 0;
    state->players[4].tradePartner = 0;
    // Party 4 is now our partner and leaves this list. Party 1 stays, because naming us as its
    // partner does not make it ours.
    EXPECT_EQ(ids(gui->GetPlayerNames(false)), (std::vector<int>{1, 3}));
    const std::vector<PlayerNameAndID> incoming = gui->GetPlayerNames(true);
    // The incoming list holds parties that name us while we do not name them. Party 4 names us
    // too, but that trade is already mutual.
    EXPECT_EQ(ids(incoming), std::vector<int>{1});
    EXPECT_EQ(incoming[0].attitude, 0);

    // With -1 there is no local party to list from, so both lists must come back empty.
    gui->SetActivePlayerID(-1);
    EXPECT_TRUE(gui->GetPlayerNames().empty());
    EXPECT_TRUE(gui->GetPlayerNames(true).empty());
    delete state->worldDef;
    // Cleared after the delete, so that nothing running later finds the old pointer.
    state->worldDef = nullptr;
}
