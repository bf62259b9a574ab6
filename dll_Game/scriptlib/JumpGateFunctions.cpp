// Jump gates from mission scripts: the gate's flags, fleets brought in and
// taken out through a gate (latent actions that wait for the passage), and
// which ships went through.
#include "scriptlib/GameClasses.h"
#include "scriptlib/ScriptArgs.h"

#include "entities/JumpGate.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "graphics/body/Body.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "shipai/GroupFormation.h"
#include "script/Action.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "strategist/Strategist.h"
#include "world/AIScript.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstdint>
#include <cstring>

using scriptargs::Args;

namespace {

// A handler hands its own number to Args along with the raw parameter block. setGateFlag takes the
// number as a template argument, so that one body can serve three script functions.
enum {
    SET_ENABLE = 172,
    SET_CLICKABLE = 173,
    SET_VISIBLE = 174,
    REMOVE_DOCKED = 175,
    ARRIVE = 176,
    DEPART = 177,
    PASSED = 178,
    PASSED_THROUGH = 243
};

enum { GATE_TYPE = 16384, SHIP_TYPE = 1, CHOOSE_CAMERA = 34 };
// Where an instant arrival puts the fleet: this far in front of the gate.
constexpr float ARRIVAL_DISTANCE = 750.0f;
// An instant arrival waits no longer for the ships to pass.
constexpr float ARRIVAL_LIMIT = 20.0f;

// The type is tested before JumpGate::of is asked, so an absent entity and an entity of another
// type both come out as null, and callers need a single test.
JumpGate* gateAt(const Args& args, int i) {
    Entity* e = args.entity(i);
    return e && e->getType() == GATE_TYPE ? JumpGate::of(e) : nullptr;
}

// Id and setter are template arguments, so each instantiation has the plain handler signature that
// the binding table needs. A parameter that is no gate changes nothing, yet steps::closing still
// runs.
template <int Id, void (JumpGate::*Set)(bool)> void setGateFlag(Action* a, void*, void* params) {
    const Args args(Id, params);
    if (JumpGate* g = gateAt(args, 0); g)
        (g->*Set)(args.flag(1));
    steps::closing(a);
}

void removeDockedShips(Action* a, void*, void* params) {
    const Args args(REMOVE_DOCKED, params);
    // The flag is a plain field without a setter here, which is why this handler is not another
    // setGateFlag instantiation.
    if (JumpGate* g = gateAt(args, 0); g)
        g->removePassedShips = args.flag(1);
    steps::closing(a);
}

// Here the list is parameter 0 and the gate parameter 1. Without a gate the answer is false; with
// a gate and an empty list it is true. Unlike allPassed, this test excuses nobody: a ship that
// cannot jump and has not passed makes the answer false.
void shipsPassedJumpGate(Action*, void* r, void* params) {
    const Args args(PASSED, params);
    JumpGate* g = JumpGate::of(args.entity(1));
    bool all = g != nullptr;
    const VCollection* ships = args.list(0);
    for (int i = 0; all && i < ships->getSize(); ++i)
        all = g->hasShipPassed(*static_cast<const Handle*>(ships->element(i)));
    scriptargs::putBool(r, all);
}

// The result r is itself a collection, and the handles are added to it one by one. Without a gate
// nothing is added.
void shipsPassedThroughJumpGate(Action*, void* r, void* params) {
    if (JumpGate* g = JumpGate::of(Args(PASSED_THROUGH, params).entity(0))) {
        Group passed = g->getPassedShips();
        for (int i = 0; i < passed.getSize(); ++i)
            if (Entity* e = passed.getEntity(i))
                steps::addCopy(static_cast<VCollection*>(r), &e->getHandle());
    }
}

// ---- passages ----

// The ships of the collection that exist and are ships, in order.
template <class Each> void eachShip(const VCollection* c, Each each) {
    // Elements that resolve to no entity, or to one of another type, are skipped silently, so a
    // list may still hold ships that have since gone.
    for (int i = 0; i < c->getSize(); ++i) {
        Entity* e = steps::entityAt(c->element(i));
        if (e && e->getType() == SHIP_TYPE)
            each(e);
    }
}

// Every ship that still counts for the passage (there, alive, free to
// jump) has passed the gate.
bool allPassed(JumpGate* g, const VCollection* c) {
    // The result starts as true and a single waiting ship turns it false. With three ships, one
    // gone, one unable to jump and one already passed, the result is true; a list with no ship
    // left to wait for gives true as well. eachShip cannot be left early, so the test on all
    // merely spares the remaining queries.
    bool all = true;
    eachShip(c, [&](Entity* e) {
        if (all && g->canShipJump(e) && !g->hasShipPassed(e->getHandle()))
            all = false;
    });
    return all;
}

// Tells the interface to look through the camera (event 34, local).
void chooseCamera(const unsigned char* camera) {
    Messenger* m = steps::messenger();
    GameState* s = GameState::current();
    if (!m || !s)
        return;
    // The event carries three integers: the active player's id, then the eight bytes of the camera
    // parameter, copied bytewise because the parameter arrives as a raw byte pointer.
    int32_t data[3] = {s->GetActivePlayerID(), 0, 0};
    std::memcpy(&data[1], camera, 2 * sizeof(int32_t));
    m->generateEvent(CHOOSE_CAMERA, data, false);
}

// Puts the fleet in formation in front of the gate at once, each ship fresh
// and under its own behaviour again.
void placeInFront(Entity* gate, const VCollection* c) {
    Group group;
    eachShip(c, [&](Entity* e) { group.add(e->getHandle()); });
    float at[3] = {0, 0, 0};
    gate->getPosition(at, 1);
    // A gate without an orientation is taken to look along +z. Standing at (100, 0, 200), it would
    // give the destination (100, 0, 950).
    float forward[3] = {0.0f, 0.0f, 1.0f};
    if (const Quaternion* q = gate->getOrientation(1))
        q->rotateVector(forward);
    const MMath::MVector3 destination(at[0] + ARRIVAL_DISTANCE * forward[0],
                                      at[1] + ARRIVAL_DISTANCE * forward[1],
                                      at[2] + ARRIVAL_DISTANCE * forward[2]);
    // The same reversed vector goes into the ships' facing and into ComputeSlots, so the
    // orientation of the ships and that of the line agree. Change both together.
    const float back[3] = {-forward[0], -forward[1], -forward[2]};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    Quaternion facing;
    facing.fromDirection(back, up);
    GroupFormation formation(group);
    const auto slots = formation.ComputeSlots(destination, MMath::MVector3(back[0], back[1], back[2]),
                                              GroupFormation::LINE_ABREAST);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (const GroupFormation::Slot& slot : slots) {
        Ship* s = slot.first;
        Entity* e = s ? s->getEntity() : nullptr;
        if (!e)
            continue;
        // The old state and modifiers go before the behaviour script is set and started, so the
        // new script does not begin on leftovers. The script is started only if setting it
        // succeeded.
        s->resetRuntimeState();
        Attribute::removeModifiers(e, s->modifierStates);
        if (e->setAiScript("ShipScript", nullptr) && e->getAIScript())
            e->getAIScript()->start();
        Body* body = e->getBody();
        // A ship without a body or physics object has been reset by now but stays where it is. The
        // object's own mass is read and passed back in, because set takes it together with the
        // position.
        if (TickPhysicsObject* po = body ? body->getPhysicsObject(0) : nullptr) {
            const float position[3] = {slot.second.x, slot.second.y, slot.second.z};
            po->set(position, zero, &facing, zero, po->getMass(1));
        }
    }
}

// Byte offsets into the locals of an arrival: an int32 flag, then a float, eight bytes in all.
// departShips has its own layout, with a tick counter at offset 0.
enum { INITIALIZED = 0, LIFETIME = 4 };

// The gate of a passage, opened for it; null when the call has nothing to
// do (a stop) or the gate is no gate, which finishes the action at once.
JumpGate* passageGate(Action* a, const Args& args) {
    if (a->shuttingDown)
        return nullptr;
    JumpGate* g = gateAt(args, 1);
    // Both passages keep their progress in locals, so they cannot run without them. Finishing here
    // keeps a script from waiting on a passage that can never complete.
    if (!g || !a->locals) {
        steps::finish(a);
        steps::closing(a);
        return nullptr;
    }
    return g;
}

// Arrivals pass false for eject and departures true; otherwise both open the gate alike.
void openGate(JumpGate* g, bool eject) {
    g->setEnabled(true);
    g->setEjectGate(eject);
    g->setVisible(true);
}

void arriveShips(Action* a, void*, void* params) {
    const Args args(ARRIVE, params);
    JumpGate* g = passageGate(a, args);
    if (!g)
        return;
    const VCollection* ships = args.list(0);
    const bool instant = args.flag(4);
    // The starting call only clears the locals. The gate is opened and the ships are sent on the
    // next call, and the waiting begins on the one after that.
    if (a->starting) {
        steps::put<int32_t>(a->locals, 0);
        steps::put<float>(static_cast<char*>(a->locals) + LIFETIME, 0.0f);
        steps::closing(a);
        return;
    }
    // The flag is stored ahead of the work, so the orders or the placement happen once per action.
    if (!steps::get<int32_t>(a->locals, INITIALIZED)) {
        steps::put<int32_t>(a->locals, 1);
        openGate(g, false);
        if (instant)
            placeInFront(args.entity(1), ships);
        else
            eachShip(ships, [&](Entity* e) { g->sendArrivalOrder(e, -1, args.entity(1)->getHandle()); });
        if (args.flag(2))
            chooseCamera(args.at(3));
        return;
    }
    // Time is summed from the call after the set-up, one tick length per call.
    const float lifetime = steps::get<float>(a->locals, LIFETIME) + Framework::framework->getTickLength();
    steps::put<float>(static_cast<char*>(a->locals) + LIFETIME, lifetime);
    // Only an instant arrival has a time limit: at 19.9 it still waits, at 20.1 it ends even if
    // ships are missing. An ordinary arrival waits until allPassed agrees.
    if (allPassed(g, ships) || (instant && lifetime > ARRIVAL_LIMIT))
        steps::finish(a);
}

// A departing ship leaves the plans of its computer player.
void releaseFromComputerPlayer(Entity* ship) {
    // Follows the chain from match to player, to the controller entity, to its script as a
    // Strategist. Any missing link, or a strategist in another mode, leaves the ship as it is.
    GameState* match = GameState::current();
    Player* p = match ? match->GetPlayer(ship->getPlayer()) : nullptr;
    World* w = World::current();
    Entity* controller = p && w && !p->controller.isDummy() ? w->getEntity(p->controller) : nullptr;
    Strategist* s = controller ? Strategist::of(controller->getAIScript()) : nullptr;
    if (!s || s->mode != Strategist::STRATEGIST)
        return;
    Group one(ship->getHandle());
    s->releaseShips(&one);
}

void departShips(Action* a, void*, void* params) {
    const Args args(DEPART, params);
    JumpGate* g = passageGate(a, args);
    if (!g)
        return;
    const VCollection* ships = args.list(0);
    // The starting call takes the ships out of their plans, stops them and opens the gate, but
    // gives no departure order yet.
    if (a->starting) {
        steps::put<int32_t>(a->locals, 0);
        eachShip(ships, [](Entity* e) {
            releaseFromComputerPlayer(e);
            e->setMoving(false);
        });
        openGate(g, true);
        if (args.flag(2))
            chooseCamera(args.at(3));
        steps::closing(a);
        return;
    }
    const int32_t tick = steps::get<int32_t>(a->locals, 0) + 1;
    steps::put<int32_t>(a->locals, tick);
    // Calls after the start count 1, 2, 3 and so on. The first does nothing, the second sends the
    // orders exactly once, and from the third on the passage is checked, so no ship is judged
    // before it has its order.
    if (tick == 2)
        eachShip(ships, [&](Entity* e) {
            g->sendDepartureOrder(e, -1, false);
            e->setMoving(false);
        });
    else if (tick >= 3 && (ships->getSize() == 0 || allPassed(g, ships)))
        steps::finish(a);
}

// A handler reaches bindGameFunction only through a row here. In the template rows, the id and the
// setter must belong together.
const steps::Binding BINDINGS[] = {
    {"JG_SetEnable", setGateFlag<SET_ENABLE, &JumpGate::setEnabled>},
    {"JG_SetClickable", setGateFlag<SET_CLICKABLE, &JumpGate::setClickable>},
    {"JG_SetVisible", setGateFlag<SET_VISIBLE, &JumpGate::setVisible>},
    {"JG_RemoveDockedShips", removeDockedShips},
    {"JG_ArriveShips", arriveShips},
    {"JG_DepartureShips", departShips},
    {"JG_ShipsPassedJumpGate", shipsPassedJumpGate},
    {"ShipsPassedThroughJumpGate", shipsPassedThroughJumpGate},
};

} // namespace

void registerJumpGateFunctions() {
    for (const steps::Binding& b : BINDINGS)
        bindGameFunction(b.name, b.handler);
}
