// The plain movement orders: each switches on the working actions that
// steer the ship and ends its order when the goal is met.
#include "shipai/ShipScript.h"

#include "graphics/physics/TickPhysicsObject.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>

namespace {

float gap(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // namespace

// finishOrder chooses the next current order and executeOrder starts it. The callers return
// straight after this, because the current order and the running actions may already belong to
// something else.
void ShipScript::endMove(int status) {
    finishOrder(status, true);
    executeOrder(1);
}

void ShipScript::moving(int id) {
    Action& a = actions[id];
    if (a.stopping) {
        flight.slowMove = false;
        flight.steerStopped = true;
        if (id == FORMATION_MOVING)
            flight.formation.hold = false;
        return;
    }
    if (a.starting) {
        // True means the ship still has to leave its carrier. The starting flag is left set in
        // that case, so this start phase is run again later.
        if (leaveCarrierFirst(MOVING, true))
            return;
        a.starting = false;
        if (id == FORMATION_MOVING) {
            computeRange(0, orders.current, true);
            // The interface's point is the slot and the start of its path.
            for (int i = 0; i < 3; ++i)
                flight.formation.point[i] = flight.formation.anchor[i] = flight.destination[i];
        }
        // maintenance() sees state 5 and, if the ship was docked, tells the carrier that it has
        // left.
        if (ship)
            ship->docking.state = 5;
        switchOn(MOVE_TO, false);
        switchOn(FIRE_SECONDARY, false);
        if (id != MOVING)
            flight.steerStopped = false;
        flight.targetDistance = 20.0f;
        return;
    }
    if (id == FORMATION_MOVING) {
        float p[3] = {};
        entity->getPosition(p, TickPhysicsObject::NEXT);
        flight.formation.hold = false;
        if (gap(p, flight.formation.point) > 6.0f) {
            if (flight.formation.speedSet) {
                // Maps the formation's speed to a limit: 80 gives 0 and 120 gives 4. With a set
                // speed the ship heads straight for its slot; otherwise it follows the path built
                // from the anchor.
                setSpeedLimit((flight.formation.speed - 80.0f) / 10.0f);
                for (int i = 0; i < 3; ++i)
                    flight.destination[i] = flight.formation.point[i];
            } else {
                followFormationPath();
            }
        }
        // The end radius of 9 is wider than the steering radius of 6. At a gap of 7.5 the ship is
        // steered once more and the order ends in the same run; at 20 it only steers.
        if (gap(p, flight.formation.point) < 9.0f)
            endMove(SUCCESS);
        return;
    }
    if (flight.arrived)
        endMove(SUCCESS);
}

void ShipScript::movingExclusive(int id) {
    moving(id);
}

void ShipScript::formationMoving(int id) {
    moving(id);
}

void ShipScript::moveToEntity(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    World* w = World::current();
    Entity* t = w && !combat.target.handle.isDummy() ? w->getEntity(combat.target.handle) : nullptr;
    if (a.starting) {
        if (leaveCarrierFirst(MOVE_TO_ENTITY, true))
            return;
        a.starting = false;
        if (!hasValidTarget() || !t) {
            endMove(FAILED);
            return;
        }
        // The distances are computed into the order entry and then copied to flight, while CHASE
        // is the action switched on to close in.
        computeRange(1, orders.current, true);
        flight.nearDistance = orders.current->nearRange;
        flight.farDistance = orders.current->farRange;
        switchOn(CHASE, false);
        if (ship)
            ship->docking.state = 5;
        return;
    }
    if (!hasValidTarget() || !t) {
        endMove(FAILED);
        return;
    }
    if (combat.target.state == 4) {
        float mine[3] = {}, theirs[3] = {};
        entity->getVelocity(mine, TickPhysicsObject::NEXT);
        t->getVelocity(theirs, TickPhysicsObject::NEXT);
        const float d[3] = {mine[0] - theirs[0], mine[1] - theirs[1], mine[2] - theirs[2]};
        // Being near is not enough, the two must also move alike. The squared difference is
        // compared with 1: (0.6, 0, 0.6) gives 0.72 and ends the order, (0.8, 0, 0.8) gives 1.28
        // and goes on.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1.0f)
            endMove(SUCCESS);
    }
}

void ShipScript::following(int id) {
    Action& a = actions[id];
    if (a.stopping) {
        flight.steerStopped = true;
        return;
    }
    if (a.starting) {
        if (leaveCarrierFirst(FOLLOWING, true))
            return;
        a.starting = false;
        if (orders.current) {
            // These ranges were put into the entry by executeOrder before it switched this action
            // on, so they are only copied here. Following has no arrival; it ends when the target
            // is no longer valid.
            flight.nearDistance = orders.current->nearRange;
            flight.farDistance = orders.current->farRange;
        }
        flight.steerStopped = true;
        flight.dockSteerFlag = true;
        switchOn(CHASE, false);
        if (ship)
            ship->docking.state = 5;
        return;
    }
    if (!hasValidTarget())
        endMove(SUCCESS);
}

void ShipScript::stop(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        if (leaveCarrierFirst(HALTING, false))
            return;
        a.starting = false;
        switchOn(HALTING, false);
        float v[3] = {};
        entity->getVelocity(v, TickPhysicsObject::NEXT);
        // Measured at the start so that a ship already slower than 0.1 can finish a plain stop in
        // the same tick. The exclusive stop returns first and tests the flag on a later run.
        flight.halted = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) < 0.1f;
        // A plain stop is tested in the tick that starts it.
        if (id == STOP_EXCLUSIVE)
            return;
    }
    if (flight.halted)
        endMove(SUCCESS);
}

void ShipScript::stopExclusive(int id) {
    stop(id);
}
