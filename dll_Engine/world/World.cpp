#include "world/World.h"

#include "graphics/Scene.h"

#include <cstdio>

World::~World() {
    delete scene;
}

bool World::init(bool) {
    freeId = 0;
    return true;
}

void World::update(float) {}
void World::flush() {}
void World::advance() {}
void World::precachePrototypes(bool) {}

bool World::spawnSet(Group*, bool, const char*, bool, int, const float*, const Quaternion*, const float*) {
    return true;
}

bool World::saveSet(Group*, const char* path, bool, const float*) {
    // An empty set until the world writes entities.
    FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

void World::setScene(Scene* s) {
    if (s != scene)
        delete scene;
    scene = s;
}
