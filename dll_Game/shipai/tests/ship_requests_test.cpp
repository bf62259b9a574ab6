// The requests between ships: every answer with its reply, counters and
// side effects, the gene orders, slot references bound from outside
// indices, and a data error told once.
#include "../../core/tests/GeneticsFixture.h"
#include "BoxRecorder.h"

#include "foundation/File.h"
#include "foundation/MSmartPtr.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/SavedBehaviour.h"
#include "shipai/tests/ShipScriptInside.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Order.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using S = ShipScript;

// The two parts are independent. A request can be taken and still leave status at -1, meaning that
// no decision was given, so a test that cares has to look at both.
struct Answer {
    bool taken;
    AIReply reply;
};

// Three human players and started ships that are asked directly, without a running match. Requests
// are answered within the call, while orders need a tick of the ship they are for. Players 0, 1
// and 2 allow an owner and two rival invaders.
class ShipRequestsTest : public GeneticsFixture {
protected:
    ShipRequestsTest() : testWorld(sim.fw()) {
        // Several tests look up the mortar by name, so the weapon tables have to be filled before
        // any of them runs.
        writeArsenal();
        loadTables();
        Order::init();
        sim.fw().tickLength = 0.5f;
        sim.fw().tickCount = 10;
        for (int p = 0; p < 3; ++p) {
            match->players[p].state = Player::HUMAN;
            match->players[p].maintenanceLimit = 100;
        }
    }

    // Gives a ship with 300 of 300 hit points whose script has been started. The start matters: a
    // script that has not begun refuses requests, and a test of that case has to spawn its entity
    // by hand.
    S* ship(int party = 0, int category = Ship::FIGHTER) {
        Entity* e = testWorld.spawn("ship", party);
        EXPECT_TRUE(e->setAiScript("ShipScript", nullptr));
        Ship* s = Ship::of(e);
        s->category = category;
        s->baseHitPoints = 200.0f;
        s->maxHitPoints = 300.0f;
        s->hitPoints = 300.0f;
        S* script = S::of(e);
        script->start();
        return script;
    }
    static Ship* shipOf(S* s) { return Ship::of(s->getOwner()); }
    static Handle h(S* s) { return s->getOwner()->getHandle(); }
    // Calls the receiver directly, so the reply is complete on return and no tick passes between
    // question and answer. A reply the receiver does not touch keeps its initial values.
    Answer ask(S* to, S* from, int code, std::vector<int32_t> words = {}) {
        AIRequest r(h(from), code);
        for (std::size_t i = 0; i < words.size(); ++i)
            r.words[i] = words[i];
        Answer a;
        a.taken = to->handleRequest(&r, &a.reply);
        return a;
    }
    // A visitor record of request 28 and its kin.
    std::vector<int32_t> visitor(S* who, int kind, bool inUse = true) {
        // A handle takes two words, index and id, so the receiver can put the visitor's handle
        // together again. Kind and the in-use mark follow around a word that stays 0.
        return {h(who).getIndex(), h(who).getId(), kind, 0, inUse ? 1 : 0};
    }
    // An order message of this tick, handled by the ship's next think.
    void order(S* s, int code, std::vector<int32_t> args = {}) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        // Word 0 is fixed at -1 and word 1 holds the order code, so the arguments begin at word 2.
        words[0].setInt(-1);
        words[1].setInt(code);
        for (std::size_t i = 0; i < args.size(); ++i)
            words[2 + i].setInt(args[i]);
        Message* m = new Message(Handle(), S::MSG_ORDER, sim.fw().tickCount, words, 0);
        s->getOwner()->receiveMessage(m);
    }
    // Lets this one ship think; the others stand still. Its messages are cleared after the think,
    // so an order is read once, and the tick count moves last, so an order given next carries the
    // new tick.
    void tick(S* s) {
        s->think();
        s->getOwner()->clearMessages();
        sim.fw().messenger->advance();
        ++sim.fw().tickCount;
    }
    // The duration of 10 seconds is what the transfer tests reckon with. The ship's genes hold the
    // gene, so a test that follows it out of the ship needs a smart pointer of its own.
    Gene* gene(S* s, int index = Attribute::SPEED, int level = 2) {
        Gene* g = new Gene(ATTRIBUTE_ABILITY, index, level);
        g->cloningDuration = 10.0f;
        shipOf(s)->genes->addGene(g);
        return g;
    }

    TestWorld testWorld;
    BoxRecorder recorder;
    const std::string& boxes = BoxRecorder::shown();
};

// ---- permissions ----

TEST_F(ShipRequestsTest, TwoConsumersAtOneCarcassTakeTurns) {
    S* carcass = ship(1);
    // A dead ship is the carcass here. It serves one consumer at a time: a is let in and b must
    // wait until a itself detaches.
    shipOf(carcass)->isDead = true;
    S* a = ship();
    S* b = ship();
    Answer first = ask(carcass, a, S::MSG_REQUEST_HARVESTING_PERMISSION);
    EXPECT_TRUE(first.taken);
    EXPECT_EQ(first.reply.status, int(S::MSG_HARVESTING_PERMISSION_GRANTED));
    EXPECT_EQ(first.reply.result2, 1) << "a carcass gives a tag of its own";
    EXPECT_EQ(first.reply.responder, h(carcass));
    EXPECT_EQ(ask(carcass, b, S::MSG_REQUEST_HARVESTING_PERMISSION).reply.status, int(S::MSG_HOLD_ON));
    // b was told to hold on and is not the harvester, so its detach must not free the place that a
    // still holds.
    ask(carcass, b, S::MSG_DETACH_HARVESTER);
    EXPECT_EQ(SavedBehaviour(carcass).harvesterCount(), 1) << "only the harvester releases";
    // The second detach comes from a ship that no longer holds the place. The count goes 1, 0, 0,
    // and b can then be let in and is recorded.
    ask(carcass, a, S::MSG_DETACH_HARVESTER);
    ask(carcass, a, S::MSG_DETACH_HARVESTER);
    EXPECT_EQ(SavedBehaviour(carcass).harvesterCount(), 0) << "never below 0";
    EXPECT_EQ(ask(carcass, b, S::MSG_REQUEST_HARVESTING_PERMISSION).reply.status,
              int(S::MSG_HARVESTING_PERMISSION_GRANTED));
    EXPECT_EQ(SavedBehaviour(carcass).harvester(), h(b));
}

// The same questions get different answers by category and state: a reservoir turns the asker
// away, a mothership hands out slots, a disabled mothership makes it wait, and a fighter takes the
// docking request without granting anything.
TEST_F(ShipRequestsTest, WorkersMothershipsAndDisabledShipsAnswerByTheirKind) {
    S* worker = ship(0, Ship::RESERVOIR);
    S* asker = ship();
    Answer dry = ask(worker, asker, S::MSG_REQUEST_HARVESTING_PERMISSION);
    EXPECT_EQ(dry.reply.status, int(S::MSG_PISS_OFF));
    EXPECT_TRUE(SavedBehaviour(worker).harvester().isDummy()) << "nobody recorded";
    EXPECT_EQ(SavedBehaviour(worker).harvesterCount(), 0);

    S* mother = ship(0, Ship::MOTHERSHIP);
    Ship* m = shipOf(mother);
    // Three slots: 0 is a docking place that is taken, 1 is a waypoint and 2 is a free docking
    // place. The request must pass over 0 for its occupant and 1 for its kind, and so return 2.
    m->numDockingTags = 3;
    m->dockingTags[0].kind = DockingTag::DOCKING;
    m->dockingTags[0].occupant = h(worker);
    m->dockingTags[1].kind = DockingTag::WAYPOINT;
    m->dockingTags[2].kind = DockingTag::DOCKING;
    m->hasDockingPlaces = true;
    Answer dock = ask(mother, asker, S::MSG_REQUEST_DOCKING_PERMISSION);
    EXPECT_EQ(dock.reply.status, int(S::MSG_DOCKING_PERMISSION_GRANTED));
    EXPECT_EQ(dock.reply.result1, 2) << "the first free slot of the kind";
    EXPECT_EQ(dock.reply.result2, 0);
    // The grant alone puts the asker on the attached list. Docking moves it to the docked list,
    // and undocking takes it off that one, so a ship is never on both.
    EXPECT_TRUE(m->docking.attachedShips.isMember(h(asker)));
    m->dockingTags[2].occupant = h(worker);
    // With every docking place taken the last one is still returned, while -1 means that there is
    // no slot of that kind at all. A caller therefore cannot read an index as a promise that the
    // slot is empty.
    EXPECT_EQ(mother->findFreeSlot(DockingTag::DOCKING), 2) << "all taken: the last of the kind";
    EXPECT_EQ(mother->findFreeSlot(DockingTag::BIRTH), -1);
    Answer harvest = ask(mother, asker, S::MSG_REQUEST_HARVESTING_PERMISSION);
    EXPECT_EQ(harvest.reply.status, int(S::MSG_HARVESTING_PERMISSION_GRANTED));
    EXPECT_EQ(harvest.reply.result1, 2) << "no harvesting places: a docking place";

    ask(mother, asker, S::MSG_DOCKED);
    EXPECT_TRUE(m->docking.dockedShips.isMember(h(asker)));
    EXPECT_FALSE(m->docking.attachedShips.isMember(h(asker)));
    ask(mother, asker, S::MSG_UNDOCKED);
    EXPECT_FALSE(m->docking.dockedShips.isMember(h(asker)));

    // A disabled carrier holds back ships that want to dock and ships inside that want to leave.
    // One that is already outside is let go, as the carrier has nothing to do for it.
    m->disableCount = 1;
    EXPECT_EQ(ask(mother, asker, S::MSG_REQUEST_DOCKING_PERMISSION).reply.status, int(S::MSG_HOLD_ON));
    shipOf(asker)->docking.inside = true;
    EXPECT_EQ(ask(mother, asker, S::MSG_REQUEST_LAUNCHING_PERMISSION).reply.status, int(S::MSG_HOLD_ON));
    shipOf(asker)->docking.inside = false;
    EXPECT_EQ(ask(mother, asker, S::MSG_REQUEST_LAUNCHING_PERMISSION).reply.status,
              int(S::MSG_LAUNCHING_PERMISSION_GRANTED));

    S* fighter = ship();
    Answer none = ask(fighter, asker, S::MSG_REQUEST_DOCKING_PERMISSION);
    EXPECT_TRUE(none.taken);
    EXPECT_EQ(none.reply.status, -1) << "a fighter takes nobody in";
    // These codes are not requests a ship answers, so the return value is false, unlike the
    // docking request above, which was taken but not granted.
    EXPECT_FALSE(ask(fighter, asker, S::MSG_PISS_OFF).taken);
    EXPECT_FALSE(ask(fighter, asker, 12).taken);
    EXPECT_FALSE(ask(fighter, asker, 45).taken);
}

// A refused asker still learns who refused: the responder is filled in although the request is not
// taken and status stays -1.
TEST_F(ShipRequestsTest, AShipInCreationOrNotStartedRefuses) {
    S* asker = ship();
    for (int state : {int(Ship::BEING_CREATED), int(Ship::GROWING)}) {
        S* young = ship();
        shipOf(young)->lifeState = state;
        Answer a = ask(young, asker, S::MSG_GIVE_ME_TAG);
        EXPECT_FALSE(a.taken);
        EXPECT_EQ(a.reply.status, -1);
        EXPECT_EQ(a.reply.responder, h(young));
    }
    // Spawned by hand because ship() would start the script. The reply is null here, so the
    // refusal must not write to it.
    Entity* e = testWorld.spawn("ship", 0);
    ASSERT_TRUE(e->setAiScript("ShipScript", nullptr));
    AIRequest r(h(asker), S::MSG_GIVE_ME_TAG);
    EXPECT_FALSE(S::of(e)->handleRequest(&r, nullptr)) << "before its first tick, and with no reply";
}

// ---- invasion ----

TEST_F(ShipRequestsTest, InvasionThreatStartCompletionAndAbort) {
    // Announcements are checked from the side of player 1, who owns the victim. The steps are
    // mark, paralyse, then either completion or release, and each has to undo exactly what the one
    // before it did.
    match->activePlayer = 1;
    S* victim = ship(1);
    Ship* v = shipOf(victim);
    S* a = ship(0);
    S* b = ship(2);
    // A new announcement is recognised by a changed id in the first entry, whatever its text is.
    const int before = match->announcements[0].id;
    ask(victim, a, S::MSG_MARK_FOR_INVASION);
    EXPECT_NE(match->announcements[0].id, before) << "the owner hears of the threat";
    const int told = match->announcements[0].id;
    ask(victim, b, S::MSG_MARK_FOR_INVASION);
    EXPECT_EQ(match->announcements[0].id, told) << "only the first threat is told";
    EXPECT_EQ(v->invasion.invaders.getSize(), 2);

    // Surrender sets several things together: the invaded mark, a disable count of 1, suspended
    // actions and the name of the invader. While that name stands, every other invader is refused.
    Answer start = ask(victim, a, S::MSG_PARALIZE);
    EXPECT_EQ(start.reply.status, int(S::MSG_OK_I_SURRENDER));
    EXPECT_TRUE(v->invasion.beingInvaded);
    EXPECT_FALSE(v->invasion.invadable);
    EXPECT_EQ(v->disableCount, 1);
    EXPECT_EQ(SavedBehaviour(victim).invader(), h(a));
    EXPECT_GT(victim->action(S::MOVING).suspendCount, 0) << "suspended";
    EXPECT_EQ(ask(victim, b, S::MSG_PARALIZE).reply.status, int(S::MSG_NO_SIR_YOU_CAN_NOT))
        << "a second invader is refused";

    // b's abort changes nothing but its place among the invaders.
    ask(victim, b, S::MSG_YOU_CAN_GO_THIS_TIME);
    // b only left the list, which falls from 2 to 1. The invasion belongs to a, and only a can end
    // it.
    EXPECT_TRUE(v->invasion.beingInvaded);
    EXPECT_EQ(v->invasion.invaders.getSize(), 1);

    // The victim gets a gene before it is taken over, because the new owner's blueprints grow by
    // what the ship carries.
    gene(victim);
    const int blueprintsBefore = match->players[0].blueprints->getSize();
    // Completion hands the ship to player 0 and clears the paralysis: the count returns to 0, the
    // actions run again and the ship can be invaded anew. For player 1 the loss counts as a death,
    // though the ship lives on.
    ask(victim, a, S::MSG_WE_OWN_YOU_SOLDIER, {0});
    EXPECT_EQ(victim->getOwner()->getPlayer(), 0) << "the ship changes sides";
    EXPECT_EQ(v->previousOwner, 1);
    EXPECT_EQ(v->disableCount, 0);
    EXPECT_FALSE(v->invasion.beingInvaded);
    EXPECT_TRUE(v->invasion.invadable);
    EXPECT_TRUE(SavedBehaviour(victim).invader().isDummy());
    EXPECT_EQ(match->players[0].stats[std::size_t(Player::MSTAT_FIELDS(3))], 1);
    EXPECT_EQ(match->players[1].stats[std::size_t(Player::MSTAT_DEATHS)], 1);
    EXPECT_GT(match->players[0].blueprints->getSize(), blueprintsBefore);
    EXPECT_EQ(victim->action(S::MOVING).suspendCount, 0) << "active again";

    // An abort by the invader itself frees the ship.
    S* other = ship(1);
    // This ship was never marked. Paralysing works without a threat before it, and the release
    // must still leave nothing behind.
    ask(other, a, S::MSG_PARALIZE);
    ask(other, a, S::MSG_YOU_CAN_GO_THIS_TIME);
    EXPECT_FALSE(shipOf(other)->invasion.beingInvaded);
    EXPECT_EQ(shipOf(other)->disableCount, 0);
}

// ---- the garage ----

TEST_F(ShipRequestsTest, GarageVisitorsAreCountedOnceAndLeave) {
    // The mothership keeps one record for each visitor and a count for each kind of request: index
    // 0 for opening, 1 for closing. Asking again finds the existing record, so a ship that repeats
    // its question is not counted twice.
    S* mother = ship(0, Ship::MOTHERSHIP);
    S* a = ship();
    S* b = ship();
    Answer open = ask(mother, a, S::MSG_SPECIAL_REQUEST, visitor(a, S::REQ_OPEN));
    EXPECT_TRUE(open.taken);
    EXPECT_EQ(open.reply.status, -1) << "a closed bay opens first";
    // a repeats its question while b asks for the opposite. Two records result and each count is
    // 1.
    ask(mother, a, S::MSG_SPECIAL_REQUEST, visitor(a, S::REQ_OPEN));
    ask(mother, b, S::MSG_SPECIAL_REQUEST, visitor(b, S::REQ_CLOSE));
    EXPECT_EQ(SavedBehaviour(mother).visitors(), 2u);
    EXPECT_EQ(SavedBehaviour(mother).garageVisitorCount(0), 1) << "a visitor counts once";
    EXPECT_EQ(SavedBehaviour(mother).garageVisitorCount(1), 1);
    EXPECT_EQ(ask(mother, b, S::MSG_SPECIAL_REQUEST, visitor(b, S::REQ_CLOSE)).reply.status,
              int(S::MSG_SPECIAL_REQUEST_GRANTED))
        << "closed already";
    EXPECT_EQ(ask(mother, b, S::MSG_SPECIAL_REQUEST, visitor(b, S::REQ_OPEN, false)).reply.status,
              int(S::MSG_SPECIAL_REQUEST_GRANTED));
    // Discarding only marks the record as entered and keeps it. The visitor is removed when it
    // reports that it has reached its place, and doing so twice must not take the count below 0.
    ask(mother, a, S::MSG_DISCARD_SPECIAL_REQUEST, visitor(a, S::REQ_OPEN));
    EXPECT_EQ(SavedBehaviour(mother).visitor(0).entered, 1);
    ask(mother, a, S::MSG_LOCATION_REACHED, visitor(a, S::REQ_OPEN));
    ask(mother, a, S::MSG_LOCATION_REACHED, visitor(a, S::REQ_OPEN));
    EXPECT_EQ(SavedBehaviour(mother).visitors(), 1u);
    EXPECT_EQ(SavedBehaviour(mother).garageVisitorCount(0), 0) << "never below 0";
    EXPECT_TRUE(ask(mother, a, S::MSG_SPECIAL_REQUEST_GRANTED).taken);
}

// The status is the same in every row, so the asker has to read the other two results. Kinds 8 and
// 6 name a slot, with flag 0. The rest get index -1 and flag 1, which means that there is no slot
// for them.
TEST_F(ShipRequestsTest, TagAnswers) {
    S* mother = ship(0, Ship::MOTHERSHIP);
    Ship* m = shipOf(mother);
    m->numDockingTags = 2;
    m->dockingTags[0].kind = DockingTag::DOCKING;
    m->dockingTags[1].kind = DockingTag::HARVESTING;
    m->hasDockingPlaces = m->hasHarvestingPlaces = true;
    S* asker = ship();
    struct Row {
        int what, index, flag;
    };
    for (Row r : {Row{8, 1, 0}, Row{6, 0, 0}, Row{13, -1, 1}, Row{14, -1, 1}, Row{0, -1, 1}}) {
        Answer a = ask(mother, asker, S::MSG_GIVE_ME_TAG, {r.what});
        EXPECT_EQ(a.reply.status, int(S::MSG_HERE_IS_YOUR_TAG)) << r.what;
        EXPECT_EQ(a.reply.result1, r.index) << r.what;
        EXPECT_EQ(a.reply.result2, r.flag) << r.what;
    }
    // Slot 1 is still of the harvesting kind; only the flag changes. The answer falls back to
    // docking slot 0, so the flag decides and not the slot table, and the two must be kept in
    // step.
    m->hasHarvestingPlaces = false;
    EXPECT_EQ(ask(mother, asker, S::MSG_GIVE_ME_TAG, {8}).reply.result1, 0) << "else the docking place";
}

// ---- reconstruction ----

TEST_F(ShipRequestsTest, ReconstructionIsRefusedForEachCauseAndThenPaid) {
    // Payer and active player are the same, so each refusal shows up as an announcement. The test
    // removes one cause at a time until the reconstruction goes through.
    match->activePlayer = 0;
    S* payer = ship(0);
    S* wreck = ship(1);
    Ship* w = shipOf(wreck);
    Player& p = match->players[0];
    p.bloodAmount = 50.0f;
    auto told = [&]() { return std::string(match->announcements[0].text); };
    int last = match->announcements[0].id;
    // Compares with the id seen at the previous call and then moves on, so it answers only for the
    // request just made. It has to be called once after each.
    auto newAnnouncement = [&]() {
        const bool changed = match->announcements[0].id != last;
        last = match->announcements[0].id;
        return changed;
    };
    ask(wreck, payer, S::MSG_RESURECT_SELF);
    EXPECT_TRUE(newAnnouncement()) << "a living ship";
    EXPECT_FALSE(w->isDead);
    w->isDead = true;
    // 100 of 300 hit points makes a price of 200. The player's 50 is too little, and 500 later
    // leaves 300.
    w->hitPoints = 100.0f;
    w->category = Ship::STATION;
    ask(wreck, payer, S::MSG_RESURECT_SELF);
    EXPECT_TRUE(newAnnouncement()) << "a station";
    // The category is put back first, so that lack of blood is the only cause left for the next
    // refusal.
    w->category = Ship::FIGHTER;
    ask(wreck, payer, S::MSG_RESURECT_SELF);
    EXPECT_TRUE(newAnnouncement()) << "lack of blood";
    EXPECT_TRUE(w->isDead);
    p.bloodAmount = 500.0f;
    // Twice the limit of 100, while the blood is now enough. The refusal must come before payment,
    // so the 500 stays whole.
    w->maintenance = 200;
    ask(wreck, payer, S::MSG_RESURECT_SELF);
    EXPECT_TRUE(newAnnouncement()) << "lack of maintenance";
    EXPECT_FLOAT_EQ(p.bloodAmount, 500.0f);
    w->maintenance = 10;
    // A count of 2 shows that reconstruction clears the disabling completely and does not just
    // take one away.
    w->disableCount = 2;
    ask(wreck, payer, S::MSG_RESURECT_SELF);
    EXPECT_FALSE(w->isDead);
    EXPECT_FLOAT_EQ(p.bloodAmount, 300.0f) << "the missing hit points are the price";
    EXPECT_FLOAT_EQ(w->hitPoints, w->maxHitPoints);
    EXPECT_EQ(wreck->getOwner()->getPlayer(), 0);
    EXPECT_EQ(w->disableCount, 0);
    EXPECT_TRUE(wreck->isActionRunning(S::MAINTENANCE)) << "the behaviour starts again";
    (void)told;
}

// ---- stun, berserk, relocation ----

TEST_F(ShipRequestsTest, StunRegainBerserkAndRelocation) {
    // Stuns are counted but the actions are suspended only once, so they may resume only when the
    // count is back at 0. The counts go 1, 2, 1, 0, and a further regain leaves 0 untouched.
    S* s = ship();
    S* other = ship(1);
    Ship* sh = shipOf(s);
    ask(s, other, S::MSG_STUN);
    ask(s, other, S::MSG_STUN);
    EXPECT_EQ(sh->disableCount, 2);
    EXPECT_FALSE(sh->transferAllowed);
    EXPECT_EQ(s->action(S::MOVING).suspendCount, 1) << "suspended once";
    ask(s, other, S::MSG_REGAIN_CONTROL_OF_SELF);
    // One stun is left, so gene transfer stays forbidden. It is allowed again together with the
    // last one.
    EXPECT_EQ(sh->disableCount, 1);
    EXPECT_FALSE(sh->transferAllowed);
    ask(s, other, S::MSG_REGAIN_CONTROL_OF_SELF);
    ask(s, other, S::MSG_REGAIN_CONTROL_OF_SELF);
    EXPECT_EQ(sh->disableCount, 0);
    EXPECT_TRUE(sh->transferAllowed);
    EXPECT_EQ(s->action(S::MOVING).suspendCount, 0);

    ask(s, other, S::MSG_BERSERK);
    // Berserk also switches the order mode to 1, and stopping has to return both the action and
    // the mode. A relocation in between is taken without ending it.
    EXPECT_TRUE(s->action(S::BERSERK).active);
    EXPECT_TRUE(s->action(S::BERSERK).sticky);
    EXPECT_EQ(SavedBehaviour(s).orderMode(), 1);
    EXPECT_TRUE(ask(s, other, S::MSG_RELOCATE).taken);
    ask(s, other, S::MSG_STOP_BERSERK);
    EXPECT_FALSE(s->action(S::BERSERK).active);
    EXPECT_EQ(SavedBehaviour(s).orderMode(), 0);

    // A special order restarts from its own entry; the queue is untouched.
    S* r = ship();
    const int mortar = Attribute::getWeaponIndex("mortar");
    // The ship gets its own copy of the table's weapon and marks it valid, as without a usable
    // mortar the special order would have nothing to fire.
    shipOf(r)->weaponBlocks.edit(mortar) = *Attribute::getWeapon(mortar);
    shipOf(r)->weaponBlocks.edit(mortar).valid = true;
    order(r, 17, {mortar});
    tick(r); // taken into its own entry and run at once
    ASSERT_TRUE(r->action(S::FIRE_SPECIAL_NOW).active);
    // The order may have had its first run within the tick that took it in, or may still be
    // waiting for it. One more tick only in the second case brings both to the same point.
    if (r->action(S::FIRE_SPECIAL_NOW).starting)
        tick(r); // its first run
    ASSERT_TRUE(r->action(S::FIRE_SPECIAL_NOW).active && !r->action(S::FIRE_SPECIAL_NOW).starting);
    // Relocating must start the running order over again from the entry it sits in. The starting
    // flag is set again, the code is still 17 and the number of queued orders does not grow.
    ask(r, other, S::MSG_RELOCATE);
    EXPECT_EQ(SavedBehaviour(r).current(), int(SavedBehaviour::INSTANT));
    EXPECT_EQ(SavedBehaviour(r).entryCode(SavedBehaviour::INSTANT), 17);
    EXPECT_TRUE(r->action(S::FIRE_SPECIAL_NOW).starting) << "started again";
    EXPECT_EQ(SavedBehaviour(r).queuedOrders(), 1u);
}

// ---- the gene orders ----

TEST_F(ShipRequestsTest, GenesTravelAsGhostsAndTurnBack) {
    S* a = ship();
    S* b = ship();
    S* c = ship();
    Ship* sa = shipOf(a);
    Ship* sb = shipOf(b);
    Ship* sc = shipOf(c);
    // The smart pointer keeps the gene alive while it changes hands, so its state can be read
    // after each transfer.
    MCore::MSmartPtr<Gene> g(gene(a));
    // The gene itself stays with the sender as leaving, and the receiver gets a ghost that
    // remembers where it comes from. Both sides count it: transit for the sender, incoming for the
    // receiver.
    a->transferGeneToShip(g->id, h(b));
    EXPECT_EQ(g->state, Gene::LEAVING);
    EXPECT_EQ(g->transferKind, Gene::TO_ENTITY);
    EXPECT_EQ(sa->geneTransfer.transit, 1);
    EXPECT_EQ(sb->geneTransfer.incoming, 1);
    Gene* ghost = sb->genes->getGhostOfGene(g->id);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->ghostSender, h(a));

    // Redirected to c: b loses its ghost and its count.
    a->transferGeneToShip(g->id, h(c));
    // A redirected gene must take its ghost and its count away from b before c gets them.
    // Otherwise b would wait for a gene that never comes.
    EXPECT_EQ(sb->geneTransfer.incoming, 0);
    EXPECT_EQ(sb->genes->getGhostOfGene(g->id), nullptr);
    EXPECT_EQ(sc->geneTransfer.incoming, 1);
    // From c, sent back to a: it turns back, c's counter falls too.
    Gene* atC = sc->genes->getGhostOfGene(g->id);
    ASSERT_NE(atC, nullptr);
    // c orders with the id of its ghost, and the destination is the gene's own home. No new
    // transfer begins: the original turns to arriving, and c loses ghost and count.
    c->transferGeneToShip(atC->id, h(a));
    EXPECT_EQ(g->state, Gene::ARRIVING);
    EXPECT_EQ(sc->genes->getSize(), 0);
    EXPECT_EQ(sc->geneTransfer.incoming, 0) << "the receiver may clone again";

    // An item moves at once.
    MCore::MSmartPtr<Gene> item(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("mortar"), 1));
    sa->genes->addGene(item.get());
    a->transferGeneToShip(item->id, h(b));
    // A weapon gene needs no travelling time. It has left a and is in b when the call returns,
    // with no ghost and no tick between.
    EXPECT_EQ(sa->genes->findGeneById(item->id), -1);
    EXPECT_NE(sb->genes->findGeneById(item->id), -1);

    // Missing ship or gene, or a full receiver: nothing.
    MCore::MSmartPtr<Gene> stay(gene(a));
    // Three transfers that cannot happen: a handle without a ship, an id without a gene, and a
    // receiver whose DNA has room for none. The gene must not have started to leave in any of
    // them.
    a->transferGeneToShip(stay->id, Handle(-1, 999999));
    a->transferGeneToShip(424242, h(b));
    *sb->genes = DNA(0);
    a->transferGeneToShip(stay->id, h(b));
    EXPECT_EQ(stay->state, Gene::STABLE);
}

TEST_F(ShipRequestsTest, AbortExtractionAndTheOrdersFromOutside) {
    S* a = ship();
    S* b = ship();
    Ship* sa = shipOf(a);
    Ship* sb = shipOf(b);
    MCore::MSmartPtr<Gene> g(gene(a));
    a->transferGeneToShip(g->id, h(b));
    // Set by hand, as no tick runs here. An aborted gene is not home at once; it travels back as
    // an arrival. With 10 seconds in all and 3 spent, it counts as 7 seconds into the return and
    // has 3 to go.
    g->transferTime = 3.0f;
    a->abortGeneExtraction(g->id);
    EXPECT_EQ(g->state, Gene::ARRIVING);
    EXPECT_FLOAT_EQ(g->transferTime, 7.0f) << "3 of 10 seconds out: 3 from home";
    EXPECT_EQ(sb->genes->getSize(), 0);
    EXPECT_EQ(sb->geneTransfer.incoming, 0) << "the receiver's count falls with its ghost";

    Player& p = match->players[0];
    // Extraction of a stable gene to each destination.
    MCore::MSmartPtr<Gene> pooled(gene(a));
    a->extractGene(pooled->id, Gene::TO_GENE_POOL);
    EXPECT_EQ(pooled->state, Gene::LEAVING);
    EXPECT_EQ(pooled->transferKind, Gene::TO_GENE_POOL);
    // A gene bound for the pool has a ghost there too, just as with a ship as the receiver.
    EXPECT_NE(p.genePool->getGhostOfGene(pooled->id), nullptr);
    MCore::MSmartPtr<Gene> sold(gene(a));
    a->extractGene(sold->id, Gene::TO_SELL_BASKET);
    EXPECT_EQ(sold->transferKind, Gene::TO_SELL_BASKET);
    // Leaving toward the pool, then extracted again: to the sell basket.
    a->extractGene(pooled->id, Gene::TO_HEAL_SHIP);
    EXPECT_EQ(pooled->transferKind, Gene::TO_SELL_BASKET);
    EXPECT_EQ(p.genePool->getGhostOfGene(pooled->id), nullptr);
    MCore::MSmartPtr<Gene> healItem(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("mortar"), 1));
    sa->genes->addGene(healItem.get());
    // Only one hit point is missing, so whatever the item would heal beyond that has to be cut
    // off. The item is used up all the same.
    sa->hitPoints = sa->maxHitPoints - 1.0f;
    a->extractGene(healItem->id, Gene::TO_HEAL_SHIP);
    EXPECT_FLOAT_EQ(sa->hitPoints, sa->maxHitPoints) << "never above the maximum";
    EXPECT_EQ(sa->genes->findGeneById(healItem->id), -1);

    // Orders from the network: a location that names no place, the
    // smallest blueprint id.
    MCore::MSmartPtr<Gene> kept(gene(a));
    order(a, 40, {kept->id, 7});
    tick(a);
    EXPECT_EQ(kept->state, Gene::STABLE);
    const int genes = sa->genes->getSize();
    // Blood in plenty, so that the orders below cannot be refused merely for want of it.
    p.bloodAmount = 1e9f;
    // A negative id names a blueprint, and its positive form is the blueprint's own id. The
    // smallest int32 has no positive form in 32 bits, so turning the sign must not overflow or
    // find anything.
    order(a, 42, {INT32_MIN, 1});
    tick(a);
    order(a, 42, {kept->id, -3});
    tick(a);
    EXPECT_EQ(sa->genes->getSize(), genes);
    order(a, 41, {kept->id});
    tick(a);
    EXPECT_EQ(kept->state, Gene::STABLE) << "a stable gene has nothing to abort";
}

TEST_F(ShipRequestsTest, BlueprintsBoughtAndRefusedAndTheMothershipRule) {
    match->activePlayer = 0;
    S* a = ship();
    Ship* sa = shipOf(a);
    Player& p = match->players[0];
    MCore::MSmartPtr<Gene> blueprint(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 3));
    p.blueprints->addGene(blueprint.get());
    const int price = blueprint->calcValueInBlood();
    ASSERT_GT(price, 0);
    // One blood short of the price. The refusal is announced and no gene appears, and the exact
    // price later is enough and leaves 0.
    p.bloodAmount = float(price) - 1.0f;
    int last = match->announcements[0].id;
    a->receiveGene(-blueprint->id, Gene::TO_GENE_POOL);
    EXPECT_NE(match->announcements[0].id, last) << "lack of blood is told";
    EXPECT_EQ(sa->genes->getSize(), 0);
    p.bloodAmount = float(price);
    a->receiveGene(-blueprint->id, Gene::TO_GENE_POOL);
    ASSERT_EQ(sa->genes->getSize(), 1);
    // The blueprint stays with the player and the ship gets a copy with an id of its own. The copy
    // starts at level 0 as an arriving gene and is counted in transit.
    Gene* bought = sa->genes->getGene(0);
    EXPECT_NE(bought->id, blueprint->id) << "a copy";
    EXPECT_EQ(bought->state, Gene::ARRIVING);
    EXPECT_FLOAT_EQ(bought->currentLevel, 0.0f);
    EXPECT_FLOAT_EQ(p.bloodAmount, 0.0f);
    EXPECT_EQ(sa->geneTransfer.transit, 1);
    EXPECT_EQ(p.stats[std::size_t(Player::MSTAT_GENES_PRODUCED)], 1);
    EXPECT_EQ(p.stats[std::size_t(Player::MSTAT_BLOOD_ON_GENES)], price);

    // From the pool, then a gene of invasion refused by a mothership.
    MCore::MSmartPtr<Gene> pooled(new Gene(ATTRIBUTE_ABILITY, Attribute::PERCEPTION, 1));
    p.genePool->addGene(pooled.get());
    // A positive id takes the gene itself out of the pool, not a copy. The player has no blood
    // left at this point, so a gene from the pool needs none.
    a->receiveGene(pooled->id, Gene::TO_GENE_POOL);
    EXPECT_EQ(p.genePool->findGeneById(pooled->id), -1);
    EXPECT_EQ(pooled->state, Gene::ARRIVING);
    S* mother = ship(0, Ship::MOTHERSHIP);
    MCore::MSmartPtr<Gene> invasion(new Gene(ATTRIBUTE_ABILITY, Attribute::INVASION, 1));
    p.genePool->addGene(invasion.get());
    last = match->announcements[0].id;
    // The refusal must come before the gene is taken out, or it would be in neither place.
    mother->receiveGene(invasion->id, Gene::TO_GENE_POOL);
    EXPECT_NE(p.genePool->findGeneById(invasion->id), -1) << "it stays in the pool";
    EXPECT_NE(match->announcements[0].id, last);
}

// ---- slot references from outside ----

TEST_F(ShipRequestsTest, IndicesOutsideThePartnersTablesBindNothing) {
    S* mother = ship(0, Ship::MOTHERSHIP);
    Ship* m = shipOf(mother);
    m->numDockingTags = 1;
    m->dockingTags[0].kind = DockingTag::DOCKING;
    S* s = ship();
    // The carrier has one slot, so only index 0 exists. The list tries the first index past the
    // end, larger ones and a negative one, and each must leave the slot at -1 instead of pointing
    // outside the table.
    for (int index : {1, 5, 1000000, -7}) {
        // From a saved block, as a slot or as a tag link.
        s = SavedBehaviour(s).bindSlot(false, h(mother), index).loadInto(s->getOwner());
        EXPECT_EQ(SavedBehaviour(s).slot().index, -1) << index;
        EXPECT_FALSE(SavedBehaviour(s).slot().bound());
        s = SavedBehaviour(s).bindSlot(false, h(mother), index, true).loadInto(s->getOwner());
        EXPECT_EQ(SavedBehaviour(s).slot().index, -1) << "no tag links either: " << index;
    }
    s = SavedBehaviour(s).bindSlot(false, h(mother), 0).loadInto(s->getOwner());
    EXPECT_TRUE(SavedBehaviour(s).slot().bound()) << "a slot the carrier has";
    // Sitting in it, the ship leaves it when it lets go.
    s->setSlotOccupant(insideOf(s).dock.slot, h(s));
    EXPECT_EQ(m->dockingTags[0].occupant, h(s));
    // Releasing must also empty the carrier's side. An occupant left behind would block the slot
    // for other ships.
    s->releaseSlot(insideOf(s).dock.slot);
    EXPECT_TRUE(m->dockingTags[0].occupant.isDummy()) << "the owner leaves its slot";

    // A Launching order's tag comes from the interface.
    order(s, 45, {h(mother).getIndex(), h(mother).getId(), 99});
    tick(s);
    EXPECT_EQ(SavedBehaviour(s).carrierSlot().index, -1);
}

TEST_F(ShipRequestsTest, AWrongSpecialRequestWordIsShownOnceThenLogged) {
    S* mother = ship(0, Ship::MOTHERSHIP);
    Ship* m = shipOf(mother);
    m->numDockingTags = 1;
    m->dockingTags[0].kind = DockingTag::DOCKING;
    m->dockingTags[0].hasDockingRequest = true;
    // No known word, as a data file might contain. The request then never succeeds, and the ship
    // asks again and again, so the error has to be kept from showing each time.
    std::strcpy(m->dockingTags[0].dockingRequest, "wobble");
    S* s = ship();
    s = SavedBehaviour(s).bindSlot(false, h(mother), 0).loadInto(s->getOwner());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(SavedBehaviour(s).slot().bound());
        EXPECT_FALSE(s->specialRequest(0));
    }
    // Five failed requests, one box. Each try left the slot bound, so the later calls really did
    // reach the wrong word again.
    EXPECT_EQ(boxes, "Error!: Wrong special request type: \"wobble\"\n");
    std::strcpy(m->dockingTags[0].dockingRequest, "OpenAndEffect");
    // Bound again so that the ship works with the changed word.
    s = SavedBehaviour(s).bindSlot(false, h(mother), 0).loadInto(s->getOwner());
    s->specialRequest(0);
    // One word can ask for two things, and the result holds both bits.
    EXPECT_EQ(SavedBehaviour(s).slot().requestKind, S::REQ_OPEN | S::REQ_SPAWN_EFFECT)
        << "words without regard to case";
    EXPECT_EQ(SavedBehaviour(mother).garageVisitorCount(0), 0) << "an effect request is no visitor of a kind";
    m->dockingTags[0].hasDockingRequest = false;
    s = SavedBehaviour(s).bindSlot(false, h(mother), 0).loadInto(s->getOwner());
    EXPECT_TRUE(s->specialRequest(0)) << "nothing to ask";
}

TEST_F(ShipRequestsTest, TheStoreIsTheNearestHarvestingLaboratoryElseTheLastMothership) {
    Player& p = match->players[0];
    S* s = ship();
    EXPECT_FALSE(s->findStoreTarget()) << "no store at all";
    S* mother = ship(0, Ship::MOTHERSHIP);
    S* lab = ship(0, Ship::LABORATORY);
    S* docked = ship(0, Ship::LABORATORY);
    // Neither laboratory will do at first: this one has the upgrade but is docked, the other is in
    // space without it. So the mothership is chosen, although it is no laboratory.
    shipOf(docked)->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    shipOf(docked)->docking.state = 1;
    // Stores are sought in the player's list of ships, which the spawned ships are not on by
    // themselves. That is why the first search found nothing.
    for (S* x : {mother, lab, docked})
        p.shipsList.add(h(x));
    ASSERT_TRUE(s->findStoreTarget());
    EXPECT_EQ(SavedBehaviour(s).target(), h(mother)) << "no laboratory harvests yet, none in space does";
    shipOf(lab)->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    s = SavedBehaviour(s).setEntryCode(SavedBehaviour::QUEUED, 20).loadInto(s->getOwner());
    // Going to store is a docking with a different question: it looks for a docking slot but asks
    // for permission to harvest. The mothership gives way to the laboratory as soon as that can
    // harvest.
    ASSERT_TRUE(s->goStore());
    EXPECT_EQ(SavedBehaviour(s).target(), h(lab));
    EXPECT_TRUE(SavedBehaviour(s).storing());
    EXPECT_TRUE(s->action(S::DOCKING).active);
    EXPECT_EQ(SavedBehaviour(s).slotKind(), int(DockingTag::DOCKING));
    EXPECT_EQ(SavedBehaviour(s).requestType(), int(S::MSG_REQUEST_HARVESTING_PERMISSION));
}

// ---- the saved block ----

TEST_F(ShipRequestsTest, TheDockingLinesReadBackAndSlotsAreBoundAgain) {
    // A state from the middle of docking is written, read into a second ship and written again. In
    // between the carrier loses a slot, so a saved index that was good may no longer be.
    S* mother = ship(0, Ship::MOTHERSHIP);
    Ship* m = shipOf(mother);
    m->numDockingTags = 2;
    m->dockingTags[0].kind = DockingTag::DOCKING;
    m->dockingTags[1].kind = DockingTag::WAYPOINT;
    S* s = ship();
    Ship* sh = shipOf(s);
    // The docking's state as a match in the middle of docking saved it.
    s = SavedBehaviour(s)
            .bindSlot(false, h(mother), 1)
            .bindSlot(true, h(mother), 0)
            .set("slots", 7 + 4, S::REQ_CLOSE)
            .pendingRequest(S::MSG_REQUEST_HARVESTING_PERMISSION, h(mother), true, false)
            .set("requests", 20, 2)
            .set("docking", 0, 4)
            .set("docking", 7, 3)
            .setReal("docking", 29 + 2, 12.5f)
            .add("visitor", {h(mother).getIndex(), h(mother).getId(), S::REQ_OPEN, 1, 1})
            .set("requests", 23, 1)
            .loadInto(s->getOwner());
    // Both must be bound before saving. Otherwise the -1 expected after loading would prove
    // nothing.
    ASSERT_TRUE(SavedBehaviour(s).slot().bound());
    ASSERT_TRUE(SavedBehaviour(s).carrierSlot().bound());
    sh->disableCount = 2;
    sh->docking.dockedTo = h(mother);
    sh->docking.attachedShips.add(h(mother));
    char path[] = "/tmp/vx_docking_XXXXXX";
    // mkstemp creates the file under a unique name and leaves it open. The descriptor is closed at
    // once, because File opens the file again by its path.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    auto saveTo = [&](S* x) {
        File out(path, File::WRITE, File::TEXT);
        EXPECT_TRUE(x->save(&out));
        // save writes the lines of the block without its end, so the closing brace is added here
        // for the reader to stop at.
        out.putLine("\t}");
    };
    auto lines = [&]() {
        std::string text;
        File in(path, File::READ, File::TEXT);
        while (const char* l = in.getLine())
            text += std::string(l) + "\n";
        return text;
    };
    saveTo(s);
    const std::string first = lines();
    // The carrier loses its second slot before the ship is read back.
    m->numDockingTags = 1;
    File in(path, File::READ, File::TEXT);
    Entity* twin = testWorld.spawn("ship", 0);
    Ship::of(twin)->maxHitPoints = Ship::of(twin)->hitPoints = 300.0f;
    AIScriptParams p;
    p.entity = twin;
    p.stateFile = &in;
    S* loaded = static_cast<S*>(static_cast<AIScript*>(S::create(&p)));
    ASSERT_NE(loaded, nullptr);
    loaded->start();
    // Slot 0 still exists and is bound again with its partner and request kind. Slot 1 is past the
    // end by now and has to become -1, while the rest of the docking state is kept.
    EXPECT_EQ(SavedBehaviour(loaded).carrierSlot().index, 0);
    EXPECT_EQ(SavedBehaviour(loaded).carrierSlot().partner, h(mother));
    EXPECT_EQ(SavedBehaviour(loaded).carrierSlot().requestKind, int(S::REQ_CLOSE));
    EXPECT_EQ(SavedBehaviour(loaded).slot().index, -1) << "the slot the carrier no longer has";
    EXPECT_EQ(SavedBehaviour(loaded).pendingRequest().type, int(S::MSG_REQUEST_HARVESTING_PERMISSION));
    EXPECT_TRUE(SavedBehaviour(loaded).pendingRequest().sent);
    EXPECT_EQ(SavedBehaviour(loaded).harvesterCount(), 2);
    EXPECT_EQ(SavedBehaviour(loaded).dockPhase(), 4);
    EXPECT_EQ(SavedBehaviour(loaded).jumpPhase(), 3);
    EXPECT_FLOAT_EQ(SavedBehaviour(loaded).exitPoint(2), 12.5f);
    // Checked before the first visitor is read, which would not exist in an empty list.
    ASSERT_EQ(SavedBehaviour(loaded).visitors(), 1u);
    EXPECT_EQ(SavedBehaviour(loaded).visitor(0).kind, int(S::REQ_OPEN));
    EXPECT_EQ(Ship::of(twin)->disableCount, 2);
    EXPECT_EQ(Ship::of(twin)->docking.dockedTo, h(mother));
    EXPECT_TRUE(Ship::of(twin)->docking.attachedShips.contains(h(mother)));
    m->numDockingTags = 2;
    // The slot it had, bound again, writes what the first block wrote.
    SavedBehaviour rebound(loaded);
    // The lost binding and the last request kind are put back by hand, as the lines could not
    // agree without them.
    rebound.bindSlot(false, h(mother), 1).set("slots", 5, SavedBehaviour(s).slot().lastRequestKind);
    // The block already holds everything that was read from the script, so the script can be
    // deleted before a new one is loaded into the same ship.
    delete loaded;
    loaded = rebound.loadInto(twin);
    ASSERT_NE(loaded, nullptr);
    saveTo(loaded);
    // The lines of these requests; the handles line names the ship itself.
    const std::string again = lines();
    // Compared from the slots line on, because the part before it names the ship, and the two
    // ships differ. If the line were missing, substr would throw instead of letting two empty
    // texts pass as equal.
    EXPECT_EQ(again.substr(again.find("\t\tslots")), first.substr(first.find("\t\tslots")))
        << "what reads writes the same lines";
    std::remove(path);
}

} // namespace
