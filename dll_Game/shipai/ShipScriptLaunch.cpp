// Leaving a carrier (launch and launching), the passage through a jump gate
// (jumpToGate, dockedInsideJumpGate, jumpFromGate) and a carrier holding
// still for its guests (flightControl).
#include "shipai/ShipScript.h"

#include "drivers/ISystem.h"
#include "entities/JumpGate.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "graphics/body/Body.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "shipai/FlightModels.h"
#include "core/AIRequest.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "core/MatchHooks.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/math/Transcendental.h"

#include <cmath>
#include <cstdio>

using MMath::MVector3;

namespace {

// Order codes that jumpToGate compares with the current order. Under either of them the combat
// target has to be the gate itself, or the jump is ended.
enum { MOVE_TO_ENTITY_ORDER = 3, MOVE_TO_ENTITY_EXCLUSIVE_ORDER = 4 };

// Gives null when there is no world or the handle is a dummy, so callers test the result before
// using it.
Entity* resolve(Handle h) {
    World* w = World::current();
    return w && !h.isDummy() ? w->getEntity(h) : nullptr;
}

float gap3(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The ship placed at a pose with no motion, on every tick record.
void placeAt(Entity* e, const float* at, const Quaternion& turn) {
    TickPhysicsObject* body = e->getBody() ? e->getBody()->getPhysicsObject(0) : nullptr;
    const float still[3] = {0.0f, 0.0f, 0.0f};
    // Without a physics object the loop test fails at once and nothing is written.
    for (int r = 0; body && r < 3; ++r)
        body->getRecord(r)->set(at, still, &turn, still);
}

// Falls back to a default Quaternion when the entity has no orientation to give.
Quaternion orientationOf(Entity* e) {
    const Quaternion* q = e->getOrientation(TickPhysicsObject::NEXT);
    return q ? *q : Quaternion();
}

} // namespace

// ---- launch ----

void ShipScript::launch(int id) {
    // The order runs in two parts. The first run hands the work to LAUNCHING; a later run waits
    // for docking state 3, which launching leaves behind when it is finished, given up or stopped,
    // and then ends the order.
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        orders.pendingAction = LAUNCH;
        dock.noExitFlight = false;
        switchOn(LAUNCHING, true);
        return;
    }
    if (ship && ship->docking.state == 3) {
        // Moving on from 3 to 5 keeps a further run from ending the order a second time.
        ship->docking.state = 5;
        dock.noExitFlight = false;
        endOrder(SUCCESS);
    }
}

void ShipScript::giveUpLaunch(Entity* carrier) {
    // State 3 is the sign launch waits for, so a launch that was given up also ends its order
    // instead of waiting. The ship pointer must be set here; launching has tested it before it
    // calls.
    ship->docking.state = 3;
    if (carrier)
        sendSlotNotice(false);
    // The slots are released after the notice has gone out, in the same order as when launching is
    // stopped.
    releaseSlot(dock.slot);
    releaseSlot(dock.carrierSlot);
    switchOff(LAUNCHING, true);
    if (ship->flightModel != 0) {
        ship->setFlightModel(0);
        // The cached pointer is read again because the ship has just changed its flight model;
        // steering through the earlier one would miss the change.
        flightModel = entity->getPhysicsScript();
    }
}

void ShipScript::launching(int id) {
    // launchPhase runs from 2 (ask for permission and wait) to 0 (move to the slot's tag and be
    // let go) and then to 1 (fly to the exit point). An unoccupied slot skips phase 0. Most waits
    // are a plain return, and the same phase is tried again on the next run.
    Action& a = actions[id];
    const Handle self = entity->getHandle();
    if (a.stopping) {
        dock.launchHandedOver = false;
        entity->setCollidable(true);
        entity->setDrawable(true);
        sendSlotNotice(false);
        if (ship) {
            ship->docking.state = 3;
            ship->docking.inside = false;
            // A dockedIn below zero means docked nowhere. The request is addressed with the index
            // before it is reset to -1, so the carrier hears of it once.
            if (ship->docking.dockedIn >= 0) {
                AIRequest request(self, MSG_UNDOCKED);
                sendRequestTo(request, Handle(-1, ship->docking.dockedIn));
                ship->docking.dockedIn = -1;
            }
        }
        releaseSlot(dock.slot);
        releaseSlot(dock.carrierSlot);
        // Puts back the request that the start of the launch set aside.
        dock.pendingRequest = dock.savedRequest;
        actions[FIRE_AT_WILL].blocked = false;
        return;
    }
    if (!ship)
        return;
    if (a.starting) {
        a.starting = false;
        Action& fire = actions[FIRE_AT_WILL];
        // Weapons are held during the launch only if firing at will is enabled and not suspended.
        // Stopping lifts the block again.
        if (fire.enabled && fire.suspendCount == 0)
            fire.blocked = true;
        dock.savedTarget = combat.target.handle;
        // Saved before the launch request is set below, because stopping restores it from here.
        dock.savedRequest = dock.pendingRequest;
        // The slot has to be copied first: the request on the next line goes to its partner.
        dock.slot = dock.carrierSlot;
        setPendingRequest(MSG_REQUEST_LAUNCHING_PERMISSION, dock.slot.partner);
        dock.launchPhase = 2;
        ship->docking.state = 2;
        flight.dockSteerFlag = true;
        flight.steerStopped = false;
        flight.nearDistance = flight.farDistance = 0.0f;
        if (ship->docking.docked || ship->docking.inside)
            entity->setDrawable(true);
    }
    flight.steerStopped = false;
    // A bound slot names the carrier through its partner; without one the combat target stands in.
    Entity* carrier = resolve(dock.slot.index >= 0 ? dock.slot.partner : combat.target.handle);
    // Puts the ship on the list that the carrier's own flightControl works through. In phase 1 the
    // ship is already on its way out and is no longer added.
    if (Ship* cs = Ship::of(carrier); cs && dock.launchPhase != 1)
        addOnce(cs->docking.attachedShips, self);
    if (!flight.steeringDisabled)
        flight.nearDistance = flight.farDistance = 0.0f;
    // Phases 2 and 0 need both the carrier and a slot. Phase 1 needs neither, since the exit point
    // was stored before it began, so a carrier lost at that moment does not stop the flight out.
    if ((!carrier || dock.slot.index < 0) && dock.launchPhase != 1) {
        giveUpLaunch(carrier);
        return;
    }
    float carrierVelocity[3] = {};
    if (carrier)
        carrier->getVelocity(carrierVelocity, TickPhysicsObject::NEXT);
    float own[3] = {};
    entity->getPosition(own, TickPhysicsObject::NEXT);
    if (dock.launchPhase == 2) {
        // As long as this gives false the ship stays in phase 2 and comes back here on the next
        // run.
        if (!sendPendingRequest())
            return;
        float at[3] = {};
        const bool slotTaken = slotOccupied(dock.slot);
        // An occupied slot means the ship still has to be moved to the tag and let go, in phase 0.
        // Otherwise the exit point is worked out at once and phase 1 follows.
        if (slotTaken) {
            dock.launchPhase = 0;
        } else {
            Tag* tag = slotTag(dock.slot);
            // With no usable tag the exit point is reckoned from the ship's own position.
            if (!tag || !tag->transform(at, nullptr, TickPhysicsObject::NEXT))
                entity->getPosition(at, TickPhysicsObject::NEXT);
            launchExitPoint(at, carrier, dock.exitPoint);
            dock.launchPhase = 1;
        }
        return;
    }
    if (dock.launchPhase == 0) {
        dock.carrierSlot = dock.slot;
        Tag* tag = slotTag(dock.slot);
        float at[3] = {};
        Quaternion turn;
        if (!tag || !tag->transform(at, &turn, TickPhysicsObject::NEXT)) {
            Entity* t = resolve(combat.target.handle);
            const Order* o = Order::getOrder(orders.current->code);
            char handleText[40];
            std::snprintf(handleText, sizeof handleText, "%s", combat.target.handle.toString());
            char text[512];
            std::snprintf(
                text, sizeof text,
                "current tick: %d\nme: %s\tship->target: %s\ncurrent order: %s\tcurrent order tick: "
                "%d\nship->hTarget: %s, ship->target: %s\nTrying to recover!",
                SimClock::tickCount(), entity->getProtoName(), t ? t->getProtoName() : "(null)",
                o ? o->name : "(none)", ship->publishedOrder.tick, handleText, handleText);
            dataError(3, text);
            // Sent before giveUpLaunch, which releases the very slot whose partner is the
            // addressee.
            AIRequest request(self, MSG_UNDOCKED);
            sendRequestTo(request, dock.slot.partner);
            // The recovery: the ship is let go, so it does not retry forever.
            giveUpLaunch(carrier);
            endOrder(SUCCESS);
            return;
        }
        // The slot's axis is its tag's local z axis, turned into the world by the tag's rotation.
        float forward[3] = {0.0f, 0.0f, 1.0f};
        turn.rotateVector(forward);
        const float offset = dock.launchTagOffset ? tagDistance() : 0.0f;
        if (ship->flightModel == 2) {
            if (Speed_Heading* glide = Speed_Heading::of(entity->getPhysicsScript())) {
                const MVector3 point(at), heading(forward);
                // A new glide is begun only when the tag is no longer at the glide's target or no
                // duration is set. Calling glideTo on every run would start the movement over
                // again and again.
                if (gap3(glide->targetPosition.Ptr(), at) > 0.0f || glide->duration <= 0.0f)
                    glide->glideTo(&point, &heading, -1.0f);
            }
            flight.targetDistance = gap3(own, at);
        } else if (ship->flightModel == 1) {
            // Flight model 1 is not steered here; its distance counts as zero, so the ship is
            // taken to be in place.
            flight.targetDistance = 0.0f;
        } else {
            // Any other model steers to a point on the slot's axis, offset units ahead of the tag,
            // and the carrier's velocity is passed along so that a moving carrier can be matched.
            float aim[3] = {};
            for (int i = 0; i < 3; ++i)
                aim[i] = at[i] + forward[i] * offset;
            steerTo(aim, carrierVelocity, nullptr, flight.dockSteerFlag);
            flight.targetDistance = gap3(own, aim);
        }
        // Without launchTagOffset the ship waits until it is less than 2 units from its point.
        // With it, and a tagDistance() of 10, the limit is 12.
        if (flight.targetDistance >= (dock.launchTagOffset ? offset + 2.0f : 2.0f))
            return;
        flight.dockSteerFlag = false;
        if (!specialRequest(1))
            return;
        // A slot that is linked onward is left through leaveSlot, and phase 0 then runs again with
        // whatever dock.slot holds, so a ship may pass several slots before it is let go.
        if (slotLinkedOut(dock.slot)) {
            leaveSlot(1);
            dock.carrierSlot = dock.slot;
            return;
        }
        sendSlotNotice(false);
        AIRequest request(self, MSG_UNDOCKED);
        // The carrier cannot be null here, because phase 0 gives up earlier when it does not
        // resolve.
        sendRequestTo(request, carrier->getHandle());
        launchExitPoint(at, carrier, dock.exitPoint);
        // The occupant is cleared only if it is still this ship, so that another ship's claim to
        // the slot survives.
        if (slotOccupantIs(dock.slot, self))
            clearSlotOccupant(dock.slot);
        releaseSlot(dock.slot);
        releaseSlot(dock.carrierSlot);
        flight.dockSteerFlag = true;
        dock.launchPhase = 1;
        // State 6 covers the stretch between being let go and reaching the exit point, where it
        // becomes 3.
        ship->docking.state = 6;
        return;
    }
    // Out into space, on its own again.
    if (ship->flightModel != 0) {
        ship->setFlightModel(0);
        flightModel = entity->getPhysicsScript();
    }
    ship->docking.docked = false;
    flight.steerStopped = true;
    // With noExitFlight set the ship counts as out at once. Otherwise phase 1 repeats until the
    // exit point is less than 2 units away or the steering reports it in range.
    if (!dock.noExitFlight) {
        const float still[3] = {0.0f, 0.0f, 0.0f};
        steerTo(dock.exitPoint, still, nullptr, true);
        flight.targetDistance = gap3(own, dock.exitPoint);
        if (!(flight.targetDistance < 2.0f || flight.inRange))
            return;
    }
    // This is what lets launch end the order on its next run.
    ship->docking.state = 3;
    ship->docking.inside = false;
    dock.launchTagOffset = false;
    dock.noExitFlight = false;
    switchOff(LAUNCHING, true);
}

// ---- jump gates ----

void ShipScript::setComputerPlayerShip(bool away) {
    // Reports through the match hook to the entity controlling this ship's player. The jump
    // actions pass true when a jump gets under way, and jumpFromGate passes false when it stops.
    // Without a game, player, controller or hook nothing happens.
    GameState* g = GameState::current();
    Player* p = g ? g->GetPlayer(entity->getPlayer()) : nullptr;
    Entity* controller = p ? resolve(p->controller) : nullptr;
    if (controller && matchHooks().strategistTakesShip)
        matchHooks().strategistTakesShip(controller, entity->getHandle(), away);
}

void ShipScript::jumpToGate(int id) {
    // jumpPhase runs from 1 to 4: fly to the gate's exit point, wait for gate slot 0, hold slot 0
    // until slot 1 is free, then turn to the gate and fly in. MOVE_TO and HALTING do the actual
    // moving, and this action switches between them and sets the destination.
    Action& a = actions[id];
    Entity* gateEntity = resolve(dock.jumpGate);
    JumpGate* gate = JumpGate::of(gateEntity);
    const Handle self = entity->getHandle();
    if (a.stopping) {
        flight.dockSteerFlag = true;
        flight.steerStopped = true;
        flight.formation.hold = false;
        dock.jumpEffectStarted = false;
        updateMaxSpeed();
        if (gate) {
            gate->freeSlots(self);
            // beginJump is called on leaving phase 1, so only a higher phase has a jump to cancel.
            // The phase must therefore be reset after this test.
            if (dock.jumpPhase > 1)
                gate->cancelJump(entity);
        }
        dock.jumpPhase = 0;
        return;
    }
    if (!gate) {
        endOrder(SUCCESS);
        return;
    }
    const int code = orders.current->code;
    if ((code == MOVE_TO_ENTITY_ORDER || code == MOVE_TO_ENTITY_EXCLUSIVE_ORDER) &&
        !(combat.target.handle == dock.jumpGate)) {
        gate->freeSlots(self);
        endOrder(SUCCESS);
        return;
    }
    if (a.starting) {
        // The starting flag is left set while the ship still has to leave a carrier, so the whole
        // start is tried again on the next run.
        if (leaveCarrierFirst(JUMP_TO_GATE, false))
            return;
        a.starting = false;
        dock.jumpPhase = 1;
        const float* exit = gate->getExitPoint();
        for (int i = 0; i < 3; ++i)
            flight.destination[i] = exit[i];
        switchOn(MOVE_TO, false);
        dock.jumpEffectStarted = false;
        flight.formation.hold = false;
        return;
    }
    const float* exit = gate->getExitPoint();
    float gateAt[3] = {}, own[3] = {};
    gateEntity->getPosition(gateAt, TickPhysicsObject::NEXT);
    entity->getPosition(own, TickPhysicsObject::NEXT);
    switch (dock.jumpPhase) {
    case 1:
        // The destination is copied anew on each run, so the ship follows the exit point if the
        // gate moves.
        for (int i = 0; i < 3; ++i)
            flight.destination[i] = exit[i];
        if (gate->isShipNear(entity)) {
            dock.jumpPhase = 2;
            setComputerPlayerShip(true);
            gate->beginJump(entity);
        } else if (!actions[MOVE_TO].active) {
            switchOn(MOVE_TO, false);
        }
        break;
    case 2:
        // Slot 0 is the waiting place before the gate. A ship that finds it taken halts and asks
        // again on each run.
        if (gate->isSlotFree(0)) {
            gate->occupySlot(0, self);
            dock.jumpPhase = 3;
        } else if (actions[MOVE_TO].active) {
            switchOver(MOVE_TO, HALTING);
        }
        break;
    case 3:
        if (actions[HALTING].active)
            switchOver(HALTING, MOVE_TO);
        else if (!actions[MOVE_TO].active)
            switchOn(MOVE_TO, false);
        for (int i = 0; i < 3; ++i)
            flight.destination[i] = exit[i];
        if (flight.arrived && gate->isSlotFree(1)) {
            // Slot 1 is taken before slot 0 is given up, so the ship holds a place in the queue
            // throughout and the next one moves up only afterwards.
            dock.jumpPhase = 4;
            gate->occupySlot(1, self);
            gate->freeSlot(0, self);
        }
        break;
    case 4: {
        PhysicsScript* model = flightModel ? flightModel : entity->getPhysicsScript();
        // formation.hold serves as a latch here: while it is false the ship turns toward the gate,
        // and once set the run in goes on without testing the angle again.
        if (!flight.formation.hold) {
            MVector3 heading;
            if (model)
                model->getHeading(&heading);
            // Height is left out, so only the level angle between heading and gate counts.
            float to[3] = {gateAt[0] - own[0], 0.0f, gateAt[2] - own[2]};
            const float n = std::sqrt(to[0] * to[0] + to[2] * to[2]);
            const float h = std::sqrt(heading.x * heading.x + heading.z * heading.z);
            // A zero length counts as facing the gate, which avoids a division by zero. The clamp
            // on the next line keeps rounding from pushing the value outside the range acos
            // accepts.
            float dot = n > 0.0f && h > 0.0f ? (heading.x * to[0] + heading.z * to[2]) / (n * h) : 1.0f;
            dot = dot > 1.0f ? 1.0f : dot < -1.0f ? -1.0f : dot;
            const float angle = MMath::acos(dot) * 180.0f / 3.14159265f;
            // Less than 5 degrees counts as lined up. A gate 100 units ahead and 10 to the side
            // gives about 5.7, so the ship keeps turning; 5 to the side gives about 2.9 and it
            // flies in.
            if (angle >= 5.0f) {
                // Turn on the spot toward the gate.
                if (actions[MOVE_TO].active)
                    switchOver(MOVE_TO, HALTING);
                else if (!actions[HALTING].active)
                    switchOn(HALTING, false);
                flight.dockSteerFlag = false;
                if (model) {
                    model->thrust(0.0f, nullptr);
                    const MVector3 point(gateAt);
                    model->setTargetPoint(&point);
                }
                break;
            }
            flight.dockSteerFlag = true;
            flight.steerStopped = false;
            flight.formation.hold = true;
            for (int i = 0; i < 3; ++i)
                flight.destination[i] = gateAt[i];
            setSpeedLimit(100.0f);
            if (actions[HALTING].active)
                switchOver(HALTING, MOVE_TO);
            else if (!actions[MOVE_TO].active)
                switchOn(MOVE_TO, false);
        }
        for (int i = 0; i < 3; ++i)
            flight.destination[i] = gateAt[i];
        const float d = gap3(own, gateAt);
        // True when the gate is closer than the point the ship is steering for.
        const bool nearerThanSteering = ship->steering.pointValid && d < gap3(own, ship->steering.point);
        // The gate faces its exit point: behind its plane is the far side.
        const float ahead[3] = {exit[0] - gateAt[0], exit[1] - gateAt[1], exit[2] - gateAt[2]};
        // Catches a ship that crossed the gate between two runs. With the exit at (0, 0, 250) from
        // the gate, a ship at (0, 0, -40) gives -10000 and counts as through, though 40 is outside
        // the 30 units tested below.
        const bool behind = (own[0] - gateAt[0]) * ahead[0] + (own[1] - gateAt[1]) * ahead[1] +
                                (own[2] - gateAt[2]) * ahead[2] <
                            0.0f;
        // The effect normally begins at 45 units, ahead of the entry at 30. The flag keeps it from
        // starting again on the runs between.
        if ((d < 45.0f || nearerThanSteering || behind) && !dock.jumpEffectStarted) {
            gate->startEffect(JumpGate::EFF_JUMP_IN, &self, -1, nullptr);
            dock.jumpEffectStarted = true;
        }
        if (d < 30.0f || nearerThanSteering || behind) {
            switchOff(MOVING, true);
            gate->freeSlot(1, self);
            gate->addPassedShip(self);
            flight.dockSteerFlag = false;
            flight.steerStopped = false;
            if (gate->removePassedShips)
                entity->setState(Entity::DEAD);
            switchOver(JUMP_TO_GATE, DOCKED_INSIDE_JUMP_GATE);
        }
        break;
    }
    default:
        break;
    }
}

void ShipScript::dockedInsideJumpGate(int id) {
    Action& a = actions[id];
    if (a.stopping) {
        flight.steerStopped = true;
        flight.dockSteerFlag = true;
        return;
    }
    // All the work is done on the first run; afterwards the ship stays hidden and without
    // collision. Stopping this action does not undo that, jumpFromGate does.
    if (!a.starting)
        return;
    a.starting = false;
    Entity* gateEntity = resolve(dock.jumpGate);
    JumpGate* gate = JumpGate::of(gateEntity);
    if (!gate || !ship) {
        endOrder(SUCCESS);
        return;
    }
    flight.steerStopped = false;
    flight.dockSteerFlag = false;
    ship->docking.state = 1;
    ship->docking.inside = true;
    entity->setDrawable(false);
    entity->setCollidable(false);
    if (!gate->isEjectGate() && gate->removePassedShips)
        entity->setState(Entity::DEAD);
}

void ShipScript::jumpFromGate(int id) {
    // Uses two values of jumpPhase: 2 while the ship waits hidden at the gate, 4 while it flies
    // out.
    Action& a = actions[id];
    Entity* gateEntity = resolve(dock.jumpGate);
    JumpGate* gate = JumpGate::of(gateEntity);
    const Handle self = entity->getHandle();
    if (a.stopping) {
        flight.steerStopped = true;
        flight.formation.hold = false;
        entity->setDrawable(true);
        entity->setCollidable(true);
        updateMaxSpeed();
        if (gate) {
            gate->freeSlots(self);
            // The jump is begun only on passing from phase 2 to 4, so in phases 0 and 2 there is
            // nothing to cancel.
            if (dock.jumpPhase != 0 && dock.jumpPhase != 2)
                gate->cancelJump(entity);
            gate->addPassedShip(self);
        }
        if (dock.jumpPhase != 0)
            setComputerPlayerShip(false);
        dock.jumpPhase = 0;
        return;
    }
    if (!gate) {
        endOrder(SUCCESS);
        return;
    }
    if (a.starting) {
        if (leaveCarrierFirst(JUMP_FROM_GATE, false))
            return;
        a.starting = false;
        switchOn(DOCKED_INSIDE_JUMP_GATE, false);
        dock.jumpPhase = 2;
        dock.jumpEffectStarted = false;
        setComputerPlayerShip(true);
        return;
    }
    float gateAt[3] = {}, own[3] = {};
    gateEntity->getPosition(gateAt, TickPhysicsObject::NEXT);
    if (dock.jumpPhase == 2) {
        // Repeated on each run of the wait, so the hidden ship stays with the gate even if that
        // moves.
        placeAt(entity, gateAt, orientationOf(gateEntity));
        // This is the same slot that jumpToGate takes for the flight in, so at one gate arriving
        // and leaving ships wait for each other.
        if (gate->isSlotFree(1)) {
            gate->occupySlot(1, self);
            dock.jumpPhase = 4;
            gate->beginJump(entity);
        }
        return;
    }
    flight.steerStopped = false;
    if (actions[DOCKED_INSIDE_JUMP_GATE].active) {
        switchOff(DOCKED_INSIDE_JUMP_GATE, true);
        placeAt(entity, gateAt, orientationOf(gateEntity));
    }
    if (ship) {
        ship->docking.state = 5;
        ship->docking.inside = false;
    }
    // Runs once per exit: course to the exit point, effect and a speed limit of 50, which is
    // lifted beyond 150 units.
    if (!dock.jumpEffectStarted) {
        const float* exit = gate->getExitPoint();
        for (int i = 0; i < 3; ++i)
            flight.destination[i] = exit[i];
        switchOn(MOVE_TO, false);
        gate->startEffect(JumpGate::EFF_JUMP_FROM, &self, -1, nullptr);
        setSpeedLimit(50.0f);
        dock.jumpEffectStarted = true;
        flight.formation.hold = true;
    }
    entity->getPosition(own, TickPhysicsObject::NEXT);
    const float d = gap3(own, gateAt);
    // The ship is shown only once it is more than 5 units from the gate's centre.
    if (d > 5.0f)
        entity->setDrawable(true);
    if (d > 150.0f)
        updateMaxSpeed();
    // The exit point lies 250 units out: a ship that stops on it is out too.
    if (d > 250.0f || (flight.arrived && actions[MOVE_TO].active && !actions[MOVE_TO].starting)) {
        gate->addPassedShip(self);
        flight.steerStopped = true;
        flight.formation.hold = false;
        // On to the order's own point.
        for (int i = 0; i < 3; ++i)
            flight.destination[i] = orders.current->floatArg(2 + i);
        switchOver(JUMP_FROM_GATE, MOVING);
    }
}

// ---- a carrier holding still ----

void ShipScript::flightControl(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        dock.holdForDocking = false;
    }
    if (!ship)
        return;
    Group& attached = ship->docking.attachedShips;
    keepMembers(attached, [&](const Handle&, int i) {
        Ship* s = Ship::of(attached.getEntity(i));
        const int state = s ? s->docking.state : -1;
        return state == 1 || state == 3 || state == 5 || state == 6 || state == 7;
    });
    const bool visitors = dock.garageVisitorCounts[0] > 0 || dock.garageVisitorCounts[1] > 0;
    // Visitor counts left over while nobody is attached are dropped; otherwise the next test would
    // halt the carrier on each run.
    if (visitors && attached.getSize() == 0) {
        dock.garageVisitors.clear();
        dock.garageVisitorCounts[0] = dock.garageVisitorCounts[1] = 0;
    }
    if (dock.garageVisitorCounts[0] > 0 || dock.garageVisitorCounts[1] > 0) {
        steerHalt();
        dock.holdForDocking = true;
        return;
    }
    // Once begun, the hold lasts until the attached list is empty, not merely until the ships are
    // farther off, so the carrier does not stop and start as they cross the limit.
    if (dock.holdForDocking) {
        if (attached.getSize() == 0)
            dock.holdForDocking = false;
        else
            steerHalt();
        return;
    }
    for (int i = 0; i < attached.getSize(); ++i) {
        Entity* e = attached.getEntity(i);
        // With a clearance of 40, an attached ship nearer than 60 units starts the hold.
        if (e && entity->distanceTo(e) < 1.5f * clearance(entity, e)) {
            steerHalt();
            dock.holdForDocking = true;
            return;
        }
    }
}
