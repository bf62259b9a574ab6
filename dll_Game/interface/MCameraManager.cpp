/*
 * Turns player input and trigger-script requests into the motion of a polar camera. Init builds
 * the camera at the party's start; without one, Advance returns at once. The Queue methods gather
 * focus, rotation, zoom and pan, and Advance, run once per tick, first reads the messenger's
 * requests and then applies what was gathered. While a scripted camera is followed, its entity's
 * pose takes the place of player control. Travel measures add up how far the player rotated,
 * zoomed or panned, and are reported to the requester once a limit is passed.
 */
#include "interface/MCameraManager.h"

#include "entities/Quaker.h"
#include "foundation/Config.h"
#include "foundation/collision/MBox.h"
#include "foundation/math/MMatrix.h"
#include "foundation/math/MPlane.h"
#include "foundation/math/MQuat.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "sound/SoundManager.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "view/PolarCamera.h"
#include "interface/MGuiInfoCollector.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "core/WorldDef.h"
#include "lua/EventReactor.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdint>
#include <cstdio>
#include <cstring>

MCameraManager* MCameraManager::existing = nullptr;
// Holds 4:3 until Init reads the player's setting; frameFleet and the new camera both take their
// aspect from here.
float MCameraManager::defaultAspect = 1.3333334f;

namespace {

using MMath::MVector3;

// The interface requests and notices the manager answers or raises.
enum {
    EVENT_ORDER_DONE = 7,
    EVENT_CAMERA_FOCUSED = 18,
    EVENT_CAMERA_DEFOCUSED = 19,
    EVENT_CHOOSE_CAMERA = 34,
    EVENT_FOCUS_CAMERA = 35,
    EVENT_DEFOCUS_CAMERA = 36,
    EVENT_DEFOCUS_CAMERA_FROM = 37,
    EVENT_MEASURE_CAMERA = 39,
    // Same number as the request: it goes back as the first word of the done notice, so the
    // receiver can tell which order has ended.
    ORDER_MEASURE = 39,
    STATUS_SUCCESS = 0,
    STATUS_INTERRUPTED = 4,
};
// listen() tests the first id alone to learn whether the whole list is registered, so these must
// be registered and dropped together.
const int LISTENED[] = {31, 32, 34, 35, 36, 37, 39};

// Camera position relative to the start position, about 317 units away. Without a start position
// it is used as it stands, from the world's origin.
const float START_OFFSET[3] = {132.16f, 171.25f, 232.32f};
const Quaternion START_ORIENTATION(0.920171f, -0.259699f, 0.281974f, 0.079581f);
// Radians per unit of queued input: an input of 100 turns the view by 0.225, about 13 degrees.
const float ROTATE_SCALE = 0.00225f;
const float MAX_PAN_SPEED = 200.0f;

// Null while there is no framework, so callers test the result before use.
Messenger* messenger() {
    Framework* fw = Framework::framework;
    return fw ? fw->messenger : nullptr;
}

World* world() {
    return World::current();
}

// Advance reads the camera's place from record 1, while new orientations are written to record 2
// before the camera's own advance().
MVector3 position(const PolarCamera* c, int record) {
    float p[3];
    c->pose.getPosition(p, record);
    return MVector3(p);
}

// The direction the camera draws in: its orientation applied to -Z.
MVector3 viewDirection(const Quaternion& q) {
    float back[3];
    axesOf(q, nullptr, nullptr, back);
    return -MVector3(back);
}

// The orientation whose axes are right, up and back.
Quaternion fromAxes(const MVector3& right, const MVector3& up, const MVector3& back) {
    MMath::MMatrix m;
    m.Init(right, up, back, MVector3(0, 0, 0));
    MMath::MQuat q;
    q.FromMatrix(m);
    q.Normalize();
    return Quaternion(q);
}

// An orientation that looks along dir with the up vector as near up as
// the direction allows.
Quaternion lookAlong(const MVector3& dir, const MVector3& up) {
    // dir must not be parallel to up, or the cross product vanishes and leaves no right axis.
    // Advance picks another up vector for a view straight up or down.
    const MVector3 back = -dir.Normalized();
    // a.Cross(b) is b x a: right = up x back, up = back x right.
    MVector3 right = back.Cross(up);
    // The cross product's length is the sine of the angle between its inputs, so right has to be
    // brought to unit length; u then comes out as a unit vector by itself.
    right.Normalize();
    const MVector3 u = right.Cross(back);
    return fromAxes(right, u, back);
}

// Result in radians, from 0 to pi. Vectors of almost no length give 0 instead of a division by
// zero, and the cosine is bounded because rounding can carry it past 1, where acos yields NaN.
float angleBetween(const MVector3& a, const MVector3& b) {
    const float la = a.Length(), lb = b.Length();
    if (la <= 1e-6f || lb <= 1e-6f)
        return 0.0f;
    const float c = a.Dot(b) / (la * lb);
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 3.1415927f;
    return std::acos(c);
}

int32_t word(const Message* m, int i) {
    return m->parameters[i].getInt();
}

// A handle takes two parameters in a row, so a handle at 1 uses up 1 and 2.
Handle handleAt(const Message* m, int i) {
    return Handle(word(m, i), word(m, i + 1));
}

} // namespace

// Creates the manager on first use and renews the registrations on each call, so fetching it is
// enough to reconnect it to a new messenger.
MCameraManager* MCameraManager::Instance() {
    if (!existing)
        existing = new MCameraManager();
    existing->listen();
    return existing;
}

namespace {

// The screens' switch of the pan, posted by the order processor.
void onEnablePan(const std::vector<EventData>& args, void* user) {
    // Presence decides, not the value: no argument or one of type NONE turns the pan off, and an
    // argument of another type turns it on, even if it holds zero.
    static_cast<MCameraManager*>(user)->EnableCameraPan(!args.empty() &&
                                                        args[0].getType() != EventData::NONE);
}

} // namespace

MCameraManager::MCameraManager() {
    listen();
}

// The reactor was given a raw pointer to this object, so the handler must go before the object
// does.
MCameraManager::~MCameraManager() {
    gEventReactor.unregisterHandler("ENABLE_INGAME_CAMERA_PAN", onEnablePan);
    unlisten();
    Release();
    if (existing == this)
        existing = nullptr;
}

// May be called as often as wanted: it returns early when this messenger already has the
// listeners.
void MCameraManager::listen() {
    // again after every clearing of the reactor's handlers (a duplicate is ignored)
    gEventReactor.registerHandler("ENABLE_INGAME_CAMERA_PAN", onEnablePan, this);
    Messenger* m = messenger();
    // A new messenger may stand where the old one stood: it has no
    // listeners yet, whatever its address.
    if (!m || (m == listenedOn && m->hasListeners(LISTENED[0])))
        return;
    // A trigger script posts a request only while it has a listener.
    for (int id : LISTENED)
        m->registerListener(id);
    listenedOn = m;
}

void MCameraManager::unlisten() {
    Messenger* m = messenger();
    // A messenger made since then never had them.
    if (m && m == listenedOn)
        for (int id : LISTENED)
            m->unregisterListener(id);
    listenedOn = nullptr;
}

// The pointer is cleared as well, since the other methods take null to mean that there is no
// camera yet, and Init may call this again.
void MCameraManager::Release() {
    delete currentCamera;
    currentCamera = nullptr;
}

int MCameraManager::localParty() {
    return MsGUI::MGuiInfoCollector::Instance()->GetActivePlayerID();
}

// A negative player means "find out": the game state is asked first, then the game flow. If both
// fail, the default pose is used and frameFleet leaves it alone.
void MCameraManager::Init(int player) {
    listen();
    Release();
    panEnabled = 1;
    focusGroup.clear();
    rotateZoomQueue = panVelocity = panQueue = MVector3(0, 0, 0);
    zoomSpeed = 0.0f;
    focusedOnUnit = 0;

    Framework* fw = Framework::framework;
    GameState* state = GameState::current();
    if (player < 0 && state)
        player = state->GetActivePlayerID();
    if (player < 0 && fw && fw->gameFlow)
        player = fw->gameFlow->playerId;

    float at[3] = {START_OFFSET[0], START_OFFSET[1], START_OFFSET[2]};
    Quaternion orientation = START_ORIENTATION;
    const StartPosition* start = nullptr;
    if (player >= 0 && player < GameState::MAX_PARTIES && state && state->worldDef) {
        // The start index comes from the match's data, so it is checked against the world's count
        // before it is used.
        const int k = state->players[player].startPos;
        if (k >= 0 && k < state->worldDef->numStartPositions)
            start = &state->worldDef->startPositions[k];
    }
    if (start) {
        // Offset and orientation are both turned by the start's own orientation, so each party
        // sees its start from the same relative side.
        float offset[3] = {START_OFFSET[0], START_OFFSET[1], START_OFFSET[2]};
        start->orientation.rotateVector(offset);
        for (int i = 0; i < 3; ++i)
            at[i] = start->position[i] + offset[i];
        orientation = start->orientation;
        orientation.mul(START_ORIENTATION);
    }
    orientation.normalize();

    CfgVar* aspect = fw && fw->config ? fw->config->get("optAspect") : nullptr;
    const int choice = aspect ? aspect->getInt() : 0;
    // 1 selects 16:9 and 2 selects 16:10; other values, or a missing setting, give 4:3.
    defaultAspect = choice == 1 ? 1.7777778f : choice == 2 ? 1.6f : 1.3333334f;
    CfgVar* fov = fw && fw->config ? fw->config->get("fov") : nullptr;
    // In degrees. This and defaultAspect must be set before frameFleet, which works out its
    // distance from both.
    fieldOfView = defaultFov = fov ? float(fov->getInt()) : 70.0f;
    frameFleet(player, orientation, at);

    currentCamera = new PolarCamera(fieldOfView, at, &orientation);
    currentCamera->aspect = defaultAspect;
    currentCamera->near = 0.5f;
    currentCamera->far = 40000.0f;
    currentCamera->UpdateCameraPoints();
    currentCamera->setUpAlignment(true);
}

// The start pose's view, moved so that it frames the party's ships: as near
// as lets every one of them, with its radius, stand inside the middle of the
// view clear of the panels. Without ships of the party the pose stays.
void MCameraManager::frameFleet(int player, const Quaternion& orientation, float* at) const {
    World* w = world();
    if (!w || player < 0)
        return;
    // Ships are kept in a list because the distance can be found only after the centre of all of
    // them is known.
    struct Seen {
        MVector3 p;
        float r;
    };
    std::vector<Seen> ships;
    MVector3 lo, hi;
    const int it = w->openIterator(nullptr);
    while (Entity* e = w->nextEntity(it)) {
        const Ship* s = Ship::of(e);
        // Dead ships and those inside a dock are left out, so they don't widen the view.
        if (!s || e->getPlayer() != player || s->isDead || s->docking.inside)
            continue;
        float p[3];
        e->getPosition(p, 1);
        const MVector3 v(p);
        if (ships.empty())
            lo = hi = v;
        lo = MVector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = MVector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        ships.push_back({v, e->getRadius()});
    }
    // Closed before the early return below, so that an empty result doesn't leave the iterator
    // open.
    w->closeIterator(it);
    if (ships.empty())
        return;
    float r[3], u[3], b[3];
    axesOf(orientation, r, u, b);
    const MVector3 right(r), up(u), forward = -MVector3(b);
    // Middle of the bounding box, not the average position: a cluster on one side doesn't pull the
    // view away from a lone ship on the other.
    const MVector3 centre = (lo + hi) * 0.5f;
    // The share of the half view the ships may take across and up.
    const float tanUp = std::tan(fieldOfView * 0.5f * 3.1415927f / 180.0f);
    // With 70 degrees and 4:3, tanUp is 0.700, across 0.747 and upward 0.490.
    const float across = tanUp * defaultAspect * 0.8f, upward = tanUp * 0.7f;
    // The least distance, which keeps a single small ship from filling the view.
    float distance = 100.0f;
    for (const Seen& s : ships) {
        const MVector3 d = s.p - centre;
        const float depth = d.Dot(forward);
        // A ship's distance from the camera is distance + depth, and its offset plus radius must
        // fit in across times that. A ship 100 to the side with radius 20 at depth 0 needs 120 /
        // 0.747, about 161; at depth -50, nearer the camera, it needs 211.
        distance = std::max(distance, (std::fabs(d.Dot(right)) + s.r) / across - depth);
        distance = std::max(distance, (std::fabs(d.Dot(up)) + s.r) / upward - depth);
    }
    const MVector3 from = centre - forward * distance;
    at[0] = from.x;
    at[1] = from.y;
    at[2] = from.z;
}

// Raw input units, summed until the next Advance scales them. x holds yaw, y pitch and z the zoom.
void MCameraManager::QueueRotate(float yaw, float pitch) {
    rotateZoomQueue.x += yaw;
    rotateZoomQueue.y += pitch;
}

void MCameraManager::QueueZoom(float amount) {
    rotateZoomQueue.z += amount;
}

// The result is a world-space velocity change, fixed by the camera's right axis at the time of the
// call. With a tick of 0.1, a dx of 1 adds 10 along that axis. The third argument is ignored.
void MCameraManager::QueuePan(float dx, float dy, float) {
    if (!currentCamera || !panEnabled)
        return;
    float r[3];
    currentCamera->getCoordSystem(r, nullptr, nullptr, 1);
    const MVector3 right(r);
    const float dt = SimClock::tickLength();
    // The camera looks along its -z: a positive dy (the top edge) moves it
    // forward over the ground, up x right, and a negative one back.
    panQueue += right.Cross(MVector3(0, 1, 0)) * (dy * 100.0f * dt) + right * (dx * 100.0f * dt);
}

// Replaces an earlier group that hasn't been taken up yet; an empty group leaves the focus as it
// is.
void MCameraManager::QueueFocus(const Group& group) {
    focusGroup = group;
}

// Lasts only for a while under player control: Advance brings the angle back to defaultFov by one
// degree per tick.
void MCameraManager::SetFOV(float fov) {
    if (!currentCamera)
        return;
    fieldOfView = fov;
    currentCamera->setFOV(fov);
}

void MCameraManager::SetAspect(float aspect) {
    if (currentCamera)
        currentCamera->setAspect(aspect);
}

// A negative style asks for no notice.
void MCameraManager::DispatchCameraFocused(int style) {
    Messenger* m = messenger();
    if (style < 0 || !m || !m->hasListeners(EVENT_CAMERA_FOCUSED))
        return;
    const int32_t data[] = {localParty(), style};
    // Trigger scripts wait for it on every machine.
    m->generateEvent(EVENT_CAMERA_FOCUSED, data, true);
}

// A request id of -1 stands for nobody waiting. The notice carries the order, the status and the
// request id, with the other words filled with -1.
void MCameraManager::reportMeasure(int requestId, int status) {
    Messenger* m = messenger();
    if (requestId == -1 || !m || !m->hasListeners(EVENT_ORDER_DONE))
        return;
    const int32_t data[] = {ORDER_MEASURE, status, requestId, -1, -1, -1, -1};
    m->generateEvent(EVENT_ORDER_DONE, data, true);
}

// Each loop reads the messenger's result list from index 0, so one poll's results must be used up
// before the next poll. Requests addressed to another party are passed over.
void MCameraManager::HandleMessages() {
    Messenger* m = messenger();
    if (!currentCamera || !m)
        return;
    const int me = localParty();
    World* w = world();

    const int measures = m->pollEvent(EVENT_MEASURE_CAMERA);
    // Reports are queued, not polled: the result list stays whole.
    for (int i = 0; i < measures; ++i) {
        const Message* e = m->getEventCollection()[i];
        const int mode = word(e, 2);
        // Word 0 is the request id, 1 the party, 2 the mode and 3 the limit as a float. The mode
        // is an index into travelMeasures, hence the range check.
        if (word(e, 1) != me || mode < 0 || mode >= NUM_MEASURES)
            continue;
        CameraTravel& slot = travelMeasures[mode];
        // One measure runs per mode. A newcomer takes the slot, and the earlier requester is told
        // of the interruption so that it doesn't wait forever.
        if (slot.active)
            reportMeasure(slot.requestId, STATUS_INTERRUPTED);
        slot.active = true;
        slot.requestId = word(e, 0);
        slot.progress = 0.0f;
        slot.limit = e->parameters[3].getFloat();
    }

    const int chosen = m->pollEvent(EVENT_CHOOSE_CAMERA);
    for (int i = 0; i < chosen; ++i) {
        const Message* e = m->getEventCollection()[i];
        if (word(e, 0) != me)
            continue;
        Handle h = handleAt(e, 1);
        Entity* camera = w ? w->getEntity(h) : nullptr;
        if (camera) {
            // From here Advance copies this entity's pose and skips the player's focus, rotation,
            // zoom and pan.
            followingScripted = 1;
            scriptedCamera = h;
            controlEnabled = 0;
            currentCamera->set(camera);
            currentCamera->defocus();
        } else if (GameState* state = GameState::current()) {
            char text[96];
            std::snprintf(text, sizeof text, "cannot find camera: %s", h.toString());
            state->announce(text, -1);
        }
    }

    const int focus = m->pollEvent(EVENT_FOCUS_CAMERA);
    for (int i = 0; i < focus; ++i) {
        const Message* e = m->getEventCollection()[i];
        // The last request for this party wins, also over a group from QueueFocus, and Advance
        // applies it in the same tick.
        if (word(e, 0) == me)
            focusGroup = Group(handleAt(e, 1));
    }

    const int defocus = m->pollEvent(EVENT_DEFOCUS_CAMERA);
    for (int i = 0; i < defocus; ++i)
        if (word(m->getEventCollection()[i], 0) == me)
            currentCamera->defocus();

    const int from = m->pollEvent(EVENT_DEFOCUS_CAMERA_FROM);
    for (int i = 0; i < from; ++i) {
        const Message* e = m->getEventCollection()[i];
        if (word(e, 0) != me || !currentCamera->isFocused())
            continue;
        const Handle h = handleAt(e, 1);
        // The unit may be the target itself or the one member of a target group. A larger group
        // keeps its focus even if the unit belongs to it. The type test comes before the group
        // pointer is used.
        const bool entity =
            currentCamera->getTargetType() == PolarCamera::ENTITY && currentCamera->getTargetEntity() == h;
        Group* g = currentCamera->getTargetGroup();
        const bool single =
            currentCamera->getTargetType() == PolarCamera::GROUP && g->getSize() == 1 && g->getMember(0) == h;
        if (entity || single)
            currentCamera->defocus();
    }
    m->clearResultEvents();
}

// Sums the quakes in reach, each fading evenly with age and with distance. Strength 2 at age 1 of
// 4 and distance 50 of 200 gives 0.75 * 0.75 * 2 = 1.125.
void MCameraManager::applyShake() {
    GameState* state = GameState::current();
    World* w = world();
    float shake = 0.0f;
    if (state && state->type800Entities && w) {
        const MVector3 at = position(currentCamera, 1);
        Group* quakers = state->type800Entities;
        for (int i = 0; i < quakers->getSize(); ++i) {
            Handle h = quakers->getMember(i);
            Entity* e = w->getEntity(h);
            const Quaker* q = Quaker::of(e);
            // Radius and lifetime are divisors below, so zero must not get through.
            if (!q || q->radius <= 0.0f || q->lifetime <= 0.0f)
                continue;
            float p[3];
            e->getPosition(p, 1);
            const float d = (MVector3(p) - at).Length();
            if (d < q->radius)
                shake += (1.0f - q->age / q->lifetime) * (1.0f - d / q->radius) * q->strength;
        }
    }
    // Set on each tick, zero included, so that the shaking ends when the quakes do.
    currentCamera->setQuakeStrength(shake);
}

void MCameraManager::followScriptedCamera() {
    World* w = world();
    Entity* e = w ? w->getEntity(scriptedCamera) : nullptr;
    // With the entity gone, record 2 is left unwritten and player control stays off.
    if (!e) {
        controlEnabled = 0;
        return;
    }
    PhysicsObject* next = currentCamera->pose.getRecord(2);
    float p[3];
    e->interpPosition(p);
    std::memcpy(next->position, p, sizeof p);
    next->orientation = e->interpOrientation();
}

void MCameraManager::Rotate(float yawInput, float pitchInput, float pivotDistance) {
    const float yaw = yawInput * ROTATE_SCALE;
    float pitch = pitchInput * ROTATE_SCALE;
    float back[3];
    currentCamera->getCoordSystem(nullptr, nullptr, back, 1);
    // The forward axis, so the limits keep the view itself off the poles.
    // The polar camera turns the view up for a positive pitch.
    const MVector3 f = -MVector3(back);
    // The limits keep the view 0.1 radians off straight down and straight up. A level view may
    // pitch by up to 1.47 either way, so an input of -1000, or -2.25, is cut to -1.47. If the view
    // is already too close to a pole, the limit pushes it back out.
    const float lowest = 0.1f - angleBetween(MVector3(0, -1, 0), f);
    const float highest = angleBetween(MVector3(0, 1, 0), f) - 0.1f;
    if (pitch < lowest)
        pitch = lowest;
    if (pitch > highest)
        pitch = highest;
    currentCamera->rotate(yaw, pitch, currentCamera->isFocused() ? 0.0f : pivotDistance);
    CameraTravel& r = travelMeasures[MEASURE_ROTATION];
    // Counts the turn after the limits, so pushing against a pole adds nothing. A yaw input of 100
    // with a tick of 0.1 adds 0.225 * 0.1 / 0.0045 = 5.
    if (r.active)
        r.progress += (std::fabs(yaw) + std::fabs(pitch)) * SimClock::tickLength() / 0.0045f;
}

// A focused camera is zoomed here and zero is returned; for a free one the result is a velocity
// along the view, which Advance adds to the pan.
MVector3 MCameraManager::Zoom(float amount, float viewDistance, const MVector3& direction) {
    const float step = 2.0f * amount;
    const float dt = SimClock::tickLength();
    MVector3 displacement(0, 0, 0);
    if (currentCamera->isFocused()) {
        zoomSpeed += step;
        currentCamera->zoom(2.0f * zoomSpeed);
    } else {
        // Between 30 and 900 from the ground both directions work. Nearer than that, input can
        // only back off, and farther out it can only approach.
        if ((viewDistance > 30.0f && viewDistance < 900.0f) || (step < 0 && viewDistance <= 30.0f) ||
            (step > 0 && viewDistance >= 900.0f))
            zoomSpeed += step;
        // Stops the approach before it passes the 30 mark: at distance 40 with a tick of 0.1, a
        // speed of 150 would cover 15 of the 10 left, so it is dropped.
        if (viewDistance - 30.0f < dt * zoomSpeed)
            zoomSpeed = 0.0f;
        displacement = direction * zoomSpeed;
    }
    // Halving per tick lets the zoom glide out after the input ends; the cutoff turns the endless
    // tail into a true zero.
    zoomSpeed *= 0.5f;
    if (std::fabs(zoomSpeed) <= 0.000001f)
        zoomSpeed = 0.0f;
    CameraTravel& z = travelMeasures[MEASURE_ZOOM];
    if (z.active)
        z.progress += std::fabs(zoomSpeed) * dt;
    return displacement;
}

// The order matters: requests are read before the focus is settled, the move comes before the
// clipping, and measures and sound follow the camera's own step.
void MCameraManager::Advance() {
    if (!currentCamera)
        return;
    listen();
    HandleMessages();
    applyShake();
    const float dt = SimClock::tickLength();

    if (followingScripted) {
        followScriptedCamera();
    } else if (controlEnabled) {
        if (fieldOfView > defaultFov)
            SetFOV(fieldOfView - 1.0f < defaultFov ? defaultFov : fieldOfView - 1.0f);
        else if (fieldOfView < defaultFov)
            SetFOV(fieldOfView + 1.0f > defaultFov ? defaultFov : fieldOfView + 1.0f);

        if (focusGroup.getSize() == 1) {
            currentCamera->focus(focusGroup.getMember(0));
            // Marks a single unit as the target. It allows the closer zoom limit below and makes
            // the later loss of focus worth a notice.
            focusedOnUnit = 1;
            DispatchCameraFocused(0);
        } else if (focusGroup.getSize() > 1) {
            currentCamera->focus(&focusGroup);
            DispatchCameraFocused(0);
        }
        focusGroup.clear();

        currentCamera->setZoomLimits(focusedOnUnit ? 0.3f : 1.0f, 1000.0f);

        const MVector3 at = position(currentCamera, 1);
        const MVector3 view = viewDirection(currentCamera->pose.getOrientation(1));
        const MMath::MPlane ground(MVector3(0, 1, 0), 0.0f);
        MVector3 hit;
        float viewDistance = 0.0f;
        if (ground.Intersect(at, view, hit)) {
            viewDistance = (hit - at).Length();
        } else if (!currentCamera->isFocused()) {
            // Looking above the horizon: turn to the ground ahead first.
            MVector3 target = at + view * 1000.0f;
            target.y = 0.0f;
            const MVector3 dir = (target - at).Normalized();
            MVector3 up(0, 1, 0);
            // Straight up or down, the world's up is parallel to the view and can't define a right
            // axis, so a horizontal one stands in.
            if (dir.x == 0.0f && dir.z == 0.0f)
                up = dir.y < 0.0f ? MVector3(0, 0, 1) : MVector3(0, 0, -1);
            currentCamera->pose.getRecord(2)->orientation = lookAlong(dir, up);
            currentCamera->advance();
            // Leaves before the queues are cleared, so the input waits for a tick in which the
            // view meets the ground.
            return;
        }

        float r[3], b[3];
        currentCamera->getCoordSystem(r, nullptr, b, 2);
        // A right axis with a vertical part means the view is rolled. Such a tick levels it in
        // place of rotating, and the queued rotation is dropped at the end.
        if (std::fabs(r[1]) > 0.000001f) {
            // The level right axis across the unchanged forward one, on the
            // side the old right axis was (a.Cross(b) is b x a).
            const MVector3 forward = -MVector3(b);
            MVector3 right = MVector3(0, 1, 0).Cross(forward);
            // Fails when the view is vertical; the old right axis, flattened, then serves instead.
            if (!right.Normalize())
                right = MVector3(r[0], 0.0f, r[2]).Normalized();
            if (right.Dot(MVector3(r[0], 0.0f, r[2])) < 0.0f)
                right = -right;
            const MVector3 up = forward.Cross(right);
            currentCamera->pose.getRecord(2)->orientation = fromAxes(right, up, -forward);
        } else {
            Rotate(rotateZoomQueue.x, rotateZoomQueue.y, viewDistance);
        }

        const MVector3 displacement = Zoom(rotateZoomQueue.z, viewDistance, view);

        const bool panned = panQueue.x != 0.0f || panQueue.y != 0.0f || panQueue.z != 0.0f;
        if (panned) {
            panVelocity += panQueue;
            const float speed = panVelocity.Length();
            // Scales the whole vector, so the cap changes the speed but not the direction.
            if (speed > MAX_PAN_SPEED)
                panVelocity = panVelocity * (MAX_PAN_SPEED / speed);
            CameraTravel& p = travelMeasures[MEASURE_PAN];
            if (p.active)
                p.progress += (std::fabs(panVelocity.y) + std::fabs(panVelocity.x)) * dt;
            // Panning breaks the focus, and the move below then applies in the same tick.
            currentCamera->defocus();
        } else {
            panVelocity = panVelocity * 0.5f;
        }

        if (!currentCamera->isFocused()) {
            const MVector3 v = displacement + panVelocity;
            currentCamera->move(v.x, v.y, v.z);
            // Reached when a camera that was on a unit has lost its focus. The second word is 0 if
            // the player panned away and 1 otherwise, such as after a defocus request.
            if (focusedOnUnit) {
                Messenger* m = messenger();
                if (m && m->hasListeners(EVENT_CAMERA_DEFOCUSED)) {
                    const int32_t data[] = {localParty(), panned ? 0 : 1};
                    m->generateEvent(EVENT_CAMERA_DEFOCUSED, data, true);
                }
                focusedOnUnit = 0;
            }
        }

        World* w = world();
        if (w)
            if (MCore::MSmartPtr<MCore::MCollision::MBox> area = w->GetGamePlayArea())
                currentCamera->ClipCamera(area);
    }

    // Cleared even while a script holds the camera, so input from that time doesn't burst out
    // later.
    rotateZoomQueue = panQueue = MVector3(0, 0, 0);
    currentCamera->advance();
    finishMeasures();
    updateListener();
}

void MCameraManager::finishMeasures() {
    // The limit must be exceeded, not just met, so a limit of 0 still needs some movement. The
    // slot is freed first, and each request is reported as done once.
    for (CameraTravel& t : travelMeasures)
        if (t.active && t.progress > t.limit) {
            t.active = false;
            reportMeasure(t.requestId, STATUS_SUCCESS);
        }
}

// Runs after the camera's step, so sounds are heard from the new pose. The listener wants a
// forward axis, which is the camera's back axis negated.
void MCameraManager::updateListener() {
    Framework* fw = Framework::framework;
    SoundManager* sound = fw ? fw->soundManager : nullptr;
    if (!sound)
        return;
    float p[3], u[3], b[3];
    currentCamera->pose.getPosition(p, 1);
    currentCamera->getCoordSystem(nullptr, u, b, 1);
    const float forward[3] = {-b[0], -b[1], -b[2]};
    sound->setListenerPos(p);
    sound->setListenerOrient(forward, u);
}
