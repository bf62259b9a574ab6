#include "shipai/GhostScript.h"

#include "graphics/physics/SimClock.h"
#include "ships/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/SpecificParams.h"

#include <new>

void* GhostScript::create(void* aiScriptParams) {
    AIScriptParams* p = static_cast<AIScriptParams*>(aiScriptParams);
    if (!p || !p->entity)
        return nullptr;
    return static_cast<AIScript*>(new (std::nothrow) GhostScript(p->entity, p->params));
}

GhostScript::GhostScript(Entity* owner, void* kindParams) : AIScript(owner) {
    // A loaded ghost has no kind parameters: it keeps its kind and restarts
    // its countdown.
    SpecificParams* params = static_cast<SpecificParams*>(kindParams);
    const SentinelParams* sentinel = params ? static_cast<const SentinelParams*>(params->extra) : nullptr;
    if (sentinel)
        lifetime = sentinel->lifetime;
    if (!entity->getSpecific() && params)
        entity->setSpecific("Ship", params);
    if (!entity->getPhysicsScript())
        entity->setPhysicsScript(0, "Thrust_Heading", nullptr);
    ship = Ship::of(entity);
    flightModel = entity->getPhysicsScript();
}

AIScript* GhostScript::clone(Entity* newEntity) {
    GhostScript* copy = new GhostScript(newEntity, nullptr);
    copy->tickCount = tickCount;
    copy->lifetime = lifetime;
    return copy;
}

void GhostScript::think() {
    if (lifetime > 0.0f) {
        ++tickCount;
        if (float(tickCount) * SimClock::tickLength() >= lifetime)
            entity->setState(Entity::DEAD);
    }
    const int now = SimClock::tickCount();
    for (Message* m = entity->getMessages(); m && m->tickNo <= now; m = m->next) {
        if (m->tickNo < now || m->tag != 0 || m->type != 1)
            continue;
        entity->setState(Entity::DEAD);
        m->tag = 1;
    }
}
