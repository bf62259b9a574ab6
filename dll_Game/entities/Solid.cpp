/*
 * Makes the solid of an entity, finds it again for type 512 and carries its values over to a
 * clone.
 */
#include "entities/Solid.h"

#include "world/Entity.h"
#include "world/SpecificParams.h"

void* Solid::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return p && p->entity ? new Solid(p->entity) : nullptr;
}

Solid* Solid::of(Entity* e) {
    if (!e || e->getType() != 512)
        return nullptr;
    return dynamic_cast<Solid*>(e->getSpecific());
}

SpecificEntity* Solid::clone(Entity* newEntity) {
    Solid* copy = new Solid(newEntity);
    // A field added to the class must be copied here too, or clones start with its default.
    copy->planet = planet;
    copy->material = material;
    copy->carvingShip = carvingShip;
    copy->baseScale = baseScale;
    copy->sizeFactor = sizeFactor;
    return copy;
}
