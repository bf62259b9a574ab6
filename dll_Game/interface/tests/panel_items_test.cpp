// The info items of the fleet and laboratory panels: buttons made once from
// the screen's templates, refreshed every pass, and pruned with their
// buttons when their objects go.
#include "PanelsFixture.h"

#include "gui/MGraphicElement.h"
#include "gui/MToolTip.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

using namespace MsGUI;

namespace {

// Gives null both for a missing control and for one without tooltips, so a test can assert on the
// result before reading its fields.
const MToolTip* firstTip(MBaseControl* c) {
    return c && !c->GetToolTips().empty() ? c->GetToolTips().front() : nullptr;
}

// A missing control reads as "(none)", so a comparison fails with a readable message instead of
// dereferencing null.
std::string text(MBaseControl* c) {
    return c ? std::string(c->GetText().GetString()) : "(none)";
}

} // namespace

TEST_F(PanelsTest, GeneButtonsAreCopiesOfTheTemplateWithIconKeyTagTooltipAndFadingHighlight) {
    Gene* stable = new Gene(ATTRIBUTE_WEAPON, 0, 3);
    Gene* ghost = new Gene(ATTRIBUTE_ABILITY, 2, 5);
    // The ghost state is set before the gene enters the pool, so that the first pass already makes
    // its button as a ghost's.
    ghost->state = Gene::GHOST;
    state->players[0].genePool->addGene(stable);
    state->players[0].genePool->addGene(ghost);
    pass();

    const MPlayerInfo* p = gui->GetPlayerInfo(0);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->poolGenes.size(), 2u);
    const MGeneInfo& s = p->poolGenes.at(stable->id);
    const MGeneInfo& g = p->poolGenes.at(ghost->id);
    MBaseControl* sb = button(s);
    MBaseControl* gb = button(g);
    ASSERT_TRUE(sb && gb);
    // The button has to be a control of its own; if the template itself were handed out, a second
    // gene would overwrite the first one's look.
    EXPECT_NE(sb, info(GENE_ICON_TEMPLATE));
    EXPECT_EQ(sb->GetWidth(), 41);
    EXPECT_EQ(sb->GetHeight(), 42);
    EXPECT_EQ(sb->GetVisible(), 1);
    EXPECT_EQ(sb->GetTexture(0), weaponIcons[0]);
    EXPECT_EQ(gb->GetTexture(0), abilityIcons[2]);
    EXPECT_EQ(sb->GetKeys(), (MGuiKey{stable->id, 7000, 0}));
    Handle tag;
    sb->GetTag(tag);
    // The tag is a handle used as a plain carrier: the gene's id in the first part and -1 in the
    // second.
    EXPECT_TRUE(tag.equalTo(stable->id, -1));
    ASSERT_TRUE(firstTip(sb));
    EXPECT_EQ(firstTip(sb)->tooltipId, info(GENE_TOOLTIP)->GetID());
    EXPECT_EQ(firstTip(sb)->offset, MPoint(15, 10));
    EXPECT_FLOAT_EQ(firstTip(sb)->popupTime, 0.2f);
    EXPECT_EQ(text(sb), "3");
    // The group id packs three values: 1 for the weapon gene or 0 for the ability gene, then the
    // index times 256, then the level times 65536. The stable gene gives 1 + 0 + 196608 = 196609,
    // the ghost 0 + 512 + 327680 = 328192.
    EXPECT_EQ(sb->GetGroupID(), 1 + 256 * 0 + 65536 * 3);
    EXPECT_EQ(gb->GetGroupID(), 0 + 256 * 2 + 65536 * 5);
    // A new gene starts highlighted and fades by four times the tick each
    // pass; a ghost is never highlighted and shows at 0.7.
    const float fade = 4.0f * fw->getTickLength();
    EXPECT_FLOAT_EQ(sb->GetDrawData(3), 1.0625f - fade);
    // The ghost starts from 0 and is still reduced by the fade, so the value goes below zero; it
    // is not stopped there.
    EXPECT_FLOAT_EQ(gb->GetDrawData(3), -fade);
    // Checked first because the next lines index the colours, and an empty list would make that
    // undefined.
    ASSERT_FALSE(gb->GetSkin()->m_StateColors.empty());
    EXPECT_FLOAT_EQ(gb->GetSkin()->m_StateColors[0].a, 0.7f);
    EXPECT_FLOAT_EQ(sb->GetSkin()->m_StateColors[0].a, 1.0f);
    EXPECT_FLOAT_EQ(sb->GetSkin()->m_StateColors[0].r, 1.0f);
    EXPECT_EQ(s.layoutSlot, -1);

    // The next pass refreshes the same button.
    const int id = sb->GetID();
    // Only the level changes, so the text must follow while the button stays the one already made.
    stable->level = 4.0f;
    pass();
    EXPECT_EQ(button(p->poolGenes.at(stable->id))->GetID(), id);
    EXPECT_EQ(text(button(p->poolGenes.at(stable->id))), "4");
    // Two passes have run by now, hence two fades off the starting value; a button made anew would
    // be back at one.
    EXPECT_FLOAT_EQ(button(p->poolGenes.at(stable->id))->GetDrawData(3), 1.0625f - 2 * fade);
}

TEST_F(PanelsTest, WeaponButtonsFollowCooldownHeatAndOwnership) {
    Entity* own = plainShip(0);
    Entity* foreign = plainShip(1);
    tick();
    // Both ships get the same two weapons: index 0 at level 2 and index 1 at level 1. Only the
    // owner differs between them, which the last check relies on.
    for (Entity* e : {own, foreign}) {
        arm(e, 0, 2);
        arm(e, 1, 1);
    }
    Ship* s = shipOf(own);
    s->weaponBlocks.edit(0).workTime = 10.0f; // just fired
    pass();

    const MShipInfo& mine = gui->GetPlayerInfo(0)->ships.at(own->getHandle());
    const MWeaponInfo& laser = mine.weapons.at(0);
    const MWeaponInfo& gun = mine.weapons.at(1);
    MBaseControl* lb = button(laser);
    MBaseControl* gb = button(gun);
    ASSERT_TRUE(lb && gb);
    EXPECT_EQ(lb->GetWidth(), 43);
    EXPECT_EQ(lb->GetTexture(0), weaponIcons[0]);
    EXPECT_EQ(lb->GetKeys(), (MGuiKey{0, 7000, 1}));
    EXPECT_EQ(gb->GetKeys(), (MGuiKey{1, 7000, 2}));
    Handle tag;
    lb->GetTag(tag);
    // The tag names the ship and the first key the weapon's index on it, so the two together tell
    // which weapon a button stands for.
    EXPECT_EQ(tag, own->getHandle());
    ASSERT_TRUE(firstTip(lb));
    EXPECT_EQ(firstTip(lb)->tooltipId, mgui->GetControl("WeaponInfoFrame")->GetID());
    EXPECT_EQ(firstTip(lb)->offset, MPoint(565, 785));
    EXPECT_FLOAT_EQ(firstTip(lb)->popupTime, 0.01f);
    EXPECT_EQ(text(lb), "2");
    EXPECT_EQ(laser.playerFired, 1);
    EXPECT_EQ(gun.playerFired, 0);
    // Fired by the ship itself: small and never enabled.
    EXPECT_EQ(gb->GetWidth(), 25);
    EXPECT_EQ(gb->GetHeight(), 25);
    EXPECT_EQ(gb->GetEnable(), 0);

    struct Case {
        const char* what;
        float timer, heat;
        float cooldownLeft;
        int enabled;
        float overheatMark;
    };
    // The timer counts down to zero, and cooldownLeft is its share of a cooldown of 10, held at 1:
    // a timer of 5 gives 0.5, and 25 gives 1 rather than 2.5. Heat matters separately: at 70 the
    // button is disabled and marked although the timer is at zero, at 69 neither happens.
    const Case cases[] = {
        {"just fired", 10.0f, 0.0f, 1.0f, 0, 0.0f},
        {"half way", 5.0f, 0.0f, 0.5f, 0, 0.0f},
        {"timer past the cooldown is clamped", 25.0f, 0.0f, 1.0f, 0, 0.0f},
        {"ready", 0.0f, 0.0f, 0.0f, 1, 0.0f},
        {"ready and hot", 0.0f, 70.0f, 0.0f, 0, 1.0f},
        {"ready and warm", 0.0f, 69.0f, 0.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        s->weaponBlocks.edit(0).workTime = c.timer;
        s->heat = c.heat;
        pass();
        // The item is looked up again after the pass, so that the values read are those of this
        // case.
        const MWeaponInfo& w = gui->GetPlayerInfo(0)->ships.at(own->getHandle()).weapons.at(0);
        EXPECT_FLOAT_EQ(w.cooldownLeft, c.cooldownLeft) << c.what;
        EXPECT_EQ(button(w)->GetEnable(), c.enabled) << c.what;
        EXPECT_FLOAT_EQ(button(w)->GetDrawData(5), c.overheatMark) << c.what;
        // The same control id in each case shows that a pass refreshes the button and does not
        // replace it.
        EXPECT_EQ(button(w)->GetID(), lb->GetID()) << c.what;
    }
    // Another party's ready laser is shown but never enabled.
    const MWeaponInfo& theirs = gui->GetPlayerInfo(1)->ships.at(foreign->getHandle()).weapons.at(0);
    // This ship's timer was never set by the test, so it is the ownership that keeps the button
    // disabled.
    EXPECT_EQ(button(theirs)->GetEnable(), 0);
}

TEST_F(PanelsTest, AbilitiesAndTheInvasionItem) {
    Entity* fighter = plainShip(0, Ship::FIGHTER);
    Entity* worker = plainShip(0, Ship::BUILDER);
    tick();
    // The two ships are given the same attributes, so a difference between their buttons can come
    // only from the ship type or from the wait set below.
    for (Entity* e : {fighter, worker}) {
        Ship* s = shipOf(e);
        s->abilityRecords[Attribute::SPEED].level = s->abilityRecords[Attribute::SPEED].baseLevel = 2.5f;
        s->abilityRecords[Attribute::STEALTH].level = s->abilityRecords[Attribute::STEALTH].baseLevel = 1.0f;
        // Stealth has a level but is switched off, so it must not get an item; the level alone
        // does not decide.
        s->abilitySwitchedOff[Attribute::STEALTH] = true;
        s->abilityRecords[Attribute::INVASION].level = s->abilityRecords[Attribute::INVASION].baseLevel =
            3.0f;
    }
    // Only the fighter is made to wait. The worker's button must be disabled without such a wait,
    // for its type alone.
    shipOf(fighter)->readyTick = fw->tickCount; // just invaded: a minute to wait
    pass();

    const MShipInfo& f = gui->GetPlayerInfo(0)->ships.at(fighter->getHandle());
    ASSERT_EQ(f.abilities.size(), 1u); // stealth is switched off, invasion is a weapon
    const MWeaponInfo& speed = f.abilities.at(Attribute::SPEED);
    MBaseControl* ab = button(speed);
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->GetTexture(0), abilityIcons[Attribute::SPEED]);
    EXPECT_EQ(ab->GetKeys(), (MGuiKey{Attribute::SPEED, 7000, 0}));
    // The speed button is for show: it stays disabled although no cooldown is left.
    EXPECT_EQ(ab->GetEnable(), 0);
    EXPECT_EQ(ab->GetWidth(), 25);
    EXPECT_FLOAT_EQ(ab->GetDrawData(2), 1.0f);
    // A level of 2.5 is shown as "2"; the fraction does not appear in the text.
    EXPECT_EQ(text(ab), "2");
    EXPECT_FLOAT_EQ(speed.cooldownLeft, 0.0f);

    // Invasion is an ability by its attribute, yet its item sits among the weapons under the key
    // 1000, apart from the small weapon indices used by the ship's guns.
    const MWeaponInfo& invade = f.weapons.at(1000);
    MBaseControl* ib = button(invade);
    ASSERT_TRUE(ib);
    EXPECT_EQ(invade.attributeIndex, 1000);
    EXPECT_EQ(invade.targetType, 1);
    EXPECT_EQ(ib->GetTexture(0), abilityIcons[Attribute::INVASION]);
    EXPECT_EQ(ib->GetKeys(), (MGuiKey{1000, 7000, 1}));
    EXPECT_EQ(text(ib), "3");
    // The wait is already in the item after the first pass, although the button made in that same
    // pass is still enabled.
    EXPECT_FLOAT_EQ(invade.cooldownLeft, 0.6f);
    // First made: enabled for a fighter only.
    EXPECT_EQ(ib->GetEnable(), 1);
    EXPECT_EQ(button(gui->GetPlayerInfo(0)->ships.at(worker->getHandle()).weapons.at(1000))->GetEnable(), 0);
    // Later passes: enabled once the wait is over.
    pass();
    // The wait now counts: with 0.6 still left, the second pass disables the button. The pointer
    // from before still serves, because the pass refreshes the button in place.
    EXPECT_EQ(ib->GetEnable(), 0);
    // A ready tick of -1 stands for no wait at all, so nothing is left of the cooldown after the
    // next pass.
    shipOf(fighter)->readyTick = -1;
    pass();
    EXPECT_FLOAT_EQ(invade.cooldownLeft, 0.0f);
    EXPECT_EQ(ib->GetEnable(), 1);
}

TEST_F(PanelsTest, ShipButtonsCarryIconHandleTooltipAndHealth) {
    Entity* e = plainShip(0);
    tick();
    // The fraction is there to show that the amount is cut and not rounded: 123.9 must be shown as
    // 123, not 124.
    state->players[0].bloodAmount = 123.9f;
    state->players[0].maintenance = 4;
    state->players[0].maintenanceLimit = 9;
    pass();
    const MPlayerInfo* p = gui->GetPlayerInfo(0);
    EXPECT_EQ(p->blood, 123);
    EXPECT_EQ(p->maintenanceUsed, 4);
    EXPECT_EQ(p->maintenanceLimit, 9);
    const MShipInfo& s = p->ships.at(e->getHandle());
    MBaseControl* b = button(s);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetWidth(), 174);
    EXPECT_EQ(b->GetHeight(), 61);
    EXPECT_EQ(b->GetTexture(0), shipIcon);
    EXPECT_EQ(b->GetSecondaryKey(), 7000);
    Handle tag;
    b->GetTag(tag);
    // The tag is the ship's whole handle, so the ship can be found again from its button.
    EXPECT_EQ(tag, e->getHandle());
    ASSERT_TRUE(firstTip(b));
    EXPECT_EQ(firstTip(b)->tooltipId, info(FLEET_PANEL_TOOLTIP)->GetID());
    // Shown hit points: 100 - 50 of 150 - 50.
    EXPECT_FLOAT_EQ(s.health, 0.5f);
    // No trade partner: nothing to offer.
    EXPECT_TRUE(p->tradeShips.empty());
}

TEST_F(PanelsTest, PassesPruneLostWeaponsGoneShipsAndLeavingPlayersWithTheirButtons) {
    Entity* keep = plainShip(0);
    Entity* lost = plainShip(0);
    Entity* theirs = plainShip(1);
    // The third party has no ships. It adds a player to the list but no button, which matters for
    // the garbage count below.
    party(2, Player::COMPUTER);
    tick();
    arm(keep, 0, 1);
    arm(keep, 1, 1);
    Gene* gene = new Gene(ATTRIBUTE_MODIFIER, 0, 2);
    // The gene goes on the ship that stays, to show that pruning a lost weapon leaves the ship's
    // other items alone.
    shipOf(keep)->genes->addGene(gene);
    pass();
    // Parties seen for the first time: one refresh of the list.
    EXPECT_EQ(diplomatLists(), std::vector<std::string>{"2"});
    ASSERT_TRUE(gui->GetPlayerInfo(2));

    MPlayerInfo* p = gui->GetPlayerInfo(0);
    // The ids are kept instead of pointers: the buttons are about to be released, and looking up
    // an id gives null for a control that is gone.
    const int gunButton = p->ships.at(keep->getHandle()).weapons.at(1).controlId;
    const int lostButton = p->ships.at(lost->getHandle()).controlId;
    const int geneButton = p->ships.at(keep->getHandle()).genes.at(gene->id).controlId;
    ASSERT_TRUE(mgui->GetControl(gunButton) && mgui->GetControl(lostButton) && mgui->GetControl(geneButton));
    const int theirButtons[] = {gui->GetPlayerInfo(1)->ships.at(theirs->getHandle()).controlId};

    // The gun is lost, the second ship gone, party 1 leaves.
    Ship* s = shipOf(keep);
    s->weaponRecords[1].level = s->weaponRecords[1].baseLevel = 0.0f;
    // The tick after this lets the world handle the death before the next pass looks at the ships.
    lost->setState(Entity::DEAD);
    tick();
    // Two parties leave in one pass: one refresh of the list.
    state->players[1].state = Player::CLOSED;
    state->players[2].state = Player::CLOSED;
    pass();

    // Fetched again rather than reused, since the pass has taken two players out of the list.
    p = gui->GetPlayerInfo(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ships.count(lost->getHandle()), 0u);
    EXPECT_EQ(p->ships.at(keep->getHandle()).weapons.count(1), 0u);
    EXPECT_EQ(p->ships.at(keep->getHandle()).weapons.count(0), 1u);
    EXPECT_TRUE(mgui->GetControl(geneButton));
    EXPECT_FALSE(gui->GetPlayerInfo(1));
    EXPECT_FALSE(gui->GetPlayerInfo(2));
    // Reading the list gives only what was posted since the last reading: one entry again,
    // although two parties left in the same pass.
    EXPECT_EQ(diplomatLists(), std::vector<std::string>{"2"});
    // The GUI has the released buttons queued and deletes them: none stays.
    for (int id : {gunButton, lostButton, theirButtons[0]})
        EXPECT_FALSE(mgui->GetControl(id)) << id;
    // A released button can no longer be found by its id but exists until the garbage is
    // collected. The three are the gun, the dead ship and the ship of party 1; party 2 had none.
    EXPECT_EQ(mgui->GetGarbage().size(), 3u);
    mgui->CollectGarbage();
    EXPECT_TRUE(mgui->GetGarbage().empty());

    // A pass with nothing leaving posts nothing.
    pass();
    EXPECT_EQ(diplomatLists(), std::vector<std::string>());
}

TEST_F(PanelsTest, ButtonsUnlinkedFromAPanelStayTheGuisAndAReloadLeavesNoDanglingButton) {
    Entity* e = plainShip(0);
    tick();
    pass();
    // Any frame would do here; the projectile frame merely plays the panel that borrows a ship's
    // button.
    MBaseControl* frame = info(PLAYER_PROJECTILE_FRAME);
    MShipInfo& s = gui->GetPlayerInfo(0)->ships.at(e->getHandle());
    MBaseControl* b = button(s);
    ASSERT_TRUE(b);
    // A panel lays the button out and clears it away again.
    frame->AddControl(b);
    frame->ClearChilds();
    // Clearing the frame only unlinked the button, so the item still has to release it. The
    // garbage must then hold it exactly once, as a second entry would mean a second deletion.
    s.ReleaseControl();
    ASSERT_EQ(mgui->GetGarbage().size(), 1u);
    EXPECT_EQ(mgui->GetGarbage().front(), b);
    mgui->CollectGarbage();

    // The GUI reloads: the items find no button and make none anew.
    pass();
    MShipInfo& again = gui->GetPlayerInfo(0)->ships.at(e->getHandle());
    // An item that already exists does not get a new button when its old one is gone. Only a newly
    // made item brings one, which is why the ships are cleared next.
    EXPECT_FALSE(button(again));
    gui->PlayerInfo(0).ships.clear();
    pass();
    const int id = gui->GetPlayerInfo(0)->ships.at(e->getHandle()).controlId;
    // This takes the controls away behind the items' backs. They still hold the old id, and
    // looking it up must give null and not a stale pointer.
    mgui->KillGUI();
    EXPECT_FALSE(mgui->GetControl(id));
    pass();
    EXPECT_FALSE(button(gui->GetPlayerInfo(0)->ships.at(e->getHandle())));
    // Ending the play releases nothing twice.
    gui->ClearAll();
    EXPECT_TRUE(gui->GetPlayers().empty());
}

TEST_F(PanelsTest, AStartOfPlayAndTheCollectorsEndReleaseEveryButton) {
    Entity* e = plainShip(0);
    tick();
    arm(e, 0, 1);
    pass();
    const MShipInfo& s = gui->GetPlayerInfo(0)->ships.at(e->getHandle());
    const int shipButton = s.controlId;
    const int weaponButton = s.weapons.at(0).controlId;
    // The projectile is added outside a pass, so its button has to be released through the
    // projectile list and not through a ship.
    gui->AddProjectile(e->getHandle(), 0);
    const int projectileButton = gui->GetProjectiles().begin()->second.controlId;
    // A start of play must empty both lists and release what they held; the ids were saved above
    // because the items are gone afterwards.
    gui->Initialize();
    EXPECT_TRUE(gui->GetPlayers().empty());
    EXPECT_TRUE(gui->GetProjectiles().empty());
    for (int id : {shipButton, weaponButton, projectileButton})
        EXPECT_FALSE(mgui->GetControl(id)) << id;
    mgui->CollectGarbage();

    // The player list was just emptied, so the active player is set again and a pass run to have a
    // fresh button for the second half.
    gui->SetActivePlayerID(0);
    pass();
    const int again = gui->GetPlayerInfo(0)->ships.at(e->getHandle()).controlId;
    ASSERT_TRUE(mgui->GetControl(again));
    // The collector is a single instance. After the delete the fixture's pointer would dangle, so
    // it is fetched again at once.
    delete MsGUI::MGuiInfoCollector::Instance();
    gui = MsGUI::MGuiInfoCollector::Instance();
    EXPECT_FALSE(mgui->GetControl(again));
    // The templates are the screen's: they stay.
    EXPECT_TRUE(mgui->GetControl("WeaponInfoFrame"));
}
