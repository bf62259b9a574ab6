/*
 * Prepares a run tree and a world for ship tests and undoes the global hooks afterwards. The
 * constructor copies the data folders, lists the .ent files by name and points the world's
 * prototype catalog at that list; the destructor resets the message box handler, the catalog and
 * the framework's world. The name list and the recorded boxes are statics, so the free function
 * and the lambdas can reach them without the fixture, and the constructor empties them for each
 * test.
 */
#pragma once

// The game's own data (orders, ship prototypes, bodies and the world "first")
// in a run tree, with a world whose prototypes are the data's ship
// definitions; message boxes are recorded, not shown.
#include "GeneticsFixture.h"

#include "platform/MessageBox.h"
#include "ships/Order.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace authored {

inline std::vector<std::string>& shown() {
    static std::vector<std::string> boxes;
    return boxes;
}

inline int recordBox(const char* text, const char* caption, int) {
    shown().push_back(std::string(caption) + ": " + text);
    // Answers as if OK had been pressed, so the calling code goes on without a user.
    return IDOK;
}

inline std::vector<std::string>& prototypeNames() {
    static std::vector<std::string> names;
    return names;
}

class AuthoredShipsTest : public GeneticsFixture {
protected:
    AuthoredShipsTest() {
        namespace fs = std::filesystem;
        const fs::path source(VX_SOURCE_DIR);
        for (const char* folder : {"data/objects", "data/resources/bodies", "data/resources/textures/gui",
                                   "data/shaders", "worlds/first"}) {
            // fs::copy creates the last folder of its target but not the ones above it.
            fs::create_directories(fs::path(sim.tree().path(folder)).parent_path());
            fs::copy(source / folder, sim.tree().path(folder), fs::copy_options::recursive);
        }
        prototypeNames().clear();
        for (const auto& entry : fs::directory_iterator(source / "data/objects/entities"))
            if (entry.path().extension() == ".ent")
                prototypeNames().push_back(entry.path().stem().string());
        // Directory order is unspecified; sorting gives a prototype the same index on each run.
        std::sort(prototypeNames().begin(), prototypeNames().end());
        shown().clear();
        platform::setMessageBoxHandler(recordBox);
        loadTables();
        world = new World();
        sim.fw().world = world;
        world->init();
        World::catalog.count = [] { return int(prototypeNames().size()); };
        World::catalog.name = [](int i) { return prototypeNames()[std::size_t(i)].c_str(); };
        World::catalog.definitionFile = [](int i) {
            // Static so that the returned pointer outlives the call; the next call overwrites the
            // text.
            static std::string path;
            path = "../data/objects/entities/" + prototypeNames()[std::size_t(i)] + ".ent";
            return path.c_str();
        };
    }
    ~AuthoredShipsTest() override {
        platform::setMessageBoxHandler(nullptr);
        // Cleared before the delete, so the framework does not point at a world being destroyed.
        sim.fw().world = nullptr;
        delete world;
        World::catalog = World::PrototypeCatalog();
        Order::shutdown();
    }
    // The prototypes that are ships (the others are shots and carriers).
    std::vector<std::string> shipPrototypeNames() {
        std::vector<std::string> ships;
        for (const std::string& name : prototypeNames()) {
            Entity* e = world->getPrototype(name.c_str(), false);
            if (e && !(e->getType() & EntityType::CARRIER))
                ships.push_back(name);
        }
        return ships;
    }
    World* world = nullptr;
};

} // namespace authored
