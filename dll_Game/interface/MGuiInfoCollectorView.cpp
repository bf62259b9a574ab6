// The collector's view of the world: the visible objects of each pass,
// their projection onto the virtual screen, the cursor ray and the picking,
// the minimap and the ring cursor.
#include "interface/MGuiInfoCollector.h"
#include "interface/InGameDrawCallbacks.h"

#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MRay.h"
#include "foundation/math/MMatrix.h"
#include "foundation/math/MPlane.h"
#include "framework/Framework.h"
#include "graphics/IRenderer.h"
#include "graphics/physics/SimClock.h"
#include "view/PolarCamera.h"
#include "gui/MGameEvent.h"
#include "interface/MCameraManager.h"
#include "interface/MCursor3d.h"
#include "interface/ScreenUnprojection.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace MsGUI {

namespace {

using MMath::MVector3;

// An entity's class on the minimap and the picking; 0 for kinds not shown.
int classOf(Entity* e) {
    // The type is a set of bits, and the ship bit is tested first. A ship entity without a Ship
    // behind it counts as a fighter and so ends in the plain ship class.
    const uint32_t type = e->getType();
    if (type & EntityType::SHIP) {
        const Ship* s = Ship::of(e);
        const int category = s ? s->category : Ship::FIGHTER;
        return category == Ship::STATION      ? MGuiObjectInfo::STATION
               : category == Ship::MOTHERSHIP ? MGuiObjectInfo::MOTHERSHIP
                                              : MGuiObjectInfo::SHIP;
    }
    if (type & (EntityType::SOLID | EntityType::JUMPGATE))
        return MGuiObjectInfo::SOLID;
    return 0;
}

int relationOf(int localParty, Entity* e) {
    if (e->getPlayer() == localParty)
        return MGuiObjectInfo::OWN;
    // Own objects were answered above; for the others a missing game state counts as hostile.
    GameState* state = GameState::current();
    const int attitude = state ? int(state->attitude(localParty, e)) : int(Player::HOSTILE);
    return attitude == Player::HOSTILE    ? MGuiObjectInfo::HOSTILE
           : attitude == Player::FRIENDLY ? MGuiObjectInfo::FRIENDLY
                                          : MGuiObjectInfo::NEUTRAL;
}

// A negative local party, meaning none, sees everything; the test also keeps it from being passed
// to getVisibility.
bool seenBy(int localParty, const Entity* e) {
    return localParty < 0 || e->getVisibility(localParty) > 0.0f;
}

// The camera's interpolated pose: position truncated to hundredths, so a
// pose that did not move projects the same from frame to frame.
void cameraPose(const PolarCamera* camera, MVector3& position, MVector3& right, MVector3& up,
                MVector3& back) {
    float p[3], r[3], u[3], b[3];
    camera->pose.interpPosition(p);
    camera->interpCoordSystem(r, u, b);
    // Truncation goes towards zero: 12.3456 becomes 1234.56, then 1234, then 12.34, and -12.3456
    // becomes -12.34. The axes are not truncated.
    position = MVector3(std::trunc(p[0] * 100.0f) / 100.0f, std::trunc(p[1] * 100.0f) / 100.0f,
                        std::trunc(p[2] * 100.0f) / 100.0f);
    right = MVector3(r);
    up = MVector3(u);
    back = MVector3(b);
}

// Starts from the 1280 by 1024 virtual screen and replaces it only with a renderer viewport of
// positive size, so later projection never divides by an empty one.
void viewport(int* v) {
    v[0] = v[1] = 0;
    v[2] = 1280;
    v[3] = 1024;
    Framework* fw = Framework::framework;
    if (fw && fw->renderer) {
        int x, y, w, h;
        fw->renderer->getViewport(&x, &y, &w, &h);
        if (w > 0 && h > 0) {
            v[0] = x;
            v[1] = y;
            v[2] = w;
            v[3] = h;
        }
    }
}

// best serves as the limit on entry and as the result on return: a skin counts only if it is
// nearer than the value held so far.
struct NearestSkin {
    float best;
    Entity* owner = nullptr;
};

void nearestSkin(MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> skin, const MVector3&, float distance,
                 void* user) {
    NearestSkin* n = static_cast<NearestSkin*>(user);
    Entity* owner = skin ? skin->GetOwner() : nullptr;
    // At equal distance the skin found first stays.
    if (!owner || distance >= n->best)
        return;
    // Other kinds are passed over without lowering best, so one of them in front does not hide a
    // ship behind it.
    if (owner->getType() & (EntityType::SHIP | EntityType::SOLID)) {
        n->best = distance;
        n->owner = owner;
    }
}

} // namespace

// A camera set in the view goes before the manager's current one. The result can be null, and
// callers have to test it.
PolarCamera* MGuiInfoCollector::GetGameCamera() const {
    return view.camera ? view.camera : MCameraManager::Instance()->GetCurrentCamera();
}

float MGuiInfoCollector::GetGameCameraFOV() const {
    PolarCamera* camera = GetGameCamera();
    return camera ? camera->getFOV() : 0.0f;
}

void MGuiInfoCollector::GetGameCameraLookAt(MVector3& out) const {
    if (PolarCamera* camera = GetGameCamera()) {
        float back[3];
        camera->interpCoordSystem(nullptr, nullptr, back);
        // The camera's back axis points away from what it looks at, so the look direction is its
        // negative. Without a camera out is left as the caller had it.
        out = -MVector3(back);
    }
}

// The minimap and the move cursor are made again by their getters at the next use, so dropping
// them here leaves nothing for others to set up.
void MGuiInfoCollector::ReleaseResources() {
    ingamedraw::ReleaseResources();
    view.miniMap.reset();
    view.moveCursor = MCore::MSmartPtr<MCursor3d>();
}

MGuiMiniMapInfo& MGuiInfoCollector::GetMiniMapInfo() {
    // Made at first use, so its icons come from the texture manager of the
    // play that shows them.
    if (!view.miniMap)
        view.miniMap.reset(new MGuiMiniMapInfo());
    return *view.miniMap;
}

// Made at first use and so not null for callers, which use the result without a test.
MCursor3d* MGuiInfoCollector::GetMoveCursor() {
    if (!view.moveCursor)
        view.moveCursor = MCore::MSmartPtr<MCursor3d>(new MCursor3d());
    return view.moveCursor.get();
}

void MGuiInfoCollector::ConfirmMove() {
    GetMoveCursor()->confirmMove();
}

int MGuiInfoCollector::GetMoveConfirmCountdown() {
    return GetMoveCursor()->getConfirmCountdown();
}

void MGuiInfoCollector::MiniMapZoomIn() {
    GetMiniMapInfo().zoomIn(view.playArea.get());
}

void MGuiInfoCollector::MiniMapZoomOut() {
    GetMiniMapInfo().zoomOut(view.playArea.get());
}

int MGuiInfoCollector::GetWorldCoordFromMiniMap(int x, int y, int width, int height, MMath::MVector3& out) {
    return GetMiniMapInfo().fromControl(x, y, width, height, out) ? 1 : 0;
}

void MGuiInfoCollector::AddObject(MGuiObjectInfo& record) {
    // A second object with the same handle replaces the first.
    view.visibleObjects[record.handle] = record;
}

void MGuiInfoCollector::CollectCameraInfo() {
    PolarCamera* camera = GetGameCamera();
    if (!camera)
        return;
    MGuiMiniMapInfo& map = GetMiniMapInfo();
    map.collectCamera(camera);
    MGuiObjectInfo record;
    // Read after collectCamera, so that the map has taken in the camera of this pass. The record's
    // handle is left at its default, and that is the key it is stored under.
    record.position = map.cameraPosition;
    record.colour[0] = 1.0f;
    record.colour[3] = 1.0f;
    record.objectClass = MGuiObjectInfo::SHIP;
    record.iconSize = 20;
    AddObject(record);
}

// Starts the list of visible objects and the minimap afresh, then walks the world once and gives
// each accepted object to both. The picking by rectangle reads this list, so it sees the state of
// the last pass.
void MGuiInfoCollector::CollectVisibleObjectInfos() {
    MGuiMiniMapInfo& map = GetMiniMapInfo();
    map.beginPass();
    MGameEvent::Instance()->UpdateGameEvents(SimClock::tickLength());
    view.visibleObjects.clear();
    // Comes after the clearing, which would remove it, and before the world test, so the camera is
    // recorded even when there is no world.
    CollectCameraInfo();

    World* world = World::current();
    if (!world)
        return;
    GameState* state = GameState::current();
    PolarCamera* camera = GetGameCamera();
    const MRectangle screen(0, 0, 1280, 1024);
    const int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        const int owner = e->getPlayer();
        if (owner == -1)
            continue;
        MGuiObjectInfo record;
        float p[3];
        e->getPosition(p, 1);
        record.position = MVector3(p);
        // An object needs a place in the play area, a body, something to draw and visibility to
        // the local party; failing one of these keeps it off the minimap as well as out of the
        // picking.
        if (!IsObjectInGamePlayArea(p) || !e->getBody() || !e->isDrawable() || !seenBy(activePlayerID, e))
            continue;
        record.objectClass = classOf(e);
        if (!record.objectClass)
            continue;
        record.handle = e->getHandle();
        record.radius = e->getRadius();
        record.relation = relationOf(activePlayerID, e);
        // The owner indexes players, and the colour number found there indexes colors, so both are
        // checked first. If either fails the record keeps its default colour.
        if (state && owner >= 0 && owner < GameState::MAX_PARTIES) {
            const Player& party = state->players[owner];
            const int colour = party.color;
            if ((party.state == Player::HUMAN || party.state == Player::COMPUTER) && colour >= 0 &&
                colour < GameState::MAX_COLORS) {
                record.colour[0] = state->colors[colour][0];
                record.colour[1] = state->colors[colour][1];
                record.colour[2] = state->colors[colour][2];
                record.colour[3] = 1.0f;
            }
        }
        // Failing here means the object is behind the camera. It is still added to both lists
        // below, because the minimap shows it wherever the camera looks.
        if (ProjectGameObjectToScreen(camera, record, &screen)) {
            record.onScreen = 1;
            // Only own ships less than 1000 from the camera get the tick of their last appearance.
            if (owner == activePlayerID && record.distance < 1000.0f)
                if (Ship* s = Ship::of(e))
                    s->lastSeenOnScreenTick = SimClock::tickCount();
        }
        AddObject(record);
        map.addObject(record);
    }
    // The loop leaves out objects with continue and has no early return, so the iterator opened
    // above is closed on every path.
    world->closeIterator(it);
}

// Returns 1 and fills screen position and size for an object that is not behind the camera.
// Otherwise it returns 0 with the screen values at -1, though distance is set once camera and rect
// are present.
int MGuiInfoCollector::ProjectGameObjectToScreen(PolarCamera* camera, MGuiObjectInfo& record,
                                                 const MRectangle* rect) {
    if (!camera || !rect)
        return 0;
    record.screen[0] = record.screen[1] = record.screen[2] = -1.0f;
    int port[4];
    viewport(port);
    MVector3 at, right, up, back;
    cameraPose(camera, at, right, up, back);
    // Points from the object to the camera. With the camera at the origin and back (0, 0, 1), an
    // object at z -50 gives a dot product of 50 and is in front; one at z 50 gives -50 and is
    // behind.
    const MVector3 v = at - record.position;
    record.distance = v.Length();
    // The camera draws along -back: an object on the other side is behind.
    if (v.Dot(back) < 0.0f)
        return 0;
    float projection[16], modelview[16];
    GetCameraMatrices(camera, projection, modelview);
    double model[16], proj[16];
    // gluProject takes its matrices as doubles.
    for (int i = 0; i < 16; ++i) {
        model[i] = modelview[i];
        proj[i] = projection[i];
    }
    double wx = 0, wy = 0, wz = 0;
    gluProject(record.position.x, record.position.y, record.position.z, model, proj, port, &wx, &wy, &wz);
    // gluProject counts y upwards from the bottom, which is why the picking turns its rectangles
    // into GL form before comparing. The scales carry viewport pixels over to the virtual screen.
    record.screen[0] = float(wx) * view.scaleX;
    record.screen[1] = float(wy) * view.scaleY;
    record.screen[2] = float(wz);
    // Radius 10 at distance 350 gives 4, so a screen size of 18. At distance 100 it would be 14
    // and 63, cut to 46.5. The lower bound of 1.6 keeps far objects at 7.2, and distance 0 is
    // answered apart to avoid dividing by it.
    const float size =
        record.distance == 0.0f ? 1.6f : std::max(record.radius * 140.0f / record.distance, 1.6f);
    record.screenSize = std::min(size * 4.5f, 46.5f);
    return 1;
}

// Builds both matrices from the pose cameraPose gives, the same one the cursor ray starts from, so
// projection and picking agree. The camera is not tested for null; the caller must do it.
void MGuiInfoCollector::GetCameraMatrices(PolarCamera* camera, float projection[16],
                                          float modelview[16]) const {
    MVector3 at, right, up, back;
    cameraPose(camera, at, right, up, back);
    MMath::MMatrix p;
    p.SetPerspective(camera->getFOV(), camera->getAspect(), camera->getNear(), camera->getFar());
    for (int i = 0; i < 16; ++i)
        projection[i] = p.Ptr()[i];
    const MVector3 rows[3] = {right, up, back};
    for (int i = 0; i < 16; ++i)
        modelview[i] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Column by column as OpenGL expects: each camera axis fills a row, and the last column
        // shifts the camera to the origin. With right (1, 0, 0) and the camera at x 5, element 12
        // is -5, so a point at x 5 comes out at 0.
        modelview[0 * 4 + i] = rows[i].x;
        modelview[1 * 4 + i] = rows[i].y;
        modelview[2 * 4 + i] = rows[i].z;
        modelview[3 * 4 + i] = -rows[i].Dot(at);
    }
    modelview[15] = 1.0f;
}

// Takes y counted upwards; callers holding a mouse position pass 1024 minus their y. Returns 0 and
// leaves ray alone when there is no camera.
int MGuiInfoCollector::CalculateCursorRay(const float& x, const float& y, MCore::MCollision::MRay& ray) {
    PolarCamera* camera = GetGameCamera();
    if (!camera)
        return 0;
    MVector3 at, right, up, back;
    cameraPose(camera, at, right, up, back);
    // Through the camera's own axes, so the ray meets what the projection
    // put under the point.
    MVector3 near;
    // Depth 0 is the near plane, so the ray runs from the camera through the point on that plane.
    // The look-at point is one back axis ahead of the camera.
    UnprojectScreenPoint(*camera, at, at - back, up, MVector3(x, y, 0.0f), near);
    ray = MCore::MCollision::MRay(at, near - at);
    return 1;
}

// Meets the cursor ray with the ground plane y = 0. A miss returns the origin with inside 0; a hit
// outside the play area returns the real point, also with inside 0, so the point alone does not
// tell the two apart.
MMath::MVector4 MGuiInfoCollector::GetIntersectionPoint(MPoint p, int& inside) {
    inside = 0;
    MCore::MCollision::MRay ray;
    MVector3 hit(0, 0, 0);
    // The point counts y downwards from the top: 100 becomes 924.
    if (CalculateCursorRay(float(p.x), float(1024 - p.y), ray)) {
        const MMath::MPlane ground(MVector3(0, 1, 0), 0.0f);
        MVector3 point;
        if (ground.Intersect(ray.origin, ray.direction, point)) {
            hit = point;
            const float q[3] = {point.x, point.y, point.z};
            inside = IsObjectInGamePlayArea(q);
        }
    }
    return MMath::MVector4(hit);
}

void MGuiInfoCollector::GetIntersection(float x, float y, Group* group) {
    World* world = World::current();
    MCore::MCollision::MOcTree* tree = world ? world->GetCollisionTree() : nullptr;
    MCore::MCollision::MRay ray;
    if (!tree || !group || !CalculateCursorRay(x, 1024.0f - y, ray))
        return;
    NearestSkin nearest;
    nearest.best = 10000.0f;
    const MMath::MPlane ground(MVector3(0, 1, 0), 0.0f);
    MVector3 point;
    // The ground hit replaces the limit of 10000, so a ship or solid farther along the ray than
    // the ground is not picked.
    if (ground.Intersect(ray.origin, ray.direction, point))
        nearest.best = (point - ray.origin).Length();
    tree->ForAllSkinsIntersection(ray, nearestSkin, &nearest, 1);
    // With no hit the group stays as it was; the caller sees this by its size.
    if (nearest.owner)
        group->add(nearest.owner->getHandle());
}

// A rectangle less than 5 wide is a click: first the ray against the collision skins, then the
// nearest object whose box on the screen holds the point. A wider one takes all objects whose
// projected centre lies inside. The width alone decides.
void MGuiInfoCollector::GetObjectInSelection(const MRectangle& rect, Group& group) {
    if (!GetGameCamera())
        return;
    const MRectangle gl = rect.InvertToGlRect();
    const int width = gl.right - gl.left;
    if (width < 5) {
        Group hit;
        // Uses the original rectangle and not the GL one, since GetIntersection turns y round
        // itself.
        GetIntersection(float(rect.left), float(rect.top), &hit);
        if (hit.getSize() > 0) {
            Handle h = hit.getMember(0);
            World* world = World::current();
            Entity* e = world ? world->getEntity(h) : nullptr;
            // A hit on something the local party does not see adds nothing, yet the return below
            // still ends the pick without trying the boxes.
            if (e && seenBy(activePlayerID, e))
                group.add(h);
            return;
        }
    }
    // Top and bottom can stand in either order after the inversion, so they are sorted before the
    // comparison.
    const int lowY = std::min(gl.top, gl.bottom), highY = std::max(gl.top, gl.bottom);
    // Points at a key inside visibleObjects, which stays valid because the loop does not change
    // the map.
    const Handle* nearest = nullptr;
    float nearestDistance = 1000000.0f;
    for (const auto& entry : view.visibleObjects) {
        const MGuiObjectInfo& o = entry.second;
        if (!o.onScreen)
            continue;
        const float sx = o.screen[0], sy = o.screen[1];
        if (width > 4) {
            // Left and low edges count as inside, right and high edges do not, so rectangles side
            // by side do not both take an object on their common edge.
            if (sx >= float(gl.left) && sx < float(gl.right) && sy >= float(lowY) && sy < float(highY) &&
                o.distance > 0.0f)
                group.add(o.handle);
            continue;
        }
        // The click box is three times the screen size but at least 50 wide: size 7.2 gives 21.6,
        // raised to 50, so half is 25; size 46.5 gives 139.5 and half is 69.75.
        const float half = std::max(3.0f * o.screenSize, 50.0f) / 2.0f;
        const float cx = float(gl.left), cy = float(gl.top);
        if (cx >= sx - half && cx < sx + half && cy >= sy - half && cy < sy + half &&
            o.distance < nearestDistance) {
            // Where boxes overlap, the object nearest to the camera wins.
            nearestDistance = o.distance;
            nearest = &entry.first;
        }
    }
    if (nearest)
        group.add(*nearest);
}

// Walks the world and projects for itself, because classOf has no class for projectiles and the
// visible list is of no use for them.
void MGuiInfoCollector::GetProjectileInSelection(const MRectangle& rect, Group& group) {
    World* world = World::current();
    PolarCamera* camera = GetGameCamera();
    if (!world || !camera)
        return;
    const MRectangle gl = rect.InvertToGlRect();
    const int lowY = std::min(gl.top, gl.bottom), highY = std::max(gl.top, gl.bottom);
    const MRectangle screen(0, 0, 1280, 1024);
    const int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        if (!(e->getType() & EntityType::PROJECTILE))
            continue;
        MGuiObjectInfo record;
        float p[3];
        e->getPosition(p, 1);
        record.position = MVector3(p);
        if (!ProjectGameObjectToScreen(camera, record, &screen))
            continue;
        const int sx = int(record.screen[0]), sy = int(record.screen[1]);
        if (sx >= gl.left && sx < gl.right && sy >= lowY && sy < highY) {
            group.add(e->getHandle());
            // One projectile is enough. Leaving by break and not by return lets the iterator be
            // closed below.
            break;
        }
    }
    world->closeIterator(it);
}

// Joins the relation bits of the members, so one value tells which relations occur in the group.
// Members missing from the visible list add nothing, and an empty group gives 0.
void MGuiInfoCollector::FillGroupStructure(const Group& group, unsigned& bits) const {
    bits = 0;
    for (int i = 0; i < group.getSize(); ++i) {
        auto it = view.visibleObjects.find(group.getMember(i));
        if (it != view.visibleObjects.end())
            bits |= unsigned(it->second.relation);
    }
}

} // namespace MsGUI
