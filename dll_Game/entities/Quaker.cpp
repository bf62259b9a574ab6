#include "entities/Quaker.h"

#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"

void* Quaker::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return p && p->entity ? new Quaker(p->entity) : nullptr;
}

Quaker* Quaker::of(Entity* e) {
    if (!e || e->getType() != EntityType::QUAKER)
        return nullptr;
    return dynamic_cast<Quaker*>(e->getSpecific());
}

SpecificEntity* Quaker::clone(Entity* newEntity) {
    Quaker* copy = new Quaker(newEntity);
    copy->strength = strength;
    copy->lifetime = lifetime;
    copy->radius = radius;
    copy->age = age;
    return copy;
}
