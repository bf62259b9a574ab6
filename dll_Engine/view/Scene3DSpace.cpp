/*
 * Draws one realm of the world through a camera and answers distance questions about its entities.
 * display fills the shared visible list with interpolated poses and cull results, drawObjects
 * sorts that list and passes on the graphics objects, and drawEffects then walks the same list, so
 * they run in that order within a frame. Drawing goes through the framework's renderer, and the
 * code allows for there being none. nearestEntityTo and testCollision measure from current poses,
 * not interpolated ones. World iterators opened here are closed before the method returns.
 */
#include "view/Scene3DSpace.h"

#include "foundation/collision/MOcTree.h"
#include "framework/Framework.h"
#include "view/Camera.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IRenderer.h"
#include "graphics/ITexture.h"
#include "graphics/Plane.h"
#include "graphics/WorldDrawers.h"
#include "graphics/body/Body.h"
#include "graphics/Effect.h"
#include "graphics/particles/ParticleMesh.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/LightEntity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
const float PI = 3.1415927f;

// Null when there is no framework, so callers test the result before using it.
IRenderer* renderer() {
    return Framework::framework ? Framework::framework->renderer : nullptr;
}

// Rotation by the conjugate of q, then translation by -p: world to camera.
void loadView(const Quaternion& q, const float* p) {
    // GL applies the last matrix call first: a vertex is moved by -p and then turned by the
    // conjugate, which undoes q as long as q has unit length. The angle comes in radians and
    // glRotatef takes degrees.
    Quaternion c = q;
    c.conjugate();
    float aa[4];
    c.toAngleAndAxis(aa);
    glRotatef(aa[0] * 180.0f / PI, aa[1], aa[2], aa[3]);
    glTranslatef(-p[0], -p[1], -p[2]);
}

// The world's light entities of one realm.
class LightsOfRealm : public Filter {
public:
    explicit LightsOfRealm(int realm) : realm(realm) {}
    bool test(Entity* e) override { return (e->getType() & EntityType::LIGHT) && e->getRealm() == realm; }

private:
    int realm;
};

float distance2(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

bool isCharacter(uint32_t type) {
    return (type & EntityType::CHARACTER) != 0;
}
bool isMorpher(uint32_t type) {
    return (type & EntityType::MORPHER) != 0;
}
bool isProp(uint32_t type) {
    return (type & EntityType::PROP) != 0;
}
} // namespace

std::vector<PVS>& Scene3DSpace::visibleList() {
    static std::vector<PVS> list;
    return list;
}

// backgroundList stays 0 until compileSkyBox generates a list, and the destructor relies on that.
// The starting innerRadius uses the formula of initBackgroundBillboards with 10000000 under the
// root, which gives about 6008.
Scene3DSpace::Scene3DSpace(World* w)
    : world(w), drawDistance(-1.0f), backgroundActive(false), billboardDrawing(true), billboardEscaping(true),
      billboardRotating(true), billboardOutlining(false), billboardDistanceFactor(10000.0f),
      billboardDispersal(1.0f), groups(nullptr), numGroups(0), innerRadius(1.9f * std::sqrt(10000000.0f)),
      numBackgroundLights(0), backgroundLights(new Light[MAX_BACKGROUND_LIGHTS]),
      backgroundList(0), fogColor{0.5f, 0.5f, 0.5f, 1.0f}, fogStart(400.0f), fogEnd(3000.0f) {}

Scene3DSpace::~Scene3DSpace() {
    if (backgroundList)
        glDeleteLists(backgroundList, 1);
    clearBackgroundBillboards();
    delete[] backgroundLights;
}

// The dust table is filled on first use; asking for it here gets that done before the first frame.
bool Scene3DSpace::init() {
    (void)dust();
    glClearColor(0, 0, 0, 0);
    return true;
}

// Wraps the other overload so that the caller's viewport, enable flags and both matrices survive.
// State outside those two attribute groups, such as the blend function or the depth mask, is not
// restored by the pop.
void Scene3DSpace::display(int realm, Camera* camera, bool backgroundLightsOn, int player, int x, int y,
                           int width, int height) {
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    display(realm, camera, backgroundLightsOn, player, width, height);
    // glPopMatrix works on the stack of the current mode, so the mode is chosen again for each
    // pop, whatever the inner call left selected.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void Scene3DSpace::display(int realm, Camera* camera, bool backgroundLightsOn, int player, int, int) {
    if (!camera || !world)
        return;
    IRenderer* r = renderer();
    float p[3];
    camera->pose.interpPosition(p);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    loadView(camera->pose.interpOrientation(), p);
    const Plane* planes = nullptr;
    // The planes are fetched after the camera is set, so that they belong to this view. Without a
    // renderer they stay null and nothing is culled.
    if (r) {
        r->setCamera(camera);
        planes = r->getFrustumPlanes();
    }

    // With the depth test off GL writes no depth either, so billboards and dust cannot hide
    // entities drawn later, however near they are.
    glDisable(GL_DEPTH_TEST);
    drawBackground(camera, backgroundLightsOn);
    glEnable(GL_DEPTH_TEST);
    // In the other case an active background has already set its own lights inside drawBackground.
    if (!backgroundLightsOn)
        setLights(realm);

    std::vector<PVS>& list = visibleList();
    list.clear();
    const int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        if (!e->hasBody() || !e->isDrawable() || e->getRealm() != realm)
            continue;
        // Visibility counts only in realm 0 and only for a given player; player -1 sees
        // everything, as does anyone in another realm.
        if (realm == 0 && player != -1 && !(e->getVisibility(player) > 0))
            continue;
        PVS pvs;
        pvs.entity = e;
        e->interpPosition(pvs.position);
        const Quaternion q = e->interpOrientation();
        pvs.orientation[0] = q.getW();
        pvs.orientation[1] = q.getX();
        pvs.orientation[2] = q.getY();
        pvs.orientation[3] = q.getZ();
        pvs.scale = e->getInstScaling() * e->getProtoScaling();
        if (drawBoundBoxes.on() && e->getBounds())
            drawBounds(e, pvs);
        // Characters and morphers are not judged by their entity sphere. For the others the radius
        // is widened by 1.4, so an entity of radius 100 is tested with 140 and is dropped a little
        // late rather than too early. A result of 2 means the sphere is outside.
        if (planes && !isCharacter(e->getType()) && !isMorpher(e->getType()) &&
            e->getBody()->getNumGraphObjs() > 0) {
            Bounds sphere;
            for (int i = 0; i < 3; ++i)
                sphere.centre[i] = pvs.position[i];
            sphere.radius = 1.4f * e->getRadius();
            pvs.culled = sphereInFrustum(sphere, planes) == 2;
        }
        // Culled entities are listed too: drawEffects still has to ask their effects, and
        // drawObjects decides about culling for each graphics object.
        list.push_back(pvs);
    }
    world->closeIterator(it);

    drawObjects(camera, list);
    if (r)
        r->finishObjects();
    drawEffects(camera, list);
}

// Runs after the opaque pass with depth writes off, so particles are hidden by nearer objects but
// do not hide each other. The pushed depth-buffer group brings the depth mask back at the end.
void Scene3DSpace::drawEffects(Camera* camera, const std::vector<PVS>& list) {
    // one particle mesh at a time: the scene's, made on the first drawn frame
    static ParticleMesh* mesh = new ParticleMesh;
    float p[3];
    camera->pose.interpPosition(p);
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    mesh->beginDrawing();
    for (const PVS& pvs : list) {
        Collection<Effect*>& effects = pvs.entity->getEffects();
        for (int i = 0; i < effects.getSize(); ++i) {
            Effect* e = effects[i];
            if (!e)
                continue;
            // Called for its side effect: the returned value is ignored and the decision is read
            // from e->drawn on the next line.
            e->isVisible(p);
            if (e->drawn)
                e->draw(camera, mesh);
        }
    }
    mesh->endDrawing();
    glPopAttrib();
}

void Scene3DSpace::drawBounds(const Entity* e, const PVS& pvs) {
    const Bounds* b = e->getBounds();
    Quaternion q(pvs.orientation[0], pvs.orientation[1], pvs.orientation[2], pvs.orientation[3]);
    float corners[8][3];
    // The bits of i pick the corner: bit 0 chooses max x, bit 1 max y, bit 2 max z. Corner 5
    // (binary 101) is therefore max x, min y, max z. Each corner is scaled, turned and then moved,
    // in that order.
    for (int i = 0; i < 8; ++i) {
        float v[3] = {(i & 1 ? b->max[0] : b->min[0]) * pvs.scale,
                      (i & 2 ? b->max[1] : b->min[1]) * pvs.scale,
                      (i & 4 ? b->max[2] : b->min[2]) * pvs.scale};
        q.rotateVector(v);
        for (int k = 0; k < 3; ++k)
            corners[i][k] = v[k] + pvs.position[k];
    }
    // Each pair differs in exactly one bit, that is along one axis: four edges along x, then four
    // along y, then four along z.
    static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.25f, 0.75f, 0.25f);
    for (const auto& edge : edges)
        graphics::drawers::gl::line(corners[edge[0]][0], corners[edge[0]][1], corners[edge[0]][2],
                                    corners[edge[1]][0], corners[edge[1]][1], corners[edge[1]][2]);
    glPopAttrib();
}

// Sorts the list in place before drawing, so the caller's list is left in nearest-first order, and
// drawEffects follows it. With the switch off or no camera the list keeps its order.
void Scene3DSpace::drawObjects(Camera* camera, std::vector<PVS>& list) {
    if (!drawObjectsSwitch.on() || !camera)
        return;
    IRenderer* r = renderer();
    float cp[3];
    camera->pose.getPosition(cp, 1);
    Quaternion toCamera = camera->pose.getOrientation(1);
    toCamera.conjugate();
    // Camera-space depth of each entry's current position; the camera looks
    // along -z, so the largest z is the nearest.
    std::vector<std::pair<float, std::size_t>> order;
    order.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        float v[3];
        list[i].entity->getPosition(v, 1);
        for (int k = 0; k < 3; ++k)
            v[k] -= cp[k];
        toCamera.rotateVector(v);
        order.push_back({v[2], i});
    }
    // A depth of -10 sorts before -50. The stable sort keeps entries of equal depth in the order
    // they were listed, so they do not swap places from frame to frame.
    std::stable_sort(order.begin(), order.end(),
                     [](const std::pair<float, std::size_t>& a, const std::pair<float, std::size_t>& b) {
                         return a.first > b.first;
                     });
    std::vector<PVS> sorted;
    sorted.reserve(list.size());
    for (const auto& o : order)
        sorted.push_back(list[o.second]);
    list.swap(sorted);

    const Plane* planes = r ? r->getFrustumPlanes() : nullptr;
    for (const PVS& pvs : list) {
        Body* body = pvs.entity->getBody();
        const uint32_t type = pvs.entity->getType();
        for (int i = 0; i < body->getNumGraphObjs(); ++i) {
            GraphicsObject* obj = body->getGraphicsObject(i);
            if (!obj || !obj->getBody() || !obj->isDrawable())
                continue;
            if (obj->isCullable()) {
                if (isCharacter(type)) {
                    // This changes the object itself, so a character's object skips the whole
                    // culling branch from the next frame on.
                    obj->setCullable(false);
                } else if (isProp(type)) {
                    // A prop is tested object by object: a copy of the object's bounds is taken to
                    // world space with the entity's pose and scale, so parts of a large prop can
                    // be dropped separately. The entity's own culled flag is not used here.
                    Bounds b = *obj->getBounds();
                    const Quaternion q(pvs.orientation[0], pvs.orientation[1], pvs.orientation[2],
                                       pvs.orientation[3]);
                    b.transform(pvs.position, q, pvs.scale);
                    if (planes && sphereInFrustum(b, planes) == 2)
                        continue;
                } else if (!isMorpher(type) && pvs.culled) {
                    continue;
                }
            }
            // Only objects that passed culling are updated, so one that is off screen does not
            // advance through this call.
            obj->update();
            if (r)
                r->drawSceneObject(obj);
        }
    }
    if (drawSpheres.on() && world && world->GetCollisionTree())
        world->GetCollisionTree()->Render();
}

// Gives the first three matching light entities, in iterator order, to GL lights 0 to 2; further
// ones are ignored. All three are switched off first so that a light from an earlier call does not
// linger when fewer are found.
void Scene3DSpace::setLights(int realm) {
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glDisable(GL_LIGHT2);
    if (!world)
        return;
    IRenderer* r = renderer();
    LightsOfRealm filter(realm);
    const int it = world->openIterator(&filter);
    int i = 0;
    while (i < 3) {
        Entity* e = world->nextEntity(it);
        if (!e)
            break;
        glEnable(GL_LIGHT0 + i);
        Light light;
        e->interpPosition(light.position);
        light.position[3] = 1.0f;
        const Quaternion q = e->interpOrientation();
        // A light shines along its local +z axis, turned into the world by its orientation.
        float dir[3] = {0, 0, 1};
        q.rotateVector(dir);
        for (int k = 0; k < 3; ++k)
            light.direction[k] = dir[k];
        light.direction[3] = 1.0f;
        // An entity that yields no LightEntity keeps the default colours and attenuation of Light
        // and gets only its position and direction.
        if (const LightEntity* le = LightEntity::of(e)) {
            const LightEntity& v = *le;
            for (int k = 0; k < 3; ++k) {
                light.ambient[k] = v.color[k] * v.ambientIntensity;
                light.diffuse[k] = v.color[k] * v.diffuseIntensity;
                light.specular[k] = v.color[k] * v.specularIntensity;
            }
            light.ambient[3] = light.diffuse[3] = light.specular[3] = 1.0f;
            // Attenuations are stored as handy numbers and scaled down here: a stored 5 becomes
            // 0.0005 linear and 0.0000005 quadratic.
            light.linearAttenuation = v.linearAttenuation * 0.0001f;
            light.quadraticAttenuation = v.quadraticAttenuation * 0.0000001f;
            light.spotAngle = v.spotAngle;
            light.spotSoftness = v.spotSoftness;
            light.castsShadows = v.castsShadows;
            light.shadowMapNear = v.shadowMapNear;
            light.shadowMapFar = v.shadowMapFar;
        }
        if (r)
            r->setLight(i, &light);
        ++i;
    }
    world->closeIterator(it);
}

void Scene3DSpace::displayEntity(Entity* entity, float angleY, float angleX, int, int, int width, int height,
                                 float alpha) {
    if (!entity || !entity->getBody())
        return;
    IRenderer* r = renderer();
    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // glClear ignores the viewport, so this wipes depth beyond the entity's own area; the entity
    // then draws over whatever was there.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // A perspective of 50 degrees, near 1, far 5000.
    const double aspect = height > 0 ? double(width) / double(height) : 1.0;
    // The tangent of half the angle, 25 degrees, is about 0.466, and with the near plane at 1 it
    // is directly the upper edge. A view of 800 by 600 gets a right edge of about 0.622.
    const double top = std::tan(50.0 * 3.14159265358979 / 360.0);
    glFrustum(-top * aspect, top * aspect, -top, top, 1.0, 5000.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    Light front;
    front.position[2] = 500.0f;
    front.specular[0] = front.specular[1] = front.specular[2] = 0.5f;
    Light back;
    back.position[2] = -500.0f;
    back.diffuse[0] = back.diffuse[1] = back.diffuse[2] = 0.0f;
    if (r) {
        r->setLight(0, &front);
        r->setLight(1, &back);
    }
    // Three radii away, a sphere of the entity's radius fills about 19.5 degrees to each side,
    // which fits in the 25 degree half angle. The model is turned about x first and about y
    // second.
    glTranslatef(0, 0, -3.0f * entity->getRadius());
    glRotatef(angleY, 0, 1, 0);
    glRotatef(angleX, 1, 0, 0);
    glColor4f(1, 1, 1, alpha);
    Body* body = entity->getBody();
    for (int i = 0; i < body->getNumGraphObjs(); ++i)
        if (GraphicsObject* obj = body->getGraphicsObject(i))
            graphics::drawers::gl::drawObject(obj, false);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Compares squared distances, which order the same as real ones and save the root. The first
// candidate is always taken, and a tie keeps the earlier one. Dead entities and the entity itself
// are passed over, but realms are not compared. Null when nothing qualifies.
Entity* Scene3DSpace::nearestEntityTo(Entity* entity, Filter* filter) {
    if (!entity || !world)
        return nullptr;
    float from[3];
    entity->getPosition(from, 1);
    Entity* best = nullptr;
    float bestD2 = 0.0f;
    const int it = world->openIterator(filter);
    while (Entity* e = world->nextEntity(it)) {
        if (e == entity || e->getState() == Entity::DEAD)
            continue;
        float p[3];
        e->getPosition(p, 1);
        const float d2 = distance2(p, from);
        if (!best || d2 < bestD2) {
            best = e;
            bestD2 = d2;
        }
    }
    world->closeIterator(it);
    return best;
}

// Without a world nothing is added and the group's present size is returned, or 0 for no group.
int Scene3DSpace::entitiesInRadius(Group* group, float* centre, float radius, Filter* filter) {
    if (!world)
        return group ? group->getSize() : 0;
    return world->entitiesInRadius(group, centre, radius, filter);
}

Entity* Scene3DSpace::castRay(Entity*, float*, float*) {
    return nullptr;
}

int Scene3DSpace::testCollision(Entity* entity) {
    if (!entity || !world || !Framework::framework || !Framework::framework->messenger)
        return 0;
    float to[3];
    entity->getPosition(to, 1);
    const int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        if (e == entity || !e->hasBody() || e->getCollisionType() == Entity::NOT_COLLIDABLE ||
            !e->isCollidable() || e->getRealm() != entity->getRealm())
            continue;
        float from[3];
        e->getPosition(from, 1);
        // Two spheres overlap when their distance is below the sum of radii. Radii 3 and 4 reach
        // 7: a squared distance of 36 is under 49 and counts, while exactly 49, mere touching,
        // does not.
        const float reach = e->getRadius() + entity->getRadius();
        const float d2 = distance2(to, from);
        if (!(d2 < reach * reach))
            continue;
        // Points from the other entity to this one, the way this one would be pushed out, and is
        // brought to length 1 below.
        float dir[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        const float d = std::sqrt(d2);
        if (d > 0.0f) {
            for (float& c : dir)
                c /= d;
        } else {
            // Coincident centres have no direction between them: push up.
            dir[0] = 0.0f;
            dir[1] = 1.0f;
            dir[2] = 0.0f;
        }
        // A local message carries a whole block of words.
        Message::Parameter params[Message::NUM_PARAMETERS] = {};
        for (int k = 0; k < 3; ++k)
            params[k].setFloat(dir[k]);
        Framework::framework->messenger->send(e->getHandle(), entity->getHandle(), 0, 0, params, -1);
    }
    world->closeIterator(it);
    return 0;
}
