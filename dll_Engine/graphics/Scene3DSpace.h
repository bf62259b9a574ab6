#pragma once

#include "graphics/Scene.h"

class World;

// The 3D scene of a play. Least form: built over the world when a play
// starts; the graphics subsystem fills it in.
class Scene3DSpace : public Scene {
public:
    explicit Scene3DSpace(World*) {}
    ~Scene3DSpace() override = default;
};
