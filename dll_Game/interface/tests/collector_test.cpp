// The collector's lifecycle, selections with their event, groups, tokens,
// modes, the play area, the coordinate table and the info controls.
#include "InterfaceFixture.h"

#include "foundation/collision/MBox.h"
#include "view/PolarCamera.h"
#include "gui/MGameEvent.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace MsGUI;

namespace {

// Drives the interface collector through its public calls and checks the state it reports and the
// messages it queues. The usual path is to make entities with unit() or spawn(), tick, wrap them
// in a Group and hand that to a selection call, which filters it into a numbered slot. Slots,
// modes, the active selection and the local party all live in the one collector, so within a test
// the order of the calls matters. Checks on event 16 also need a listener registered first, and
// selectionEvent() then advances the game by a tick to see it.
class CollectorTest : public InterfaceTest {
protected:
    // The event-16 words queued for the next tick, or empty.
    std::vector<int32_t> selectionEvent() {
        // The selection call only queues its event, so it can be read after a tick has passed.
        // Each call therefore moves the game on as well as reading.
        tick();
        return eventWords(16, 6);
    }
};

TEST_F(CollectorTest, ConstructionFillsTheOrderBitsAndTheAlwaysShownMask) {
    // 803 is 512 + 256 + 32 + 2 + 1, so attack (1) and dismiss (256) are both in the mask.
    EXPECT_EQ(gui->GetOrderPanelAlways(), 803);
    EXPECT_EQ(gui->GetShipOrderBit("attack"), 1);
    EXPECT_EQ(gui->GetShipOrderBit("dismiss"), 256);
    // This is 1 << 25, so the order bits need more than 16 bits of storage.
    EXPECT_EQ(gui->GetShipOrderBit("reconstruct_baby"), 33554432);
    // An unknown name gives 0, which changes nothing when it is or-ed into a mask.
    EXPECT_EQ(gui->GetShipOrderBit("no_such_order"), 0);
    // The argument is the bit's value and not its position: 8 is 1 << 3.
    EXPECT_STREQ(gui->GetShipOrderName(8), "store");
    EXPECT_EQ(gui->GetShipOrderName(0), nullptr) << "the unknown name's 0 entry names no bit";
    EXPECT_EQ(gui->GetFireMode(), 1);
    EXPECT_EQ(gui->GetGeneMode(), 1);
}

TEST_F(CollectorTest, InitializeTakesTheMatchsLocalPartyAndClearsTheSelections) {
    Entity* a = unit(0, {});
    tick();
    Group g = groupOf({a});
    // From here to the order state below, values are moved away from their starting ones, so that
    // Initialize has something to put back.
    gui->SetPlayerSelection(g, 3);
    gui->NewSelection(&g);
    gui->SetFireMode(2);
    gui->GetAssistance()[1] = {};
    gui->SetPlayerSelection(g, 0);
    orders->SetOrderState(MOS_ATTACK, 0);
    gui->Initialize();
    EXPECT_EQ(gui->GetActivePlayerID(), state->GetActivePlayerID());
    EXPECT_EQ(orders->GetOrderState(), 0) << "the dispatcher starts over";
    EXPECT_TRUE(gui->GetAssistance().empty());
    EXPECT_EQ(MGameEvent::Instance()->GetWorld(), world) << "the world signals read this world";
    EXPECT_EQ(gui->GetScreenScaleX(), 1.0f) << "no window: the virtual screen";
    EXPECT_TRUE(gui->GetActiveSelection()->isEmpty());
    EXPECT_TRUE(gui->GetPlayerSelection(3)->isEmpty());
    EXPECT_EQ(gui->GetFireMode(), 1);
    // The stamp starts again from 0, and a single Update moves it to 1.
    EXPECT_EQ(gui->getUpdateStamp(), 0);
    gui->Update();
    EXPECT_EQ(gui->getUpdateStamp(), 1);
}

TEST_F(CollectorTest, TheCurrentSelectionKeepsOwnLiveShipsAndPostsEvent16) {
    fw->messenger->registerListener(16);
    Entity* mine = unit(0, {});
    Entity* dead = unit(0, {});
    Entity* theirs = unit(1, {});
    Entity* rock = spawn("solid", 0, nullptr);
    tick();
    // Only the ship is flagged and the entity stays in the world, so the filter has to look at the
    // ship's own state.
    shipOf(dead)->isDead = true;

    // The ship to be kept stands second among three that must go: one of another party, one dead,
    // and one that is no ship. Taking just the first or last member would fail here.
    Group mixed = groupOf({theirs, mine, dead, rock});
    gui->SetPlayerSelection(mixed, 0);
    ASSERT_EQ(gui->GetPlayerSelection(0)->getSize(), 1);
    EXPECT_TRUE(gui->GetPlayerSelection(0)->isMember(mine->getHandle()));
    const Handle h = mine->getHandle();
    // Words 3 and 4 are the index and id of the ship's handle, and word 5 is the selection's size.
    EXPECT_EQ(selectionEvent(), (std::vector<int32_t>{0, 2, 0, h.getIndex(), h.getId(), 1}));

    Group foreign = groupOf({theirs});
    // When nothing passes the filter the slot is emptied; the earlier selection is not kept.
    gui->SetPlayerSelection(foreign, 0);
    EXPECT_TRUE(gui->GetPlayerSelection(0)->isEmpty());
    EXPECT_TRUE(selectionEvent().empty()) << "an empty selection posts nothing";
    fw->messenger->unregisterListener(16);
}

TEST_F(CollectorTest, AddingTogglesMembersAndPostsOnlyWhenOneWasAdded) {
    fw->messenger->registerListener(16);
    Entity* a = unit(0, {});
    Entity* b = unit(0, {});
    tick();
    Group both = groupOf({a, b});
    gui->SetPlayerSelection(both, 0);
    // Called for its effect: it uses up the event of the selection above, so the next check sees
    // only what the toggle posts.
    selectionEvent();

    Group justA = groupOf({a});
    // a is already a member, so adding it takes it out: {a, b} becomes {b}.
    gui->AddToPlayerSelection(justA, 0);
    EXPECT_EQ(gui->GetPlayerSelection(0)->getSize(), 1);
    EXPECT_TRUE(selectionEvent().empty()) << "removing alone posts nothing";

    Group again = groupOf({a});
    gui->AddToPlayerSelection(again, 0);
    const std::vector<int32_t> ev = selectionEvent();
    ASSERT_EQ(ev.size(), 6u);
    // Word 2 is 2 for an add, where selecting outright sends 0, so a listener can tell the two
    // apart.
    EXPECT_EQ(ev[2], 2);
    // The size after the toggle: b, which stayed, and a, which came back.
    EXPECT_EQ(ev[5], 2);
    fw->messenger->unregisterListener(16);
}

TEST_F(CollectorTest, SelectionIdsAndMembership) {
    Entity* a = unit(0, {});
    Entity* b = unit(0, {});
    Entity* c = unit(0, {});
    tick();
    Group ga = groupOf({a});
    gui->SetPlayerSelection(ga, 2);
    ga = groupOf({a});
    gui->SetPlayerSelection(ga, 4);
    Group gb = groupOf({b});
    gui->SetPlayerSelection(gb, 0);
    // a is in slots 2 and 4, and the lower number is reported.
    EXPECT_EQ(gui->SelectionID(a->getHandle()), 2);
    EXPECT_EQ(gui->SelectionID(b->getHandle()), 0);
    // Belonging to no slot has to be -1, since 0 is a real slot.
    EXPECT_EQ(gui->SelectionID(c->getHandle()), -1);
    EXPECT_EQ(gui->ShipInSelection(b->getHandle(), gui->GetPlayerSelection(0)), 1);
    EXPECT_EQ(gui->ShipInSelection(b->getHandle(), nullptr), 0);
    Group empty;
    EXPECT_EQ(gui->ShipInSelection(b->getHandle(), &empty), 0);
}

TEST_F(CollectorTest, GroupIndexesOutsideTheRangeDoNothing) {
    Entity* a = unit(0, {});
    tick();
    // -1 and 11 lie just outside the valid slots 0 to 10, and 1000 lies far outside.
    for (int index : {-1, 11, 1000}) {
        Group g = groupOf({a});
        gui->SetPlayerSelection(g, index);
        gui->AddToPlayerSelection(g, index);
        EXPECT_EQ(gui->GetPlayerSelection(index), nullptr) << index;
    }
    // A refused index must not end up in another slot, so a belongs to none of them.
    EXPECT_EQ(gui->SelectionID(a->getHandle()), -1);
    EXPECT_NE(gui->GetPlayerSelection(10), nullptr);
    // Selection groups have a shorter range of their own: 5 is the last valid index, although
    // player selections go on to 10.
    EXPECT_EQ(gui->GetSelectionGroup(6), nullptr);
    EXPECT_NE(gui->GetSelectionGroup(5), nullptr);
}

TEST_F(CollectorTest, Tokens) {
    Entity* a = unit(0, {});
    Entity* b = unit(1, {});
    Entity* c = unit(0, {});
    tick();
    EXPECT_EQ(gui->GetHandleFromToken(nullptr).getId(), -1);
    Group one = groupOf({b});
    // The potential selection stands for what is under the mouse, and the token resolves because
    // it holds exactly one unit.
    gui->SetPotentialSelection(&one);
    EXPECT_EQ(gui->GetHandleFromToken("MOUSE").getId(), b->getHandle().getId());
    EXPECT_EQ(gui->GetHandleFromToken("-1").getId(), b->getHandle().getId()) << "-1 is the mouse";

    Group two = groupOf({a, b});
    // Two units in the active selection name no single one, so the token falls back to player
    // selection 0, which holds c.
    gui->NewSelection(&two);
    Group own = groupOf({c});
    gui->SetPlayerSelection(own, 0);
    EXPECT_EQ(gui->GetHandleFromToken("selection").getId(), c->getHandle().getId());
    // With a single unit in the active selection that unit wins over slot 0, which still holds c.
    gui->NewSelection(&one);
    EXPECT_EQ(gui->GetHandleFromToken("Selection").getId(), b->getHandle().getId());

    // A number gives only the id. The index stays -1, so such a handle has to be looked up by id.
    const Handle byId = gui->GetHandleFromToken("57");
    EXPECT_EQ(byId.getIndex(), -1);
    EXPECT_EQ(byId.getId(), 57);
    EXPECT_EQ(gui->GetPlayerFromToken("me"), 0);
    EXPECT_EQ(gui->GetPlayerFromToken("ME"), 0) << "read as a number";
    EXPECT_EQ(gui->GetPlayerFromToken("3"), 3);
    EXPECT_EQ(gui->GetPlayerFromToken(nullptr), -1);
}

TEST_F(CollectorTest, ModeSwitches) {
    for (int i = 0; i < 3; ++i)
        gui->ToggleFactionFlag();
    EXPECT_EQ(gui->GetFactionFlag(), 0);
    // A stored 7 goes to 0 on the next toggle and does not count on to 8.
    gui->SetFactionFlag(7);
    gui->ToggleFactionFlag();
    EXPECT_EQ(gui->GetFactionFlag(), 0);
    gui->SetGeneMode(2);
    gui->ToggleGeneMode();
    EXPECT_EQ(gui->GetGeneMode(), 1);
    // The special fire mode flips between 1 and 2, starting here from the 1 set at construction.
    gui->ToggleSpecialFireMode();
    EXPECT_EQ(gui->GetFireMode(), 2);
    gui->ToggleSpecialFireMode();
    EXPECT_EQ(gui->GetFireMode(), 1);
    Handle ship;
    gui->SetProduceMenu(3, Handle(4, 9));
    // The menu number is the return value, and the ship is written through the reference argument.
    EXPECT_EQ(gui->GetProduceMenu(ship), 3);
    EXPECT_EQ(ship.getId(), 9);
    gui->ClearAll();
    // Only the number is reset, so a caller has to test it for 0 before using the ship it gets
    // back.
    EXPECT_EQ(gui->GetProduceMenu(ship), 0);
    EXPECT_EQ(ship.getId(), 9) << "the produce-menu ship stays";
}

TEST_F(CollectorTest, PoolVisibility) {
    EXPECT_EQ(gui->VisibleInPool(1, 1, 2, 1, 3), 1) << "owned";
    gui->SetGenePoolFilterType(MNO_GENES);
    // The fourth argument is now 0, so the entry is not owned and the filter decides.
    EXPECT_EQ(gui->VisibleInPool(1, 1, 2, 0, 3), 0);
    gui->SetGenePoolFilterType(MSPECIAL_GENES);
    // This call and the next differ only in the third argument: 3 passes and 2 does not, with 3 as
    // the last argument in both.
    EXPECT_EQ(gui->VisibleInPool(1, 1, 3, 0, 3), 1);
    EXPECT_EQ(gui->VisibleInPool(1, 1, 2, 0, 3), 0);
    gui->SetActivePlayerID(-1);
    EXPECT_EQ(gui->VisibleInPool(1, 1, 2, 5, 3), 0) << "no local player";
}

TEST_F(CollectorTest, ThePlayArea) {
    float p[3] = {5.0f, 0.0f, 0.0f};
    EXPECT_EQ(gui->IsObjectInGamePlayArea(p), 0) << "no box";
    gui->ClipPointToGamePlayArea(p);
    EXPECT_EQ(p[0], 5.0f);
    MCore::MSmartPtr<MCore::MCollision::MBox> box(
        new MCore::MCollision::MBox(MMath::MVector3(-1, -1, -1), MMath::MVector3(1, 1, 1)));
    gui->SetGamePlayArea(box);
    EXPECT_EQ(gui->IsObjectInGamePlayArea(p), 0);
    gui->ClipPointToGamePlayArea(p);
    // x is brought from 5 to the box's face at 1.
    EXPECT_EQ(p[0], 1.0f);
    float edge[3] = {1.0f, 0.0f, 0.0f};
    // The bounds are exclusive, so a point just clipped to a face, like p above, still does not
    // count as inside.
    EXPECT_EQ(gui->IsObjectInGamePlayArea(edge), 0) << "strictly inside";
    float inside[3] = {0.5f, -0.5f, 0.0f};
    EXPECT_EQ(gui->IsObjectInGamePlayArea(inside), 1);
}

// (0, 32) and (1, 0) were one entry under a key of x << 5 | y.
TEST_F(CollectorTest, TheCoordinateTableKeysByThePair) {
    // With that key both pairs come to 32, as 0 << 5 | 32 and as 1 << 5 | 0, and the second add
    // would replace the first.
    gui->AddCoordinate(MPoint(0, 32), MPoint(7, 7));
    gui->AddCoordinate(MPoint(1, 0), MPoint(9, 9));
    EXPECT_EQ(gui->GetCoordinate(MPoint(0, 32)), MPoint(7, 7));
    EXPECT_EQ(gui->GetCoordinate(MPoint(1, 0)), MPoint(9, 9));
    // A pair that was never added reads as (0, 0), the same as one stored with that value.
    EXPECT_EQ(gui->GetCoordinate(MPoint(2, 2)), MPoint(0, 0));
}

// Without a GUI no control is found, and every use skips the entry.
TEST_F(CollectorTest, InfoControlsOutsideTheTableOrUnregisteredAreSkipped) {
    EXPECT_EQ(gui->SetInfoControlID(79, 1), 0);
    EXPECT_EQ(gui->SetInfoControlID(-1, 1), 0);
    EXPECT_EQ(gui->GetInfoControl(79), nullptr);
    // Index 10 is within the table, but 12345 belongs to no registered control, so this is refused
    // too.
    EXPECT_EQ(gui->SetInfoControlID(10, 12345), 0);
    EXPECT_EQ(gui->GetInfoControl(10), nullptr);
    // These four calls have no expectation of their own: they pass by returning without using a
    // control that was not found.
    gui->ShowBattleView();
    gui->HideBattleView();
    gui->RemoveGenesFrame(4);
    gui->ClearAll();
}

TEST_F(CollectorTest, BattleSelectionsTakeTheLocalPartysShipsOfAKind) {
    Entity* fighter = unit(0, {});
    Entity* mother = unit(0, {});
    Entity* lab = unit(0, {});
    Entity* carcass = unit(0, {});
    Entity* wreck = unit(0, {});
    Entity* foreign = unit(1, {});
    tick();
    shipOf(mother)->category = Ship::MOTHERSHIP;
    shipOf(lab)->category = Ship::LABORATORY;
    shipOf(carcass)->isDead = true;
    // Dead ships are dropped only when organic: the carcass goes, while the wreck, made
    // non-organic on the next line, is kept.
    shipOf(wreck)->isDead = true;
    shipOf(wreck)->isOrganic = false;
    for (Entity* e : {fighter, mother, lab, carcass, wreck})
        state->players[0].shipsList.add(e->getHandle());
    // The foreign ship is listed under its own party, so it would show up if the lists of other
    // parties were read.
    state->players[1].shipsList.add(foreign->getHandle());
    struct Case {
        int kind;
        std::vector<Entity*> kept;
    };
    // The laboratory counts only among all ships, and the last kind leaves out the mothership as
    // well.
    const Case cases[] = {{MALL_SHIPS, {fighter, mother, lab, wreck}},
                          {MALL_COMBAT, {fighter, mother, wreck}},
                          {MALL_COMBAT_NO_MOTHERSHIP, {fighter, wreck}}};
    for (const Case& c : cases) {
        Group g;
        gui->GetBattleSelection(&g, c.kind);
        // Equal size together with membership of each expected ship means that nothing else got
        // in.
        ASSERT_EQ(g.getSize(), int(c.kept.size())) << c.kind;
        for (Entity* e : c.kept)
            EXPECT_TRUE(g.isMember(e->getHandle())) << c.kind;
    }
    // The foreign ship is already in the group and is not filtered out: with the fighter and the
    // wreck that makes 3.
    Group added = groupOf({foreign});
    gui->GetBattleSelection(&added, MALL_COMBAT_NO_MOTHERSHIP);
    EXPECT_EQ(added.getSize(), 3) << "added to what the group holds";
    gui->SetActivePlayerID(-1);
    Group none;
    gui->GetBattleSelection(&none, MALL_SHIPS);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(CollectorTest, TheGameCameraAndItsMoves) {
    EXPECT_EQ(gui->GetGameCameraFOV(), 0.0f);
    MMath::MVector3 axis(1.0f, 2.0f, 3.0f);
    gui->GetGameCameraLookAt(axis);
    EXPECT_EQ(axis, MMath::MVector3(1.0f, 2.0f, 3.0f)) << "no camera, no change";
    // There is no camera yet, so the order has nothing to move and must simply return.
    orders->DispatchOrderMOVE_CAMERA(10.0f, 20.0f, 30.0f);

    const float at[3] = {0.0f, 100.0f, 0.0f};
    PolarCamera camera(60.0f, at, nullptr);
    gui->SetGameCamera(&camera);
    EXPECT_EQ(gui->GetGameCameraFOV(), 60.0f);
    gui->GetGameCameraLookAt(axis);
    EXPECT_NEAR(axis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(axis.y, 0.0f, 1e-6f);
    EXPECT_NEAR(axis.z, -1.0f, 1e-6f) << "the way the camera draws";
    orders->DispatchOrderMOVE_CAMERA(10.0f, 20.0f, 30.0f);
    EXPECT_EQ(camera.getTargetType(), PolarCamera::POINT);
    EXPECT_EQ(camera.targetPoint[0], 10.0f);
    EXPECT_EQ(camera.targetPoint[1], 0.0f) << "y is not used";
    EXPECT_EQ(camera.targetPoint[2], 30.0f);
    // The camera is a local of this test, so the collector must let go of it before it is
    // destroyed.
    gui->SetGameCamera(nullptr);
}

} // namespace
