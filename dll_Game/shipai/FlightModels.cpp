#include "shipai/FlightModels.h"

#include "graphics/physics/TickPhysicsObject.h"
#include "world/SpecificParams.h"

#include <new>

void holdPose(TickPhysicsObject* object) {
    if (!object)
        return;
    const PhysicsObject* current = object->getRecord(TickPhysicsObject::CURRENT);
    if (!current)
        current = object->getRecord(TickPhysicsObject::PREVIOUS);
    PhysicsObject* next = object->getRecord(TickPhysicsObject::NEXT);
    if (!current || !next)
        return;
    float position[3];
    current->getPosition(position);
    const Quaternion orientation = current->getOrientation();
    const float still[3] = {0.0f, 0.0f, 0.0f};
    next->set(position, still, &orientation, still, current->getMass());
}

template <class Model> void* PoseHolder<Model>::create(void* physicsScriptParams) {
    PhysicsScriptParams* p = static_cast<PhysicsScriptParams*>(physicsScriptParams);
    if (!p || !p->entity)
        return nullptr;
    return static_cast<PhysicsScript*>(new (std::nothrow) Model(p->entity, p->physicsObject));
}

template class PoseHolder<Thrust_Heading>;
template class PoseHolder<Attached_Detached>;
template class PoseHolder<Speed_Heading>;
