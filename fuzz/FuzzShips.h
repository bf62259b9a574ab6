#pragma once

// What the ship targets share: a world whose one prototype "probe" is a
// ship read from "../data/objects/entities/probe.ent" on the body "probe".
#include "FuzzGame.h"

#include "RunTree.h"

#include "framework/ObjectFactory.h"
#include "core/Attribute.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <string>

namespace fuzz {

inline World* shipWorld() {
    static World* world = [] {
        gameState();
        Attribute::initialize();
        Order::init();
        ObjectFactory::instance()->registerClass("Ship", "SpecificEntity", Ship::create);
        World* w = new World();
        Framework::framework->world = w;
        w->init();
        World::catalog.count = [] { return 1; };
        World::catalog.name = [](int) { return "probe"; };
        World::catalog.definitionFile = [](int) { return "../data/objects/entities/probe.ent"; };
        const std::string folder = "data/resources/bodies/probe/";
        tree().write(folder + "probe.body", "probe.skel\nprobe.phys\nnone\nnone\nnone\n");
        tree().write(folder + "probe.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        return w;
    }();
    return world;
}

// The probe body's skeleton with one tag a line of the input (at most 400).
inline void writeProbeTags(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string tags;
    int count = 0;
    size_t start = 0;
    while (start < text.size() && count < 400) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (char& c : line)
            if (c == '"' || c == '\r' || c == 0)
                c = ' ';
        tags += "0 0 0 1 0 0 0 \"" + line + "\"\n";
        ++count;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    tree().write("data/resources/bodies/probe/probe.skel",
                 "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n" + std::to_string(count) + "\n" + tags + "}\n");
}

// A bare ship with its behaviour, of the party.
inline Entity* testShip(World* world, int party = -1) {
    EntityParams p;
    p.type = EntityType::SHIP;
    p.acceptsMessages = true;
    p.specificClass = "Ship";
    p.aiScriptClass = "ShipScript";
    SpecificParams kind;
    Entity* e = world->createEntity(&p, &kind);
    if (e && party >= 0)
        e->setPlayer(party);
    return e;
}

// The engine's header lines of the prototype.
inline const char* shipHeader() {
    return "1\n1\n1.0\nyes\n0\nShip\nnone\nglobal probe\nnone none\n";
}

// Makes the prototype from the files as they are now and lets it go.
inline Ship* makeProbe(World* world) {
    Entity* e = world->createEntityFromDef("probe", "../data/objects/entities/probe.ent");
    Ship* ship = e ? Ship::of(e) : nullptr;
    if (ship) {
        fuzz::check(ship->numOrderPanels >= 0 && ship->numOrderPanels <= Ship::MAX_PANELS,
                    "at most 3 panels");
        for (int p = 0; p < ship->numOrderPanels; ++p)
            fuzz::check(ship->orderPanels[p].buttonCount <= OrderPanel::MAX_BUTTONS, "at most 12 buttons");
        for (int i = 0; i < ship->numDockingTags; ++i)
            fuzz::check(ship->dockingTags[i].nextIn < ship->numDockingTags &&
                            ship->dockingTags[i].nextOut < ship->numDockingTags,
                        "docking links stay in the docking table");
    }
    if (e) {
        e->setState(Entity::DEAD);
        delete e;
    }
    return ship;
}

} // namespace fuzz
