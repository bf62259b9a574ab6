#pragma once

#include "world/Entity.h"
#include "world/SpecificEntity.h"

// A camera position placed in the world. It only holds the field of view; a
// camera set to such an entity follows its body and adopts that view. Camera
// entities are drawn only in edit mode.
class CameraEntity : public SpecificEntity {
public:
    static constexpr float DEFAULT_FIELD_OF_VIEW = 60.0f;

    explicit CameraEntity(Entity* owner);

    SpecificEntity* clone(Entity* newEntity) override;
    // -1 on success, else 0 (the one parameter line is bad or missing).
    int initInstance(const TextBuffer* params) override;
    ~CameraEntity() override;
    bool saveState(File* file) override;
    void formInstanceParams(TextBuffer* out) override;

    // The registry's create function: takes the owner of a SpecificParams.
    static void* create(void* specificParams);

    // The camera kind of the entity, or null.
    static CameraEntity* of(const Entity* e) {
        return e ? dynamic_cast<CameraEntity*>(e->getSpecific()) : nullptr;
    }

    float fieldOfView = DEFAULT_FIELD_OF_VIEW;
};
