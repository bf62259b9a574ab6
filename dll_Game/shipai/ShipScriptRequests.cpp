// The requests between ship scripts: permissions to dock and to take blood,
// the invasion steps, the garage's visitors, tags to aim at, reconstruction,
// stun and berserk. Each is answered at once on the simulation thread.
#include "shipai/ShipScript.h"

#include "foundation/FormattedLine.h"
#include "framework/Framework.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "core/ShipLooks.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstring>

namespace {

enum { EVENT_SHIP_CAPTURED = 1, EVENT_SHIP_DOCKED = 3 };
enum { INVADE_ORDER = 26, GO_TO_GARAGE_ORDER = 30 };
enum { TAKE_DAMAGE_MESSAGE = 6 };

// Gives null for a dummy handle and when no world is current, so the callers test the entity they
// get back and not the handle they started from.
Entity* resolve(Handle h) {
    World* w = World::current();
    return w && !h.isDummy() ? w->getEntity(h) : nullptr;
}

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// The record is a fixed eight words, zeroed, and the list is copied without a bounds test, so an
// event may pass at most eight values. The capture event passes five and leaves words 5 to 7 at
// zero.
void raise(int event, std::initializer_list<int32_t> words) {
    Messenger* m = messenger();
    if (!m || !m->hasListeners(event))
        return;
    int32_t record[8] = {};
    int n = 0;
    for (int32_t w : words)
        record[n++] = w;
    m->generateEvent(event, record, false);
}

Player* playerOf(int party) {
    GameState* g = GameState::current();
    return g ? g->GetPlayer(party) : nullptr;
}

// Distance with the height difference counting five times.
float weightedDistance2(const float* a, const float* b) {
    // The factor is applied before squaring, so a height difference weighs 25 times in the sum: 3
    // along x and 2 up gives 9 + 100 = 109. The result stays squared, which is enough for
    // comparing.
    const float dx = a[0] - b[0], dy = 5.0f * (a[1] - b[1]), dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The cases that end an invasion or rebuild the ship set the invadable flag from this and not to a
// plain true, so that a mothership does not become invadable by passing through them.
bool definitionInvadable(const Ship& s) {
    return s.category != Ship::MOTHERSHIP;
}

// Stops at zero, because the counters are tested with == 0 and != 0: a release without a matching
// grant must not leave a negative count that reads as still occupied.
void dropOne(int32_t& counter) {
    if (counter > 0)
        --counter;
}

} // namespace

// A ship may repeat a request before it acts on the answer; the test keeps it a single member of
// the group.
void ShipScript::addOnce(Group& g, const Handle& h) {
    if (!g.contains(h))
        g.add(h);
}

// ---- the tag choice ----

int ShipScript::findFreeSlot(int kind) const {
    if (!ship)
        return -1;
    // Keeps the last slot of the right kind that is taken or inactive as a fallback. With slots 0
    // and 2 of the kind both occupied the answer is 2, and it is -1 only when no slot has this
    // kind. A returned index therefore names a slot of the kind, not necessarily a free one.
    int last = -1;
    for (int i = 0; i < ship->numDockingTags; ++i) {
        const DockingTag& d = ship->dockingTags[i];
        if (d.kind != kind)
            continue;
        if (d.active && d.occupant.isDummy())
            return i;
        last = i;
    }
    return last;
}

namespace {

// The index of the nearest tag that usable() admits, by the distance with
// the height counted five times, among those nearer than 1,000,000 (the
// squared measure); ties go to the lower index.
template <class Usable> int nearestTag(Entity* asker, int count, Usable usable) {
    float at[3] = {};
    asker->getPosition(at, 1);
    int best = -1;
    // The limit is a square: a tag 1000 away on the level, or 200 straight above, already measures
    // 1,000,000 and is left out. When nothing is nearer, best stays at -1.
    float bestDistance = 1000000.0f;
    for (int i = 0; i < count; ++i) {
        Tag* tag = usable(i);
        float p[3] = {};
        if (!tag || !tag->transform(p, nullptr, 1))
            continue;
        const float d = weightedDistance2(p, at);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

int ShipScript::nearestFreeTag(const Handle& requester, bool any) const {
    Entity* asker = resolve(requester);
    if (!asker)
        return -1;
    return nearestTag(asker, entity->getTagLinkCount(), [&](int i) -> Tag* {
        TagLink* t = entity->getTagLink(i);
        // The enabled flag and tag set 0 are demanded in every case; the any argument below waives
        // only the occupancy test.
        if (!t || !t->enabled || t->tagSet != 0)
            return nullptr;
        // A tag the requester already holds counts as free to it, so asking again can return the
        // same tag instead of pushing the ship on to another one.
        return any || t->handle.isDummy() || t->handle == requester ? t->tag : nullptr;
    });
}

int ShipScript::nearestHitTag(const Handle& requester) const {
    Entity* asker = resolve(requester);
    if (!asker)
        return -1;
    const int best = nearestTag(asker, entity->getCollisionTagCount(), [&](int i) -> Tag* {
        CollisionTag* t = entity->getCollisionTag(i);
        return t && t->enabled ? t->tag : nullptr;
    });
    // With no enabled collision tag in range the choice falls back to the tag links, including
    // those held by others, since any is true.
    return best >= 0 ? best : nearestFreeTag(requester, true);
}

// ---- the requests ----

bool ShipScript::handleRequest(AIRequest* request, AIReply* reply) {
    // The reply is optional. The local one takes its place, so that the cases can write their
    // results without testing for null each time.
    AIReply local;
    AIReply& r = reply ? *reply : local;
    r.responder = entity->getHandle();
    Ship* s = Ship::of(entity);
    // A ship that is not started, or is still being created or growing, answers nothing: the
    // status is -1 and the call returns false. In the cases below true means that the message was
    // dealt with, even when the status is a refusal.
    if (!request || !started || !s || s->lifeState == Ship::BEING_CREATED || s->lifeState == Ship::GROWING) {
        r.status = -1;
        return false;
    }
    // Refreshed before the cases run, because findFreeSlot reads the docking slots through this
    // member.
    ship = s;
    const Handle asker = request->sender;
    const bool dead = s->isDead;
    const int cat = s->category;
    const bool labHarvest = cat == Ship::LABORATORY && (s->upgradeFlags & Ship::UPGRADE_LAB_HARVEST);
    const bool labAny = cat == Ship::LABORATORY && s->upgradeFlags > 0;
    // Takes this ship out of the attached group of its current target. It is used where the ship
    // loses control of itself, so that the target does not go on holding a place for it.
    auto leaveTargetsAttached = [&]() {
        if (Ship* t = Ship::of(resolve(combat.target.handle)))
            t->docking.attachedShips.remove(entity->getHandle(), true);
    };
    switch (request->code) {
    case MSG_REQUEST_HARVESTING_PERMISSION:
        // Cleared first, so that a reply to wait or go away carries no tag index.
        r.result1 = r.result2 = -1;
        if (dead) {
            // A dead ship serves one harvester at a time and hands out an entity tag link instead
            // of a docking slot. In this request and the docking one, result2 tells which table
            // result1 counts in: 1 for tag links, 0 for docking slots.
            if (dock.harvesterCount != 0) {
                r.status = MSG_HOLD_ON;
            } else {
                r.status = MSG_HARVESTING_PERMISSION_GRANTED;
                r.result1 = nearestFreeTag(asker, false);
                r.result2 = 1;
            }
        } else if (s->disableCount > 0) {
            r.status = MSG_HOLD_ON;
        } else if (cat == Ship::RESERVOIR && s->blood <= 0.0f) {
            r.status = MSG_PISS_OFF;
        } else if (cat == Ship::RESERVOIR && dock.harvesterCount != 0) {
            r.status = MSG_HOLD_ON;
        } else {
            r.status = MSG_HARVESTING_PERMISSION_GRANTED;
            r.result1 = s->hasHarvestingPlaces ? findFreeSlot(DockingTag::HARVESTING)
                        : s->hasDockingPlaces  ? findFreeSlot(DockingTag::DOCKING)
                                               : -1;
            r.result2 = 0;
            if (cat == Ship::MOTHERSHIP || labHarvest)
                addOnce(s->docking.attachedShips, asker);
        }
        if (r.status == MSG_HARVESTING_PERMISSION_GRANTED) {
            // The asker is remembered because MSG_DETACH_HARVESTER is accepted only from the
            // handle stored here. That message lowers the count again, and until then a dead ship
            // or a reservoir tells others to hold on.
            dock.harvester = asker;
            ++dock.harvesterCount;
        }
        return true;
    case MSG_REQUEST_DOCKING_PERMISSION:
        if (dead) {
            r.status = MSG_DOCKING_PERMISSION_GRANTED;
            r.result1 = nearestFreeTag(asker, false);
            r.result2 = 1;
        } else if (s->disableCount > 0) {
            r.status = MSG_HOLD_ON;
        } else if (cat == Ship::MOTHERSHIP || cat == Ship::STATION ||
                   (cat == Ship::LABORATORY && (s->upgradeFlags & 3))) {
            r.status = MSG_DOCKING_PERMISSION_GRANTED;
            r.result1 = findFreeSlot(DockingTag::DOCKING);
            r.result2 = 0;
            addOnce(s->docking.attachedShips, asker);
        }
        return true;
    case MSG_REQUEST_LAUNCHING_PERMISSION: {
        Ship* a = Ship::of(resolve(asker));
        if (s->disableCount > 0) {
            // While the ship is disabled, only a vessel inside a mothership or an upgraded
            // laboratory has to wait. Others are granted their launch at once and become attached.
            if (a && a->docking.inside && (cat == Ship::MOTHERSHIP || labAny)) {
                r.status = MSG_HOLD_ON;
            } else {
                r.status = MSG_LAUNCHING_PERMISSION_GRANTED;
                addOnce(s->docking.attachedShips, asker);
            }
        } else {
            r.status = MSG_LAUNCHING_PERMISSION_GRANTED;
            if (!dead && (cat == Ship::MOTHERSHIP || cat == Ship::STATION || labAny))
                addOnce(s->docking.attachedShips, asker);
        }
        return true;
    }
    case MSG_DOCKED:
        if (cat == Ship::STATION || cat == Ship::MOTHERSHIP || cat == Ship::LABORATORY) {
            // Docking moves the asker from the attached group to the docked one. Launch permission
            // may attach it again while it is still docked, which is why MSG_UNDOCKED clears both
            // groups.
            addOnce(s->docking.dockedShips, asker);
            s->docking.attachedShips.remove(asker, true);
            const Handle self = entity->getHandle();
            raise(EVENT_SHIP_DOCKED, {self.getIndex(), self.getId(), asker.getIndex(), asker.getId()});
        }
        return true;
    case MSG_UNDOCKED:
        s->docking.dockedShips.remove(asker, true);
        s->docking.attachedShips.remove(asker, true);
        return true;
    case MSG_DETACH_HARVESTER:
        if (!dock.harvester.isDummy() && asker == dock.harvester) {
            dock.harvester.setDummy();
            dropOne(dock.harvesterCount);
            s->docking.attachedShips.remove(asker, true);
        }
        return true;
    case MSG_PISS_OFF:
        return false;
    case MSG_MARK_FOR_INVASION:
        if (dead)
            return true;
        // The owner is warned only when the list of invaders is still empty, so this test has to
        // come before the asker is added. A second invader joins without another announcement.
        if (s->invasion.invaders.getSize() == 0) {
            if (GameState* g = GameState::current()) {
                InsertedText name[2] = {{'s', s->displayName}, {0, nullptr}};
                g->announce(gGlobalMessages[cat == Ship::STATION ? GM_INVASION_THREAT_FOR_STATION
                                                                 : GM_INVASION_THREAT_FOR_SHIP],
                            name, entity->getPlayer());
            }
        }
        addOnce(s->invasion.invaders, asker);
        return true;
    case MSG_PARALIZE: {
        Entity* a = resolve(asker);
        // A ship already being invaded refuses, so there is one dock.invader at a time, the one
        // whose release MSG_YOU_CAN_GO_THIS_TIME accepts.
        if (dead || !a || s->invasion.beingInvaded) {
            r.status = MSG_NO_SIR_YOU_CAN_NOT;
            return true;
        }
        dock.invader = asker;
        r.status = MSG_OK_I_SURRENDER;
        r.result1 = nearestFreeTag(asker, false);
        r.result2 = 1;
        s->invasion.beingInvaded = true;
        s->invasion.invadable = false;
        releaseWeapons();
        stopActions(0);
        // disableCount counts overlapping holds, and only the first one suspends the subsystems. A
        // stunned ship (1) that is then seized (2) drops to 1 on capture and stays suspended until
        // the stun ends as well.
        if (++s->disableCount == 1) {
            suspendSubsystems(0xFFFF);
            leaveTargetsAttached();
        }
        // The counter starts again only when another party takes over. Letting the ship go keeps
        // both invaderOwner and the counter, so the same party carries on from where it stopped.
        if (a->getPlayer() != dock.invaderOwner) {
            s->invasion.counter = 0;
            dock.invaderOwner = a->getPlayer();
        }
        return true;
    }
    case MSG_WE_OWN_YOU_SOLDIER: {
        if (dead)
            return true;
        const int newOwner = request->words[0];
        // Read before setPlayer below, since the loser's statistics, the event and previousOwner
        // all need the party that held the ship until now.
        const int oldOwner = entity->getPlayer();
        Player* winner = playerOf(newOwner);
        if (winner)
            winner->IncStatField(Player::MSTAT_FIELDS(3), 1);
        if (Player* loser = playerOf(oldOwner))
            loser->IncStatField(Player::MSTAT_DEATHS, 1);
        const Handle self = entity->getHandle();
        raise(EVENT_SHIP_CAPTURED,
              {self.getIndex(), self.getId(), asker.getIndex(), asker.getId(), oldOwner});
        s->setBayGraphicsState(ShipLooks::INVADE, ShipLooks::CLOSED, 0.0f);
        s->setBayGraphicsState(ShipLooks::HARVEST, ShipLooks::CLOSED, 0.0f);
        dropOne(s->disableCount);
        s->invasion.beingInvaded = false;
        s->invasion.invadable = definitionInvadable(*s);
        s->invasion.invaders.remove(asker, true);
        dock.invader.setDummy();
        s->previousOwner = oldOwner;
        s->cancelGeneTransfers();
        entity->setPlayer(newOwner);
        s->invasion.counter = 0;
        if (winner) {
            winner->addBlueprints(s->genes);
            if (s->inventory) {
                winner->addBlueprints(s->inventory);
                winner->genePool->transferGenesFrom(s->inventory, -1);
            }
        }
        finishOrder(INTERRUPTED, true);
        // Code -1 marks an entry as holding no order, the same value that MSG_RELOCATE looks for.
        // The captured ship thus does not go on with an order of its former owner.
        orders.current->code = -1;
        // The ship needs a flight model before executeOrder can run below, and the cached pointer
        // is read again because setFlightModel has just changed what the entity holds.
        if (!flightModel) {
            s->setFlightModel(0);
            flightModel = entity->getPhysicsScript();
        }
        if (s->disableCount == 0) {
            activateSubsystems();
            orders.mode = 0;
            executeOrder(1);
        }
        return true;
    }
    case MSG_YOU_CAN_GO_THIS_TIME:
        if (dead)
            return true;
        // Only the ship that did the seizing can lift the hold. A message from another invader
        // merely takes that one off the list, which happens below in either case.
        if (s->invasion.beingInvaded && asker == dock.invader) {
            dropOne(s->disableCount);
            if (s->disableCount == 0) {
                activateSubsystems();
                executeOrder(1);
            }
            resumeStance();
            s->invasion.beingInvaded = false;
            s->invasion.invadable = definitionInvadable(*s);
            dock.invader.setDummy();
        }
        s->invasion.invaders.remove(asker, true);
        return true;
    case MSG_SPECIAL_REQUEST: {
        // Stays at -1 while the garage is not yet in the wanted state, so a visitor gets its grant
        // only from a request that finds the doors already there.
        r.status = -1;
        GarageVisitor v;
        std::memcpy(&v, request->words, sizeof v);
        if (!v.inUse) {
            r.status = MSG_SPECIAL_REQUEST_GRANTED;
            return true;
        }
        // A visitor that asks repeatedly is entered and counted once; without this test the counts
        // would grow with each request and no longer match the list.
        bool known = false;
        for (const GarageVisitor& g : dock.garageVisitors)
            known |= g.sameAs(v);
        if (!known) {
            dock.garageVisitors.push_back(v);
            if (v.kind == REQ_OPEN)
                ++dock.garageVisitorCounts[0];
            else if (v.kind == REQ_CLOSE)
                ++dock.garageVisitorCounts[1];
        }
        const int state = s->getGarageState(ShipLooks::OPEN);
        auto operate = [&](bool closing) {
            s->playGarageAnimation(ShipLooks::OPEN, closing);
            if (World* w = World::current())
                (void)w;
            entity->playSound(soundPrototype(SOUND_MOTHERSHIP_OPEN));
        };
        if (v.kind & REQ_OPEN) {
            if (state == ShipLooks::OPENED)
                r.status = MSG_SPECIAL_REQUEST_GRANTED;
            else if (state == ShipLooks::CLOSED)
                operate(false);
        } else if (v.kind & REQ_CLOSE) {
            if (state == ShipLooks::CLOSED)
                r.status = MSG_SPECIAL_REQUEST_GRANTED;
            else if (state == ShipLooks::OPENED ||
                     (dock.garageVisitorCounts[0] == 0 && state != ShipLooks::CLOSING))
                operate(true);
        } else {
            r.status = MSG_SPECIAL_REQUEST_GRANTED;
        }
        return true;
    }
    case MSG_SPECIAL_REQUEST_GRANTED:
        return true;
    case MSG_DISCARD_SPECIAL_REQUEST:
    case MSG_LOCATION_REACHED: {
        GarageVisitor v;
        std::memcpy(&v, request->words, sizeof v);
        for (std::size_t i = 0; i < dock.garageVisitors.size(); ++i) {
            if (!dock.garageVisitors[i].sameAs(v))
                continue;
            // Discarding only flags the visitor as entered and leaves it in the list and in the
            // count. Reaching the location removes both; the kind is copied out first because the
            // erase destroys the entry.
            if (request->code == MSG_DISCARD_SPECIAL_REQUEST) {
                dock.garageVisitors[i].entered = 1;
            } else {
                const int kind = dock.garageVisitors[i].kind;
                dock.garageVisitors.erase(dock.garageVisitors.begin() + std::ptrdiff_t(i));
                if (kind == REQ_OPEN)
                    dropOne(dock.garageVisitorCounts[0]);
                else if (kind == REQ_CLOSE)
                    dropOne(dock.garageVisitorCounts[1]);
            }
            break;
        }
        return true;
    }
    case MSG_GIVE_ME_TAG: {
        const int what = request->words[0];
        // The flag works as result2 does for harvesting and docking: it turns 0 when the index
        // comes from the ship's docking slots and stays 1 for tags of the entity.
        int index = -1, flag = 1;
        if (what == DockingTag::HARVESTING && (s->hasHarvestingPlaces || s->hasDockingPlaces)) {
            index = findFreeSlot(s->hasHarvestingPlaces ? DockingTag::HARVESTING : DockingTag::DOCKING);
            flag = 0;
        } else if (what == DockingTag::DOCKING) {
            index = findFreeSlot(DockingTag::DOCKING);
            flag = 0;
        } else if (what == 13) {
            index = nearestHitTag(asker);
        } else if (what == 14) {
            index = nearestFreeTag(asker, true);
        } else {
            index = nearestFreeTag(asker, false);
        }
        r.status = MSG_HERE_IS_YOUR_TAG;
        r.result1 = index;
        r.result2 = flag;
        return true;
    }
    case MSG_RESURECT_SELF: {
        Entity* a = resolve(asker);
        if (!a)
            return true;
        const int payer = a->getPlayer();
        Player* p = playerOf(payer);
        GameState* g = GameState::current();
        // The message goes to the paying party, but the sound is played only when that party is
        // the active player.
        auto refuse = [&](int message, bool sound) {
            if (g)
                g->announce(gGlobalMessages[message], nullptr, payer);
            if (sound && g && p && p == g->GetActivePlayer())
                entity->playSound(soundPrototype(SOUND_INVALID));
        };
        if (!dead) {
            refuse(GM_CANNOT_RECONSTRUCT_LIVING_SHIP, false);
            return true;
        }
        if (cat == Ship::STATION || cat == Ship::MOTHERSHIP) {
            refuse(GM_CANNOT_RECONSTRUCT_STATION, false);
            return true;
        }
        if (!p)
            return true;
        // The price is the missing hit points, paid in blood: a maximum of 500 with 0 left costs
        // 500. Nothing is taken until the maintenance test below has passed too, and a total
        // exactly at the limit still passes.
        const float price = s->maxHitPoints - s->hitPoints;
        if (p->bloodAmount < price) {
            refuse(GM_CANNOT_RECONSTRUCT_LACK_RESOURCES, true);
            return true;
        }
        if (p->maintenance + s->maintenance > p->maintenanceLimit) {
            refuse(GM_CANNOT_RECONSTRUCT_LACK_MAINTENANCE, true);
            return true;
        }
        p->bloodAmount -= price;
        entity->setPlayer(payer);
        const int now = SimClock::tickCount();
        // Damage messages of this very tick may still be in the entity's list. Their first
        // parameter is set to zero so that blows meant for the dead ship do not count against the
        // one restored below.
        for (Message* m = entity->getMessages(); m; m = m->next)
            if (m->type == TAKE_DAMAGE_MESSAGE && m->tickNo == now) {
                m->parameters[0].setInt(0);
                m->tag = 1;
            }
        s->isDead = false;
        s->hitPoints = s->maxHitPoints;
        s->blood = 0.0f;
        stopActions(1);
        Attribute::removeModifiers(entity, s->modifierStates);
        s->disableCount = 0;
        s->stopTagEffects(-1);
        activateSubsystems();
        // readState sets this flag for a ship that comes from a save. Clearing it makes start()
        // treat the reconstructed ship as a new one.
        restored = false;
        start();
        s->morphEnabled = true;
        s->mayClone = true;
        orders.mode = 0;
        s->invasion.invadable = definitionInvadable(*s);
        executeOrder(1);
        return true;
    }
    case MSG_STUN:
        if (dead)
            return true;
        s->transferAllowed = false;
        releaseWeapons();
        if (s->disableCount == 0) {
            suspendSubsystems(0xFFFF);
            leaveTargetsAttached();
        }
        ++s->disableCount;
        return true;
    case MSG_REGAIN_CONTROL_OF_SELF:
        if (dead || s->disableCount == 0)
            return true;
        // Control returns only with the last hold. A ship stunned twice needs two of these
        // messages before its subsystems run again.
        if (--s->disableCount > 0)
            return true;
        s->transferAllowed = true;
        activateSubsystems();
        s->playGarageAnimation(ShipLooks::HARVEST, false);
        s->playGarageAnimation(ShipLooks::INVADE, false);
        // The target may have become invalid while the ship was disabled. It is then dropped and
        // the order ended, instead of being resumed against it; a ship on its way to the garage is
        // exempt from the check.
        if (orders.current->code != GO_TO_GARAGE_ORDER && hasValidTarget() && !validateTarget()) {
            setTarget(Handle::dummy());
            finishOrder(SUCCESS, true);
            return true;
        }
        executeOrder(1);
        return true;
    case MSG_BERSERK:
        if (actions[BERSERK].active)
            return true;
        finishOrder(INTERRUPTED, true);
        releaseWeapons();
        // The other actions are stopped before BERSERK is switched on, so that this call does not
        // end it. Mode 1, set below, also makes MSG_RELOCATE leave the ship alone.
        stopActions(0);
        switchOn(BERSERK, true);
        orders.mode = 1;
        leaveTargetsAttached();
        return true;
    case MSG_STOP_BERSERK:
        if (!actions[BERSERK].active)
            return true;
        // The sticky flag has to go before stopActions(0) runs, so that BERSERK ends along with
        // the other actions.
        actions[BERSERK].sticky = false;
        finishOrder(INTERRUPTED, true);
        orders.mode = 0;
        stopActions(0);
        finishOrder(SUCCESS, true);
        releaseWeapons();
        return true;
    case MSG_STOP_INVASION:
        if (orders.current->code == INVADE_ORDER && !dock.invadeTarget.isDummy() &&
            asker == dock.invadeTarget) {
            finishOrder(SUCCESS, true);
            executeOrder(1);
        }
        return true;
    case MSG_RELOCATE: {
        if (dead || orders.mode == 1)
            return true;
        // finishOrder can clear the entry and move orders.current on, so the order, its place and
        // whether it led the queue are all noted beforehand. The order is then put back and
        // started afresh; a held or spare one is only put back.
        const OrderEntry copy = *orders.current;
        OrderEntry* const from = orders.current;
        const bool wasFront = from == orders.queue.front();
        finishOrder(INTERRUPTED, false);
        if (from == &orders.instant) {
            orders.instant = copy;
            executeOrder(2);
        } else if (from == &orders.held) {
            orders.held = copy;
        } else if (from == &orders.spare) {
            // The queue's front takes the order back only if finishOrder left it empty; a
            // following order that has moved up is not overwritten.
            orders.spare = copy;
        } else if (wasFront && front().code == -1) {
            front() = copy;
            executeOrder(1);
        }
        return true;
    }
    default:
        return false;
    }
}
