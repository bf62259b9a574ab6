#pragma once

class Group;
class Quaternion;
class Scene;

// The entity container of the running match.
//
// Least form: the operations the game flow calls when a play starts, every
// frame and every tick, with no entities behind them yet; the world
// subsystem fills them in.
class World {
public:
    World() = default;
    virtual ~World();

    bool init(bool readDefinition = true);
    // The four entity phases within a time budget, seconds.
    void update(float budget);
    // Finishes the tick's phases.
    void flush();
    // Ends the tick: new entities live, dead ones deleted.
    void advance();
    void precachePrototypes(bool loadGraphics = false);

    bool spawnSet(Group* group, bool local, const char* name, bool newIds, int player, const float* offset,
                  const Quaternion* rotation, const float* velocityOffset);
    bool saveSet(Group* group, const char* path, bool background, const float* origin);

    int getFreeId() const { return freeId; }
    void setFreeId(int id) { freeId = id; }
    // The world owns the scene from now on.
    void setScene(Scene* s);
    Scene* getScene() const { return scene; }

private:
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    int freeId = 0;
    Scene* scene = nullptr;
};
