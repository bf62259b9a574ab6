/*
 * Stands in for a scene by logging the entities and worlds it is asked to display, while its
 * queries answer that nothing was found. The log is static, so it is shared by every instance and
 * outlives them; a test that wants an empty one must clear it.
 */
#pragma once

#include "graphics/Scene.h"
#include "world/Entity.h"

#include <string>
#include <vector>

// A scene that only records what it was asked to show.
class StubScene : public Scene {
public:
    bool init() override { return true; }
    void displayEntity(Entity* e, float angleY, float angleX, int, int, int, int, float alpha) override {
        // Angles are cut to whole numbers and alpha keeps six decimals: id 7, angles 90.5 and 10,
        // alpha 1 give "entity 7 90 10 1.000000".
        calls.push_back("entity " + std::to_string(e->getHandle().getId()) + " " +
                        std::to_string(int(angleY)) + " " + std::to_string(int(angleX)) + " " +
                        std::to_string(alpha));
    }
    void display(int realm, Camera*, bool lights, int player, int, int, int, int) override {
        calls.push_back("world " + std::to_string(realm) + " " + std::to_string(int(lights)) + " " +
                        std::to_string(player));
    }
    // This overload leaves no entry in the log.
    void display(int, Camera*, bool, int, int, int) override {}
    Entity* nearestEntityTo(Entity*, Filter*) override { return nullptr; }
    int entitiesInRadius(Group*, float*, float, Filter*) override { return 0; }
    Entity* castRay(Entity*, float*, float*) override { return nullptr; }
    int testCollision(Entity*) override { return 0; }
    std::vector<std::string>& calls = log();
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
};
