#pragma once

#include "world/Entity.h"
#include "world/SpecificEntity.h"

// The kind of a camera placed in a world (type bits exactly CAMERA): the
// scene's cameras follow its pose and take its field of view.
//
// Least form: the field the cameras read; the world subsystem registers the
// kind and reads its parameters.
class CameraEntity : public SpecificEntity {
public:
    explicit CameraEntity(Entity* owner) : SpecificEntity(owner) {}
    SpecificEntity* clone(Entity* newEntity) override {
        CameraEntity* c = new CameraEntity(newEntity);
        c->fieldOfView = fieldOfView;
        return c;
    }
    bool saveState(File*) override { return true; }

    // The camera kind of the entity, or null.
    static CameraEntity* of(const Entity* e) {
        return e ? dynamic_cast<CameraEntity*>(e->getSpecific()) : nullptr;
    }

    // Vertical, degrees.
    float fieldOfView = 60.0f;
};
