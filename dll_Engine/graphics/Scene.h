#pragma once

// The scene that draws a world; the world owns it and deletes it through this
// destructor.
class Scene {
public:
    virtual ~Scene() = default;
    virtual bool init() { return true; }
};
