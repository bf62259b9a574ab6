#pragma once

#include "world/Entity.h"
#include "world/SpecificEntity.h"

// A light source placed in the world. It only holds parameters; the 3D scene
// turns the first lights it finds into renderer lights. Light entities are
// drawn only in edit mode.
class LightEntity : public SpecificEntity {
public:
    explicit LightEntity(Entity* owner);

    SpecificEntity* clone(Entity* newEntity) override;
    // -1 on success, else the index of the first bad line; the values read
    // before it stay set.
    int initInstance(const TextBuffer* params) override;
    ~LightEntity() override;
    bool saveState(File* file) override;
    // All twelve parameter lines.
    void formInstanceParams(TextBuffer* out) override;

    // The registry's create function: takes the owner of a SpecificParams.
    static void* create(void* specificParams);

    // The light kind of the entity, or null.
    static LightEntity* of(const Entity* e) {
        return e ? dynamic_cast<LightEntity*>(e->getSpecific()) : nullptr;
    }

    void setDefaults();

    bool castsShadows;
    float color[3];
    float diffuseIntensity;
    float specularIntensity;
    float ambientIntensity;
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
    float spotAngle;
    float spotSoftness;
    float shadowMapNear;
    float shadowMapFar;
};
