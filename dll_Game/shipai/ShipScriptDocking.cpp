// Docking: the slot references that bind a ship to a partner's slot or tag,
// the permission and special requests on the way, the docking action that
// flies the ship in and holds it there, and the way to a store.
#include "shipai/ShipScript.h"

#include "drivers/ISystem.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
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
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cctype>

using MMath::MVector3;

namespace {

// Brings a ship into a slot on a partner, keeps it there and starts it on its way out again. A
// slot reference names either a docking tag of a ship or a tag link of any entity, and it is
// looked up afresh at each use. Permission requests bind the reference, and the docking action
// then moves through its phases: waiting for permission, flying to the slot, gliding in and
// holding. The occupant is stored in the partner's own tables, so ships competing for a slot see
// each other there. An action that needs the ship free first asks whether it has to launch, and
// waits while it does.
enum { SHIP_TYPE = 1 };

// Yields null for a dummy handle or when there is no world, so callers need only one check.
Entity* resolve(Handle h) {
    World* w = World::current();
    return w && !h.isDummy() ? w->getEntity(h) : nullptr;
}

float tickLength() {
    return Framework::framework ? Framework::framework->tickLength : 1.0f / 15.0f;
}

float length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float gap3(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return length3(d);
}

// The tag's forward axis in the world.
void forwardOf(const Quaternion& q, float* out) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 1.0f;
    q.rotateVector(out);
}

bool sameWord(const char* a, const char* b) {
    // Case is ignored. The casts matter because tolower is undefined for negative char values.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Both words must end together, so "open" does not match "openAndEffect".
    return *a == *b;
}

bool tagPose(Tag* tag, float* at, Quaternion* turn) {
    return tag && tag->transform(at, turn, TickPhysicsObject::NEXT);
}

} // namespace

// ---- data errors ----

void ShipScript::dataError(int cause, const char* text) {
    // Each cause has one bit, so a fault met on every tick opens one message box and afterwards
    // only writes to the log. Causes 32 apart share a bit: 1 and 33 count as the same.
    const uint32_t bit = 1u << (cause & 31);
    if (!(shownErrors & bit)) {
        shownErrors |= bit;
        ISystem::showMsgBox(text, "Error!", 16);
        return;
    }
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%s\n", text);
}

// ---- slot references ----

int ShipScript::specialRequestKind(const char* word) {
    // Turns a tag's request word into request bits, two of them for the combined words. An unknown
    // or null word gives -1.
    struct Row {
        const char* name;
        int kind;
    };
    static const Row ROWS[] = {{"open", REQ_OPEN},
                               {"close", REQ_CLOSE},
                               {"openAndEffect", REQ_OPEN | REQ_SPAWN_EFFECT},
                               {"closeAndEffect", REQ_CLOSE | REQ_KILL_EFFECT},
                               {"spawnEffect", REQ_SPAWN_EFFECT},
                               {"killEffect", REQ_KILL_EFFECT}};
    for (const Row& r : ROWS)
        if (word && sameWord(word, r.name))
            return r.kind;
    return -1;
}

// Finds the docking tag behind a reference, or null if the reference is unbound, names an entity
// tag or points outside the partner's table. The partner is resolved at each call, so one that has
// disappeared yields null and not an old pointer. In isEntityTag, 0 stands for a docking tag, 1
// for a tag link and -1 for unbound.
DockingTag* ShipScript::slotRecord(const SlotRef& ref) const {
    if (ref.isEntityTag != 0 || ref.index < 0)
        return nullptr;
    Ship* p = Ship::of(resolve(ref.partner));
    return p && ref.index < p->numDockingTags ? &p->dockingTags[ref.index] : nullptr;
}

// The counterpart of slotRecord for tag links. For one reference at most one of the two finds a
// record, which is why callers simply try them in turn.
TagLink* ShipScript::tagRecord(const SlotRef& ref) const {
    if (ref.isEntityTag != 1 || ref.index < 0)
        return nullptr;
    Entity* p = resolve(ref.partner);
    return p && ref.index < p->getTagLinkCount() ? p->getTagLink(ref.index) : nullptr;
}

Tag* ShipScript::slotTag(const SlotRef& ref) const {
    if (DockingTag* d = slotRecord(ref))
        return d->tag;
    if (TagLink* t = tagRecord(ref))
        return t->tag;
    return nullptr;
}

// Points the reference at a new slot and moves its request kind to the last one. An occupant
// entered in the old slot is not cleared here, so callers do that beforehand.
void ShipScript::bindSlot(SlotRef& ref, int index, const Handle& partner, bool entityTag) {
    // The fields are written before they are checked, because both lookups read them from the
    // reference.
    ref.partner = partner;
    ref.index = index;
    ref.isEntityTag = entityTag ? 1 : 0;
    ref.lastRequestKind = ref.requestKind;
    ref.requestKind = -1;
    // An index from a reply or a record that the partner's tables do not
    // hold leaves the reference unbound.
    if (!slotRecord(ref) && !tagRecord(ref)) {
        ref.index = -1;
        ref.isEntityTag = -1;
    }
}

void ShipScript::releaseSlot(SlotRef& ref) {
    // The occupant is cleared only if it is this ship, so another ship's claim survives. This has
    // to come first, since the lookup needs the index and partner that are wiped below.
    if (slotOccupantIs(ref, entity->getHandle()))
        clearSlotOccupant(ref);
    ref.isEntityTag = -1;
    ref.index = -1;
    ref.partner.setDummy();
    ref.lastRequestKind = ref.requestKind;
    ref.requestKind = -1;
}

bool ShipScript::slotOccupied(const SlotRef& ref) const {
    if (DockingTag* d = slotRecord(ref))
        return !d->occupant.isDummy();
    if (TagLink* t = tagRecord(ref))
        return !t->handle.isDummy();
    return false;
}

// An empty slot matches nobody, not even a dummy handle passed in.
bool ShipScript::slotOccupantIs(const SlotRef& ref, const Handle& h) const {
    if (DockingTag* d = slotRecord(ref))
        return !d->occupant.isDummy() && d->occupant == h;
    if (TagLink* t = tagRecord(ref))
        return !t->handle.isDummy() && t->handle == h;
    return false;
}

// On an unbound reference neither lookup succeeds and nothing is written. leaveSlot relies on this
// when there is no further slot.
void ShipScript::setSlotOccupant(const SlotRef& ref, const Handle& h) {
    if (DockingTag* d = slotRecord(ref))
        d->occupant = h;
    else if (TagLink* t = tagRecord(ref))
        t->handle = h;
}

void ShipScript::clearSlotOccupant(const SlotRef& ref) {
    setSlotOccupant(ref, Handle::dummy());
}

// Entity tags count as mode 1. An unbound reference gives 0, the same value as an attachment
// point.
int ShipScript::slotMode(const SlotRef& ref) const {
    if (ref.isEntityTag == 1)
        return 1;
    DockingTag* d = slotRecord(ref);
    return d ? d->location : 0;
}

bool ShipScript::slotLinked(const SlotRef& ref) const {
    DockingTag* d = slotRecord(ref);
    return d && d->nextIn != -1;
}

bool ShipScript::slotLinkedOut(const SlotRef& ref) const {
    DockingTag* d = slotRecord(ref);
    return d && d->nextOut != -1;
}

// ---- requests on the way ----

void ShipScript::setPendingRequest(int type, const Handle& partner) {
    // The whole record is replaced so that no granted or refused mark of an earlier request
    // carries over.
    dock.pendingRequest = PendingRequest();
    dock.pendingRequest.type = type;
    dock.pendingRequest.partner = partner;
}

bool ShipScript::sendRequestTo(AIRequest& request, const Handle& to) {
    Entity* e = resolve(to);
    AIScript* script = e ? e->getAIScript() : nullptr;
    return script && script->handleRequest(&request, nullptr);
}

// Returns whether permission is held. A granted request is not sent again, while an ungranted one
// is sent at each call, which for a docking ship means every tick. Permissions that come with a
// slot bind it from the reply.
bool ShipScript::sendPendingRequest() {
    PendingRequest& p = dock.pendingRequest;
    if (p.granted)
        return true;
    if (p.type == -1)
        return false;
    Entity* partner = resolve(p.partner);
    AIScript* script = partner ? partner->getAIScript() : nullptr;
    if (!script)
        return false;
    AIRequest request(entity->getHandle(), p.type);
    AIReply reply(entity->getHandle());
    if (!script->handleRequest(&request, &reply)) {
        // Only this request treats an unanswered message as a refusal; the others stay open and
        // are tried again.
        if (p.type == MSG_PARALIZE) {
            p.granted = false;
            p.refused = true;
        }
        return false;
    }
    p.sent = true;
    auto bindReply = [&]() {
        // The old slot is released before the new one is bound. Otherwise this ship would remain
        // its occupant with no reference left to clear it.
        releaseSlot(dock.slot);
        bindSlot(dock.slot, reply.result1, p.partner, reply.result2 == 1);
        p.granted = true;
    };
    switch (p.type) {
    case MSG_REQUEST_HARVESTING_PERMISSION:
        if (reply.status == MSG_HARVESTING_PERMISSION_GRANTED) {
            bindReply();
        } else if (reply.status == MSG_PISS_OFF) {
            p.granted = false;
            p.refused = true;
        }
        break;
    case MSG_REQUEST_DOCKING_PERMISSION:
        if (reply.status == MSG_DOCKING_PERMISSION_GRANTED)
            bindReply();
        break;
    case MSG_REQUEST_LAUNCHING_PERMISSION:
        // A launch needs no new slot, so the current reference is left alone.
        if (reply.status == MSG_LAUNCHING_PERMISSION_GRANTED)
            p.granted = true;
        break;
    case MSG_PARALIZE:
        // The surrender counts only if it comes from the very ship being invaded.
        if (reply.status == MSG_OK_I_SURRENDER && reply.responder == dock.invadeTarget) {
            bindReply();
            dock.invadeRequested = true;
            const int party = partner->getPlayer();
            if (ship && ship->safetyFrom(party).set && !ship->safetyFrom(party).flag)
                ship->setSafety(-1.0f, false, party, true);
        } else {
            p.granted = false;
            p.refused = true;
        }
        break;
    default:
        break;
    }
    return p.granted;
}

// Asks the partner to name a tag of the given kind. Unless it does, the present slot reference
// stays as it was.
void ShipScript::askForTag(const Handle& partner, int kind) {
    Entity* e = resolve(partner);
    AIScript* script = e ? e->getAIScript() : nullptr;
    if (!script)
        return;
    AIRequest request(entity->getHandle(), MSG_GIVE_ME_TAG);
    request.words[0] = kind;
    AIReply reply(entity->getHandle());
    script->handleRequest(&request, &reply);
    if (reply.status != MSG_HERE_IS_YOUR_TAG)
        return;
    releaseSlot(dock.slot);
    bindSlot(dock.slot, reply.result1, partner, reply.result2 == 1);
}

// Returns true when the ship may go on: at once for entity tags and for tags without a request,
// otherwise when the partner grants it. Side 0 means docking and any other value launching.
bool ShipScript::specialRequest(int side) {
    if (dock.slot.isEntityTag == 1)
        return true;
    Entity* partner = resolve(dock.slot.partner);
    if (!partner)
        return false;
    // The kind is read from the tag once and kept in the reference, so a ship still waiting
    // repeats the same request on later ticks.
    if (dock.slot.requestKind == -1) {
        DockingTag* d = slotRecord(dock.slot);
        const bool enabled = d && (side == 0 ? d->hasDockingRequest : d->hasLaunchRequest);
        if (!enabled)
            return true;
        dock.slot.requestFlag = side == 0 ? d->waitForDockingRequest : d->waitForLaunchRequest;
        const char* word = side == 0 ? d->dockingRequest : d->launchRequest;
        const int kind = specialRequestKind(word);
        if (kind < 0) {
            char text[96];
            std::snprintf(text, sizeof text, "Wrong special request type: \"%s\"", word);
            dataError(1, text);
            // With an unknown word the request kind stays -1 and the ship is not let through, so
            // each further try ends here again.
            return false;
        }
        dock.slot.requestKind = kind;
    }
    SpecialRequestBlock& b = dock.specialRequest;
    b = SpecialRequestBlock();
    b.partnerIndex = dock.slot.partner.getIndex();
    b.partnerId = dock.slot.partner.getId();
    b.kind = dock.slot.requestKind;
    b.flags = dock.slot.requestFlag ? 1 : 0;
    b.inUse = 1;
    b.state = 1;
    AIScript* script = partner->getAIScript();
    if (!script)
        return false;
    AIRequest request(entity->getHandle(), MSG_SPECIAL_REQUEST);
    // The block is copied as raw words, so its memory layout is also the layout of the message.
    std::memcpy(request.words, &b, sizeof b);
    AIReply reply(entity->getHandle());
    script->handleRequest(&request, &reply);
    if (reply.status != MSG_SPECIAL_REQUEST_GRANTED)
        return false;
    b.state = 3;
    return true;
}

// Overwrites only the partner and the kind in the stored block. The flags and the state remain as
// the last special request left them.
void ShipScript::sendSlotNotice(bool useCarrierSlot) {
    SpecialRequestBlock& b = dock.specialRequest;
    const SlotRef& from = useCarrierSlot ? dock.carrierSlot : dock.slot;
    b.partnerIndex = from.partner.getIndex();
    b.partnerId = from.partner.getId();
    b.kind = useCarrierSlot ? from.lastRequestKind : from.requestKind;
    AIRequest request(entity->getHandle(), MSG_LOCATION_REACHED);
    std::memcpy(request.words, &b, sizeof b);
    sendRequestTo(request, dock.slot.partner);
}

void ShipScript::discardSpecialRequest() {
    // The partner comes from the stored block and not from the slot, so a request can be withdrawn
    // even after the slot has been released.
    const Handle partner = dock.specialRequest.partner();
    if (!resolve(partner))
        return;
    AIRequest request(entity->getHandle(), MSG_DISCARD_SPECIAL_REQUEST);
    int at = 0;
    SpecialRequestBlock::eachWord(dock.specialRequest, [&](int32_t w) { request.words[at++] = w; });
    sendRequestTo(request, partner);
}

// Tells whether the next slot of a chain can be entered. With no link, or one outside the table,
// there is nothing to wait for; a linked slot already held by this ship counts as free.
bool ShipScript::linkedSlotFree(int side) const {
    if (dock.slot.isEntityTag == 1)
        return true;
    Entity* partner = resolve(dock.slot.partner);
    Ship* p = Ship::of(partner);
    if (!p)
        return false;
    DockingTag* d = slotRecord(dock.slot);
    const int link = d ? (side == 0 ? d->nextIn : d->nextOut) : -1;
    if (link < 0 || link >= p->numDockingTags)
        return true;
    const Handle occupant = p->dockingTags[link].occupant;
    return occupant.isDummy() || occupant == entity->getHandle();
}

// Moves the ship from its slot to the next one of the chain, or out if there is none. Entity tags
// have no chain and are simply released. A ship that was riding on its partner first becomes a
// body of its own again.
void ShipScript::leaveSlot(int side) {
    if (dock.slot.isEntityTag == 1) {
        releaseSlot(dock.slot);
        dock.specialRequest = SpecialRequestBlock();
        dock.slot.requestKind = -1;
        return;
    }
    Entity* partner = resolve(dock.slot.partner);
    if (ship && ship->flightModel == 1) {
        ship->setFlightModel(2);
        // The cached pointer belongs to the flight model just replaced, so it must not be used any
        // longer.
        flightModel = nullptr;
        float at[3] = {};
        Quaternion turn;
        entity->getPosition(at, TickPhysicsObject::NEXT);
        // The entity's own position was read first and remains in use if the slot has no usable
        // tag.
        tagPose(slotTag(dock.slot), at, &turn);
        at[0] += 0.1f;
        at[2] += 0.1f;
        float v[3] = {};
        if (partner)
            partner->getVelocity(v, TickPhysicsObject::NEXT);
        else
            entity->getVelocity(v, TickPhysicsObject::NEXT);
        const float still[3] = {0.0f, 0.0f, 0.0f};
        TickPhysicsObject* body = entity->getBody() ? entity->getBody()->getPhysicsObject(0) : nullptr;
        // All three records get the same state, so no older record still holds the place where the
        // ship was while attached.
        for (int r = 0; body && r < 3; ++r)
            body->getRecord(r)->set(at, v, &turn, still);
        if (Entity* clone = resolve(production.clone)) {
            clone->setDrawable(true);
            clone->setCollidable(true);
        }
        ship->docking.docked = false;
        float own[3] = {};
        entity->getVelocity(own, TickPhysicsObject::NEXT);
        // If the partner is faster than the ship, the ship takes over its velocity and the
        // matching step, so it is not left behind on this tick. At 30 units and a tick of 1/15 the
        // step is 2.
        if (body && partner && length3(v) > length3(own)) {
            PhysicsObject* next = body->getRecord(TickPhysicsObject::NEXT);
            const PhysicsObject* prev = body->getRecord(TickPhysicsObject::CURRENT);
            for (int i = 0; i < 3; ++i) {
                next->velocity[i] = v[i];
                next->position[i] = prev->position[i] + v[i] * tickLength();
            }
        }
        entity->setDrawable(true);
        entity->setCollidable(true);
    }
    if (!partner)
        return;
    dock.slot.lastRequestKind = dock.slot.requestKind;
    // The notice describes the slot being left, so it has to go out before the reference is bound
    // to the next one.
    sendSlotNotice(false);
    if (Ship::of(partner)) {
        DockingTag* d = slotRecord(dock.slot);
        const int link = d ? (side == 0 ? d->nextIn : d->nextOut) : -1;
        if (slotOccupantIs(dock.slot, entity->getHandle()))
            clearSlotOccupant(dock.slot);
        const int last = dock.slot.lastRequestKind;
        // Without a further slot the link is -1, which leaves the reference unbound, and the
        // occupant set below then has no effect.
        bindSlot(dock.slot, link, partner->getHandle(), false);
        dock.slot.lastRequestKind = last;
        setSlotOccupant(dock.slot, entity->getHandle());
    }
    dock.slot.requestKind = -1;
}

// True means the calling action has to wait and ask again on its next tick. The action is
// remembered while the launch runs, and the launch is switched on only if it is not already
// running.
bool ShipScript::leaveCarrierFirst(int actionId, bool flag) {
    if (flight.steeringDisabled)
        return true;
    if (!ship || actions[DOCKED_INSIDE_JUMP_GATE].active)
        return false;
    if (dock.holdForDocking)
        return true;
    const int state = ship->docking.state;
    // Docking sets state 0 when the ship claims its slot and 1 when it has docked, so these ships
    // have to launch first.
    if (state == 0 || state == 1 || state == 2 || actions[LAUNCHING].active) {
        orders.pendingAction = actionId;
        dock.launchFlag = flag;
        if (!actions[LAUNCHING].active) {
            // The handover happens once per launch. The notice is sent before the slot is
            // replaced, since it is built from the slot.
            if (!dock.launchHandedOver) {
                dock.launchHandedOver = true;
                sendSlotNotice(false);
                dock.slot = dock.carrierSlot;
            }
            switchOn(LAUNCHING, true);
        }
        return true;
    }
    if (state == 3)
        ship->docking.state = 5;
    return false;
}

// The gap between the ship's two docking tags, used as the length to allow for in an approach. A
// missing tag or pose gives 0, which makes the ship aim at the slot itself.
float ShipScript::tagDistance() const {
    if (!ship || !dock.tagA || !dock.tagB)
        return 0.0f;
    float a[3] = {}, b[3] = {};
    if (!tagPose(dock.tagA->tag, a, nullptr) || !tagPose(dock.tagB->tag, b, nullptr))
        return 0.0f;
    return gap3(a, b);
}

// Picks a point in a random direction, as far away as both radii plus 50: radii of 20 and 80 give
// 150. Without a partner, 50 is used for its radius. The height is then set to zero, so the
// distance left in the plane can be shorter.
void ShipScript::launchExitPoint(const float* at, Entity* partner, float* out) {
    float v[3] = {};
    if (Random* random = Framework::framework ? Framework::framework->random : nullptr)
        random->genVec(-50.0f, v);
    const float n = length3(v);
    const float size = entity->getRadius() + (partner ? partner->getRadius() : 50.0f) + 50.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = at[i] + (n > 0.0f ? v[i] / n * size : 0.0f);
    out[1] = 0.0f;
}

// ---- the way to a store ----

bool ShipScript::findStoreTarget() {
    GameState* g = GameState::current();
    Player* p = g ? g->GetPlayer(entity->getPlayer()) : nullptr;
    if (!p)
        return false;
    float own[3] = {};
    entity->getPosition(own, TickPhysicsObject::NEXT);
    Handle best, lastMother;
    float bestDistance = 0.0f;
    for (int i = 0; i < p->shipsList.getSize(); ++i) {
        const Handle h = p->shipsList[i];
        Entity* e = resolve(h);
        Ship* s = Ship::of(e);
        if (!s || e == entity)
            continue;
        if (s->category == Ship::MOTHERSHIP)
            lastMother = h;
        if (s->category != Ship::LABORATORY || !(s->upgradeFlags & Ship::UPGRADE_LAB_HARVEST) ||
            s->docking.state != 5)
            continue;
        float at[3] = {};
        e->getPosition(at, TickPhysicsObject::NEXT);
        const float d = gap3(at, own);
        // Ties go to the earlier ship of the list.
        if (best.isDummy() || d < bestDistance) {
            best = h;
            bestDistance = d;
        }
    }
    if (best.isDummy())
        best = lastMother;
    if (best.isDummy())
        return false;
    setTarget(best);
    return true;
}

// Prepares a trip to the store for the docking action, which picks up the slot kind and the
// request type when it starts. It needs a current order, whose ranges it computes and uses.
bool ShipScript::goStore() {
    if (!findStoreTarget() || !hasValidTarget())
        return false;
    dock.phase = 0;
    dock.requestType = MSG_REQUEST_HARVESTING_PERMISSION;
    switchOn(DOCKING, false);
    computeRange(8, orders.current, true);
    flight.nearDistance = orders.current->nearRange;
    flight.farDistance = orders.current->farRange;
    dock.slotKind = DockingTag::DOCKING;
    dock.storing = true;
    return true;
}

// ---- the docking action ----

void ShipScript::docking(int id) {
    Action& a = actions[id];
    if (a.stopping) {
        // The approach changes these steering settings, so they are put back for whatever action
        // comes next.
        flight.dockSteerFlag = true;
        flight.avoidanceEnabled = true;
        dock.pendingRequest.granted = false;
        flight.steerStopped = true;
        flight.holdPositionFlag = true;
        return;
    }
    if (a.starting) {
        if (leaveCarrierFirst(DOCKING, false))
            return;
        a.starting = false;
        flight.holdPositionFlag = false;
        flight.steerStopped = true;
        flight.dockSteerFlag = true;
        dock.alignMode = false;
        dock.phase = 0;
        if (ship)
            ship->docking.state = 5;
        flight.nearDistance = orders.current->nearRange;
        flight.farDistance = orders.current->farRange;
        dock.specialRequest = SpecialRequestBlock();
        // The slot kind and the request type are used once and then set to -1, so a later start
        // does not repeat them.
        if (dock.slotKind != -1) {
            releaseSlot(dock.slot);
            askForTag(combat.target.handle, dock.slotKind);
            dock.slotKind = -1;
        }
        if (dock.requestType != -1) {
            setPendingRequest(dock.requestType, combat.target.handle);
            dock.requestType = -1;
        }
    }
    if (!hasValidTarget() || !ship)
        return;
    Entity* partner = resolve(combat.target.handle);
    if (!partner)
        return;
    const bool granted = sendPendingRequest();
    float partnerVelocity[3] = {};
    partner->getVelocity(partnerVelocity, TickPhysicsObject::NEXT);
    Ship* ps = Ship::of(partner);
    const float* escort = ps && !ps->steering.immobile ? ps->steering.lastThrust : nullptr;
    float slotAt[3] = {};
    Quaternion slotTurn;
    Tag* tag = slotTag(dock.slot);
    const bool haveTag = tagPose(tag, slotAt, &slotTurn);
    float partnerAt[3] = {};
    partner->getPosition(partnerAt, TickPhysicsObject::NEXT);
    // Toward the slot's tag, or the partner itself without one.
    auto approach = [&]() {
        float aim[3] = {partnerAt[0], partnerAt[1], partnerAt[2]};
        if (haveTag) {
            float f[3] = {};
            forwardOf(slotTurn, f);
            // The aim lies in front of the tag by the ship's own tag distance: a tag at z = 100
            // facing +z with a distance of 12 gives z = 112. A slot that leads on to another is
            // approached directly.
            const float lead = slotLinked(dock.slot) ? 0.0f : tagDistance();
            for (int i = 0; i < 3; ++i)
                aim[i] = slotAt[i] + f[i] * lead;
        }
        steerTo(aim, partnerVelocity, escort, true);
        combat.target.state = flight.inRange ? 4 : 5;
    };
    switch (dock.phase) {
    case 0: {
        if (!granted) {
            approach();
            break;
        }
        // A bound slot moves the action on. When the tag is only granted further down, this test
        // catches it on the next tick.
        if (dock.slot.bound()) {
            dock.phase = 4;
            ship->docking.state = 4;
            // From here on the ship flies into its partner: the avoidance
            // leaves the partner out.
            ship->docking.dockedIn = partner->getHandle().getId();
            break;
        }
        if (dock.tagA && dock.tagB) {
            float a[3] = {}, b[3] = {}, own[3] = {};
            entity->getPosition(own, TickPhysicsObject::NEXT);
            tagPose(dock.tagA->tag, a, nullptr);
            tagPose(dock.tagB->tag, b, nullptr);
            const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float len = length3(ab);
            float along = 0.0f;
            if (len > 0.0f)
                along = std::fabs(
                    ((own[0] - a[0]) * ab[0] + (own[1] - a[1]) * ab[1] + (own[2] - a[2]) * ab[2]) / len);
            // The standoff is the tag distance plus the ship's offset along that axis, but at
            // least the partner's radius: 10 + 3 = 13 is raised to 40 for a partner of radius 40.
            float band = len + along;
            if (band < partner->getRadius())
                band = partner->getRadius();
            flight.nearDistance = flight.farDistance = band;
            dock.turning = false;
            flight.dockSteerFlag = true;
            dock.phase = 3;
        } else {
            releaseSlot(dock.slot);
            askForTag(combat.target.handle, DockingTag::DOCKING);
            if (!dock.slot.bound() && dock.pendingRequest.type == MSG_REQUEST_HARVESTING_PERMISSION) {
                // Nowhere to dock yet (a carcass names a tag only to a ship
                // near it): the harvest's permission goes back, so the partner
                // is not held for good, and the ship flies on toward it and
                // asks again.
                AIRequest detach(entity->getHandle(), MSG_DETACH_HARVESTER);
                sendRequestTo(detach, combat.target.handle);
                // Clearing the grant is what makes the request go out again on the next tick.
                dock.pendingRequest.sent = dock.pendingRequest.granted = false;
                approach();
            }
        }
        break;
    }
    case 4: {
        flight.nearDistance = entity->getRadius() + tagDistance();
        flight.farDistance = flight.nearDistance + 50.0f;
        if (haveTag) {
            steerTo(slotAt, partnerVelocity, escort, true);
        } else {
            dataError(2, "Waiting for tag and tag.index == -1!");
            steerTo(partnerAt, partnerVelocity, escort, true);
        }
        // While another ship holds the slot, this one keeps steering toward it but claims nothing.
        if (slotOccupied(dock.slot) && !slotOccupantIs(dock.slot, entity->getHandle()))
            break;
        if (!flight.inRange)
            break;
        // The claim is made on arrival and not with the permission, so a ship still far off does
        // not block the slot.
        setSlotOccupant(dock.slot, entity->getHandle());
        ship->docking.state = 0;
        // Tags are lined up only at the last slot of a chain, and only if the ship has both of its
        // own.
        dock.alignMode = !slotLinked(dock.slot) && haveTag && dock.tagA && dock.tagB;
        float f[3] = {};
        forwardOf(slotTurn, f);
        // Only the horizontal part of the tag's direction is used. A tag pointing straight up has
        // none, and the previous direction is kept.
        f[1] = 0.0f;
        const float n = length3(f);
        if (n > 0.0f)
            for (int i = 0; i < 3; ++i)
                dock.slotDirection[i] = f[i] / n;
        if (dock.alignMode) {
            // Where the ship's own docking tag sits, in the ship's frame.
            float b[3] = {}, own[3] = {};
            entity->getPosition(own, TickPhysicsObject::NEXT);
            tagPose(dock.tagB->tag, b, nullptr);
            float local[3] = {b[0] - own[0], b[1] - own[1], b[2] - own[2]};
            // The conjugate of a unit quaternion is its inverse, so this turns the offset from
            // world axes into the ship's own. Phase 2 turns it back out with the slot's rotation.
            if (const Quaternion* q = entity->getOrientation(TickPhysicsObject::NEXT)) {
                Quaternion inverse = *q;
                inverse.conjugate();
                inverse.rotateVector(local);
            }
            for (int i = 0; i < 3; ++i)
                dock.alignOffset[i] = local[i];
        }
        ship->docking.dockedTo = combat.target.handle;
        dock.carrierSlot = dock.slot;
        float own[3] = {};
        entity->getPosition(own, TickPhysicsObject::NEXT);
        // The ship joins the partner's list only if it is really close: with radii of 20 and 80,
        // nearer than 200.
        if (ps && !ps->isDead && gap3(own, partnerAt) < 2.0f * (entity->getRadius() + partner->getRadius()))
            addOnce(ps->docking.dockedShips, entity->getHandle());
        flight.nearDistance = flight.farDistance = 0.0f;
        // The slot lies on or in the partner: the final approach flies
        // straight in.
        flight.avoidanceEnabled = false;
        dock.phase = 2;
        break;
    }
    case 2: {
        float pose[3] = {slotAt[0], slotAt[1], slotAt[2]};
        if (!haveTag)
            for (int i = 0; i < 3; ++i)
                pose[i] = partnerAt[i];
        // Taking the offset away puts the ship's tag, and not its centre, on the slot. With an
        // offset of -8 along z and an unturned slot at z = 100, the centre goes to 108.
        if (dock.alignMode) {
            float off[3] = {dock.alignOffset[0], dock.alignOffset[1], dock.alignOffset[2]};
            slotTurn.rotateVector(off);
            for (int i = 0; i < 3; ++i)
                pose[i] -= off[i];
        }
        if (ship->flightModel == 0) {
            steerTo(pose, partnerVelocity, escort, flight.dockSteerFlag);
            float own[3] = {};
            entity->getPosition(own, TickPhysicsObject::NEXT);
            flight.targetDistance = gap3(own, pose);
            // Within 10 units steering gives way to gliding, which begins on the next tick because
            // this one ends here.
            if (flight.targetDistance < 10.0f) {
                ship->setFlightModel(2);
                flightModel = nullptr;
            }
            break;
        }
        Speed_Heading* glide = Speed_Heading::of(entity->getPhysicsScript());
        if (glide) {
            const MVector3 point(pose), heading(dock.slotDirection);
            // A new glide is started only when the slot has moved or none is set; otherwise a
            // running glide would begin again on every tick and its elapsed time would not build
            // up.
            if (gap3(glide->targetPosition.Ptr(), pose) > 0.0f || glide->duration <= 0.0f)
                glide->glideTo(&point, &heading, -1.0f);
        }
        float own[3] = {};
        entity->getPosition(own, TickPhysicsObject::NEXT);
        flight.targetDistance = gap3(own, pose);
        setEngineEffects(20.0f);
        if (flight.targetDistance >= 2.0f)
            break;
        flight.dockSteerFlag = false;
        // The special request is sent only once the next slot is free, and both are tried again
        // each tick until they succeed.
        if (linkedSlotFree(0) && specialRequest(0))
            dockAtSlot();
        break;
    }
    case 3: {
        if (!dock.turning) {
            steerTo(partnerAt, partnerVelocity, ps && !ps->isDead ? ps->steering.lastThrust : nullptr, true);
            if (flight.inRange) {
                flight.steerStopped = false;
                flight.dockSteerFlag = false;
                dock.turning = true;
            }
            break;
        }
        PhysicsScript* model = flightModel;
        if (!model || !dock.tagB)
            break;
        // Point the ship's end tag at the target.
        float b[3] = {}, own[3] = {};
        entity->getPosition(own, TickPhysicsObject::NEXT);
        if (!tagPose(dock.tagB->tag, b, nullptr))
            break;
        // The aim is the ship's own position plus the way from its tag to the partner, at the
        // ship's own height. The heading thus becomes parallel to the line from tag to partner.
        const MVector3 aim(own[0] + partnerAt[0] - b[0], own[1], own[2] + partnerAt[2] - b[2]);
        model->setTargetPoint(&aim);
        if (model->getHeadingErrorDegrees() < 2.0f) {
            ship->docking.state = 1;
            ship->docking.dockedTo = combat.target.handle;
            releaseSlot(dock.carrierSlot);
        }
        break;
    }
    // Holds the docked ship to the moving slot. A ship attached to the partner uses neither of
    // these flight models and needs no steering here.
    case 5: {
        float pose[3] = {slotAt[0], slotAt[1], slotAt[2]};
        if (ship->flightModel == 2) {
            if (Speed_Heading* glide = Speed_Heading::of(entity->getPhysicsScript())) {
                const MVector3 point(pose), heading(dock.slotDirection);
                glide->glideTo(&point, &heading, 1.0f);
            }
            setEngineEffects(length3(partnerVelocity));
            flight.targetDistance = 0.0f;
        } else if (ship->flightModel == 0 && haveTag) {
            for (int i = 0; i < 3; ++i)
                pose[i] += dock.offset[i];
            if (World* w = World::current(); w && w->IsCollisionInfoAvailable() && flightModel) {
                flightModel->matchVelocity(combat.target.handle);
                flight.arrived = true;
                setEngineEffects(0.0f);
            } else {
                steerTo(pose, partnerVelocity, nullptr, flight.dockSteerFlag);
            }
            if (!flight.dockSteerFlag && flightModel) {
                float own[3] = {};
                entity->getPosition(own, TickPhysicsObject::NEXT);
                const MVector3 face(own[0] + dock.slotDirection[0], own[1] + dock.slotDirection[1],
                                    own[2] + dock.slotDirection[2]);
                flightModel->setTargetPoint(&face);
            }
        }
        break;
    }
    default:
        break;
    }
}

// The end of the final approach: on into a linked slot, into a bay, or
// attached at an attachment point.
void ShipScript::dockAtSlot() {
    // The phase stays at 2 after moving on, so the next tick approaches the following slot in the
    // same way. The steer flag, cleared just before this call, is set again for that.
    if (slotLinked(dock.slot)) {
        leaveSlot(0);
        dock.carrierSlot = dock.slot;
        flight.dockSteerFlag = true;
        return;
    }
    ship->docking.dockedTo = combat.target.handle;
    Entity* partner = resolve(combat.target.handle);
    float own[3] = {};
    entity->getPosition(own, TickPhysicsObject::NEXT);
    if (dock.slot.isEntityTag == 1 || slotMode(dock.slot) != 0) {
        flight.dockSteerFlag = false;
        bool done = false;
        if (ship->flightModel == 2) {
            Speed_Heading* glide = Speed_Heading::of(entity->getPhysicsScript());
            // A glide has to run its full time, and a missing one counts as finished.
            done = !glide || glide->elapsed >= glide->duration;
        } else if (flightModel) {
            const MVector3 face(own[0] + dock.slotDirection[0], own[1] + dock.slotDirection[1],
                                own[2] + dock.slotDirection[2]);
            flightModel->setTargetPoint(&face);
            done = flightModel->getHeadingErrorDegrees() < 5.0f;
        }
        // Nothing has been changed for good yet, so phase 2 simply calls again on the next tick.
        if (!done)
            return;
        ship->docking.docked = false;
        dock.carrierSlot = dock.slot;
        sendSlotNotice(false);
        ship->docking.state = 1;
        float at[3] = {};
        // An aligned ship keeps its present distance from the tag. The others get an offset of
        // zero and report themselves as docked.
        if (dock.alignMode && tagPose(slotTag(dock.slot), at, nullptr)) {
            for (int i = 0; i < 3; ++i)
                dock.offset[i] = own[i] - at[i];
        } else {
            for (float& v : dock.offset)
                v = 0.0f;
            AIRequest request(entity->getHandle(), MSG_DOCKED);
            sendRequestTo(request, combat.target.handle);
        }
        dock.phase = 5;
        return;
    }
    // An attachment point: the ship rides on the partner, hidden.
    ship->docking.docked = true;
    sendSlotNotice(false);
    AIRequest request(entity->getHandle(), MSG_DOCKED);
    sendRequestTo(request, combat.target.handle);
    ship->docking.state = 1;
    // The tag is fetched before the slot reference is wiped below, since it cannot be found
    // afterwards.
    Tag* tag = slotTag(dock.slot);
    ship->setFlightModel(1);
    flightModel = nullptr;
    if (Attached_Detached* held = Attached_Detached::of(entity->getPhysicsScript())) {
        held->attach(partner ? partner->getHandle() : Handle::dummy(), tag);
        const Quaternion identity;
        held->setLocalOrientation(&identity);
    }
    // The reference goes; the ship stays the point's occupant while it rides there.
    const int last = dock.slot.requestKind;
    // The reference is overwritten and not released, because releasing it would also clear the
    // occupant. The carrier slot still names the place, and a later launch takes it from there.
    dock.slot = SlotRef();
    dock.slot.lastRequestKind = last;
    entity->setDrawable(false);
    entity->setCollidable(false);
    // The clone is hidden together with the ship; leaveSlot shows both again.
    if (Entity* clone = resolve(production.clone)) {
        clone->setDrawable(false);
        clone->setCollidable(false);
    }
    dock.phase = 5;
}
