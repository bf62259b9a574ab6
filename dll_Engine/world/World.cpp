#include "world/World.h"

#include "foundation/File.h"
#include "graphics/Scene.h"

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
    File f;
    return path && f.open(path, File::WRITE, File::TEXT);
}

void World::setScene(Scene* s) {
    if (s != scene)
        delete scene;
    scene = s;
}
