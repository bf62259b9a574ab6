/*
 * Runs tests against real game data: the constructor copies it into the run tree, lists the
 * prototype names, builds the attribute tables and starts a world whose catalog is answered from
 * those lists. The name lists and the recorded boxes are static, so plain functions and lambdas
 * can reach them, and each test's constructor empties them first. The destructor undoes the global
 * hooks before the base fixture shuts down the types.
 */
#pragma once

// The game's own data (orders, ship prototypes, bodies and the world "first")
// in a run tree, with a world whose prototypes are the data's ship
// definitions; message boxes are recorded, not shown.
#include "GeneticsFixture.h"

#include "platform/MessageBox.h"
#include "core/Order.h"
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

// Answers IDOK at once, so code that waits for the user's choice goes on as if OK had been
// pressed. The box is kept as "caption: text".
inline int recordBox(const char* text, const char* caption, int) {
    shown().push_back(std::string(caption) + ": " + text);
    return IDOK;
}

inline std::vector<std::string>& prototypeNames() {
    static std::vector<std::string> names;
    return names;
}

// The prototypes of the world's scenery (solids, start positions, regions,
// gates, quakers, props and carriers) in data/objects/entities/scenery.
inline std::vector<std::string>& sceneryNames() {
    static std::vector<std::string> names;
    return names;
}

// Ships first, then the scenery.
inline const std::string& catalogName(int i) {
    // With n ships, index n is the first scenery name: for 10 ships, index 12 is
    // sceneryNames()[2]. Indices at or past the sum of both lists are not checked.
    const std::size_t n = prototypeNames().size();
    return std::size_t(i) < n ? prototypeNames()[std::size_t(i)] : sceneryNames()[std::size_t(i) - n];
}

class AuthoredShipsTest : public GeneticsFixture {
protected:
    AuthoredShipsTest() {
        namespace fs = std::filesystem;
        const fs::path source(VX_SOURCE_DIR);
        for (const char* folder :
             {"data/objects", "data/resources/bodies", "data/resources/textures/gui",
              "data/resources/textures/interface/icons", "data/shaders", "worlds/first"}) {
            // The copy creates the last folder itself but not the ones above it, so those are made
            // first.
            fs::create_directories(fs::path(sim.tree().path(folder)).parent_path());
            fs::copy(source / folder, sim.tree().path(folder), fs::copy_options::recursive);
        }
        prototypeNames().clear();
        for (const auto& entry : fs::directory_iterator(source / "data/objects/entities"))
            if (entry.path().extension() == ".ent")
                prototypeNames().push_back(entry.path().stem().string());
        // A directory is listed in no fixed order; sorting gives each prototype the same index on
        // every run.
        std::sort(prototypeNames().begin(), prototypeNames().end());
        sceneryNames().clear();
        for (const auto& entry : fs::directory_iterator(source / "data/objects/entities/scenery"))
            if (entry.path().extension() == ".ent")
                sceneryNames().push_back(entry.path().stem().string());
        std::sort(sceneryNames().begin(), sceneryNames().end());
        shown().clear();
        platform::setMessageBoxHandler(recordBox);
        loadTables();
        world = new World();
        sim.fw().world = world;
        world->init();
        World::catalog.count = [] { return int(prototypeNames().size() + sceneryNames().size()); };
        World::catalog.name = [](int i) { return catalogName(i).c_str(); };
        World::catalog.definitionFile = [](int i) {
            // Static because the caller gets a pointer into it. The next call overwrites the text,
            // so it must be used or copied before then.
            static std::string path;
            const bool ship = std::size_t(i) < prototypeNames().size();
            path =
                std::string("../data/objects/entities/") + (ship ? "" : "scenery/") + catalogName(i) + ".ent";
            return path.c_str();
        };
    }
    ~AuthoredShipsTest() override {
        platform::setMessageBoxHandler(nullptr);
        // The framework lets go of the world before it is deleted. This body runs before the base
        // destructor, so the types and the match state still exist while the world goes.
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
            // The type is a set of bits, so the carrier bit is tested by itself. A name without a
            // prototype is left out too.
            if (e && !(e->getType() & EntityType::CARRIER))
                ships.push_back(name);
        }
        return ships;
    }
    World* world = nullptr;
};

} // namespace authored
