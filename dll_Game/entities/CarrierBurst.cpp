/*
 * Keeps a burst emitter inside an entity and lets it spawn shots update by update until it has
 * finished, then removes the entity. Call take before launch, because launch passes the firing
 * parameters on only to an emitter that is already there. An entity without an emitter is removed
 * at its next update.
 */
#include "entities/CarrierBurst.h"

#include "view/particles/Burst.h"
#include "foundation/TextCut.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

void* CarrierBurst::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return static_cast<SpecificEntity*>(new CarrierBurst(p ? p->entity : nullptr));
}

CarrierBurst::CarrierBurst(Entity* owner) : TRecycled<CarrierBurst, WeaponEntity>(owner) {}

CarrierBurst::~CarrierBurst() {
    delete emitter;
}

// The copy gets neither the emitter nor the shot name; take has to fill it.
SpecificEntity* CarrierBurst::clone(Entity* newEntity) {
    return new CarrierBurst(newEntity);
}

Field* CarrierBurst::getFields(int* total, int* definitionCount) {
    *total = 0;
    *definitionCount = 0;
    return nullptr;
}

const char* const* CarrierBurst::getFieldNames() {
    static const char* const none[] = {nullptr};
    return none;
}

void CarrierBurst::take(const Burst& from, const char* shotPrototype) {
    if (!emitter)
        emitter = new Burst(from);
    else
        *emitter = from;
    TextCut::copy(prototype, sizeof prototype, shotPrototype ? shotPrototype : "");
    // The old reference belonged to the former name, so it is reset together with it.
    this->shotPrototype = PrototypeRef();
}

void CarrierBurst::launch(const CarriedParams& firing, const Particle*, const ParticleInfo*,
                          const ModifierState* ownerStates) {
    WeaponEntity::launch(firing, nullptr, nullptr, ownerStates);
    if (emitter)
        emitter->params = context;
}

void CarrierBurst::update() {
    if (!entity)
        return;
    if (!emitter || emitter->state == Burst::FINISHED) {
        remove();
        return;
    }
    emitter->advance(nullptr);
    spawnShots(*emitter, shotPrototype, prototype, entity->getPlayer(), context.parent, context,
               getOwnerStates(), nullptr, nullptr);
}
