/*
 * Runs an area that grows by its scaling each second and marks its entity dead once its lifetime
 * is reached. A prototype's values pass to a clone, instance text may then replace strength,
 * radius and scaling, and updates advance radius and age by the simulation's tick length.
 */
#include "entities/Quaker.h"

#include "core/InstanceLines.h"
#include "foundation/NamedValueLine.h"
#include "graphics/physics/SimClock.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"

using instancelines::line;

void* Quaker::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return p && p->entity ? static_cast<SpecificEntity*>(new Quaker(p->entity)) : nullptr;
}

Quaker* Quaker::of(Entity* e) {
    if (!e || e->getType() != EntityType::QUAKER)
        return nullptr;
    SpecificEntity* s = e->getSpecific();
    return s && (s->kinds & SpecificKinds::QUAKER) ? static_cast<Quaker*>(s) : nullptr;
}

SpecificEntity* Quaker::clone(Entity* newEntity) {
    Quaker* copy = new Quaker(newEntity);
    copy->strength = strength;
    copy->lifetime = lifetime;
    copy->radius = radius;
    copy->scaling = scaling;
    copy->age = age;
    return copy;
}

// Returns -1 on success or the index of the line that failed. Values are read into locals first,
// so a bad line changes nothing. Lifetime is not in the text and stays as cloned.
int Quaker::initInstance(const TextBuffer* in) {
    if (!in) {
        age = 0.0f;
        return -1;
    }
    float s = strength, r = radius, k = scaling;
    if (!loadFloat(line(in, 0), "strength", s, false))
        return 0;
    if (!loadFloat(line(in, 1), "radius", r, false))
        return 1;
    if (!loadFloat(line(in, 2), "scaling", k, false))
        return 2;
    strength = s;
    radius = r;
    scaling = k;
    age = 0.0f;
    return -1;
}

// The order must match initInstance, which reads by line index. The radius written is the current,
// already grown one.
void Quaker::formInstanceParams(TextBuffer* out) {
    instancelines::putFloat(out, "strength", strength);
    instancelines::putFloat(out, "radius", radius);
    instancelines::putFloat(out, "scaling", scaling);
}

void Quaker::update() {
    const float dt = SimClock::tickLength();
    // Growth is linear: radius 100 with scaling 50 reaches about 250 after 3 seconds.
    radius += dt * scaling;
    age += dt;
    if (age >= lifetime && entity)
        entity->setState(Entity::DEAD);
}

void Quaker::touchPrototype() {
    if (entity && entity->isPrototype())
        entity->makePrototypePinned();
}
