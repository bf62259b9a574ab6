/*
 * Keeps a ship alive for a limited time and marks its entity dead once that time is up or a die
 * message for the current tick is found. The constructor restores the countdown from a saved block
 * if there is one, then gives the entity what it lacks, so ship and flightModel are looked up
 * last. Time is counted in ticks and compared in seconds, and both save and clone carry the count
 * along with the lifetime.
 */
#include "shipai/GhostScript.h"

#include "foundation/File.h"
#include "graphics/physics/SimClock.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/SpecificParams.h"
#include "foundation/FloatBits.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {
enum { MSG_DIE = 1 };
}

void* GhostScript::create(void* aiScriptParams) {
    AIScriptParams* p = static_cast<AIScriptParams*>(aiScriptParams);
    if (!p || !p->entity)
        return nullptr;
    return static_cast<AIScript*>(new (std::nothrow) GhostScript(p->entity, p->params, p->stateFile));
}

GhostScript::GhostScript(Entity* owner, void* kindParams, File* state) : AIScript(owner) {
    if (state) {
        while (const char* line = state->getLine()) {
            char key[16] = {};
            int count = 0;
            int bits = 0;
            if (std::sscanf(line, " %15s", key) == 1 && std::strcmp(key, "}") == 0) {
                state->ungetLine();
                break;
            }
            // The lifetime comes back from the bit pattern save wrote. A negative count or a line
            // of another form changes neither field.
            if (std::sscanf(line, " ghost %d %d", &count, &bits) == 2 && count >= 0) {
                tickCount = count;
                lifetime = FloatBits::toFloat(int32_t(bits));
            }
        }
    }
    // The lifetime is the sentinel parameters' own field behind its genes.
    SpecificParams* params = static_cast<SpecificParams*>(kindParams);
    const SentinelParams* sentinel = params ? static_cast<const SentinelParams*>(params->extra) : nullptr;
    // A lifetime from the parameters replaces a loaded one, but the loaded tick count stays.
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

bool GhostScript::save(File* file) {
    if (!file)
        return false;
    file->printf("\t\tghost %d %d\n", tickCount, FloatBits::signedOf(lifetime));
    return true;
}

void GhostScript::think() {
    if (lifetime > 0.0f) {
        ++tickCount;
        // With ticks of 0.5 s and a lifetime of 2 s, the fourth counted tick ends the ghost.
        if (float(tickCount) * SimClock::tickLength() >= lifetime)
            entity->setState(Entity::DEAD);
    }
    const int now = SimClock::tickCount();
    for (Message* m = entity->getMessages(); m && m->tickNo <= now; m = m->next) {
        // Messages of past ticks and those already tagged are passed over; tagging a handled one
        // keeps it from being taken again.
        if (m->tickNo < now || m->tag != 0 || m->type != MSG_DIE)
            continue;
        entity->setState(Entity::DEAD);
        m->tag = 1;
    }
}
