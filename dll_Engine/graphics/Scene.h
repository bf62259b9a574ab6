#pragma once

class Camera;
class Entity;
class Filter;
class Group;

// The view of a world that draws it and answers spatial questions. The game
// flow makes one for the world when a play starts and the world owns it from
// then on; the order of the operations is part of the contract with the
// game module.
class Scene {
public:
    virtual ~Scene() = default;
    virtual bool init() = 0;
    // One entity in an interface panel, turned by the two angles (degrees).
    virtual void displayEntity(Entity* entity, float angleY, float angleX, int x, int y, int width,
                               int height, float alpha) = 0;
    // The world of the realm through the camera, inside a viewport.
    virtual void display(int realm, Camera* camera, bool backgroundLights, int player, int x, int y,
                         int width, int height) = 0;
    virtual void display(int realm, Camera* camera, bool backgroundLights, int player, int width,
                         int height) = 0;
    virtual Entity* nearestEntityTo(Entity* entity, Filter* filter) = 0;
    virtual int entitiesInRadius(Group* group, float* centre, float radius, Filter* filter) = 0;
    virtual Entity* castRay(Entity* entity, float* from, float* to) = 0;
    virtual int testCollision(Entity* entity) = 0;
};
