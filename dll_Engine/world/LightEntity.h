#pragma once

#include "world/Entity.h"
#include "world/SpecificEntity.h"

// The kind of a light placed in a world (type bit LIGHT): the scene lights
// the world's objects with up to three of them.
//
// Least form: the values the scene reads; the world subsystem registers the
// kind and reads its parameters.
class LightEntity : public SpecificEntity {
public:
    explicit LightEntity(Entity* owner) : SpecificEntity(owner) {}
    SpecificEntity* clone(Entity* newEntity) override {
        LightEntity* l = new LightEntity(newEntity);
        l->values = values;
        return l;
    }
    bool saveState(File*) override { return true; }

    // The light kind of the entity, or null.
    static LightEntity* of(const Entity* e) {
        return e ? dynamic_cast<LightEntity*>(e->getSpecific()) : nullptr;
    }

    // The light's values, copied whole into every instance.
    struct Values {
        float color[3] = {1.0f, 1.0f, 1.0f};
        float diffuseIntensity = 1.0f;
        float specularIntensity = 0.0f;
        float ambientIntensity = 0.0f;
        float constantAttenuation = 1.0f;
        float linearAttenuation = 0.0f;
        float quadraticAttenuation = 0.0f;
        float spotAngle = 180.0f;
        float spotSoftness = 0.0f;
        bool castsShadows = false;
        float shadowMapNear = 1.0f;
        float shadowMapFar = 5000.0f;
    };
    Values values;
};
